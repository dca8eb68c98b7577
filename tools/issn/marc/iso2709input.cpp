#include "marc/iso2709input.h"

#include "io/utf8.h"
#include "marc/marc8.h"

#include <algorithm>
#include <cstring>

namespace {

// How far a record may run before it is taken for cut short: ISO 2709's
// length has five digits, and a length counted in characters may stand for
// up to four bytes each.
const std::size_t longestIso2709 = 4 * Iso2709::largestIn(Iso2709::recordLengthDigits) + 1024;

// How much of an input's start is looked at to tell that it holds no ISO
// 2709 record: a record's directory ends well within it.
const std::size_t sniffedBytes = 100000;

// Whether p (24 bytes at least) starts like a MARC 21 leader: the record
// length and the base address in digits, indicator and subfield code counts
// of 2, and "4500" at positions 20 to 23.
bool looksLikeLeader(const char *p)
{
    using namespace Iso2709;
    for (std::size_t i = 0; i < recordLengthDigits; ++i) {
        if (p[recordLengthAt + i] < '0' || p[recordLengthAt + i] > '9')
            return false;
    }
    for (std::size_t i = 0; i < baseAddressDigits; ++i) {
        if (p[baseAddressAt + i] < '0' || p[baseAddressAt + i] > '9')
            return false;
    }
    return p[indicatorCountAt] == '2' && p[subfieldCodeLengthAt] == '2'
        && std::memcmp(p + entryMapAt, entryMap, 4) == 0;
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

// Whether a value needs no conversion from MARC-8: no byte above ASCII and
// no escape.
bool isAscii(const char *data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80 || data[i] == 0x1b)
            return false;
    }
    return true;
}

} // namespace

// The steps below are inline: each is called from one place, once for
// every record, and folded into it costs what one function did.

Iso2709Input::Iso2709Input(MarcScan &scan)
    : m_scan(scan)
{
}

MarcReader::Result Iso2709Input::next(MarcRecord *record, std::string *problem)
{
    // A UTF-8 byte order mark, which some converters write before the
    // first record, belongs to no record: skipped and said.
    MarcScan &s = m_scan;
    if (s.at == 0 && s.fill(3) && s.end() >= 3 && s.byte(0) == '\xef' && s.byte(1) == '\xbb'
        && s.byte(2) == '\xbf') {
        s.at = 3;
        m_strays += 3;
        m_byteOrderMark = true;
    }
    MarcReader::Result ended = MarcReader::End;
    if (!skipBetweenRecords(&ended))
        return ended;
    if (s.number == 0) {
        if (!s.fill(s.at + sniffedBytes))
            return MarcReader::InputError;
        if (holdsNone())
            return MarcReader::End;
    }
    return frame(record, problem);
}

// Between records: line breaks and blanks (a trailing newline) are
// nothing; Ctrl-Z, NUL and extra record terminators are stray bytes.
// False, with why, when the input ends or cannot be read first.
inline bool Iso2709Input::skipBetweenRecords(MarcReader::Result *ended)
{
    MarcScan &s = m_scan;
    for (;;) {
        s.release(s.at);
        if (!s.fill(s.at + 1)) {
            *ended = MarcReader::InputError;
            return false;
        }
        if (s.at == s.end()) {
            *ended = MarcReader::End;
            return false;
        }
        const char c = s.byte(s.at);
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
            ++s.at;
            continue;
        }
        if (c == '\x1a' || c == '\0' || c == Iso2709::recordTerminator) {
            ++m_strays;
            ++s.at;
            continue;
        }
        return true;
    }
}

// Whether the input's start (filled as far as it is sniffed) holds no ISO
// 2709 record, and what it holds then.
inline bool Iso2709Input::holdsNone()
{
    MarcScan &s = m_scan;
    const std::size_t held
        = std::size_t(std::min<unsigned long long>(s.end() - s.at, sniffedBytes));
    if (!holdsNoIso2709(s.bytes(s.at), held))
        return false;
    // Told from the input, XML is read as MARCXML: here it was not, as
    // --format iso2709 says.
    m_notMarc = s.byte(s.at) == '<' ? "XML, which --format iso2709 does not read"
                                    : whatBytesAre(s.bytes(s.at), held);
    return true;
}

// The record that begins at the scan's place: up to where the leader's
// length lands on a record terminator, else to the terminator.
inline MarcReader::Result Iso2709Input::frame(MarcRecord *record, std::string *problem)
{
    MarcScan &s = m_scan;
    record->number = ++s.number;
    record->offset = s.at;
    const unsigned long long start = s.at;
    if (!s.fill(start + Iso2709::leaderLength))
        return MarcReader::InputError;
    if (s.end() - start < Iso2709::leaderLength) {
        *problem = "the input ends inside the leader";
        s.at = s.end();
        return MarcReader::Unreadable;
    }
    long length = 0;
    for (std::size_t i = 0; i < Iso2709::recordLengthDigits && length >= 0; ++i) {
        const char c = s.byte(start + Iso2709::recordLengthAt + i);
        length = c >= '0' && c <= '9' ? length * 10 + (c - '0') : -1;
    }
    if (length > long(Iso2709::leaderLength)) {
        if (!s.fill(start + std::size_t(length)))
            return MarcReader::InputError;
        if (s.end() >= start + std::size_t(length)
            && s.byte(start + std::size_t(length) - 1) == Iso2709::recordTerminator)
            return read(start, std::size_t(length), record);
    }
    return frameToTerminator(start, length, record, problem);
}

// A record whose leader's length does not land on its terminator: up to
// the record terminator, unless the next record's leader comes first (then
// this one was cut short).
inline MarcReader::Result Iso2709Input::frameToTerminator(
    unsigned long long start, long length, MarcRecord *record, std::string *problem)
{
    MarcScan &s = m_scan;
    for (unsigned long long p = start + Iso2709::leaderLength;; ++p) {
        if (!s.fill(p + Iso2709::leaderLength))
            return MarcReader::InputError;
        if (p >= s.end() || p - start > longestIso2709) {
            *problem = p >= s.end()
                ? "cut short: the input ends before its record terminator"
                : "no record terminator within " + std::to_string(longestIso2709) + " bytes";
            s.at = p;
            return MarcReader::Unreadable;
        }
        if (s.byte(p) == Iso2709::recordTerminator) {
            if (length > 0)
                record->notes.push_back("the leader's record length " + std::to_string(length)
                    + " does not end on its record terminator, which is at "
                    + std::to_string(p + 1 - start) + " bytes (a length counted in characters?)");
            else
                record->notes.push_back("no record length in the leader");
            return read(start, std::size_t(p + 1 - start), record);
        }
        if (s.end() - p >= Iso2709::leaderLength && looksLikeLeader(s.bytes(p))) {
            *problem = "cut short: no record terminator before the next record";
            s.at = p;
            return MarcReader::Unreadable;
        }
    }
}

// The record in [start, start + size): its framing's damage and notes,
// its kind, and its ISSN subfields.
inline MarcReader::Result Iso2709Input::read(
    unsigned long long start, std::size_t size, MarcRecord *record)
{
    MarcScan &s = m_scan;
    s.at = start + size;
    const char *data = s.bytes(start);
    Iso2709::parse(data, size, &m_framing, mayHoldIssn);
    record->damage = m_framing.damage;
    record->notes.insert(record->notes.end(), m_framing.notes.begin(), m_framing.notes.end());
    if (m_framing.leader.size == Iso2709::leaderLength) {
        record->leaderSize = Iso2709::leaderLength;
        record->type = m_framing.leader[6];
        s.readKind(record);
    }
    // Leader position 9: 'a' is UCS/Unicode (UTF-8), blank MARC-8. A
    // MARC-8 leader over UTF-8 bytes is common; they are read as UTF-8.
    bool utf8 = m_framing.leader.size > 9 && m_framing.leader[9] == 'a';
    if (!utf8 && isUtf8WithNonAscii(data, size)) {
        utf8 = true;
        if (!m_utf8UnderMarc8Said) {
            m_utf8UnderMarc8Said = true;
            record->notes.push_back("the leader says MARC-8, the bytes are UTF-8: read as "
                                    "UTF-8 (said once for the input)");
        }
    }
    readSubfields(utf8, record);
    return MarcReader::Read;
}

// The 001 and the ISSN subfields of the record framed last.
inline void Iso2709Input::readSubfields(bool utf8, MarcRecord *record)
{
    for (std::size_t i = 0; i < m_framing.fields.size(); ++i) {
        const Iso2709::Field &field = m_framing.fields[i];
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
            if (utf8 || isAscii(subfield.value.data, subfield.value.size)) {
                record->subfields.emplace_back(field.tag.data, field.tag.size, subfield.code, role,
                    subfield.value.data, subfield.value.size, i, k);
            } else {
                const std::string converted = text(subfield.value.str(), false);
                record->subfields.emplace_back(field.tag.data, field.tag.size, subfield.code, role,
                    converted.data(), converted.size(), i, k);
            }
            if (field.indicators.size > 0)
                record->subfields.back().indicator1 = field.indicators[0];
        }
    }
}

inline void Iso2709Input::text(const Iso2709::Bytes &value, bool utf8, std::string *into)
{
    if (utf8 || isAscii(value.data, value.size))
        into->assign(value.data, value.size);
    else
        *into = text(value.str(), false);
}

// A value as UTF-8: MARC-8 converted with YAZ. YAZ's MARC-8 decoder,
// asked again after an escape sequence cut short, takes more bytes than
// it was given and runs off the end of its input (found by the MARC
// fuzz target): it gets a copy with room behind the value, its word on
// what is left is checked against the value's end every time, and it is
// not asked again after an error. Each value gets a converter of its
// own, so that no state read ahead carries from one value to the next.
std::string Iso2709Input::text(const std::string &value, bool utf8)
{
    if (utf8 || isAscii(value.data(), value.size()))
        return value;
    if (!m_marc8Asked) {
        m_marc8 = marc8Converter();
        m_marc8Asked = true;
    }
    // Without its converter (the run was told so before it began reading)
    // a MARC-8 value is not passed on as if it were UTF-8.
    return m_marc8 ? m_marc8->toUtf8(value) : std::string("\xef\xbf\xbd");
}
