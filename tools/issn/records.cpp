#include "records.h"

namespace {

enum ParseEnd { Complete, InsideQuotes };

// Splits raw into fields; InsideQuotes when a quoted field goes on past the
// end of raw (the record continues on the next line).
ParseEnd parseFields(const std::string &raw, char delimiter, bool quoting, Record *record)
{
    enum State { FieldStart, Unquoted, Quoted, AfterQuote } state = FieldStart;
    record->fields.clear();
    record->wellFormed = true;
    std::string field;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == delimiter && state != Quoted) {
            record->fields.push_back(field);
            field.clear();
            state = FieldStart;
            continue;
        }
        switch (state) {
        case FieldStart:
            if (quoting && c == '"') {
                state = Quoted;
                continue;
            }
            state = Unquoted;
            break;
        case Unquoted:
            if (quoting && c == '"')
                record->wellFormed = false; // a quote inside an unquoted field
            break;
        case Quoted:
            if (c == '"') {
                if (i + 1 < raw.size() && raw[i + 1] == '"') {
                    ++i; // a doubled quote stands for one
                } else {
                    state = AfterQuote;
                    continue;
                }
            }
            break;
        case AfterQuote:
            record->wellFormed = false; // text after the closing quote
            break;
        }
        field += c;
    }
    record->fields.push_back(field);
    return state == Quoted ? InsideQuotes : Complete;
}

} // namespace

RecordReader::RecordReader(LineReader &lines, char delimiter, bool quoting, std::size_t maxRecord)
    : m_lines(lines)
    , m_delimiter(delimiter)
    , m_quoting(quoting)
    , m_maxRecord(maxRecord)
{
}

bool RecordReader::next(Record *record)
{
    const char *data = 0;
    std::size_t size = 0;
    if (!m_lines.next(&data, &size))
        return false;
    record->raw.assign(data, size);
    record->ending = m_lines.lineEnding();
    record->line = ++m_line;
    record->tooLong = false;
    record->unterminated = false;
    bool tooLong = m_lines.lineTooLong();
    while (!tooLong && parseFields(record->raw, m_delimiter, m_quoting, record) == InsideQuotes) {
        // A line break inside quotes belongs to the field.
        if (record->ending.empty() || !m_lines.next(&data, &size)) {
            record->wellFormed = false; // the input ends inside quotes
            record->unterminated = true;
            return true;
        }
        ++m_line;
        record->raw += record->ending;
        record->raw.append(data, size);
        record->ending = m_lines.lineEnding();
        tooLong = m_lines.lineTooLong() || record->raw.size() > m_maxRecord;
    }
    record->tooLong = tooLong;
    if (tooLong) {
        record->fields.clear();
        record->wellFormed = false;
    }
    return true;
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
