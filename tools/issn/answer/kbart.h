// What the KBART recommended practice (NISO RP-9, "Knowledge Bases And
// Related Tools") asks of a title list: its columns and their names, its
// file name, and identifiers written as the practice writes them. A title
// list is tab-separated UTF-8, one row a title and coverage range; a
// serial's print_identifier and online_identifier hold its print and
// online ISSN, a monograph's its ISBNs.
#ifndef ISSN_TOOL_KBART_H
#define ISSN_TOOL_KBART_H

#include "answer/answers.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QString>

#include <cstdint>
#include <string>
#include <vector>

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

// The columns a check reads, by their place in the header (from 0), or -1
// where the header lacks them.
struct KbartColumns
{
    int title = -1; // publication_title
    int print = -1; // print_identifier
    int online = -1; // online_identifier
    int firstDate = -1; // date_first_issue_online
    int lastDate = -1; // date_last_issue_online
    int publicationType = -1;
    // The last of them, plus one: the fields of a row worth keeping.
    int fieldsUsed() const;
};

// What is wrong with a header's column: a name of the practice misspelt
// (its column read as the practice's), or a required one missing.
struct KbartHeaderFinding
{
    std::string written; // the header's name; the practice's where it is missing
    std::string suggestion; // the practice's name for a misspelt one, else empty
    std::string reason;
};

// The header's columns, read by their practice names; misspelt ones
// ("print_identifer", "Print_Identifier") are read as the name they
// resemble, and every misspelt or missing column of the practice is a
// finding. "coverage_notes" is the 2010 name of "notes".
KbartColumns readKbartHeader(
    const std::vector<std::string> &names, std::vector<KbartHeaderFinding> *findings);

// Whether a file's name (without its folder) has the practice's form,
// ProviderName_Region-or-Consortium_PackageName_YYYY-MM-DD.txt.
bool isKbartFileName(const std::string &name);
extern const char kbartFileNameForm[];

// A coverage date (date_first_issue_online, date_last_issue_online), the
// blanks around it aside, as a number of 22 bits for the duplicate check:
// 0 for none; false for one not written YYYY, YYYY-MM or YYYY-MM-DD.
bool packedCoverageDate(const char *text, std::size_t size, std::uint64_t *packed);

// What a row's publication_type says.
enum class KbartPublication { Serial, Monograph, Other };
// publication_type as written (empty or absent: a serial), its bytes; a
// value in another case is read as its lower-case value.
KbartPublication kbartPublication(const char *type, std::size_t size);
// What is said of publication_type as written: nothing of the practice's
// values (serial, monograph, or none), else why it is named.
std::string kbartPublicationFinding(const char *type, std::size_t size);

// An identifier of a serial, answered as fix answers a cell: problem is set
// for any identifier not valid as written in the practice's form, with a
// reason (for a valid ISSN otherwise written, outcome Valid and the
// reason says how it is written). Of a monograph (whose identifiers are
// ISBNs) only whether it is an ISSN as written or cleaned is asked: fix's
// answer, a problem, for one that is, else NoResult and no problem.
Answer answerKbartIdentifier(const DADValidatorPlugin &validator, const OutputSettings &settings,
    const Explainer &explainer, const QString &value, bool monograph);

#endif // ISSN_TOOL_KBART_H
