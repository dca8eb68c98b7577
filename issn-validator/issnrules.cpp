#include "issnrules.h"

#include "qtcompat.h"

namespace IssnRules {

namespace {

// Copies the characters of text that pass keep(), starting from the first
// one that does not: the common case, nothing to drop, allocates nothing.
template <typename Keep> QString filtered(const QString &text, Keep keep)
{
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *p = begin;
    while (p != end && keep(*p))
        ++p;
    if (p == end)
        return text;

    QString result(text.size() - 1, Qt::Uninitialized);
    QChar *out = result.data();
    for (const QChar *q = begin; q != p; ++q)
        *out++ = *q;
    for (++p; p != end; ++p) {
        if (keep(*p))
            *out++ = *p;
    }
    result.truncate(int(out - result.constData()));
    return result;
}

bool isNotSeparator(QChar c)
{
    return !isSeparator(c);
}

} // namespace

QString keepIssnCharacters(const QString &text)
{
    return filtered(text, isIssnCharacter);
}

QString removeSeparators(const QString &text)
{
    return filtered(text, isNotSeparator);
}

QChar checkCharacter(const QChar *body)
{
    int sum = 0;
    for (int position = 0; position < BodyLength; ++position) {
        const QChar c = body[position];
        const int value = c.isDigit() ? c.digitValue() : 0;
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
    for (int i = 0; i < BodyLength; ++i) {
        if (!isAsciiDigit(c[i]))
            return false;
    }
    const QChar check = c[BodyLength];
    return isAsciiDigit(check) || check == QLatin1Char('X') || check == QLatin1Char('x');
}

} // namespace IssnRules
