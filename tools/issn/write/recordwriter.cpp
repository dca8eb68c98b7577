#include "write/recordwriter.h"

#include "io/records.h"
#include "io/utf8.h"

#include <cstring>

RecordWriter::RecordWriter(const Invocation &invocation, OutputWriter &out)
    : m_out(out)
    , m_command(invocation.command)
    , m_delimiter(recordDelimiter(invocation))
    , m_quoting(invocation.format == Invocation::CSVRecords && !invocation.noQuotes)
    , m_withOutcome(invocation.command == FixCommand)
    , m_withReasons(invocation.reasons)
{
}

// A unit its encoding does not decode goes back as it came, past the
// encoder, in place of the U+FFFD that stands for it.
void RecordWriter::appendUndecoded(const Record &record)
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

void RecordWriter::appendField(const std::string &field)
{
    const std::string written = m_delimiter + recordField(field, m_delimiter, m_quoting);
    m_out.append(written.data(), written.size());
}

// A cell's new fields, in the order of the header's new names.
void RecordWriter::keepCell(const Item &item, const Answer &answer)
{
    if (item.cell == 0)
        m_cells.clear();
    if (m_command == TitleCommand) {
        keepTitleCell(answer);
        return;
    }
    m_cells.push_back(utf8(shownText(answer)));
    if (m_withOutcome)
        m_cells.push_back(outcomeWord(m_command, answer.outcome));
    if (m_withReasons) {
        m_cells.push_back(utf8(answer.reason()));
        // Candidates of an ambiguous text, the ISSNs of one with several.
        const bool candidates = answer.outcome == Ambiguous || answer.outcome == Several;
        m_cells.push_back(candidates
                ? utf8(answer.detail().split(QLatin1Char(' ')).join(QLatin1String("; ")))
                : std::string());
    }
}

// title: NAME_issn, NAME_title, NAME_score, NAME_outcome; with --reasons
// NAME_candidates and NAME_reason.
void RecordWriter::keepTitleCell(const Answer &answer)
{
    m_cells.push_back(utf8(answer.text));
    m_cells.push_back(utf8(answer.title()));
    m_cells.push_back(answer.score() < 0 ? std::string() : std::to_string(answer.score()));
    m_cells.push_back(outcomeWord(m_command, answer.outcome));
    if (m_withReasons) {
        m_cells.push_back(utf8(answer.candidates()));
        m_cells.push_back(utf8(answer.reason()));
    }
}

void RecordWriter::write(const Item &item, const Answer &answer)
{
    const Record &record = *item.record;
    const RecordLayout &layout = *item.layout;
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
    keepCell(item, answer);
    if (!item.lastCell)
        return;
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

void RecordWriter::endInput(const QString &)
{
    // An input that wrote nothing (a later input's header alone) leaves
    // what is owed as it was.
    if (*m_endingAtInputEnd)
        m_owedEnding = m_endingAtInputEnd;
    m_endingAtInputEnd = "";
}
