#include "marc/marcxmldocument.h"

#include "io/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const char marcSlim[] = "http://www.loc.gov/MARC21/slim";
const char oaiPmh[] = "http://www.openarchives.org/OAI/2.0/";

// How far a record may run before it is taken for cut short: a MARCXML
// record is far wordier than an ISO 2709 one.
const std::size_t longestMarcxml = std::size_t(64) << 20;

// Whether a namespace URI names MARC, as MARC 21's own with a trailing
// slash and MarcXchange's do.
bool mentionsMarc(std::string uri)
{
    for (char &c : uri)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return uri.find("marc") != std::string::npos;
}

typedef MarcxmlDocument::Tag Tag;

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

MarcxmlDocument::MarcxmlDocument(MarcScan &scan)
    : m_scan(scan)
{
}

// What an XML document that held no MARC record held instead: empty
// for a MARC 21 collection of no records.
std::string MarcxmlDocument::whatHeld(const std::string &firstBytes) const
{
    if (!foreignRecordNamespace.empty())
        return "<record> elements in the namespace " + foreignRecordNamespace + ", not MARC 21's "
            + marcSlim;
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
std::string MarcxmlDocument::namespaceOf(const std::string &prefix) const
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
unsigned long long MarcxmlDocument::markupEnd(unsigned long long p)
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

void MarcxmlDocument::countLines(unsigned long long from, unsigned long long to)
{
    line += std::count(bytes(from), bytes(to), '\n');
}

// Record elements are looked for from markup to markup; each found is
// read whole at once (wholeRecord), so that between calls the scan stands
// outside every record.
MarcReader::Result MarcxmlDocument::next(MarcRecord *record, std::string *problem)
{
    for (;;) {
        release(m_scan.at);
        unsigned long long p = 0;
        if (!skipText(&p))
            return MarcReader::InputError;
        if (p >= end())
            return MarcReader::End;
        const unsigned long long markup = markupEnd(p);
        if (!markup) {
            if (m_scan.input.error())
                return MarcReader::InputError;
            m_scan.at = end();
            return MarcReader::End;
        }
        Tag tag;
        if (!readMarkup(p, markup, &tag))
            continue;
        if (tag.end) {
            closeElement(tag);
            continue;
        }
        openElement(tag, p, std::size_t(markup - p));
        if (localName(tag.name) == "record" && isMarcRecord(tag)) {
            const std::size_t depth = open.size(); // with the record open
            if (!tag.empty)
                return wholeRecord(tag.name, record, problem, p, line, depth);
            open.pop_back();
            return readMarcxml(p, markup, line, depth, record, problem);
        }
        if (tag.empty)
            open.pop_back();
    }
}

// The text from the scan's place up to the next markup, passed over: *p
// where the markup begins, or the input's end. False on a read error.
bool MarcxmlDocument::skipText(unsigned long long *p)
{
    *p = m_scan.at;
    for (;;) {
        if (!fill(*p + 1))
            return false;
        if (*p >= end())
            break;
        const void *found = std::memchr(bytes(*p), '<', std::size_t(end() - *p));
        if (found) {
            *p = m_scan.input.position(static_cast<const char *>(found));
            break;
        }
        *p = end();
        countLines(m_scan.at, *p);
        m_scan.at = *p;
        release(m_scan.at);
    }
    countLines(m_scan.at, *p);
    m_scan.at = *p;
    return true;
}

// The markup in [p, markup), passed over: false when it is no tag (a
// comment, a declaration, a processing instruction, whose XML declaration
// names the document's encoding), else *tag, its attributes read where
// it declares namespaces.
bool MarcxmlDocument::readMarkup(unsigned long long p, unsigned long long markup, Tag *tag)
{
    const char second = byte(p + 1);
    const std::size_t markupSize = std::size_t(markup - p);
    *tag = second == '!' || second == '?'         ? Tag()
        : mentions(bytes(p), markupSize, "xmlns") ? parseTag(bytes(p), markupSize)
                                                  : tagName(bytes(p), markupSize);
    if (second == '?' && markup - p > 5 && std::memcmp(bytes(p), "<?xml", 5) == 0)
        noteEncoding(p, markup);
    countLines(p, markup);
    m_scan.at = markup;
    return !tag->name.empty();
}

// A start tag at p, markupSize bytes: its element open, with the
// namespaces it declares, and what it says of the document (its root, an
// OAI-PMH error's code, a deleted record's header).
void MarcxmlDocument::openElement(const Tag &tag, unsigned long long p, std::size_t markupSize)
{
    Element element;
    element.name = tag.name;
    for (std::size_t i = 0; i < tag.attributes.size(); ++i) {
        const std::string &name = tag.attributes[i].first;
        if (name == "xmlns")
            element.namespaces.push_back(std::make_pair(std::string(), tag.attributes[i].second));
        else if (name.compare(0, 6, "xmlns:") == 0)
            element.namespaces.push_back(std::make_pair(name.substr(6), tag.attributes[i].second));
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
    if (localName(tag.name) == "header" && namespaceOf(prefixOf(tag.name)) == oaiPmh) {
        const Tag header = parseTag(bytes(p), markupSize);
        for (std::size_t i = 0; i < header.attributes.size(); ++i) {
            if (header.attributes[i].first == "status" && header.attributes[i].second == "deleted")
                ++oaiDeleted;
        }
    }
}

// Whether a record element, just opened, is MARC 21's (in its namespace,
// or in none); one of another namespace is counted for what the document
// is said to hold.
bool MarcxmlDocument::isMarcRecord(const Tag &tag)
{
    const std::string uri = namespaceOf(prefixOf(tag.name));
    if (uri == oaiPmh)
        ++oaiRecords;
    if (!uri.empty() && uri != marcSlim) {
        if (mentionsMarc(uri) && foreignRecordNamespace.empty())
            foreignRecordNamespace = uri;
        otherRecords = true;
    }
    return uri.empty() || uri == marcSlim;
}

// An end tag closes the innermost open element of its name, and whatever
// was left open inside it; one that closes nothing open is passed over.
void MarcxmlDocument::closeElement(const Tag &tag)
{
    std::size_t match = open.size();
    while (match > 0 && open[match - 1].name != tag.name)
        --match;
    if (match > 0)
        open.resize(match - 1);
}

// The first place from `from` where needle stands followed by one of
// the bytes in after, or end() when the input ends first (or 0 on a
// read error).
unsigned long long MarcxmlDocument::find(
    unsigned long long from, const std::string &needle, const char *after)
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
        if (from - m_scan.at > longestMarcxml)
            return end();
    }
}

// A record element that starts at start, up to its end tag: the tool's
// own reader checks how its elements nest. A start tag of the same name
// that comes first means this record was cut short.
MarcReader::Result MarcxmlDocument::wholeRecord(const std::string &name, MarcRecord *record,
    std::string *problem, unsigned long long start, unsigned long long startLine, std::size_t depth)
{
    const unsigned long long close = find(m_scan.at, "</" + name, "> \t\r\n");
    const unsigned long long next = find(m_scan.at, "<" + name, "> \t\r\n/");
    if (m_scan.input.error())
        return MarcReader::InputError;
    if (close >= end() || next < close) {
        open.resize(depth - 1);
        record->number = ++m_scan.number;
        record->offset = start;
        record->line = startLine;
        *problem = next < end() ? "cut short: another record begins before its end tag"
                                : "cut short: the input ends inside the record";
        countLines(m_scan.at, next);
        m_scan.at = next;
        return MarcReader::Unreadable;
    }
    const unsigned long long finish = markupEnd(close);
    if (!finish)
        return m_scan.input.error() ? MarcReader::InputError
                                    : cutShort(record, problem, start, startLine);
    countLines(m_scan.at, finish);
    m_scan.at = finish;
    const MarcReader::Result result = readMarcxml(start, finish, startLine, depth, record, problem);
    open.resize(depth - 1);
    return result;
}

MarcReader::Result MarcxmlDocument::cutShort(MarcRecord *record, std::string *problem,
    unsigned long long start, unsigned long long startLine)
{
    record->number = ++m_scan.number;
    record->offset = start;
    record->line = startLine;
    *problem = "cut short: the input ends inside the record";
    m_scan.at = end();
    open.clear();
    return MarcReader::Unreadable;
}

// <?xml version="1.0" encoding="..."?>: the encoding each record is
// parsed with.
void MarcxmlDocument::noteEncoding(unsigned long long p, unsigned long long markup)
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

// The record element in [start, finish). In UTF-8, as MARCXML nearly
// always is, the tool reads it itself; in another declared encoding
// libxml2 parses it.
MarcReader::Result MarcxmlDocument::readMarcxml(unsigned long long start, unsigned long long finish,
    unsigned long long startLine, std::size_t depth, MarcRecord *record, std::string *problem)
{
    record->number = ++m_scan.number;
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
            return MarcReader::Unreadable;
        record->placed = true;
        return m_scan.bibliographicOrNot(record);
    }
    return readMarcxmlWithLibxml2(start, finish, depth, record, problem);
}

bool MarcxmlDocument::isUtf8Name(const std::string &name)
{
    std::string lower;
    for (std::size_t i = 0; i < name.size(); ++i)
        lower += char(std::tolower(static_cast<unsigned char>(name[i])));
    return lower.empty() || lower == "utf-8" || lower == "utf8";
}

MarcReader::Result MarcxmlDocument::readMarcxmlWithLibxml2(unsigned long long start,
    unsigned long long finish, std::size_t depth, MarcRecord *record, std::string *problem)
{
    std::string document;
    if (!encoding.empty())
        document = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
    document += "<wrapper";
    for (std::size_t i = 0; i + 1 < depth && i < open.size(); ++i) {
        for (std::size_t k = 0; k < open[i].namespaces.size(); ++k) {
            const std::pair<std::string, std::string> &declared = open[i].namespaces[k];
            const char quote = declared.second.find('"') == std::string::npos ? '"' : '\'';
            document += " xmlns" + (declared.first.empty() ? std::string() : ":" + declared.first)
                + "=" + quote + declared.second + quote;
        }
    }
    document += ">";
    document.append(bytes(start), std::size_t(finish - start));
    document += "</wrapper>";
    if (!libxml2.read(document, record, problem))
        return MarcReader::Unreadable;
    return m_scan.bibliographicOrNot(record);
}
