#include "answer/issnfinder.h"

#include "answer/textshape.h"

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

// The end of a number's shape written at start, or -1; *dash is set when a
// hyphen or dash stands between the halves.
int shapeEnd(const QString &text, int start, bool *dash)
{
    // Characters that copying from a web page leaves unseen inside a
    // number are passed over, as in a cell.
    const auto passInvisible = [&text](int at) {
        while (at < text.size() && isInvisible(text.at(at)))
            ++at;
        return at;
    };
    int at = start;
    for (int i = 0; i < 4; ++i) {
        at = passInvisible(at);
        if (!isDigit(text, at))
            return -1;
        ++at;
    }
    at = passInvisible(at);
    // One run of separators between the halves, as in a cell ("1234 -
    // 5679", a no-break space and a tab around a hyphen).
    *dash = false;
    while (at < text.size() && (isIssnDash(text.at(at)) || isIssnSpace(text.at(at)))) {
        *dash = *dash || isIssnDash(text.at(at));
        ++at;
    }
    for (int i = 0; i < 3; ++i) {
        at = passInvisible(at);
        if (!isDigit(text, at))
            return -1;
        ++at;
    }
    at = passInvisible(at);
    if (!(isDigit(text, at)
            || (at < text.size()
                && (text.at(at) == QLatin1Char('X') || text.at(at) == QLatin1Char('x')))))
        return -1;
    ++at;
    return isWordCharacter(text, at) ? -1 : at;
}

// The end of a number written at start, or -1, as shapeEnd(). Two whole
// numbers joined by a slash are two numbers ("0028-9604/1476-4687");
// joined to other digits, a longer one.
int numberEnd(const QString &text, int start, bool *dash)
{
    const int at = shapeEnd(text, start, dash);
    if (at > 0 && at + 1 < text.size() && isJoiner(text.at(at)) && isDigit(text, at + 1)) {
        bool next = false;
        if (text.at(at) != QLatin1Char('/') || shapeEnd(text, at + 1, &next) < 0)
            return -1;
    }
    return at;
}

// Whether the number at start follows an OCLC number's prefix, "(OCoLC)"
// (ocm, ocn and on are written joined to its digits, which makes a word
// of them that is passed over anyway).
bool isOclcNumber(const QString &text, int start)
{
    int at = start;
    while (at > 0 && text.at(at - 1).isSpace())
        --at;
    return at >= 7
        && text.mid(at - 7, 7).compare(QLatin1String("(ocolc)"), Qt::CaseInsensitive) == 0;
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

QList<WrittenNumber> writtenNumbers(const QString &text, QList<WrittenNumber> *oclc)
{
    QList<WrittenNumber> found;
    int at = 0;
    int lastEnd = -1; // of the last number found
    while (at < text.size()) {
        if (!isWordCharacter(text, at)) {
            ++at;
            continue;
        }
        // A word begins here: a number, or something to skip whole. A
        // number joined to digits before it is part of a longer one.
        // The second of two numbers joined by a slash stands apart.
        const bool joined = at >= 2 && isJoiner(text.at(at - 1)) && isDigit(text, at - 2)
            && !(text.at(at - 1) == QLatin1Char('/') && lastEnd == at - 1);
        bool dash = false;
        const int end = isDigit(text, at) && !joined ? numberEnd(text, at, &dash) : -1;
        if (end > 0) {
            const WrittenNumber number = { at, text.mid(at, end - at) };
            if (isOclcNumber(text, at)) {
                if (oclc)
                    oclc->append(number);
            } else if (!isRange(text, at, end, dash)) {
                found.append(number);
                lastEnd = end;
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
