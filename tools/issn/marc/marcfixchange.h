// What marc --fix does to a record (planMarcFix(), marcfixplan.h), as the
// writer of mended records gets it: a change for each subfield to mend or
// to name as left in place. Plain types.
#ifndef ISSN_TOOL_MARCFIXCHANGE_H
#define ISSN_TOOL_MARCFIXCHANGE_H

#include <string>
#include <vector>

struct IssnSubfield;

struct MarcFixChange
{
    // Leave: a problem left in place, listed with why; Remove: a wrong
    // 022 $a whose text the field holds in a $y already; Split: an 022 $a
    // of several ISSNs made one 022 for each; AddLink: a $l written after
    // the 022 $a.
    enum Action { Replace, MoveToY, ReplaceKeepingY, Remove, Leave, Split, AddLink };

    const IssnSubfield *subfield; // in the record's subfields
    Action action;
    std::string after; // the new value, in the record's encoding (ASCII)
    std::string why;
    // A qualifier after the number (" (Print)"), as read, kept after the
    // new number: the value's bytes from the last '(' on (and the spaces
    // before it, qualifierStart()) are written as they were.
    std::string kept;
    // Split: each ISSN's value, as the report shows it (the first the
    // $a's, the others new 022s').
    std::vector<std::string> parts;
    // Split, in an ISO 2709 record whose bytes are not the value as read
    // (MARC-8), or a .mrk record whose text is not (mnemonics): the
    // subfield's bytes, and the parts made of them, the qualifiers as the
    // record holds them.
    std::string bytes;
    std::vector<std::string> byteParts;
};

struct MarcFixPlan
{
    std::vector<MarcFixChange> changes; // in the order of the record's subfields
    // 022 $a with an ISSN-L in the register but no 022 $l, not added
    // (no --fix-link).
    unsigned long long linksMissing = 0;
};

#endif // ISSN_TOOL_MARCFIXCHANGE_H
