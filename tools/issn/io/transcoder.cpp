/*
 * Converts a byte stream between encodings with iconv, piece by piece. Bytes that cannot be
 * converted yet wait in m_pending and go in front of the next piece. After a false return they
 * begin at the invalid byte, so the caller drops some with skipInvalid() before converting on.
 */
#include "io/transcoder.h"

#include <cerrno>

Transcoder::Transcoder(const std::string &from, const std::string &to)
    : m_converter(iconv_open(to.c_str(), from.c_str()))
{
}

Transcoder::~Transcoder()
{
    if (usable())
        iconv_close(m_converter);
}

bool Transcoder::convert(
    const char *data, std::size_t size, std::string *out, bool last, bool replacement)
{
    std::string in;
    in.reserve(m_pending.size() + size);
    in.append(m_pending).append(data, size);
    m_pending.clear();
    char *next = &in[0];
    std::size_t left = in.size();
    const std::size_t start = out->size();
    out->resize(start + 4 * left + 16);
    char *write = &(*out)[start];
    std::size_t room = out->size() - start;
    bool converted = true;
    while (left > 0) {
        if (iconv(m_converter, &next, &left, &write, &room) != std::size_t(-1))
            break;
        // No room for the '?' is handled like a full buffer: grow, and let iconv stop at the same
        // character again. Growing may move the string, so write is set anew from its offset.
        if (errno == E2BIG || (errno == EILSEQ && replacement && room == 0)) {
            const std::size_t used = std::size_t(write - out->data());
            out->resize(out->size() * 2);
            write = &(*out)[used];
            room = out->size() - used;
        } else if (errno == EINVAL && !last) {
            m_pending.assign(next, left); // the rest of the character comes with the next piece
            break;
        } else if (errno == EILSEQ && replacement) {
            // A UTF-8 character the target lacks: '?' for all its bytes.
            const unsigned char lead = static_cast<unsigned char>(*next);
            // The lead byte gives the length: 0xe2 means 3 bytes.
            std::size_t skip = lead < 0xc0 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
            skip = skip < left ? skip : left;
            *write++ = '?';
            --room;
            next += skip;
            left -= skip;
        } else {
            // m_offset leaves out pending bytes, which are again at the front of in: with 3 bytes
            // consumed and 1 pending, index 2 is offset 5.
            m_invalidAt = m_offset + std::size_t(next - in.data());
            m_invalidByte = static_cast<unsigned char>(*next);
            m_pending.assign(next, left);
            converted = false;
            break;
        }
    }
    out->resize(std::size_t(write - out->data()));
    m_offset += in.size() - m_pending.size();
    return converted;
}

// Takes at most what is pending, and moves m_offset along so that later positions still count from
// the start of the input.
std::string Transcoder::skipInvalid(std::size_t size)
{
    const std::string skipped = m_pending.substr(0, size);
    m_pending.erase(0, skipped.size());
    m_offset += skipped.size();
    return skipped;
}

bool isKnownEncoding(const std::string &name)
{
    if (name.empty())
        return false;
    const iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == iconv_t(-1))
        return false;
    iconv_close(converter);
    return true;
}
