#include "io/utf8.h"

#include "io/linestream.h"

#include <QtCore/QSysInfo>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool isUtf8(const char *data, std::size_t size)
{
    return firstNotUtf8(data, size) == size;
}

// No stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF.
std::size_t firstNotUtf8(const char *data, std::size_t size)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *const end = p + size;
    while (p < end) {
        // ASCII sixteen or eight bytes a step, not one: every MARCXML record
        // is checked.
#if defined(__SSE2__)
        while (end - p >= 16
            && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) == 0)
            p += 16;
#endif
        std::uint64_t eight;
        while (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080ULL) == 0))
            p += 8;
        // The last few at once, in the eight bytes that end the data, which
        // it has read already where they come before p (a record of the
        // CSV reader, every one of which is checked).
        if (end - p < 8 && size >= 8
            && (std::memcpy(&eight, end - 8, 8), (eight & 0x8080808080808080ULL) == 0))
            p = end;
        if (p == end)
            break;
        const unsigned char *const character = p;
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
            return std::size_t(character - reinterpret_cast<const unsigned char *>(data));
        }
        for (int i = 0; i < more; ++i, ++p) {
            if (p == end || *p < low || *p > high)
                return std::size_t(character - reinterpret_cast<const unsigned char *>(data));
            low = 0x80;
            high = 0xbf;
        }
    }
    return size;
}

namespace {

void appendWindows1252(unsigned char byte, std::string *out);

} // namespace

std::string strayBytesAsWindows1252(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t stray = at + firstNotUtf8(bytes.data() + at, bytes.size() - at);
        out.append(bytes, at, stray - at);
        if (stray == bytes.size())
            break;
        appendWindows1252(static_cast<unsigned char>(bytes[stray]), &out);
        at = stray + 1;
    }
    return out;
}

namespace {

void appendWindows1252(unsigned char byte, std::string *out)
{
    // 0x80 to 0x9f; where Windows-1252 has no character, the byte's value.
    static const unsigned short high[32]
        = { 0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160,
              0x2039, 0x152, 0x8d, 0x17d, 0x8f, 0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
              0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178 };
    const unsigned c = byte >= 0x80 && byte < 0xa0 ? high[byte - 0x80] : byte;
    if (c < 0x80) {
        *out += char(c);
    } else if (c < 0x800) {
        *out += char(0xc0 | (c >> 6));
        *out += char(0x80 | (c & 0x3f));
    } else {
        *out += char(0xe0 | (c >> 12));
        *out += char(0x80 | ((c >> 6) & 0x3f));
        *out += char(0x80 | (c & 0x3f));
    }
}

} // namespace

// ASCII, as ISSNs and most answers are, is copied unit by unit, without
// Qt's encoder and the byte array it makes for each text. Either way the
// text ends at its first NUL, as a C string made of its UTF-8 does.
std::string utf8(const QString &text)
{
    const QChar *units = text.constData();
    const std::size_t size = std::size_t(text.size());
    std::size_t length = 0;
    for (; length < size && units[length].unicode() != 0; ++length) {
        if (units[length].unicode() >= 0x80)
            return text.toUtf8().constData();
    }
    std::string ascii(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        ascii[i] = char(units[i].unicode());
    return ascii;
}

std::string quotedBytes(const std::string &bytes)
{
    std::string quoted;
    appendTsvEscaped(&quoted, bytes.data(), bytes.size());
    if (isUtf8(quoted.data(), quoted.size()))
        return quoted;
    static const char hex[] = "0123456789abcdef";
    std::string ascii;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(quoted[i]);
        if (c < 0x80)
            ascii += char(c);
        else
            ascii += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
    return ascii;
}

// Input is ASCII nearly always: widened eight bytes a step with SSE2 (one
// load, one test, one store), four without, rather than a byte a step:
// every line of the input is read so.
bool asciiInto(const char *data, std::size_t size, QString *text)
{
    // Reserved room is kept: Qt 4's resize gives memory back and takes it
    // again whenever a line is shorter than half the last.
    if (std::size_t(text->capacity()) < size)
        text->reserve(int(size));
    if (std::size_t(text->size()) != size)
        text->resize(int(size));
    QChar *out = text->data();
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= size; i += 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(data + i));
        if (_mm_movemask_epi8(eight) & 0xff)
            break;
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(eight, _mm_setzero_si128()));
    }
#elif defined(Q_BYTE_ORDER) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // In 32-bit words, for i386 (x86-64 has SSE2 always).
    for (; i + 4 <= size; i += 4) {
        std::uint32_t four;
        std::memcpy(&four, data + i, 4);
        if (four & 0x80808080u)
            break;
        const std::uint32_t wide[2] = { (four & 0xffu) | ((four & 0xff00u) << 8),
            ((four >> 16) & 0xffu) | ((four >> 8) & 0xff0000u) };
        std::memcpy(static_cast<void *>(out + i), wide, 8);
    }
#endif
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
        out[i] = QLatin1Char(data[i]);
    }
    return true;
}
