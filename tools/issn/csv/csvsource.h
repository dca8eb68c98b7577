// Reader of records: CSV (RFC 4180) or TSV, the fields of the columns
// given (--column) the texts to answer, a record's cells handed out one
// after the other. The header, unless --no-header, names the columns; it
// is handed on to be written back with the new columns' names, once for
// all the inputs of a run, which must share it.
#ifndef ISSN_TOOL_CSVSOURCE_H
#define ISSN_TOOL_CSVSOURCE_H

#include "cli/options.h"
#include "csv/csvrecords.h"
#include "read/textdecoder.h"
#include "stages/stages.h"

#include <string>
#include <vector>

class CsvSource : public Reader
{
public:
    CsvSource(int fd, const QString &input, const Invocation &invocation, OutputWriter &out,
        Tally &tally, Notes &notes, CsvLayout &layout);

    bool next(Item *item) override;
    int error() const override { return m_records.error(); }
    bool fatal() const override { return m_fatal; }
    unsigned long long consumed() const override { return m_records.consumed(); }

private:
    bool readRecord(Item *item);
    void handCell(Item *item);
    bool takeHeader();
    void keepAnsweredFields();
    bool chooseColumns();
    void missingColumn(const std::string &wanted, bool number);
    bool nameNewColumns();
    std::string recordNote();
    void sayEmpty();

    CsvReader m_records;
    QString m_input;
    const Invocation &m_invocation;
    Tally &m_tally;
    Notes &m_notes;
    CsvLayout &m_layout;
    TextDecoder m_decoder;
    CsvRecord m_record;
    bool m_header;
    bool m_fatal = false;
    bool m_readAny = false; // a record of this input, or a piece of one
    bool m_answerable = false; // the record's fields are kept and read whole
    std::size_t m_nextCell = 0; // of the record last read; past the last: read another
};

#endif // ISSN_TOOL_CSVSOURCE_H
