// Reader of KBART title lists: tab-separated UTF-8 (a byte order mark and
// CR LF allowed), no quoting, a header naming the columns. Every input
// reads its own header; every row is handed on as two items, its
// print_identifier and its online_identifier (cell 0 and 1), each a text
// to answer where the row has one, so that the writer sees the whole row
// with both answers.
#ifndef ISSN_TOOL_KBARTSOURCE_H
#define ISSN_TOOL_KBARTSOURCE_H

#include "cli/options.h"
#include "csv/csvrecords.h"
#include "kbart/kbart.h"
#include "kbart/kbartrow.h"
#include "read/textdecoder.h"
#include "stages/stages.h"

#include <string>
#include <vector>

class KbartSource : public Reader
{
public:
    KbartSource(int fd, const QString &input, const Invocation &invocation, OutputWriter &out,
        Tally &tally, Notes &notes);

    bool next(Item *item) override;
    int error() const override { return m_records.error(); }
    unsigned long long consumed() const override { return m_records.consumed(); }

private:
    bool readRow(Item *item);
    bool takeHeader(Item *item);
    void handCell(Item *item, KbartCell cell);
    void findFields();
    void readAsWindows1252(Item *item);
    void readHeaderAsWindows1252(Item *item);

    CsvReader m_records;
    QString m_input;
    const Invocation &m_invocation;
    Tally &m_tally;
    Notes &m_notes;
    TextDecoder m_decoder;
    CsvRecord m_record;
    KbartColumns m_columns;
    std::vector<KbartHeaderFinding> m_headerFindings;
    KbartRow m_row;
    // For each column up to the last a check reads, the field it is, or
    // KbartFieldCount.
    std::vector<KbartFieldKind> m_wanted;
    bool m_header = true;
    bool m_onlinePending = false; // the row's print identifier handed on, its online one next
};

#endif // ISSN_TOOL_KBARTSOURCE_H
