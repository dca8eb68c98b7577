#include "answer/issnfinder.h"

#include "answer/identifiers.h"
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

// The end of a number's shape written at start, or -1: eight places, or
// with withoutCheck seven (no check character after them). *dash is set
// when a hyphen or dash stands between the halves, *complete when the
// number has its eight places.
int shapeEnd(const QString &text, int start, bool withoutCheck, bool *dash, bool *complete)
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
    const int seven = at;
    at = passInvisible(at);
    *complete = isDigit(text, at)
        || (at < text.size()
            && (text.at(at) == QLatin1Char('X') || text.at(at) == QLatin1Char('x')));
    if (!*complete)
        return withoutCheck && !isWordCharacter(text, seven) ? seven : -1;
    ++at;
    return isWordCharacter(text, at) ? -1 : at;
}

// The end of a number written at start, or -1, as shapeEnd(). Two whole
// numbers joined by a slash are two numbers ("0028-9604/1476-4687");
// joined to other digits, a longer one.
int numberEnd(const QString &text, int start, bool withoutCheck, bool *dash, bool *complete)
{
    const int at = shapeEnd(text, start, withoutCheck, dash, complete);
    if (at > 0 && at + 1 < text.size() && isJoiner(text.at(at)) && isDigit(text, at + 1)) {
        bool nextDash = false;
        bool nextComplete = false;
        if (text.at(at) != QLatin1Char('/')
            || shapeEnd(text, at + 1, withoutCheck, &nextDash, &nextComplete) < 0)
            return -1;
    }
    return at;
}

// The word that ends before position at (white space and punctuation
// between), lower-cased; a hyphen between letters is in it ("e-ISSN",
// "ISSN-L").
QString wordBefore(const QString &text, int at)
{
    int end = at;
    while (end > 0 && !text.at(end - 1).isLetterOrNumber())
        --end;
    int begin = end;
    while (begin > 0
        && (text.at(begin - 1).isLetter()
            || (begin >= 2 && isIssnDash(text.at(begin - 1)) && text.at(begin - 2).isLetter())))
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

// Words after which a span of four and four digits is one of years: of
// time, of volumes (whose spans catalogues give in years), of publishing.
const char *const yearWords[] = { "vol", "vols", "v", "volume", "volumes", "year", "years", "yr",
    "yrs", "jg", "jahrgang", "published", "publ", "since", "from", "between", "founded", "began",
    "ceased", "dates", "date", "coverage", "covered", "holdings", "issued", "period" };

bool isYearWord(const QString &word)
{
    for (const char *year : yearWords) {
        if (word == QLatin1String(year))
            return true;
    }
    return false;
}

// Whether an opening parenthesis stands just before position at.
bool inParentheses(const QString &text, int at)
{
    while (at > 0 && text.at(at - 1).isSpace())
        --at;
    return at > 0 && text.at(at - 1) == QLatin1Char('(');
}

// What running text says four digits, a dash and four digits are, when it
// says they are not an ISSN: a page range, a span of years; else null.
QString rangeReading(const QString &text, int start, int end, bool dash)
{
    if (!dash || end - start != 9 || !text.at(end - 1).isDigit())
        return QString();
    const QString before = wordBefore(text, start);
    if (before.startsWith(QLatin1String("issn")) || before.endsWith(QLatin1String("issn")))
        return QString();
    if (before == QLatin1String("p") || before == QLatin1String("pp")
        || before == QLatin1String("page") || before == QLatin1String("pages"))
        return QLatin1String("a page range (after '") + before + QLatin1String("')");
    const int first = yearAt(text, start);
    const int second = yearAt(text, start + 5);
    if (first < 1000 || first > 2099 || second <= first || second > 2099)
        return QString();
    if (inParentheses(text, start))
        return QLatin1String("a span of years (in parentheses)");
    if (isYearWord(before))
        return QLatin1String("a span of years (after '") + before + QLatin1String("')");
    return QString();
}

QString passedAs(const IdentifierLabel &label)
{
    return QLatin1String(label.name);
}

} // namespace

QList<WrittenNumber> writtenNumbers(const QString &text, NumberReading reading)
{
    const bool inCell = reading == NumberReading::Cell;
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
        bool complete = true;
        const int end
            = isDigit(text, at) && !joined ? numberEnd(text, at, inCell, &dash, &complete) : -1;
        if (end > 0) {
            WrittenNumber number = { at, text.mid(at, end - at), complete, QString() };
            if (const IdentifierLabel *label = labelBefore(text, at))
                number.passedAs = passedAs(*label);
            else if (!inCell)
                number.passedAs = rangeReading(text, at, end, dash);
            found.append(number);
            if (number.passedAs.isNull())
                lastEnd = end;
            at = end;
            continue;
        }
        const int begin = at;
        while (isWordCharacter(text, at))
            ++at;
        // An identifier's label joined to its digits: "ocm00289604".
        int digitsAt = 0;
        if (const IdentifierLabel *label = joinedLabel(text, begin, at, &digitsAt)) {
            const WrittenNumber number
                = { digitsAt, text.mid(digitsAt, at - digitsAt), true, passedAs(*label) };
            found.append(number);
        }
        // The rest of a longer number: its joined parts are skipped too.
        while (isDigit(text, at - 1) && at + 1 < text.size() && isJoiner(text.at(at))
            && isDigit(text, at + 1)) {
            ++at;
            while (isWordCharacter(text, at))
                ++at;
        }
    }
    return found;
}
