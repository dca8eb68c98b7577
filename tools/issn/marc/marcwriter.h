// Writer of the MARC report: a header row, then a TSV row for every
// ISSN-bearing subfield (all, or with --only-problems the problems): the
// file (when there are several), record number, 001, tag, subfield, the
// value as written, the ISSN it makes, the outcome and the reason.
#ifndef ISSN_TOOL_MARCWRITER_H
#define ISSN_TOOL_MARCWRITER_H

#include "io/linestream.h"
#include "stages/stages.h"

#include <string>

class MarcWriter : public Writer
{
public:
    struct Config
    {
        bool onlyProblems = false; // --only-problems
        bool withFile = false; // the file's column: several inputs
    };
    MarcWriter(const Config &config, OutputWriter &out);

    void beginRecord(const Item &item) override;
    void answer(const Item &item, const Answer &answer) override;

private:
    OutputWriter &m_out;
    bool m_onlyProblems;
    bool m_withFile;
    // The row's start (file, record number, 001), made once for a record's
    // rows, not for every row.
    std::string m_recordColumns;
};

#endif // ISSN_TOOL_MARCWRITER_H
