// Reader of records: CSV (RFC 4180) or TSV, one field of each record (the
// --column) the text to answer. The header, unless --no-header, names the
// columns and is handed on to be written back with the new columns' names.
#ifndef ISSN_TOOL_RECORDSOURCE_H
#define ISSN_TOOL_RECORDSOURCE_H

#include "linestream.h"
#include "pipeline.h"
#include "records.h"
#include "textdecoder.h"

#include <string>
#include <vector>

class RecordSource : public Reader
{
public:
    RecordSource(int fd, const QString &input, const Invocation &invocation, OutputWriter &out,
        Tally &tally, Notes &notes);

    bool next(Item *item) override;
    int error() const override { return m_lines.error(); }
    bool fatal() const override { return m_fatal; }
    unsigned long long consumed() const override { return m_lines.consumed(); }

    // The column's header name for the new columns' names ("issn" makes
    // "issn_fix"), the header's width (0 without a header).
    const std::string &columnName() const { return m_columnName; }
    std::size_t width() const { return m_width; }

private:
    bool chooseColumn(const Record &header);
    std::string malformed(const Record &record, const char *why);

    LineReader m_lines;
    RecordReader m_records;
    QString m_input;
    const Invocation &m_invocation;
    Tally &m_tally;
    Notes &m_notes;
    TextDecoder m_decoder;
    Record m_record;
    bool m_header;
    bool m_fatal = false;
    std::size_t m_column = 0;
    std::size_t m_width = 0;
    std::string m_columnName;
};

// The delimiter of --csv, --tsv-in and --delimiter.
char recordDelimiter(const Invocation &invocation);

#endif // ISSN_TOOL_RECORDSOURCE_H
