#include "textshape.h"

namespace {

// What catalogues write beside an ISSN, longest first so that "issn-l" is
// not read as "issn" and a stray "-l".
const char *const settingWords[]
    = { "electronic", "e-issn", "p-issn", "issn-l", "online", "eissn", "pissn", "print", "issn" };

bool isSettingPunctuation(QChar c)
{
    switch (c.unicode()) {
    case ':':
    case ';':
    case '.':
    case ',':
    case '(':
    case ')':
    case '[':
    case ']':
    case '/':
    case '=':
    case '\'':
    case '"': return true;
    default: return false;
    }
}

bool isLetter(const QString &text, int at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetter();
}

// Whether word (ASCII, lower case) stands at text[at, at + its length),
// in any case.
bool wordAt(const QString &text, int at, int end, const char *word)
{
    int i = 0;
    for (; word[i]; ++i) {
        if (at + i >= end)
            return false;
        const ushort c = text.at(at + i).unicode();
        const ushort lower = c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c;
        if (lower != ushort(word[i]))
            return false;
    }
    return true;
}

// The length of the setting word that begins at begin (and is not the
// start of a longer word), or 0.
int settingWordFrom(const QString &text, int begin, int end)
{
    for (const char *word : settingWords) {
        const int length = int(qstrlen(word));
        if (wordAt(text, begin, end, word) && !isLetter(text, begin + length))
            return length;
    }
    return 0;
}

// The length of the setting word that ends at end (and is not the end of a
// longer word), or 0.
int settingWordTo(const QString &text, int begin, int end)
{
    for (const char *word : settingWords) {
        const int length = int(qstrlen(word));
        if (end - length >= begin && wordAt(text, end - length, end, word)
            && !isLetter(text, end - length - 1))
            return length;
    }
    return 0;
}

bool isSeparator(QChar c)
{
    return isIssnDash(c) || isIssnSpace(c);
}

} // namespace

bool isIssnDash(QChar c)
{
    const ushort u = c.unicode();
    return u == '-' || (u >= 0x2010 && u <= 0x2015) || u == 0x2212 || u == 0xfe58 || u == 0xfe63
        || u == 0xff0d || u == 0x00ad;
}

bool isIssnSpace(QChar c)
{
    return c.isSpace();
}

TextShape readShape(const QString &text)
{
    TextShape shape;
    int begin = 0;
    int end = text.size();
    // What stands around the number, from both ends.
    for (bool more = true; more;) {
        more = false;
        while (begin < end && (text.at(begin).isSpace() || isSettingPunctuation(text.at(begin)))) {
            ++begin;
            more = true;
        }
        if (const int length = settingWordFrom(text, begin, end)) {
            begin += length;
            more = true;
        }
    }
    for (bool more = true; more;) {
        more = false;
        while (
            end > begin && (text.at(end - 1).isSpace() || isSettingPunctuation(text.at(end - 1)))) {
            --end;
            more = true;
        }
        if (const int length = settingWordTo(text, begin, end)) {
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
    // fourth place.
    int places[8];
    int count = 0;
    bool separated = false;
    for (int i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        if (isSeparator(c)) {
            if (count != 4 || (separated && !isSeparator(text.at(i - 1))))
                return shape;
            separated = true;
            continue;
        }
        if (count == 8)
            return shape;
        places[count++] = i;
    }
    int digits = 0;
    for (int i = 0; i < count; ++i)
        digits += text.at(places[i]).isDigit() ? 1 : 0;
    const QChar last = text.at(places[count - 1]);
    const bool checkCharacter
        = last.isDigit() || last == QLatin1Char('X') || last == QLatin1Char('x');
    shape.begin = begin;
    shape.end = end;
    shape.separated = separated;
    if (count == 7 && digits == 7) {
        shape.kind = TextShape::Seven;
    } else if (count == 8 && checkCharacter && digits - (last.isDigit() ? 1 : 0) == 7) {
        shape.kind = TextShape::Eight;
    } else if (count == 8) {
        // Of eight places, at least five hold digits: a number with some
        // of its digits misread, not a word.
        const int misplaced = 8 - digits - (checkCharacter && !last.isDigit() ? 1 : 0);
        if (misplaced < 1 || misplaced > 3 || digits < 5)
            return TextShape();
        shape.kind = TextShape::Misread;
        for (int i = 0; i < 8; ++i) {
            const QChar c = text.at(places[i]);
            const bool inPlace = c.isDigit() || (i == 7 && checkCharacter);
            if (!inPlace)
                shape.misplaced[shape.misplacedCount++] = places[i];
        }
    } else {
        return TextShape();
    }
    return shape;
}

bool isPlaceholder(const QString &number)
{
    int places = 0;
    bool same = true;
    bool counting = true; // 1234567(8)
    int first = -1;
    for (int i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (isSeparator(c))
            continue;
        const int value = c.digitValue();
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
        if (c.isDigit() || (places == 8 && (c == QLatin1Char('X') || c == QLatin1Char('x'))))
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
