/*
 * Computes EAN-13 check digits, swaps in a variant and takes the ISSN's seven digits out of a 977
 * number; bad input gives '\0' or a null string.
 */
#include "ean13.h"

namespace Ean13 {

namespace {

bool allAsciiDigits(const QString &text, int from, int count)
{
    if (from < 0 || count < 0 || from + count > text.size())
        return false;
    for (int i = from; i < from + count; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

char checkDigit(const QString &twelveDigits)
{
    if (twelveDigits.size() != 12 || !allAsciiDigits(twelveDigits, 0, 12))
        return '\0';
    // Weights alternate 1, 3, 1, 3, ... from the left.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelveDigits.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    // For 977002896000 the sum is 30 + 3 * 18 = 84, giving 10 - 4 = 6. The outer remainder turns
    // 10 into 0 when the sum is a multiple of ten.
    return char('0' + (10 - sum % 10) % 10);
}

QString withVariant(const QString &twelveDigits, const QString &variant)
{
    if (variant.isNull() || twelveDigits.size() != 12)
        return twelveDigits;
    return twelveDigits.left(10) + variant;
}

bool isVariant(const QString &text)
{
    return text.size() == 2 && allAsciiDigits(text, 0, 2);
}

QString issnBody(const QString &text)
{
    const QString ean = text.trimmed();
    if (!allAsciiDigits(ean, 0, 13))
        return QString();
    if (ean.size() > 13) {
        const QChar separator = ean.at(13);
        // Length after the separator: 16 characters leave 2, 19 leave 5; a lone trailing separator
        // leaves 0 and is refused.
        const int addOn = ean.size() - 14;
        if ((separator != QLatin1Char(' ') && separator != QLatin1Char('-'))
            || (addOn != 2 && addOn != 5) || !allAsciiDigits(ean, 14, addOn))
            return QString();
    }
    if (!ean.startsWith(QLatin1String("977")))
        return QString();
    if (checkDigit(ean.left(12)) != char(ean.at(12).unicode()))
        return QString();
    // 9770028960006 gives 0028960; the variant and the EAN check digit are dropped.
    return ean.mid(3, 7);
}

} // namespace Ean13
