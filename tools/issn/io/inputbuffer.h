// The bytes of an input (a file descriptor) as far as they have been read,
// held until the reader lets them go: a reader of records looks back and
// ahead within them by position, counted from the input's first byte.
#ifndef ISSN_TOOL_INPUTBUFFER_H
#define ISSN_TOOL_INPUTBUFFER_H

#include <cstddef>
#include <vector>

class InputBuffer
{
public:
    // Reads fd, which it does not close.
    explicit InputBuffer(int fd)
        : m_fd(fd)
    {
    }

    // Reads until byte position until (exclusive) is there, unless the
    // input ends first; false on a read error (error()). Inline when the
    // bytes are there already, as they nearly always are.
    bool fill(unsigned long long until) { return until <= end() || readUntil(until); }
    // Lets go of what comes before position keep (when room is next
    // needed), but of nothing from keepFrom()'s position on.
    void release(unsigned long long keep)
    {
        const unsigned long long bound = keep < m_kept ? keep : m_kept;
        const unsigned long long held = bound < end() ? bound : end();
        m_released = held > m_released ? held : m_released;
    }
    // For a reader that copies its input: nothing from position on is let
    // go until a later call says so.
    void keepFrom(unsigned long long position) { m_kept = position; }

    // The byte at position, and a pointer to it: positions below end() not
    // let go.
    char byte(unsigned long long position) const
    {
        return m_buffer[std::size_t(position - m_base)];
    }
    const char *bytes(unsigned long long position) const
    {
        return m_buffer.data() + std::size_t(position - m_base);
    }
    // The position of a pointer into the held bytes.
    unsigned long long position(const char *at) const
    {
        return m_base + std::size_t(at - m_buffer.data());
    }
    // The position after the last byte read.
    unsigned long long end() const { return m_base + m_held; }
    // The bytes [from, to), when they are still held.
    bool view(
        unsigned long long from, unsigned long long to, const char **data, std::size_t *size) const;
    // errno of a failed read, or 0.
    int error() const { return m_error; }

private:
    bool readUntil(unsigned long long until);

    int m_fd;
    int m_error = 0;
    // The first m_held bytes of m_buffer, from input byte m_base; what
    // comes before m_released may be let go. Read straight into the
    // buffer's room, and let go of only when room is needed, by moving what
    // is still held (a record's worth at most) to the front, rather than
    // through a chunk and a vector's insert and erase, or whenever half was
    // read: each byte is then read once and moved at most once.
    std::vector<char> m_buffer;
    std::size_t m_held = 0;
    unsigned long long m_base = 0;
    unsigned long long m_released = 0;
    unsigned long long m_kept = ~0ULL;
    bool m_eof = false;
};

#endif // ISSN_TOOL_INPUTBUFFER_H
