/*
 * Gives outcomes their words for each command, prints ISSNs with a hyphen, and holds the parts of
 * Answer that are not inline. An answer may keep its bare eight characters until shownText()
 * hyphenates them on request. Reasons are read and written through Answer's accessors, so details
 * are allocated only once something is set.
 */
#include "answer/answertypes.h"

const char *outcomeWord(CommandKind command, Outcome outcome)
{
    // The outcome is the row index, which the header's static_assert on row order makes sound;
    // OutcomeCount itself must not be passed.
    if (command == FixCommand || command == LinkCommand || command == MarcCommand
        || command == KbartCommand)
        return outcomeMeanings[outcome].word;
    // title: one serial sure (valid: "match"), candidates (several), none.
    if (outcome != Valid && outcome != NoResult)
        return command == TitleCommand && outcome == Several ? "candidates" : 0;
    // Only Valid and NoResult get this far.
    const bool yes = outcome == Valid;
    switch (command) {
    case CheckCommand:
    case ExplainCommand: return yes ? "valid" : "invalid";
    case FindCommand: return yes ? "with ISSNs" : "without";
    case MayCommand: return yes ? "yes" : "no";
    case StripCommand: return yes ? "kept" : "empty";
    case EanCommand:
    case FromEanCommand: return yes ? "converted" : "none";
    case TitleCommand: return yes ? "match" : "none";
    case FixCommand:
    case MarcCommand:
    case KbartCommand:
    case LinkCommand:
    case ServeCommand:
    case InfoCommand: break;
    }
    // Reached by serve and info only; fix, link, marc and kbart returned above.
    return yes ? "answered" : "none";
}

// Written into one string made to its size, not built with left, mid and
// toUpper, each of which makes a string of its own.
QString printedIssn(const QString &issn)
{
    if (issn.size() != 8)
        return issn;
    // The characters start uninitialized, so all nine must be written: 0 to 3, the hyphen at 4,
    // then 5 to 8.
    QString printed(9, Qt::Uninitialized);
    QChar *out = printed.data();
    const QChar *in = issn.constData();
    for (int i = 0; i < 4; ++i)
        out[i] = in[i];
    out[4] = QLatin1Char('-');
    for (int i = 4; i < 8; ++i)
        out[i + 1] = in[i];
    if (out[8] == QLatin1Char('x'))
        out[8] = QLatin1Char('X');
    return printed;
}

std::string printedIssnBytes(const QString &issn)
{
    // Filling with hyphens leaves the one at index 4 in place. The length is not checked, so issn
    // must have at least eight characters.
    std::string printed(9, '-');
    for (int i = 0; i < 8; ++i)
        printed[std::size_t(i < 4 ? i : i + 1)] = issn.at(i).toLatin1();
    if (printed[8] == 'x')
        printed[8] = 'X';
    return printed;
}

void Answer::sayFirst(const QString &said)
{
    // With reason "b", saying "a" gives "a; b".
    setReason(reason().isEmpty() ? said : said + QLatin1String("; ") + reason());
}

void Answer::sayLast(const QString &said)
{
    setReason(reason().isEmpty() ? said : reason() + QLatin1String("; ") + said);
}

const AnswerDetails &Answer::none()
{
    // One shared default object, so getters can return references without allocating; missingLink
    // and score read -1 from it.
    static const AnswerDetails nothing;
    return nothing;
}

QString shownText(const Answer &answer)
{
    return answer.hyphenate ? printedIssn(answer.text) : answer.text;
}
