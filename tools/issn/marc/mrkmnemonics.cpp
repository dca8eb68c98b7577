/*
 * Translates between mnemonic text and the bytes it stands for, keeping no state between calls.
 * decodeMrk copies plain runs, makes a backslash a blank and hands each name in braces to
 * decodeOne, which tries the table first and then the hex forms. The utf8 flag runs through all of
 * this: it picks which column of the table is written and which hex form is accepted.
 * unclosedBrace is the check a caller makes before decoding, and encodeMrk goes the other way with
 * a few fixed names, without the table.
 */
#include "marc/mrkmnemonics.h"

#include <cstring>

namespace {

// A named mnemonic: the MARC-8 byte it stands for and the Unicode
// character that byte is (MARC-8's ANSEL set; the combining marks, which
// MARC-8 writes before their letter, as Unicode's combining characters).
struct Mnemonic
{
    const char *name;
    unsigned char marc8;
    unsigned long unicode;
};

// Searched from the top for an exact name, so case matters: Lstrok gives 0xa1, lstrok 0xb1. Two
// names may share a character, as diaer and uml do, since the table is only read from name to
// character.
const Mnemonic mnemonics[] = {
    { "esc", 0x1b, 0x1b },
    { "dollar", 0x24, 0x24 },
    { "bsol", 0x5c, 0x5c },
    { "lcub", 0x7b, 0x7b },
    { "rcub", 0x7d, 0x7d },
    { "joiner", 0x8d, 0x200d },
    { "nonjoin", 0x8e, 0x200c },
    { "Lstrok", 0xa1, 0x141 },
    { "Ostrok", 0xa2, 0xd8 },
    { "Dstrok", 0xa3, 0x110 },
    { "THORN", 0xa4, 0xde },
    { "AElig", 0xa5, 0xc6 },
    { "OElig", 0xa6, 0x152 },
    { "softsign", 0xa7, 0x2b9 },
    { "middot", 0xa8, 0xb7 },
    { "flat", 0xa9, 0x266d },
    { "reg", 0xaa, 0xae },
    { "plusmn", 0xab, 0xb1 },
    { "Ohorn", 0xac, 0x1a0 },
    { "Uhorn", 0xad, 0x1af },
    { "mlrhring", 0xae, 0x2bc },
    { "mllhring", 0xb0, 0x2bb },
    { "lstrok", 0xb1, 0x142 },
    { "ostrok", 0xb2, 0xf8 },
    { "dstrok", 0xb3, 0x111 },
    { "thorn", 0xb4, 0xfe },
    { "aelig", 0xb5, 0xe6 },
    { "oelig", 0xb6, 0x153 },
    { "hardsign", 0xb7, 0x2ba },
    { "inodot", 0xb8, 0x131 },
    { "pound", 0xb9, 0xa3 },
    { "eth", 0xba, 0xf0 },
    { "ohorn", 0xbc, 0x1a1 },
    { "uhorn", 0xbd, 0x1b0 },
    { "deg", 0xc0, 0xb0 },
    { "scriptl", 0xc1, 0x2113 },
    { "phono", 0xc2, 0x2117 },
    { "copy", 0xc3, 0xa9 },
    { "sharp", 0xc4, 0x266f },
    { "iquest", 0xc5, 0xbf },
    { "iexcl", 0xc6, 0xa1 },
    { "hooka", 0xe0, 0x309 },
    { "grave", 0xe1, 0x300 },
    { "acute", 0xe2, 0x301 },
    { "circ", 0xe3, 0x302 },
    { "tilde", 0xe4, 0x303 },
    { "macr", 0xe5, 0x304 },
    { "breve", 0xe6, 0x306 },
    { "dot", 0xe7, 0x307 },
    { "diaer", 0xe8, 0x308 },
    { "uml", 0xe8, 0x308 },
    { "caron", 0xe9, 0x30c },
    { "ring", 0xea, 0x30a },
    { "llig", 0xeb, 0xfe20 },
    { "rlig", 0xec, 0xfe21 },
    { "rcommaa", 0xed, 0x315 },
    { "dblac", 0xee, 0x30b },
    { "candra", 0xef, 0x310 },
    { "cedil", 0xf0, 0x327 },
    { "ogon", 0xf1, 0x328 },
    { "dotb", 0xf2, 0x323 },
    { "dbldotb", 0xf3, 0x324 },
    { "ringb", 0xf4, 0x325 },
    { "dblunder", 0xf5, 0x333 },
    { "under", 0xf6, 0x332 },
    { "commab", 0xf7, 0x326 },
    { "rcedil", 0xf8, 0x31c },
    { "breveb", 0xf9, 0x32e },
    { "ldbltil", 0xfa, 0xfe22 },
    { "rdbltil", 0xfb, 0xfe23 },
    { "commaa", 0xfe, 0x313 },
};

// Writes one code point as UTF-8. For example 0x301 takes two bytes: 0xc0 | 0x0c is 0xcc, and 0x80
// | 0x01 is 0x81. The range is not checked here; decodeOne does that for numbers read from the
// text.
void appendCodePoint(unsigned long code, std::string *out)
{
    if (code < 0x80) {
        *out += char(code);
    } else if (code < 0x800) {
        *out += char(0xc0 | (code >> 6));
        *out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        *out += char(0xe0 | (code >> 12));
        *out += char(0x80 | ((code >> 6) & 0x3f));
        *out += char(0x80 | (code & 0x3f));
    } else {
        *out += char(0xf0 | (code >> 18));
        *out += char(0x80 | ((code >> 12) & 0x3f));
        *out += char(0x80 | ((code >> 6) & 0x3f));
        *out += char(0x80 | (code & 0x3f));
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The number in hex digits [p, p + size), or -1.
long hexNumber(const char *p, std::size_t size)
{
    // No digits at all give 0, which both callers refuse along with -1. They pass at most six
    // digits, so the value stays within 0xffffff and cannot overflow a long.
    long value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const int digit = hexDigit(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The mnemonic named [p, p + size) decoded into out; false when it is not
// known.
bool decodeOne(const char *p, std::size_t size, bool utf8, std::string *out)
{
    for (const Mnemonic &mnemonic : mnemonics) {
        // The lengths are compared first, so that memcmp stays inside both names and a name that
        // merely begins like another does not match.
        if (std::strlen(mnemonic.name) == size && std::memcmp(mnemonic.name, p, size) == 0) {
            if (utf8)
                appendCodePoint(mnemonic.unicode, out);
            else
                *out += char(mnemonic.marc8);
            return true;
        }
    }
    // {u00E9}: a code point, in UTF-8 records (a MARC-8 record has no way
    // to hold one).
    if (utf8 && size >= 5 && size <= 7 && (p[0] == 'u' || p[0] == 'U')) {
        // Four to six digits follow the u: {u00E9} gives 0xe9, written as the bytes 0xc3 0xa9.
        const long code = hexNumber(p + 1, size - 1);
        // Surrogates and numbers above 0x10ffff are no characters UTF-8 can hold. Refused here,
        // they stay in the text as written, like an unknown name.
        if (code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)) {
            appendCodePoint(static_cast<unsigned long>(code), out);
            return true;
        }
    }
    // {1B}: a MARC-8 byte.
    if (!utf8 && size == 2) {
        // 1B gives 1 * 16 + 11 = 27, the ESC byte.
        const long byte = hexNumber(p, size);
        if (byte > 0) {
            *out += char(byte);
            return true;
        }
    }
    return false;
}

} // namespace

std::size_t unclosedBrace(const char *p, std::size_t size)
{
    const void *first = std::memchr(p, '{', size);
    if (!first)
        return size;
    std::size_t open = size;
    // open holds the first '{' since the last '}', or size when there is none, and one '}' closes
    // all before it. In "a{b}{c" the result is 4; in "{a{b}" it is 5, the size. A '}' before the
    // first '{' has no effect, so the scan starts at that brace.
    for (std::size_t i = std::size_t(static_cast<const char *>(first) - p); i < size; ++i) {
        if (p[i] == '{' && open == size)
            open = i;
        else if (p[i] == '}')
            open = size;
    }
    return open;
}

void decodeMrk(const char *p, std::size_t size, bool utf8, std::string *out, std::string *unknown)
{
    // Only out is emptied. *unknown keeps what it holds, so a caller who wants this text's first
    // unknown mnemonic must clear it beforehand.
    out->clear();
    std::size_t at = 0;
    while (at < size) {
        // The characters that stand for themselves, appended at once.
        std::size_t run = at;
        while (run < size && p[run] != '\\' && p[run] != '{')
            ++run;
        out->append(p + at, run - at);
        at = run;
        if (at == size)
            return;
        if (p[at] == '\\') {
            *out += ' ';
            ++at;
            continue;
        }
        // The name runs to the nearest '}', and a further '{' on the way is part of it:
        // "{a{acute}" is looked up as "a{acute" and kept whole.
        const void *close = std::memchr(p + at + 1, '}', size - at - 1);
        if (!close) {
            out->append(p + at, size - at);
            return;
        }
        const std::size_t end = std::size_t(static_cast<const char *>(close) - p);
        if (!decodeOne(p + at + 1, end - at - 1, utf8, out)) {
            // Kept with both braces, so that nothing of the text is lost; empty braces end up here
            // too.
            out->append(p + at, end + 1 - at);
            if (unknown && unknown->empty())
                unknown->assign(p + at, end + 1 - at);
        }
        at = end + 1;
    }
}

// Appends to out without clearing it. When it returns false, out may already hold the part before
// the refused character.
bool encodeMrk(const std::string &value, bool utf8, std::string *out)
{
    static const char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        // The continue in each case goes on with the outer loop, so a character written as a
        // mnemonic is not also appended below.
        switch (c) {
        case '$': *out += "{dollar}"; continue;
        case '{': *out += "{lcub}"; continue;
        case '}': *out += "{rcub}"; continue;
        case '\\': *out += "{bsol}"; continue;
        case 0x1b: *out += "{esc}"; continue;
        default: break;
        }
        if (c >= 0x80 && !utf8)
            return false;
        // The hex form follows the record's kind, to match what decodeOne accepts: a tab (0x09) is
        // {09} in a MARC-8 record and {u0009} in a UTF-8 one. Bytes from 0x80 up reach the end
        // only in UTF-8 and are copied as they are.
        if (c < 0x20 || c == 0x7f) {
            if (!utf8)
                *out += std::string("{") + hex[c >> 4] + hex[c & 15] + "}";
            else
                *out += std::string("{u00") + hex[c >> 4] + hex[c & 15] + "}";
            continue;
        }
        *out += char(c);
    }
    return true;
}
