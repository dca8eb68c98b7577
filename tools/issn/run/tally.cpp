/*
 * Turns the counts gathered during a run into a one-line summary and a status number from 0 to 2.
 * summary() picks the opening text by command, then appends clauses for input trouble and, when
 * fixing, for what was mended. Line and MARC summaries read the per-column counts in m_columns,
 * while the KBART summary reads written.kbart instead. setColumns() shapes the per-column counts
 * and their labels together, and the summaries rely on at least one column being there. since()
 * yields a tally of the same type holding the growth after an earlier snapshot, so it can be
 * summarised in the same way.
 */
#include "run/tally.h"

namespace {

// Only a count of exactly 1 takes the singular, so zero reads "0 records".
std::string counted(unsigned long long count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The outcomes every summary counts; the others are counted where they
// happened.
bool alwaysCounted(CommandKind command, Outcome outcome)
{
    // Any command other than LinkCommand, MARC and KBART included, follows the fix summary's flag.
    return command == LinkCommand ? outcomeMeanings[outcome].alwaysInLinkSummary
                                  : outcomeMeanings[outcome].alwaysInFixSummary;
}

} // namespace

// m_fixFile is computed from the member fixing, and members are initialised in the order the class
// declares them, so fixing has to be declared first. One unnamed column exists from the start,
// which lets the summaries read m_columns[0] without a check even if setColumns() is never called.
Tally::Tally(const Invocation &invocation)
    : fixing(!invocation.fixPath.isEmpty())
    , m_fixFile(fixing && invocation.fixPath != QLatin1String("-"))
    , m_command(invocation.command)
    , m_columns(1)
{
}

// Either m_columnNames is empty or it has exactly one name for each entry of m_columns. A single
// name is dropped, since one column needs no label: one name gives one column and no names, two
// names give two of each. An empty list still leaves one column. Resizing keeps the counts of
// columns that remain.
void Tally::setColumns(const std::vector<std::string> &names)
{
    m_columns.resize(names.empty() ? 1 : names.size());
    m_columnNames = names.size() > 1 ? names : std::vector<std::string>();
}

std::string Tally::summary() const
{
    std::string summary = m_command == MarcCommand ? marcSummary()
        : m_command == KbartCommand                ? kbartSummary()
                                                   : lineSummary();
    // From here on a clause appears only when its count is not zero, so an untroubled run ends
    // after the command's own summary.
    if (notUtf8)
        summary += "; " + std::to_string(notUtf8) + " not UTF-8";
    if (tooLong)
        summary += "; " + std::to_string(tooLong) + " longer than --max-line";
    if (malformed)
        summary += "; " + std::to_string(malformed) + " not well formed";
    if (undecoded)
        summary += "; " + counted(undecoded, "record", "records")
            + " with bytes not of the encoding, passed through as read";
    if (longer)
        summary
            += "; " + counted(longer, "record", "records") + " longer than the header, answered";
    if (strayQuotes)
        summary += "; " + counted(strayQuotes, "record", "records")
            + " with a stray quote, read as written";
    if (padded)
        summary += "; " + counted(padded, "short record", "short records")
            + " padded to the header's width";
    if (unreadableRecords)
        summary += "; " + counted(unreadableRecords, "record", "records") + " not read whole";
    if (notBibliographic)
        summary += "; " + counted(notBibliographic, "record", "records")
            + " not bibliographic (authority, holdings, ...), not checked";
    if (departures)
        summary += "; " + counted(departures, "record", "records")
            + " read despite departures from the format";
    if (strayBytes)
        summary
            += "; " + counted(strayBytes, "stray byte", "stray bytes") + " between records skipped";
    if (unreadableInputs)
        summary += "; " + counted(unreadableInputs, "input", "inputs") + " not read";
    // Where the mended file was not written, the counts of what would
    // have been mended say nothing true.
    if (fixing && m_fixFile && (written.failed || written.discarded))
        summary += m_command == KbartCommand
            ? "; nothing mended: the mended list was not written"
            : "; nothing mended: the mended records were not written";
    else if (fixing && m_command == KbartCommand)
        summary += "; " + counted(written.kbart.mendedRows, "row", "rows") + " mended ("
            + counted(written.kbart.mended, "identifier", "identifiers") + ")";
    else if (fixing)
        summary += "; " + counted(written.mendedRecords, "record", "records") + " mended ("
            + counted(written.changes, "change", "changes") + ")"
            + (written.left ? "; " + counted(written.left, "problem", "problems")
                        + " left in place, each in a row"
                            : std::string())
            + (written.setAside ? ", " + counted(written.setAside, "record", "records")
                        + " not read whole set aside"
                                : std::string())
            + (written.linksMissing ? "; " + counted(written.linksMissing, "record", "records")
                        + " without the 022 $l the register gives (--fix-link adds it)"
                                    : std::string());
    return summary;
}

std::string Tally::lineSummary() const
{
    // Units are counted by the first column alone. Adding up the columns would count a line once
    // for each column: 3 lines with two columns answered would read as 6.
    const unsigned long long units = m_columns[0].answered;
    std::string summary
        = counted(units, records ? "record" : "line", records ? "records" : "lines");
    if (m_columnNames.empty())
        return summary + ", " + outcomesSummary(m_columns[0]);
    // The same index serves both vectors, which is sound because setColumns() gives them equal
    // sizes whenever names are kept.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        summary += "; " + m_columnNames[i] + ": " + outcomesSummary(m_columns[i]);
    return summary;
}

// "1 valid, 1 cleaned, 1 completed, 0 corrected, 1 none"
std::string Tally::outcomesSummary(const Counts &counts) const
{
    std::string summary;
    for (int outcome = 0; outcome < OutcomeCount; ++outcome) {
        // A null word means the outcome has no name under this command, and it is then left out
        // even if its count is not zero.
        const char *word = outcomeWord(m_command, Outcome(outcome));
        if (word && (alwaysCounted(m_command, Outcome(outcome)) || counts.outcomes[outcome]))
            summary += (summary.empty() ? "" : ", ") + std::to_string(counts.outcomes[outcome])
                + " " + word;
    }
    // A column mostly valid as written, where seven-digit texts read as
    // well with a zero put back: a spreadsheet is likely to have dropped it.
    if (counts.outcomes[Ambiguous] && counts.outcomes[Valid] * 2 > counts.answered)
        summary += "; the "
            + counted(counts.outcomes[Ambiguous], "ambiguous text", "ambiguous texts")
            + " in a column mostly valid as written may have lost a leading zero (--assume-zero "
              "puts it back)";
    // This stands in brackets after the list because it adds no outcome of its own to it.
    if (counts.withheld)
        summary += " (" + std::to_string(counts.withheld) + " not corrected: --no-correct)";
    // Both numbers are printed as soon as either is not zero, giving for example "register: 0
    // registered, 3 unregistered". With neither, the clause is left out.
    const unsigned long long registered = counts.byRegister[Answer::Registered];
    const unsigned long long unregistered = counts.byRegister[Answer::NotRegistered];
    if ((registered || unregistered) && m_command != LinkCommand)
        summary += "; register: " + std::to_string(registered) + " registered, "
            + std::to_string(unregistered) + " unregistered";
    return summary;
}

// "2 records, 8 subfields checked, 3 valid; problems: 1 cleaned, ..."
std::string Tally::marcSummary() const
{
    // MARC results are read from the first column only; further columns would not show here.
    const Counts &counts = m_columns[0];
    std::string summary = counted(marcRecords, "record", "records") + ", "
        + counted(counts.answered, "subfield", "subfields") + " checked, "
        + std::to_string(counts.outcomes[Valid]) + " valid; problems:";
    // The separator depends on the outcome, not on what has been printed so far. Cleaned therefore
    // has to stay flagged alwaysInFixSummary, or a list without it would open with a comma. Valid
    // is worded separately after the loop.
    for (int outcome = Cleaned; outcome < OutcomeCount; ++outcome) {
        if (alwaysCounted(m_command, Outcome(outcome)) || counts.problems[outcome])
            summary += std::string(outcome == Cleaned ? " " : ", ")
                + std::to_string(counts.problems[outcome]) + " "
                + outcomeWord(FixCommand, Outcome(outcome));
    }
    // Valid ISSNs that are problems: the register's findings (--table).
    if (counts.problems[Valid])
        summary += ", " + std::to_string(counts.problems[Valid]) + " valid with register findings";
    return summary;
}

// "4 rows, 3 serials, 1 monograph, 6 identifiers checked, 4 valid;
// problems: 1 completed, 1 form, 1 duplicate"
std::string Tally::kbartSummary() const
{
    const KbartCounts &counts = written.kbart;
    std::string summary = counted(counts.rows, "row", "rows") + ", "
        + counted(counts.serials, "serial", "serials") + ", "
        + counted(counts.monographs, "monograph", "monographs") + ", "
        + counted(counts.identifiers, "identifier", "identifiers") + " checked, "
        + std::to_string(counts.validAsWritten) + " valid as the practice writes them; problems:";
    // Collected apart from the opening text so that its being empty can decide both the first
    // separator and the closing " none".
    std::string problems;
    // Zero counts are skipped here, with no outcome shown regardless as in the MARC summary. The
    // word is appended unchecked, so an outcome counted here needs a word under FixCommand.
    for (int outcome = 0; outcome < OutcomeCount; ++outcome) {
        if (counts.outcomes[outcome])
            problems += std::string(problems.empty() ? " " : ", ")
                + std::to_string(counts.outcomes[outcome]) + " "
                + outcomeWord(FixCommand, Outcome(outcome));
    }
    for (int finding = 0; finding < KbartFindingCount; ++finding) {
        if (counts.findings[finding])
            problems += std::string(problems.empty() ? " " : ", ")
                + std::to_string(counts.findings[finding]) + " "
                + kbartFindingMeanings[finding].word;
    }
    return summary + (problems.empty() ? std::string(" none") : problems);
}

// Expects an earlier copy of this same tally, so that no count is smaller now than it was then: 10
// answered now and 7 before gives 3. A new counter must be subtracted here too, or the difference
// would show its running total. What is not subtracted, such as fatal, written.failed and
// m_failing, keeps its present value, so status() on the difference can still reflect something
// that happened before the snapshot.
Tally Tally::since(const Tally &earlier) const
{
    Tally difference = *this;
    difference.notUtf8 -= earlier.notUtf8;
    difference.tooLong -= earlier.tooLong;
    difference.undecoded -= earlier.undecoded;
    difference.malformed -= earlier.malformed;
    difference.padded -= earlier.padded;
    difference.marcRecords -= earlier.marcRecords;
    difference.unreadableRecords -= earlier.unreadableRecords;
    difference.notBibliographic -= earlier.notBibliographic;
    difference.strayBytes -= earlier.strayBytes;
    difference.departures -= earlier.departures;
    difference.unreadableInputs -= earlier.unreadableInputs;
    difference.written.mendedRecords -= earlier.written.mendedRecords;
    difference.written.changes -= earlier.written.changes;
    difference.written.left -= earlier.written.left;
    difference.written.setAside -= earlier.written.setAside;
    difference.written.linksMissing -= earlier.written.linksMissing;
    difference.written.kbart.subtract(earlier.written.kbart);
    difference.longer -= earlier.longer;
    difference.strayQuotes -= earlier.strayQuotes;
    // Bounded by both sizes, as columns may have been added after the snapshot; those have nothing
    // to subtract and keep their full counts.
    for (std::size_t i = 0; i < m_columns.size() && i < earlier.m_columns.size(); ++i) {
        Counts &counts = difference.m_columns[i];
        const Counts &before = earlier.m_columns[i];
        counts.answered -= before.answered;
        counts.withheld -= before.withheld;
        for (int kind = 0; kind < Answer::RegisterCount; ++kind)
            counts.byRegister[kind] -= before.byRegister[kind];
        for (int outcome = 0; outcome < OutcomeCount; ++outcome) {
            counts.outcomes[outcome] -= before.outcomes[outcome];
            counts.problems[outcome] -= before.problems[outcome];
        }
    }
    return difference;
}

// The graver result wins: 2 when something could not be read or written, or on a fatal error,
// before problems in the data are considered for 1. For KBART, m_failing is not consulted: 5
// problems with 5 mended give 0, with 4 mended they give 1.
int Tally::status() const
{
    if (fatal || unreadableInputs || unreadableRecords || written.failed)
        return 2;
    // A title list's problems are found row by row, some of them (the same
    // ISSN twice, a duplicate) only once both answers are in; with --fix,
    // what is mended is no problem left.
    if (m_command == KbartCommand)
        return written.kbart.problems() > written.kbart.mended ? 1 : 0;
    return m_failing ? 1 : 0;
}
