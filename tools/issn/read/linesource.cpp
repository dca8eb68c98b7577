/*
 * Sets up the line reader and handles overlong lines, which next() in the header leaves to
 * passOver().
 */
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

bool LineSource::passOver(Item *item)
{
    ++m_tally.tooLong;
    item->note = "longer than " + std::to_string(m_invocation.maxLineBytes)
        + " bytes (--max-line); no answer";
    item->kind = Item::NoAnswer;
    // The item may still hold an earlier line's text.
    item->text.clear();
    // Still an item: false would end the input.
    return true;
}
