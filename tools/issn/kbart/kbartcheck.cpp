/*
 * Judges one row of a title list from the answers its two identifiers already have, and turns what
 * it finds into report rows, counts and, when fixing, replacement identifiers. checkKbartRow()
 * empties the result, then a RowCheck made for that one call runs the steps. They add their report
 * rows through found(), except that an identifier's own outcome is added directly. Only the
 * caller's counts and seen rows carry over from row to row, so rows have to come in list order for
 * a repeat to name the earlier line.
 */
#include "kbart/kbartcheck.h"

#include "answer/answers.h"
#include "answer/issnltable.h"
#include "csv/csvrecords.h"
#include "io/utf8.h"
#include "kbart/kbart.h"

#include <cstdint>

namespace {

// Whether the answer is an ISSN the text holds as it stands, not one made
// by completing or correcting it: only such are compared with each other
// and with the register.
bool isWrittenIssn(const Answer &answer)
{
    // Each call of issnBody() below comes after this test, so it is given neither an empty text
    // nor a guessed ISSN.
    return !answer.text.isEmpty() && (answer.outcome == Valid || answer.outcome == Cleaned);
}

std::string text(const KbartField &field)
{
    // A field the row lacks has null data, which std::string is not to be given; it comes out as
    // the empty string, like a field that is there but empty.
    return std::string(field.data ? field.data : "", field.size);
}

// The field without the blanks around it.
KbartField trimmed(KbartField field)
{
    // The size is tested before the byte, so a field without data is not read. Only spaces count
    // as blanks, and a field of nothing else ends with size 0.
    while (field.size && field.data[0] == ' ') {
        ++field.data;
        --field.size;
    }
    while (field.size && field.data[field.size - 1] == ' ')
        --field.size;
    return field;
}

// One row's check, in the steps of the report's order.
class RowCheck
{
public:
    // The arguments are kept as references and pointers, not copied, so they must outlive the
    // object; seen, counts and check are dereferenced here and may not be null.
    RowCheck(const KbartRow &row, unsigned long long line, const Answer *answers, const bool *asked,
        const KbartCheckRules &rules, KbartSeenRows *seen, KbartCounts *counts,
        KbartRowCheck *check)
        : m_row(row)
        , m_line(line)
        , m_answers(answers)
        , m_asked(asked)
        , m_rules(rules)
        , m_seen(*seen)
        , m_counts(*counts)
        , m_check(*check)
    {
    }

    void run()
    {
        const CsvRecord &record = *m_row.record;
        ++m_counts.rows;
        const bool monograph = m_row.publication == KbartPublication::Monograph;
        ++(monograph ? m_counts.monographs : m_counts.serials);
        checkShape(record);
        checkIdentifier(KbartPrintCell);
        checkIdentifier(KbartOnlineCell);
        // A monograph's row is neither compared with the rows seen nor added to them, so it cannot
        // make a later row a duplicate.
        if (!monograph) {
            checkPair();
            checkDuplicate();
        }
        if (record.ending.empty())
            found(KbartNoLineEnd, "", std::string(), std::string(),
                "the last row has no line end; read all the same");
    }

private:
    // publication_type, and the row's fields against the header's.
    void checkShape(const CsvRecord &record)
    {
        const KbartField &type = m_row.fields[KbartTypeField];
        const std::string typeFinding = kbartPublicationFinding(type.data, type.size);
        if (!typeFinding.empty())
            found(KbartPublicationType, "publication_type", text(type), std::string(), typeFinding);
        // A width of 0 means no header width is known, and nothing is compared. With a header of
        // 25 fields, a row of 24 is reported as "24 fields where the header has 25".
        if (m_row.width && record.fieldCount != m_row.width)
            found(KbartRagged, "", std::string(), std::string(),
                std::to_string(record.fieldCount) + (record.fieldCount == 1 ? " field" : " fields")
                    + " where the header has " + std::to_string(m_row.width)
                    + (record.fieldCount < m_row.width
                            ? ": the fields after the last read as empty"
                            : ": the fields past the header's passed by"));
    }

    void checkIdentifier(KbartCell cell)
    {
        if (!m_asked[cell])
            return;
        const Answer &answer = m_answers[cell];
        const char *column = kbartCellNames[cell];
        if (m_row.publication == KbartPublication::Monograph) {
            // This branch leaves before the identifier counts and before mended(), so an ISSN in a
            // monograph's row is reported but not written back changed.
            if (answer.problem())
                found(KbartIssnInMonograph, column, value(cell), utf8(shownText(answer)),
                    "an ISSN, a serial's number, where a monograph's row holds an ISBN");
            return;
        }
        ++m_counts.identifiers;
        if (answer.problem()) {
            std::string why;
            // Made before the report row below, whose last member gives the reason only if there
            // is something to write back.
            if (m_rules.fixing)
                m_check.after[cell] = mended(answer, &why);
            // A problem with outcome Valid is a right ISSN in another form, so it is counted as a
            // finding and not among the outcomes.
            const bool form = answer.outcome == Valid;
            if (form)
                ++m_counts.findings[KbartForm];
            else
                ++m_counts.outcomes[answer.outcome];
            KbartReportRow row = { column, value(cell), utf8(shownText(answer)),
                form ? kbartFindingMeanings[KbartForm].word
                     : outcomeWord(FixCommand, answer.outcome),
                utf8(answer.reason()), m_check.after[cell].empty() ? std::string() : why };
            m_check.report.push_back(std::move(row));
        } else {
            ++m_counts.validAsWritten;
        }
        // Stands outside the branches above, so a cleaned identifier can get two report rows: its
        // outcome and this one. A negative link means the table does not hold the ISSN.
        if (m_rules.table && isWrittenIssn(answer)
            && m_rules.table->linkOf(issnBody(answer.text)) < 0)
            found(KbartUnregistered, column, value(cell), utf8(shownText(answer)),
                "a valid ISSN the register's table does not hold");
    }

    // The identifier as --fix writes it back, and why; empty where it stays.
    std::string mended(const Answer &answer, std::string *why) const
    {
        const std::string reason = utf8(answer.reason());
        const std::string issn = utf8(shownText(answer));
        if (answer.outcome == Valid) {
            *why = "written in the practice's form";
            return issn;
        }
        if (answer.outcome == Cleaned) {
            *why = "cleaned: " + reason;
            return issn;
        }
        // Completing and correcting guess at the ISSN meant, so each is written back only under
        // its own rule; otherwise the result is empty and the cell stays as it is.
        if ((answer.outcome == Completed && m_rules.fixComplete)
            || (answer.outcome == Corrected && m_rules.fixCorrect)) {
            *why
                = std::string(answer.outcome == Completed ? "completed: " : "corrected: ") + reason;
            return issn;
        }
        return std::string();
    }

    void checkPair()
    {
        const Answer &print = m_answers[KbartPrintCell];
        const Answer &online = m_answers[KbartOnlineCell];
        if (!m_asked[KbartPrintCell] || !m_asked[KbartOnlineCell] || !isWrittenIssn(print)
            || !isWrittenIssn(online))
            return;
        const int printBody = issnBody(print.text);
        const int onlineBody = issnBody(online.text);
        // Bodies are compared, not texts, so two writings of one ISSN count as the same. This
        // needs no table, and it ends the check because one ISSN cannot belong to two serials.
        if (printBody == onlineBody) {
            found(KbartSame, kbartCellNames[KbartOnlineCell], value(KbartOnlineCell),
                utf8(shownText(online)),
                "print_identifier holds the same ISSN; a serial's print and online editions each "
                "have an ISSN of their own");
            return;
        }
        if (!m_rules.table)
            return;
        const int printLink = m_rules.table->linkOf(printBody);
        const int onlineLink = m_rules.table->linkOf(onlineBody);
        // Equal links are the expected case, two editions of one serial. An ISSN not in the table
        // proves nothing about the pair and was already reported by checkIdentifier().
        if (printLink < 0 || onlineLink < 0 || printLink == onlineLink)
            return;
        const std::string printIssn = utf8(shownText(print));
        const std::string onlineIssn = utf8(shownText(online));
        found(KbartTwoSerials, kbartCellNames[KbartOnlineCell], value(KbartOnlineCell), onlineIssn,
            "print_identifier " + printIssn + " (ISSN-L " + link(printLink)
                + ") and online_identifier " + onlineIssn + " (ISSN-L " + link(onlineLink)
                + ") are ISSNs of two serials");
    }

    std::string link(int body) const
    {
        // The table gives an ISSN-L as its body only; the validator supplies the check character.
        return utf8(issnOfBody(*m_rules.validator, body, *m_rules.settings));
    }

    void checkDuplicate()
    {
        if (!m_asked[KbartPrintCell] && !m_asked[KbartOnlineCell])
            return; // nothing tells the title apart
        unsigned long long line = 0;
        bool again = false;
        // Each row goes into just one of the two stores. Rows with the same contents take the same
        // way, so a repeat is looked for where its first row was put.
        if (!seePacked(&line, &again))
            seeText(&line, &again);
        if (again)
            found(KbartDuplicate, "", std::string(), std::string(),
                "repeats line " + std::to_string(line)
                    + ": the same print_identifier, online_identifier, date_first_issue_online "
                      "and date_last_issue_online");
    }

    // The identifiers, each as its ISSN where it is one (0028-9604 and
    // 00289604 are one serial), and the dates. Most rows are held as two
    // numbers (an ISSN's body and a date in a few bits each): false for
    // one that is not.
    bool seePacked(unsigned long long *line, bool *again)
    {
        std::uint64_t identifiers[KbartCellCount] = {};
        for (int cell = 0; cell < KbartCellCount; ++cell) {
            const Answer &answer = m_answers[cell];
            // The 1 added keeps 0 free for an absent identifier; otherwise 0000-0000, whose body
            // is 0, would equal an empty cell. The answer is looked at before m_asked, so a cell
            // not asked must come with an answer that holds no ISSN.
            if (isWrittenIssn(answer))
                identifiers[cell] = std::uint64_t(issnBody(answer.text)) + 1;
            else if (m_asked[cell])
                return false;
        }
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        const KbartField &firstDate = m_row.fields[KbartFirstDateField];
        const KbartField &lastDate = m_row.fields[KbartLastDateField];
        // Returning false here or above leaves the seen rows untouched, so seeText() can still
        // take the row.
        if (!packedCoverageDate(firstDate.data, firstDate.size, &first)
            || !packedCoverageDate(lastDate.data, lastDate.size, &last))
            return false;
        // A body has seven digits, so with 1 added it is at most 10000000 and fits 24 bits; print
        // takes the low 24 and online the next. The dates take 22 bits each in the second number.
        // For 0028-9604 in print alone, the first number is 28961.
        const SeenRows::Key key = { identifiers[0] | identifiers[1] << 24, first | last << 22 };
        *line = m_seen.packed.see(key, m_line);
        *again = *line != m_line;
        return true;
    }

    void seeText(unsigned long long *line, bool *again)
    {
        std::string key;
        for (int cell = 0; cell < KbartCellCount; ++cell) {
            const Answer &answer = m_answers[cell];
            const KbartField written = trimmed(m_row.fields[kbartFieldOf(KbartCell(cell))]);
            // A written ISSN enters in its shown form, anything else as it stands without outer
            // blanks. A field holds no tab, so the tabs keep neighbours apart: print 0028-9604, no
            // online and a first date "c1999" give the ISSN, two tabs, "c1999" and a tab.
            key += isWrittenIssn(answer) ? utf8(shownText(answer)) : text(written);
            key += '\t';
        }
        key += text(trimmed(m_row.fields[KbartFirstDateField])) + '\t'
            + text(trimmed(m_row.fields[KbartLastDateField]));
        // insert() leaves an existing entry alone, so a third repeat still names the first row's
        // line and not the second's.
        const auto inserted = m_seen.byText.insert(std::make_pair(key, m_line));
        *line = inserted.first->second;
        *again = !inserted.second;
    }

    std::string value(KbartCell cell) const { return text(m_row.fields[kbartFieldOf(cell)]); }

    // Counts and reports a finding under the same index, so the totals agree with the report. The
    // last member stays empty, as none of these findings changes an identifier.
    void found(KbartFinding finding, const char *column, const std::string &value,
        const std::string &answer, const std::string &reason)
    {
        ++m_counts.findings[finding];
        KbartReportRow row
            = { column, value, answer, kbartFindingMeanings[finding].word, reason, std::string() };
        m_check.report.push_back(std::move(row));
    }

    const KbartRow &m_row;
    const unsigned long long m_line;
    const Answer *m_answers;
    const bool *m_asked;
    const KbartCheckRules &m_rules;
    KbartSeenRows &m_seen;
    KbartCounts &m_counts;
    KbartRowCheck &m_check;
};

} // namespace

void checkKbartRow(const KbartRow &row, unsigned long long line,
    const Answer answers[KbartCellCount], const bool asked[KbartCellCount],
    const KbartCheckRules &rules, KbartSeenRows *seen, KbartCounts *counts, KbartRowCheck *check)
{
    // The result may still hold an earlier row's content. An identifier without a problem never
    // sets its after entry, so one left over would be written into this row.
    check->report.clear();
    for (int cell = 0; cell < KbartCellCount; ++cell)
        check->after[cell].clear();
    RowCheck(row, line, answers, asked, rules, seen, counts, check).run();
}
