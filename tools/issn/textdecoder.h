// Input bytes as text. The tool's input is UTF-8; a line or field that is
// not is decoded with U+FFFD for the bytes that are not, counted, and the
// first few named.
#ifndef ISSN_TOOL_TEXTDECODER_H
#define ISSN_TOOL_TEXTDECODER_H

#include "notes.h"
#include "tally.h"

#include <QtCore/QString>

#include <cstddef>
#include <string>

// The bytes as text into text's first size characters, as long as they are
// ASCII; false at the first that is not (what follows it is not written).
// text keeps its memory from one call to the next, whatever the lengths.
bool asciiInto(const char *data, std::size_t size, QString *text);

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

private:
    void decodeOther(const char *data, std::size_t size, const QString &input,
        unsigned long long line, QString *text);

    Tally &m_tally;
    Notes &m_notes;
    std::string m_hint;
};

// Whether the bytes are well-formed UTF-8.
bool isUtf8(const char *data, std::size_t size);
// Where the first byte is that does not begin a well-formed UTF-8
// character, or size.
std::size_t firstNotUtf8(const char *data, std::size_t size);

// The bytes as a note quotes them, on one line and in UTF-8: tab, line
// breaks and backslash written \t \n \r \\, and where they are not UTF-8,
// every byte from 0x80 written \xHH.
std::string quotedBytes(const std::string &bytes);

#endif // ISSN_TOOL_TEXTDECODER_H
