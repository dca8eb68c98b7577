// What a record's ISSN cell (or a query's ISSN property) tells a title's
// serials apart by: the ISSN as fix reads it, only where fix finds it
// valid as written or once other text is dropped. A number fix completes
// or corrects is a guess at an ISSN, which could name another serial than
// the record's: it ranks no serial above another and makes no match.
#ifndef ISSN_TOOL_RECORDISSN_H
#define ISSN_TOOL_RECORDISSN_H

#include "answer/answertypes.h"

#include <dadvalidatorplugin.h>

#include <string>

// The ISSN's eight characters (digits and X), or empty.
std::string narrowingIssn(
    const DADValidatorPlugin &validator, const OutputSettings &output, const std::string &cell);

#endif // ISSN_TOOL_RECORDISSN_H
