#include "marcwriter.h"

#include "marcrecords.h"

#include <QtCore/QByteArray>

#include <cstring>
#include <string>

MarcWriter::MarcWriter(const Invocation &invocation, OutputWriter &out)
    : m_out(out)
    , m_onlyProblems(invocation.onlyProblems)
    , m_withFile(invocation.inputs.size() > 1)
{
    if (m_withFile)
        m_out.append("file\t", 5);
    const char header[] = "record\t001\ttag\tsubfield\tvalue\tissn\toutcome\treason\n";
    m_out.append(header, sizeof header - 1);
}

void MarcWriter::write(const Item &item, const Answer &answer)
{
    if (item.kind == Item::PassThrough || (m_onlyProblems && !answer.problem))
        return;
    const MarcRecord &record = *item.marcRecord;
    const IssnSubfield &subfield = *item.subfield;
    if (&record != m_record || record.number != m_recordNumber || item.input != m_input) {
        m_record = &record;
        m_recordNumber = record.number;
        m_input = item.input;
        m_recordColumns.clear();
        if (m_withFile && item.input) {
            const QByteArray file = item.input->toUtf8();
            appendTsvEscaped(&m_recordColumns, file.constData(), std::size_t(file.size()));
            m_recordColumns += '\t';
        }
        m_recordColumns += std::to_string(record.number);
        m_recordColumns += '\t';
        appendTsvEscaped(
            &m_recordColumns, record.controlNumber.data(), record.controlNumber.size());
        m_recordColumns += '\t';
    }
    m_out.append(m_recordColumns.data(), m_recordColumns.size());
    m_out.append(subfield.tag.data(), subfield.tag.size());
    m_out.append('\t');
    m_out.append(subfield.code);
    m_out.append('\t');
    m_out.appendEscaped(subfield.value);
    m_out.append('\t');
    m_out.appendUtf8(answer.text);
    m_out.append('\t');
    const char *word = outcomeWord(FixCommand, answer.outcome);
    m_out.append(word, std::strlen(word));
    m_out.append('\t');
    if (!record.damage.empty()) {
        const std::string damaged
            = "record damaged: " + record.damage + (answer.reason.isEmpty() ? "" : "; ");
        m_out.append(damaged.data(), damaged.size());
    }
    m_out.appendUtf8(answer.reason);
    m_out.append('\n');
}
