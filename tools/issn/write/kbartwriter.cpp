/*
 * Reports what is found in a KBART list, one tab-separated line a finding, and where a fix path is
 * given also writes the list again with its identifiers mended. For a row the calls come as
 * beginRecord(), answer() for each identifier cell, then endRecord(). answer() only stores; the
 * checks run in finishRow() at the row's end, since some need both cells. finish() ends a list and
 * commits or discards OUT. After a failure m_fixing is off and only the report goes on.
 */
#include "write/kbartwriter.h"

#include "answer/issnltable.h"
#include "io/interruption.h"
#include "io/records.h"
#include "io/utf8.h"
#include "write/outputfile.h"

#include <QtCore/QFile>

#include <algorithm>
#include <cstring>

namespace {

// Whether the answer is an ISSN the text holds as it stands, not one made
// by completing or correcting it: only such are compared with each other
// and with the register.
bool isWrittenIssn(const Answer &answer)
{
    return !answer.text.isEmpty() && (answer.outcome == Valid || answer.outcome == Cleaned);
}

std::string text(const KbartField &field)
{
    return std::string(field.data ? field.data : "", field.size);
}

// The field without the blanks around it.
KbartField trimmed(KbartField field)
{
    while (field.size && field.data[0] == ' ') {
        ++field.data;
        --field.size;
    }
    while (field.size && field.data[field.size - 1] == ' ')
        --field.size;
    return field;
}

} // namespace

KbartWriter::KbartWriter(const Invocation &invocation, const DADValidatorPlugin &validator,
    OutputWriter &out, Notes &notes)
    : m_invocation(invocation)
    , m_validator(validator)
    , m_table(invocation.output.table)
    , m_report(out)
    , m_notes(notes)
    , m_withFile(invocation.inputs.size() > 1)
    , m_fixing(!invocation.fixPath.isNull())
    , m_answers { Answer(QString(), NoResult), Answer(QString(), NoResult) }
{
    // reportRow() writes its columns by the same condition and in the same order as this header,
    // so the two have to change together.
    if (m_withFile)
        m_report.append("file\t", 5);
    const char header[] = "line\ttitle\tcolumn\tvalue\tanswer\toutcome\treason\n";
    m_report.append(header, sizeof header - 1);
}

// A header, or a row passed through (a blank line, one past --max-line):
// written as read. A row of identifiers is written at its end.
void KbartWriter::beginRecord(const Item &item)
{
    if (item.kind == Item::Header) {
        writeHeader(item);
        return;
    }
    if (!item.kbartRow || item.kind == Item::PassThrough || item.kind == Item::Verbatim) {
        if (m_fixing && item.record && openOut())
            copyRow(*item.record);
    }
}

void KbartWriter::answer(const Item &item, const Answer &answer)
{
    // m_asked is not cleared between rows, so each row needs this call for both its cells;
    // otherwise the checks would use the answers of the row before.
    m_answers[item.cell] = answer;
    m_asked[item.cell] = item.kind == Item::Text;
}

void KbartWriter::endRecord(const Item &item, const RecordEnd &)
{
    if (item.kind == Item::Text || item.kind == Item::NoAnswer)
        finishRow(item);
}

void KbartWriter::writeHeader(const Item &item)
{
    m_seen.clear();
    m_seenText.clear();
    // OUT first: where it cannot be written, the rows say what is found.
    if (m_fixing)
        openOut();
    const std::vector<KbartHeaderFinding> &findings = *item.kbartRow->headerFindings;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        // A finding without a suggestion leaves value and answer empty and has the name in the
        // column field only.
        const KbartHeaderFinding &finding = findings[i];
        ++m_counts.findings[KbartHeader];
        reportRow(item, finding.written.c_str(), finding.suggestion.empty() ? "" : finding.written,
            finding.suggestion, kbartFindingMeanings[KbartHeader].word,
            (m_fixing ? "left as is: " : "") + finding.reason);
    }
    if (m_fixing && openOut())
        copyRow(*item.record);
}

std::string KbartWriter::value(const Item &item, KbartCell cell) const
{
    return text(item.kbartRow->fields[kbartFieldOf(cell)]);
}

void KbartWriter::finishRow(const Item &item)
{
    const KbartRow &row = *item.kbartRow;
    const Record &record = *item.record;
    ++m_counts.rows;
    const bool monograph = row.publication == KbartPublication::Monograph;
    // Whatever is not Monograph counts as a serial and gets the pair and duplicate checks below.
    ++(monograph ? m_counts.monographs : m_counts.serials);
    const KbartField &type = row.fields[KbartTypeField];
    const std::string typeFinding = kbartPublicationFinding(type.data, type.size);
    if (!typeFinding.empty())
        found(
            item, KbartPublicationType, "publication_type", text(type), std::string(), typeFinding);
    if (row.width && record.fieldCount != row.width)
        found(item, KbartRagged, "", std::string(), std::string(),
            std::to_string(record.fieldCount) + (record.fieldCount == 1 ? " field" : " fields")
                + " where the header has " + std::to_string(row.width)
                + (record.fieldCount < row.width ? ": the fields after the last read as empty"
                                                 : ": the fields past the header's passed by"));
    // Both identifiers go first: the mended text they leave in m_after is what writeMended() needs
    // at the end. Report lines come out in the order of these checks.
    checkIdentifier(item, KbartPrintCell);
    checkIdentifier(item, KbartOnlineCell);
    if (!monograph) {
        checkPair(item);
        checkDuplicate(item);
    }
    if (record.ending.empty())
        found(item, KbartNoLineEnd, "", std::string(), std::string(),
            "the last row has no line end; read all the same");
    if (m_fixing)
        writeMended(item);
}

void KbartWriter::checkIdentifier(const Item &item, KbartCell cell)
{
    // Cleared before the early returns, or writeMended() would put the identifier of the row
    // before into this one.
    m_after[cell].clear();
    if (!m_asked[cell])
        return;
    const Answer &answer = m_answers[cell];
    const char *column = kbartCellNames[cell];
    // A monograph's cell is not counted among the identifiers, and as m_after stays empty here it
    // is written back as read, whatever the answer.
    if (item.kbartRow->publication == KbartPublication::Monograph) {
        if (answer.problem())
            found(item, KbartIssnInMonograph, column, value(item, cell), utf8(shownText(answer)),
                "an ISSN, a serial's number, where a monograph's row holds an ISBN");
        return;
    }
    ++m_counts.identifiers;
    if (answer.problem()) {
        const std::string written = value(item, cell);
        const std::string issn = utf8(shownText(answer));
        std::string why;
        // mended() decides whether the cell is rewritten, and the reason reported follows it: what
        // was done, or "left as is" with the answer's own reason.
        m_after[cell] = m_fixing ? mended(cell, &why) : std::string();
        const std::string reason = utf8(answer.reason());
        const std::string said = !m_fixing ? reason
            : m_after[cell].empty()        ? "left as is: " + reason
                                           : why;
        // A Valid answer can still be a problem, of form and not of number; it is counted as a
        // finding, not among the outcomes.
        if (answer.outcome == Valid) {
            ++m_counts.findings[KbartForm];
            reportRow(item, column, written, issn, kbartFindingMeanings[KbartForm].word, said);
        } else {
            ++m_counts.outcomes[answer.outcome];
            reportRow(item, column, written, issn, outcomeWord(FixCommand, answer.outcome), said);
        }
    } else {
        ++m_counts.validAsWritten;
    }
    if (m_table && isWrittenIssn(answer) && m_table->linkOf(issnBody(answer.text)) < 0)
        found(item, KbartUnregistered, column, value(item, cell), utf8(shownText(answer)),
            "a valid ISSN the register's table does not hold");
}

void KbartWriter::checkPair(const Item &item)
{
    const Answer &print = m_answers[KbartPrintCell];
    const Answer &online = m_answers[KbartOnlineCell];
    if (!m_asked[KbartPrintCell] || !m_asked[KbartOnlineCell] || !isWrittenIssn(print)
        || !isWrittenIssn(online))
        return;
    const int printBody = issnBody(print.text);
    const int onlineBody = issnBody(online.text);
    if (printBody == onlineBody) {
        found(item, KbartSame, kbartCellNames[KbartOnlineCell], value(item, KbartOnlineCell),
            utf8(shownText(online)),
            "print_identifier holds the same ISSN; a serial's print and online editions each "
            "have an ISSN of their own");
        return;
    }
    if (!m_table)
        return;
    const int printLink = m_table->linkOf(printBody);
    const int onlineLink = m_table->linkOf(onlineBody);
    // A negative link means that the table lacks that ISSN, which checkIdentifier() has reported
    // already; nothing can then be said of the pair. Equal links mean one serial.
    if (printLink < 0 || onlineLink < 0 || printLink == onlineLink)
        return;
    const std::string printIssn = utf8(shownText(print));
    const std::string onlineIssn = utf8(shownText(online));
    found(item, KbartTwoSerials, kbartCellNames[KbartOnlineCell], value(item, KbartOnlineCell),
        onlineIssn,
        "print_identifier " + printIssn + " (ISSN-L "
            + utf8(issnOfBody(m_validator, printLink, m_invocation.output))
            + ") and online_identifier " + onlineIssn + " (ISSN-L "
            + utf8(issnOfBody(m_validator, onlineLink, m_invocation.output))
            + ") are ISSNs of two serials");
}

void KbartWriter::checkDuplicate(const Item &item)
{
    if (!m_asked[KbartPrintCell] && !m_asked[KbartOnlineCell])
        return; // nothing tells the title apart
    const KbartRow &row = *item.kbartRow;
    // The identifiers, each as its ISSN where it is one (0028-9604 and
    // 00289604 are one serial), and the dates. Most rows are held as two
    // numbers (an ISSN's body and a date in a few bits each); the others
    // as text.
    std::uint64_t identifiers[KbartCellCount] = {};
    // In identifiers 0 stands for a cell without one, so a body is held as itself plus one: 28960
    // becomes 28961, and a body of 0 is still told from an empty cell. An asked cell whose answer
    // is no written ISSN cannot be packed and sends the row to the text key.
    bool packed = true;
    for (int cell = 0; cell < KbartCellCount && packed; ++cell) {
        const Answer &answer = m_answers[cell];
        if (isWrittenIssn(answer))
            identifiers[cell] = std::uint64_t(issnBody(answer.text)) + 1;
        else
            packed = !m_asked[cell];
    }
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    const KbartField &firstDate = row.fields[KbartFirstDateField];
    const KbartField &lastDate = row.fields[KbartLastDateField];
    packed = packed && packedCoverageDate(firstDate.data, firstDate.size, &first)
        && packedCoverageDate(lastDate.data, lastDate.size, &last);
    unsigned long long line = 0;
    bool again = false;
    if (packed) {
        // Print takes the low 24 bits and online the next 24: seven digits plus one are at most
        // 10000000, below 16777216 (2 to the 24th), so they do not overlap. The first date has to
        // fit in 22 bits in the same way.
        const SeenRows::Key key = { identifiers[0] | identifiers[1] << 24, first | last << 22 };
        line = m_seen.see(key, item.line);
        again = line != item.line;
    } else {
        std::string key;
        for (int cell = 0; cell < KbartCellCount; ++cell) {
            const Answer &answer = m_answers[cell];
            // A written ISSN goes in as its shown text, so that its spellings fall together. The
            // tab after each cell keeps a value in print apart from the same value in online.
            const KbartField written = trimmed(row.fields[kbartFieldOf(KbartCell(cell))]);
            key += isWrittenIssn(answer) ? utf8(shownText(answer)) : text(written);
            key += '\t';
        }
        key += text(trimmed(row.fields[KbartFirstDateField])) + '\t'
            + text(trimmed(row.fields[KbartLastDateField]));
        // insert() leaves an existing key as it is, so a third row alike still names the first
        // line, not the second.
        const auto inserted = m_seenText.insert(std::make_pair(key, item.line));
        line = inserted.first->second;
        again = !inserted.second;
    }
    if (again)
        found(item, KbartDuplicate, "", std::string(), std::string(),
            "repeats line " + std::to_string(line)
                + ": the same print_identifier, online_identifier, date_first_issue_online and "
                  "date_last_issue_online");
}

// The identifier as it is written back, and why; empty where it stays.
std::string KbartWriter::mended(KbartCell cell, std::string *why) const
{
    // Valid and Cleaned keep the number as written and are mended without being asked for;
    // Completed and Corrected change it, so each needs its own option. Otherwise *why is not set,
    // and the empty result means that the cell stays.
    const Answer &answer = m_answers[cell];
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
    if ((answer.outcome == Completed && m_invocation.fixComplete)
        || (answer.outcome == Corrected && m_invocation.fixCorrect)) {
        *why = std::string(answer.outcome == Completed ? "completed: " : "corrected: ") + reason;
        return issn;
    }
    return std::string();
}

// The row as read, its mended identifiers (checkIdentifier() made them)
// written in place of the fields the reader found in its bytes.
void KbartWriter::writeMended(const Item &item)
{
    if (!openOut())
        return;
    const Record &record = *item.record;
    const KbartField *fields = item.kbartRow->fields;
    // The two identifiers in the order they stand in the row.
    KbartCell order[KbartCellCount] = { KbartPrintCell, KbartOnlineCell };
    // The header decides which column stands first. The copy below only moves forward, so the
    // fields have to come in the order of their bytes; the other way round, field.data - from
    // would be negative and turn into a huge size.
    if (fields[KbartOnlineField].data < fields[KbartPrintField].data)
        std::swap(order[0], order[1]);
    // from is the first byte of the row not yet written. Take "T", a tab, 00289604 and a tab, with
    // the identifier mended to 0028-9604: 2 bytes are copied, then the 9 new ones, from moves to
    // byte 10, and the last tab follows after the loop.
    const char *from = record.raw.data();
    bool changed = false;
    for (const KbartCell cell : order) {
        const KbartField &field = fields[kbartFieldOf(cell)];
        if (m_after[cell].empty())
            continue;
        writeOut(from, std::size_t(field.data - from));
        writeOut(m_after[cell].data(), m_after[cell].size());
        from = field.data + field.size;
        ++m_counts.mended;
        changed = true;
    }
    // With nothing mended this is the whole row, byte for byte. The line end is also kept as read,
    // so a last row without one stays without.
    writeOut(from, std::size_t(record.raw.data() + record.raw.size() - from));
    writeOut(record.ending.data(), record.ending.size());
    if (changed)
        ++m_counts.mendedRows;
}

void KbartWriter::copyRow(const Record &record)
{
    writeOut(record.raw.data(), record.raw.size());
    writeOut(record.ending.data(), record.ending.size());
}

void KbartWriter::found(const Item &item, KbartFinding finding, const char *column,
    const std::string &value, const std::string &answer, const std::string &reason)
{
    ++m_counts.findings[finding];
    reportRow(item, column, value, answer, kbartFindingMeanings[finding].word,
        (m_fixing ? "left as is: " : "") + reason);
}

void KbartWriter::reportRow(const Item &item, const char *column, const std::string &value,
    const std::string &answer, const char *outcome, const std::string &reason)
{
    if (m_withFile && item.input) {
        m_report.appendEscaped(utf8(*item.input));
        m_report.append('\t');
    }
    const std::string line = std::to_string(item.line) + '\t';
    m_report.append(line.data(), line.size());
    const KbartField &title = item.kbartRow->fields[KbartTitleField];
    // A header has no serial to name, so its title stays empty; the tab is still written to keep
    // the columns in place.
    if (item.kind != Item::Header && title.data)
        m_report.appendEscaped(title.data, title.size);
    m_report.append('\t');
    m_report.appendEscaped(column, std::strlen(column));
    m_report.append('\t');
    m_report.appendEscaped(value);
    m_report.append('\t');
    m_report.appendEscaped(answer);
    m_report.append('\t');
    m_report.appendEscaped(outcome, std::strlen(outcome));
    m_report.append('\t');
    m_report.appendEscaped(reason);
    m_report.append('\n');
}

// OUT, opened when the first row comes, once the input is open: it may not
// be the input, which opening it would empty before it is read.
bool KbartWriter::openOut()
{
    // Called before a row is written. Once OUT is open this answers true at once; after a failure
    // or the end it answers false without trying again, so the error is noted once.
    if (m_out.isOpen() || m_failed || m_done)
        return !m_failed && !m_done;
    if (isTheInput(m_invocation.inputs.at(0), m_invocation.fixPath)) {
        fail("'" + utf8(m_invocation.fixPath)
            + "' is the input itself; the mended list goes to another file");
        return false;
    }
    std::string error;
    if (!m_out.open(m_invocation.fixPath, &error)) {
        fail(error);
        return false;
    }
    return true;
}

void KbartWriter::writeOut(const char *data, std::size_t size)
{
    if (m_failed || !m_out.isOpen() || size == 0)
        return;
    m_out.writer().append(data, size);
    if (m_out.writer().failed())
        fail(std::string("cannot write the mended list: ") + std::strerror(m_out.writer().error())
            + leftAsItWas());
}

// "; 'OUT' left as it was", where OUT is a file.
std::string KbartWriter::leftAsItWas() const
{
    const std::string said = leftAsTheyWere(m_invocation.fixPath);
    return said.empty() ? said : "; " + said;
}

void KbartWriter::fail(const std::string &error)
{
    if (m_failed)
        return;
    m_notes.error(error);
    m_failed = true;
    // Nothing more is written to OUT, which stays as it was: the rows
    // after say what is found, not what would have been changed.
    m_fixing = false;
    m_out.discard();
}

void KbartWriter::finish(const QString &)
{
    // The duplicate check is of one list: its memory goes with it.
    m_seen.clear();
    // Swapping with an empty map gives the memory back, which clear() need not do: it may keep the
    // buckets.
    std::unordered_map<std::string, unsigned long long>().swap(m_seenText);
    if (m_invocation.fixPath.isNull() || m_failed || m_done)
        return;
    // An interrupted run, or a list not read to its end, leaves OUT as it
    // was: what is written of it would look like the whole list.
    if (interruption() || m_notWhole) {
        // m_done keeps openOut() from opening OUT again, and m_discarded tells the caller through
        // takeCounts() that the mended list was dropped.
        m_out.discard();
        m_done = true;
        m_discarded = true;
        if (m_notWhole && !leftAsItWas().empty())
            m_notes.error(
                leftAsTheyWere(m_invocation.fixPath) + ": the list was not read to its end");
        return;
    }
    // Opens OUT where no row has done so, so that a list without rows still gives an empty file.
    if (!openOut())
        return;
    std::string error;
    if (!m_out.commit(&error))
        fail("cannot write the mended list: " + error + leftAsItWas());
    m_done = true;
}

WriteCounts KbartWriter::takeCounts()
{
    // The counts start again from zero after each call, while failed and discarded keep their
    // state.
    WriteCounts taken;
    taken.kbart = m_counts;
    taken.failed = m_failed;
    taken.discarded = m_discarded;
    m_counts = KbartCounts();
    return taken;
}
