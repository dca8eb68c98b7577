// Writer of lines: one line for every text (an empty one where there is no
// answer), so that output lines up with input; with --tsv the input as read
// before the answer, and fix's outcome or from-ean's add-on after it; find
// --tsv writes one row for every number found.
#ifndef ISSN_TOOL_LINEWRITER_H
#define ISSN_TOOL_LINEWRITER_H

#include "io/linestream.h"
#include "stages/newcolumns.h"
#include "stages/stages.h"

#include <QtCore/QByteArray>

#include <vector>

class LineWriter final : public Writer
{
public:
    struct Config
    {
        bool tsv = false; // the input as read before the answer, and what --tsv adds
        bool find = false; // find --tsv: a row for every number found
        bool withOutcome = false; // fix --tsv
        bool withRegister = false; // check and fix --tsv with a table
        bool withDetail = false; // from-ean --tsv
        std::vector<NewColumn> titleColumns; // title --tsv: its new columns, after the text
    };
    LineWriter(const Config &config, OutputWriter &out);

    void answer(const Item &item, const Answer &answer) override
    {
        // Without --tsv, the answer alone: nothing else is asked or made.
        // Inline, for the input loop that knows its writer writes lines
        // and calls this for every one.
        if (m_config.tsv)
            return writeRow(item, answer);
        // An answer that is the line as read is the line's bytes, where
        // they are as many as its characters: ASCII, nothing dropped (a
        // byte order mark) or replaced in decoding.
        const bool copied
            = answer.asRead && item.raw && item.rawSize == std::size_t(answer.text.size());
        char *out = copied ? putBytes(m_out.reserve(item.rawSize + 1), item.raw, item.rawSize)
                           : putAnswer(m_out.reserve(answerRoom(answer) + 1), answer);
        *out++ = '\n';
        m_out.commit(out);
    }

private:
    // With --tsv: the input as read, the answer, and what --tsv adds.
    void writeRow(const Item &item, const Answer &answer);
    void writeFoundRows(const Answer &answer);
    void writeTitleRow(const Item &item, const Answer &answer);

    const Config m_config;
    OutputWriter &m_out;
    unsigned long long m_texts = 0; // --tsv: the texts written, by which find numbers its rows
};

#endif // ISSN_TOOL_LINEWRITER_H
