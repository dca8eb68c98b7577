#include "io/linestream.h"

#include "io/interruption.h"

#include <QtCore/QSysInfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const std::size_t chunkSize = std::size_t(64) * 1024;

} // namespace

OutputWriter::OutputWriter(int fd)
    : m_fd(fd)
    , m_error(0)
    , m_buffer(chunk * 2)
{
}

OutputWriter::~OutputWriter()
{
    flush();
}

// More than the buffer has room for: what is buffered goes first, then the
// data in pieces the buffer holds.
void OutputWriter::appendLarge(const char *data, std::size_t size)
{
    while (size > 0 && !m_error) {
        flush();
        const std::size_t piece = std::min(size, std::size_t(chunk));
        std::memcpy(m_buffer.data(), data, piece);
        m_used = piece;
        data += piece;
        size -= piece;
    }
    if (m_used >= chunk)
        flush();
}

// The row made aside (reserve()) goes out whole, and its memory with it.
void OutputWriter::commitAside(const char *end)
{
    std::vector<char> row;
    row.swap(m_aside);
    append(row.data(), std::size_t(end - row.data()));
}

namespace {

inline std::uint64_t eightBytes(const void *p)
{
    std::uint64_t bytes;
    std::memcpy(&bytes, p, 8);
    return bytes;
}

const std::uint64_t everyByte = 0x0101010101010101ULL;
const std::uint64_t highBits = 0x8080808080808080ULL;

// Whether any of the eight bytes is below n (n at most 0x80).
inline bool anyBelow(std::uint64_t bytes, unsigned n)
{
    return ((bytes - everyByte * n) & ~bytes & highBits) != 0;
}

} // namespace

// ASCII, nearly every answer, is copied straight into the output, not
// through toUtf8, which makes a new array for each.
// The report's answers and reasons are ASCII nearly always: eight
// characters a step with SSE2 (one load, one test, one store), four
// without.
char *putUtf8(char *out, const QChar *c, std::size_t size)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i notAscii = _mm_set1_epi16(short(0xff80));
    for (; i + 8 <= size; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, notAscii), _mm_setzero_si128()))
            != 0xffff)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(eight, eight));
    }
#endif
#if defined(Q_BYTE_ORDER) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Four a step (after SSE2's eights: check's "valid" and "invalid").
    for (; i + 4 <= size; i += 4) {
        std::uint64_t four = eightBytes(c + i);
        if (four & 0xff80ff80ff80ff80ULL)
            break;
        four = (four | (four >> 8)) & 0x0000ffff0000ffffULL;
        const std::uint32_t ascii = std::uint32_t(four | (four >> 16));
        std::memcpy(out + i, &ascii, 4);
    }
#endif
    while (i < size && c[i].unicode() < 0x80) {
        out[i] = char(c[i].unicode());
        ++i;
    }
    if (i == size)
        return out + size;
    // Qt's encoder for the rest, so that every text is encoded alike.
    const QByteArray utf8 = QString(c, int(size)).toUtf8();
    return putBytes(out, utf8.constData(), std::size_t(utf8.size()));
}

char *putPrintedIssn(char *out, const QString &issn)
{
    const QChar *c = issn.constData();
    unsigned ascii = 0;
    for (int i = 0; i < 8; ++i)
        ascii |= c[i].unicode();
    if (ascii >= 0x80) {
        out = putUtf8(out, c, 4);
        *out++ = '-';
        out = putUtf8(out, c + 4, 4);
    } else {
        for (int i = 0; i < 4; ++i)
            out[i] = char(c[i].unicode());
        out[4] = '-';
        for (int i = 4; i < 8; ++i)
            out[i + 1] = char(c[i].unicode());
        out += 9;
    }
    if (out[-1] == 'x')
        out[-1] = 'X';
    return out;
}

char *putEscaped(char *out, const char *data, std::size_t size)
{
    // Nearly every value has nothing to escape: copied as it is checked,
    // eight bytes a step while none is a control character or a backslash.
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const std::uint64_t eight = eightBytes(data + i);
        if (anyBelow(eight, ' ') || anyBelow(eight ^ (everyByte * '\\'), 1))
            break;
        std::memcpy(out + i, &eight, 8);
    }
    while (i < size && static_cast<unsigned char>(data[i]) >= ' ' && data[i] != '\\') {
        out[i] = data[i];
        ++i;
    }
    out += i;
    for (; i < size; ++i) {
        const char c = data[i];
        const char escaped = c == '\t' ? 't'
            : c == '\n'                ? 'n'
            : c == '\r'                ? 'r'
            : c == '\\'                ? '\\'
                                       : 0;
        if (escaped) {
            *out++ = '\\';
            *out++ = escaped;
        } else {
            *out++ = c;
        }
    }
    return out;
}

char *escapedInPlace(char *begin, char *end)
{
    char *at = begin;
    while (at < end && static_cast<unsigned char>(*at) >= ' ' && *at != '\\')
        ++at;
    if (at == end)
        return end; // nearly always: nothing to escape
    const std::string rest(at, end);
    return putEscaped(at, rest.data(), rest.size());
}

void appendTsvEscaped(std::string *out, const char *data, std::size_t size)
{
    const std::size_t at = out->size();
    out->resize(at + 2 * size);
    char *const begin = &(*out)[0];
    out->resize(std::size_t(putEscaped(begin + at, data, size) - begin));
}

bool OutputWriter::finish(const char *who)
{
    if (flush())
        return true;
    if (m_error != EPIPE)
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", who, std::strerror(m_error));
    return false;
}

bool OutputWriter::encodeAs(const std::string &encoding)
{
    flush();
    m_encoder.reset(new Transcoder("UTF-8", encoding));
    if (m_encoder->usable())
        return true;
    m_encoder.reset();
    return false;
}

bool OutputWriter::flush()
{
    const char *data = m_buffer.data();
    std::size_t size = m_used;
    if (m_encoder && size) {
        m_encoded.clear();
        // A byte that is not UTF-8 (none of the records' own, which were
        // decoded) is written as '?', as a character the encoding lacks.
        for (bool converted = m_encoder->convert(data, size, &m_encoded, false, true); !converted;
             converted = m_encoder->convert(0, 0, &m_encoded, false, true)) {
            m_encoder->skipInvalid(1);
            m_encoded += '?';
        }
        data = m_encoded.data();
        size = m_encoded.size();
    }
    m_used = 0;
    return writeOut(data, size);
}

bool OutputWriter::writeOut(const char *data, std::size_t size)
{
    std::size_t done = 0;
    while (!m_error && done < size) {
        const ssize_t written = ::write(m_fd, data + done, size - done);
        if (written < 0) {
            if (errno != EINTR)
                m_error = errno;
        } else {
            done += std::size_t(written);
        }
    }
    return !m_error;
}

void OutputWriter::appendVerbatim(const char *data, std::size_t size)
{
    if (!m_encoder)
        return append(data, size);
    flush();
    writeOut(data, size);
}

LineReader::LineReader(int fd, OutputWriter *flushBeforeWait, std::size_t maxLine)
    : m_fd(fd)
    , m_flushBeforeWait(flushBeforeWait)
    , m_buffer(chunkSize)
    , m_start(0)
    , m_end(0)
    , m_scanned(0)
    , m_eof(false)
    , m_error(0)
    , m_maxLine(maxLine)
{
}

bool LineReader::nextOtherwise(const char **data, std::size_t *size)
{
    m_lastTooLong = false;
    for (;;) {
        const char *begin = m_buffer.data() + m_start;
        const void *newline = std::memchr(m_buffer.data() + m_scanned, '\n', m_end - m_scanned);
        if (newline || (m_eof && (m_start < m_end || m_skipping))) {
            const char *end
                = newline ? static_cast<const char *>(newline) : m_buffer.data() + m_end;
            std::size_t length = std::size_t(end - begin);
            const std::size_t next = newline ? std::size_t(end - m_buffer.data()) + 1 : m_end;
            m_consumed += next - m_start;
            if (length && begin[length - 1] == '\r')
                --length;
            if (m_skipping || length > m_maxLine) {
                m_skipping = false;
                m_lastTooLong = true;
                length = 0;
            }
            *data = begin;
            *size = length;
            m_start = next;
            m_scanned = m_start;
            return true;
        }
        m_scanned = m_end;
        // A line past the limit is dropped as it is read: memory stays
        // bounded by the limit, whatever the line's length. One byte more
        // may be the CR of a CR LF ending, which does not count. A CR last
        // in what is dropped is kept: the LF may come with the next read,
        // and the line's ending is CR LF wherever the reads divide them.
        const std::size_t buffered = m_end - m_start;
        if (buffered > m_maxLine + 1
            || (buffered == m_maxLine + 1 && m_buffer[m_end - 1] != '\r')) {
            const bool lastIsCR = m_buffer[m_end - 1] == '\r';
            m_consumed += buffered - (lastIsCR ? 1 : 0);
            m_start = m_end = 0;
            if (lastIsCR)
                m_buffer[m_end++] = '\r';
            m_scanned = m_end;
            m_skipping = true;
        }
        if (m_eof || !fill())
            return false;
    }
}

// Reads more input behind what is buffered, making room first. The line
// under construction may grow the buffer: memory follows the longest line,
// not the length of the input.
bool LineReader::fill()
{
    if (m_start > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
        m_end -= m_start;
        m_scanned -= m_start;
        m_start = 0;
    }
    // Give back what one very long line took once it has been handled.
    if (m_end == 0 && m_buffer.size() > 16 * chunkSize)
        std::vector<char>(chunkSize).swap(m_buffer);
    if (m_buffer.size() - m_end < chunkSize / 2)
        m_buffer.resize(m_buffer.size() * 2);
    if (m_flushBeforeWait)
        m_flushBeforeWait->flush();
    const long got = readOnce(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end, &m_error);
    if (got < 0)
        return false;
    m_end += std::size_t(got);
    m_eof = got == 0;
    return true;
}

long readOnce(int fd, char *into, std::size_t size, int *error)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0)
            return long(got);
        if (errno != EINTR || interruption()) {
            *error = errno == EINTR ? 0 : errno;
            return -1;
        }
    }
}
