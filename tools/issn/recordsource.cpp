/*
 * Turns an input of CSV or TSV records into items for the pipeline, one field of a record being
 * the text to answer. The first record, unless --no-header is given, goes through chooseColumn(),
 * which settles the column, the width and the column's name; later records are measured against
 * that width and the chosen field is decoded to text. An item points into m_record, which the next
 * call overwrites, so it must be used before next() is called again. A header that cannot be used
 * sets m_fatal, and next() gives nothing after that.
 */
#include "recordsource.h"

#include <QtCore/QByteArray>

#include <cctype>

namespace {

// Records that are not well formed are named on standard error up to this many.
const unsigned long long namedMalformed = 10;

std::string lowered(const std::string &name)
{
    std::string trimmed = name;
    const std::size_t begin = trimmed.find_first_not_of(" \t");
    const std::size_t end = trimmed.find_last_not_of(" \t");
    // A name of blanks alone must become empty here: substr() from npos would throw.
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

} // namespace

char recordDelimiter(const Invocation &invocation)
{
    if (invocation.delimiter)
        return invocation.delimiter;
    return invocation.format == Invocation::CSVRecords ? ',' : '\t';
}

// m_records reads through m_lines, so m_lines must stay declared before it in the class. The
// invocation, tally and notes are held by reference and must outlive the reader.
RecordSource::RecordSource(int fd, const QString &input, const Invocation &invocation,
    OutputWriter &out, Tally &tally, Notes &notes)
    : m_lines(fd, &out, std::size_t(invocation.maxLineBytes))
    , m_records(m_lines, recordDelimiter(invocation), invocation.format == Invocation::CSVRecords,
          std::size_t(invocation.maxLineBytes))
    , m_input(input)
    , m_invocation(invocation)
    , m_tally(tally)
    , m_notes(notes)
    , m_decoder(tally, notes)
    , m_header(!invocation.noHeader)
{
    // Without a header, a column number counted from 1 becomes an index from 0 (3 gives 2), and
    // m_width stays 0, which turns off the width checks and the padding.
    m_tally.records = true;
    if (invocation.noHeader)
        m_column = std::size_t(invocation.column.toInt() - 1);
}

bool RecordSource::next(Item *item)
{
    if (m_fatal || !m_records.next(&m_record))
        return false;
    item->record = &m_record;
    item->line = m_record.line;
    item->raw = m_record.raw.data();
    item->rawSize = m_record.raw.size();
    item->text.clear();
    item->note.clear();
    // This comes before the blank-line test, so the first record is taken as the header even when
    // it is blank.
    if (m_header) {
        m_header = false;
        if (!chooseColumn(m_record))
            return false;
        item->kind = Item::Header;
        return true;
    }
    // A blank line holds no record: it is written back as it is.
    if (m_record.raw.empty() && m_record.wellFormed) {
        item->kind = Item::PassThrough;
        return true;
    }
    // With a header of 3 fields, a record of 4 is noted as malformed and gets no answer; one of 2
    // is counted as padded and still answered if it reaches the column. malformed() clears
    // wellFormed, which the next test reads.
    if (m_record.wellFormed && m_width && m_record.fields.size() > m_width)
        item->note = malformed(m_record, "more fields than the header");
    else if (!m_record.wellFormed)
        item->note = malformed(m_record, 0);
    else if (m_width && m_record.fields.size() < m_width)
        ++m_tally.padded;
    if (!m_record.wellFormed || m_column >= m_record.fields.size()) {
        item->kind = Item::NoAnswer;
        return true;
    }
    item->kind = Item::Text;
    const std::string &field = m_record.fields[m_column];
    m_decoder.decode(field.data(), field.size(), m_input, m_record.line, &item->text);
    return true;
}

// What is said of a record that is not well formed: the first few are
// named, the rest only counted.
std::string RecordSource::malformed(const Record &record, const char *why)
{
    // Both callers pass m_record itself; the cleared flag also keeps the writer from padding the
    // record.
    m_record.wellFormed = false;
    // The count goes up for the silent ones too; the tenth record is the last one described.
    if (m_tally.malformed++ >= namedMalformed)
        return std::string();
    if (record.tooLong)
        return "record longer than --max-line; written with an empty answer, without its "
               "over-long lines";
    if (record.unterminated)
        return "record not well formed (a quote still open at the end); passed through as it "
               "is, without an answer";
    return std::string("record not well formed") + (why ? std::string(" (") + why + ")" : "")
        + "; passed through with an empty answer";
}

// The column the answers are for, from the header's names: by name first,
// then by number. What cannot be answered is a usage error that says what
// the header holds.
bool RecordSource::chooseColumn(const Record &header)
{
    // The mark is cut from this copy only; the record's raw bytes keep it and are written back.
    std::vector<std::string> names = header.fields;
    // A byte order mark belongs to the file, not to the first name.
    if (!names.empty() && names[0].compare(0, 3, "\xef\xbb\xbf") == 0)
        names[0].erase(0, 3);
    m_width = names.size();
    const std::string wanted = m_invocation.column.toUtf8().constData();
    const std::string where = Notes::place(m_input, 0) + ": ";

    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted)
            matches.push_back(i);
    }
    bool number = false;
    const int index = m_invocation.column.toInt(&number);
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
    if (matches.size() == 1) {
        // A name wins over a number: --column 2 takes a column headed '2' wherever it stands, and
        // the second column only when no name matches.
        m_column = matches[0];
    } else if (number && index >= 1 && std::size_t(index) <= names.size()) {
        m_column = std::size_t(index - 1);
    } else {
        // The delimiter may be the wrong one: a header of one field that
        // holds another common delimiter says which.
        const char delimiter = recordDelimiter(m_invocation);
        if (names.size() == 1) {
            const char others[] = { ';', '\t', '|', ',' };
            for (std::size_t i = 0; i < sizeof others; ++i) {
                if (others[i] != delimiter && names[0].find(others[i]) != std::string::npos) {
                    // Said in addition to the error below; a tab is spelled \t, as takeDelimiter()
                    // reads it.
                    m_notes.error(where + "the header holds no " + shownDelimiter(delimiter)
                        + " but " + shownDelimiter(others[i]) + ": give --delimiter '"
                        + (others[i] == '\t' ? std::string("\\t") : std::string(1, others[i]))
                        + "'");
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
        m_notes.error(where + message);
        m_fatal = true;
        return false;
    }
    m_columnName = m_column < names.size() ? names[m_column] : "column";
    return true;
}
