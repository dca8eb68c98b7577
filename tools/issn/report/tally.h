// The one tally of a run: what every answer and every input came to, from
// which the summary and the exit status are made.
#ifndef ISSN_TOOL_TALLY_H
#define ISSN_TOOL_TALLY_H

#include "answer/answertypes.h"
#include "cli/options.h"
#include "stages/stages.h"

#include <string>
#include <utility>
#include <vector>

class Tally
{
public:
    explicit Tally(const Invocation &invocation);

    // Records answered in several columns are counted column by column,
    // each under its header's name; lines, records of one column and MARC
    // subfields in column 0.
    void setColumns(const std::vector<std::string> &names);

    // Every text answered (and every line or record that got no answer).
    void count(const Answer &answer, std::size_t column = 0)
    {
        Counts &counts = m_columns[column];
        ++counts.answered;
        ++counts.outcomes[answer.outcome];
        m_failing |= answer.failing;
        ++counts.byRegister[answer.registered()];
        if (answer.hasDetails()) {
            counts.problems[answer.outcome] += answer.problem() ? 1 : 0;
            counts.withheld += answer.correctionWithheld() ? 1 : 0;
        }
    }

    // A writer's counts (stages.h), added to those of the inputs before.
    void add(const WriteCounts &counts)
    {
        written.mendedRecords += counts.mendedRecords;
        written.changes += counts.changes;
        written.left += counts.left;
        written.setAside += counts.setAside;
        written.linksMissing += counts.linksMissing;
        written.kbart.add(counts.kbart);
        written.failed = written.failed || counts.failed;
        written.discarded = written.discarded || counts.discarded;
        if (counts.lastRecord)
            written.lastRecord = counts.lastRecord;
    }

    // Lines, records or subfields.
    unsigned long long answered() const { return m_columns[0].answered; }

    // What the readers saw besides.
    unsigned long long notUtf8 = 0; // lines or fields decoded with U+FFFD
    unsigned long long tooLong = 0; // lines past --max-line
    unsigned long long malformed = 0; // records not well formed
    // Records holding a unit their encoding does not decode, passed through.
    unsigned long long undecoded = 0;
    unsigned long long longer = 0; // records of more fields than the header, answered
    unsigned long long strayQuotes = 0; // records with a stray quote, read as written
    unsigned long long padded = 0; // records shorter than the header, padded
    unsigned long long marcRecords = 0; // MARC records read
    unsigned long long unreadableRecords = 0; // MARC records not read whole
    unsigned long long notBibliographic = 0; // MARC records of other kinds, not checked
    unsigned long long strayBytes = 0; // between MARC records, belonging to none
    unsigned long long departures = 0; // MARC records read despite departures from their format
    unsigned long long unreadableInputs = 0; // inputs that could not be opened or read
    WriteCounts written; // what the writer did besides (marc --fix)
    bool fixing; // marc --fix
    bool readInputs = false; // a file or standard input was read (not texts alone)
    bool records = false; // the unit is a record (CSV, TSV), not a line
    bool fatal = false; // a usage error found in an input

    // "4 lines, 1 valid, 1 cleaned, 1 completed, 0 corrected, 1 none"
    std::string summary() const;
    // The same counts as JSON, for issn serve's page: {"unit", "read",
    // "columns": [{"name", "answered", "outcomes": [{"kind", "count"}],
    // "register": {"registered", "unregistered"} with a table}], "problems"
    // (marc and kbart, by kind), "besides" (what the readers and the
    // writer saw: {"kind", "count"}), "status"}. Every outcome the
    // summary counts is listed, a zero too.
    std::string countsJson() const;
    // What has been counted since earlier, a copy of this tally taken then.
    Tally since(const Tally &earlier) const;
    // 2 when an input or a record could not be read or the run stopped on
    // a usage error; else 1 when some answer fails, else 0.
    int status() const;

private:
    struct Counts
    {
        unsigned long long answered = 0;
        unsigned long long outcomes[OutcomeCount] = {};
        unsigned long long problems[OutcomeCount] = {}; // marc: the problem rows
        unsigned long long withheld = 0;
        // With a table, answers the register holds and does not hold, by
        // Answer::Register.
        unsigned long long byRegister[Answer::RegisterCount] = {};
    };

    std::string lineSummary() const;
    std::string outcomesSummary(const Counts &counts) const;
    std::string marcSummary() const;
    std::string kbartSummary() const;
    // What the summary says after the outcomes ("not UTF-8", "records
    // longer than the header, answered", ...), as counted words.
    std::vector<std::pair<std::string, unsigned long long>> besides() const;

    bool m_fixFile; // --fix names a file (not '-', standard output)
    CommandKind m_command;
    std::vector<Counts> m_columns;
    std::vector<std::string> m_columnNames; // where there are several
    std::vector<std::string> m_headerNames; // of every column answered, one too
    bool m_failing = false;
};

#endif // ISSN_TOOL_TALLY_H
