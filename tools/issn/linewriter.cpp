/*
 * Turns each answer into one line of output: bare text, or with TSV the text as read, a tab, the
 * answer and whichever further columns the constructor settled from the invocation. With TSV, the
 * find command leaves that path for a row per number found, so one text may give several rows or
 * none.
 */
#include "linewriter.h"

#include <cstring>
#include <string>

// Fix with a register table has all three extra columns, in the order outcome, detail,
// registration; link has the outcome alone.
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

void LineWriter::write(const Item &item, const Answer &answer)
{
    // Counts texts, not rows: one in which nothing is found still moves on the number that find's
    // rows begin with.
    ++m_texts;
    if (m_invocation.tsv && m_invocation.command == FindCommand) {
        writeFoundRows(answer);
        return;
    }
    if (m_invocation.tsv) {
        if (item.raw) {
            m_out.appendEscaped(item.raw, item.rawSize);
        } else {
            const QByteArray utf8 = item.text.toUtf8();
            m_out.appendEscaped(utf8.constData(), std::size_t(utf8.size()));
        }
        m_out.append('\t');
    }
    m_out.appendUtf8(answer.text);
    if (m_withOutcome) {
        const char *word = outcomeWord(FixCommand, answer.outcome);
        m_out.append('\t');
        m_out.append(word, std::strlen(word));
    }
    if (m_withDetail) {
        m_out.append('\t');
        m_out.appendUtf8(answer.detail);
    }
    // With the register's table: whether the answer is a registered ISSN.
    if (m_withRegister) {
        // The tab goes out even when registration is neither value, so the column stays, empty,
        // and rows keep their width.
        m_out.append('\t');
        if (answer.registered == Answer::Registered)
            m_out.append("registered", 10);
        else if (answer.registered == Answer::NotRegistered)
            m_out.append("unregistered", 12);
    }
    m_out.append('\n');
}

// "line, as written, ISSN, valid|invalid" for every number found.
void LineWriter::writeFoundRows(const Answer &answer)
{
    const std::string line = std::to_string(m_texts);
    for (int i = 0; i < answer.found.size(); ++i) {
        const FoundNumber &found = answer.found.at(i);
        const bool valid = !found.issn.isNull();
        m_out.append(line.data(), line.size());
        m_out.append('\t');
        m_out.appendUtf8(found.written);
        m_out.append('\t');
        m_out.appendUtf8(found.issn);
        m_out.append('\t');
        // 6 and 8 are the lengths of the two words with their line feed.
        m_out.append(valid ? "valid\n" : "invalid\n", valid ? 6 : 8);
    }
}
