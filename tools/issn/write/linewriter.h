// Writer of lines: one line for every text (an empty one where there is no
// answer), so that output lines up with input; with --tsv the input as read
// before the answer, and fix's outcome or from-ean's add-on after it; find
// --tsv writes one row for every number found.
#ifndef ISSN_TOOL_LINEWRITER_H
#define ISSN_TOOL_LINEWRITER_H

#include "io/linestream.h"
#include "run/options.h"
#include "run/stages.h"

#include <QtCore/QByteArray>

class LineWriter : public Writer
{
public:
    LineWriter(const Invocation &invocation, OutputWriter &out);

    void write(const Item &item, const Answer &answer) override;

private:
    // With --tsv: the input as read, the answer, and what --tsv adds.
    void writeRow(const Item &item, const Answer &answer);
    void writeFoundRows(const Answer &answer);

    const Invocation &m_invocation;
    OutputWriter &m_out;
    bool m_withOutcome; // fix --tsv
    bool m_withRegister; // check and fix --tsv with a table
    bool m_withDetail; // from-ean --tsv
    unsigned long long m_texts = 0; // find --tsv numbers its rows by text
};

#endif // ISSN_TOOL_LINEWRITER_H
