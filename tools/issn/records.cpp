#include "records.h"

#include "interruption.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// What one read asks for, and the most a piece of a record past the limit
// holds before it is handed out (a smaller limit makes smaller pieces).
const std::size_t readSize = std::size_t(64) * 1024;

const char byteOrderMark[] = "\xef\xbb\xbf";

} // namespace

RecordReader::RecordReader(
    int fd, OutputWriter *flushBeforeWait, char delimiter, bool quoting, std::size_t maxRecord)
    : m_fd(fd)
    , m_flushBeforeWait(flushBeforeWait)
    , m_delimiter(delimiter)
    , m_quoting(quoting)
    , m_maxRecord(maxRecord)
    , m_buffer(readSize)
{
}

long RecordReader::readSome(char *into, std::size_t size)
{
    return long(::read(m_fd, into, size));
}

bool RecordReader::fill()
{
    m_pos = m_end = m_rawStart = 0;
    if (m_flushBeforeWait)
        m_flushBeforeWait->flush();
    for (;;) {
        const long got = readSome(m_buffer.data(), m_buffer.size());
        if (got > 0) {
            m_end = std::size_t(got);
            return true;
        }
        if (got == 0) {
            m_eof = true;
            return true;
        }
        if (errno != EINTR) {
            m_error = errno;
            return false;
        }
        if (interruption())
            return false;
    }
}

void RecordReader::startRecord(Record *record)
{
    record->raw.clear();
    record->ending.clear();
    record->fieldCount = 0;
    record->line = m_line;
    record->strayQuote = false;
    record->tooLong = false;
    record->piece = false;
    record->unterminated = false;
    m_inRecord = true;
    m_state = FieldStart;
    m_pendingCR = false;
    m_rawSize = 0;
    m_field.clear();
    m_rawStart = m_pos;
}

void RecordReader::endField(Record *record)
{
    if (!record->tooLong) {
        if (record->fields.size() <= record->fieldCount)
            record->fields.resize(record->fieldCount + 1);
        record->fields[record->fieldCount].assign(m_field);
    }
    ++record->fieldCount;
    m_field.clear();
    m_state = FieldStart;
}

void RecordReader::keepRaw(Record *record, std::size_t upTo)
{
    record->raw.append(m_buffer.data() + m_rawStart, upTo - m_rawStart);
    m_rawStart = upTo;
}

bool RecordReader::endRecord(Record *record, const char *ending)
{
    keepRaw(record, m_pos);
    const std::size_t endingSize = std::strlen(ending);
    record->raw.resize(record->raw.size() - endingSize);
    record->ending = ending;
    record->unterminated = m_state == Quoted;
    if (m_rawSize + record->raw.size() > m_maxRecord)
        record->tooLong = true;
    endField(record);
    if (record->tooLong)
        record->fields.clear();
    else
        record->fields.resize(record->fieldCount);
    if (m_firstRecord && !record->fields.empty()
        && record->fields[0].compare(0, 3, byteOrderMark) == 0)
        record->fields[0].erase(0, 3);
    m_firstRecord = false;
    m_inRecord = false;
    return true;
}

bool RecordReader::next(Record *record)
{
    if (m_inRecord) {
        // The next piece of a record past the limit; a CR held back from
        // the last piece may yet be the first half of its CR LF ending.
        record->raw.assign(m_pendingCR ? "\r" : "");
        record->piece = false;
    } else {
        while (m_pos == m_end) {
            if (m_eof || !fill())
                return false;
            if (m_pos == m_end && m_eof)
                return false;
        }
        startRecord(record);
    }
    for (;;) {
        const char *const data = m_buffer.data();
        while (m_pos < m_end) {
            const char c = data[m_pos];
            if (m_pendingCR) {
                // Not the first half of CR LF: the CR is data of the field.
                m_pendingCR = false;
                if (c == '\n') {
                    ++m_pos;
                    ++m_line;
                    return endRecord(record, "\r\n");
                }
                if (m_state == QuoteInQuoted)
                    record->strayQuote = true;
                m_state = Unquoted;
                m_field += '\r';
            }
            switch (m_state) {
            case Quoted: {
                // Up to the next quote, line breaks and all.
                const char *quote
                    = static_cast<const char *>(std::memchr(data + m_pos, '"', m_end - m_pos));
                const std::size_t stop = quote ? std::size_t(quote - data) : m_end;
                m_line += std::size_t(std::count(data + m_pos, data + stop, '\n'));
                m_field.append(data + m_pos, stop - m_pos);
                m_pos = stop;
                if (quote) {
                    m_state = QuoteInQuoted;
                    ++m_pos;
                }
                continue;
            }
            case QuoteInQuoted:
                if (c == '"') {
                    m_field += '"'; // a doubled quote stands for one
                    m_state = Quoted;
                    ++m_pos;
                    continue;
                }
                if (c != m_delimiter && c != '\n' && c != '\r') {
                    record->strayQuote = true; // text after the closing quote
                    m_state = Unquoted;
                }
                break;
            case FieldStart:
                if (m_quoting && c == '"') {
                    m_state = Quoted;
                    ++m_pos;
                    continue;
                }
                m_state = Unquoted;
                break;
            case Unquoted: break;
            }
            // Outside quotes: a run of ordinary bytes at once.
            if (c == m_delimiter) {
                ++m_pos;
                endField(record);
            } else if (c == '\n') {
                ++m_pos;
                ++m_line;
                return endRecord(record, "\n");
            } else if (c == '\r') {
                ++m_pos;
                m_pendingCR = true;
            } else {
                if (c == '"' && m_quoting)
                    record->strayQuote = true; // a quote inside an unquoted field
                std::size_t stop = m_pos + 1;
                while (stop < m_end) {
                    const char d = data[stop];
                    if (d == m_delimiter || d == '\n' || d == '\r' || (d == '"' && m_quoting))
                        break;
                    ++stop;
                }
                m_field.append(data + m_pos, stop - m_pos);
                m_pos = stop;
            }
        }
        // All that is buffered is parsed.
        keepRaw(record, m_end);
        if (m_rawSize + record->raw.size() > m_maxRecord) {
            record->tooLong = true;
            record->fields.clear();
            m_field.clear();
        }
        // A CR last in the piece is held back: it may be the first half of
        // the record's CR LF ending. A piece holds at least one other byte.
        const std::size_t held = m_pendingCR ? 1 : 0;
        if (record->tooLong && !m_eof && record->raw.size() > held
            && record->raw.size() - held >= std::min(readSize, m_maxRecord)) {
            m_rawSize += record->raw.size();
            record->raw.resize(record->raw.size() - held); // handed out with the next piece
            record->piece = true;
            record->ending.clear();
            m_pos = m_end = m_rawStart = 0;
            return true;
        }
        if (m_eof)
            return endRecord(record, m_pendingCR ? "\r" : "");
        if (!fill())
            return false;
        if (m_eof && m_pos == m_end)
            return endRecord(record, m_pendingCR ? "\r" : "");
    }
}

std::string recordField(const std::string &field, char delimiter, bool quoting)
{
    if (!quoting || field.find_first_of(std::string(1, delimiter) + "\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '"')
            quoted += '"';
        quoted += field[i];
    }
    return quoted + '"';
}
