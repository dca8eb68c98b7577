// What marc --fix does to a record, given the answers of its ISSN
// subfields: an ISSN cleaned or not printed as ISSNs are is written
// NNNN-NNNC in place; a wrong 022 $a moves to $y, or with --fix-complete
// and --fix-correct gets the completed or corrected ISSN, the old text then
// kept in a new $y after it (a $y the field holds already is never written
// twice: the wrong $a then goes); an 022 $a of several valid ISSNs is left,
// or with --fix-split split into an 022 for each; with --fix-link the
// register's ISSN-L is added as $l; every other problem is named as left in
// place, with why.
#ifndef ISSN_TOOL_MARCFIXPLAN_H
#define ISSN_TOOL_MARCFIXPLAN_H

#include "answer/answertypes.h"
#include "marc/marcfixchange.h"
#include "marc/marcrecords.h"

#include <dadvalidatorplugin.h>

#include <string>
#include <vector>

struct MarcFixRules
{
    // Reads the numbers of an 022 $a to split, makes the check characters
    // of the ISSN-Ls to add.
    const DADValidatorPlugin *validator = 0;
    const OutputSettings *settings = 0; // how those ISSN-Ls are printed
    bool fixComplete = false;
    bool fixCorrect = false;
    bool fixSplit = false;
    bool fixLink = false;
};

// The plan for record, read whole, whose subfields were answered answers
// (one for each of record.subfields, in their order). bytes: the record as
// read, where an ISO 2709 record's subfields may be other bytes than their
// values (MARC-8) and a .mrk record's other text (its mnemonics), else
// null.
void planMarcFix(const MarcRecord &record, const std::vector<Answer> &answers,
    const std::string *bytes, const MarcFixRules &rules, MarcFixPlan *plan);
// The same in two steps, for a reader that hands the subfields one by one:
// each subfield's changes added to the plan (begun empty) as its answer
// comes, then the plan completed at the record's end.
void planSubfieldFix(const IssnSubfield &subfield, const Answer &answer, const MarcFixRules &rules,
    MarcFixPlan *plan);
void completeMarcFixPlan(const MarcRecord &record, const std::string *bytes,
    const MarcFixRules &rules, MarcFixPlan *plan);

// The values an 022 $a of several ISSNs is split into (MarcFixChange::parts);
// empty where it is not split. With text, the value as written of which
// value is a copy of the same length (its mnemonics masked), each part's
// qualifier is cut from text.
std::vector<std::string> splitIssnValue(
    const DADValidatorPlugin &validator, const std::string &value, const std::string *text = 0);

#endif // ISSN_TOOL_MARCFIXPLAN_H
