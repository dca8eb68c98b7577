// A new column's value for one answer, as the writers write it: the writer
// of records in each answered column's new fields, title's writer of lines
// after the text.
#ifndef ISSN_TOOL_NEWCELL_H
#define ISSN_TOOL_NEWCELL_H

#include "io/utf8.h"
#include "stages/newcolumns.h"
#include "stages/stages.h"

#include <string>

// The candidates of an answer's detail, apart there by a space, as the
// column lists them: apart by "; ".
inline std::string listedApart(const std::string &spaced)
{
    std::string listed;
    for (char c : spaced) {
        if (c == ' ')
            listed += "; ";
        else
            listed += c;
    }
    return listed;
}

inline std::string newCell(NewColumn::Value value, CommandKind command, const Answer &answer)
{
    switch (value) {
    case NewColumn::Answer: return utf8(shownText(answer));
    case NewColumn::Outcome: return outcomeWord(command, answer.outcome);
    case NewColumn::Reason: return utf8(answer.reason());
    case NewColumn::Candidates:
        // Candidates of an ambiguous text, the ISSNs of one with several.
        return answer.outcome == Ambiguous || answer.outcome == Several
            ? listedApart(utf8(answer.detail()))
            : std::string();
    case NewColumn::Title: return utf8(answer.title());
    case NewColumn::Score:
        return answer.score() < 0 ? std::string() : std::to_string(answer.score());
    case NewColumn::TitleCandidates: return utf8(answer.candidates());
    }
    return std::string();
}

#endif // ISSN_TOOL_NEWCELL_H
