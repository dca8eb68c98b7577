// EAN-13 arithmetic for serials (GS1 prefix 977): pure functions over ASCII.
#ifndef ISSN_TOOL_EAN13_H
#define ISSN_TOOL_EAN13_H

#include <QtCore/QString>

namespace Ean13 {

// The GS1 check digit of twelve ASCII digits; '\0' when text is not that.
char checkDigit(const QString &twelveDigits);

// twelveDigits with its sequence variant (the two digits after the ISSN body)
// replaced, or unchanged when variant is null.
QString withVariant(const QString &twelveDigits, const QString &variant);

// Whether text is exactly two ASCII digits: a valid sequence variant.
bool isVariant(const QString &text);

// The seven ISSN body digits of an EAN-13 for a serial: 13 digits starting
// 977 with a correct check digit, optionally followed by a 2- or 5-digit
// add-on (the issue number), in one run of digits or in groups apart by
// blanks or hyphens. The add-on, or an empty string, goes to addOn. Null
// when text is anything else.
QString issnBody(const QString &text, QString *addOn = 0);

} // namespace Ean13

#endif // ISSN_TOOL_EAN13_H
