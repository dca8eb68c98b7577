// The ISSN rules as pure functions of their arguments: no state, safe to call
// from any number of threads.
//
// Characters are judged one UTF-16 code unit at a time, as QRegExp's "\d" and
// "\s" judge them: a decimal digit is Unicode category Nd (QChar::isDigit), a
// space is QChar::isSpace. A surrogate is neither, so digits outside the BMP
// are dropped like any other noise.
//
// The operations at the bottom answer what the validator's chain of
// operations answers (strip, then checksum and isValid, then validate and
// mayType, convert) when none of them is overridden, in one pass over the
// text and without the intermediate strings; each says how it follows from
// the chain.
#ifndef ISSN_ISSNRULES_H
#define ISSN_ISSNRULES_H

#include <QtCore/QChar>
#include <QtCore/QString>

namespace ISSNRules {

enum {
    ISSNLength = 8, // seven body digits and the check character
    BodyLength = 7
};

// A digit of another script (c at 0x80 or above). Out of line and cold, so
// that the ASCII path does without Qt's classification (and, on i386,
// without the PIC register that calling it needs).
__attribute__((cold)) bool isNonASCIIDigit(QChar c);

// A decimal digit of any script, X or x: what strip keeps.
inline bool isISSNCharacter(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return (u >= '0' && u <= '9') || u == 'X' || u == 'x';
    return isNonASCIIDigit(c);
}

// Hyphen-minus or white space: what isValid allows around the eight.
inline bool isSeparator(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return u == '-' || u == ' ' || (u >= '\t' && u <= '\r');
    return c.isSpace();
}

inline bool isASCIIDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The check character (0-9 or X) of seven body characters. Each counts at
// its decimal value in whatever script it is written; X, x and anything that
// is not a decimal digit count 0. Weights 8 down to 2, modulus 11.
QChar checkCharacter(const QChar *body);

// Whether written stands for the check character check: X may be written x.
inline bool matchesCheck(QChar written, QChar check)
{
    return written == check || (check == QLatin1Char('X') && written == QLatin1Char('x'));
}

// Seven ASCII digits, the body every valid ISSN has. (An ISSN is ASCII:
// digits of other scripts and X count for the check character, but a body
// holding them is not valid.)
bool isASCIIBody(const QChar *body);

// The text without separators.
QString withoutSeparators(const QString &text);

// strip: the text without what isISSNCharacter() rejects. Hands the text back
// itself (no copy) when nothing has to go.
QString strip(const QString &text);

// isValid and isType: separators aside, exactly eight characters that form a
// valid ISSN. (Any other character fails, as it fails the comparison with
// the stripped form.)
bool isValid(const QString &text);

// validate: from the first eight characters strip keeps and how many it
// keeps, the stripped text as it is when valid, else its body and check
// character; null unless it keeps 7 or 8 with an ASCII body.
QString validate(const QString &text);

// mayType: true when strip keeps fewer than eight characters, or eight whose
// body validate can complete (an ASCII body); false for more.
bool mayType(const QString &text);

// canConvert: "EAN", exactly, is the one kind convert makes.
inline bool isEANTarget(const QString &target)
{
    return target == QLatin1String("EAN");
}

// convert to "EAN": "977", the body, "00", when the stripped text is a valid
// ISSN; else null.
QString convertToEAN(const QString &text);

} // namespace ISSNRules

#endif // ISSN_ISSNRULES_H
