// issn marc: a TSV report on every ISSN-bearing subfield of MARC 21 records.
#ifndef ISSN_TOOL_MARCREPORT_H
#define ISSN_TOOL_MARCREPORT_H

#include "options.h"

#include <dadvalidatorplugin.h>

// 0 when every 022 $a and $l and every linking entry's $x is valid as
// written, 1 when some is not, 2 when a record or the input could not be read
// or the output not written.
int runMarcReport(const Invocation &invocation, const DADValidatorPlugin &validator);

#endif // ISSN_TOOL_MARCREPORT_H
