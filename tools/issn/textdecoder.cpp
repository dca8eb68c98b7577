#include "textdecoder.h"

namespace {

// Lines that are not UTF-8 are named on standard error up to this many.
const unsigned long long namedNotUtf8 = 3;

} // namespace

// No stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool isUtf8(const char *data, std::size_t size)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *const end = p + size;
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int more;
        unsigned low = 0x80, high = 0xbf; // the allowed range of the next byte
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            low = c == 0xe0 ? 0xa0 : 0x80;
            high = c == 0xed ? 0x9f : 0xbf;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            low = c == 0xf0 ? 0x90 : 0x80;
            high = c == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        for (int i = 0; i < more; ++i, ++p) {
            if (p == end || *p < low || *p > high)
                return false;
            low = 0x80;
            high = 0xbf;
        }
    }
    return true;
}

TextDecoder::TextDecoder(Tally &tally, Notes &notes)
    : m_tally(tally)
    , m_notes(notes)
{
}

// An ASCII line, the common case, is copied into the caller's string, kept
// from line to line, which spares an allocation and Qt's decoder per line (nothing of the
// last line's answers holds on to it by now): bench/compare_libraries.py
// measured issn check at half the time with it (0.78 s to 0.31-0.47 s over
// 2,000,000 lines). Any other goes through Qt's UTF-8 decoder. NUL bytes
// stay. size is at most --max-line, which fits an int (options.cpp).
void TextDecoder::decode(const char *data, std::size_t size, const QString &input,
    unsigned long long line, QString *text)
{
    std::size_t i = 0;
    while (i < size && static_cast<unsigned char>(data[i]) < 0x80)
        ++i;
    if (i < size) {
        if (!isUtf8(data + i, size - i) && m_tally.notUtf8++ < namedNotUtf8)
            m_notes.note(Notes::place(input, line)
                + ": not UTF-8; answered with U+FFFD for the bytes that are not"
                + (m_tally.notUtf8 == namedNotUtf8 ? " (further such lines are only counted)"
                                                   : ""));
        *text = QString::fromUtf8(data, int(size));
        return;
    }
    text->resize(int(size));
    QChar *out = text->data();
    for (i = 0; i < size; ++i)
        out[i] = QLatin1Char(data[i]);
}
