#include "answer/textshape.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The same four of a word in ASCII, and the bit that makes each of its
// letters lower case (0x20): a character of the text or-ed with it is the
// word's own letter for that letter in either case, and for no other
// character.
constexpr std::uint64_t fourOf(const char *word, int at)
{
    return std::uint64_t(static_cast<unsigned char>(word[at]))
        | std::uint64_t(static_cast<unsigned char>(word[at + 1])) << 16
        | std::uint64_t(static_cast<unsigned char>(word[at + 2])) << 32
        | std::uint64_t(static_cast<unsigned char>(word[at + 3])) << 48;
}
constexpr std::uint64_t caseBit(char c)
{
    return c >= 'a' && c <= 'z' ? 0x20 : 0;
}
constexpr std::uint64_t caseBitsOf(const char *word, int at)
{
    return caseBit(word[at]) | caseBit(word[at + 1]) << 16 | caseBit(word[at + 2]) << 32
        | caseBit(word[at + 3]) << 48;
}
// Where the k-th four of a word of length characters begin (at least
// four): every four inside the word, the last ending with it.
constexpr int fourStart(int length, int k)
{
    return 4 * k < length - 4 ? 4 * k : length - 4;
}

// A word catalogues write beside an ISSN (ASCII, lower case, four to ten
// characters), compared four characters at a time rather than one, as
// the words are looked for in every text that is not an ISSN alone.
struct SettingWord
{
    constexpr SettingWord(const char *word, int size)
        : length(size)
        , fours((size + 3) / 4)
        , start { fourStart(size, 0), fourStart(size, 1), fourStart(size, 2) }
        , chars { fourOf(word, fourStart(size, 0)), fourOf(word, fourStart(size, 1)),
            fourOf(word, fourStart(size, 2)) }
        , caseBits { caseBitsOf(word, fourStart(size, 0)), caseBitsOf(word, fourStart(size, 1)),
            caseBitsOf(word, fourStart(size, 2)) }
    {
    }
    int length;
    int fours;
    int start[3];
    std::uint64_t chars[3];
    std::uint64_t caseBits[3];
};

// What catalogues write beside an ISSN, grouped twice: by first letter,
// for a word at the start of what is left, and by last letter, for one at
// its end. Within a group the longer words come first, so that "issn-l" is
// not read as "issn" and a stray "-l", nor "e-issn" as "e-" and "issn".
const SettingWord startingWithE[] = { { "electronic", 10 }, { "e-issn", 6 }, { "eissn", 5 } };
const SettingWord startingWithP[] = { { "p-issn", 6 }, { "pissn", 5 }, { "print", 5 } };
const SettingWord startingWithI[] = { { "issn-l", 6 }, { "issn", 4 } };
const SettingWord startingWithO[] = { { "online", 6 } };
const SettingWord endingWithC[] = { { "electronic", 10 } };
const SettingWord endingWithN[]
    = { { "e-issn", 6 }, { "p-issn", 6 }, { "eissn", 5 }, { "pissn", 5 }, { "issn", 4 } };
const SettingWord endingWithL[] = { { "issn-l", 6 } };
const SettingWord endingWithE[] = { { "online", 6 } };
const SettingWord endingWithT[] = { { "print", 5 } };

// A group of words: [begin, end).
struct SettingWords
{
    const SettingWord *begin;
    const SettingWord *end;
};
template <std::size_t N> SettingWords group(const SettingWord (&words)[N])
{
    const SettingWords all = { words, words + N };
    return all;
}
const SettingWords noWords = { 0, 0 };

// The words that begin with the character u, or that end with it. A
// letter matches in either case; u | 0x20 is the lower case of an ASCII
// letter and no other character's.
SettingWords wordsStartingWith(ushort u)
{
    switch (u | 0x20) {
    case 'e': return group(startingWithE);
    case 'p': return group(startingWithP);
    case 'i': return group(startingWithI);
    case 'o': return group(startingWithO);
    default: return noWords;
    }
}
SettingWords wordsEndingWith(ushort u)
{
    switch (u | 0x20) {
    case 'c': return group(endingWithC);
    case 'n': return group(endingWithN);
    case 'l': return group(endingWithL);
    case 'e': return group(endingWithE);
    case 't': return group(endingWithT);
    default: return noWords;
    }
}

constexpr bool isSettingPunctuation(ushort u)
{
    return u == ':' || u == ';' || u == '.' || u == ',' || u == '(' || u == ')' || u == '['
        || u == ']' || u == '/' || u == '=' || u == '\'' || u == '"';
}

// What a character is to the shape, each ASCII one read from a table
// rather than asked one test after another, because the shape is read for
// every character of every text that is not valid.
enum CharacterClass {
    Space = 1, // white space
    Dash = 2, // a hyphen or dash that may stand between an ISSN's halves
    Punctuation = 4, // setting punctuation
    Digit = 8, // a decimal digit
    Invisible = 16, // see isInvisible()
    Separator = Space | Dash,
    Around = Space | Punctuation | Invisible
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
    return (c.isSpace() ? Space : 0) | (isIssnDash(c) ? Dash : 0) | (c.isDigit() ? Digit : 0)
        | (isInvisible(c) ? Invisible : 0);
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

// Whether word stands at text[at, at + word.length), in any case.
inline bool wordAt(const QChar *text, int at, const SettingWord &word)
{
    for (int k = 0; k < word.fours; ++k) {
        if ((fourAt(text + at + word.start[k]) | word.caseBits[k]) != word.chars[k])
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
    const SettingWords words = wordsStartingWith(text[begin].unicode());
    for (const SettingWord *w = words.begin; w != words.end; ++w) {
        const SettingWord &word = *w;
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
    const SettingWords words = wordsEndingWith(text[end - 1].unicode());
    for (const SettingWord *w = words.begin; w != words.end; ++w) {
        const SettingWord &word = *w;
        if (end - begin >= word.length && wordAt(text, end - word.length, word)
            && !isLetter(text, size, end - word.length - 1))
            return word.length;
    }
    return 0;
}

// Whether the four characters (fourAt()) are all ASCII digits: each below
// 0x80, and then each of 0x30 or more (it reaches 0x80 with 0x50 added)
// and none of 0x3a or more (none reaches 0x80 with 0x46 added); no
// character carries into the next. Four at once rather than a character a
// step.
inline bool fourDigits(std::uint64_t four)
{
    const std::uint64_t high = 0x0080008000800080ULL;
    return (four & 0xff80ff80ff80ff80ULL) == 0
        && ((four + 0x0050005000500050ULL) & ~(four + 0x0046004600460046ULL) & high) == high;
}

// Where the qualifier that ends text[begin, end) begins, or -1: words in
// parentheses after a number, as catalogues qualify an ISSN ("(Print)",
// "(pbk.)", "(Print/Digital)", "(online ed.)"): letters, white space and
// . , / - & only.
int qualifierStart(const QChar *text, int begin, int end)
{
    bool letters = false;
    for (int at = end - 2; at >= begin; --at) {
        const QChar c = text[at];
        const ushort u = c.unicode();
        if (u == '(')
            return letters ? at : -1;
        const bool letter = u < 0x80 ? (u | 0x20) >= 'a' && (u | 0x20) <= 'z' : c.isLetter();
        letters = letters || letter;
        if (!letter && u != ' ' && u != '.' && u != ',' && u != '/' && u != '-' && u != '&')
            return -1;
    }
    return -1;
}

// A hyphen, dash or space between an ISSN's halves.
inline bool isSeparator(QChar c)
{
    return (classOf(c) & Separator) != 0;
}

// The steps of readShape() below are inline in it, their one caller: it
// runs for every line and every cell, and each step hands the next what it
// has read in locals.

// The number's bounds in the text, [*begin, *end) of the whole on entry:
// what stands around it left out from both ends, white space and
// punctuation and a setting word after each run of them.
__attribute__((always_inline)) inline void dropSurroundings(
    const QChar *t, int size, int *beginAt, int *endAt)
{
    int begin = *beginAt;
    int end = *endAt;
    for (;;) {
        while (begin < end && isAround(t[begin]))
            ++begin;
        const int length = settingWordFrom(t, size, begin, end);
        if (!length)
            break;
        begin += length;
    }
    for (;;) {
        while (end > begin && isAround(t[end - 1])) {
            const int open = t[end - 1] == QLatin1Char(')') ? qualifierStart(t, begin, end) : -1;
            end = open >= 0 ? open : end - 1;
        }
        const int length = settingWordTo(t, size, begin, end);
        if (!length)
            break;
        end -= length;
    }
    *beginAt = begin;
    *endAt = end;
}

// The number's places in shape->places, with at most one run of
// separators, after the fourth place; each character's class read once.
// Their count, or 0 where the number has more than eight or a separator
// elsewhere; *digitCount of them are digits, and *separated says whether a
// separator stands after the fourth.
__attribute__((always_inline)) inline int readPlaces(
    const QChar *t, int begin, int end, TextShape *shape, int *digitCount, bool *separated)
{
    int *const places = shape->places;
    int count = 0;
    int digits = 0;
    for (int i = begin; i < end;) {
        // A half of four ASCII digits, the usual start of either, taken at
        // once: see fourDigits().
        if ((count == 0 || count == 4) && end - i >= 4 && fourDigits(fourAt(t + i))) {
            for (int k = 0; k < 4; ++k)
                places[count + k] = i + k;
            count += 4;
            digits += 4;
            i += 4;
            continue;
        }
        const unsigned kind = classOf(t[i]);
        if (kind & (Separator | Invisible)) {
            // Dropped wherever it stands in the number, as the soft hyphen is.
            if (kind & Invisible) {
                if (shape->invisibleAt < 0)
                    shape->invisibleAt = i;
                ++i;
                continue;
            }
            // Only after the fourth place: a run of them is one (a place
            // read after it makes the count pass four).
            if (count != 4)
                return 0;
            *separated = true;
            ++i;
            continue;
        }
        if (count == 8)
            return 0;
        digits += (kind & Digit) ? 1 : 0;
        places[count++] = i++;
    }
    *digitCount = digits;
    return count;
}

// Of the places read: which kind of number they make, Other for none.
// Misread places are told in the shape.
__attribute__((always_inline)) inline TextShape::Kind kindOfPlaces(
    const QChar *t, int count, int digits, TextShape *shape)
{
    const int *const places = shape->places;
    const QChar last = t[places[count - 1]];
    const bool lastIsDigit = isDigitCharacter(last);
    const bool checkCharacter = lastIsDigit || last == QLatin1Char('X') || last == QLatin1Char('x');
    // Of eight places, at least five hold digits: a number with some of its
    // digits misread, not a word.
    const int misplaced = 8 - digits - (checkCharacter && !lastIsDigit ? 1 : 0);
    if (count == 7 && digits == 7)
        return TextShape::Seven;
    if (count == 8 && checkCharacter && digits - (lastIsDigit ? 1 : 0) == 7)
        return TextShape::Eight;
    if (count != 8 || misplaced < 1 || misplaced > 3 || digits < 5)
        return TextShape::Other;
    for (int i = 0; i < 8; ++i) {
        const bool inPlace = isDigitCharacter(t[places[i]]) || (i == 7 && checkCharacter);
        if (!inPlace)
            shape->misplaced[shape->misplacedCount++] = places[i];
    }
    return TextShape::Misread;
}

} // namespace

TextShape readShape(const QString &text)
{
    const QChar *const t = text.constData();
    const int size = text.size();
    TextShape shape; // one shape returned throughout, made in the caller's place
    int begin = 0;
    int end = size;
    dropSurroundings(t, size, &begin, &end);
    if (begin == end) {
        // Punctuation or setting words alone hold no number either.
        shape.kind = text.trimmed().isEmpty() ? TextShape::Empty : TextShape::Other;
        return shape;
    }
    // The places go straight into the shape: one that is not returned has
    // no place counted, whatever its array holds.
    int digits = 0;
    bool separated = false;
    const int count = readPlaces(t, begin, end, &shape, &digits, &separated);
    if (count == 0)
        return shape;
    const TextShape::Kind kind = kindOfPlaces(t, count, digits, &shape);
    if (kind == TextShape::Other)
        return shape;
    shape.kind = kind;
    shape.begin = begin;
    shape.end = end;
    shape.separated = separated;
    shape.placeCount = count;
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
