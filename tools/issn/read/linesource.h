// Reader of lines: every line of an input is one text (LF or CR LF
// endings; a last line without one counts too). A line past --max-line is
// read past without being kept, and gets no answer.
#ifndef ISSN_TOOL_LINESOURCE_H
#define ISSN_TOOL_LINESOURCE_H

#include "io/linestream.h"
#include "read/textdecoder.h"
#include "run/options.h"
#include "run/stages.h"

class LineSource : public Reader
{
public:
    LineSource(int fd, const QString &input, const Invocation &invocation, OutputWriter &out,
        Tally &tally, Notes &notes);

    bool next(Item *item) override;
    int error() const override { return m_lines.error(); }
    unsigned long long consumed() const override { return m_lines.consumed(); }

private:
    LineReader m_lines;
    QString m_input;
    const Invocation &m_invocation;
    Tally &m_tally;
    TextDecoder m_decoder;
    unsigned long long m_line = 0;
};

#endif // ISSN_TOOL_LINESOURCE_H
