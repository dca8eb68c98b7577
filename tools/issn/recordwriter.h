// Writer of records: every record written back whole, every byte as read,
// with the answer (and with fix its outcome) as new last fields; the header
// gets the new columns' names. A record shorter than the header is padded
// so that the new fields stand under their names; a blank line, and a
// record whose quote is still open at the end, are written as they are.
#ifndef ISSN_TOOL_RECORDWRITER_H
#define ISSN_TOOL_RECORDWRITER_H

#include "linestream.h"
#include "pipeline.h"

class RecordSource;

class RecordWriter : public Writer
{
public:
    RecordWriter(const Invocation &invocation, OutputWriter &out);

    // The reader of the input being written: its column and header width.
    void follow(const RecordSource *source) { m_source = source; }
    void write(const Item &item, const Answer &answer) override;

private:
    void appendField(const std::string &field);

    OutputWriter &m_out;
    CommandKind m_command;
    char m_delimiter;
    bool m_quoting;
    bool m_withOutcome;
    const RecordSource *m_source = 0;
};

#endif // ISSN_TOOL_RECORDWRITER_H
