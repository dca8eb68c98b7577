/*
 * Keeps the running counts of a run and turns them into the closing summary and the exit status.
 * Answers come in through count(), while other events are added straight to the public counters,
 * as TextDecoder does with notUtf8. summary() opens with either the MARC or the line wording, then
 * appends a clause for each further kind of event that occurred. since() subtracts an earlier
 * copy's counts from the present ones, and status() reduces the tally to 0, 1 or 2.
 */
#include "tally.h"

namespace {

// Only exactly 1 takes the singular, so zero reads "0 lines".
std::string counted(unsigned long long count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The outcomes every summary counts; the others are counted where they
// happened.
bool alwaysCounted(CommandKind command, Outcome outcome)
{
    // For links these three are printed even at zero; another outcome appears only once it has
    // occurred.
    if (command == LinkCommand)
        return outcome == Linked || outcome == Unregistered || outcome == NoResult;
    // The comparison relies on the order of the Outcome enumerators: one inserted before Corrected
    // would be printed in every summary, even at zero.
    return outcome <= Corrected || outcome == NoResult;
}

} // namespace

// A non-empty fixPath alone turns on the clause about mended records.
Tally::Tally(const Invocation &invocation)
    : fixing(!invocation.fixPath.isEmpty())
    , m_command(invocation.command)
{
}

void Tally::count(const Answer &answer)
{
    ++m_answered;
    ++m_outcomes[answer.outcome];
    // Problems are a subset of the outcomes: the same answer is counted in both arrays, so the two
    // must not be added together.
    if (answer.problem)
        ++m_problems[answer.outcome];
    m_withheld += answer.correctionWithheld ? 1 : 0;
    // An answer that is neither Registered nor NotRegistered adds to neither count, so the two can
    // total less than m_answered.
    m_registered += answer.registered == Answer::Registered ? 1 : 0;
    m_unregistered += answer.registered == Answer::NotRegistered ? 1 : 0;
    // Once set, this stays set: a later good answer does not clear an earlier failure.
    m_failing = m_failing || answer.failing;
}

std::string Tally::summary() const
{
    std::string summary = m_command == MarcCommand ? marcSummary() : lineSummary();
    if (notUtf8)
        summary += "; " + std::to_string(notUtf8) + " not UTF-8";
    if (tooLong)
        summary += "; " + std::to_string(tooLong) + " longer than --max-line";
    if (malformed)
        summary += "; " + std::to_string(malformed) + " not well formed";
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
    // Unlike the clauses above, this one is printed even when nothing was mended, as "0 records
    // mended (0 changes)"; only the part set aside depends on its count.
    if (fixing)
        summary += "; " + counted(mendedRecords, "record", "records") + " mended ("
            + counted(changes, "change", "changes") + ")"
            + (setAside
                    ? ", " + counted(setAside, "record", "records") + " not read whole set aside"
                    : std::string());
    return summary;
}

// The hint about lost zeros needs strictly more than half of the answers to be valid: of 10
// answers, 5 valid give 10 > 10 and no hint, 6 give 12 > 10 and the hint if any text was
// ambiguous.
std::string Tally::lineSummary() const
{
    std::string summary
        = counted(m_answered, records ? "record" : "line", records ? "records" : "lines");
    for (int outcome = 0; outcome < OutcomeCount; ++outcome) {
        // A null word means the command has no name for this outcome, which is then left out
        // whatever its count.
        const char *word = outcomeWord(m_command, Outcome(outcome));
        if (word && (alwaysCounted(m_command, Outcome(outcome)) || m_outcomes[outcome]))
            summary += ", " + std::to_string(m_outcomes[outcome]) + " " + word;
    }
    // A column mostly valid as written, where seven-digit texts read as
    // well with a zero put back: a spreadsheet is likely to have dropped it.
    if (m_outcomes[Ambiguous] && m_outcomes[Valid] * 2 > m_answered)
        summary += "; the " + counted(m_outcomes[Ambiguous], "ambiguous text", "ambiguous texts")
            + " in a column mostly valid as written may have lost a leading zero (--assume-zero "
              "puts it back)";
    if (m_withheld)
        summary += " (" + std::to_string(m_withheld) + " not corrected: --no-correct)";
    // Both figures are printed as soon as either is non-zero, so a zero beside the other is still
    // shown.
    if ((m_registered || m_unregistered) && m_command != LinkCommand)
        summary += "; register: " + std::to_string(m_registered) + " registered, "
            + std::to_string(m_unregistered) + " unregistered";
    return summary;
}

// "2 records, 8 subfields checked, 3 valid; problems: 1 cleaned, ..."
std::string Tally::marcSummary() const
{
    std::string summary = counted(marcRecords, "record", "records") + ", "
        + std::to_string(m_answered) + " subfields checked, " + std::to_string(m_outcomes[Valid])
        + " valid; problems:";
    // Starting at Cleaned keeps the valid ones out of the list of problems, and makes Cleaned the
    // entry that follows the colon without a comma. The words are those of FixCommand, not of
    // m_command.
    for (int outcome = Cleaned; outcome < OutcomeCount; ++outcome) {
        if (alwaysCounted(m_command, Outcome(outcome)) || m_problems[outcome])
            summary += std::string(outcome == Cleaned ? " " : ", ")
                + std::to_string(m_problems[outcome]) + " "
                + outcomeWord(FixCommand, Outcome(outcome));
    }
    // Valid ISSNs that are problems: the register's findings (--table).
    if (m_problems[Valid])
        summary += ", " + std::to_string(m_problems[Valid]) + " valid with register findings";
    return summary;
}

// earlier must be a copy of this same tally taken before: 12 answers now against 9 then leave 3.
// Starting from a copy of the present tally keeps the command and the fixing flag, so the
// difference is worded in the same way.
Tally Tally::since(const Tally &earlier) const
{
    Tally difference = *this;
    difference.notUtf8 -= earlier.notUtf8;
    difference.tooLong -= earlier.tooLong;
    difference.malformed -= earlier.malformed;
    difference.padded -= earlier.padded;
    difference.marcRecords -= earlier.marcRecords;
    difference.unreadableRecords -= earlier.unreadableRecords;
    difference.notBibliographic -= earlier.notBibliographic;
    difference.strayBytes -= earlier.strayBytes;
    difference.departures -= earlier.departures;
    difference.unreadableInputs -= earlier.unreadableInputs;
    difference.mendedRecords -= earlier.mendedRecords;
    difference.changes -= earlier.changes;
    difference.setAside -= earlier.setAside;
    difference.m_answered -= earlier.m_answered;
    difference.m_withheld -= earlier.m_withheld;
    for (int outcome = 0; outcome < OutcomeCount; ++outcome) {
        difference.m_outcomes[outcome] -= earlier.m_outcomes[outcome];
        difference.m_problems[outcome] -= earlier.m_problems[outcome];
    }
    return difference;
}

// Trouble with reading or writing outranks failing answers: a run with both returns 2, not 1.
// Lines that are not UTF-8, too long or malformed are not consulted here.
int Tally::status() const
{
    if (fatal || unreadableInputs || unreadableRecords || writeFailed)
        return 2;
    return m_failing ? 1 : 0;
}
