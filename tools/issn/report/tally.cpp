/*
 * Turns the counts gathered during a run into a summary, JSON for the server's page and an exit
 * status. Answers are counted column by column as they come, and the writer's counts are added
 * beside them. The summary opens in one of three ways, chosen by command, and goes on with what
 * the readers and the writer saw; the JSON takes the same remarks from besides() and ends with the
 * status. The outcome arrays are indexed by the Outcome enumeration, so the loops and the order of
 * the words depend on its order. setColumns has to be called before an answer is counted in a
 * column past 0.
 */
#include "report/tally.h"

namespace {

// The singular is for exactly 1: counted(0, "record", "records") gives "0 records".
std::string counted(unsigned long long count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The outcomes every summary counts; the others are counted where they
// happened.
bool alwaysCounted(CommandKind command, Outcome outcome)
{
    // The table holds one flag for link and one for the other commands, so the outcomes shown even
    // at zero can differ between them.
    return command == LinkCommand ? outcomeMeanings[outcome].alwaysInLinkSummary
                                  : outcomeMeanings[outcome].alwaysInFixSummary;
}

} // namespace

// One column exists from the start, so column 0 can be counted into and read without a call of
// setColumns. The initializer of m_fixFile reads fixing, which is set first because the class
// declares it first; changing the order of these members in the header would break that.
Tally::Tally(const Invocation &invocation)
    : fixing(!invocation.fixPath.isEmpty())
    , m_fixFile(fixing && invocation.fixPath != QLatin1String("-"))
    , m_command(invocation.command)
    , m_columns(1)
{
}

// Keeps at least one column, even for an empty list. With a single name m_columnNames stays empty,
// so the summary is written without a column's name, while m_headerNames keeps that name for the
// JSON. resize leaves the counts of columns that remain, so a second call does not set them back
// to zero.
void Tally::setColumns(const std::vector<std::string> &names)
{
    m_columns.resize(names.empty() ? 1 : names.size());
    m_columnNames = names.size() > 1 ? names : std::vector<std::string>();
    m_headerNames = names;
}

// Adds a remark for each count that is not zero, in a fixed order, so a run without incidents ends
// after its outcomes. besides() gives the same remarks as pairs for the JSON: a counter added here
// needs its line there too.
std::string Tally::summary() const
{
    std::string summary = m_command == MarcCommand ? marcSummary()
        : m_command == KbartCommand                ? kbartSummary()
                                                   : lineSummary();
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

// The opening number is column 0's: with several columns a record is answered once in each, so
// adding the columns up would count it several times. Two columns give "3 records; issn: ...;
// eissn: ...", one column "3 records, ...".
std::string Tally::lineSummary() const
{
    const unsigned long long units = m_columns[0].answered;
    std::string summary
        = counted(units, records ? "record" : "line", records ? "records" : "lines");
    if (m_columnNames.empty())
        return summary + ", " + outcomesSummary(m_columns[0]);
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        summary += "; " + m_columnNames[i] + ": " + outcomesSummary(m_columns[i]);
    return summary;
}

// "1 valid, 1 cleaned, 1 completed, 0 corrected, 1 none"
std::string Tally::outcomesSummary(const Counts &counts) const
{
    std::string summary;
    for (int outcome = 0; outcome < OutcomeCount; ++outcome) {
        // outcomeWord can give null for an outcome the command has no word for. The test for it
        // has to stay in front of the concatenation, since building a string from a null pointer
        // is undefined.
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
    // The withheld corrections are counted among the outcomes above as well; the parentheses mark
    // them as part of those numbers, not as a further group to add.
    if (counts.withheld)
        summary += " (" + std::to_string(counts.withheld) + " not corrected: --no-correct)";
    // When both numbers are zero, as without a table, the register is not mentioned. Nor is it for
    // link, whose own outcomes say whether an ISSN is registered.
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
    // A subfield's outcome and its being a problem are counted apart: a cancelled ISSN in $z may
    // be wrong and still be no problem. The list after "problems:" therefore reads the problems
    // array, and its numbers need not add up with the valid ones to the subfields checked.
    const Counts &counts = m_columns[0];
    std::string summary = counted(marcRecords, "record", "records") + ", "
        + counted(counts.answered, "subfield", "subfields") + " checked, "
        + std::to_string(counts.outcomes[Valid]) + " valid; problems:";
    // Starting at Cleaned leaves out Valid, which stands before it in the enumeration and is dealt
    // with after the loop. The blank before the first word is tied to Cleaned, so the punctuation
    // relies on Cleaned being an outcome that is listed even at zero.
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
    // kbart's numbers come from the writer's counts, not from m_columns, because its problems are
    // found by row.
    const KbartCounts &counts = written.kbart;
    std::string summary = counted(counts.rows, "row", "rows") + ", "
        + counted(counts.serials, "serial", "serials") + ", "
        + counted(counts.monographs, "monograph", "monographs") + ", "
        + counted(counts.identifiers, "identifier", "identifiers") + " checked, "
        + std::to_string(counts.validAsWritten) + " valid as the practice writes them; problems:";
    // Collected in a string of its own, so that an empty one shows that nothing was found and the
    // summary can end in "none". The outcomes of fix come first, then the findings about rows,
    // both with the same rule for blank and comma.
    std::string problems;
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

// Copies this tally and takes away, field by field, what earlier had counted. A counter added to
// the class must be subtracted here too, or the difference would give the whole run's number.
// earlier has to be a copy of this same tally: the counts are unsigned and would wrap round if it
// held more. Flags such as fatal, written.failed and m_failing are no differences; they stay as
// they are now, whether they were set before earlier or since.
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
    // Bounded by both sizes: when setColumns came after the copy was taken, a column that earlier
    // lacks keeps its whole count, since nothing had been counted in it then.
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

// The tests run from worst to mildest, so an input that could not be read gives 2 even where
// answers failed too. Stray bytes, notes on encoding and a discarded output do not raise the
// status here. For kbart, 5 problems with 5 mended give 0, with 4 mended 1.
int Tally::status() const
{
    if (fatal || unreadableInputs || unreadableRecords || written.failed)
        return 2;
    // A title list's problems are found row by row, some of them (the same
    // ISSN twice, a duplicate) only once both answers are in; with --fix,
    // what is mended is no problem left.
    if (m_command == KbartCommand)
        return written.kbart.problems() > written.kbart.mended ? 1 : 0;
    // m_failing gathers the failing flag of the answers in whichever column, so one failing answer
    // among thousands is enough for 1.
    return m_failing ? 1 : 0;
}

// Lists the words and the number of each count that is not zero, in the order summary() uses.
// Singular or plural is chosen here, so whoever shows the pairs needs no grammar of its own.
std::vector<std::pair<std::string, unsigned long long>> Tally::besides() const
{
    std::vector<std::pair<std::string, unsigned long long>> said;
    const auto add = [&said](unsigned long long count, const char *one, const char *many) {
        if (count)
            said.push_back(std::make_pair(std::string(count == 1 ? one : many), count));
    };
    add(notUtf8, "not UTF-8", "not UTF-8");
    add(tooLong, "longer than --max-line", "longer than --max-line");
    add(malformed, "not well formed", "not well formed");
    add(undecoded, "record with bytes not of the encoding, passed through as read",
        "records with bytes not of the encoding, passed through as read");
    add(longer, "record longer than the header, answered",
        "records longer than the header, answered");
    add(strayQuotes, "record with a stray quote, read as written",
        "records with a stray quote, read as written");
    add(padded, "short record padded to the header's width",
        "short records padded to the header's width");
    add(unreadableRecords, "record not read whole", "records not read whole");
    add(notBibliographic, "record not bibliographic (authority, holdings, ...), not checked",
        "records not bibliographic (authority, holdings, ...), not checked");
    add(departures, "record read despite departures from the format",
        "records read despite departures from the format");
    add(strayBytes, "stray byte between records skipped", "stray bytes between records skipped");
    add(unreadableInputs, "input not read", "inputs not read");
    // When the mended file failed or was discarded, its counts are left out, in step with the
    // summary's "nothing mended". With --fix - m_fixFile is false and the counts are listed in any
    // case.
    if (fixing && !(m_fixFile && (written.failed || written.discarded))) {
        if (m_command == KbartCommand) {
            add(written.kbart.mendedRows, "row mended", "rows mended");
        } else {
            add(written.mendedRecords, "record mended", "records mended");
            add(written.changes, "change", "changes");
            add(written.left, "problem left in place", "problems left in place");
            add(written.setAside, "record not read whole set aside",
                "records not read whole set aside");
            add(written.linksMissing, "record without the 022 $l the register gives",
                "records without the 022 $l the register gives");
        }
    }
    return said;
}

namespace {

// A JSON string: quotes, backslashes and control characters escaped; the
// bytes of a header's name otherwise as they are (the server sends what
// is not UTF-8 as U+FFFD).
std::string jsonString(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        // char may be signed: without the cast a byte such as 0xC3 of a UTF-8 letter could be
        // negative, pass the test below 0x20 and be escaped as a control character.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            // Two hex digits after the fixed 00 suffice for a byte below 0x20: a tab, 0x09, gives
            // the digits 0 and 9.
            static const char digits[] = "0123456789abcdef";
            quoted += "\\u00";
            quoted += digits[byte >> 4];
            quoted += digits[byte & 15];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Quotes the kind itself, so callers pass it as plain words; the count goes in as a bare number.
std::string kindCount(const std::string &kind, unsigned long long count)
{
    return "{\"kind\":" + jsonString(kind) + ",\"count\":" + std::to_string(count) + "}";
}

} // namespace

// The object is put together by hand, so the commas are this function's own task: each list keeps
// track of whether an entry came before. Column names and kinds go through jsonString, while keys
// and units are fixed words that need no escaping.
std::string Tally::countsJson() const
{
    const bool marc = m_command == MarcCommand;
    const bool kbart = m_command == KbartCommand;
    // marc and kbart have units of their own whatever records says. The number read follows the
    // same choice: marc's column counts subfields, not records, and kbart's rows are in the
    // writer's counts.
    const char *unit = marc ? "records" : kbart ? "rows" : records ? "records" : "lines";
    const unsigned long long read = marc ? marcRecords
        : kbart                          ? written.kbart.rows
                                         : m_columns[0].answered;
    std::string json = "{\"unit\":\"" + std::string(unit) + "\",\"read\":" + std::to_string(read)
        + ",\"columns\":[";
    // For kbart the list of columns stays empty; its numbers come out under problems.
    for (std::size_t i = 0; i < m_columns.size() && !kbart; ++i) {
        const Counts &counts = m_columns[i];
        // The name is empty where the header gave none: m_headerNames is shorter than m_columns
        // when setColumns got an empty list or was not called.
        json += std::string(i ? "," : "")
            + "{\"name\":" + jsonString(i < m_headerNames.size() ? m_headerNames[i] : std::string())
            + ",\"answered\":" + std::to_string(counts.answered) + ",\"outcomes\":[";
        bool first = true;
        for (int outcome = 0; outcome < OutcomeCount; ++outcome) {
            // marc's answers are worded as fix words them, so the words, and the choice of
            // outcomes listed at zero, are taken for fix.
            const CommandKind command = marc ? FixCommand : m_command;
            const char *word = outcomeWord(command, Outcome(outcome));
            if (word && (alwaysCounted(command, Outcome(outcome)) || counts.outcomes[outcome])) {
                json += std::string(first ? "" : ",") + kindCount(word, counts.outcomes[outcome]);
                first = false;
            }
        }
        json += "]";
        const unsigned long long registered = counts.byRegister[Answer::Registered];
        const unsigned long long unregistered = counts.byRegister[Answer::NotRegistered];
        if ((registered || unregistered) && m_command != LinkCommand)
            json += ",\"register\":{\"registered\":" + std::to_string(registered)
                + ",\"unregistered\":" + std::to_string(unregistered) + "}";
        json += "}";
    }
    json += "],\"problems\":[";
    // A second flag, for the problems list alone. The lambda holds it by reference, so the marc
    // and kbart branches share one rule for the comma; for other commands the list stays empty.
    bool first = true;
    const auto problem = [&json, &first](const std::string &kind, unsigned long long count) {
        json += std::string(first ? "" : ",") + kindCount(kind, count);
        first = false;
    };
    if (marc) {
        const Counts &counts = m_columns[0];
        for (int outcome = Cleaned; outcome < OutcomeCount; ++outcome) {
            if (alwaysCounted(m_command, Outcome(outcome)) || counts.problems[outcome])
                problem(outcomeWord(FixCommand, Outcome(outcome)), counts.problems[outcome]);
        }
        if (counts.problems[Valid])
            problem("valid with register findings", counts.problems[Valid]);
    } else if (kbart) {
        const KbartCounts &counts = written.kbart;
        for (int outcome = 0; outcome < OutcomeCount; ++outcome) {
            if (counts.outcomes[outcome])
                problem(outcomeWord(FixCommand, Outcome(outcome)), counts.outcomes[outcome]);
        }
        for (int finding = 0; finding < KbartFindingCount; ++finding) {
            if (counts.findings[finding])
                problem(kbartFindingMeanings[finding].word, counts.findings[finding]);
        }
    }
    json += "],\"besides\":[";
    const std::vector<std::pair<std::string, unsigned long long>> said = besides();
    for (std::size_t i = 0; i < said.size(); ++i)
        json += std::string(i ? "," : "") + kindCount(said[i].first, said[i].second);
    return json + "],\"status\":" + std::to_string(status()) + "}";
}
