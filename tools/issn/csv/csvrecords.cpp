#include "csv/csvrecords.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// What one read asks for, and the most a piece of a record past the limit
// holds before it is handed out (a smaller limit makes smaller pieces).
const std::size_t readSize = std::size_t(64) * 1024;

const char byteOrderMark[] = "\xef\xbb\xbf";

} // namespace

CsvReader::CsvReader(int fd, OutputWriter *flushBeforeWait, char delimiter, Quoting quoting,
    std::size_t maxRecord, const std::string &encoding)
    : m_fd(fd)
    , m_flushBeforeWait(flushBeforeWait)
    , m_maxRecord(maxRecord)
    , m_buffer(readSize)
    , m_encoding(encoding)
    , m_machine(delimiter, quoting, maxRecord)
{
}

long CsvReader::readSome(char *into, std::size_t size)
{
    return readOnce(m_fd, into, size, &m_error);
}

// One read into into; got 0 at the end of the input.
bool CsvReader::readRaw(char *into, std::size_t size, std::size_t *got)
{
    const long read = readSome(into, size);
    if (read < 0)
        return false;
    *got = std::size_t(read);
    return true;
}

bool CsvReader::fill()
{
    m_consumed += m_end;
    m_pos = m_end = m_rawStart = 0;
    if (m_flushBeforeWait)
        m_flushBeforeWait->flush();
    if (!m_started)
        return startInput();
    if (m_decoder) {
        std::size_t got = 0;
        return readRaw(m_undecoded.data(), m_undecoded.size(), &got) && decodeMore(got);
    }
    std::size_t got = 0;
    if (!readRaw(m_buffer.data(), m_buffer.size(), &got))
        return false;
    m_end = got;
    m_eof = got == 0;
    return true;
}

// The first bytes tell UTF-16 by its byte order mark; UTF-16 given without
// its byte order is the one they tell, big-endian where there is none.
bool CsvReader::startInput()
{
    m_started = true;
    m_undecoded.resize(readSize);
    std::size_t have = 0;
    while (have < 2) {
        std::size_t got = 0;
        if (!readRaw(m_undecoded.data() + have, m_undecoded.size() - have, &got))
            return false;
        if (got == 0)
            break;
        have += got;
    }
    const unsigned char *first = reinterpret_cast<const unsigned char *>(m_undecoded.data());
    const bool little = have >= 2 && first[0] == 0xff && first[1] == 0xfe;
    const bool big = have >= 2 && first[0] == 0xfe && first[1] == 0xff;
    std::string name;
    for (std::size_t i = 0; i < m_encoding.size(); ++i) {
        if (m_encoding[i] != '-' && m_encoding[i] != '_')
            name += char(std::toupper(static_cast<unsigned char>(m_encoding[i])));
    }
    if (name == "UTF8")
        m_encoding.clear();
    if ((m_encoding.empty() && (little || big)) || name == "UTF16" || name == "UCS2")
        m_encoding = little ? "UTF-16LE" : "UTF-16BE";
    if (m_encoding.empty()) {
        std::copy(m_undecoded.data(), m_undecoded.data() + have, m_buffer.data());
        m_end = have;
        m_eof = have == 0;
        return true;
    }
    m_decoder.reset(new Transcoder(m_encoding, "UTF-8"));
    // What a unit the encoding does not decode is, to be skipped.
    const std::string told = name.empty() ? std::string("UTF16") : name;
    m_unitSize = told.compare(0, 5, "UTF16") == 0 || told.compare(0, 4, "UCS2") == 0 ? 2
        : told.compare(0, 5, "UTF32") == 0 || told.compare(0, 4, "UCS4") == 0        ? 4
                                                                                     : 1;
    return decodeMore(have);
}

// The undecoded bytes read last as UTF-8 into the buffer. A unit the
// encoding does not decode (or a character cut short at the end) stands as
// U+FFFD, its bytes kept for the record that holds it, and the decoding goes
// on after it.
bool CsvReader::decodeMore(std::size_t undecoded)
{
    for (;;) {
        m_eof = undecoded == 0;
        m_decoded.clear();
        for (bool decoded = m_decoder->convert(m_undecoded.data(), undecoded, &m_decoded, m_eof);
             !decoded; decoded = m_decoder->convert(0, 0, &m_decoded, m_eof)) {
            PendingUnit pending;
            pending.position = m_consumed + m_decoded.size();
            pending.unit.offset = m_decoder->invalidAt();
            pending.unit.bytes = m_decoder->skipInvalid(m_unitSize);
            m_undecodedUnits.push_back(pending);
            m_decoded += "\xef\xbf\xbd";
        }
        if (!m_decoded.empty() || m_eof) {
            if (m_buffer.size() < m_decoded.size())
                m_buffer.resize(m_decoded.size());
            std::copy(m_decoded.begin(), m_decoded.end(), m_buffer.begin());
            m_end = m_decoded.size();
            return true;
        }
        // Only part of a character so far.
        if (!readRaw(m_undecoded.data(), m_undecoded.size(), &undecoded))
            return false;
    }
}

// Inline in next(), its one caller, for every record.
__attribute__((always_inline)) inline void CsvReader::startRecord(CsvRecord *record)
{
    record->raw.clear();
    record->ending.clear();
    record->usualEnding = "";
    record->fieldCount = 0;
    record->line = m_machine.line();
    record->strayQuote = false;
    record->tooLong = false;
    record->piece = false;
    record->unterminated = false;
    m_inRecord = true;
    m_rawSize = 0;
    m_rawStart = m_pos;
    m_rawBegin = m_consumed + m_pos;
    record->undecoded.clear();
}

// The next piece of a record past the limit; a CR held back from the last
// piece may yet be the first half of its CR LF ending.
void CsvReader::startPiece(CsvRecord *record)
{
    record->raw.assign(m_machine.pendingCR() ? "\r" : "");
    record->piece = false;
    record->undecoded.clear();
}

// Inline in its callers, as it runs for every record.
__attribute__((always_inline)) inline void CsvReader::takeFields(CsvRecord *record)
{
    const std::size_t count = m_ends.size();
    if (count == 0)
        return;
    const std::size_t before = record->fieldCount;
    record->fieldCount = before + count;
    if (!record->tooLong && before < m_keptFields) {
        const std::size_t kept = std::min(count, m_keptFields - before);
        if (record->fields.size() < before + kept)
            record->fields.resize(before + kept);
        std::string *field = record->fields.data() + before;
        const char *const output = m_output.data();
        const std::size_t *const ends = m_ends.data();
        std::size_t start = 0;
        for (std::size_t i = 0; i < kept; ++i) {
            // clear() and append() keep the string's room, as assign() does.
            field[i].clear();
            field[i].append(output + start, ends[i] - start);
            start = ends[i];
        }
    }
    if (m_ends[count - 1] == m_output.size())
        m_output.clear();
    else
        m_output.erase(0, m_ends[count - 1]);
    m_ends.clear();
}

void CsvReader::keepRaw(CsvRecord *record, std::size_t upTo)
{
    record->raw.append(m_buffer.data() + m_rawStart, upTo - m_rawStart);
    m_rawStart = upTo;
}

void CsvReader::takeUndecoded(CsvRecord *record, unsigned long long begin)
{
    std::size_t taken = 0;
    while (taken < m_undecodedUnits.size()
        && m_undecodedUnits[taken].position < begin + record->raw.size()) {
        const PendingUnit &pending = m_undecodedUnits[taken++];
        record->undecoded.push_back(pending.unit);
        record->undecoded.back().at = std::size_t(pending.position - begin);
    }
    m_undecodedUnits.erase(
        m_undecodedUnits.begin(), m_undecodedUnits.begin() + std::ptrdiff_t(taken));
}

bool CsvReader::endRecord(CsvRecord *record, const CsvMachine::Step &step)
{
    keepRaw(record, m_pos);
    const char *const ending = step.ending;
    const std::size_t endingSize = std::strlen(ending);
    record->raw.resize(record->raw.size() - endingSize);
    if (!m_undecodedUnits.empty())
        takeUndecoded(record, m_rawBegin);
    record->ending = ending;
    if (*ending)
        m_usualEnding = ending;
    else
        record->usualEnding = m_usualEnding;
    record->unterminated = step.unterminated;
    if (m_rawSize + record->raw.size() > m_maxRecord)
        record->tooLong = true;
    takeFields(record);
    if (record->tooLong)
        record->fields.clear();
    else
        record->fields.resize(std::min(record->fieldCount, m_keptFields));
    if (m_firstRecord && !record->fields.empty()
        && record->fields[0].compare(0, 3, byteOrderMark) == 0)
        record->fields[0].erase(0, 3);
    m_firstRecord = false;
    m_inRecord = false;
    return true;
}

// A CR last in what is buffered ends the record, alone or as the first half
// of CR LF: it does not count toward the limit, and a piece holds it back
// for the next (a piece holds at least one other byte). A field that may be
// quoted decides first: read as written, its record may yet be within the
// limit (the field itself is held to it by the machine).
bool CsvReader::handOutPiece(CsvRecord *record)
{
    const std::size_t held = m_machine.pendingCR() ? 1 : 0;
    const bool mayBeQuoted = m_machine.mayBeQuoted();
    if (!mayBeQuoted && m_rawSize + record->raw.size() - held > m_maxRecord) {
        record->tooLong = true;
        record->fields.clear();
        m_output.clear();
    }
    if (!record->tooLong || m_eof || mayBeQuoted || record->raw.size() <= held
        || record->raw.size() - held < std::min(readSize, m_maxRecord))
        return false;
    m_rawSize += record->raw.size() - held;
    record->raw.resize(record->raw.size() - held); // handed out with the next piece
    record->piece = true;
    if (!m_undecodedUnits.empty())
        takeUndecoded(record, m_rawBegin);
    m_rawBegin += record->raw.size(); // the next piece's first byte
    record->ending.clear();
    m_consumed += m_end;
    m_pos = m_end = m_rawStart = 0;
    return true;
}

// The bytes from the field's opening quote on go back before what is still
// buffered, to be read again without the quote's meaning: nothing of them
// has been handed out, as no piece is while a field may be quoted.
void CsvReader::readAsWritten(CsvRecord *record)
{
    keepRaw(record, m_pos);
    const std::size_t from = m_machine.recordBytes() - m_rawSize;
    std::vector<char> again(record->raw.begin() + std::ptrdiff_t(from), record->raw.end());
    record->raw.resize(from);
    m_consumed = m_consumed + m_pos - again.size();
    again.insert(again.end(), m_buffer.begin() + std::ptrdiff_t(m_pos),
        m_buffer.begin() + std::ptrdiff_t(m_end));
    m_end = again.size();
    if (again.size() < readSize)
        again.resize(readSize);
    m_buffer.swap(again);
    m_pos = m_rawStart = 0;
}

bool CsvReader::next(CsvRecord *record)
{
    if (m_inRecord) {
        startPiece(record);
    } else {
        while (m_pos == m_end) {
            if (m_eof || !fill())
                return false;
            if (m_pos == m_end && m_eof)
                return false;
        }
        startRecord(record);
    }
    for (;;) {
        CsvMachine::Step step
            = m_machine.readRecord(m_buffer.data() + m_pos, m_end - m_pos, &m_output, &m_ends);
        m_pos += step.read;
        if (step.strayQuote)
            record->strayQuote = true;
        if (step.stop == CsvMachine::Stop::RecordEnd)
            return endRecord(record, step);
        if (step.stop == CsvMachine::Stop::ReadAsWritten) {
            readAsWritten(record);
            continue;
        }
        // All that is buffered is read.
        takeFields(record);
        keepRaw(record, m_end);
        if (handOutPiece(record))
            return true;
        if (!m_eof && !fill())
            return false;
        if (m_eof && m_pos == m_end) {
            step = m_machine.finish(&m_output, &m_ends);
            if (step.stop == CsvMachine::Stop::ReadAsWritten) {
                readAsWritten(record);
                continue;
            }
            if (step.stop == CsvMachine::Stop::End) {
                m_inRecord = false;
                return false;
            }
            return endRecord(record, step);
        }
    }
}

std::string undecodedNote(const UndecodedUnit &unit, const std::string &encoding)
{
    static const char hex[] = "0123456789abcdef";
    const std::string &bytes = unit.bytes;
    std::string shown;
    if (bytes.size() == 2 && encoding.compare(0, 6, "UTF-16") == 0) {
        const bool little = encoding == "UTF-16LE";
        const unsigned value = unsigned(static_cast<unsigned char>(bytes[little ? 1 : 0])) << 8
            | static_cast<unsigned char>(bytes[little ? 0 : 1]);
        shown = "unit 0x";
        for (int shift = 12; shift >= 0; shift -= 4)
            shown += hex[(value >> shift) & 15];
    } else {
        shown = bytes.size() == 1 ? "byte" : "bytes";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            shown += std::string(" 0x") + hex[byte >> 4] + hex[byte & 15];
        }
    }
    return shown + " at offset " + std::to_string(unit.offset) + " is not " + encoding
        + (encoding.find("1252") != std::string::npos
                ? " (ISO-8859-1, --encoding latin1, has a character for every byte)"
                : "");
}

std::string recordField(const std::string &field, char delimiter, bool quoting)
{
    if (!quoting || field.find_first_of(std::string(1, delimiter) + "\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '"')
            quoted += '"';
        quoted += field[i];
    }
    return quoted + '"';
}
