#include "marc/marcrecords.h"

#include "io/inputbuffer.h"
#include "io/utf8.h"
#include "marc/iso2709.h"
#include "marc/marc8.h"
#include "marc/marcxmllibxml2.h"
#include "marc/marcxmlrecord.h"
#include "marc/mrkinput.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char marcSlim[] = "http://www.loc.gov/MARC21/slim";
const char oaiPmh[] = "http://www.openarchives.org/OAI/2.0/";

// How far a record may run before it is taken for cut short: ISO 2709's
// length has five digits, and a length counted in characters may stand for
// up to four bytes each; a MARCXML record is far wordier.
const std::size_t longestIso2709 = 4 * 99999 + 1024;
const std::size_t longestMarcxml = std::size_t(64) << 20;

// What leader position 6 says a record is. MARC 21 names the kinds of
// bibliographic records (language material, music, maps, visual and mixed
// materials, computer files, kits) and four others whose tags mean other
// things: authority (z), holdings (u, v, x, y), classification (w) and
// community information (q). A code it names nowhere (blank, a damaged
// byte) says nothing of another kind.
enum class RecordKind { Bibliographic, Other, Unnamed };

RecordKind recordKind(char type)
{
    if (type == 0)
        return RecordKind::Unnamed;
    if (std::strchr("acdefgijkmoprt", type))
        return RecordKind::Bibliographic;
    if (std::strchr("zuvxywq", type))
        return RecordKind::Other;
    return RecordKind::Unnamed;
}

// A leader byte as a note names it: 'b', blank, or 0x1e.
std::string leaderByte(char c)
{
    static const char hex[] = "0123456789abcdef";
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ')
        return "blank";
    if (u > 0x20 && u < 0x7f)
        return std::string("'") + c + "'";
    return std::string("0x") + hex[u >> 4] + hex[u & 15];
}

// Whether the bytes are UTF-8 with more than ASCII in them and no MARC-8
// escape: UTF-8 under a leader that says MARC-8.
bool isUtf8WithNonAscii(const char *data, std::size_t size)
{
    bool nonAscii = false;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == 0x1b) // MARC-8's escape to another character set
            return false;
        nonAscii = nonAscii || c >= 0x80;
    }
    return nonAscii && isUtf8(data, size);
}

// Whether p (24 bytes at least) starts like a MARC 21 leader: the record
// length and the base address in digits, indicator and subfield code counts
// of 2, and "4500" at positions 20 to 23.
bool looksLikeLeader(const char *p)
{
    for (int i = 0; i < 5; ++i) {
        if (p[i] < '0' || p[i] > '9' || p[12 + i] < '0' || p[12 + i] > '9')
            return false;
    }
    return p[10] == '2' && p[11] == '2' && std::memcmp(p + 20, "4500", 4) == 0;
}

// How much of an input's start is looked at to tell that it holds no ISO
// 2709 record: a record's directory ends well within it.
const std::size_t sniffedBytes = 100000;

// The first line of text, as a note quotes it: up to 60 bytes.
std::string firstLine(const char *p, std::size_t size)
{
    std::size_t end = 0;
    while (end < size && end < 60 && p[end] != '\n' && p[end] != '\r')
        ++end;
    return std::string(p, end) + (end == 60 ? "..." : "");
}

// What a file of another kind that begins so is, from its first bytes
// (a picture, an archive), or null.
const char *fileKind(const char *p, std::size_t size)
{
    static const struct
    {
        const char *magic;
        std::size_t size;
        const char *what;
    } signatures[] = {
        { "\x89PNG\r\n\x1a\n", 8, "a picture (PNG)" },
        { "\xff\xd8\xff", 3, "a picture (JPEG)" },
        { "GIF8", 4, "a picture (GIF)" },
        { "%PDF-", 5, "a PDF document" },
        { "PK\x03\x04", 4, "a zip archive (a spreadsheet, or records to unzip first)" },
        { "\x1f\x8b", 2, "gzip-compressed data (records to gunzip first)" },
        { "\xd0\xcf\x11\xe0", 4, "an older Office document" },
    };
    for (const auto &signature : signatures) {
        if (size >= signature.size && std::memcmp(p, signature.magic, signature.size) == 0)
            return signature.what;
    }
    return 0;
}

// What the bytes at an input's start are, said of an input that holds no
// MARC record: a picture, a text file, ...
std::string whatBytesAre(const char *p, std::size_t size)
{
    if (const char *kind = fileKind(p, size))
        return kind;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            return "data that is neither ISO 2709 nor MARCXML";
    }
    // MarcEdit's mnemonic form: a line for each field, "=LDR  ...", "=001  ...".
    if (size >= 5 && p[0] == '='
        && (std::memcmp(p, "=LDR ", 5) == 0 || std::isdigit(static_cast<unsigned char>(p[1]))))
        return "MARC in MarcEdit's text form (.mrk), which --format mrk reads";
    return "a text file (its first line: " + firstLine(p, size) + ")";
}

// Whether an input that starts at p holds no ISO 2709 record: it is a
// picture or an archive, or it begins with no leader and holds no field or
// record terminator.
bool holdsNoIso2709(const char *p, std::size_t size)
{
    if (fileKind(p, size))
        return true;
    if (size >= Iso2709::leaderLength && looksLikeLeader(p))
        return false;
    return !std::memchr(p, Iso2709::fieldTerminator, size)
        && !std::memchr(p, Iso2709::recordTerminator, size);
}

// Whether a namespace URI names MARC, as MARC 21's own with a trailing
// slash and MarcXchange's do.
bool mentionsMarc(std::string uri)
{
    for (char &c : uri)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return uri.find("marc") != std::string::npos;
}

// A start tag's or end tag's name and attributes, as written.
struct Tag
{
    std::string name; // qualified, as written
    std::vector<std::pair<std::string, std::string>> attributes; // name, raw value
    bool end = false;
    bool empty = false; // <x/>
};

bool mentions(const char *p, std::size_t size, const char *word)
{
    const std::size_t length = std::strlen(word);
    for (std::size_t i = 0; i + length <= size; ++i) {
        if (p[i] == word[0] && std::memcmp(p + i, word, length) == 0)
            return true;
    }
    return false;
}

std::string localName(const std::string &name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string prefixOf(const std::string &name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

// A tag's name and kind without its attributes, which most tags need not
// have read: only the fields that may hold an ISSN are read whole.
Tag tagName(const char *p, std::size_t size)
{
    Tag tag;
    tag.name = tagNameView(p, size, &tag.end, &tag.empty).str();
    return tag;
}

// Parses the markup in [p, p + size) that starts with '<' and ends with '>':
// its name, then its attributes.
Tag parseTag(const char *p, std::size_t size)
{
    Tag tag = tagName(p, size);
    const auto isNameEnd = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/' || c == '=';
    };
    std::size_t at = (tag.end ? 2 : 1) + tag.name.size();
    while (at < size) {
        while (at < size && (p[at] == ' ' || p[at] == '\t' || p[at] == '\n' || p[at] == '\r'))
            ++at;
        if (at >= size || p[at] == '>' || p[at] == '/')
            break;
        std::size_t begin = at;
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
        tag.attributes.push_back(std::make_pair(name, std::string(p + begin, at - begin)));
        ++at;
    }
    return tag;
}

} // namespace

struct MarcReader::Private
{
    Private(int fd, Format readAs)
        : format(readAs)
        , input(fd)
    {
    }

    Format format;
    unsigned long long number = 0;
    unsigned long long strays = 0;
    bool utf8UnderMarc8Said = false;
    bool byteOrderMark = false; // skipped before the first ISO 2709 record
    bool noLeaderSaid = false;
    // An input that holds no MARC record: what it is instead, once known.
    std::string notMarc;
    bool ended = false; // nothing more is read
    std::string firstBytes; // of the input, for saying what it is
    // MARCXML: the document's root element and its namespace, the first
    // record element in another namespace than MARC 21's, and an OAI-PMH
    // error's code.
    std::string rootName;
    std::string rootNamespace;
    std::string foreignRecordNamespace;
    bool otherRecords = false; // record elements not MARC 21's (SRU's, OAI-PMH's)
    // OAI-PMH records of that namespace, and those among them whose header
    // says they were deleted (a harvest's page of deletions has no metadata).
    unsigned long long oaiRecords = 0;
    unsigned long long oaiDeleted = 0;
    std::string errorCode;
    bool shortLeaderSaid = false;
    bool unnamedKindSaid[256] = {}; // by leader position 6's byte
    Iso2709::Record parsed; // the last ISO 2709 record, its memory used again
    // The MARC-8 converter, asked for at the first value in MARC-8; null
    // when it cannot be loaded.
    const Marc8Converter *marc8 = 0;
    bool marc8Asked = false;

    InputBuffer input; // what has been read of the input
    unsigned long long at = 0; // the next byte to look at

    // MARCXML: the open elements, the namespaces they declare, the
    // document's declared encoding, and the line at byte `at`.
    struct Element
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> namespaces; // prefix, URI
    };
    std::vector<Element> open;
    MarcxmlRecordReader marcxml; // of the records in UTF-8
    std::string encoding;
    unsigned long long line = 1;
    Libxml2RecordReader libxml2; // of the records in other encodings
    MrkInput mrk { input }; // MarcEdit's mnemonic text

    Result nextMrk(MarcRecord *record, std::string *problem)
    {
        const Result result = mrk.next(&at, &number, record, problem);
        return result == Read ? bibliographicOrNot(record) : result;
    }

    char byte(unsigned long long position) const { return input.byte(position); }
    const char *bytes(unsigned long long position) const { return input.bytes(position); }
    unsigned long long end() const { return input.end(); }
    bool fill(unsigned long long until) { return input.fill(until); }
    void release(unsigned long long keep) { input.release(keep); }

    // A MARCXML record without a leader, as converters write them: nothing
    // says it is of another kind, so it is read as a bibliographic record
    // (its linking entries' $x are ISSNs), said once for the input.
    void noLeader(MarcRecord *record)
    {
        record->type = 'a';
        if (!noLeaderSaid) {
            noLeaderSaid = true;
            record->notes.push_back("no leader: read as a bibliographic record (said once for "
                                    "the input)");
        }
    }

    // Whether the record is bibliographic, from its leader's position 6.
    // Only the kinds MARC 21 names that are not make it skipped: a leader
    // that names no kind, or is too short to have position 6, is read as
    // a bibliographic record, as one without a leader is, and said once
    // for the input (each code once).
    void readKind(MarcRecord *record)
    {
        if (record->leaderSize == 0) {
            noLeader(record);
            return;
        }
        if (record->leaderSize <= 6) {
            if (!shortLeaderSaid) {
                shortLeaderSaid = true;
                record->notes.push_back("the leader is " + std::to_string(record->leaderSize)
                    + " bytes long, too short to say the kind of record (position 06): read "
                      "as a bibliographic record (said once for the input)");
            }
            return;
        }
        switch (recordKind(record->type)) {
        case RecordKind::Bibliographic: return;
        case RecordKind::Other: record->notBibliographic = true; return;
        case RecordKind::Unnamed: break;
        }
        bool &said = unnamedKindSaid[static_cast<unsigned char>(record->type)];
        if (!said) {
            said = true;
            record->notes.push_back("leader position 06 is " + leaderByte(record->type)
                + ", which names no kind of MARC 21 record: read as a bibliographic record "
                  "(said once for the input)");
        }
    }

    // --- ISO 2709 ---

    Result nextISO2709(MarcRecord *record, std::string *problem)
    {
        // Between records: line breaks and blanks (a trailing newline) are
        // nothing; Ctrl-Z, NUL and extra record terminators are stray bytes.
        // A UTF-8 byte order mark, which some converters write before the
        // first record, belongs to no record: skipped and said.
        if (at == 0 && fill(3) && end() >= 3 && byte(0) == '\xef' && byte(1) == '\xbb'
            && byte(2) == '\xbf') {
            at = 3;
            strays += 3;
            byteOrderMark = true;
        }
        for (;;) {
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
        if (number == 0) {
            if (!fill(at + sniffedBytes))
                return InputError;
            const std::size_t held
                = std::size_t(std::min<unsigned long long>(end() - at, sniffedBytes));
            if (holdsNoIso2709(bytes(at), held)) {
                // Told from the input, XML is read as MARCXML: here it was
                // not, as --format iso2709 says.
                notMarc = byte(at) == '<' ? "XML, which --format iso2709 does not read"
                                          : whatBytesAre(bytes(at), held);
                ended = true;
                return End;
            }
        }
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
                at = p;
                return Unreadable;
            }
        }
    }

    Result readIso2709(unsigned long long start, std::size_t size, MarcRecord *record)
    {
        at = start + size;
        const char *data = bytes(start);
        Iso2709::parse(data, size, &parsed, mayHoldIssn);
        record->damage = parsed.damage;
        record->notes.insert(record->notes.end(), parsed.notes.begin(), parsed.notes.end());
        if (parsed.leader.size == Iso2709::leaderLength) {
            record->leaderSize = Iso2709::leaderLength;
            record->type = parsed.leader[6];
            readKind(record);
        }
        // Leader position 9: 'a' is UCS/Unicode (UTF-8), blank MARC-8. A
        // MARC-8 leader over UTF-8 bytes is common; they are read as UTF-8.
        bool utf8 = parsed.leader.size > 9 && parsed.leader[9] == 'a';
        if (!utf8 && isUtf8WithNonAscii(data, size)) {
            utf8 = true;
            if (!utf8UnderMarc8Said) {
                utf8UnderMarc8Said = true;
                record->notes.push_back("the leader says MARC-8, the bytes are UTF-8: read as "
                                        "UTF-8 (said once for the input)");
            }
        }
        for (std::size_t i = 0; i < parsed.fields.size(); ++i) {
            const Iso2709::Field &field = parsed.fields[i];
            if (field.control) {
                if (field.tag.is("001") && record->controlNumber.empty())
                    text(field.data, utf8, &record->controlNumber);
                continue;
            }
            for (std::size_t k = 0; k < field.subfields.size(); ++k) {
                const Iso2709::Subfield &subfield = field.subfields[k];
                const IssnRole role
                    = issnRole(field.tag.data, subfield.code, !record->notBibliographic);
                if (role == IssnRole::None)
                    continue;
                if (utf8 || isAscii(subfield.value)) {
                    record->subfields.emplace_back(field.tag.data, field.tag.size, subfield.code,
                        role, subfield.value.data, subfield.value.size, i, k);
                } else {
                    const std::string converted = text(subfield.value.str(), false);
                    record->subfields.emplace_back(field.tag.data, field.tag.size, subfield.code,
                        role, converted.data(), converted.size(), i, k);
                }
                if (field.indicators.size > 0)
                    record->subfields.back().indicator1 = field.indicators[0];
            }
        }
        return Read;
    }

    // A value as UTF-8: MARC-8 converted with YAZ. YAZ's MARC-8 decoder,
    // asked again after an escape sequence cut short, takes more bytes than
    // it was given and runs off the end of its input (found by the MARC
    // fuzz target): it gets a copy with room behind the value, its word on
    // what is left is checked against the value's end every time, and it is
    // not asked again after an error. Each value gets a converter of its
    // own, so that no state read ahead carries from one value to the next.
    static bool isAscii(const std::string &value)
    {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (static_cast<unsigned char>(value[i]) >= 0x80 || value[i] == 0x1b)
                return false;
        }
        return true;
    }

    static bool isAscii(const Iso2709::Bytes &value)
    {
        for (std::size_t i = 0; i < value.size; ++i) {
            if (static_cast<unsigned char>(value[i]) >= 0x80 || value[i] == 0x1b)
                return false;
        }
        return true;
    }

    void text(const Iso2709::Bytes &value, bool utf8, std::string *into)
    {
        if (utf8 || isAscii(value))
            into->assign(value.data, value.size);
        else
            *into = text(value.str(), false);
    }

    std::string text(const std::string &value, bool utf8)
    {
        if (utf8 || isAscii(value))
            return value;
        if (!marc8Asked) {
            marc8 = marc8Converter();
            marc8Asked = true;
        }
        // Without its converter (the run was told so before it began
        // reading) a MARC-8 value is not passed on as if it were UTF-8.
        return marc8 ? marc8->toUtf8(value) : std::string("\xef\xbf\xbd");
    }

    // --- MARCXML ---

    // What an XML document that held no MARC record held instead: empty
    // for a MARC 21 collection of no records.
    std::string whatXmlHeld() const
    {
        if (!foreignRecordNamespace.empty())
            return "<record> elements in the namespace " + foreignRecordNamespace
                + ", not MARC 21's " + marcSlim;
        if (rootName.empty())
            return whatBytesAre(firstBytes.data(), firstBytes.size());
        const std::string local = localName(rootName);
        if ((local == "collection" || local == "record")
            && (rootNamespace.empty() || rootNamespace == marcSlim))
            return std::string();
        std::string what = "an XML document whose root element is <" + rootName + ">"
            + (rootNamespace.empty() ? std::string() : " in the namespace " + rootNamespace);
        if (rootNamespace == "http://www.indexdata.com/turbomarc")
            what += ": TurboMARC, which yaz-marcdump -i turbomarc -o marcxml turns into MARCXML";
        else if (local == "OAI-PMH" || local == "searchRetrieveResponse")
            what += std::string(local == "OAI-PMH" ? ": an OAI-PMH answer" : ": an SRU answer")
                + (!errorCode.empty() ? " with the error " + errorCode
                        : oaiRecords && oaiDeleted == oaiRecords
                        ? std::string(" whose records are all deleted ones, with no metadata")
                        : otherRecords ? std::string(" whose records are not MARCXML")
                                       : std::string(" with no records"));
        else if (local == "html")
            what += ": a web page";
        return what;
    }

    // The URI the prefix stands for among the open elements, or "".
    std::string namespaceOf(const std::string &prefix) const
    {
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
        if (!fill(p + 9))
            return 0;
        const std::size_t available = std::size_t(end() - p);
        if (available < 2)
            return 0; // a '<' that is the input's last byte
        const char *b = bytes(p);
        if (available >= 4 && std::memcmp(b, "<!--", 4) == 0)
            terminator = "-->";
        else if (available >= 9 && std::memcmp(b, "<![CDATA[", 9) == 0)
            terminator = "]]>";
        else if (available >= 2 && std::memcmp(b, "<?", 2) == 0)
            terminator = "?>";
        const std::size_t length = std::strlen(terminator);
        // A tag's '>' may stand inside a quoted attribute value; a
        // declaration's inside its brackets ([...]).
        const bool tag = length == 1;
        const bool declaration = tag && byte(p + 1) == '!';
        char quote = 0;
        int brackets = 0;
        for (unsigned long long q = p + 1;;) {
            if (!fill(q + length))
                return 0;
            if (q + length > end())
                return 0;
            const char *data = bytes(q);
            const std::size_t available = std::size_t(end() - q) - (length - 1);
            std::size_t i = 0;
            for (; i < available; ++i) {
                const char c = data[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (tag && !declaration && (c == '"' || c == '\'')) {
                    quote = c;
                } else if (declaration && c == '[') {
                    ++brackets;
                } else if (declaration && c == ']') {
                    --brackets;
                } else if (c == terminator[0] && brackets <= 0
                    && std::memcmp(data + i, terminator, length) == 0) {
                    return q + i + length;
                }
            }
            q += i;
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
        for (;;) {
            if (!inRecord)
                release(at);
            // Text up to the next markup.
            unsigned long long p = at;
            for (;;) {
                if (!fill(p + 1))
                    return InputError;
                if (p >= end())
                    break;
                const void *found = std::memchr(bytes(p), '<', std::size_t(end() - p));
                if (found) {
                    p = input.position(static_cast<const char *>(found));
                    break;
                }
                p = end();
                if (!inRecord) {
                    countLines(at, p);
                    at = p;
                    release(at);
                }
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
                if (!inRecord && input.error() == 0) {
                    at = end();
                    return End;
                }
                if (input.error())
                    return InputError;
                return cutShort(record, problem, recordStart, recordLine);
            }
            const char second = byte(p + 1);
            const std::size_t markupSize = std::size_t(markup - p);
            const Tag tag = second == '!' || second == '?' ? Tag()
                : mentions(bytes(p), markupSize, "xmlns")  ? parseTag(bytes(p), markupSize)
                                                           : tagName(bytes(p), markupSize);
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
                open.push_back(element);
                if (rootName.empty()) {
                    rootName = tag.name;
                    rootNamespace = namespaceOf(prefixOf(tag.name));
                }
                if (errorCode.empty() && localName(tag.name) == "error") {
                    const Tag error = parseTag(bytes(p), markupSize);
                    for (std::size_t i = 0; i < error.attributes.size(); ++i) {
                        if (error.attributes[i].first == "code")
                            errorCode = error.attributes[i].second;
                    }
                }
                if (!inRecord && localName(tag.name) == "header"
                    && namespaceOf(prefixOf(tag.name)) == oaiPmh) {
                    const Tag header = parseTag(bytes(p), markupSize);
                    for (std::size_t i = 0; i < header.attributes.size(); ++i) {
                        if (header.attributes[i].first == "status"
                            && header.attributes[i].second == "deleted")
                            ++oaiDeleted;
                    }
                }
                if (!inRecord && localName(tag.name) == "record") {
                    const std::string uri = namespaceOf(prefixOf(tag.name));
                    if (uri == oaiPmh)
                        ++oaiRecords;
                    if (!uri.empty() && uri != marcSlim) {
                        if (mentionsMarc(uri) && foreignRecordNamespace.empty())
                            foreignRecordNamespace = uri;
                        otherRecords = true;
                    }
                    if (uri.empty() || uri == marcSlim) {
                        inRecord = true;
                        recordStart = p;
                        recordLine = line;
                        recordDepth = open.size();
                        if (!tag.empty)
                            return wholeRecord(
                                tag.name, record, problem, p, recordLine, recordDepth);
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
            while (match > 0 && open[match - 1].name != tag.name)
                --match;
            if (match == 0)
                continue;
            if (inRecord && match <= recordDepth) {
                const Result result
                    = readMarcxml(recordStart, markup, recordLine, recordDepth, record, problem);
                open.resize(match - 1);
                return result;
            }
            open.resize(match - 1);
        }
    }

    // The first place from `from` where needle stands followed by one of
    // the bytes in after, or end() when the input ends first (or 0 on a
    // read error).
    unsigned long long find(unsigned long long from, const std::string &needle, const char *after)
    {
        for (;;) {
            if (!fill(from + needle.size() + 1))
                return 0;
            if (from + needle.size() + 1 > end())
                return end();
            const char *data = bytes(from);
            const std::size_t available = std::size_t(end() - from) - needle.size();
            for (std::size_t i = 0; i < available;) {
                // memmem, not memchr for the '<' that every tag begins with:
                // the record's end tag is looked for past every other tag,
                // which memchr would stop at one after another.
                const char *hit = static_cast<const char *>(
                    memmem(data + i, available - i + needle.size(), needle.data(), needle.size()));
                if (!hit || std::size_t(hit - data) >= available)
                    break;
                i = std::size_t(hit - data);
                if (std::memcmp(hit, needle.data(), needle.size()) == 0
                    && std::strchr(after, hit[needle.size()]) && hit[needle.size()] != '\0')
                    return from + i;
                ++i;
            }
            from += available;
            if (from - at > longestMarcxml)
                return end();
        }
    }

    // A record element that starts at start, up to its end tag: the tool's
    // own reader checks how its elements nest. A start tag of the same name
    // that comes first means this record was cut short.
    Result wholeRecord(const std::string &name, MarcRecord *record, std::string *problem,
        unsigned long long start, unsigned long long startLine, std::size_t depth)
    {
        const unsigned long long close = find(at, "</" + name, "> \t\r\n");
        const unsigned long long next = find(at, "<" + name, "> \t\r\n/");
        if (input.error())
            return InputError;
        if (close >= end() || next < close) {
            open.resize(depth - 1);
            record->number = ++number;
            record->offset = start;
            record->line = startLine;
            *problem = next < end() ? "cut short: another record begins before its end tag"
                                    : "cut short: the input ends inside the record";
            countLines(at, next);
            at = next;
            return Unreadable;
        }
        const unsigned long long finish = markupEnd(close);
        if (!finish)
            return input.error() ? InputError : cutShort(record, problem, start, startLine);
        countLines(at, finish);
        at = finish;
        const Result result = readMarcxml(start, finish, startLine, depth, record, problem);
        open.resize(depth - 1);
        return result;
    }

    Result cutShort(MarcRecord *record, std::string *problem, unsigned long long start,
        unsigned long long startLine)
    {
        record->number = ++number;
        record->offset = start;
        record->line = startLine;
        *problem = "cut short: the input ends inside the record";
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
        std::size_t quote = declaration.find_first_of("\"'", found);
        if (quote == std::string::npos)
            return;
        const std::size_t close = declaration.find(declaration[quote], quote + 1);
        if (close != std::string::npos)
            encoding = declaration.substr(quote + 1, close - quote - 1);
    }

    // A MARCXML record read, its subfields read as a bibliographic
    // record's: of another kind, those that are ISSNs only in bibliographic
    // records go.
    Result bibliographicOrNot(MarcRecord *record)
    {
        readKind(record);
        if (record->notBibliographic) {
            std::vector<IssnSubfield> &kept = record->subfields;
            for (IssnSubfield &subfield : kept)
                subfield.role = issnRole(subfield.tag, subfield.code, false);
            kept.erase(
                std::remove_if(kept.begin(), kept.end(),
                    [](const IssnSubfield &subfield) { return subfield.role == IssnRole::None; }),
                kept.end());
        }
        return Read;
    }

    // The record element in [start, finish). In UTF-8, as MARCXML nearly
    // always is, the tool reads it itself; in another declared encoding
    // libxml2 parses it.
    Result readMarcxml(unsigned long long start, unsigned long long finish,
        unsigned long long startLine, std::size_t depth, MarcRecord *record, std::string *problem)
    {
        record->number = ++number;
        record->offset = start;
        record->line = startLine;
        if (isUtf8Name(encoding)) {
            // Declared UTF-8, or nothing declared: bytes that are not are
            // answered with U+FFFD, and named where they stand.
            const char *data = bytes(start);
            const std::size_t size = std::size_t(finish - start);
            const std::size_t bad = firstNotUtf8(data, size);
            if (bad < size)
                record->notes.push_back("not UTF-8 at line "
                    + std::to_string(startLine + std::size_t(std::count(data, data + bad, '\n')))
                    + (encoding.empty() ? ", and the document declares no other encoding"
                                        : ", which the document declares")
                    + ": its bytes that are not are answered with U+FFFD");
            if (!marcxml.read(data, size, record, problem))
                return Unreadable;
            record->placed = true;
            return bibliographicOrNot(record);
        }
        return readMarcxmlWithLibxml2(start, finish, depth, record, problem);
    }

    static bool isUtf8Name(const std::string &name)
    {
        std::string lower;
        for (std::size_t i = 0; i < name.size(); ++i)
            lower += char(std::tolower(static_cast<unsigned char>(name[i])));
        return lower.empty() || lower == "utf-8" || lower == "utf8";
    }

    Result readMarcxmlWithLibxml2(unsigned long long start, unsigned long long finish,
        std::size_t depth, MarcRecord *record, std::string *problem)
    {
        std::string document;
        if (!encoding.empty())
            document = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
        document += "<wrapper";
        for (std::size_t i = 0; i + 1 < depth && i < open.size(); ++i) {
            for (std::size_t k = 0; k < open[i].namespaces.size(); ++k) {
                const std::pair<std::string, std::string> &declared = open[i].namespaces[k];
                const char quote = declared.second.find('"') == std::string::npos ? '"' : '\'';
                document += " xmlns"
                    + (declared.first.empty() ? std::string() : ":" + declared.first) + "=" + quote
                    + declared.second + quote;
            }
        }
        document += ">";
        document.append(bytes(start), std::size_t(finish - start));
        document += "</wrapper>";
        if (!libxml2.read(document, record, problem))
            return Unreadable;
        return bibliographicOrNot(record);
    }
};

MarcReader::MarcReader(int fd, Format format)
    : d(new Private(fd, format))
{
}

MarcReader::~MarcReader()
{
    delete d;
}

unsigned long long MarcReader::strayBytes() const
{
    return d->strays;
}

bool MarcReader::skippedByteOrderMark() const
{
    return d->byteOrderMark;
}

void MarcReader::keepFrom(unsigned long long position)
{
    d->input.keepFrom(position);
}

bool MarcReader::bytes(
    unsigned long long from, unsigned long long to, const char **data, std::size_t *size) const
{
    return d->input.view(from, to, data, size);
}

bool MarcReader::readToEnd(unsigned long long *end)
{
    if (!d->fill(~0ULL))
        return false;
    *end = d->end();
    return true;
}

const std::string &MarcReader::notMarc() const
{
    return d->notMarc;
}

MarcReader::Result MarcReader::next(MarcRecord *record, std::string *problem)
{
    record->clear();
    problem->clear();
    if (d->ended)
        return End;
    if (d->number == 0 && d->firstBytes.empty() && d->at == 0) {
        // Kept to say what an input that holds no record is.
        if (!d->fill(256))
            return InputError;
        if (d->end() > 0)
            d->firstBytes.assign(
                d->bytes(0), std::size_t(std::min<unsigned long long>(d->end(), 256)));
    }
    if (d->format == Detect) {
        // MARCXML begins with '<' (after white space or a byte order mark);
        // ISO 2709 with the five digits of the record length.
        d->format = ISO2709;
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
            if (c == '=' && d->fill(i + 6) && d->end() >= i + 6
                && std::memcmp(d->bytes(i), "=LDR  ", 6) == 0)
                d->format = MRK;
            break;
        }
    }
    const Result result = d->format == MRK ? d->nextMrk(record, problem)
        : d->format == MARCXML             ? d->nextMARCXML(record, problem)
                                           : d->nextISO2709(record, problem);
    if (result == Read || result == Unreadable) {
        record->size = d->at - record->offset;
        record->marcxml = d->format == MARCXML;
    }
    if (result == End && d->number == 0 && d->format == MARCXML && d->notMarc.empty())
        d->notMarc = d->whatXmlHeld();
    if (result == End)
        d->ended = true;
    return d->input.error() ? InputError : result;
}
