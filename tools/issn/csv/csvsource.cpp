#include "csv/csvsource.h"
#include "csv/csvitem.h"
#include "stages/newcolumns.h"

#include <QtCore/QByteArray>

#include <algorithm>

#include <cctype>

namespace {

// Records that are not well formed are named on standard error up to this many.
const unsigned long long namedMalformed = 10;

std::string lowered(const std::string &name)
{
    std::string trimmed = name;
    const std::size_t begin = trimmed.find_first_not_of(" \t");
    const std::size_t end = trimmed.find_last_not_of(" \t");
    trimmed = begin == std::string::npos ? std::string() : trimmed.substr(begin, end - begin + 1);
    for (std::size_t i = 0; i < trimmed.size(); ++i)
        trimmed[i] = char(std::tolower(static_cast<unsigned char>(trimmed[i])));
    return trimmed;
}

// "'title', 'issn', 'eissn'"
std::string listed(const std::vector<std::string> &names)
{
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i ? ", '" : "'") + names[i] + "'";
    return list;
}

std::string shownDelimiter(char c)
{
    return c == '\t' ? std::string("a tab") : "'" + std::string(1, c) + "'";
}

// CSV's quotes, or a spreadsheet's in tab-separated text; none with
// --no-quotes.
Quoting recordQuoting(const Invocation &invocation)
{
    if (invocation.noQuotes)
        return Quoting::None;
    return invocation.format == Invocation::CSVRecords ? Quoting::Csv : Quoting::Spreadsheet;
}

} // namespace

CsvSource::CsvSource(int fd, const QString &input, const Invocation &invocation, OutputWriter &out,
    Tally &tally, Notes &notes, CsvLayout &layout)
    : m_records(fd, &out, recordDelimiter(invocation), recordQuoting(invocation),
        std::size_t(invocation.maxLineBytes), invocation.encoding.toLatin1().constData())
    , m_input(input)
    , m_invocation(invocation)
    , m_tally(tally)
    , m_notes(notes)
    , m_layout(layout)
    , m_decoder(tally, notes,
          invocation.encoding.isEmpty()
              ? "; if the file is in another encoding, give it: --encoding windows-1252, ..."
              : "")
    , m_header(!invocation.noHeader)
{
    m_tally.records = true;
    // Without a header the columns are numbers from the start.
    if (invocation.noHeader) {
        std::size_t last = 0;
        for (int i = 0; i < invocation.columns.size(); ++i)
            last = std::max(last, std::size_t(invocation.columns.at(i).toInt()));
        m_records.keepFields(last);
    }
}

// Of the records after the header, only the fields up to the last one
// answered are kept.
void CsvSource::keepAnsweredFields()
{
    std::size_t last = 0;
    for (std::size_t i = 0; i < m_layout.columns.size(); ++i)
        last = std::max(last, m_layout.columns[i] + 1);
    // title reads a record's ISSN, publisher and year columns besides.
    if (m_invocation.command == TitleCommand)
        last = std::max(last, m_layout.width);
    m_records.keepFields(last);
}

bool CsvSource::next(Item *item)
{
    item->text.clear();
    if (m_nextCell < m_layout.columns.size() && m_nextCell > 0) {
        handCell(item);
        return true;
    }
    return !m_fatal && readRecord(item);
}

bool CsvSource::readRecord(Item *item)
{
    for (;;) {
        if (!m_records.next(&m_record)) {
            if (!m_readAny && !m_records.error())
                sayEmpty();
            return false;
        }
        const bool first = !m_readAny;
        m_readAny = true;
        // A byte order mark alone holds no record, as an empty file holds none.
        if (first && m_record.ending.empty() && m_record.raw == "\xef\xbb\xbf") {
            sayEmpty();
            return false;
        }
        if (!m_layout.known)
            m_layout.encoding = m_records.encoding();
        startCsvItem(m_record, item);
        item->layout = &m_layout;
        m_nextCell = 0;
        // Bytes that are not UTF-8 anywhere in a record are said, with the
        // hint of --encoding, whether or not a cell answered holds them; of
        // the header once its columns are found (a column not found says
        // it); decoded records are UTF-8.
        if (m_records.encoding().empty() && !m_record.piece && !m_record.tooLong && !m_header)
            m_decoder.checkRecord(m_record.raw.data(), m_record.raw.size(), m_input, m_record.line);
        if (m_record.piece) {
            // Part of a record past the limit: written as it comes.
            if (m_header) {
                m_notes.error(Notes::place(m_input, 0) + ": the header is longer than --max-line ("
                    + std::to_string(m_invocation.maxLineBytes) + " bytes)");
                m_fatal = true;
                return false;
            }
            item->kind = Item::PassThrough;
            return true;
        }
        if (m_header) {
            m_header = false;
            if (!takeHeader())
                return false;
            if (m_records.encoding().empty() && !m_record.tooLong)
                m_decoder.checkRecord(
                    m_record.raw.data(), m_record.raw.size(), m_input, m_record.line);
            keepAnsweredFields();
            if (!m_layout.known) {
                m_layout.known = true;
                item->kind = Item::Header;
                return true;
            }
            continue; // the header the first input wrote already
        }
        if (!m_layout.known) {
            // --no-header: the columns are numbers.
            m_layout.known = true;
            for (int i = 0; i < m_invocation.columns.size(); ++i)
                m_layout.columns.push_back(std::size_t(m_invocation.columns.at(i).toInt() - 1));
            nameNewColumns();
        }

        // A blank line holds no record: it is written back as it is.
        if (m_record.raw.empty() && !m_record.tooLong && m_record.ending.size()) {
            item->kind = Item::PassThrough;
            return true;
        }
        item->note = recordNote();
        m_answerable = !m_record.tooLong && !m_record.unterminated && m_record.undecoded.empty();
        handCell(item);
        return true;
    }
}

void CsvSource::handCell(Item *item)
{
    const std::size_t cell = m_nextCell++;
    item->cell = cell;
    item->firstCell = cell == 0;
    item->lastCell = m_nextCell == m_layout.columns.size();
    const std::size_t column = m_layout.columns[cell];
    if (!m_answerable) {
        item->kind = Item::NoAnswer;
        return;
    }
    item->kind = Item::Text;
    // A column a short record lacks is an empty cell, as a spreadsheet
    // reads it.
    if (column >= m_record.fields.size())
        return;
    const std::string &field = m_record.fields[column];
    m_decoder.decodeChecked(field.data(), field.size(), &item->text);
}

void CsvSource::sayEmpty()
{
    m_notes.note(Notes::place(m_input, 0) + ": empty, no records");
}

// What is said of a record that is not as the header has it, each kind
// counted: the first few named, the rest only counted.
std::string CsvSource::recordNote()
{
    const unsigned long long before = m_tally.malformed + m_tally.tooLong + m_tally.longer
        + m_tally.strayQuotes + m_tally.padded + m_tally.undecoded;
    std::string note;
    if (!m_record.undecoded.empty()) {
        ++m_tally.undecoded;
        note = undecodedNote(m_record.undecoded.front(), m_records.encoding())
            + "; passed through as read, with empty answers";
    } else if (m_record.tooLong) {
        ++m_tally.tooLong;
        note = "record longer than --max-line (" + std::to_string(m_invocation.maxLineBytes)
            + " bytes); passed through whole, with empty answers";
    } else if (m_record.unterminated) {
        ++m_tally.malformed;
        note = "record not well formed (a quote still open at the end); passed through as it "
               "is, without an answer";
    } else {
        if (m_record.strayQuote) {
            ++m_tally.strayQuotes;
            note = "a stray quote, read as written";
        }
        if (m_layout.width && m_record.fieldCount > m_layout.width) {
            ++m_tally.longer;
            note += (note.empty() ? "" : "; ") + std::string("record longer than the header (")
                + std::to_string(m_record.fieldCount) + " fields of "
                + std::to_string(m_layout.width) + "); answered, the new columns after its last";
        } else if (m_layout.width && m_record.fieldCount < m_layout.width) {
            ++m_tally.padded;
            note += (note.empty() ? "" : "; ") + std::string("record shorter than the header (")
                + std::to_string(m_record.fieldCount)
                + (m_record.fieldCount == 1 ? " field of " : " fields of ")
                + std::to_string(m_layout.width) + "); the columns it lacks answered as empty";
        }
    }
    if (note.empty() || before >= namedMalformed)
        return std::string();
    return note + (before + 1 == namedMalformed ? " (further such records are only counted)" : "");
}

// The header of a later input must be the first one's: one output holds
// one header.
bool CsvSource::takeHeader()
{
    if (!m_layout.known) {
        m_layout.names = m_record.fields;
        m_layout.width = m_layout.names.size();
        return chooseColumns() && nameNewColumns();
    }
    if (m_record.fields == m_layout.names)
        return true;
    ++m_tally.unreadableInputs;
    m_notes.error(Notes::place(m_input, 0) + ": its header (" + listed(m_record.fields)
        + ") is not the first input's (" + listed(m_layout.names) + "); not read");
    return false;
}

// The new columns' names: NAME_fix, NAME_outcome (fix), NAME_reason and
// NAME_candidates (--reasons) for every column answered, NAME its --name
// or its header's name. A name the header holds already, or one written
// twice, would make the output's columns impossible to choose by name.
bool CsvSource::nameNewColumns()
{
    const CommandKind command = m_invocation.command;
    std::vector<std::string> suffixes;
    const std::vector<NewColumn> columns = newColumns(command, m_invocation.reasons);
    for (std::size_t i = 0; i < columns.size(); ++i)
        suffixes.push_back(columns[i].suffix);
    m_layout.newPerColumn = suffixes.size();
    std::vector<std::string> columnNames;
    for (std::size_t i = 0; i < m_layout.columns.size(); ++i) {
        const std::size_t column = m_layout.columns[i];
        std::string name = int(i) < m_invocation.names.size()
            ? std::string(m_invocation.names.at(int(i)).toUtf8().constData())
            : column < m_layout.names.size() ? m_layout.names[column]
                                             : "column" + std::to_string(column + 1);
        columnNames.push_back(m_layout.names.empty() ? std::to_string(column + 1) : name);
        for (std::size_t s = 0; s < suffixes.size(); ++s)
            m_layout.newNames.push_back(name + suffixes[s]);
    }
    m_tally.setColumns(columnNames);
    if (m_layout.names.empty())
        return true; // no header is written
    for (std::size_t i = 0; i < m_layout.newNames.size(); ++i) {
        const std::string &name = m_layout.newNames[i];
        bool clash = false;
        for (std::size_t j = 0; j < m_layout.names.size() && !clash; ++j)
            clash = m_layout.names[j] == name;
        for (std::size_t j = 0; j < i && !clash; ++j)
            clash = m_layout.newNames[j] == name;
        if (clash) {
            m_notes.error(Notes::place(m_input, 0) + ": the header holds a column '" + name
                + "' already: give --name NAME to name the new columns (NAME"
                + suffixes[i % suffixes.size()] + ")");
            m_fatal = true;
            return false;
        }
    }
    return true;
}

// The columns the answers are for, from the header's names: by name first,
// then by number. What cannot be answered is a usage error that says what
// the header holds.
bool CsvSource::chooseColumns()
{
    const std::vector<std::string> &names = m_layout.names;
    const std::string where = Notes::place(m_input, 0) + ": ";
    // UTF-16 without its byte order mark: a NUL byte beside every ASCII
    // character, which no header's names hold. Read as bytes, its columns
    // are not those the header names.
    if (m_invocation.encoding.isEmpty() && m_record.raw.find('\0') != std::string::npos) {
        m_notes.error(where
            + "the header holds NUL bytes, as text in UTF-16 without its byte order mark does: "
              "give --encoding UTF-16LE (or UTF-16BE)");
        m_fatal = true;
        return false;
    }
    for (int c = 0; c < m_invocation.columns.size(); ++c) {
        const QString &given = m_invocation.columns.at(c);
        const std::string wanted = given.toUtf8().constData();
        std::vector<std::size_t> matches;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == wanted)
                matches.push_back(i);
        }
        bool number = false;
        const int index = given.toInt(&number);
        if (matches.size() > 1) {
            std::string columns;
            for (std::size_t i = 0; i < matches.size(); ++i)
                columns += (i ? (i + 1 == matches.size() ? " and " : ", ") : "")
                    + std::to_string(matches[i] + 1);
            m_notes.error(where + "the header names column '" + wanted + "' "
                + std::to_string(matches.size()) + " times (columns " + columns
                + "); give the column by number");
            m_fatal = true;
            return false;
        }
        std::size_t column;
        if (matches.size() == 1) {
            column = matches[0];
        } else if (number && index >= 1 && std::size_t(index) <= names.size()) {
            column = std::size_t(index - 1);
        } else {
            missingColumn(wanted, number);
            return false;
        }
        for (std::size_t i = 0; i < m_layout.columns.size(); ++i) {
            if (m_layout.columns[i] == column) {
                m_notes.error(where + "--column '" + wanted + "' names column "
                    + std::to_string(column + 1) + " again");
                m_fatal = true;
                return false;
            }
        }
        m_layout.columns.push_back(column);
    }
    return true;
}

void CsvSource::missingColumn(const std::string &wanted, bool number)
{
    const std::vector<std::string> &names = m_layout.names;
    const std::string where = Notes::place(m_input, 0) + ": ";
    // The delimiter may be the wrong one: a header of one field that
    // holds another common delimiter says which.
    const char delimiter = recordDelimiter(m_invocation);
    if (names.size() == 1) {
        const char others[] = { ';', '\t', '|', ',' };
        for (std::size_t i = 0; i < sizeof others; ++i) {
            if (others[i] != delimiter && names[0].find(others[i]) != std::string::npos) {
                m_notes.error(where + "the header holds no " + shownDelimiter(delimiter) + " but "
                    + shownDelimiter(others[i]) + ": give --delimiter '"
                    + (others[i] == '\t' ? std::string("\\t") : std::string(1, others[i])) + "'");
                break;
            }
        }
    }
    std::string message = number
        ? "no column " + wanted + ": the header has " + std::to_string(names.size())
            + (names.size() == 1 ? " column: " : " columns: ") + listed(names)
        : "no column '" + wanted + "' in the header, which holds " + listed(names);
    for (std::size_t i = 0; i < names.size() && !number; ++i) {
        if (lowered(names[i]) == lowered(wanted)) {
            message += "; did you mean '" + names[i] + "'?";
            break;
        }
    }
    if (m_invocation.encoding.isEmpty() && !isUtf8(m_record.raw.data(), m_record.raw.size()))
        message += "; the header is not UTF-8: if the file is in another encoding, give it: "
                   "--encoding windows-1252, ...";
    m_notes.error(where + message);
    m_fatal = true;
}
