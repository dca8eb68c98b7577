#include "csv/csvwriter.h"

#include "csv/csvrecords.h"
#include "io/utf8.h"
#include "write/newcell.h"

#include <cstring>

CsvWriter::CsvWriter(const Config &config, OutputWriter &out)
    : m_out(out)
    , m_command(config.command)
    , m_delimiter(config.delimiter)
    , m_quoting(config.quoting)
    , m_newColumns(config.newColumns)
{
}

// A unit its encoding does not decode goes back as it came, past the
// encoder, in place of the U+FFFD that stands for it.
void CsvWriter::appendUndecoded(const CsvRecord &record)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < record.undecoded.size(); ++i) {
        const UndecodedUnit &unit = record.undecoded[i];
        m_out.append(record.raw.data() + from, unit.at - from);
        m_out.appendVerbatim(unit.bytes.data(), unit.bytes.size());
        from = unit.at + 3;
    }
    m_out.append(record.raw.data() + from, record.raw.size() - from);
}

void CsvWriter::appendField(const std::string &field)
{
    const std::string written = m_delimiter + recordField(field, m_delimiter, m_quoting);
    m_out.append(written.data(), written.size());
}

void CsvWriter::beginRecord(const Item &item)
{
    const CsvRecord &record = *item.record;
    const CsvLayout &layout = *item.layout;
    // Records go back in the encoding they came in.
    if (!m_encodingChosen) {
        m_encodingChosen = true;
        if (!layout.encoding.empty())
            m_out.encodeAs(layout.encoding);
    }
    if (*m_owedEnding) {
        m_out.append(m_owedEnding, std::strlen(m_owedEnding));
        m_owedEnding = "";
    }
    m_endingAtInputEnd = record.usualEnding;
    m_cells.clear();
}

// A cell's new fields, in the order of the header's new names.
void CsvWriter::answer(const Item &, const Answer &answer)
{
    for (std::size_t i = 0; i < m_newColumns.size(); ++i)
        m_cells.push_back(newCell(m_newColumns[i].value, m_command, answer));
}

void CsvWriter::endRecord(const Item &item, const RecordEnd &)
{
    const CsvRecord &record = *item.record;
    const CsvLayout &layout = *item.layout;
    if (item.kind == Item::Header) {
        appendRaw(record);
        for (std::size_t i = 0; i < layout.newNames.size(); ++i)
            appendField(layout.newNames[i]);
        m_out.append(record.ending.data(), record.ending.size());
        return;
    }
    if (item.kind == Item::PassThrough) {
        appendRaw(record);
        m_out.append(record.ending.data(), record.ending.size());
        return;
    }
    appendRaw(record);
    // Inside an open quote, whatever is appended would belong to the field.
    if (!record.unterminated) {
        // A short record is padded to the header's width first.
        for (std::size_t i = record.fieldCount; i < layout.width; ++i)
            m_out.append(m_delimiter);
        // Past --max-line, or not decoded, nothing was asked: every new
        // field stays empty.
        const bool asked = !record.tooLong && record.undecoded.empty();
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            appendField(asked ? m_cells[i] : std::string());
    }
    // The record's own line ending; the last record ends as the input does.
    m_out.append(record.ending.data(), record.ending.size());
}

void CsvWriter::finish(const QString &)
{
    // An input that wrote nothing (a later input's header alone) leaves
    // what is owed as it was.
    if (*m_endingAtInputEnd)
        m_owedEnding = m_endingAtInputEnd;
    m_endingAtInputEnd = "";
}
