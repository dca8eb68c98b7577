#include "issnfinder.h"

#include "textshape.h"

namespace {

bool isDigit(const QString &text, int at)
{
    return at >= 0 && at < text.size() && text.at(at).isDigit();
}

// A letter or digit next to a number makes it part of a longer word.
bool isWordCharacter(const QString &text, int at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}

// A hyphen, dash, slash or point that joins a number to more digits
// ("0211-2345-678", "978-0-0028-9604-1", "1234-5678.9") makes it part of a
// longer number.
bool isJoiner(QChar c)
{
    return isIssnDash(c) || c == QLatin1Char('/') || c == QLatin1Char('.');
}

// The end of a number written at start, or -1; *dash is set when a hyphen
// or dash stands between the halves.
int numberEnd(const QString &text, int start, bool *dash)
{
    int at = start;
    for (int i = 0; i < 4; ++i, ++at) {
        if (!isDigit(text, at))
            return -1;
    }
    *dash = at < text.size() && isIssnDash(text.at(at));
    if (at < text.size() && (*dash || isIssnSpace(text.at(at))))
        ++at;
    for (int i = 0; i < 3; ++i, ++at) {
        if (!isDigit(text, at))
            return -1;
    }
    if (!(isDigit(text, at)
            || (at < text.size()
                && (text.at(at) == QLatin1Char('X') || text.at(at) == QLatin1Char('x')))))
        return -1;
    ++at;
    if (isWordCharacter(text, at))
        return -1;
    if (at + 1 < text.size() && isJoiner(text.at(at)) && isDigit(text, at + 1))
        return -1;
    return at;
}

// The word that ends before position at (white space and punctuation
// between), lower-cased.
QString wordBefore(const QString &text, int at)
{
    int end = at;
    while (end > 0 && !text.at(end - 1).isLetterOrNumber())
        --end;
    int begin = end;
    while (begin > 0 && text.at(begin - 1).isLetter())
        --begin;
    return text.mid(begin, end - begin).toLower();
}

int yearAt(const QString &text, int at)
{
    int year = 0;
    for (int i = 0; i < 4; ++i)
        year = year * 10 + text.at(at + i).digitValue();
    return year;
}

// Four digits, a dash and four digits that a reader takes for something
// else: a page range after "p", "pp", "page" or "pages"; two years
// (1000-2099), the second after the first, unless the word ISSN stands
// before them.
bool isRange(const QString &text, int start, int end, bool dash)
{
    if (!dash || end - start != 9 || !text.at(end - 1).isDigit())
        return false;
    const QString before = wordBefore(text, start);
    if (before == QLatin1String("p") || before == QLatin1String("pp")
        || before == QLatin1String("page") || before == QLatin1String("pages"))
        return true;
    if (before.startsWith(QLatin1String("issn")) || before.endsWith(QLatin1String("issn")))
        return false;
    const int first = yearAt(text, start);
    const int second = yearAt(text, start + 5);
    return first >= 1000 && first <= 2099 && second > first && second <= 2099;
}

} // namespace

QList<WrittenNumber> writtenNumbers(const QString &text)
{
    QList<WrittenNumber> found;
    int at = 0;
    while (at < text.size()) {
        if (!isWordCharacter(text, at)) {
            ++at;
            continue;
        }
        // A word begins here: a number, or something to skip whole. A
        // number joined to digits before it is part of a longer one.
        const bool joined = at >= 2 && isJoiner(text.at(at - 1)) && isDigit(text, at - 2);
        bool dash = false;
        const int end = isDigit(text, at) && !joined ? numberEnd(text, at, &dash) : -1;
        if (end > 0) {
            if (!isRange(text, at, end, dash)) {
                WrittenNumber number = { at, text.mid(at, end - at) };
                found.append(number);
            }
            at = end;
            continue;
        }
        while (isWordCharacter(text, at))
            ++at;
        // The rest of a longer number: its joined parts are skipped too.
        while (at + 1 < text.size() && isJoiner(text.at(at)) && isDigit(text, at + 1)) {
            ++at;
            while (isWordCharacter(text, at))
                ++at;
        }
    }
    return found;
}
