// Reader of lines: every line of an input is one text (LF or CR LF
// endings; a last line without one counts too). A line past --max-line is
// read past without being kept, and gets no answer.
#ifndef ISSN_TOOL_LINESOURCE_H
#define ISSN_TOOL_LINESOURCE_H

#include "cli/options.h"
#include "io/linestream.h"
#include "read/textdecoder.h"
#include "stages/stages.h"

class LineSource final : public Reader
{
public:
    LineSource(int fd, const QString &input, const Invocation &invocation, OutputWriter &out,
        Tally &tally, Notes &notes);

    // Inline, for the input loop that knows its reader reads lines and
    // calls this for every one.
    bool next(Item *item) override
    {
        const char *data = 0;
        std::size_t size = 0;
        if (!m_lines.next(&data, &size))
            return false;
        item->line = ++m_line;
        item->raw = data;
        item->rawSize = size;
        if (__builtin_expect(m_lines.lineTooLong(), 0))
            return passOver(item);
        item->kind = Item::Text;
        m_decoder.decode(data, size, m_input, m_line, &item->text);
        return true;
    }
    int error() const override { return m_lines.error(); }
    unsigned long long consumed() const override { return m_lines.consumed(); }

private:
    // A line past --max-line: counted, said, not answered.
    bool passOver(Item *item);

    LineReader m_lines;
    QString m_input;
    const Invocation &m_invocation;
    Tally &m_tally;
    TextDecoder m_decoder;
    unsigned long long m_line = 0;
};

#endif // ISSN_TOOL_LINESOURCE_H
