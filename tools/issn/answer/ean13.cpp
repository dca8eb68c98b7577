/*
 * Checks, rewrites and takes apart EAN-13 bar codes held as text, keeping no state between calls:
 * one digit test guards both the check-digit sum and the reader of a whole code.
 */
#include "answer/ean13.h"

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
    // For 977002896000 the sum is 9+21+7+0+0+6+8+27+6 = 84, so the digit is 10 - 4 = 6. The outer
    // % 10 turns 10 into 0 when the sum is a multiple of ten.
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

QString issnBody(const QString &text, QString *addOn)
{
    // Bar codes are written with their groups apart ("977-0028-96000-6",
    // "977 0028 96000 6") or together with the add-on ("977002896000612").
    QString digits = text.trimmed();
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char(' '));
    const int size = digits.size();
    if ((size != 13 && size != 15 && size != 18) || !allAsciiDigits(digits, 0, size))
        return QString();
    if (!digits.startsWith(QLatin1String("977")))
        return QString();
    // All characters are known to be ASCII digits by now, so checkDigit cannot answer '\0' and the
    // narrowing to char loses nothing.
    if (checkDigit(digits.left(12)) != char(digits.at(12).unicode()))
        return QString();
    if (addOn)
        *addOn = digits.mid(13);
    return digits.mid(3, 7);
}

} // namespace Ean13
