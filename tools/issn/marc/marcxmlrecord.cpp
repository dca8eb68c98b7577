#include "marc/marcxmlrecord.h"

#include "marc/issnsubfields.h"

namespace {

// The value of the attribute name in the tag at [p, p + size), as written,
// into value; false when the tag has none.
bool findAttribute(
    const char *p, std::size_t size, const char *name, std::string *value, std::size_t *where = 0)
{
    const std::size_t length = std::strlen(name);
    // i starts at 1 so that the byte before a match can be looked at; the bound leaves room after
    // the name for the equals sign and the quotes.
    for (std::size_t i = 1; i + length + 2 < size; ++i) {
        if (p[i] != name[0] || std::memcmp(p + i, name, length) != 0)
            continue;
        // White space must stand before the name: when looking for tag, the end of mytag="1" is
        // passed over and a later tag="022" is found.
        const char before = p[i - 1];
        if (before != ' ' && before != '\t' && before != '\n' && before != '\r')
            continue;
        std::size_t at = i + length;
        while (at < size && (p[at] == ' ' || p[at] == '\t' || p[at] == '\n' || p[at] == '\r'))
            ++at;
        if (at >= size || p[at] != '=')
            continue;
        ++at;
        while (at < size && (p[at] == ' ' || p[at] == '\t' || p[at] == '\n' || p[at] == '\r'))
            ++at;
        if (at >= size || (p[at] != '"' && p[at] != '\''))
            continue;
        const char quote = p[at++];
        const void *close = std::memchr(p + at, quote, size - at);
        if (!close)
            return false;
        value->assign(p + at, std::size_t(static_cast<const char *>(close) - (p + at)));
        if (where)
            *where = at;
        return true;
    }
    return false;
}

// The character code as UTF-8, appended to out.
void appendUtf8(unsigned long code, std::string *out)
{
    // Each branch puts the high bits in the lead byte and six bits in each byte after it: U+00E9
    // becomes c3 a9. decode has already refused surrogates and codes above 10ffff, so four bytes
    // suffice.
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

// XML text with its references decoded, appended to out; false for an
// entity XML does not define.
bool decode(const char *data, std::size_t size, std::string *out)
{
    std::size_t at = 0;
    while (at < size) {
        const char *amp = static_cast<const char *>(std::memchr(data + at, '&', size - at));
        const std::size_t end = amp ? std::size_t(amp - data) : size;
        out->append(data + at, end - at);
        if (!amp)
            return true;
        const char *semicolon = static_cast<const char *>(std::memchr(amp, ';', size - end));
        if (!semicolon)
            return false;
        const std::string entity(amp + 1, std::size_t(semicolon - amp - 1));
        if (entity == "lt")
            *out += '<';
        else if (entity == "gt")
            *out += '>';
        else if (entity == "amp")
            *out += '&';
        else if (entity == "quot")
            *out += '"';
        else if (entity == "apos")
            *out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            // strtoul stops at the first character that is no digit, and rest must then be at the
            // end: #233 gives 233, #23z is refused. #x without digits gives 0 and is refused by
            // the test for 0.
            char *rest = 0;
            const unsigned long code = entity[1] == 'x'
                ? std::strtoul(entity.c_str() + 2, &rest, 16)
                : std::strtoul(entity.c_str() + 1, &rest, 10);
            if (!rest || *rest || code == 0 || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
                return false;
            appendUtf8(code, out);
        } else {
            return false;
        }
        at = std::size_t(semicolon - data) + 1;
    }
    return true;
}

} // namespace

// The name of the tag at [p, p + size) that starts with '<' and ends with
// '>', whether it is an end tag, and whether it is empty (<x/>).
NameView tagNameView(const char *p, std::size_t size, bool *end, bool *empty)
{
    std::size_t at = 1;
    *end = at < size && p[at] == '/';
    if (*end)
        ++at;
    const std::size_t begin = at;
    while (at < size && p[at] != ' ' && p[at] != '\t' && p[at] != '\n' && p[at] != '\r'
        && p[at] != '>' && p[at] != '/')
        ++at;
    *empty = size >= 2 && p[size - 2] == '/';
    // The view points into p's bytes and owns nothing; it keeps the prefix, so marc:leader stays
    // whole and isLocal does the matching.
    NameView name;
    name.data = p + begin;
    name.size = at - begin;
    return name;
}

bool MarcxmlRecordReader::read(
    const char *data, std::size_t size, MarcRecord *record, std::string *problem)
{
    if (readElements(data, size, record, problem))
        return true;
    record->subfields.clear(); // a record not read gives no subfields
    return false;
}

namespace {

enum class Markup { Tag, Comment, CData, Instruction };

// Where the markup at at ends: the position of its terminator ('>',
// "-->", "]]>" or "?>", *length bytes), or size when it does not end.
std::size_t markupClose(
    const char *data, std::size_t size, std::size_t at, Markup *kind, std::size_t *length)
{
    std::size_t close = at + 1;
    const char *terminator = ">";
    *kind = Markup::Tag;
    if (size - at >= 4 && std::memcmp(data + at, "<!--", 4) == 0) {
        terminator = "-->";
        *kind = Markup::Comment;
    } else if (size - at >= 9 && std::memcmp(data + at, "<![CDATA[", 9) == 0) {
        terminator = "]]>";
        *kind = Markup::CData;
    } else if (size - at >= 2 && data[at + 1] == '?') {
        terminator = "?>";
        *kind = Markup::Instruction;
    }
    *length = std::strlen(terminator);
    if (*kind != Markup::Tag) {
        const void *found = memmem(data + close, size - close, terminator, *length);
        return found ? std::size_t(static_cast<const char *>(found) - data) : size;
    }
    // A tag: its '>', past quoted attribute values, which are jumped over
    // whole rather than looked at byte by byte with the quote followed:
    // every tag of every record is passed so.
    while (close < size && data[close] != '>') {
        const char c = data[close];
        if (c != '"' && c != '\'') {
            ++close;
            continue;
        }
        const void *end = std::memchr(data + close + 1, c, size - close - 1);
        close = end ? std::size_t(static_cast<const char *>(end) - data) + 1 : size;
    }
    return close;
}

const char unknownEntity[] = "not well-formed XML (an unknown entity)";

typedef MarcxmlRecordReader::Kept Kept;

// Where the reading of a record stands in its open elements.
struct Open
{
    std::size_t codeAt = 0; // where the open subfield's code attribute's value begins
    std::size_t textBegin = 0; // and its text
    std::size_t fieldBegin = 0; // where the open datafield's start tag begins
    char indicator1 = ' '; // and its first indicator
    bool collecting = false; // the open element's text is gathered
    bool wantedField = false; // the open field is read further
    std::size_t fields = 0; // the record's fields so far, its control fields among them
};

// The ISSN subfield whose end tag is in [at, after), with where it stands.
// Those that are ISSNs only in bibliographic records are dropped later
// when the leader says otherwise.
void addSubfield(const Kept &kept, const Open &open, std::size_t at, std::size_t after,
    const NameView &name, MarcRecord *record)
{
    record->subfields.emplace_back();
    IssnSubfield &subfield = record->subfields.back();
    subfield.tag = kept.tag;
    subfield.code = kept.code[0];
    subfield.role = issnRole(kept.tag, kept.code[0], true);
    subfield.value = kept.text;
    subfield.codeAt = open.codeAt;
    subfield.textBegin = open.textBegin;
    subfield.textEnd = at;
    subfield.elementEnd = after;
    subfield.element = name.str();
    subfield.field = open.fields - 1;
    subfield.fieldBegin = open.fieldBegin;
    subfield.indicator1 = open.indicator1;
}
// A controlfield or datafield start tag in [at, after): its tag, and
// whether it is read further (only the 001 of the control fields, only
// the data fields that may hold an ISSN), with its first indicator.
bool openField(Kept &kept, Open &open, const char *data, std::size_t at, std::size_t after,
    bool control, bool empty, MarcRecord *record, std::string *problem)
{
    ++open.fields;
    kept.tag.clear();
    kept.raw.clear();
    if (findAttribute(data + at, after - at, "tag", &kept.raw)
        && !decode(kept.raw.data(), kept.raw.size(), &kept.tag)) {
        *problem = unknownEntity;
        return false;
    }
    open.wantedField = control ? kept.tag == "001" && record->controlNumber.empty()
                               : kept.tag.size() == 3 && mayHoldIssn(kept.tag.c_str());
    open.fieldBegin = at;
    open.indicator1 = ' ';
    kept.raw.clear();
    std::string indicator;
    if (open.wantedField && !control && findAttribute(data + at, after - at, "ind1", &kept.raw)
        && decode(kept.raw.data(), kept.raw.size(), &indicator) && indicator.size() == 1)
        open.indicator1 = indicator[0];
    open.collecting = control && open.wantedField && !empty;
    return true;
}
// The end tag in [at, after), which must close the element open last: the
// text gathered in it kept where it was wanted.
bool closeElement(Kept &kept, Open &open, std::size_t at, std::size_t after, const NameView &name,
    MarcRecord *record, std::string *problem)
{
    if (kept.names.empty() || kept.names.back() != name) {
        *problem = "not well-formed XML (</" + name.str() + "> closes "
            + (kept.names.empty() ? std::string("nothing") : "<" + kept.names.back().str() + ">")
            + ")";
        return false;
    }
    kept.names.pop_back();
    if (open.wantedField && kept.names.size() == 1 && name.isLocal("datafield")) {
        for (std::size_t i = record->subfields.size();
             i > 0 && record->subfields[i - 1].field == open.fields - 1; --i)
            record->subfields[i - 1].fieldEnd = after;
    }
    if (open.collecting) {
        if (kept.names.size() == 1 && name.isLocal("leader"))
            kept.leader = kept.text;
        else if (kept.names.size() == 1 && name.isLocal("controlfield"))
            record->controlNumber = kept.text;
        else if (kept.names.size() == 2 && name.isLocal("subfield") && kept.code.size() == 1
            && issnRole(kept.tag, kept.code[0], true) != IssnRole::None)
            addSubfield(kept, open, at, after, name, record);
    }
    open.collecting = false;
    return true;
}
// The tag in [at, after): an end tag closes the element open last, a start
// tag opens one (an empty one, <x/>, opens and closes it).
bool readTag(Kept &kept, Open &open, const char *data, std::size_t at, std::size_t after,
    MarcRecord *record, std::string *problem)
{
    bool endTag = false;
    bool empty = false;
    const NameView name = tagNameView(data + at, after - at, &endTag, &empty);
    if (endTag)
        return closeElement(kept, open, at, after, name, record, problem);
    if (!empty)
        kept.names.push_back(name);
    const std::size_t depth = kept.names.size() - (empty ? 0 : 1);
    open.collecting = false;
    kept.text.clear();
    if (depth == 1 && name.isLocal("leader")) {
        open.collecting = !empty;
    } else if (depth == 1 && (name.isLocal("controlfield") || name.isLocal("datafield"))) {
        return openField(
            kept, open, data, at, after, name.isLocal("controlfield"), empty, record, problem);
    } else if (depth == 2 && open.wantedField && name.isLocal("subfield")) {
        kept.code.clear();
        kept.raw.clear();
        std::size_t valueAt = 0;
        if (findAttribute(data + at, after - at, "code", &kept.raw, &valueAt)
            && !decode(kept.raw.data(), kept.raw.size(), &kept.code)) {
            *problem = unknownEntity;
            return false;
        }
        open.codeAt = at + valueAt;
        open.textBegin = after;
        open.collecting = !empty;
    }
    return true;
}

} // namespace

// The record's elements, markup by markup: text is gathered where it is
// wanted (a leader, the 001, an ISSN subfield), start and end tags must
// nest.
bool MarcxmlRecordReader::readElements(
    const char *data, std::size_t size, MarcRecord *record, std::string *problem)
{
    m_kept.names.clear();
    m_kept.leader.clear();
    Open open;
    std::size_t at = 0;
    while (at < size) {
        if (data[at] != '<') {
            const char *next = static_cast<const char *>(std::memchr(data + at, '<', size - at));
            const std::size_t end = next ? std::size_t(next - data) : size;
            if (open.collecting && !decode(data + at, end - at, &m_kept.text)) {
                *problem = unknownEntity;
                return false;
            }
            at = end;
            continue;
        }
        Markup kind = Markup::Tag;
        std::size_t length = 0;
        const std::size_t close = markupClose(data, size, at, &kind, &length);
        if (close + length > size) {
            *problem = "not well-formed XML (markup that does not end)";
            return false;
        }
        const std::size_t after = close + length;
        if (kind == Markup::CData && open.collecting)
            m_kept.text.append(data + at + 9, close - at - 9);
        if (kind == Markup::Tag && data[at + 1] != '!'
            && !readTag(m_kept, open, data, at, after, record, problem))
            return false;
        at = after;
    }
    if (!m_kept.names.empty()) {
        *problem = "not well-formed XML (<" + m_kept.names.back().str() + "> is not closed)";
        return false;
    }
    record->type = m_kept.leader.size() > 6 ? m_kept.leader[6] : ' ';
    record->leaderSize = m_kept.leader.size();
    return true;
}
