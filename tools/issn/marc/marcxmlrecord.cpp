#include "marc/marcxmlrecord.h"

#include "marc/issnsubfields.h"

namespace {

// The value of the attribute name in the tag at [p, p + size), as written,
// into value; false when the tag has none.
bool findAttribute(
    const char *p, std::size_t size, const char *name, std::string *value, std::size_t *where = 0)
{
    const std::size_t length = std::strlen(name);
    for (std::size_t i = 1; i + length + 2 < size; ++i) {
        if (p[i] != name[0] || std::memcmp(p + i, name, length) != 0)
            continue;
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

bool MarcxmlRecordReader::readElements(
    const char *data, std::size_t size, MarcRecord *record, std::string *problem)
{
    std::vector<NameView> &names = m_names; // open elements, as written
    names.clear();
    std::string &tag = m_tag; // of the open controlfield or datafield
    std::string &code = m_code; // of the open subfield
    std::string &text = m_text; // of the open leader, controlfield or subfield
    std::string &raw = m_raw;
    std::size_t codeAt = 0; // where the open subfield's code attribute's value begins
    std::size_t textBegin = 0; // and its text
    std::size_t fieldBegin = 0; // where the open datafield's start tag begins
    char indicator1 = ' '; // and its first indicator
    std::string leader;
    std::size_t at = 0;
    bool collecting = false;
    bool wantedField = false;
    std::size_t fields = 0; // the record's fields so far, its control fields among them
    while (at < size) {
        if (data[at] != '<') {
            const char *next = static_cast<const char *>(std::memchr(data + at, '<', size - at));
            const std::size_t end = next ? std::size_t(next - data) : size;
            if (collecting && !decode(data + at, end - at, &text)) {
                *problem = "not well-formed XML (an unknown entity)";
                return false;
            }
            at = end;
            continue;
        }
        std::size_t close = at + 1;
        const char *terminator = ">";
        if (size - at >= 4 && std::memcmp(data + at, "<!--", 4) == 0)
            terminator = "-->";
        else if (size - at >= 9 && std::memcmp(data + at, "<![CDATA[", 9) == 0)
            terminator = "]]>";
        else if (size - at >= 2 && data[at + 1] == '?')
            terminator = "?>";
        const std::size_t length = std::strlen(terminator);
        if (length == 1) {
            // A tag: its '>', past quoted attribute values, which are
            // jumped over whole rather than looked at byte by byte with
            // the quote followed: every tag of every record is passed so.
            while (close < size && data[close] != '>') {
                const char c = data[close];
                if (c != '"' && c != '\'') {
                    ++close;
                    continue;
                }
                const void *end = std::memchr(data + close + 1, c, size - close - 1);
                close = end ? std::size_t(static_cast<const char *>(end) - data) + 1 : size;
            }
        } else {
            const void *found = memmem(data + close, size - close, terminator, length);
            close = found ? std::size_t(static_cast<const char *>(found) - data) : size;
        }
        if (close + length > size) {
            *problem = "not well-formed XML (markup that does not end)";
            return false;
        }
        const std::size_t after = close + length;
        if (length == 3 && terminator[0] == ']') {
            if (collecting)
                text.append(data + at + 9, close - at - 9);
            at = after;
            continue;
        }
        if (length != 1 || data[at + 1] == '!') {
            at = after;
            continue;
        }
        bool endTag = false;
        bool empty = false;
        const NameView name = tagNameView(data + at, after - at, &endTag, &empty);
        if (endTag) {
            if (names.empty() || names.back() != name) {
                *problem = "not well-formed XML (</" + name.str() + "> closes "
                    + (names.empty() ? std::string("nothing") : "<" + names.back().str() + ">")
                    + ")";
                return false;
            }
            names.pop_back();
            if (wantedField && names.size() == 1 && name.isLocal("datafield")) {
                for (std::size_t i = record->subfields.size();
                     i > 0 && record->subfields[i - 1].field == fields - 1; --i)
                    record->subfields[i - 1].fieldEnd = after;
            }
            if (collecting) {
                if (names.size() == 1 && name.isLocal("leader"))
                    leader = text;
                else if (names.size() == 1 && name.isLocal("controlfield"))
                    record->controlNumber = text;
                else if (names.size() == 2 && name.isLocal("subfield") && code.size() == 1
                    && issnRole(tag, code[0], true) != IssnRole::None) {
                    // Those that are ISSNs only in bibliographic records
                    // are dropped below when the leader says otherwise.
                    record->subfields.emplace_back();
                    IssnSubfield &subfield = record->subfields.back();
                    subfield.tag = tag;
                    subfield.code = code[0];
                    subfield.role = issnRole(tag, code[0], true);
                    subfield.value = text;
                    subfield.codeAt = codeAt;
                    subfield.textBegin = textBegin;
                    subfield.textEnd = at;
                    subfield.elementEnd = after;
                    subfield.element = name.str();
                    subfield.field = fields - 1;
                    subfield.fieldBegin = fieldBegin;
                    subfield.indicator1 = indicator1;
                }
            }
            collecting = false;
            at = after;
            continue;
        }
        if (!empty)
            names.push_back(name);
        const std::size_t depth = names.size() - (empty ? 0 : 1);
        collecting = false;
        text.clear();
        if (depth == 1 && name.isLocal("leader")) {
            collecting = !empty;
        } else if (depth == 1 && (name.isLocal("controlfield") || name.isLocal("datafield"))) {
            const bool control = name.isLocal("controlfield");
            ++fields;
            tag.clear();
            raw.clear();
            if (findAttribute(data + at, after - at, "tag", &raw)
                && !decode(raw.data(), raw.size(), &tag)) {
                *problem = "not well-formed XML (an unknown entity)";
                return false;
            }
            // Only the 001 of the control fields, only the data fields
            // that may hold an ISSN, are read further.
            wantedField = control ? tag == "001" && record->controlNumber.empty()
                                  : tag.size() == 3 && mayHoldIssn(tag.c_str());
            fieldBegin = at;
            indicator1 = ' ';
            raw.clear();
            std::string indicator;
            if (wantedField && !control && findAttribute(data + at, after - at, "ind1", &raw)
                && decode(raw.data(), raw.size(), &indicator) && indicator.size() == 1)
                indicator1 = indicator[0];
            collecting = control && wantedField && !empty;
        } else if (depth == 2 && wantedField && name.isLocal("subfield")) {
            code.clear();
            raw.clear();
            std::size_t valueAt = 0;
            if (findAttribute(data + at, after - at, "code", &raw, &valueAt)
                && !decode(raw.data(), raw.size(), &code)) {
                *problem = "not well-formed XML (an unknown entity)";
                return false;
            }
            codeAt = at + valueAt;
            textBegin = after;
            collecting = !empty;
        }
        at = after;
    }
    if (!names.empty()) {
        *problem = "not well-formed XML (<" + names.back().str() + "> is not closed)";
        return false;
    }
    record->type = leader.size() > 6 ? leader[6] : ' ';
    record->leaderSize = leader.size();
    return true;
}
