// What a check of a KBART title list finds, and what a run's rows came to:
// what the KBART writer counts and the tally sums and reports, as plain
// types beside the other counts the stages hand each other.
#ifndef ISSN_TOOL_KBARTCOUNTS_H
#define ISSN_TOOL_KBARTCOUNTS_H

#include "answer/answertypes.h"

// What a check of a title list can find, besides fix's outcomes of an
// identifier that is not valid as written: one row each, in the enum's
// order, with its word in the report's outcome column and the summary.
enum KbartFinding {
    KbartForm, // a valid ISSN not written NNNN-NNNC (no hyphen, a lower-case x, blanks)
    KbartUnregistered, // with the register's table: a valid ISSN it does not hold
    KbartSame, // the same ISSN as print and as online identifier
    KbartTwoSerials, // print and online ISSN of two ISSN-Ls
    KbartDuplicate, // the identifiers and coverage of an earlier row
    KbartRagged, // more or fewer fields than the header
    KbartNoLineEnd, // the last row without its line end
    KbartIssnInMonograph, // a monograph's identifier that is an ISSN
    KbartPublicationType, // neither serial nor monograph
    KbartHeader, // a column of the practice missing or misspelt
    KbartFindingCount
};

struct KbartFindingMeaning
{
    KbartFinding finding;
    const char *word;
};
constexpr KbartFindingMeaning kbartFindingMeanings[KbartFindingCount] = {
    { KbartForm, "form" },
    { KbartUnregistered, "unregistered" },
    { KbartSame, "same" },
    { KbartTwoSerials, "two-serials" },
    { KbartDuplicate, "duplicate" },
    { KbartRagged, "ragged" },
    { KbartNoLineEnd, "no-line-end" },
    { KbartIssnInMonograph, "issn-in-monograph" },
    { KbartPublicationType, "publication-type" },
    { KbartHeader, "header" },
};
constexpr bool kbartInEnumOrder(int row)
{
    return row == KbartFindingCount
        || (kbartFindingMeanings[row].finding == KbartFinding(row) && kbartInEnumOrder(row + 1));
}
static_assert(kbartInEnumOrder(0), "kbartFindingMeanings has a row for each, in the enum's order");

// What the check of a title list found: rows of each kind, identifiers
// by outcome, and the findings about rows and headers.
struct KbartCounts
{
    unsigned long long rows = 0;
    unsigned long long serials = 0; // publication_type serial or none (others too)
    unsigned long long monographs = 0;
    unsigned long long identifiers = 0; // of serials, checked
    unsigned long long validAsWritten = 0; // of them, valid in the practice's form
    unsigned long long outcomes[OutcomeCount] = {}; // identifiers not valid as written, by outcome
    unsigned long long findings[KbartFindingCount] = {};
    unsigned long long mendedRows = 0; // --fix: rows written back with an identifier mended
    unsigned long long mended = 0; // identifiers mended
    unsigned long long problems() const
    {
        unsigned long long sum = 0;
        for (int i = 0; i < OutcomeCount; ++i)
            sum += outcomes[i];
        for (int i = 0; i < KbartFindingCount; ++i)
            sum += findings[i];
        return sum;
    }
    // These counts and other's together; less other's (a tally's since()).
    void add(const KbartCounts &other) { combine(other, 1); }
    void subtract(const KbartCounts &other) { combine(other, -1); }

private:
    void combine(const KbartCounts &other, int sign);
};

inline void KbartCounts::combine(const KbartCounts &other, int sign)
{
    const auto apply = [sign](unsigned long long *to, unsigned long long count) {
        *to = sign > 0 ? *to + count : *to - count;
    };
    apply(&rows, other.rows);
    apply(&serials, other.serials);
    apply(&monographs, other.monographs);
    apply(&identifiers, other.identifiers);
    apply(&validAsWritten, other.validAsWritten);
    for (int i = 0; i < OutcomeCount; ++i)
        apply(&outcomes[i], other.outcomes[i]);
    for (int i = 0; i < KbartFindingCount; ++i)
        apply(&findings[i], other.findings[i]);
    apply(&mendedRows, other.mendedRows);
    apply(&mended, other.mended);
}

#endif // ISSN_TOOL_KBARTCOUNTS_H
