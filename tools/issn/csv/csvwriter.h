// Writer of records: every record written back whole, every byte as read,
// with new last fields for each column answered: the answer, with fix its
// outcome, with --reasons the reason and the candidates; title's its own
// (run/newcolumns.h). The header gets
// the new columns' names. A record shorter than the header is padded so
// that the new fields stand under their names; a blank line, the pieces of
// a record past --max-line, and a record whose quote is still open at the
// end are written as they are. Each record ends as it did; the last
// record of an input that has none is ended before another input's records.
#ifndef ISSN_TOOL_CSVWRITER_H
#define ISSN_TOOL_CSVWRITER_H

#include "csv/csvrecords.h"
#include "io/linestream.h"
#include "stages/newcolumns.h"
#include "stages/stages.h"

#include <string>
#include <vector>

class CsvWriter final : public Writer
{
public:
    struct Config
    {
        CommandKind command = FixCommand;
        char delimiter = ','; // between fields
        bool quoting = true; // CSV's quotes, where a field needs them
        std::vector<NewColumn> newColumns; // each answered column's, in the order written
    };
    CsvWriter(const Config &config, OutputWriter &out);

    void beginRecord(const Item &item) override;
    void answer(const Item &item, const Answer &answer) override;
    void endRecord(const Item &item, const RecordEnd &end) override;
    void finish(const QString &input) override;

private:
    // The record's bytes as read; a unit its encoding does not decode as
    // it came (appendUndecoded()).
    void appendRaw(const CsvRecord &record)
    {
        if (record.undecoded.empty())
            m_out.append(record.raw.data(), record.raw.size());
        else
            appendUndecoded(record);
    }
    void appendUndecoded(const CsvRecord &record);
    void appendField(const std::string &field);

    OutputWriter &m_out;
    CommandKind m_command;
    char m_delimiter;
    bool m_quoting;
    std::vector<NewColumn> m_newColumns; // each answered column's, in the order written
    bool m_encodingChosen = false;
    // The ending owed to the last record written, which had none: it is
    // written before the next input's first record, so that the two stay
    // apart.
    const char *m_owedEnding = "";
    const char *m_endingAtInputEnd = "";
    // The new fields of the record's cells answered so far.
    std::vector<std::string> m_cells;
};

#endif // ISSN_TOOL_CSVWRITER_H
