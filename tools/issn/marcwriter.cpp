/*
 * Writes the MARC report as TSV: the header row on construction, then at most one row for each
 * write(). The columns that stay the same throughout a record are built once and kept in
 * m_recordColumns; each row is put together from them and the subfield's own columns in one
 * stretch of memory. That stretch is measured before the first byte is put, because the put
 * functions are given no end to stop at.
 */
#include "marcwriter.h"

#include "marcrecords.h"

#include <QtCore/QByteArray>

#include <cstring>
#include <string>
#include <vector>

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
    // A PassThrough item has no subfield, so it must leave before the pointers are followed.
    if (item.kind == Item::PassThrough || (m_onlyProblems && !answer.problem))
        return;
    const MarcRecord &record = *item.marcRecord;
    const IssnSubfield &subfield = *item.subfield;
    // MarcSource fills the same MarcRecord again for each record, so its address alone cannot show
    // that the kept columns are stale; number and input are compared too.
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
        const std::size_t at = m_recordColumns.size();
        const std::string &id = record.controlNumber;
        // Two bytes for each byte of the 001, in case all are escaped, and one for the tab. A
        // plain 001 of 6 bytes takes 13 here and is cut back to 7 below.
        m_recordColumns.resize(at + 2 * id.size() + 1);
        char *const begin = &m_recordColumns[0];
        char *out = putEscaped(begin + at, id.data(), id.size());
        *out++ = '\t';
        m_recordColumns.resize(std::size_t(out - begin));
    }
    const char *word = outcomeWord(FixCommand, answer.outcome);
    const std::size_t wordSize = std::strlen(word);
    static const char damagedSaid[] = "record damaged: ";
    const std::size_t damageSize = record.damage.empty()
        ? 0
        : sizeof damagedSaid - 1 + record.damage.size() + (answer.reason.isEmpty() ? 0 : 2);
    // The 8 covers five tabs, the subfield code and the line feed, with one byte to spare. A
    // column added below must be counted here as well.
    const std::size_t room = m_recordColumns.size() + subfield.tag.size()
        + 2 * subfield.value.size() + utf8Room(answer.text) + wordSize + damageSize
        + utf8Room(answer.reason) + 8;
    // A row too long for the output's room (a value of megabytes) is made
    // aside first.
    std::vector<char> aside;
    char *begin = m_out.reserve(room);
    if (!begin) {
        aside.resize(room);
        begin = aside.data();
    }
    char *out = putBytes(begin, m_recordColumns.data(), m_recordColumns.size());
    out = putBytes(out, subfield.tag.data(), subfield.tag.size());
    *out++ = '\t';
    *out++ = subfield.code;
    *out++ = '\t';
    out = putEscaped(out, subfield.value.data(), subfield.value.size());
    *out++ = '\t';
    out = putUtf8(out, answer.text);
    *out++ = '\t';
    out = putBytes(out, word, wordSize);
    *out++ = '\t';
    if (damageSize) {
        out = putBytes(out, damagedSaid, sizeof damagedSaid - 1);
        out = putBytes(out, record.damage.data(), record.damage.size());
        if (!answer.reason.isEmpty())
            out = putBytes(out, "; ", 2);
    }
    out = putUtf8(out, answer.reason);
    *out++ = '\n';
    // room is at least 8, so aside is empty only when the row stands in the output's own room.
    if (aside.empty())
        m_out.commit(out);
    else
        m_out.append(aside.data(), std::size_t(out - aside.data()));
}
