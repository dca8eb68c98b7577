// Writer of the MARC report: a header row, then a TSV row for every
// ISSN-bearing subfield (all, or with --only-problems the problems): the
// file (when there are several), record number, 001, tag, subfield, the
// value as written, the ISSN it makes, the outcome and the reason.
#ifndef ISSN_TOOL_MARCWRITER_H
#define ISSN_TOOL_MARCWRITER_H

#include "linestream.h"
#include "pipeline.h"

class MarcWriter : public Writer
{
public:
    MarcWriter(const Invocation &invocation, OutputWriter &out);

    void write(const Item &item, const Answer &answer) override;

private:
    OutputWriter &m_out;
    bool m_onlyProblems;
    bool m_withFile;
};

#endif // ISSN_TOOL_MARCWRITER_H
