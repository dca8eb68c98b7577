// Writer of the KBART check: a TSV row for every problem of a title list
// (the file where there are several, line, title, column, value, the
// answer, the outcome and why), after a header row; with --fix OUT, the
// list written back to OUT with its identifiers mended, every other byte
// as read, and a row for every change and every problem left.
#ifndef ISSN_TOOL_KBARTWRITER_H
#define ISSN_TOOL_KBARTWRITER_H

#include "io/linestream.h"
#include "run/kbartrow.h"
#include "run/notes.h"
#include "run/options.h"
#include "run/stages.h"
#include "write/outputfile.h"
#include "write/seenrows.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class KbartWriter : public Writer
{
public:
    // The register's table, where there is one, is the invocation's
    // (--table); the validator makes the check characters of its ISSN-Ls.
    KbartWriter(const Invocation &invocation, const DADValidatorPlugin &validator,
        OutputWriter &out, Notes &notes);

    void beginRecord(const Item &item) override;
    void answer(const Item &item, const Answer &answer) override;
    void endRecord(const Item &item, const RecordEnd &end) override;
    void inputNotWhole() override { m_notWhole = true; }
    void finish(const QString &input) override;
    WriteCounts takeCounts() override;

private:
    void writeHeader(const Item &item);
    void finishRow(const Item &item);
    void checkIdentifier(const Item &item, KbartCell cell);
    void checkPair(const Item &item);
    void checkDuplicate(const Item &item);
    std::string mended(KbartCell cell, std::string *why) const;
    void writeMended(const Item &item);
    void copyRow(const Record &record);
    void reportRow(const Item &item, const char *column, const std::string &value,
        const std::string &answer, const char *outcome, const std::string &reason);
    void found(const Item &item, KbartFinding finding, const char *column, const std::string &value,
        const std::string &answer, const std::string &reason);
    std::string value(const Item &item, KbartCell cell) const;
    bool openOut();
    void writeOut(const char *data, std::size_t size);
    void fail(const std::string &error);
    std::string leftAsItWas() const;

    const Invocation &m_invocation;
    const DADValidatorPlugin &m_validator;
    const IssnLTable *m_table;
    OutputWriter &m_report;
    Notes &m_notes;
    bool m_withFile;
    bool m_fixing;
    // The row's answers, kept until its last cell comes.
    Answer m_answers[KbartCellCount];
    bool m_asked[KbartCellCount] = {};
    // --fix: each identifier as it is written back, empty where it stays.
    std::string m_after[KbartCellCount];
    // The duplicate check: for every serial row of the input so far, its
    // identifiers and coverage dates, and the line of the first row that
    // had them; packed in two numbers where they are ISSNs (their bodies)
    // and dates as the practice writes them (YYYY, YYYY-MM, YYYY-MM-DD),
    // 24 bytes a slot; the others by their text.
    SeenRows m_seen;
    std::unordered_map<std::string, unsigned long long> m_seenText;
    KbartCounts m_counts;
    bool m_failed = false;
    OutputFile m_out;
    bool m_done = false;
    bool m_notWhole = false; // the input was not read to its end
    bool m_discarded = false; // OUT left as it was: the run was interrupted
};

#endif // ISSN_TOOL_KBARTWRITER_H
