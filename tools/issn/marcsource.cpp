#include "marcsource.h"

#include "textdecoder.h"

#include <cerrno>

namespace {

// Records whose departures from the format are named, at the most.
const unsigned long long namedDepartures = 10;

MarcReader::Format formatOf(const Invocation &invocation)
{
    if (invocation.marcFormat == QLatin1String("iso2709"))
        return MarcReader::ISO2709;
    if (invocation.marcFormat == QLatin1String("marcxml"))
        return MarcReader::MARCXML;
    return MarcReader::Detect;
}

} // namespace

MarcSource::MarcSource(
    int fd, const QString &input, const Invocation &invocation, Tally &tally, Notes &notes)
    : m_reader(fd, formatOf(invocation))
    , m_input(input)
    , m_tally(tally)
    , m_notes(notes)
{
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
    item->marcRecord = &m_record;
    item->subfield = 0;
    item->raw = 0;
    item->rawSize = 0;
    item->text.clear();
    return true;
}

MarcSource::~MarcSource()
{
    m_tally.strayBytes += m_reader.strayBytes();
}

bool MarcSource::next(Item *item)
{
    while (m_next >= m_record.subfields.size()) {
        m_next = 0;
        m_record.clear();
        std::string problem;
        const MarcReader::Result result = m_reader.next(&m_record, &problem);
        if (result == MarcReader::End)
            return false;
        if (result == MarcReader::InputError) {
            m_error = errno ? errno : EIO;
            return false;
        }
        ++m_tally.marcRecords;
        if (!m_byteOrderMarkSaid && m_reader.skippedByteOrderMark()) {
            m_byteOrderMarkSaid = true;
            m_notes.note(Notes::place(m_input, 0)
                + ": a UTF-8 byte order mark before the first record, skipped");
        }
        // A file's departures tend to repeat in every record: those of the
        // first few records are named, the rest counted.
        if (!m_record.notes.empty() && m_tally.departures++ < namedDepartures) {
            for (std::size_t i = 0; i < m_record.notes.size(); ++i)
                m_notes.note(where() + ": " + quotedBytes(m_record.notes[i])
                    + (m_tally.departures == namedDepartures && i + 1 == m_record.notes.size()
                            ? " (further records' departures are only counted)"
                            : ""));
        }
        if (result == MarcReader::Unreadable) {
            ++m_tally.unreadableRecords;
            m_notes.note(where() + ": " + problem + "; going on with the next record");
            m_record.subfields.clear();
            return notReadWhole(item);
        } else if (!m_record.damage.empty()) {
            // Read in part: what could be read safely is checked, its rows
            // say the record is damaged.
            ++m_tally.unreadableRecords;
            m_notes.note(where() + ": damaged (" + quotedBytes(m_record.damage)
                + "); its fields that could be read are checked");
            return notReadWhole(item);
        } else if (m_record.notBibliographic) {
            ++m_tally.notBibliographic;
            m_record.subfields.clear();
        }
    }
    const IssnSubfield &subfield = m_record.subfields[m_next++];
    item->kind = Item::Text;
    item->marcRecord = &m_record;
    item->subfield = &subfield;
    item->raw = subfield.value.data();
    item->rawSize = subfield.value.size();
    // ASCII, as ISSNs nearly always are, is copied into the item's string,
    // which keeps its memory from one subfield to the next: through Qt's
    // decoder it cost a tenth of issn marc's reading (callgrind, 10,000
    // records of bench/compare_marc.py).
    const std::string &value = subfield.value;
    if (!asciiInto(value.data(), value.size(), &item->text))
        item->text = QString::fromUtf8(value.data(), int(value.size()));
    return true;
}
