// The ISSN rules as pure functions over their arguments: no state, safe to
// call from any number of threads. The plug-in class composes them into the
// operations of the validator interface.
//
// Character classes are decided per UTF-16 code unit, exactly as the
// reference regular expressions "[^\dXx]" and "[\-\s]" of QRegExp do: \d is
// Unicode category Nd, \s is QChar::isSpace(). A surrogate is never a digit
// or a space, so digits outside the BMP are dropped like any other noise.
#ifndef ISSN_ISSNRULES_H
#define ISSN_ISSNRULES_H

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace IssnRules {

enum {
    IssnLength = 8, // seven body digits and the check character
    BodyLength = 7
};

// ASCII membership as 128-bit sets (two words, bit n for code n): one shift
// and a mask per character instead of a chain of comparisons.
inline bool inAsciiSet(ushort u, quint64 low, quint64 high)
{
    return ((u < 64 ? low >> u : high >> (u - 64)) & 1) != 0;
}

// A decimal digit of any script, or X/x: what an ISSN is written with.
inline bool isIssnCharacter(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80) // '0'-'9' (0x30-0x39); 'X' (0x58), 'x' (0x78)
        return inAsciiSet(u, Q_UINT64_C(0x03ff000000000000), Q_UINT64_C(0x0100000001000000));
    return c.isDigit();
}

// Hyphen-minus or white space: the only characters a valid ISSN may carry
// besides its own eight.
inline bool isSeparator(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80) // tab to carriage return (0x09-0x0d), blank (0x20), '-' (0x2d)
        return inAsciiSet(u, Q_UINT64_C(0x0000200100003e00), 0);
    return c.isSpace();
}

// The text without the characters isIssnCharacter() rejects. Hands the
// argument back untouched (no copy) when nothing has to go.
QString keepIssnCharacters(QString text);

// The text without separators when exactly eight characters remain, else a
// null string; found in one pass, without copying when there are none.
QString eightWithoutSeparators(QString text);

// The check character (0-9 or X) of seven body characters. Each counts at
// its decimal value in whatever script it is written; X, x and anything that
// is not a decimal digit count 0. Weights 8 down to 2, modulus 11.
QChar checkCharacter(const QChar *body);

// The check character as a string of static storage (no allocation).
QString checkCharacterString(QChar check);

// Seven ASCII digits followed by an ASCII digit, X or x. The plug-in's
// answers about validity are restricted to such texts: an ISSN is ASCII.
bool hasAsciiIssnShape(const QString &eightCharacters);

} // namespace IssnRules

#endif // ISSN_ISSNRULES_H
