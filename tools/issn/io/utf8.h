// UTF-8 and ASCII bytes: well-formedness, the common case of ASCII made
// text at once, and bytes quoted so that a note can show them.
#ifndef ISSN_TOOL_UTF8_H
#define ISSN_TOOL_UTF8_H

#include <QtCore/QString>

#include <cstddef>
#include <string>

// The bytes as text into text's first size characters, as long as they are
// ASCII; false at the first that is not (what follows it is not written).
// text keeps its memory from one call to the next, whatever the lengths.
bool asciiInto(const char *data, std::size_t size, QString *text);

// Whether the bytes are well-formed UTF-8.
bool isUtf8(const char *data, std::size_t size);
// Where the first byte is that does not begin a well-formed UTF-8
// character, or size.
std::size_t firstNotUtf8(const char *data, std::size_t size);

// The bytes as UTF-8: what is well-formed UTF-8 as it is, and each byte
// that does not begin a well-formed character read as Windows-1252, as the
// WHATWG Encoding Standard decodes it (the five bytes it leaves undefined
// as the C1 controls of their value, as ISO-8859-1 has them). A text saved
// in Windows-1252 comes out as its characters, and so does a UTF-8 text
// with a stray Windows-1252 byte pasted into it: its own characters are
// not read again as two or three Windows-1252 ones each.
std::string strayBytesAsWindows1252(const std::string &bytes);

// The text in UTF-8, for the std::string the writers and notes work in; up
// to a U+0000, as the C string it is read from ends there.
std::string utf8(const QString &text);

// The bytes as a note quotes them, on one line and in UTF-8: tab, line
// breaks and backslash written \t \n \r \\, and where they are not UTF-8,
// every byte from 0x80 written \xHH.
std::string quotedBytes(const std::string &bytes);

#endif // ISSN_TOOL_UTF8_H
