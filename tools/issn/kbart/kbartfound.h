// What the check of a title list's row found (checkKbartRow(), kbartcheck.h),
// as the writer gets it: the report's rows and the identifiers as --fix
// writes them back. Plain types.
#ifndef ISSN_TOOL_KBARTFOUND_H
#define ISSN_TOOL_KBARTFOUND_H

#include "kbart/kbartrow.h"
#include "kbart/kbarttypes.h"

#include <string>
#include <vector>

// One row of the report: the row's column (empty for the row as a whole),
// its value, the answer, the outcome's or finding's word and why.
struct KbartReportRow
{
    const char *column;
    std::string value;
    std::string answer;
    const char *outcome;
    std::string reason;
    // With --fix: why the identifier is written back changed; empty where
    // it is left as it is, and without --fix.
    std::string mended;
};

struct KbartRowCheck
{
    std::vector<KbartReportRow> report; // in the order written
    // Each identifier as --fix writes it back, empty where it stays.
    std::string after[KbartCellCount];
};

#endif // ISSN_TOOL_KBARTFOUND_H
