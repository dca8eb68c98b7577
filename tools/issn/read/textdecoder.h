// Input bytes as text. The tool's input is UTF-8; a line or field that is
// not is decoded with U+FFFD for the bytes that are not, counted, and the
// first few named.
#ifndef ISSN_TOOL_TEXTDECODER_H
#define ISSN_TOOL_TEXTDECODER_H

#include "io/utf8.h"
#include "report/notes.h"
#include "report/tally.h"

#include <QtCore/QString>

#include <cstddef>
#include <string>

class TextDecoder
{
public:
    // hint, when given, ends the note about bytes that are not UTF-8.
    TextDecoder(Tally &tally, Notes &notes, const std::string &hint = std::string());

    // The bytes as text, into text (which keeps its memory from one call
    // to the next); line says where they are, for the note about bytes that
    // are not UTF-8.
    void decode(const char *data, std::size_t size, const QString &input, unsigned long long line,
        QString *text)
    {
        if (!asciiInto(data, size, text))
            decodeOther(data, size, input, line, text);
    }

    // Whether the record's bytes are UTF-8; where they are not, counted
    // and the first few named (with the hint), as a line is. The record's
    // fields are then decoded with decodeChecked().
    bool checkRecord(
        const char *data, std::size_t size, const QString &input, unsigned long long line);
    // The bytes as text, with U+FFFD for those that are not UTF-8, said
    // already (checkRecord()).
    void decodeChecked(const char *data, std::size_t size, QString *text)
    {
        if (!asciiInto(data, size, text))
            *text = QString::fromUtf8(data, int(size));
    }

private:
    void sayNotUtf8(const QString &input, unsigned long long line, const char *what);
    void decodeOther(const char *data, std::size_t size, const QString &input,
        unsigned long long line, QString *text);

    Tally &m_tally;
    Notes &m_notes;
    std::string m_hint;
};

#endif // ISSN_TOOL_TEXTDECODER_H
