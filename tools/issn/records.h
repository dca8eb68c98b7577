// Records of CSV (RFC 4180: quoted fields, doubled quotes, delimiters and
// line breaks inside quotes) and of TSV (fields apart by tabs, no quoting),
// read from lines and written back whole with new fields at the end.
#ifndef ISSN_TOOL_RECORDS_H
#define ISSN_TOOL_RECORDS_H

#include "linestream.h"

#include <string>
#include <vector>

struct Record
{
    std::string raw; // every byte of the record as read, but its last line ending
    std::string ending; // "\r\n", "\n", or "" at the end of the input
    std::vector<std::string> fields; // unquoted, as UTF-8 bytes
    unsigned long long line = 0; // where it begins, from 1
    bool wellFormed
        = true; // false: a stray quote, text after a closing quote, an open quote at the end
};

class RecordReader
{
public:
    // quoting: CSV's quotes; without, fields are split at every delimiter.
    RecordReader(LineReader &lines, char delimiter, bool quoting);

    // False at the end of the input or on a read error (lines.error()).
    bool next(Record *record);

private:
    LineReader &m_lines;
    char m_delimiter;
    bool m_quoting;
    unsigned long long m_line = 0;
};

// field written for a record of this kind: quoted where it must be.
std::string recordField(const std::string &field, char delimiter, bool quoting);

#endif // ISSN_TOOL_RECORDS_H
