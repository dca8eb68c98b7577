#include "marc/mrkinput.h"

#include <cstring>

namespace {

// How far a record may run without a blank line before it is taken for
// no record: ISO 2709's 99,999 bytes, each written as a mnemonic of up to
// ten characters, and more.
const unsigned long long longestMrk = 4ULL << 20;

} // namespace

MarcReader::Result MrkInput::next(
    unsigned long long *at, unsigned long long *number, MarcRecord *record, std::string *problem)
{
    unsigned long long p = *at;
    m_input.release(p);
    if (p == 0 && m_input.fill(3) && m_input.end() >= 3
        && std::memcmp(m_input.bytes(0), "\xef\xbb\xbf", 3) == 0)
        p = 3;
    // Blank lines (and the blanks on them) before the record.
    for (;; ++p) {
        if (!m_input.fill(p + 1))
            return MarcReader::InputError;
        if (p == m_input.end()) {
            *at = p;
            return MarcReader::End;
        }
        const char c = m_input.byte(p);
        if (c == '\n')
            ++m_line;
        else if (c != '\r' && c != ' ' && c != '\t')
            break;
    }
    // Up to a line that is blank, or the input's end.
    const unsigned long long start = p;
    unsigned long long lines = 0;
    unsigned long long end = start;
    for (;;) {
        if (!m_input.fill(end + 1))
            return MarcReader::InputError;
        if (end >= m_input.end())
            break;
        if (end - start > longestMrk) {
            record->number = ++*number;
            record->offset = start;
            record->line = m_line;
            *problem = "no blank line within " + std::to_string(longestMrk) + " bytes";
            m_line += lines;
            *at = end;
            return MarcReader::Unreadable;
        }
        const char *from = m_input.bytes(end);
        const void *newline = std::memchr(from, '\n', std::size_t(m_input.end() - end));
        if (!newline) {
            const unsigned long long held = m_input.end();
            if (!m_input.fill(held + 1))
                return MarcReader::InputError;
            if (m_input.end() == held) {
                end = held; // the last line, without a line end
                break;
            }
            continue;
        }
        const unsigned long long lineEnd = m_input.position(static_cast<const char *>(newline)) + 1;
        // Whether the line after it is blank: blanks and CR up to its end.
        unsigned long long q = lineEnd;
        bool blank = true;
        for (;; ++q) {
            if (!m_input.fill(q + 1))
                return MarcReader::InputError;
            if (q >= m_input.end())
                break;
            const char c = m_input.byte(q);
            if (c == '\n')
                break;
            if (c != '\r' && c != ' ' && c != '\t') {
                blank = false;
                break;
            }
        }
        end = lineEnd;
        ++lines;
        if (blank)
            break;
    }
    record->number = ++*number;
    record->offset = start;
    m_reader.read(m_input.bytes(start), std::size_t(end - start), m_line, record);
    m_line += lines;
    *at = end;
    return MarcReader::Read;
}
