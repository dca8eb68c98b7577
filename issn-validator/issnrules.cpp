#include "issnrules.h"

#include "charblocks.h"
#include "qtcompat.h"

#include <utility>

namespace IssnRules {

// Two passes of eight units at a time: one to learn whether anything goes
// and how much stays, one to copy what stays into a string allocated once.
// Nothing to drop, the common case for clean data, allocates nothing. The
// result has room for a check character, so that completing a seven-character
// body needs no second allocation.
QString keepIssnCharacters(QString text)
{
    const QChar *c = text.constData();
    const int size = text.size();
    int kept = 0;
    for (int at = 0; at < size; at += BlockSize)
        kept += bitCount(classifyBlockAt(c, size, at).issn);
    if (kept == size)
        return text;
    if (kept == 0)
        return QString::fromLatin1(""); // empty, not null; shared, not allocated

    QString result(qMax(kept, int(IssnLength)), Qt::Uninitialized);
    if (kept < IssnLength)
        result.resize(kept); // shrinking keeps the room
    QChar *out = result.data();
    for (int at = 0; at < size; at += BlockSize) {
        const int count = blockLengthAt(size, at);
        out += copySelected(c + at, count, classifyBlockAt(c, size, at).issn, out);
    }
    return result;
}

QString eightWithoutSeparators(QString text)
{
    const QChar *c = text.constData();
    const int size = text.size();
    int remaining = 0;
    for (int at = 0; at < size; at += BlockSize) {
        const int count = blockLengthAt(size, at);
        remaining += count - bitCount(classifyBlockAt(c, size, at).separators);
        if (remaining > IssnLength)
            return QString();
    }
    if (remaining != IssnLength)
        return QString();
    if (size == IssnLength)
        return text;
    QString compact(IssnLength, Qt::Uninitialized);
    QChar *out = compact.data();
    for (int at = 0; at < size; at += BlockSize) {
        const int count = blockLengthAt(size, at);
        const unsigned others = ~classifyBlockAt(c, size, at).separators & blockBits(count);
        out += copySelected(c + at, count, others, out);
    }
    return compact;
}

QChar checkCharacter(const QChar *body)
{
    int sum = 0;
    for (int position = 0; position < BodyLength; ++position) {
        const QChar c = body[position];
        const ushort u = c.unicode();
        int value = 0;
        if (u >= '0' && u <= '9')
            value = u - '0';
        else if (u >= 0x80 && c.isDigit())
            value = c.digitValue();
        sum += (8 - position) * value;
    }
    const int remainder = sum % 11;
    if (remainder == 0)
        return QLatin1Char('0');
    if (remainder == 1)
        return QLatin1Char('X');
    return QLatin1Char(char('0' + 11 - remainder));
}

QString checkCharacterString(QChar check)
{
    switch (check.unicode()) {
    case '0': return ISSN_STATIC_STRING("0");
    case '1': return ISSN_STATIC_STRING("1");
    case '2': return ISSN_STATIC_STRING("2");
    case '3': return ISSN_STATIC_STRING("3");
    case '4': return ISSN_STATIC_STRING("4");
    case '5': return ISSN_STATIC_STRING("5");
    case '6': return ISSN_STATIC_STRING("6");
    case '7': return ISSN_STATIC_STRING("7");
    case '8': return ISSN_STATIC_STRING("8");
    case '9': return ISSN_STATIC_STRING("9");
    case 'X': return ISSN_STATIC_STRING("X");
    default: return QString(check);
    }
}

bool hasAsciiIssnShape(const QString &eightCharacters)
{
    if (eightCharacters.size() != IssnLength)
        return false;
    const QChar *c = eightCharacters.constData();
    const unsigned digits = classifyEight(c).asciiDigits;
    if ((digits & blockBits(BodyLength)) != blockBits(BodyLength))
        return false;
    const QChar check = c[BodyLength];
    return (digits >> BodyLength) != 0 || check == QLatin1Char('X') || check == QLatin1Char('x');
}

} // namespace IssnRules
