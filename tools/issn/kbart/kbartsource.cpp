#include "kbart/kbartsource.h"
#include "csv/csvitem.h"

#include "io/utf8.h"

#include <QtCore/QFileInfo>

#include <cstring>

namespace {

// Rows that are not UTF-8 are named on standard error up to this many.
const unsigned long long namedNotUtf8 = 3;

bool blank(const KbartField &field)
{
    for (std::size_t i = 0; i < field.size; ++i) {
        if (field.data[i] != ' ')
            return false;
    }
    return true;
}

} // namespace

KbartSource::KbartSource(int fd, const QString &input, const Invocation &invocation,
    OutputWriter &out, Tally &tally, Notes &notes)
    : m_records(fd, &out, '\t', Quoting::None, std::size_t(invocation.maxLineBytes))
    , m_input(input)
    , m_invocation(invocation)
    , m_tally(tally)
    , m_notes(notes)
    , m_decoder(tally, notes)
{
    m_tally.records = true;
    m_tally.setColumns(std::vector<std::string>(kbartCellNames, kbartCellNames + KbartCellCount));
    m_row.record = &m_record;
    m_row.columns = &m_columns;
    // Knowledge bases take a provider's lists by their names: a name of
    // another form is said, but read all the same.
    const std::string name = QFileInfo(input).fileName().toUtf8().constData();
    if (input != QLatin1String("standard input") && !isKbartFileName(name))
        m_notes.note(Notes::place(input, 0) + ": the file name is not of the practice's form "
            + kbartFileNameForm + " (a note, not an error)");
}

bool KbartSource::next(Item *item)
{
    item->text.clear();
    if (m_onlinePending) {
        m_onlinePending = false;
        handCell(item, KbartOnlineCell);
        return true;
    }
    return readRow(item);
}

bool KbartSource::readRow(Item *item)
{
    if (!m_records.next(&m_record)) {
        if (m_header && !m_records.error()) {
            ++m_tally.unreadableInputs;
            m_notes.error(Notes::place(m_input, 0) + ": empty, not a title list (no header row)");
        }
        return false;
    }
    startCsvItem(m_record, item);
    item->kbartRow = &m_row;
    m_row.headerFindings = 0;
    if (m_record.piece || m_record.tooLong) {
        // Past --max-line: written as it comes, not read.
        if (m_header) {
            ++m_tally.unreadableInputs;
            m_notes.error(Notes::place(m_input, 0) + ": the header is longer than --max-line ("
                + std::to_string(m_invocation.maxLineBytes) + " bytes); not read");
            return false;
        }
        if (!m_record.piece)
            ++m_tally.tooLong;
        item->kind = Item::PassThrough;
        if (!m_record.piece)
            item->note = "row longer than --max-line (" + std::to_string(m_invocation.maxLineBytes)
                + " bytes); passed through unread";
        return true;
    }
    if (m_header) {
        if (m_records.encoding().empty() && !isUtf8(m_record.raw.data(), m_record.raw.size()))
            readHeaderAsWindows1252(item);
        return takeHeader(item);
    }
    // A blank line holds no title: written back as it is.
    if (m_record.raw.empty()) {
        item->kind = Item::PassThrough;
        return true;
    }
    // A row of UTF-16 that does not decode is read with U+FFFD for the unit.
    if (!m_record.undecoded.empty())
        item->note = undecodedNote(m_record.undecoded.front(), m_records.encoding())
            + "; read with U+FFFD for it";
    if (m_records.encoding().empty() && !isUtf8(m_record.raw.data(), m_record.raw.size()))
        readAsWindows1252(item);
    findFields();
    const KbartField &type = m_row.fields[KbartTypeField];
    m_row.publication = kbartPublication(type.data, type.size);
    handCell(item, KbartPrintCell);
    m_onlinePending = true;
    return true;
}

// A row that is not UTF-8 is of a list saved in Windows-1252 nearly always
// (a spreadsheet's "Text (Tab delimited)"): its titles are read so, said,
// and with --fix written in UTF-8, as the practice asks.
void KbartSource::readAsWindows1252(Item *item)
{
    m_record.raw = strayBytesAsWindows1252(m_record.raw);
    startCsvItem(m_record, item);
    item->kbartRow = &m_row;
    if (m_tally.notUtf8++ < namedNotUtf8)
        item->note = "not UTF-8: read as Windows-1252; the practice asks for UTF-8"
            + std::string(m_invocation.fixPath.isNull() ? "" : ", in which --fix writes it")
            + (m_tally.notUtf8 == namedNotUtf8 ? " (further such rows are only counted)" : "");
}

// A header that is not UTF-8 is of such a list too: read and written in
// UTF-8 like its rows, so that a mended list is of one encoding throughout.
void KbartSource::readHeaderAsWindows1252(Item *item)
{
    // A UTF-8 byte order mark before it, being UTF-8, stays one.
    m_record.raw = strayBytesAsWindows1252(m_record.raw);
    for (std::size_t i = 0; i < m_record.fields.size(); ++i)
        m_record.fields[i] = strayBytesAsWindows1252(m_record.fields[i]);
    startCsvItem(m_record, item);
    item->kbartRow = &m_row;
    m_notes.note(Notes::place(m_input, m_record.line)
        + ": the header is not UTF-8: read as Windows-1252; the practice asks for UTF-8"
        + (m_invocation.fixPath.isNull() ? "" : ", in which --fix writes it"));
}

bool KbartSource::takeHeader(Item *item)
{
    m_header = false;
    m_headerFindings.clear();
    m_columns = readKbartHeader(m_record.fields, &m_headerFindings);
    if (m_columns.print < 0 && m_columns.online < 0) {
        ++m_tally.unreadableInputs;
        m_notes.error(Notes::place(m_input, 0)
            + ": the header names neither print_identifier nor online_identifier; is it a KBART "
              "title list (tab-separated, a header row first)?");
        return false;
    }
    if (!m_records.encoding().empty())
        m_notes.note(Notes::place(m_input, 0) + ": " + m_records.encoding()
            + " (its byte order mark says so), read as such; the practice asks for UTF-8"
            + (m_invocation.fixPath.isNull() ? "" : ", in which --fix writes it"));
    m_row.width = m_record.fieldCount;
    m_row.headerFindings = &m_headerFindings;
    for (int i = 0; i < KbartFieldCount; ++i)
        m_row.fields[i] = KbartField();
    m_wanted.assign(std::size_t(m_columns.fieldsUsed()), KbartFieldCount);
    // The header's place of each field a check reads, by the field.
    int columns[KbartFieldCount];
    columns[KbartTitleField] = m_columns.title;
    columns[KbartPrintField] = m_columns.print;
    columns[KbartOnlineField] = m_columns.online;
    columns[KbartFirstDateField] = m_columns.firstDate;
    columns[KbartLastDateField] = m_columns.lastDate;
    columns[KbartTypeField] = m_columns.publicationType;
    for (int i = 0; i < KbartFieldCount; ++i) {
        if (columns[i] >= 0)
            m_wanted[std::size_t(columns[i])] = KbartFieldKind(i);
    }
    // The fields of a row are found in its bytes (findFields()), not kept
    // one string each: a list of 25 columns would copy 17 of them for the
    // six a check reads.
    m_records.keepFields(0);
    item->kind = Item::Header;
    return true;
}

// Where the fields a check reads stand in the row's bytes: between tabs,
// as KBART has no quoting.
void KbartSource::findFields()
{
    for (int i = 0; i < KbartFieldCount; ++i)
        m_row.fields[i] = KbartField();
    const char *const begin = m_record.raw.data();
    const char *const end = begin + m_record.raw.size();
    const char *at = begin;
    for (std::size_t column = 0; column < m_wanted.size(); ++column) {
        const char *tab = static_cast<const char *>(std::memchr(at, '\t', std::size_t(end - at)));
        const char *fieldEnd = tab ? tab : end;
        if (m_wanted[column] != KbartFieldCount) {
            KbartField &field = m_row.fields[m_wanted[column]];
            field.data = at;
            field.size = std::size_t(fieldEnd - at);
        }
        if (!tab)
            break;
        at = tab + 1;
    }
}

void KbartSource::handCell(Item *item, KbartCell cell)
{
    item->cell = cell;
    item->firstCell = cell == KbartPrintCell;
    item->lastCell = cell == KbartOnlineCell;
    const KbartField &value = m_row.fields[kbartFieldOf(cell)];
    if (!value.data || blank(value)) {
        item->kind = Item::NoAnswer;
        return;
    }
    item->kind = Item::Text;
    m_decoder.decode(value.data, value.size, m_input, m_record.line, &item->text);
}
