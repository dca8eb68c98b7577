/*
 * Reads one block of lines into a MarcRecord. The encoding is settled first, by mrkIsUtf8, because
 * it decides what every mnemonic after it means; then read walks the lines, giving the leader to
 * readLeader and the others to readLine, which passes data fields on to readDataField. Only the
 * first 001 with a value and the subfields with an ISSN role are decoded and kept, the latter with
 * their byte places for MrkSplice. The first line that is not a field sets the record's damage and
 * ends the reading. What was said once and the converter stay in the reader from record to record,
 * so one reader serves one input.
 */
#include "marc/mrkrecord.h"

#include "io/utf8.h"
#include "marc/issnsubfields.h"
#include "marc/marc8.h"
#include "marc/mrkmnemonics.h"

#include <cstring>

namespace {

std::string lineName(unsigned long long line)
{
    return "line " + std::to_string(line) + ": ";
}

// Up to 20 bytes of the text, as a problem quotes it.
std::string quoted(const char *p, std::size_t size)
{
    return "'" + std::string(p, size > 20 ? 20 : size) + (size > 20 ? "...'" : "'");
}

bool isControlTag(const char *tag)
{
    // Reads three bytes; readLine has checked by then that the tag has them.
    return tag[0] == '0' && tag[1] == '0' && tag[2] >= '0' && tag[2] <= '9';
}

// Whether the bytes hold more than ASCII, all of it UTF-8, and no MARC-8
// escape: UTF-8 text under a leader that says MARC-8.
bool isUtf8WithNonAscii(const char *data, std::size_t size)
{
    bool nonAscii = false;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        // An ESC begins a MARC-8 escape sequence, so the leader is believed. Plain ASCII also
        // gives false, which leaves the choice to the leader.
        if (c == 0x1b)
            return false;
        nonAscii = nonAscii || c >= 0x80;
    }
    return nonAscii && isUtf8(data, size);
}

bool isAscii(const std::string &value)
{
    for (std::size_t i = 0; i < value.size(); ++i) {
        // ESC counts as not ASCII: after an escape sequence even bytes below 0x80 may stand for
        // other characters, so such a value has to go through the converter.
        if (static_cast<unsigned char>(value[i]) >= 0x80 || value[i] == 0x1b)
            return false;
    }
    return true;
}

} // namespace

void MrkRecordReader::read(
    const char *data, std::size_t size, unsigned long long firstLine, MarcRecord *record)
{
    record->line = firstLine;
    record->placed = true;
    record->mrk = true;
    m_utf8 = mrkIsUtf8(data, size);
    // Counts the lines that are not empty, the leader being 0 when it comes first; each subfield
    // is stored with its field's number.
    m_field = 0;
    unsigned long long line = firstLine;
    std::size_t begin = 0;
    while (begin < size) {
        const void *newline = std::memchr(data + begin, '\n', size - begin);
        const std::size_t next
            = newline ? std::size_t(static_cast<const char *>(newline) - data) + 1 : size;
        // The line's text ends before its LF and a CR in front of it, while next is past both. For
        // "=001  x" with CR LF at 0, end is 7 and next is 9.
        std::size_t end = newline ? next - 1 : size;
        if (end > begin && data[end - 1] == '\r')
            --end;
        if (end > begin) {
            // Only the first field is taken as the leader. A later one goes to readLine, which
            // reports it as a second leader.
            if (m_field == 0 && end - begin >= 6 && std::memcmp(data + begin, "=LDR  ", 6) == 0)
                readLeader(data, begin, end, record);
            else if (!readLine(data, begin, end, line, record))
                return;
            ++m_field;
        }
        begin = next;
        ++line;
    }
}

void MrkRecordReader::readLeader(
    const char *data, std::size_t begin, std::size_t end, MarcRecord *record)
{
    std::string &leader = m_leader;
    // Decoded before any position is read, so that each backslash counts as the blank it stands
    // for and a mnemonic as one character.
    decodeMrk(data + begin + 6, end - begin - 6, true, &leader, 0);
    record->leaderSize = leader.size();
    if (leader.size() > 6)
        record->type = leader[6];
    if (leader.size() != 24)
        record->notes.push_back(
            "the leader is " + std::to_string(leader.size()) + " characters long, not 24");
    // A leader too short to have position 09 counts as not saying UTF-8. The flag lasts beyond the
    // record, so a whole file of such leaders gives one note.
    if (m_utf8 && (leader.size() <= 9 || leader[9] != 'a') && !m_utf8UnderMarc8Said) {
        m_utf8UnderMarc8Said = true;
        record->notes.push_back("the leader says MARC-8, the text is UTF-8: read as UTF-8 "
                                "(said once for the input)");
    }
}

bool MrkRecordReader::readLine(const char *data, std::size_t begin, std::size_t end,
    unsigned long long line, MarcRecord *record)
{
    const char *p = data + begin;
    const std::size_t length = end - begin;
    if (p[0] != '=') {
        record->damage = lineName(line)
            + "not a field: a field's line begins with '=' and its tag (" + quoted(p, length) + ")";
        return false;
    }
    std::size_t tagEnd = 1;
    while (tagEnd < length && p[tagEnd] != ' ')
        ++tagEnd;
    // Counted from the '=', a tag of three characters has its space at 4: "=022" passes, "=22"
    // stops at 3.
    if (tagEnd != 4) {
        record->damage
            = lineName(line) + "the tag " + quoted(p + 1, tagEnd - 1) + " is not three characters";
        return false;
    }
    // The scan above has found p[4] to be a space or the line's end, so p[5] is what remains to
    // check. From here on p + 6 is inside the line or at its end.
    if (length < 6 || p[5] != ' ') {
        record->damage = lineName(line) + "the tag is not followed by two spaces";
        return false;
    }
    if (std::memcmp(p + 1, "LDR", 3) == 0) {
        record->damage = lineName(line) + "a second leader (a blank line missing before it?)";
        return false;
    }
    if (!isControlTag(p + 1))
        return readDataField(data, begin, end, line, record);
    // The other control fields are accepted without a look at their data. The brace check comes
    // first because decodeMrk expects braces that close.
    if (std::memcmp(p + 1, "001", 3) == 0 && record->controlNumber.empty()) {
        if (unclosedBrace(p + 6, length - 6) < length - 6) {
            record->damage = lineName(line) + "a brace never closed";
            return false;
        }
        decode(p + 6, length - 6, line, record);
        record->controlNumber = m_value;
    }
    return true;
}

bool MrkRecordReader::readDataField(const char *data, std::size_t begin, std::size_t end,
    unsigned long long line, MarcRecord *record)
{
    const char *p = data + begin;
    const std::size_t length = end - begin;
    const void *firstDollar = std::memchr(p + 6, '$', length - 6);
    const std::size_t dollar
        = firstDollar ? std::size_t(static_cast<const char *>(firstDollar) - p) : length;
    // In "=022  0\$a1234-5679" the first '$' is at 8, and 8 - 6 leaves the two indicators. Without
    // a '$' the whole rest counts as indicators, so a line with just those two passes as a field
    // without subfields.
    if (dollar - 6 != 2) {
        record->damage = lineName(line) + "the indicators " + quoted(p + 6, dollar - 6)
            + " are not two characters";
        return false;
    }
    // When the field proves damaged further on, the subfields are cut back to this count, so that
    // none of a broken field stays in the record.
    const std::size_t before = record->subfields.size();
    const bool mayHold = mayHoldIssn(p + 1);
    std::size_t place = 0;
    // place counts every subfield, also those not kept, so it is the subfield's true position in
    // its field.
    for (std::size_t at = dollar; at < length; ++place) {
        if (at + 1 >= length) {
            record->damage = lineName(line) + "a $ with no subfield code";
            record->subfields.resize(before);
            return false;
        }
        const char code = p[at + 1];
        const std::size_t text = at + 2;
        // The next '$' always ends the text; one that belongs to the text is written {dollar}.
        // With '$' at 8, the code is at 9 and the text begins at 10; for 1234-5679 it ends at 19.
        const void *nextDollar = std::memchr(p + text, '$', length - text);
        const std::size_t next
            = nextDollar ? std::size_t(static_cast<const char *>(nextDollar) - p) : length;
        // Looked for within this one subfield, so a brace cannot be closed by a '}' in the next.
        const std::size_t open = unclosedBrace(p + text, next - text);
        if (open < next - text) {
            record->damage = lineName(line) + "a brace never closed ("
                + quoted(p + text + open, next - text - open) + ")";
            record->subfields.resize(before);
            return false;
        }
        const IssnRole role = mayHold ? issnRole(p + 1, code, true) : IssnRole::None;
        if (role != IssnRole::None) {
            decode(p + text, next - text, line, record);
            record->subfields.emplace_back(
                p + 1, 3, code, role, m_value.data(), m_value.size(), m_field, place);
            IssnSubfield &subfield = record->subfields.back();
            subfield.indicator1 = p[6] == '\\' ? ' ' : p[6];
            // These places count from the record's start, not the line's, as MrkSplice cuts the
            // record's bytes by them. codeAt is the byte after the '$', which MrkSplice::holds
            // checks. The element ends with its text, since no end tag follows it here.
            subfield.fieldBegin = begin;
            subfield.fieldEnd = end;
            subfield.codeAt = begin + at + 1;
            subfield.textBegin = begin + text;
            subfield.textEnd = subfield.elementEnd = begin + next;
        } else if (std::memchr(p + text, '{', next - text)) {
            // The text is not kept, but an unknown mnemonic in it is still worth a note. Without a
            // '{' there can be none, and the decoding is spared.
            noteUnknown(p + text, next - text, line, record);
        }
        at = next;
    }
    return true;
}

void MrkRecordReader::decode(
    const char *p, std::size_t size, unsigned long long line, MarcRecord *record)
{
    // Must be emptied first: decodeMrk sets it only when it is empty, and a name left from an
    // earlier text would hide this one's.
    m_unknown.clear();
    if (m_utf8) {
        decodeMrk(p, size, true, &m_value, &m_unknown);
    } else {
        decodeMrk(p, size, false, &m_marc8, &m_unknown);
        // Plain ASCII reads the same in UTF-8, so it needs no converter. The swap leaves an old
        // value in m_marc8, which the next decodeMrk into it clears.
        if (isAscii(m_marc8)) {
            m_value.swap(m_marc8);
        } else {
            // Asked for at the first value that needs it, and once only. The separate flag is
            // needed because a null m_converter may also mean that it was asked for and there is
            // none.
            if (!m_converterAsked) {
                m_converter = marc8Converter();
                m_converterAsked = true;
            }
            // Without its converter a MARC-8 value is not passed on as if
            // it were UTF-8.
            m_value = m_converter ? m_converter->toUtf8(m_marc8) : std::string("\xef\xbf\xbd");
        }
    }
    sayUnknown(line, record);
}

void MrkRecordReader::noteUnknown(
    const char *p, std::size_t size, unsigned long long line, MarcRecord *record)
{
    m_unknown.clear();
    // Decoded just for m_unknown. The text goes to the scratch m_marc8, so m_value is left alone.
    decodeMrk(p, size, m_utf8, &m_marc8, &m_unknown);
    sayUnknown(line, record);
}

void MrkRecordReader::sayUnknown(unsigned long long line, MarcRecord *record)
{
    // insert tells whether the name is new, so each unknown mnemonic is noted at its first line
    // only.
    if (!m_unknown.empty() && m_unknownSaid.insert(m_unknown).second)
        record->notes.push_back(lineName(line) + "the mnemonic " + m_unknown
            + " is not one the tool knows: kept as written (said once for the input)");
}

// Leader position 09: 'a' is UCS/Unicode (UTF-8), blank MARC-8. A MARC-8
// leader over UTF-8 text is common; it is read as UTF-8.
bool mrkIsUtf8(const char *data, std::size_t size)
{
    // Without a leader in front, the text alone decides. MrkSplice asks this same function, so
    // changes are written in the encoding the record was read in.
    if (size < 6 || std::memcmp(data, "=LDR  ", 6) != 0)
        return isUtf8WithNonAscii(data, size);
    const void *newline = std::memchr(data, '\n', size);
    const std::size_t end = newline ? std::size_t(static_cast<const char *>(newline) - data) : size;
    // A leader holds no mnemonics but its backslashes, nearly always.
    bool unicode = false;
    // Position 09 is byte 15, after the six bytes of "=LDR  ". A mnemonic in the leader would
    // shift it, {dollar} being eight bytes for one character, so then the leader is decoded first.
    if (!std::memchr(data + 6, '{', end - 6)) {
        unicode = end > 15 && data[15] == 'a';
    } else {
        std::string leader;
        decodeMrk(data + 6, end - 6, true, &leader, 0);
        unicode = leader.size() > 9 && leader[9] == 'a';
    }
    // The leader says UTF-8, or the lines after it show it.
    return unicode || isUtf8WithNonAscii(data + end, size - end);
}
