#include "write/linewriter.h"

#include "write/newcell.h"

#include <cstring>
#include <string>

LineWriter::LineWriter(const Config &config, OutputWriter &out)
    : m_config(config)
    , m_out(out)
{
}

void LineWriter::writeRow(const Item &item, const Answer &answer)
{
    ++m_texts;
    if (!m_config.titleColumns.empty()) {
        writeTitleRow(item, answer);
        return;
    }
    if (m_config.find) {
        writeFoundRows(answer);
        return;
    }
    QByteArray utf8; // the text as read, when it was not read as bytes
    const char *raw = item.raw;
    std::size_t rawSize = item.rawSize;
    if (!raw) {
        utf8 = item.text.toUtf8();
        raw = utf8.constData();
        rawSize = std::size_t(utf8.size());
    }
    const char *word = m_config.withOutcome ? outcomeWord(FixCommand, answer.outcome) : "";
    const std::size_t wordSize = std::strlen(word);
    const std::size_t room
        = 2 * rawSize + answerRoom(answer) + wordSize + utf8Room(answer.detail()) + 16;
    // Written through a pointer of its own (see OutputWriter::reserve()).
    char *out = putEscaped(m_out.reserve(room), raw, rawSize);
    *out++ = '\t';
    out = putAnswer(out, answer);
    if (m_config.withOutcome) {
        *out++ = '\t';
        out = putBytes(out, word, wordSize);
    }
    if (m_config.withDetail) {
        *out++ = '\t';
        out = putUtf8(out, answer.detail());
    }
    // With the register's table: whether the answer is a registered ISSN.
    if (m_config.withRegister) {
        *out++ = '\t';
        if (answer.registered() == Answer::Registered)
            out = putBytes(out, "registered", 10);
        else if (answer.registered() == Answer::NotRegistered)
            out = putBytes(out, "unregistered", 12);
    }
    *out++ = '\n';
    m_out.commit(out);
}

// title --tsv: the text, then title's new columns (run/newcolumns.h).
void LineWriter::writeTitleRow(const Item &item, const Answer &answer)
{
    const QByteArray text = item.text.toUtf8();
    std::string row;
    appendTsvEscaped(&row, text.constData(), std::size_t(text.size()));
    for (std::size_t i = 0; i < m_config.titleColumns.size(); ++i) {
        const std::string field = newCell(m_config.titleColumns[i].value, TitleCommand, answer);
        row += '\t';
        appendTsvEscaped(&row, field.data(), field.size());
    }
    row += '\n';
    m_out.append(row.data(), row.size());
}

// "line, as written, ISSN, valid|invalid" for every number found; for one
// the text says is something else, "passed over: " and what it is.
void LineWriter::writeFoundRows(const Answer &answer)
{
    const std::string line = std::to_string(m_texts);
    for (std::size_t i = 0; i < answer.found().size(); ++i) {
        const FoundNumber &found = answer.found()[i];
        const bool valid = !found.issn.isNull();
        m_out.append(line.data(), line.size());
        m_out.append('\t');
        m_out.appendUtf8(found.written);
        m_out.append('\t');
        m_out.appendUtf8(found.issn);
        m_out.append('\t');
        if (!found.passedAs.isNull()) {
            m_out.append("passed over: ", 13);
            m_out.appendUtf8(found.passedAs);
            m_out.append('\n');
        } else {
            m_out.append(valid ? "valid\n" : "invalid\n", valid ? 6 : 8);
        }
    }
}
