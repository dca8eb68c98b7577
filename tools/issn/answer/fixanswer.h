// fix's answer for one text, for the input loop, which knows its command,
// without answer()'s choice of it. What most texts of a catalogue's ISSN
// column are, a valid ISSN written as the tool prints it, is answered here
// inline, without a call into the answer step; every other text by
// fixAsked(), in answers.cpp.
#ifndef ISSN_TOOL_FIXANSWER_H
#define ISSN_TOOL_FIXANSWER_H

#include "answer/answers.h"
#include "answer/textshape.h"

// fix's answer for a text, valid as the plug-in said of it.
Answer fixAsked(const DADValidatorPlugin &validator, const OutputSettings &settings,
    const QString &input, bool valid);

// Whether a valid text is its own answer: it is in the printed form and
// the printed form is asked for. The answer is then the text as it
// stands, and a writer that has the bytes it was read from copies them.
inline bool answersAsWritten(const QString &valid, const OutputSettings &settings)
{
    return !settings.compact && printedForm(valid);
}
inline Answer asWritten(const QString &valid)
{
    Answer answer(valid, Valid);
    answer.asRead = true;
    return answer;
}

inline Answer fixAnswer(
    const DADValidatorPlugin &validator, const OutputSettings &settings, const QString &input)
{
    const bool valid = validator.isValid(input);
    // With a table the register has its say on every answer; a filler
    // (0000-0000) is valid and no ISSN.
    if (valid && !settings.table && answersAsWritten(input, settings)
        && !isPlaceholder(input, 0, input.size()))
        return asWritten(input);
    return fixAsked(validator, settings, input, valid);
}

#endif // ISSN_TOOL_FIXANSWER_H
