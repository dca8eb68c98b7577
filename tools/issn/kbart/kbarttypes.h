// What a check of a KBART title list reads, as plain types: the columns a
// check reads, what is wrong with a header, what a row's publication_type
// says. Its findings and counts are in stages/kbartcounts.h; the rules are
// in kbart.h.
#ifndef ISSN_TOOL_KBARTTYPES_H
#define ISSN_TOOL_KBARTTYPES_H

#include "stages/kbartcounts.h"

#include <string>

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

// What a row's publication_type says.
enum class KbartPublication { Serial, Monograph, Other };

#endif // ISSN_TOOL_KBARTTYPES_H
