#include "read/linesource.h"

LineSource::LineSource(int fd, const QString &input, const Invocation &invocation,
    OutputWriter &out, Tally &tally, Notes &notes)
    : m_lines(fd, &out, std::size_t(invocation.maxLineBytes))
    , m_input(input)
    , m_invocation(invocation)
    , m_tally(tally)
    , m_decoder(tally, notes)
{
}

bool LineSource::next(Item *item)
{
    const char *data = 0;
    std::size_t size = 0;
    if (!m_lines.next(&data, &size))
        return false;
    item->line = ++m_line;
    item->raw = data;
    item->rawSize = size;
    item->note.clear();
    if (m_lines.lineTooLong()) {
        ++m_tally.tooLong;
        item->note = "longer than " + std::to_string(m_invocation.maxLineBytes)
            + " bytes (--max-line); no answer";
        item->kind = Item::NoAnswer;
        item->text.clear();
        return true;
    }
    item->kind = Item::Text;
    m_decoder.decode(data, size, m_input, m_line, &item->text);
    return true;
}
