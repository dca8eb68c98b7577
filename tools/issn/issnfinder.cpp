#include "issnfinder.h"

namespace {

bool isDigit(const QString &text, int at)
{
    return at < text.size() && text.at(at).unicode() >= '0' && text.at(at).unicode() <= '9';
}

// A letter or digit next to a number makes it part of a longer word.
bool isWordCharacter(const QString &text, int at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}

// The end of a number written at start, or -1.
int numberEnd(const QString &text, int start)
{
    int at = start;
    for (int i = 0; i < 4; ++i, ++at) {
        if (!isDigit(text, at))
            return -1;
    }
    if (at < text.size() && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char(' ')))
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
    return isWordCharacter(text, at) ? -1 : at;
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
        // A word begins here: a number, or something to skip whole.
        const int end = isDigit(text, at) ? numberEnd(text, at) : -1;
        if (end > 0) {
            WrittenNumber number = { at, text.mid(at, end - at) };
            found.append(number);
            at = end;
            continue;
        }
        while (isWordCharacter(text, at))
            ++at;
    }
    return found;
}
