// What the register's ISSN-L table says about a MARC record's ISSNs, beyond
// each one's validity: an 022 $a the register does not hold, an 022 $l that
// is not the ISSN-L of the record's 022 $a (or none at all), a 776 $x (other
// physical form) under another ISSN-L, a 023 $a of an ISSN-L cluster
// (first indicator 0) that is not the ISSN-L of 022 $a, a 780/785 $x
// (earlier or later title) under the record's own ISSN-L, a sign of a
// mis-linked title.
#ifndef ISSN_TOOL_MARCREGISTER_H
#define ISSN_TOOL_MARCREGISTER_H

#include "answer/answers.h"
#include "marc/marcrecords.h"

#include <dadvalidatorplugin.h>

// The answer for one subfield with the register's findings added to its
// reason; a finding that is a problem makes the row one.
void addRegisterFindings(const DADValidatorPlugin &validator, const OutputSettings &settings,
    const MarcRecord &record, const IssnSubfield &subfield, Answer *answer);

#endif // ISSN_TOOL_MARCREGISTER_H
