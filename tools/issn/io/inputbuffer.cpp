/*
 * Slides a window over the input: reads append at its end, and released bytes go only when room
 * runs short. Making room can move the storage, so pointers from bytes() or view() may not outlast
 * a read.
 */
#include "io/inputbuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

bool InputBuffer::readUntil(unsigned long long until)
{
    while (end() < until && !m_eof) {
        const std::size_t chunk = 65536;
        // With m_base 0, m_released 60000 and m_held 100000, 40000 bytes move forward and m_base
        // becomes 60000; end() stays 100000.
        if (m_buffer.size() - m_held < chunk && m_released > m_base) {
            const std::size_t count = std::size_t(m_released - m_base);
            std::memmove(m_buffer.data(), m_buffer.data() + count, m_held - count);
            m_held -= count;
            m_base += count;
        }
        if (m_buffer.size() - m_held < chunk)
            m_buffer.resize(std::max(m_buffer.size() * 2, m_held + chunk));
        const ssize_t got = ::read(m_fd, m_buffer.data() + m_held, m_buffer.size() - m_held);
        if (got > 0)
            m_held += std::size_t(got);
        else if (got == 0)
            m_eof = true;
        else if (errno != EINTR) {
            m_error = errno;
            return false;
        }
    }
    // Also reached at end of input, with end() possibly below until.
    return true;
}

bool InputBuffer::view(
    unsigned long long from, unsigned long long to, const char **data, std::size_t *size) const
{
    // Released bytes are refused even while still in the buffer.
    if (from < m_released || from < m_base || from > to || to > end())
        return false;
    *data = bytes(from);
    *size = std::size_t(to - from);
    return true;
}
