// Writer of the KBART check: a TSV row for every problem of a title list
// (the file where there are several, line, title, column, value, the
// answer, the outcome and why), after a header row; with --fix OUT, the
// list written back to OUT with its identifiers mended, every other byte
// as read, and a row for every change and every problem left.
#ifndef ISSN_TOOL_KBARTWRITER_H
#define ISSN_TOOL_KBARTWRITER_H

#include "io/linestream.h"
#include "kbart/kbartfound.h"
#include "report/notes.h"
#include "stages/stages.h"
#include "write/outputfile.h"

#include <string>

class KbartWriter : public Writer
{
public:
    struct Config
    {
        bool withFile = false; // the file's column: several inputs
        Input input; // the input (--fix reads one), which OUT must not be
        QString fixPath; // --fix OUT, or null
    };
    KbartWriter(const Config &config, OutputWriter &out, Notes &notes);

    void beginRecord(const Item &item) override;
    void answer(const Item &, const Answer &) override { }
    // A row's end: what its check found (RecordEnd::kbart).
    void endRecord(const Item &item, const RecordEnd &end) override;
    void inputNotWhole() override { m_notWhole = true; }
    void finish(const QString &input) override;
    WriteCounts takeCounts() override;

private:
    void writeHeader(const Item &item);
    void writeMended(const Item &item, const KbartRowCheck &check);
    void copyRow(const CsvRecord &record);
    void reportRow(const Item &item, const KbartReportRow &row);
    bool openOut();
    void writeOut(const char *data, std::size_t size);
    void fail(const std::string &error);
    std::string leftAsItWas() const;

    const Config m_config;
    OutputWriter &m_report;
    Notes &m_notes;
    bool m_fixing;
    KbartCounts m_counts;
    bool m_failed = false;
    OutputFile m_out;
    bool m_done = false;
    bool m_notWhole = false; // the input was not read to its end
    bool m_discarded = false; // OUT left as it was: the run was interrupted
};

#endif // ISSN_TOOL_KBARTWRITER_H
