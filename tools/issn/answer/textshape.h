// The shape of what a cell holds, read as a cataloguer reads it: an ISSN
// with or without its check character, eight places of which some hold a
// letter where a digit belongs, or something else. Only the shape is read
// here; whether a number is a valid ISSN, and what its check character is,
// are the plug-in's answers.
#ifndef ISSN_TOOL_TEXTSHAPE_H
#define ISSN_TOOL_TEXTSHAPE_H

#include <QtCore/QString>
#include <QtCore/QSysInfo>

#include <cstdint>
#include <cstring>

// A hyphen or dash that may stand between an ISSN's halves: '-', U+2010 to
// U+2015, U+2212, U+FE58, U+FE63, U+FF0D and the soft hyphen U+00AD.
inline bool isIssnDash(QChar c)
{
    const ushort u = c.unicode();
    return u == '-'
        || (u >= 0xad
            && (u == 0x00ad || (u >= 0x2010 && u <= 0x2015) || u == 0x2212 || u == 0xfe58
                || u == 0xfe63 || u == 0xff0d));
}
// A space that may stand there: white space (the no-break, thin and
// ideographic spaces among it). ASCII without asking Qt: the shape of every
// text that is not valid as written is read character by character.
inline bool isIssnSpace(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x80 ? u == ' ' || (u >= '\t' && u <= '\r') : c.isSpace();
}

// What copying from a web page leaves in a number, unseen: zero-width
// spaces and joiners (U+200B to U+200D), direction marks (U+200E, U+200F),
// the word joiner U+2060 and U+FEFF.
inline bool isInvisible(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x200b && u <= 0x200f) || u == 0x2060 || u == 0xfeff;
}

// A decimal digit of any script; ASCII without asking Qt.
inline bool isDigitCharacter(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x80 ? u >= '0' && u <= '9' : c.isDigit();
}

// The character's code with an ASCII lower-case letter made upper case:
// what QChar::toUpper() gives for the digits and X of an ISSN, without a
// call into Qt.
inline ushort upperAscii(QChar c)
{
    const ushort u = c.unicode();
    return u >= 'a' && u <= 'z' ? ushort(u - ('a' - 'A')) : u;
}

// Four characters of a text as one 64-bit word, the first in the low
// bits: on a little-endian machine, how they lie in memory.
inline std::uint64_t fourAt(const QChar *text)
{
#if defined(Q_BYTE_ORDER) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    std::uint64_t four;
    std::memcpy(&four, static_cast<const void *>(text), 8);
    return four;
#else
    return std::uint64_t(text[0].unicode()) | std::uint64_t(text[1].unicode()) << 16
        | std::uint64_t(text[2].unicode()) << 32 | std::uint64_t(text[3].unicode()) << 48;
#endif
}

struct TextShape
{
    enum Kind {
        Empty, // nothing, or white space only
        Eight, // four digits, a separator or none, three digits and a check character
        Seven, // four digits, a separator or none, three digits
        Misread, // eight places, one to three of them holding something else than a digit
        Other // anything else
    };
    Kind kind = Other;
    // Eight, Seven and Misread: the number's place in the text, and
    // whether a hyphen, dash or space stands between its halves. Around it
    // stands nothing but what catalogues write beside an ISSN: ISSN, eISSN,
    // e-ISSN, pISSN, p-ISSN, ISSN-L, print, online, electronic (any case),
    // white space and punctuation.
    int begin = 0;
    int end = 0;
    bool separated = false;
    // Eight, Seven and Misread: where each of its places stands in the text
    // (the first placeCount; the others, and all of them for another kind,
    // mean nothing).
    int places[8] = {};
    int placeCount = 0;
    // Misread: where each character stands that is not a digit in a
    // digit's place (from 0, in the text).
    int misplaced[3] = {};
    int misplacedCount = 0;
    // Where the first invisible character stands inside the number (a
    // zero-width space, joiner or direction mark, passed over), or -1.
    int invisibleAt = -1;
};

TextShape readShape(const QString &text);

// Whether text is an ISSN already written as the tool prints it: four
// ASCII digits, a hyphen, three digits and a digit or an upper-case X.
inline bool printedForm(const QString &text)
{
    if (text.size() != 9 || text.at(4) != QLatin1Char('-'))
        return false;
    const QChar *c = text.constData();
    for (int i = 0; i < 9; ++i) {
        const ushort u = c[i].unicode();
        if (i != 4 && !(u >= '0' && u <= '9') && !(i == 8 && u == 'X'))
            return false;
    }
    return true;
}

// Whether text holds seven decimal digits of any script: running text
// without them holds no ISSN, whole or without its check character.
inline bool hasSevenDigits(const QString &text)
{
    // ASCII digits counted without a branch a character, whose branches
    // mispredict on text; other scripts asked of Qt.
    const QChar *c = text.constData();
    const int size = text.size();
    int digits = 0;
    unsigned any = 0;
    for (int i = 0; i < size; ++i) {
        const unsigned u = c[i].unicode();
        digits += u - '0' < 10 ? 1 : 0;
        any |= u;
    }
    if (any < 0x80)
        return digits >= 7;
    digits = 0;
    for (int i = 0; i < size; ++i) {
        if (isDigitCharacter(c[i]) && ++digits == 7)
            return true;
    }
    return false;
}

// Whether the number in text[begin, end) (eight or seven ISSN characters,
// separators between them passed over) is a filler that forms and exports
// write where no ISSN is known: the same digit seven or eight times
// (0000-0000, 9999-999), or 1234-5678 (and 1234-567).
bool isPlaceholder(const QString &text, int begin, int end);

// The number with the characters that optical character recognition
// commonly reads in place of digits read as those digits: O o Q D as 0;
// l I i | ! as 1; Z z as 2; S s as 5; G b as 6; B as 8; g q as 9. A null
// string when anything else stands where a digit belongs.
QString ocrReading(const QString &number);

#endif // ISSN_TOOL_TEXTSHAPE_H
