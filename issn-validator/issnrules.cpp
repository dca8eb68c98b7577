#include "issnrules.h"

#include <QtCore/QSysInfo>

#include <cstdint>
#include <cstring>

namespace ISSNRules {

namespace {

// White space of 0x80 or above (what isValid allows), out of line and cold
// as isNonASCIIDigit() is.
__attribute__((noinline, cold)) bool isNonASCIISeparator(QChar c)
{
    return c.isSpace();
}

// The check character of a body whose weighted sum is sum: weights 8 down
// to 2, modulus 11.
QChar checkCharacterOfSum(int sum)
{
    const int remainder = sum % 11;
    if (remainder == 0)
        return QLatin1Char('0');
    if (remainder == 1)
        return QLatin1Char('X');
    return QLatin1Char(char('0' + 11 - remainder));
}

// What strip keeps of a text, as far as the operations built on it look,
// gathered in one pass: the first seven characters (the body), whether they
// are ASCII digits and their weighted sum, the eighth, and how many are
// kept, counted up to nine (with nine or more no operation has an answer,
// so the pass ends there). Nothing is stored to be checked in a second
// pass: every operation of the interface runs this for every text it is
// given.
struct Kept
{
    ushort body[BodyLength];
    QChar eighth;
    int count;
    int sum;
    bool asciiBody;
};

inline Kept kept(const QString &text)
{
    // The counters are local until the end, so that the compiler keeps
    // them in registers: kept in the result as they go, they would be
    // written to memory for every character.
    Kept k;
    int count = 0;
    int sum = 0;
    bool asciiBody = true;
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    for (; c != end; ++c) {
        const ushort u = c->unicode();
        const bool digit = u >= '0' && u <= '9';
        if (!digit && !isISSNCharacter(*c))
            continue; // digits tested first: the body's sum needs to know
        if (count < BodyLength) {
            asciiBody = asciiBody && digit;
            k.body[count] = u;
            sum += digit ? (ISSNLength - count) * (u - '0') : 0;
        } else if (count == BodyLength) {
            k.eighth = *c;
        } else {
            count = ISSNLength + 1; // nine or more: no answer
            break;
        }
        ++count;
    }
    k.count = count;
    k.sum = sum;
    k.asciiBody = asciiBody;
    return k;
}

// Four characters as one 64-bit word, the first in the low bits: on a
// little-endian machine, how they lie in memory.
inline std::uint64_t fourAt(const QChar *c)
{
#if defined(Q_BYTE_ORDER) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    std::uint64_t four;
    std::memcpy(&four, static_cast<const void *>(c), 8);
    return four;
#else
    return std::uint64_t(c[0].unicode()) | std::uint64_t(c[1].unicode()) << 16
        | std::uint64_t(c[2].unicode()) << 32 | std::uint64_t(c[3].unicode()) << 48;
#endif
}

const std::uint64_t everyZero = 0x0030003000300030ULL; // '0' in each of four

// Whether the four characters are all ASCII digits: each below 0x80, and
// then each of 0x30 or more (it reaches 0x80 with 0x50 added) and none of
// 0x3a or more (none reaches 0x80 with 0x46 added); no character carries
// into the next.
inline bool fourDigits(std::uint64_t four)
{
    const std::uint64_t high = 0x0080008000800080ULL;
    return (four & 0xff80ff80ff80ff80ULL) == 0
        && ((four + 0x0050005000500050ULL) & ~(four + 0x0046004600460046ULL) & high) == high;
}

// The weighted sum of four digits' values (each 0 to 9, one to a 16 bits):
// the multiplication adds value i times weight i into the top 16 bits
// (weights is the four weights in reverse order, the last in the low bits),
// and no smaller sum reaches the next 16.
inline int weightedSum(std::uint64_t values, std::uint64_t weights)
{
    return int((values * weights) >> 48);
}

// The two forms nearly every ISSN is written in, "0028-9604" and
// "00289604" (ASCII, a digit or an X or x last), told four characters at a
// time: where the second half begins, the body's weighted sum and the
// character written last. isValid and validate answer such a text from it
// without the character-by-character pass, which a catalogue's ISSNs, asked
// about one after another, would otherwise all take. On i386 the 64-bit
// arithmetic takes two registers, and gains less.
struct Printed
{
    int second;
    int sum;
    ushort written;
};

bool isPrinted(const QString &text, Printed *printed)
{
    const int size = text.size();
    const QChar *c = text.constData();
    if (!(size == ISSNLength || (size == ISSNLength + 1 && c[4] == QLatin1Char('-'))))
        return false;
    const std::uint64_t first = fourAt(c);
    const std::uint64_t second = fourAt(c + size - 4); // three digits and the check character
    const std::uint64_t lastThree = second & 0x0000ffffffffffffULL;
    const std::uint64_t zeroLast = everyZero & ~0x0000ffffffffffffULL;
    if (!fourDigits(first) || !fourDigits(lastThree | zeroLast))
        return false;
    const ushort written = ushort(second >> 48);
    if (!((written >= '0' && written <= '9') || written == 'X' || written == 'x'))
        return false;
    printed->second = size - 4;
    printed->sum = weightedSum(first - everyZero, 0x0008000700060005ULL)
        + weightedSum((lastThree | zeroLast) - everyZero, 0x0004000300020000ULL);
    printed->written = written;
    return true;
}

} // namespace

__attribute__((noinline)) bool isNonASCIIDigit(QChar c)
{
    return c.isDigit();
}

QChar checkCharacter(const QChar *body)
{
    int sum = 0;
    for (int position = 0; position < BodyLength; ++position) {
        const QChar c = body[position];
        int value = 0;
        if (isASCIIDigit(c))
            value = c.unicode() - '0';
        else if (c.isDigit())
            value = c.digitValue();
        sum += (8 - position) * value;
    }
    return checkCharacterOfSum(sum);
}

bool isASCIIBody(const QChar *body)
{
    for (int position = 0; position < BodyLength; ++position) {
        if (!isASCIIDigit(body[position]))
            return false;
    }
    return true;
}

QString withoutSeparators(const QString &text)
{
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    for (; c != end; ++c) {
        if (!isSeparator(*c))
            *out++ = *c;
    }
    result.resize(int(out - result.constData()));
    return result;
}

QString strip(const QString &text)
{
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    while (c != end && isISSNCharacter(*c))
        ++c;
    if (c == end)
        return text; // nothing to drop: no copy

    // Room for every character; the result is cut to what was kept. A
    // character is stored only when kept, not stored every time and kept
    // by moving past it: text to drop comes in runs, which the branch
    // guesses well, so the branch costs less than the stores.
    QString result(text.size(), Qt::Uninitialized);
    const QChar *const begin = text.constData();
    QChar *out = result.data();
    for (const QChar *kept = begin; kept != c; ++kept)
        *out++ = *kept;
    for (; c != end; ++c) {
        if (isISSNCharacter(*c))
            *out++ = *c;
    }
    result.resize(int(out - result.constData())); // empty, not null, when nothing is kept
    return result;
}

bool isValid(const QString &text)
{
    // One pass: the weighted sum is gathered as the body's digits come, so
    // that nothing is stored and nothing is looked at twice. Anything but
    // a separator, an ASCII digit, or an X or x in the check character's
    // place makes the text invalid at once: strip would keep a digit of
    // another script or an X in the body, and neither is valid there.
    Printed printed;
    if (isPrinted(text, &printed))
        return matchesCheck(QChar(printed.written), checkCharacterOfSum(printed.sum));
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    int count = 0;
    int sum = 0;
    ushort check = 0;
    for (; c != end; ++c) {
        const ushort u = c->unicode();
        if (u >= '0' && u <= '9') {
            if (count < BodyLength)
                sum += (ISSNLength - count) * (u - '0');
            else if (count == BodyLength)
                check = u;
            else
                return false;
            ++count;
        } else if (u == '-' || u == ' ' || (u >= '\t' && u <= '\r')) {
            continue;
        } else if ((u == 'X' || u == 'x') && count == BodyLength) {
            check = 'X';
            ++count;
        } else if (u < 0x80 || !isNonASCIISeparator(*c)) {
            return false;
        }
    }
    return count == ISSNLength && check == checkCharacterOfSum(sum).unicode();
}

QString validate(const QString &text)
{
    // validate(text) is s = strip(text) when isValid(s); else s's first seven
    // characters and their check character, when they form a valid ISSN,
    // which takes seven or eight characters with an ASCII body. One pass
    // over what strip keeps, the body's sum gathered as it comes, so that
    // nothing is stored and looked at again.
    Printed printed;
    if (isPrinted(text, &printed)) {
        const QChar check = checkCharacterOfSum(printed.sum);
        const QChar written(printed.written);
        const bool asWritten = matchesCheck(written, check);
        if (asWritten && text.size() == ISSNLength)
            return text;
        QString issn(ISSNLength, Qt::Uninitialized);
        QChar *out = issn.data();
        const QChar *c = text.constData();
        for (int position = 0; position < 4; ++position)
            out[position] = c[position];
        for (int position = 4; position < BodyLength; ++position)
            out[position] = c[printed.second + position - 4];
        out[BodyLength] = asWritten ? written : check;
        return issn;
    }
    const Kept k = kept(text);
    if ((k.count != BodyLength && k.count != ISSNLength) || !k.asciiBody)
        return QString();
    const QChar check = checkCharacterOfSum(k.sum);
    const bool asWritten = k.count == ISSNLength && matchesCheck(k.eighth, check);
    // Valid as stripped, a typed x included. Eight characters kept of
    // eight: the stripped text is the text itself.
    if (asWritten && text.size() == ISSNLength)
        return text;
    QString issn(ISSNLength, Qt::Uninitialized);
    QChar *out = issn.data();
    for (int position = 0; position < BodyLength; ++position)
        out[position] = QChar(k.body[position]);
    out[BodyLength] = asWritten ? k.eighth : check;
    return issn;
}

bool mayType(const QString &text)
{
    // mayType(text) is true for fewer than eight stripped characters; with
    // eight it is isValid(s) or isValid(validate(s)), and both need an ASCII
    // body, which is all the second needs; with more, validate has no answer.
    const Kept k = kept(text);
    if (k.count < ISSNLength)
        return true;
    return k.count == ISSNLength && k.asciiBody;
}

QString convertToEAN(const QString &text)
{
    const Kept k = kept(text);
    if (k.count != ISSNLength || !k.asciiBody
        || !matchesCheck(k.eighth, checkCharacterOfSum(k.sum)))
        return QString();
    // "977", the EAN-13 prefix of serials; the body; "00", no issue variant.
    // The EAN check digit is left to the caller.
    QString ean(3 + BodyLength + 2, Qt::Uninitialized);
    QChar *out = ean.data();
    *out++ = QLatin1Char('9');
    *out++ = QLatin1Char('7');
    *out++ = QLatin1Char('7');
    for (int position = 0; position < BodyLength; ++position)
        *out++ = QChar(k.body[position]);
    *out++ = QLatin1Char('0');
    *out = QLatin1Char('0');
    return ean;
}

} // namespace ISSNRules
