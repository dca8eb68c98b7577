// What a record's ISSN cell (or a query's ISSN property) tells a title's
// serials apart by: the ISSN as fix reads it, only where fix finds it
// valid as written or once other text is dropped, and each of a cell's
// several ISSNs (a print and an online one, as title's own output writes
// them) that is valid as written. A number fix completes or corrects is a
// guess at an ISSN, which could name another serial than the record's: it
// ranks no serial above another and makes no match.
#ifndef ISSN_TOOL_RECORDISSN_H
#define ISSN_TOOL_RECORDISSN_H

#include "answer/answertypes.h"

#include <dadvalidatorplugin.h>

#include <string>
#include <vector>

// Each such ISSN's eight characters (digits and X) added to *issns.
void addNarrowingIssns(const DADValidatorPlugin &validator, const OutputSettings &output,
    const std::string &cell, std::vector<std::string> *issns);

#endif // ISSN_TOOL_RECORDISSN_H
