/*
 * Turns the items of MARC records into rows of tab-separated text. The constructor writes the
 * header at once, beginRecord() builds the columns that a record's rows share, and answer() puts
 * them before each subfield's own. So beginRecord() must have run for a record before its answers
 * come.
 */
#include "marc/marcwriter.h"

#include "marc/marcrecords.h"

#include <QtCore/QByteArray>

#include <cstring>
#include <string>

MarcWriter::MarcWriter(const Config &config, OutputWriter &out)
    : m_out(out)
    , m_onlyProblems(config.onlyProblems)
    , m_withFile(config.withFile)
{
    if (m_withFile)
        m_out.append("file\t", 5);
    const char header[] = "record\t001\ttag\tsubfield\tvalue\tissn\toutcome\treason\n";
    m_out.append(header, sizeof header - 1);
}

void MarcWriter::beginRecord(const Item &item)
{
    // An item without a record leaves the columns of the record before it standing.
    if (!item.marcRecord)
        return;
    const MarcRecord &record = *item.marcRecord;
    m_recordColumns.clear();
    if (m_withFile && item.input) {
        const QByteArray file = item.input->toUtf8();
        appendTsvEscaped(&m_recordColumns, file.constData(), std::size_t(file.size()));
        m_recordColumns += '\t';
    }
    m_recordColumns += std::to_string(record.number);
    m_recordColumns += '\t';
    appendTsvEscaped(&m_recordColumns, record.controlNumber.data(), record.controlNumber.size());
    m_recordColumns += '\t';
}

void MarcWriter::answer(const Item &item, const Answer &answer)
{
    // Stands before the record and subfield are dereferenced; past here both must be set.
    if (m_onlyProblems && !answer.problem())
        return;
    const MarcRecord &record = *item.marcRecord;
    const IssnSubfield &subfield = *item.subfield;
    const char *word = outcomeWord(FixCommand, answer.outcome);
    const std::size_t wordSize = std::strlen(word);
    static const char damagedSaid[] = "record damaged: ";
    const std::size_t damageSize = record.damage.empty()
        ? 0
        : sizeof damagedSaid - 1 + record.damage.size() + (answer.reason().isEmpty() ? 0 : 2);
    // Every column escaped alike: a tag or a damage text read from a broken
    // directory may hold a tab, a line feed or a backslash too.
    const std::size_t room = m_recordColumns.size() + 2 * subfield.tag.size()
        + 2 * subfield.value.size() + answerRoom(answer) + wordSize + 2 * damageSize
        + 2 * utf8Room(answer.reason()) + 8;
    // The row is written straight into the reserved memory with no further bounds checks, so a new
    // column must be added to room too. Its last 8 bytes are five tabs, the line feed and a
    // subfield code that escaping may double.
    char *out = putBytes(m_out.reserve(room), m_recordColumns.data(), m_recordColumns.size());
    out = putEscaped(out, subfield.tag.data(), subfield.tag.size());
    *out++ = '\t';
    out = putEscaped(out, &subfield.code, 1);
    *out++ = '\t';
    out = putEscaped(out, subfield.value.data(), subfield.value.size());
    *out++ = '\t';
    out = putAnswer(out, answer);
    *out++ = '\t';
    out = putBytes(out, word, wordSize);
    *out++ = '\t';
    if (damageSize) {
        out = putBytes(out, damagedSaid, sizeof damagedSaid - 1);
        out = putEscaped(out, record.damage.data(), record.damage.size());
        if (!answer.reason().isEmpty())
            out = putBytes(out, "; ", 2);
    }
    // The reason is first written unescaped, then escaped where it lies, which may lengthen it:
    // hence twice utf8Room() above.
    out = escapedInPlace(out, putUtf8(out, answer.reason()));
    *out++ = '\n';
    m_out.commit(out);
}
