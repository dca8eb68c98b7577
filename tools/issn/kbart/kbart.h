// What the KBART recommended practice (NISO RP-9, "Knowledge Bases And
// Related Tools") asks of a title list: its columns and their names, its
// file name, and identifiers written as the practice writes them. A title
// list is tab-separated UTF-8, one row a title and coverage range; a
// serial's print_identifier and online_identifier hold its print and
// online ISSN, a monograph's its ISBNs.
#ifndef ISSN_TOOL_KBART_H
#define ISSN_TOOL_KBART_H

#include "answer/answers.h"
#include "kbart/kbarttypes.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QString>

#include <cstdint>
#include <string>
#include <vector>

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
