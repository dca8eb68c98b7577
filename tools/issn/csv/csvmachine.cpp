#include "csv/csvmachine.h"

#include <algorithm>
#include <cstring>

CsvMachine::CsvMachine(char delimiter, Quoting quoting, std::size_t maxQuoted)
    : m_delimiter(delimiter)
    , m_quoting(quoting)
    , m_maxQuoted(maxQuoted)
{
}

// Inline in its callers, as it runs for every record.
__attribute__((always_inline)) inline CsvMachine::Step CsvMachine::endRecord(Step step,
    std::size_t read, const char *ending, std::string *output, std::vector<std::size_t> *ends)
{
    ends->push_back(output->size());
    m_state = FieldStart;
    m_recordBytes = 0;
    step.stop = Stop::RecordEnd;
    step.read = read;
    step.ending = ending;
    return step;
}

CsvMachine::Step CsvMachine::readAsWritten(
    Step step, std::size_t read, std::string *output, const std::vector<std::size_t> &ends)
{
    output->resize(ends.empty() ? 0 : ends.back());
    m_recordBytes = m_quoteAt;
    m_line = m_quoteLine;
    m_state = Unquoted;
    step.stop = Stop::ReadAsWritten;
    step.read = read;
    return step;
}

// The steps of readRecord() are inline in it, their one caller: it reads
// every byte of the input.

__attribute__((always_inline)) inline bool CsvMachine::readQuoted(
    const char *input, std::size_t size, std::size_t *at, std::string *output)
{
    // Up to the next quote, line breaks and all.
    const std::size_t pos = *at;
    const char *quote = static_cast<const char *>(std::memchr(input + pos, '"', size - pos));
    const std::size_t stop = quote ? std::size_t(quote - input) : size;
    if (m_quoting == Quoting::Spreadsheet && m_recordBytes + stop - m_quoteAt > m_maxQuoted)
        return false;
    m_line += std::size_t(std::count(input + pos, input + stop, '\n'));
    output->append(input + pos, stop - pos);
    *at = stop;
    if (quote) {
        m_state = QuoteInQuoted;
        ++*at;
    }
    return true;
}

__attribute__((always_inline)) inline std::size_t CsvMachine::unquotedRunEnd(
    const char *input, std::size_t from, std::size_t size) const
{
    std::size_t stop = from;
    while (stop < size) {
        const char d = input[stop];
        if (d == m_delimiter || d == '\n' || d == '\r' || (d == '"' && m_quoting == Quoting::Csv))
            break;
        ++stop;
    }
    return stop;
}

CsvMachine::Step CsvMachine::readRecord(
    const char *input, std::size_t size, std::string *output, std::vector<std::size_t> *ends)
{
    Step step;
    std::size_t pos = 0;
    while (pos < size) {
        const char c = input[pos];
        if (m_pendingCR) {
            // CR LF, or a CR alone, which ends a line as in classic Mac
            // files (as Python's csv module and spreadsheets read them).
            m_pendingCR = false;
            ++m_line;
            if (c != '\n')
                return endRecord(step, pos, "\r", output, ends);
            return endRecord(step, pos + 1, "\r\n", output, ends);
        }
        switch (m_state) {
        case Quoted:
            if (!readQuoted(input, size, &pos, output))
                return readAsWritten(step, pos, output, *ends);
            continue;
        case QuoteInQuoted:
            if (c == '"') {
                *output += '"'; // a doubled quote stands for one
                m_state = Quoted;
                ++pos;
                continue;
            }
            if (c != m_delimiter && c != '\n' && c != '\r') {
                if (m_quoting == Quoting::Spreadsheet)
                    return readAsWritten(step, pos, output, *ends);
                step.strayQuote = true; // text after the closing quote
                m_state = Unquoted;
            }
            break;
        case FieldStart:
            if (m_quoting != Quoting::None && c == '"') {
                m_quoteAt = m_recordBytes + pos;
                m_quoteLine = m_line;
                m_state = Quoted;
                ++pos;
                continue;
            }
            m_state = Unquoted;
            break;
        case Unquoted: break;
        }
        // Outside quotes: a run of ordinary bytes at once.
        if (c == m_delimiter) {
            ++pos;
            ends->push_back(output->size());
            m_state = FieldStart;
        } else if (c == '\n') {
            ++m_line;
            return endRecord(step, pos + 1, "\n", output, ends);
        } else if (c == '\r') {
            ++pos;
            m_pendingCR = true;
        } else {
            if (c == '"' && m_quoting == Quoting::Csv)
                step.strayQuote = true; // a quote inside an unquoted field
            const std::size_t stop = unquotedRunEnd(input, pos + 1, size);
            output->append(input + pos, stop - pos);
            pos = stop;
        }
    }
    m_recordBytes += size;
    step.read = size;
    return step;
}

CsvMachine::Step CsvMachine::finish(std::string *output, std::vector<std::size_t> *ends)
{
    Step step;
    // A spreadsheet's field closes with its quote, not with the input.
    if (m_quoting == Quoting::Spreadsheet && m_state == Quoted)
        return readAsWritten(step, 0, output, *ends);
    if (m_state == FieldStart && m_recordBytes == 0 && !m_pendingCR) {
        step.stop = Stop::End;
        return step;
    }
    step.unterminated = m_state == Quoted;
    const char *ending = m_pendingCR ? "\r" : "";
    m_pendingCR = false;
    return endRecord(step, 0, ending, output, ends);
}
