// Unbuffered-stdio line input and output on file descriptors, so that a batch
// streams: constant memory whatever the number of lines, output flushed
// whenever the program is about to wait for more input, and a closed output
// noticed at once instead of killing the process with SIGPIPE.
#ifndef ISSN_TOOL_LINESTREAM_H
#define ISSN_TOOL_LINESTREAM_H

#include "io/transcoder.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A TSV field: tab, line feed, carriage return and backslash written
// \t \n \r \\, so that the value cannot break the columns; appended to out.
void appendTsvEscaped(std::string *out, const char *data, std::size_t size);

// Writers of a row into room made for it (OutputWriter::reserve()), each
// returning where the next byte goes.
inline char *putBytes(char *out, const char *data, std::size_t size)
{
    std::memcpy(out, data, size);
    return out + size;
}
// Room for two bytes a byte: escaped as appendTsvEscaped() does.
char *putEscaped(char *out, const char *data, std::size_t size);
// The bytes [begin, end) escaped where they stand, as putEscaped() writes
// them, with room for twice as many; where the next byte goes.
char *escapedInPlace(char *begin, char *end);
// Room for utf8Room(text).
char *putUtf8(char *out, const QChar *text, std::size_t size);
inline char *putUtf8(char *out, const QString &text)
{
    return putUtf8(out, text.constData(), std::size_t(text.size()));
}
inline std::size_t utf8Room(const QString &text)
{
    return 3 * std::size_t(text.size());
}
// An ISSN's eight characters as people write it: a hyphen after the fourth
// and an upper-case X. Room for utf8Room(issn) + 1.
char *putPrintedIssn(char *out, const QString &issn);

// One read(2) of at most size bytes, made again when a signal interrupts
// it that does not end the run (interruption()): the bytes read, 0 at the
// end of the input, or -1 with *error set to errno, or to 0 when a signal
// ended the run.
long readOnce(int fd, char *into, std::size_t size, int *error);

class OutputWriter
{
public:
    explicit OutputWriter(int fd);
    ~OutputWriter();

    // Inline, into a buffer of fixed size that is written out whenever it
    // holds a chunk, not through std::string::append: a row of the report
    // is a dozen appends.
    void append(const char *data, std::size_t size)
    {
        if (size > m_buffer.size() - m_used)
            return appendLarge(data, size);
        std::memcpy(m_buffer.data() + m_used, data, size);
        m_used += size;
        if (m_used >= chunk)
            flush();
    }
    void append(char c)
    {
        m_buffer[m_used++] = c; // there is always room for one: see append()
        if (m_used >= chunk)
            flush();
    }
    // Room for size bytes, written through the pointer returned and handed
    // back with commit(end): a row written through a pointer of its own
    // keeps that pointer in a register, where append(char) reloads and
    // stores m_used around every byte (a char store may alias it). A row of
    // more than a chunk (a value of megabytes) is made aside and appended
    // at commit().
    char *reserve(std::size_t size)
    {
        // Below a chunk used after every append, in a buffer of two.
        if (size <= chunk)
            return m_buffer.data() + m_used;
        m_aside.resize(size);
        return m_aside.data();
    }
    void commit(const char *end)
    {
        if (!m_aside.empty())
            return commitAside(end);
        m_used = std::size_t(end - m_buffer.data());
        if (m_used >= chunk)
            flush();
    }
    void appendUtf8(const QString &text) { commit(putUtf8(reserve(utf8Room(text)), text)); }
    // A TSV field, escaped as appendTsvEscaped() does.
    void appendEscaped(const char *data, std::size_t size)
    {
        commit(putEscaped(reserve(2 * size), data, size));
    }
    void appendEscaped(const std::string &text) { appendEscaped(text.data(), text.size()); }

    // What is appended is UTF-8; from now on it is written out in encoding
    // (a character it lacks as '?'). False for an encoding the C library
    // does not convert to.
    bool encodeAs(const std::string &encoding);

    // Bytes written as they are, not through the encoder (encodeAs()):
    // those of a record that its encoding does not decode.
    void appendVerbatim(const char *data, std::size_t size);

    // Writes out what is buffered; false once the output has failed.
    bool flush();
    // The last flush: false when the output failed, said on standard error
    // as "<who>: cannot write standard output: ..." unless the reader went
    // away (issn fix < big | head -1), which is no error to report.
    bool finish(const char *who);
    bool failed() const { return m_error != 0; }
    // errno of the failed write (EPIPE when the reader went away).
    int error() const { return m_error; }

private:
    static const std::size_t chunk = std::size_t(64) * 1024;
    void appendLarge(const char *data, std::size_t size);
    bool writeOut(const char *data, std::size_t size);
    void commitAside(const char *end);

    int m_fd;
    int m_error;
    std::vector<char> m_buffer; // twice a chunk: below one after every append
    std::size_t m_used = 0;
    std::vector<char> m_aside; // a row of more than a chunk, until commit()
    std::unique_ptr<Transcoder> m_encoder;
    std::string m_encoded;
};

class LineReader
{
public:
    // flushBeforeWait, when given, is flushed before every read that may
    // block. A line of more than maxLine bytes is not kept: it is read past
    // and given as an empty line with lineTooLong() true.
    explicit LineReader(
        int fd, OutputWriter *flushBeforeWait = 0, std::size_t maxLine = std::size_t(64) << 20);

    // The next line without its LF or CR LF ending; a last line without an
    // ending counts too. False at the end of the input, on a read error, or
    // when a signal interrupted the wait for input (interruption()).
    bool next(const char **data, std::size_t *size)
    {
        // A whole line in the buffer, the usual case, inline; the rest
        // (the last line, one past the limit, one not yet read whole)
        // takes the long way, out of line.
        const char *const begin = m_buffer.data() + m_start;
        const char *const newline = static_cast<const char *>(
            std::memchr(m_buffer.data() + m_scanned, '\n', m_end - m_scanned));
        if (!newline || m_skipping)
            return nextOtherwise(data, size);
        std::size_t length = std::size_t(newline - begin);
        m_consumed += length + 1;
        if (length && begin[length - 1] == '\r')
            --length;
        m_lastTooLong = length > m_maxLine;
        *data = begin;
        *size = m_lastTooLong ? 0 : length;
        m_start = m_scanned = std::size_t(newline - m_buffer.data()) + 1;
        return true;
    }
    // Whether the line next() gave last was past the limit.
    bool lineTooLong() const { return m_lastTooLong; }
    // The bytes of input handed out so far, line endings included.
    unsigned long long consumed() const { return m_consumed; }
    int error() const { return m_error; }

private:
    bool nextOtherwise(const char **data, std::size_t *size);
    bool fill();

    int m_fd;
    OutputWriter *m_flushBeforeWait;
    std::vector<char> m_buffer;
    std::size_t m_start;
    std::size_t m_end;
    std::size_t m_scanned;
    bool m_eof;
    int m_error;
    std::size_t m_maxLine;
    bool m_skipping = false; // inside a line past the limit
    bool m_lastTooLong = false;
    unsigned long long m_consumed = 0;
};

#endif // ISSN_TOOL_LINESTREAM_H
