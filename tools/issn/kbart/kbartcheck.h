// The check of one row of a KBART title list, given the answers of its two
// identifiers: what the row's report says (a finding of the row, of each
// identifier, of the pair, a duplicate of an earlier row) and, for --fix,
// each identifier as it is written back. The rows seen so far, which the
// duplicate check compares with, are handed in and kept by the caller.
#ifndef ISSN_TOOL_KBARTCHECK_H
#define ISSN_TOOL_KBARTCHECK_H

#include "answer/answertypes.h"
#include "kbart/kbartfound.h"
#include "kbart/kbartrow.h"
#include "kbart/kbarttypes.h"
#include "kbart/seenrows.h"

#include <dadvalidatorplugin.h>

#include <string>
#include <unordered_map>
#include <vector>

class IssnLTable;

// What a check of rows is made with.
struct KbartCheckRules
{
    // Makes the check characters of the ISSN-Ls the register's table gives.
    const DADValidatorPlugin *validator = 0;
    const OutputSettings *settings = 0; // how those ISSN-Ls are printed
    const IssnLTable *table = 0; // --table, or none
    bool fixComplete = false; // --fix-complete: a completed identifier written back
    bool fixCorrect = false; // --fix-correct: a corrected one
    bool fixing = false; // --fix: what is written back is made
};

// The rows of one title list seen so far, for the duplicate check: each
// by its identifiers and coverage dates, with the line of the first row
// that had them; packed in two numbers where they are ISSNs (their bodies)
// and dates as the practice writes them (YYYY, YYYY-MM, YYYY-MM-DD), 24
// bytes a slot; the others by their text.
struct KbartSeenRows
{
    SeenRows packed;
    std::unordered_map<std::string, unsigned long long> byText;
    // Every row forgotten, and the memory with them.
    void clear()
    {
        packed.clear();
        std::unordered_map<std::string, unsigned long long>().swap(byText);
    }
};

// The check of row (read at line), whose identifiers' answers are answers,
// asked[cell] false where the row has no identifier in the cell. seen: the
// rows of its list before it, to which the row is added; counts: what the
// rows so far came to, to which the row's are added (all but mended and
// mendedRows, which the writer counts).
void checkKbartRow(const KbartRow &row, unsigned long long line,
    const Answer answers[KbartCellCount], const bool asked[KbartCellCount],
    const KbartCheckRules &rules, KbartSeenRows *seen, KbartCounts *counts, KbartRowCheck *check);

#endif // ISSN_TOOL_KBARTCHECK_H
