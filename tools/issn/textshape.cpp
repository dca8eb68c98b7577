#include "textshape.h"

namespace {

// What catalogues write beside an ISSN, in two orders: by first letter, for
// a word at the start of what is left, and by last letter, for one at its
// end. Within a letter the longer words come first, so that "issn-l" is
// not read as "issn" and a stray "-l", nor "e-issn" as "e-" and "issn".
struct SettingWord
{
    const char *word;
    int length;
};
const SettingWord wordsByFirst[]
    = { { "electronic", 10 }, { "e-issn", 6 }, { "eissn", 5 }, { "p-issn", 6 }, { "pissn", 5 },
          { "print", 5 }, { "issn-l", 6 }, { "issn", 4 }, { "online", 6 } };
const SettingWord wordsByLast[]
    = { { "electronic", 10 }, { "e-issn", 6 }, { "p-issn", 6 }, { "eissn", 5 }, { "pissn", 5 },
          { "issn", 4 }, { "issn-l", 6 }, { "online", 6 }, { "print", 5 } };

// The words of wordsByFirst that begin with the character u, or of
// wordsByLast that end with it: [*from, *to). A letter matches in either
// case; u | 0x20 is the lower case of an ASCII letter and no other
// character's.
void wordsStartingWith(ushort u, int *from, int *to)
{
    switch (u | 0x20) {
    case 'e': *from = 0, *to = 3; return;
    case 'p': *from = 3, *to = 6; return;
    case 'i': *from = 6, *to = 8; return;
    case 'o': *from = 8, *to = 9; return;
    default: *from = *to = 0; return;
    }
}
void wordsEndingWith(ushort u, int *from, int *to)
{
    switch (u | 0x20) {
    case 'c': *from = 0, *to = 1; return;
    case 'n': *from = 1, *to = 6; return;
    case 'l': *from = 6, *to = 7; return;
    case 'e': *from = 7, *to = 8; return;
    case 't': *from = 8, *to = 9; return;
    default: *from = *to = 0; return;
    }
}

constexpr bool isSettingPunctuation(ushort u)
{
    return u == ':' || u == ';' || u == '.' || u == ',' || u == '(' || u == ')' || u == '['
        || u == ']' || u == '/' || u == '=' || u == '\'' || u == '"';
}

// What a character is to the shape, each ASCII one read from a table:
// asked one test after another for every character, reading the shape took
// 545 instructions a text on i386 Qt 4 over bench/compare_libraries.py's
// lines (callgrind, issn fix), and 416 so.
enum CharacterClass {
    Space = 1, // white space
    Dash = 2, // a hyphen or dash that may stand between an ISSN's halves
    Punctuation = 4, // setting punctuation
    Digit = 8, // a decimal digit
    Separator = Space | Dash,
    Around = Space | Punctuation
};

constexpr unsigned char asciiClassOf(unsigned u)
{
    return u == ' ' || (u >= '\t' && u <= '\r') ? Space
        : u == '-'                              ? Dash
        : u >= '0' && u <= '9'                  ? Digit
        : isSettingPunctuation(ushort(u))       ? Punctuation
                                                : 0;
}

#define ISSN_CLASSES_OF_8(n)                                                                       \
    asciiClassOf(n), asciiClassOf(n + 1), asciiClassOf(n + 2), asciiClassOf(n + 3),                \
        asciiClassOf(n + 4), asciiClassOf(n + 5), asciiClassOf(n + 6), asciiClassOf(n + 7)
const unsigned char asciiClasses[128] = { ISSN_CLASSES_OF_8(0), ISSN_CLASSES_OF_8(8),
    ISSN_CLASSES_OF_8(16), ISSN_CLASSES_OF_8(24), ISSN_CLASSES_OF_8(32), ISSN_CLASSES_OF_8(40),
    ISSN_CLASSES_OF_8(48), ISSN_CLASSES_OF_8(56), ISSN_CLASSES_OF_8(64), ISSN_CLASSES_OF_8(72),
    ISSN_CLASSES_OF_8(80), ISSN_CLASSES_OF_8(88), ISSN_CLASSES_OF_8(96), ISSN_CLASSES_OF_8(104),
    ISSN_CLASSES_OF_8(112), ISSN_CLASSES_OF_8(120) };
#undef ISSN_CLASSES_OF_8

// Other characters ask Qt, out of the way of the ASCII path.
__attribute__((noinline, cold)) unsigned otherClassOf(QChar c)
{
    return (c.isSpace() ? Space : 0) | (isIssnDash(c) ? Dash : 0) | (c.isDigit() ? Digit : 0);
}

inline unsigned classOf(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x80 ? asciiClasses[u] : otherClassOf(c);
}

// White space or setting punctuation: what is peeled off around the number.
inline bool isAround(QChar c)
{
    return (classOf(c) & Around) != 0;
}

bool isLetter(const QChar *text, int size, int at)
{
    if (at < 0 || at >= size)
        return false;
    const ushort u = text[at].unicode();
    return u < 0x80 ? (u | 0x20) >= 'a' && (u | 0x20) <= 'z' : text[at].isLetter();
}

// Whether word (ASCII, lower case) stands at text[at, at + length), in any
// case: a letter of the word matches itself and its upper case (u | 0x20,
// as above), any other character only itself. With the words of one letter
// tried, and compared so without a call per character, readShape took 553
// instructions for "ISSN 0241-712" instead of 630 (x86-64 Qt 5, callgrind,
// bench/compare_libraries.py's lines).
bool wordAt(const QChar *text, int at, const SettingWord &word)
{
    for (int i = 0; i < word.length; ++i) {
        const ushort u = text[at + i].unicode();
        const ushort w = ushort(word.word[i]);
        if ((w >= 'a' ? ushort(u | 0x20) : u) != w)
            return false;
    }
    return true;
}

// The length of the setting word that begins at begin (and is not the
// start of a longer word), or 0.
int settingWordFrom(const QChar *text, int size, int begin, int end)
{
    if (begin >= end)
        return 0;
    int from, to;
    wordsStartingWith(text[begin].unicode(), &from, &to);
    for (int i = from; i < to; ++i) {
        const SettingWord &word = wordsByFirst[i];
        if (end - begin >= word.length && wordAt(text, begin, word)
            && !isLetter(text, size, begin + word.length))
            return word.length;
    }
    return 0;
}

// The length of the setting word that ends at end (and is not the end of a
// longer word), or 0.
int settingWordTo(const QChar *text, int size, int begin, int end)
{
    if (end <= begin)
        return 0;
    int from, to;
    wordsEndingWith(text[end - 1].unicode(), &from, &to);
    for (int i = from; i < to; ++i) {
        const SettingWord &word = wordsByLast[i];
        if (end - begin >= word.length && wordAt(text, end - word.length, word)
            && !isLetter(text, size, end - word.length - 1))
            return word.length;
    }
    return 0;
}

// A hyphen, dash or space between an ISSN's halves.
inline bool isSeparator(QChar c)
{
    return (classOf(c) & Separator) != 0;
}

} // namespace

TextShape readShape(const QString &text)
{
    const QChar *const t = text.constData();
    const int size = text.size();
    TextShape shape;
    int begin = 0;
    int end = size;
    // What stands around the number, from both ends.
    for (bool more = true; more;) {
        more = false;
        while (begin < end && isAround(t[begin])) {
            ++begin;
            more = true;
        }
        if (const int length = settingWordFrom(t, size, begin, end)) {
            begin += length;
            more = true;
        }
    }
    for (bool more = true; more;) {
        more = false;
        while (end > begin && isAround(t[end - 1])) {
            --end;
            more = true;
        }
        if (const int length = settingWordTo(t, size, begin, end)) {
            end -= length;
            more = true;
        }
    }
    if (begin == end) {
        // Punctuation or setting words alone hold no number either.
        shape.kind = text.trimmed().isEmpty() ? TextShape::Empty : TextShape::Other;
        return shape;
    }

    // The number: places, with at most one run of separators, after the
    // fourth place; each character's class read once.
    int places[8];
    int count = 0;
    int digits = 0;
    bool separated = false;
    bool afterSeparator = false;
    for (int i = begin; i < end; ++i) {
        const unsigned kind = classOf(t[i]);
        if (kind & Separator) {
            if (count != 4 || (separated && !afterSeparator))
                return shape;
            separated = afterSeparator = true;
            continue;
        }
        afterSeparator = false;
        if (count == 8)
            return shape;
        digits += (kind & Digit) ? 1 : 0;
        places[count++] = i;
    }
    const QChar last = t[places[count - 1]];
    const bool lastIsDigit = isDigitCharacter(last);
    const bool checkCharacter = lastIsDigit || last == QLatin1Char('X') || last == QLatin1Char('x');
    // Of eight places, at least five hold digits: a number with some of its
    // digits misread, not a word.
    const int misplaced = 8 - digits - (checkCharacter && !lastIsDigit ? 1 : 0);
    TextShape::Kind kind;
    if (count == 7 && digits == 7)
        kind = TextShape::Seven;
    else if (count == 8 && checkCharacter && digits - (lastIsDigit ? 1 : 0) == 7)
        kind = TextShape::Eight;
    else if (count == 8 && misplaced >= 1 && misplaced <= 3 && digits >= 5)
        kind = TextShape::Misread;
    else
        return shape; // one shape returned throughout, made in the caller's place
    shape.kind = kind;
    shape.begin = begin;
    shape.end = end;
    shape.separated = separated;
    for (int i = 0; i < count; ++i)
        shape.places[i] = places[i];
    shape.placeCount = count;
    if (kind == TextShape::Misread) {
        for (int i = 0; i < 8; ++i) {
            const bool inPlace = isDigitCharacter(t[places[i]]) || (i == 7 && checkCharacter);
            if (!inPlace)
                shape.misplaced[shape.misplacedCount++] = places[i];
        }
    }
    return shape;
}

bool isPlaceholder(const QString &text, int begin, int end)
{
    int places = 0;
    bool same = true;
    bool counting = true; // 1234567(8)
    int first = -1;
    const QChar *number = text.constData();
    // Nearly every number is told from a filler by its first two digits.
    if (end - begin >= 2) {
        const ushort a = number[begin].unicode();
        const ushort b = number[begin + 1].unicode();
        if (a >= '0' && a <= '9' && b >= '0' && b <= '9' && a != b && !(a == '1' && b == '2'))
            return false;
    }
    for (int i = begin; i < end; ++i) {
        const QChar c = number[i];
        if (isSeparator(c))
            continue;
        const ushort u = c.unicode();
        const int value = u < 0x80 ? (u >= '0' && u <= '9' ? u - '0' : -1) : c.digitValue();
        if (first < 0)
            first = value;
        same = same && value >= 0 && value == first;
        counting = counting && value == places + 1;
        if (!same && !counting)
            return false;
        ++places;
    }
    return (places == 7 || places == 8) && (same || counting);
}

QString ocrReading(const QString &number)
{
    QString read = number;
    int places = 0;
    for (int i = 0; i < read.size(); ++i) {
        const QChar c = read.at(i);
        if (isSeparator(c))
            continue;
        ++places;
        if (isDigitCharacter(c)
            || (places == 8 && (c == QLatin1Char('X') || c == QLatin1Char('x'))))
            continue;
        char digit = 0;
        switch (c.unicode()) {
        case 'O':
        case 'o':
        case 'Q':
        case 'D': digit = '0'; break;
        case 'l':
        case 'I':
        case 'i':
        case '|':
        case '!': digit = '1'; break;
        case 'Z':
        case 'z': digit = '2'; break;
        case 'S':
        case 's': digit = '5'; break;
        case 'G':
        case 'b': digit = '6'; break;
        case 'B': digit = '8'; break;
        case 'g':
        case 'q': digit = '9'; break;
        default: return QString();
        }
        read[i] = QLatin1Char(digit);
    }
    return read;
}
