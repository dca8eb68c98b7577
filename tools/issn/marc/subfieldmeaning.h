// What a MARC subfield's role says of the number it holds, in the answer
// step's terms.
#ifndef ISSN_TOOL_SUBFIELDMEANING_H
#define ISSN_TOOL_SUBFIELDMEANING_H

#include "answer/answers.h"
#include "marc/issnsubfields.h"

inline FieldMeaning subfieldMeaning(IssnRole role)
{
    FieldMeaning meaning;
    meaning.knownWrong = knownWrong(role);
    meaning.decidesStatus = decidesStatus(role);
    return meaning;
}

#endif // ISSN_TOOL_SUBFIELDMEANING_H
