// issn title's part of the answer step: the sources (--titles) loaded,
// their indexes read or built, and each text (a line, or a record's cell)
// answered with the serial the sources name by it. The record's other
// columns (its ISSNs, as fix reads them, its publisher and year) narrow
// the match.
#ifndef ISSN_TOOL_TITLESTEP_H
#define ISSN_TOOL_TITLESTEP_H

#include "cli/options.h"
#include "report/notes.h"
#include "stages/stages.h"
#include "title/titlematcher.h"

#include <dadvalidatorplugin.h>

#include <memory>
#include <vector>

class TitleStep
{
public:
    TitleStep(const Invocation &invocation, const DADValidatorPlugin &validator)
        : m_invocation(invocation)
        , m_validator(validator)
    {
    }
    // Every source loaded, what was read of each said; false, the source
    // that cannot be used named, when one cannot.
    bool load(Notes &notes);
    Answer answer(const Item &item) const;

private:
    TitleQuery query(const Item &item) const;

    const Invocation &m_invocation;
    const DADValidatorPlugin &m_validator;
    std::vector<std::unique_ptr<TitleIndex>> m_indexes;
    std::unique_ptr<TitleMatcher> m_matcher;
    // The record layout whose property columns were found, and those.
    mutable const CsvLayout *m_layout = 0;
    mutable TitlePropertyColumns m_columns;
};

#endif // ISSN_TOOL_TITLESTEP_H
