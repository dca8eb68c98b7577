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
    // False for a stray quote, text after a closing quote, a quote still open
    // at the end of the input, or a record past the limit.
    bool wellFormed = true;
    // Past the limit: its over-long lines are not kept.
    bool tooLong = false;
    // The input ended inside quotes: whatever is appended would stand inside
    // the open field.
    bool unterminated = false;
};

class RecordReader
{
public:
    // quoting: CSV's quotes; without, fields are split at every delimiter.
    // A record of more than maxRecord bytes is given as not well formed,
    // without fields.
    RecordReader(LineReader &lines, char delimiter, bool quoting, std::size_t maxRecord);

    // False at the end of the input or on a read error (lines.error()).
    bool next(Record *record);

private:
    LineReader &m_lines;
    char m_delimiter;
    bool m_quoting;
    std::size_t m_maxRecord;
    unsigned long long m_line = 0;
};

// field written for a record of this kind: quoted where it must be.
std::string recordField(const std::string &field, char delimiter, bool quoting);

#endif // ISSN_TOOL_RECORDS_H
