/*
 * Writes a record's raw bytes, then the new fields, then its line ending, so that nothing already
 * in the record is formatted again. The column's name and the header's width come from the source,
 * so follow() must be called before the first write() of a record that gets new fields.
 */
#include "recordwriter.h"

#include "records.h"
#include "recordsource.h"

RecordWriter::RecordWriter(const Invocation &invocation, OutputWriter &out)
    : m_out(out)
    , m_command(invocation.command)
    , m_delimiter(recordDelimiter(invocation))
    , m_quoting(invocation.format == Invocation::CSVRecords)
    , m_withOutcome(invocation.command == FixCommand)
{
}

void RecordWriter::appendField(const std::string &field)
{
    const std::string written = m_delimiter + recordField(field, m_delimiter, m_quoting);
    m_out.append(written.data(), written.size());
}

void RecordWriter::write(const Item &item, const Answer &answer)
{
    const Record &record = *item.record;
    m_out.append(record.raw.data(), record.raw.size());
    if (item.kind != Item::PassThrough && !record.unterminated) {
        if (item.kind == Item::Header) {
            const std::string &name = m_source->columnName();
            // link's answer is the ISSN-L: issn_l beside issn.
            appendField(name
                + (m_command == LinkCommand ? std::string("_l")
                                            : "_" + std::string(commandName(m_command))));
            if (m_withOutcome)
                appendField(name + "_outcome");
        } else {
            // A short record is padded to the header's width first.
            for (std::size_t i = record.fields.size(); record.wellFormed && i < m_source->width();
                 ++i)
                m_out.append(m_delimiter);
            // The padding above adds bare delimiters and appendField() brings its own: with a
            // header of 4 fields and a record of 2, two delimiters fill it up and the answer
            // becomes field 5.
            appendField(shownText(answer).toUtf8().constData());
            if (m_withOutcome)
                appendField(outcomeWord(m_command, answer.outcome));
        }
    }
    // The record's own line ending; the last record ends as the input does.
    m_out.append(record.ending.data(), record.ending.size());
}
