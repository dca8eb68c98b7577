/*
 * Cuts the bytes of a file descriptor into MARC records and takes the type, 001 and ISSN subfields
 * out of each. next settles the format, then has that format's scanner find where a record starts
 * and ends; readIso2709 or readMarcxml takes the contents from that span. Positions are offsets in
 * the input, turned into places in a sliding buffer by base: fill lengthens it, release shortens
 * it, and either may move what bytes() gave. A record that cannot be read still moves at on, so
 * the next call continues behind it. A read error is kept, and later calls give InputError.
 */
#include "marcrecords.h"

#include "iso2709.h"

#include <yaz/yaz-iconv.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const char marcSlim[] = "http://www.loc.gov/MARC21/slim";

// How far a record may run before it is taken for cut short: ISO 2709's
// length has five digits, and a length counted in characters may stand for
// up to four bytes each; a MARCXML record is far wordier.
const std::size_t longestIso2709 = 4 * 99999 + 1024;
const std::size_t longestMarcxml = std::size_t(64) << 20;

// Leader position 6 of bibliographic records: language material, music,
// maps, visual and mixed materials, computer files, kits.
bool isBibliographic(char type)
{
    // strchr also finds the string's closing NUL, so a type of 0 has to be kept out by hand.
    return std::strchr("acdefgijkmoprt", type) != 0 && type != 0;
}

bool isIssnSubfield(const std::string &tag, char code, bool bibliographic)
{
    // The length is tested first because the tag is indexed below. Field 022 counts in records of
    // either kind; 760 to 787 do just in bibliographic ones.
    if (tag.size() != 3)
        return false;
    if (tag[0] == '0' && tag[1] == '2' && tag[2] == '2')
        return code == 'a' || code == 'y' || code == 'z' || code == 'l' || code == 'm';
    if (code != 'x')
        return false;
    if (tag == "440" || tag == "490" || tag == "800" || tag == "810" || tag == "811"
        || tag == "830")
        return true;
    return bibliographic && tag >= "760" && tag <= "787";
}

// The data fields that may hold an ISSN subfield.
bool mayHoldIssn(const char *tag)
{
    // A coarse sieve that must let through whatever isIssnSubfield can accept: 022 and the tags in
    // 4, 7 and 8. Field 245 is stopped here, 856 passes and is turned down later. A tag shorter
    // than three characters fails at its closing NUL.
    return (tag[0] == '0' && tag[1] == '2' && tag[2] == '2') || tag[0] == '4' || tag[0] == '7'
        || tag[0] == '8';
}

bool isUtf8WithNonAscii(const char *data, std::size_t size)
{
    // Pure ASCII gives false: it reads alike either way and says nothing about the encoding.
    bool nonAscii = false;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *end = p + size;
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80) {
            if (c == 0x1b) // MARC-8's escape to another character set
                return false;
            continue;
        }
        nonAscii = true;
        // How many bytes must follow the lead byte; c0, c1 and f5 upwards begin no UTF-8
        // character, nor does a continuation byte. c3 a9 passes as one pair, while e9 followed by
        // a space fails.
        const int more = c >= 0xc2 && c <= 0xdf ? 1
            : c >= 0xe0 && c <= 0xef            ? 2
            : c >= 0xf0 && c <= 0xf4            ? 3
                                                : -1;
        if (more < 0 || end - p < more)
            return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xc0) != 0x80)
                return false;
        }
    }
    return nonAscii;
}

// Whether p (24 bytes at least) starts like a MARC 21 leader: the record
// length and the base address in digits, indicator and subfield code counts
// of 2, and "4500" at positions 20 to 23.
bool looksLikeLeader(const char *p)
{
    // A leader that passes: 00714cam a2200205 a 4500, with 00714 at 0 to 4 and 00205 at 12 to 16.
    for (int i = 0; i < 5; ++i) {
        if (p[i] < '0' || p[i] > '9' || p[12 + i] < '0' || p[12 + i] > '9')
            return false;
    }
    return p[10] == '2' && p[11] == '2' && std::memcmp(p + 20, "4500", 4) == 0;
}

// A start tag's or end tag's name and attributes, as written.
struct Tag
{
    std::string name; // qualified, as written
    std::vector<std::pair<std::string, std::string>> attributes; // name, raw value
    bool end = false;
    bool empty = false; // <x/>
};

// Parses the markup in [p, p + size) that starts with '<' and ends with '>'.
Tag parseTag(const char *p, std::size_t size)
{
    Tag tag;
    std::size_t at = 1;
    if (at < size && p[at] == '/') {
        tag.end = true;
        ++at;
    }
    const auto isNameEnd = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/' || c == '=';
    };
    std::size_t begin = at;
    while (at < size && !isNameEnd(p[at]))
        ++at;
    tag.name.assign(p + begin, at - begin);
    while (at < size) {
        while (at < size && (p[at] == ' ' || p[at] == '\t' || p[at] == '\n' || p[at] == '\r'))
            ++at;
        if (at >= size || p[at] == '>' || p[at] == '/') {
            tag.empty = at < size && p[at] == '/';
            break;
        }
        begin = at;
        while (at < size && !isNameEnd(p[at]))
            ++at;
        const std::string name(p + begin, at - begin);
        while (at < size && p[at] != '=' && p[at] != '>')
            ++at;
        if (at >= size || p[at] != '=')
            break;
        ++at;
        while (at < size && p[at] != '"' && p[at] != '\'')
            ++at;
        if (at >= size)
            break;
        const char quote = p[at++];
        begin = at;
        while (at < size && p[at] != quote)
            ++at;
        // Values keep their references undecoded, so readMarcxml can write a namespace back into a
        // document unchanged.
        tag.attributes.push_back(std::make_pair(name, std::string(p + begin, at - begin)));
        ++at;
    }
    return tag;
}

std::string localName(const std::string &name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string prefixOf(const std::string &name)
{
    // No prefix gives an empty string, the key under which nextMARCXML files a plain xmlns, so
    // namespaceOf finds the default namespace with it.
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

std::string attribute(xmlNode *node, const char *name)
{
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    const std::string result = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return result;
}

std::string content(xmlNode *node)
{
    xmlChar *value = xmlNodeGetContent(node);
    const std::string result = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return result;
}

bool isElement(xmlNode *node, const char *name)
{
    // For a prefix that is declared, libxml2 keeps the local name in node->name, so leader matches
    // marc:leader as well. The namespace itself is not compared.
    return node->type == XML_ELEMENT_NODE
        && std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

} // namespace

struct MarcReader::Private
{
    int fd;
    Format format;
    yaz_iconv_t fromMarc8 = yaz_iconv_open("utf-8", "marc8");
    unsigned long long number = 0;
    unsigned long long strays = 0;
    int error = 0;
    bool utf8UnderMarc8Said = false;

    // What has been read and not yet let go: buffer[0] is input byte base.
    std::vector<char> buffer;
    // buffer and base change together, so end() is the offset after the last byte read; byte and
    // bytes need a position from base up to end().
    unsigned long long base = 0;
    bool eof = false;
    unsigned long long at = 0; // the next byte to look at

    // MARCXML: the open elements, the namespaces they declare, the
    // document's declared encoding, and the line at byte `at`.
    struct Element
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> namespaces; // prefix, URI
    };
    std::vector<Element> open;
    std::string encoding;
    unsigned long long line = 1;

    ~Private() { yaz_iconv_close(fromMarc8); }

    char byte(unsigned long long position) const { return buffer[std::size_t(position - base)]; }
    const char *bytes(unsigned long long position) const
    {
        return buffer.data() + std::size_t(position - base);
    }
    unsigned long long end() const { return base + buffer.size(); }

    // Reads until byte position `until` (exclusive) is there, unless the
    // input ends first; false on a read error.
    bool fill(unsigned long long until)
    {
        // One read may bring less than asked for, hence the loop. Running into the end of the
        // input is no failure: true does not promise the bytes, so callers compare with end()
        // afterwards.
        while (end() < until && !eof) {
            char chunk[65536];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0)
                buffer.insert(buffer.end(), chunk, chunk + got);
            else if (got == 0)
                eof = true;
            else if (errno != EINTR) {
                error = errno;
                return false;
            }
        }
        return true;
    }

    // Lets go of what comes before position keep.
    void release(unsigned long long keep)
    {
        const std::size_t count = std::size_t(std::min(keep, end()) - base);
        // Erasing moves the rest of the buffer down, so it waits until at least half can go: with
        // 100000 bytes held, 40000 stay where they are, 50000 are dropped. base moves by the same
        // count, which keeps positions true.
        if (count > 0 && count * 2 >= buffer.size()) {
            buffer.erase(buffer.begin(), buffer.begin() + long(count));
            base += count;
        }
    }

    // --- ISO 2709 ---

    Result nextISO2709(MarcRecord *record, std::string *problem)
    {
        // Between records: line breaks and blanks (a trailing newline) are
        // nothing; Ctrl-Z, NUL and extra record terminators are stray bytes.
        for (;;) {
            // The record before this one is let go here, at the following call, not while it is
            // being read.
            release(at);
            if (!fill(at + 1))
                return InputError;
            if (at == end())
                return End;
            const char c = byte(at);
            if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
                ++at;
                continue;
            }
            if (c == '\x1a' || c == '\0' || c == Iso2709::recordTerminator) {
                ++strays;
                ++at;
                continue;
            }
            break;
        }
        // Unreadable records take a number as well, so numbers follow the order in the input.
        record->number = ++number;
        record->offset = at;
        const unsigned long long start = at;
        if (!fill(start + Iso2709::leaderLength))
            return InputError;
        if (end() - start < Iso2709::leaderLength) {
            *problem = "the input ends inside the leader";
            at = end();
            return Unreadable;
        }
        // The leader's length, where it lands on a record terminator.
        long length = 0;
        for (int i = 0; i < 5 && length >= 0; ++i) {
            const char c = byte(start + i);
            length = c >= '0' && c <= '9' ? length * 10 + (c - '0') : -1;
        }
        // The length is believed only if its last byte is a record terminator. Otherwise nothing
        // has been moved, and the search below starts again behind the leader.
        if (length > long(Iso2709::leaderLength)) {
            if (!fill(start + std::size_t(length)))
                return InputError;
            if (end() >= start + std::size_t(length)
                && byte(start + std::size_t(length) - 1) == Iso2709::recordTerminator)
                return readIso2709(start, std::size_t(length), record);
        }
        // Otherwise up to the record terminator, unless the next record's
        // leader comes first: then this one was cut short.
        for (unsigned long long p = start + Iso2709::leaderLength;; ++p) {
            // A whole leader's length is read ahead for looksLikeLeader. Near the end of the input
            // there may be less, which is why the bytes are counted again before that call.
            if (!fill(p + Iso2709::leaderLength))
                return InputError;
            if (p >= end() || p - start > longestIso2709) {
                *problem = p >= end()
                    ? "cut short: the input ends before its record terminator"
                    : "no record terminator within " + std::to_string(longestIso2709) + " bytes";
                at = p;
                return Unreadable;
            }
            if (byte(p) == Iso2709::recordTerminator) {
                if (length > 0)
                    record->notes.push_back("the leader's record length " + std::to_string(length)
                        + " does not end on its record terminator, which is at "
                        + std::to_string(p + 1 - start)
                        + " bytes (a length counted in characters?)");
                else
                    record->notes.push_back("no record length in the leader");
                return readIso2709(start, std::size_t(p + 1 - start), record);
            }
            if (end() - p >= Iso2709::leaderLength && looksLikeLeader(bytes(p))) {
                *problem = "cut short: no record terminator before the next record";
                // at is left on the next leader, so the record that follows is read from its
                // start.
                at = p;
                return Unreadable;
            }
        }
    }

    Result readIso2709(unsigned long long start, std::size_t size, MarcRecord *record)
    {
        // Moved on before parsing, so a damaged record is not met twice. data points into the
        // buffer and holds because nothing below calls fill or release.
        at = start + size;
        const char *data = bytes(start);
        const Iso2709::Record parsed = Iso2709::parse(data, size, mayHoldIssn);
        record->damage = parsed.damage;
        record->notes.insert(record->notes.end(), parsed.notes.begin(), parsed.notes.end());
        if (parsed.leader.size() == Iso2709::leaderLength)
            record->type = parsed.leader[6];
        // Leader position 9: 'a' is UCS/Unicode (UTF-8), blank MARC-8. A
        // MARC-8 leader over UTF-8 bytes is common; they are read as UTF-8.
        bool utf8 = parsed.leader.size() > 9 && parsed.leader[9] == 'a';
        // Valid UTF-8 with some non-ASCII byte outweighs the leader; one bad sequence or an escape
        // anywhere in the record leaves it MARC-8. The flag lives in the reader, so the note goes
        // to the first such record.
        if (!utf8 && isUtf8WithNonAscii(data, size)) {
            utf8 = true;
            if (!utf8UnderMarc8Said) {
                utf8UnderMarc8Said = true;
                record->notes.push_back("the leader says MARC-8, the bytes are UTF-8: read as "
                                        "UTF-8 (said once for the input)");
            }
        }
        record->notBibliographic = !isBibliographic(record->type);
        for (std::size_t i = 0; i < parsed.fields.size(); ++i) {
            const Iso2709::Field &field = parsed.fields[i];
            if (field.control) {
                if (field.tag == "001" && record->controlNumber.empty())
                    record->controlNumber = text(field.data, utf8);
                continue;
            }
            for (std::size_t k = 0; k < field.subfields.size(); ++k) {
                const Iso2709::Subfield &subfield = field.subfields[k];
                if (isIssnSubfield(field.tag, subfield.code, !record->notBibliographic)) {
                    const IssnSubfield issn
                        = { field.tag, subfield.code, text(subfield.value, utf8) };
                    record->subfields.push_back(issn);
                }
            }
        }
        return Read;
    }

    // A value as UTF-8: MARC-8 converted with YAZ.
    std::string text(const std::string &value, bool utf8)
    {
        bool ascii = true;
        // An escape is a 7-bit byte but changes the character set of what follows, so a value
        // holding one has to go through the converter.
        for (std::size_t i = 0; i < value.size() && ascii; ++i)
            ascii = static_cast<unsigned char>(value[i]) < 0x80 && value[i] != 0x1b;
        if (utf8 || ascii || !fromMarc8)
            return value;
        std::string out;
        char chunk[1024];
        size_t inLeft = value.size();
        char *in = const_cast<char *>(value.data());
        // Puts the converter back to its starting state, so that a character set chosen in the
        // last value does not carry over into this one.
        yaz_iconv(fromMarc8, 0, 0, 0, 0);
        while (inLeft > 0) {
            char *o = chunk;
            size_t outLeft = sizeof chunk;
            // in and inLeft are moved by the converter. A full chunk comes back as E2BIG and is no
            // fault of the input: the loop goes round with an empty chunk.
            const size_t done = yaz_iconv(fromMarc8, &in, &inLeft, &o, &outLeft);
            out.append(chunk, sizeof chunk - outLeft);
            // For other errors one byte is stepped over by hand; without that the loop could meet
            // the same byte for ever.
            if (done == size_t(-1) && yaz_iconv_error(fromMarc8) != YAZ_ICONV_E2BIG) {
                ++in; // a byte MARC-8 does not know: dropped
                --inLeft;
            }
        }
        char *o = chunk;
        size_t outLeft = sizeof chunk;
        // A call without input but with room for output makes the converter write what it still
        // holds back; without it the end of a value might be lost.
        yaz_iconv(fromMarc8, 0, 0, &o, &outLeft);
        out.append(chunk, sizeof chunk - outLeft);
        return out;
    }

    // --- MARCXML ---

    // The URI the prefix stands for among the open elements, or "".
    std::string namespaceOf(const std::string &prefix) const
    {
        // From the innermost outwards, so the nearest declaration wins. An undeclared prefix and a
        // namespace set to nothing both give an empty string.
        for (std::size_t i = open.size(); i-- > 0;) {
            for (std::size_t k = 0; k < open[i].namespaces.size(); ++k) {
                if (open[i].namespaces[k].first == prefix)
                    return open[i].namespaces[k].second;
            }
        }
        return std::string();
    }

    // Where the markup that starts at p ends (one past its '>'), or 0 when
    // the input ends first.
    unsigned long long markupEnd(unsigned long long p)
    {
        const char *terminator = ">";
        // Nine bytes are enough to tell the longest opening mark, that of CDATA; fewer may be
        // there near the end, so each comparison checks available first.
        if (!fill(p + 9))
            return 0;
        const std::size_t available = std::size_t(end() - p);
        const char *b = bytes(p);
        if (available >= 4 && std::memcmp(b, "<!--", 4) == 0)
            terminator = "-->";
        else if (available >= 9 && std::memcmp(b, "<![CDATA[", 9) == 0)
            terminator = "]]>";
        else if (available >= 2 && std::memcmp(b, "<?", 2) == 0)
            terminator = "?>";
        const std::size_t length = std::strlen(terminator);
        char quote = 0;
        // A document type declaration may hold other declarations in square brackets, and their >
        // must not end it: it counts at bracket depth 0.
        int brackets = 0;
        const bool tag = length == 1;
        for (unsigned long long q = p + 1;; ++q) {
            if (!fill(q + length))
                return 0;
            if (q + length > end())
                return 0;
            const char c = byte(q);
            if (tag && quote) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (tag && (c == '"' || c == '\'') && byte(p + 1) != '!') {
                quote = c;
                continue;
            }
            if (tag && c == '[')
                ++brackets;
            if (tag && c == ']')
                --brackets;
            if (brackets <= 0 && std::memcmp(bytes(q), terminator, length) == 0)
                return q + length;
            // Giving up on overlong markup looks to the callers like the input ending inside it.
            if (q - p > longestMarcxml)
                return 0;
        }
    }

    void countLines(unsigned long long from, unsigned long long to)
    {
        line += std::count(bytes(from), bytes(to), '\n');
    }

    Result nextMARCXML(MarcRecord *record, std::string *problem)
    {
        unsigned long long recordStart = 0;
        unsigned long long recordLine = 0;
        std::size_t recordDepth = 0; // open.size() with the record open
        bool inRecord = false;
        // While a record is open nothing is released: readMarcxml needs all bytes from recordStart
        // in the buffer.
        for (;;) {
            if (!inRecord)
                release(at);
            // Text up to the next markup.
            unsigned long long p = at;
            for (;; ++p) {
                if (!fill(p + 1))
                    return InputError;
                if (p >= end() || byte(p) == '<')
                    break;
            }
            countLines(at, p);
            at = p;
            if (p >= end()) {
                if (!inRecord)
                    return End;
                return cutShort(record, problem, recordStart, recordLine);
            }
            const unsigned long long markup = markupEnd(p);
            if (!markup) {
                // Unfinished markup outside a record ends the reading without a problem; inside
                // one the record is reported as cut short.
                if (!inRecord && error == 0) {
                    at = end();
                    return End;
                }
                if (error)
                    return InputError;
                return cutShort(record, problem, recordStart, recordLine);
            }
            const char second = byte(p + 1);
            const Tag tag = second == '!' || second == '?'
                ? Tag()
                : parseTag(bytes(p), std::size_t(markup - p));
            if (second == '?' && markup - p > 5 && std::memcmp(bytes(p), "<?xml", 5) == 0)
                noteEncoding(p, markup);
            countLines(p, markup);
            at = markup;
            if (tag.name.empty())
                continue;
            if (!tag.end) {
                Element element;
                element.name = tag.name;
                for (std::size_t i = 0; i < tag.attributes.size(); ++i) {
                    const std::string &name = tag.attributes[i].first;
                    if (name == "xmlns")
                        element.namespaces.push_back(
                            std::make_pair(std::string(), tag.attributes[i].second));
                    else if (name.compare(0, 6, "xmlns:") == 0)
                        element.namespaces.push_back(
                            std::make_pair(name.substr(6), tag.attributes[i].second));
                }
                // Pushed before the namespace is looked up, so a declaration on the record element
                // itself counts.
                open.push_back(element);
                if (!inRecord && localName(tag.name) == "record") {
                    const std::string uri = namespaceOf(prefixOf(tag.name));
                    // A record in no namespace is accepted too. One in another namespace, such as
                    // the OAI-PMH record around a MARCXML one, is left as an ordinary open
                    // element, and the search goes on inside it.
                    if (uri.empty() || uri == marcSlim) {
                        inRecord = true;
                        recordStart = p;
                        recordLine = line;
                        recordDepth = open.size();
                    }
                }
                if (tag.empty) {
                    open.pop_back();
                    if (inRecord && open.size() < recordDepth)
                        return readMarcxml(
                            recordStart, markup, recordLine, recordDepth, record, problem);
                }
                continue;
            }
            // An end tag closes the innermost open element of its name, and
            // whatever was left open inside it; one that closes nothing open
            // is passed over.
            std::size_t match = open.size();
            // match ends as the element's place counted from 1, or 0 when none of that name is
            // open.
            while (match > 0 && open[match - 1].name != tag.name)
                --match;
            if (match == 0)
                continue;
            // With collection at 1 and record at 2, an end tag that matches at 2 closes the
            // record, at 4 a subfield inside it. One that matches at 1 ends the record too; its
            // span then fails to parse.
            if (inRecord && match <= recordDepth) {
                // Called before open is cut back, because the namespaces around the record are
                // taken from it.
                const Result result
                    = readMarcxml(recordStart, markup, recordLine, recordDepth, record, problem);
                open.resize(match - 1);
                return result;
            }
            open.resize(match - 1);
        }
    }

    Result cutShort(MarcRecord *record, std::string *problem, unsigned long long start,
        unsigned long long startLine)
    {
        record->number = ++number;
        record->offset = start;
        record->line = startLine;
        *problem = "cut short: the input ends inside the record";
        // The rest of the input belongs to this record, so the next call finds the end.
        at = end();
        open.clear();
        return Unreadable;
    }

    // <?xml version="1.0" encoding="..."?>: the encoding each record is
    // parsed with.
    void noteEncoding(unsigned long long p, unsigned long long markup)
    {
        const std::string declaration(bytes(p), std::size_t(markup - p));
        const std::size_t found = declaration.find("encoding");
        if (found == std::string::npos)
            return;
        // Either quote may be used, and the same one must close: encoding='ISO-8859-1' gives
        // ISO-8859-1. If something is missing, encoding stays as it was.
        std::size_t quote = declaration.find_first_of("\"'", found);
        if (quote == std::string::npos)
            return;
        const std::size_t close = declaration.find(declaration[quote], quote + 1);
        if (close != std::string::npos)
            encoding = declaration.substr(quote + 1, close - quote - 1);
    }

    // The record element in [start, finish), parsed on its own with the
    // namespaces declared around it.
    Result readMarcxml(unsigned long long start, unsigned long long finish,
        unsigned long long startLine, std::size_t depth, MarcRecord *record, std::string *problem)
    {
        record->number = ++number;
        record->offset = start;
        record->line = startLine;
        std::string document;
        // The record's bytes are still in the input's encoding, so the small document has to
        // declare it again; without a declaration libxml2 takes UTF-8.
        if (!encoding.empty())
            document = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
        document += "<wrapper";
        // The record's own entry is left out, since its start tag is in the bytes copied below.
        // Without the outer declarations marc:leader would keep its prefix in the tree and
        // isElement would not match it.
        for (std::size_t i = 0; i + 1 < depth && i < open.size(); ++i) {
            for (std::size_t k = 0; k < open[i].namespaces.size(); ++k) {
                const std::pair<std::string, std::string> &declared = open[i].namespaces[k];
                // The raw value stood between quotes of one kind, so it can hold just the other
                // kind; with a double quote in it, single ones go around it.
                const char quote = declared.second.find('"') == std::string::npos ? '"' : '\'';
                document += " xmlns"
                    + (declared.first.empty() ? std::string() : ":" + declared.first) + "=" + quote
                    + declared.second + quote;
            }
        }
        document += ">";
        document.append(bytes(start), std::size_t(finish - start));
        document += "</wrapper>";
        // Without the recover option libxml2 gives null for a document that is not well formed.
        // CDATA comes out as plain text nodes.
        xmlDoc *doc = xmlReadMemory(document.data(), int(document.size()), 0, 0,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
        xmlNode *root = doc ? xmlDocGetRootElement(doc) : 0;
        xmlNode *element = root ? root->children : 0;
        while (element && element->type != XML_ELEMENT_NODE)
            element = element->next;
        if (!element) {
            if (doc)
                xmlFreeDoc(doc);
            *problem = "not well-formed XML";
            return Unreadable;
        }
        // A walk of its own, so the type is known before the subfields are chosen, even if the
        // leader stands behind the fields.
        for (xmlNode *child = element->children; child; child = child->next) {
            if (isElement(child, "leader")) {
                const std::string leader = content(child);
                record->type = leader.size() > 6 ? leader[6] : ' ';
            }
        }
        record->notBibliographic = !isBibliographic(record->type);
        for (xmlNode *child = element->children; child; child = child->next) {
            if (isElement(child, "controlfield")) {
                if (attribute(child, "tag") == "001" && record->controlNumber.empty())
                    record->controlNumber = content(child);
                continue;
            }
            if (!isElement(child, "datafield"))
                continue;
            const std::string tag = attribute(child, "tag");
            for (xmlNode *sub = child->children; sub; sub = sub->next) {
                if (!isElement(sub, "subfield"))
                    continue;
                const std::string code = attribute(sub, "code");
                if (code.size() == 1 && isIssnSubfield(tag, code[0], !record->notBibliographic)) {
                    const IssnSubfield issn = { tag, code[0], content(sub) };
                    record->subfields.push_back(issn);
                }
            }
        }
        xmlFreeDoc(doc);
        return Read;
    }
};

MarcReader::MarcReader(int fd, Format format)
    : d(new Private)
{
    d->fd = fd;
    d->format = format;
}

MarcReader::~MarcReader()
{
    // Closes the converter with it, but not the descriptor, which stays with whoever opened it.
    delete d;
}

unsigned long long MarcReader::strayBytes() const
{
    return d->strays;
}

MarcReader::Result MarcReader::next(MarcRecord *record, std::string *problem)
{
    *record = MarcRecord();
    problem->clear();
    if (d->format == Detect) {
        // MARCXML begins with '<' (after white space or a byte order mark);
        // ISO 2709 with the five digits of the record length.
        d->format = ISO2709;
        // i looks ahead while at stays put, so the chosen scanner starts from the same byte. The
        // format is settled once: an input with another first byte, or none, stays with ISO 2709.
        for (unsigned long long i = d->at;; ++i) {
            if (!d->fill(i + 1))
                return InputError;
            if (i >= d->end())
                break; // the input ends before any: no records
            const unsigned char c = static_cast<unsigned char>(d->byte(i));
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == 0xef || c == 0xbb
                || c == 0xbf)
                continue;
            if (c == '<')
                d->format = MARCXML;
            break;
        }
    }
    const Result result
        = d->format == MARCXML ? d->nextMARCXML(record, problem) : d->nextISO2709(record, problem);
    // A read error outranks whatever the scanner made of the bytes it had.
    return d->error ? InputError : result;
}
