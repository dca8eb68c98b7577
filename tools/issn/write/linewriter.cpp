#include "write/linewriter.h"

#include <cstring>
#include <string>

LineWriter::LineWriter(const Invocation &invocation, OutputWriter &out)
    : m_invocation(invocation)
    , m_out(out)
    , m_withOutcome(
          invocation.tsv && (invocation.command == FixCommand || invocation.command == LinkCommand))
    , m_withRegister(invocation.tsv && !invocation.tablePath.isNull()
          && (invocation.command == FixCommand || invocation.command == CheckCommand))
    , m_withDetail(invocation.tsv
          && (invocation.command == FromEanCommand || invocation.command == FixCommand))
{
}

void LineWriter::writeRow(const Item &item, const Answer &answer)
{
    ++m_texts;
    if (m_invocation.command == TitleCommand && m_invocation.tsv) {
        writeTitleRow(item, answer);
        return;
    }
    if (m_invocation.command == FindCommand) {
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
    const char *word = m_withOutcome ? outcomeWord(FixCommand, answer.outcome) : "";
    const std::size_t wordSize = std::strlen(word);
    const std::size_t room
        = 2 * rawSize + answerRoom(answer) + wordSize + utf8Room(answer.detail()) + 16;
    // Written through a pointer of its own (see OutputWriter::reserve()).
    char *out = putEscaped(m_out.reserve(room), raw, rawSize);
    *out++ = '\t';
    out = putAnswer(out, answer);
    if (m_withOutcome) {
        *out++ = '\t';
        out = putBytes(out, word, wordSize);
    }
    if (m_withDetail) {
        *out++ = '\t';
        out = putUtf8(out, answer.detail());
    }
    // With the register's table: whether the answer is a registered ISSN.
    if (m_withRegister) {
        *out++ = '\t';
        if (answer.registered() == Answer::Registered)
            out = putBytes(out, "registered", 10);
        else if (answer.registered() == Answer::NotRegistered)
            out = putBytes(out, "unregistered", 12);
    }
    *out++ = '\n';
    m_out.commit(out);
}

// title --tsv: "text, ISSNs, title, score, outcome", and with --reasons
// the candidates and the reason.
void LineWriter::writeTitleRow(const Item &item, const Answer &answer)
{
    const QByteArray text = item.text.toUtf8();
    std::string row;
    appendTsvEscaped(&row, text.constData(), std::size_t(text.size()));
    const QString fields[] = { answer.text, answer.title(),
        answer.score() < 0 ? QString() : QString::number(answer.score()),
        QString::fromLatin1(outcomeWord(TitleCommand, answer.outcome)), answer.candidates(),
        answer.reason() };
    const std::size_t count = m_invocation.reasons ? 6 : 4;
    for (std::size_t i = 0; i < count; ++i) {
        const QByteArray field = fields[i].toUtf8();
        row += '\t';
        appendTsvEscaped(&row, field.constData(), std::size_t(field.size()));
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
