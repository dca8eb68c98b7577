#include "marc/marcsource.h"

#include "io/utf8.h"

#include <cerrno>

namespace {

// Records whose departures from the format are named, at the most.
const unsigned long long namedDepartures = 10;
// A record's departures named, at the most: a record of a thousand fields
// may have one for each.
const std::size_t namedInARecord = 10;

MarcReader::Format formatOf(const Invocation &invocation)
{
    if (invocation.marcFormat == QLatin1String("iso2709"))
        return MarcReader::ISO2709;
    if (invocation.marcFormat == QLatin1String("marcxml"))
        return MarcReader::MARCXML;
    if (invocation.marcFormat == QLatin1String("mrk"))
        return MarcReader::MRK;
    return MarcReader::Detect;
}

} // namespace

MarcSource::MarcSource(
    int fd, const QString &input, const Invocation &invocation, Tally &tally, Notes &notes)
    : m_reader(fd, formatOf(invocation))
    , m_input(input)
    , m_tally(tally)
    , m_notes(notes)
    , m_copying(!invocation.fixPath.isNull())
{
    if (m_copying)
        m_reader.keepFrom(0);
}

// With withRecord, the bytes since the last item's and the record's own
// put in the item (the record's end is then handed); else none.
void MarcSource::handBytes(Item *item, bool withRecord)
{
    item->verbatim = item->recordBytes = 0;
    item->verbatimSize = item->recordSize = 0;
    if (!m_copying || !withRecord)
        return;
    m_bytesHanded = true;
    const unsigned long long end = m_record.offset + m_record.size;
    if (!m_reader.bytes(m_handed, m_record.offset, &item->verbatim, &item->verbatimSize)
        || !m_reader.bytes(m_record.offset, end, &item->recordBytes, &item->recordSize)) {
        // Cannot be: the reader keeps every byte from m_handed on.
        m_error = EIO;
        return;
    }
    m_handed = end;
}

// The bytes since the last item's up to position to, as an item of their
// own; false when there are none.
bool MarcSource::verbatim(Item *item, unsigned long long to)
{
    if (!m_copying || to <= m_handed)
        return false;
    item->kind = Item::Verbatim;
    item->firstCell = item->lastCell = true;
    item->marcRecord = 0;
    item->subfield = 0;
    item->raw = 0;
    item->rawSize = 0;
    item->text.clear();
    item->recordBytes = 0;
    item->recordSize = 0;
    if (!m_reader.bytes(m_handed, to, &item->verbatim, &item->verbatimSize)) {
        m_error = EIO;
        return false;
    }
    m_handed = to;
    return true;
}

// "'a.mrc', record 2 (byte offset 1234, line 40, 001 ser002)"
std::string MarcSource::where() const
{
    std::string place = Notes::place(m_input, 0) + ", record " + std::to_string(m_record.number)
        + " (byte offset " + std::to_string(m_record.offset);
    if (m_record.line)
        place += ", line " + std::to_string(m_record.line);
    if (!m_record.controlNumber.empty())
        place += ", 001 " + m_record.controlNumber;
    return place + ")";
}

// A record not read whole is handed on as it is, before its subfields (if
// any could be read): a writer of mended records puts it aside.
bool MarcSource::notReadWhole(Item *item)
{
    item->kind = Item::PassThrough;
    // Its subfields that could be read, if any, are items of the record
    // after it.
    item->firstCell = true;
    item->lastCell = m_record.subfields.empty();
    m_recordOpened = true;
    item->marcRecord = &m_record;
    item->subfield = 0;
    item->raw = 0;
    item->rawSize = 0;
    item->text.clear();
    handBytes(item, !m_bytesHanded);
    return m_error == 0;
}

MarcSource::~MarcSource()
{
    m_tally.strayBytes += m_reader.strayBytes();
}

// The steps of next() are inline: each is called from one place, for
// every record or subfield, and folded into it costs what one function
// did.
bool MarcSource::next(Item *item)
{
    while (m_next >= m_record.subfields.size()) {
        if (m_ended)
            return false;
        bool answer = false;
        if (!readRecord(item, &answer))
            return answer;
    }
    return nextSubfield(item);
}

// The next record read and said: true when its subfields are to be handed
// on (or it has none, and the next is to be read); else false, with
// *answer what next() answers (an item of its bytes, or none at the end or
// on an error).
inline bool MarcSource::readRecord(Item *item, bool *answer)
{
    m_next = 0;
    m_record.clear();
    m_bytesHanded = false;
    m_recordOpened = false;
    std::string problem;
    if (m_copying)
        m_reader.keepFrom(m_handed);
    const MarcReader::Result result = m_reader.next(&m_record, &problem);
    if (result == MarcReader::End) {
        *answer = atEnd(item);
        return false;
    }
    if (result == MarcReader::InputError) {
        m_error = errno ? errno : EIO;
        *answer = false;
        return false;
    }
    ++m_tally.marcRecords;
    noteDepartures();
    if (result == MarcReader::Unreadable) {
        ++m_tally.unreadableRecords;
        m_notes.note(where() + ": " + problem + "; going on with the next record");
        m_record.subfields.clear();
        *answer = notReadWhole(item);
        return false;
    } else if (!m_record.damage.empty()) {
        // Read in part: what could be read safely is checked, its rows
        // say the record is damaged.
        ++m_tally.unreadableRecords;
        m_notes.note(where() + ": damaged (" + quotedBytes(m_record.damage)
            + "); its fields that could be read are checked");
        *answer = notReadWhole(item);
        return false;
    } else if (m_record.notBibliographic) {
        ++m_tally.notBibliographic;
        m_record.subfields.clear();
    }
    // A record with nothing to ask goes on as bytes.
    if (m_record.subfields.empty() && verbatim(item, m_record.offset + m_record.size)) {
        *answer = true;
        return false;
    }
    *answer = false;
    return m_error == 0;
}

// The input's end: an input that holds no MARC record is said, and what
// follows the last record goes on as read.
inline bool MarcSource::atEnd(Item *item)
{
    // An input that holds no MARC record is not a file of none: what it
    // is instead is said, and it counts as not read.
    if (!m_reader.notMarc().empty()) {
        ++m_tally.unreadableInputs;
        m_notes.note(Notes::place(m_input, 0)
            + ": holds no MARC record; found instead: " + quotedBytes(m_reader.notMarc()));
    }
    m_ended = true;
    unsigned long long end = 0;
    if (m_copying && !m_reader.readToEnd(&end)) {
        m_error = errno ? errno : EIO;
        return false;
    }
    return verbatim(item, end);
}

// The notes of the record just read: a byte order mark before the first,
// and its departures from the format.
inline void MarcSource::noteDepartures()
{
    if (!m_byteOrderMarkSaid && m_reader.skippedByteOrderMark()) {
        m_byteOrderMarkSaid = true;
        m_notes.note(Notes::place(m_input, 0)
            + ": a UTF-8 byte order mark before the first record, skipped");
    }
    // A file's departures tend to repeat in every record: those of the
    // first few records are named, the rest counted.
    if (m_record.notes.empty() || m_tally.departures++ >= namedDepartures)
        return;
    const std::size_t count = m_record.notes.size();
    const std::size_t named = count > namedInARecord ? namedInARecord - 1 : count;
    const std::string last = m_tally.departures == namedDepartures
        ? " (further records' departures are only counted)"
        : "";
    for (std::size_t i = 0; i < named; ++i)
        m_notes.note(
            where() + ": " + quotedBytes(m_record.notes[i]) + (i + 1 == count ? last : ""));
    if (named < count)
        m_notes.note(where() + ": and " + std::to_string(count - named)
            + " more departures in this record" + last);
}

// The record's next ISSN subfield as an item.
inline bool MarcSource::nextSubfield(Item *item)
{
    const IssnSubfield &subfield = m_record.subfields[m_next++];
    item->kind = Item::Text;
    item->firstCell = !m_recordOpened;
    item->lastCell = m_next == m_record.subfields.size();
    m_recordOpened = true;
    item->marcRecord = &m_record;
    item->subfield = &subfield;
    item->raw = subfield.value.data();
    item->rawSize = subfield.value.size();
    handBytes(item, !m_bytesHanded);
    if (m_error)
        return false;
    // ASCII, as ISSNs nearly always are, is copied into the item's string,
    // which keeps its memory from one subfield to the next, rather than
    // through Qt's decoder, which makes a new string for each.
    const std::string &value = subfield.value;
    if (!asciiInto(value.data(), value.size(), &item->text))
        item->text = QString::fromUtf8(value.data(), int(value.size()));
    return true;
}
