// Bytes from one encoding to another through the C library's iconv: a
// file in Windows-1252, Latin-1 or UTF-16 read as UTF-8, and UTF-8 written
// back in the file's own encoding. A stream is converted in pieces as it
// comes: a character cut between two pieces waits for the next.
#ifndef ISSN_TOOL_TRANSCODER_H
#define ISSN_TOOL_TRANSCODER_H

#include <iconv.h>

#include <cstddef>
#include <string>

class Transcoder
{
public:
    Transcoder(const std::string &from, const std::string &to);
    ~Transcoder();
    Transcoder(const Transcoder &) = delete;
    Transcoder &operator=(const Transcoder &) = delete;

    // Whether the C library converts between the two.
    bool usable() const { return m_converter != iconv_t(-1); }

    // Converts size bytes, appended to out. False at bytes that are not a
    // character of the encoding (at last, also at a character cut short):
    // what came before them is in out, and invalidAt() says where they
    // are. With replacement, a character the target encoding lacks is
    // written as '?' instead, and only bytes not of the source stop it.
    // The bytes from the first that could not be converted on are kept,
    // to be converted first by the next call, after skipInvalid().
    bool convert(const char *data, std::size_t size, std::string *out, bool last = false,
        bool replacement = false);
    // After a convert() that failed: the first size bytes of those it could
    // not convert (fewer where there are not as many), let go of.
    std::string skipInvalid(std::size_t size);

    // The offset of the first byte that could not be converted, counted
    // from the first byte ever given, and that byte.
    unsigned long long invalidAt() const { return m_invalidAt; }
    unsigned char invalidByte() const { return m_invalidByte; }

private:
    iconv_t m_converter;
    std::string m_pending; // a character cut short at the end of the last piece
    unsigned long long m_offset = 0; // of the first pending byte
    unsigned long long m_invalidAt = 0;
    unsigned char m_invalidByte = 0;
};

// Whether the C library knows the encoding by that name.
bool isKnownEncoding(const std::string &name);

#endif // ISSN_TOOL_TRANSCODER_H
