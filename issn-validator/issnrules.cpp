#include "issnrules.h"

#include "charblocks.h"
#include "qtcompat.h"

#include <utility>

namespace IssnRules {

namespace {

// Texts longer than this are counted before they are copied, so that the
// result takes only the room it needs; shorter ones are copied in the same
// pass that classifies them. Texts of up to two blocks are counted too: their
// masks are remembered, and a text with nothing to keep allocates nothing.
const int singlePassLimit = 1024;

// Two passes: one to count what stays, one to copy it into a string
// allocated once. The masks of the first blocks are kept for the second pass.
QString keepIssnCharactersCounted(const QString &text)
{
    enum { RememberedBlocks = 4 };
    unsigned remembered[RememberedBlocks];
    const QChar *c = text.constData();
    const int size = text.size();
    int kept = 0;
    for (int at = 0, block = 0; at < size; at += BlockSize, ++block) {
        const unsigned issn = classifyBlockAt(c, size, at).issn;
        if (block < RememberedBlocks)
            remembered[block] = issn;
        kept += bitCount(issn);
    }
    if (kept == size)
        return text;
    if (kept == 0)
        return QString::fromLatin1(""); // empty, not null; shared, not allocated

    QString result(qMax(kept, int(IssnLength)), Qt::Uninitialized);
    if (kept < IssnLength)
        result.resize(kept); // shrinking keeps the room
    QChar *out = result.data();
    for (int at = 0, block = 0; at < size; at += BlockSize, ++block) {
        const unsigned issn
            = block < RememberedBlocks ? remembered[block] : classifyBlockAt(c, size, at).issn;
        out += copySelected(c + at, blockLengthAt(size, at), issn, out);
    }
    *out = QChar(); // the terminator, which the last copy may have overwritten
    return result;
}

} // namespace

// Eight units at a time. Nothing to drop, the common case for clean data,
// costs one pass and no allocation.
QString keepIssnCharacters(QString text)
{
    const QChar *c = text.constData();
    const int size = text.size();
    // An ISSN as strip itself makes it: eight characters, all kept.
    if (size == IssnLength && classifyEight(c).issn == blockBits(IssnLength))
        return text;
    if (size <= 2 * BlockSize || size > singlePassLimit)
        return keepIssnCharactersCounted(text);

    // Up to the first block with something to drop, nothing is copied.
    int at = 0;
    unsigned issn = 0;
    for (; at < size; at += BlockSize) {
        issn = classifyBlockAt(c, size, at).issn;
        if (issn != blockBits(blockLengthAt(size, at)))
            break;
    }
    if (at >= size)
        return text;

    // Then one pass, into a string with room for the whole text, shrunk at
    // the end (shrinking keeps the room, enough for a check character).
    QString result(qMax(size, int(IssnLength)), Qt::Uninitialized);
    QChar *out = result.data();
    for (int i = 0; i < at; ++i)
        out[i] = c[i];
    out += at;
    for (;;) {
        out += copySelected(c + at, blockLengthAt(size, at), issn, out);
        at += BlockSize;
        if (at >= size)
            break;
        issn = classifyBlockAt(c, size, at).issn;
    }
    const int kept = int(out - result.constData());
    if (kept == 0)
        return QString::fromLatin1(""); // empty, not null; shared, not allocated
    result.resize(kept);
    return result;
}

QString eightWithoutSeparators(QString text)
{
    // A separator is dropped from at most a text's first two blocks in the
    // common case; their masks are kept for the copy.
    enum { RememberedBlocks = 2 };
    unsigned remembered[RememberedBlocks];
    const QChar *c = text.constData();
    const int size = text.size();
    int remaining = 0;
    for (int at = 0, block = 0; at < size; at += BlockSize, ++block) {
        const int count = blockLengthAt(size, at);
        const unsigned others = ~classifyBlockAt(c, size, at).separators & blockBits(count);
        if (block < RememberedBlocks)
            remembered[block] = others;
        remaining += bitCount(others);
        if (remaining > IssnLength)
            return QString();
    }
    if (remaining != IssnLength)
        return QString();
    if (size == IssnLength)
        return text;
    QString compact(IssnLength, Qt::Uninitialized);
    QChar *out = compact.data();
    for (int at = 0, block = 0; at < size; at += BlockSize, ++block) {
        const int count = blockLengthAt(size, at);
        const unsigned others = block < RememberedBlocks
            ? remembered[block]
            : ~classifyBlockAt(c, size, at).separators & blockBits(count);
        out += copySelected(c + at, count, others, out);
    }
    *out = QChar(); // the terminator, which the last copy may have overwritten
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
