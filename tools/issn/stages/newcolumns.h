// The new columns a record gets for each column answered, in the order
// they are written: the reader names them from this list, the writer fills
// them from it, so that the header's names stand over their values.
#ifndef ISSN_TOOL_NEWCOLUMNS_H
#define ISSN_TOOL_NEWCOLUMNS_H

#include "cli/options.h"

#include <string>
#include <vector>

struct NewColumn
{
    enum Value {
        Answer, // the answer as shown (NAME_fix, NAME_check, ...; link: NAME_l)
        Outcome, // fix: its outcome's word
        Reason, // --reasons: why the text is not valid as written
        Candidates, // --reasons: an ambiguous text's candidates, the ISSNs of one with several
        Title, // title: the matched serial's title as its source writes it
        Score, // title: how sure the match is, 0 to 100
        TitleCandidates // title --reasons: the serials it might be, "ISSNS = TITLE (SCORE)"
    };
    Value value;
    std::string suffix; // after the answered column's name
};

// title's: NAME_issn, NAME_title, NAME_score, NAME_outcome; with --reasons
// NAME_candidates and NAME_reason.
inline std::vector<NewColumn> titleColumns(bool reasons)
{
    const NewColumn all[] = { { NewColumn::Answer, "_issn" }, { NewColumn::Title, "_title" },
        { NewColumn::Score, "_score" }, { NewColumn::Outcome, "_outcome" },
        { NewColumn::TitleCandidates, "_candidates" }, { NewColumn::Reason, "_reason" } };
    return std::vector<NewColumn>(all, all + (reasons ? 6 : 4));
}

inline std::vector<NewColumn> newColumns(CommandKind command, bool reasons)
{
    if (command == TitleCommand)
        return titleColumns(reasons);
    std::vector<NewColumn> columns;
    // link's answer is the ISSN-L: issn_l beside issn.
    const NewColumn answer = { NewColumn::Answer,
        command == LinkCommand ? "_l" : "_" + std::string(commandName(command)) };
    columns.push_back(answer);
    if (command == FixCommand) {
        const NewColumn outcome = { NewColumn::Outcome, "_outcome" };
        columns.push_back(outcome);
    }
    if (reasons) {
        const NewColumn reason = { NewColumn::Reason, "_reason" };
        const NewColumn candidates = { NewColumn::Candidates, "_candidates" };
        columns.push_back(reason);
        columns.push_back(candidates);
    }
    return columns;
}

#endif // ISSN_TOOL_NEWCOLUMNS_H
