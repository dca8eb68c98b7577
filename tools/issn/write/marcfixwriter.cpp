#include "write/marcfixwriter.h"

#include "answer/answers.h"
#include "answer/issnfinder.h"
#include "io/interruption.h"
#include "io/utf8.h"
#include "marc/iso2709mending.h"
#include "marc/marcxmlsplice.h"
#include "write/outputfile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The subfield codes the report's rows name: 022 $a (a split's new
// fields) and $l (an ISSN-L added).
std::string issnCode()
{
    return std::string(1, subfieldCode(IssnRole::Issn));
}
std::string linkCode()
{
    return std::string(1, subfieldCode(IssnRole::Link));
}

} // namespace

MarcFixWriter::MarcFixWriter(const Invocation &invocation, const DADValidatorPlugin &validator,
    OutputWriter &report, Notes &notes)
    : m_invocation(invocation)
    , m_validator(validator)
    , m_report(report)
    , m_notes(notes)
{
    const char header[] = "record\t001\ttag\tsubfield\tbefore\tafter\twhy\n";
    m_report.append(header, sizeof header - 1);
}

MarcFixWriter::~MarcFixWriter() = default;

// OUT and BAD, opened when the first record comes, once the input is open:
// neither may be the input, which opening them would empty before it is
// read.
bool MarcFixWriter::openFiles()
{
    if (m_out.isOpen() || m_failed || m_done)
        return !m_failed && !m_done;
    const Input &input = m_invocation.inputs.at(0);
    for (const QString &path : { m_invocation.fixPath, m_invocation.badPath }) {
        if (isTheInput(input, path)) {
            return fail("'" + utf8(path)
                + "' is the input itself; the mended records go to "
                  "another file");
        }
    }
    if (!m_invocation.badPath.isEmpty()
        && QFileInfo(m_invocation.badPath).absoluteFilePath()
            == QFileInfo(m_invocation.fixPath).absoluteFilePath())
        return fail("--fix and --bad name the same file");
    std::string error;
    if (!m_out.open(m_invocation.fixPath, &error)
        || (!m_invocation.badPath.isEmpty() && !m_bad.open(m_invocation.badPath, &error)))
        return fail(error);
    return true;
}

// "; 'OUT' and 'BAD' left as they were", of those that are files.
std::string MarcFixWriter::leftAsTheyWere() const
{
    const std::string said = ::leftAsTheyWere(m_invocation.fixPath, m_invocation.badPath);
    return said.empty() ? said : "; " + said;
}

bool MarcFixWriter::fail(const std::string &error)
{
    m_notes.error(error);
    m_failed = true;
    m_counts.failed = true;
    // OUT and BAD stay as they were.
    m_out.discard();
    m_bad.discard();
    return false;
}

void MarcFixWriter::writeOut(OutputWriter &to, const char *data, std::size_t size)
{
    if (m_failed || size == 0)
        return;
    to.append(data, size);
    if (to.failed())
        fail(std::string("cannot write the mended records: ") + std::strerror(to.error())
            + leftAsTheyWere());
}

void MarcFixWriter::reportRow(const std::string &tag, const std::string &code,
    const std::string &before, const std::string &after, const std::string &why)
{
    const std::string row = std::to_string(m_pending.number) + '\t';
    m_report.append(row.data(), row.size());
    m_report.appendEscaped(m_pending.controlNumber);
    m_report.append('\t');
    m_report.appendEscaped(tag);
    m_report.append('\t');
    m_report.appendEscaped(code);
    m_report.append('\t');
    m_report.appendEscaped(before);
    m_report.append('\t');
    m_report.appendEscaped(after);
    m_report.append('\t');
    m_report.appendEscaped(why);
    m_report.append('\n');
}

void MarcFixWriter::write(const Item &item, const Answer &answer)
{
    if (!openFiles())
        return;
    // The input's bytes come in order: those before a record's first item
    // follow the record before it, mended or not.
    if (item.verbatim || item.recordBytes)
        finishRecord();
    writeOut(m_out.writer(), item.verbatim, item.verbatimSize);
    if (!item.marcRecord)
        return;
    if (item.recordBytes) {
        m_pending = *item.marcRecord;
        m_pendingBytes.assign(item.recordBytes, item.recordSize);
        m_havePending = true;
        m_pendingBad = false;
    }
    if (!m_havePending || item.marcRecord->number != m_pending.number)
        return;
    if (item.kind == Item::PassThrough)
        m_pendingBad = true;
    // A record not read whole is set aside as it is, not mended.
    if (item.kind == Item::PassThrough || !item.subfield || m_pendingBad)
        return;
    // The record's own copy of the subfield, which the change points at.
    const std::size_t index = std::size_t(item.subfield - item.marcRecord->subfields.data());
    if (index >= m_pending.subfields.size())
        return;
    const IssnSubfield &subfield = m_pending.subfields[index];
    Change change = { &subfield, Replace, std::string(), std::string(), std::string(),
        std::vector<std::string>() };
    if (changeFor(subfield, answer, &change))
        m_changes.push_back(change);
    if (answer.missingLink() >= 0 && subfield.role == IssnRole::Issn) {
        if (!m_invocation.fixLink) {
            ++m_counts.linksMissing;
            return;
        }
        const std::string link
            = utf8(printedIssn(issnOfBody(m_validator, answer.missingLink(), m_invocation.output)));
        const Change added = { &subfield, AddLink, link,
            "added from the register: the ISSN-L of 022 $a " + subfield.value, std::string(),
            std::vector<std::string>() };
        m_changes.push_back(added);
    }
}

// What is to be done with a subfield, given its answer: false for nothing.
bool MarcFixWriter::changeFor(const IssnSubfield &subfield, const Answer &answer, Change *change)
{
    // Most subfields are valid and written as printed: they are let go
    // before any text is made.
    const std::size_t qualifier = qualifierAt(subfield.value);
    const std::string printed
        = (answer.text.size() == 8 ? printedIssnBytes(answer.text) : utf8(answer.text))
        + (qualifier == std::string::npos ? isbdPunctuationOf(subfield.value) : std::string());
    if (answer.outcome == Valid && !answer.problem() && !answer.registerProblem()
        && printed == subfield.value)
        return false;
    const std::string reason = utf8(answer.reason());
    change->after = printed;
    if (qualifier != std::string::npos)
        change->kept = subfield.value.substr(qualifier);
    const bool is022a = subfield.role == IssnRole::Issn;
    if (answer.outcome == Several && is022a) {
        // Two right numbers are not one wrong one.
        if (m_invocation.fixSplit)
            change->parts = splitValue(subfield.value);
        change->kept.clear();
        if (!change->parts.empty()) {
            change->action = Split;
            change->after = change->parts[0];
            change->why = "split: each ISSN in an 022 of its own, "
                + std::to_string(change->parts.size() - 1) + " new after this one: " + reason;
            return true;
        }
        change->action = Leave;
        change->after.clear();
        change->why = "several ISSNs in one $a: left as is"
            + std::string(m_invocation.fixSplit
                    ? " (not every number in it a valid ISSN written apart, which --fix-split "
                      "needs)"
                    : "")
            + ": " + reason;
    } else if ((answer.outcome == Valid || answer.outcome == Cleaned)
        && printed + change->kept == subfield.value) {
        // Written as it should be (a number as printed, its qualifier after
        // it): the qualifier stays by design, but the report still counts
        // it a problem, as it does what the register says of the number:
        // each is named as a problem left in place, so that the mended
        // file's report holds nothing this run did not name.
        if (!answer.registerProblem() && !answer.problem())
            return false;
        change->action = Leave;
        change->after.clear();
        change->why = answer.outcome == Cleaned && !change->kept.empty()
            ? "left as is: a valid ISSN, the qualifier '"
                + change->kept.substr(change->kept.find('(')) + "' after it kept: " + reason
            : "left as is: " + reason;
        change->kept.clear();
    } else if (answer.outcome == Valid) {
        // Valid, but not as ISSNs are printed (no hyphen, a lower-case x).
        change->why = "written as ISSNs are printed"
            + (answer.reason().isEmpty() ? std::string() : ": " + reason);
    } else if (answer.outcome == Cleaned) {
        change->why = "cleaned: " + reason;
    } else if (is022a) {
        const bool asked = (answer.outcome == Completed && m_invocation.fixComplete)
            || (answer.outcome == Corrected && m_invocation.fixCorrect);
        if (asked) {
            change->action = ReplaceKeepingY;
            change->why = std::string(answer.outcome == Completed ? "completed" : "corrected")
                + ", the old text kept in $y: " + reason;
        } else {
            change->action = MoveToY;
            change->after.clear();
            change->why = answer.outcome == Completed
                ? "moved to $y: completing it would be a guess (--fix-complete asks for it): "
                    + reason
                : answer.outcome == Corrected
                ? "moved to $y: correcting it may name another serial (--fix-correct asks for it): "
                    + reason
                : answer.outcome == NoResult
                ? "moved to $y: no ISSN can be made of it: " + reason
                : std::string("moved to $y: ") + outcomeWord(FixCommand, answer.outcome)
                    + ", no ISSN is written in its place: " + reason;
        }
    } else if (answer.problem()) {
        // Outside 022 $a nothing is completed, corrected or moved.
        change->action = Leave;
        change->after.clear();
        change->why = std::string("left as is: ") + outcomeWord(FixCommand, answer.outcome)
            + (answer.text.isEmpty() ? std::string() : " " + utf8(shownText(answer)))
            + (reason.empty() ? std::string() : ": " + reason);
    } else {
        return false;
    }
    if (!change->kept.empty() && change->action != Leave && change->action != MoveToY)
        change->why += "; the qualifier '" + change->kept.substr(change->kept.find('(')) + "' kept";
    return true;
}

// The values an 022 $a of several ISSNs is split into, as the report shows
// them: each ISSN printed, with the qualifier written after it kept
// ("0028-0836 (print) = 1476-4687 (online)" gives "0028-0836 (print)" and
// "1476-4687 (online)"); the same ISSN again is one. Empty unless every
// number in it is a valid ISSN and there are two or more, and unless a digit
// stands outside them ("0028-0836 = 1476-4687 = 0028-08366": the split would
// drop the number that is no ISSN). The bytes are
// read one character each (as Latin-1), so that positions are byte
// offsets whatever the encoding: the number's characters are ASCII in
// MARC-8 and UTF-8 alike.
std::vector<std::string> MarcFixWriter::splitValue(const std::string &value) const
{
    const QList<WrittenNumber> numbers
        = writtenNumbers(QString::fromLatin1(value.data(), int(value.size())), NumberReading::Cell);
    std::vector<bool> inNumber(value.size(), false);
    for (int i = 0; i < numbers.size(); ++i) {
        const std::size_t begin = std::size_t(numbers.at(i).position);
        const std::size_t end = begin + std::size_t(numbers.at(i).written.size());
        for (std::size_t at = begin; at < end && at < value.size(); ++at)
            inNumber[at] = true;
    }
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (!inNumber[at] && value[at] >= '0' && value[at] <= '9')
            return std::vector<std::string>();
    }
    std::vector<std::string> parts;
    std::vector<std::string> issns;
    for (int i = 0; i < numbers.size(); ++i) {
        const QString &written = numbers.at(i).written;
        if (!numbers.at(i).passedAs.isNull() || !m_validator.isValid(m_validator.strip(written)))
            return std::vector<std::string>();
        const std::string issn = utf8(printedIssn(m_validator.validate(written)));
        if (std::find(issns.begin(), issns.end(), issn) != issns.end())
            continue;
        issns.push_back(issn);
        // The qualifier right after the number, before the next one, whatever
        // joins the two (" = ", ", ISSN ", " & ").
        const std::size_t begin = std::size_t(numbers.at(i).position);
        const std::size_t next
            = i + 1 < numbers.size() ? std::size_t(numbers.at(i + 1).position) : value.size();
        const std::size_t close = value.find(')', begin + std::size_t(written.size()));
        std::string kept;
        if (close < next) {
            const std::string numbered = value.substr(begin, close + 1 - begin);
            if (qualifierAt(numbered) == std::size_t(written.size()))
                kept = numbered.substr(std::size_t(written.size()));
        }
        parts.push_back(issn + kept);
    }
    return parts.size() > 1 ? parts : std::vector<std::string>();
}

// The value written anew: the new number, then what is kept of the value
// as written (raw: its bytes in the record, as read).
std::string MarcFixWriter::newValue(const Change &change, const std::string &raw)
{
    return change.kept.empty() ? change.after : change.after + raw.substr(qualifierStart(raw));
}

// Whether the field of an 022 $a holds a $y of the same text.
bool MarcFixWriter::inYAlready(const IssnSubfield &subfield) const
{
    for (std::size_t i = 0; i < m_pending.subfields.size(); ++i) {
        const IssnSubfield &other = m_pending.subfields[i];
        if (other.role == IssnRole::IncorrectIssn && other.field == subfield.field
            && other.value == subfield.value)
            return true;
    }
    return false;
}

// The record's rows, in the order of its subfields.
void MarcFixWriter::reportChanges()
{
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const Change &change = m_changes[i];
        (change.action == Leave ? m_counts.left : m_counts.changes) += 1;
        if (change.action == AddLink) {
            reportRow(change.subfield->tag, linkCode(), std::string(), change.after, change.why);
            continue;
        }
        reportRow(change.subfield->tag, std::string(1, change.subfield->code),
            change.subfield->value,
            change.after.empty() ? change.after : change.after + change.kept, change.why);
        for (std::size_t k = 1; change.action == Split && k < change.parts.size(); ++k) {
            m_counts.changes += 1;
            reportRow(change.subfield->tag, issnCode(), std::string(), change.parts[k],
                "split from the 022 $a before: a new 022 after its field");
        }
    }
    m_changes.clear();
}

void MarcFixWriter::finishRecord()
{
    if (!m_havePending || m_failed) {
        m_changes.clear();
        return;
    }
    m_havePending = false;
    // Its bytes and rows are written below, whichever way it goes.
    m_counts.lastRecord = m_pending.number;
    const bool bad = m_pendingBad;
    bool changing = false;
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        Change &change = m_changes[i];
        // The wrong text is in $y already: the $a goes, no $y is added.
        if ((change.action == MoveToY || change.action == ReplaceKeepingY)
            && inYAlready(*change.subfield)) {
            change.why = change.action == MoveToY
                ? "removed, its text already in $y: " + change.why.substr(change.why.find(": ") + 2)
                : change.why + " (already in $y: none added)";
            change.action = change.action == MoveToY ? Remove : Replace;
        }
        changing = changing || change.action != Leave;
    }
    const std::string &raw = m_pendingBytes;
    if (!bad && !changing) {
        writeOut(m_out.writer(), raw.data(), raw.size());
        reportChanges();
        return;
    }
    if (bad) {
        if (m_pending.mrk && m_bad.isOpen())
            separateMrk(raw);
        writeOut(m_bad.isOpen() ? m_bad.writer() : m_out.writer(), raw.data(), raw.size());
        ++m_counts.setAside;
        reportRow("", "", "", "",
            m_bad.isOpen()
                ? "record not read whole: written unchanged to " + utf8(m_invocation.badPath)
                : "record not read whole: written unchanged");
        m_changes.clear();
        return;
    }
    std::string mended;
    std::string why;
    const bool rewritten = m_pending.mrk ? rewriteMrk(raw, &mended, &why)
        : m_pending.marcxml              ? rewriteMarcxml(raw, &mended, &why)
                                         : rewriteIso2709(raw, &mended, &why);
    if (!rewritten) {
        writeOut(m_out.writer(), raw.data(), raw.size());
        reportRow("", "", "", "", "not mended: " + why + "; written unchanged");
        m_changes.clear();
        return;
    }
    writeOut(m_out.writer(), mended.data(), mended.size());
    ++m_counts.mendedRecords;
    reportChanges();
}

// The last record, and the outputs written out and closed (the input's
// bytes after it came as a Verbatim item).
void MarcFixWriter::endInput(const QString &)
{
    if (!openFiles())
        return;
    // An interrupted run, or an input not read to its end, leaves OUT and
    // BAD as they were: what is written of them would look like all the
    // records. The record being read may not have come whole: it gets no
    // rows.
    if (interruption() || m_notWhole) {
        m_changes.clear();
        m_out.discard();
        m_bad.discard();
        m_counts.discarded = true;
        m_done = true;
        if (m_notWhole && !leftAsTheyWere().empty())
            m_notes.error(leftAsTheyWere().substr(2) + ": the input was not read to its end");
        return;
    }
    finishRecord();
    // BAD first: where it cannot be written, OUT, which lacks its records,
    // is not put in place either.
    for (OutputFile *file : { &m_bad, &m_out }) {
        std::string error;
        if (!m_failed && !file->commit(&error))
            fail("cannot write the mended records: " + error + leftAsTheyWere());
    }
    m_done = true;
}

WriteCounts MarcFixWriter::takeCounts()
{
    WriteCounts taken = m_counts;
    m_counts = WriteCounts();
    return taken;
}

// The changed subfields written anew, every other field's bytes as they
// were (Iso2709::Mending).
bool MarcFixWriter::rewriteIso2709(const std::string &raw, std::string *mended, std::string *why)
{
    Iso2709::Mending mending(raw.data(), raw.size());
    // Departures in the leader (an entry map, counts or a base address not
    // MARC 21's) are read past; a field that departs is mended only where
    // it is not changed.
    std::vector<std::string> changedTags;
    for (const Change &change : m_changes) {
        if (change.action != Leave)
            changedTags.push_back(change.subfield->tag);
    }
    const std::string departure = mending.departure(changedTags);
    if (!departure.empty()) {
        *why = "the record departs from ISO 2709 (" + quotedBytes(departure) + ")";
        return false;
    }
    // From the last subfield to the first, so that an added $y does not
    // move a subfield still to be changed.
    std::vector<Change> changes = m_changes;
    std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) {
        return a.subfield->field != b.subfield->field ? a.subfield->field > b.subfield->field
                                                      : a.subfield->subfield > b.subfield->subfield;
    });
    for (const Change &change : changes) {
        if (change.action == Leave)
            continue;
        const std::size_t at = change.subfield->field;
        const std::size_t index = change.subfield->subfield;
        if (!mending.holds(at, index)) {
            *why = "its subfields are not where they were read";
            return false;
        }
        Iso2709::SubfieldValues &subfields = mending.subfields(at);
        const std::pair<char, std::string> old = subfields[index];
        if (change.action == MoveToY) {
            subfields[index].first = subfieldCode(IssnRole::IncorrectIssn);
        } else if (change.action == Remove) {
            subfields.erase(subfields.begin() + long(index));
        } else if (change.action == AddLink) {
            subfields.insert(subfields.begin() + long(index) + 1,
                std::make_pair(subfieldCode(IssnRole::Link), change.after));
        } else if (change.action == Split) {
            // MARC-8 bytes are split anew, the qualifiers kept as read.
            const std::vector<std::string> parts
                = old.second == change.subfield->value ? change.parts : splitValue(old.second);
            if (parts.size() != change.parts.size()) {
                *why = "an 022 $a to split reads otherwise in the record's bytes";
                return false;
            }
            subfields[index].second = parts[0];
            for (std::size_t k = 1; k < parts.size(); ++k)
                mending.addFieldAfter(at,
                    Iso2709::SubfieldValues(
                        1, std::make_pair(subfieldCode(IssnRole::Issn), parts[k])));
        } else {
            subfields[index].second = newValue(change, old.second);
            if (change.action == ReplaceKeepingY)
                subfields.insert(subfields.begin() + long(index) + 1,
                    std::make_pair(subfieldCode(IssnRole::IncorrectIssn), old.second));
        }
    }
    return mending.write(mended, why);
}

// Only the changed subfields' bytes are written anew: the text between
// their tags, the code of one moved to $y, a $y added after one corrected
// (MarcxmlSplice).
bool MarcFixWriter::rewriteMarcxml(const std::string &raw, std::string *mended, std::string *why)
{
    if (!m_pending.placed) {
        *why = "the document is not in UTF-8, where the tool knows where each subfield stands";
        return false;
    }
    MarcxmlSplice splice(raw);
    const char *notPlaced = "its subfields are not where they were read";
    for (const Change &change : m_changes) {
        const IssnSubfield &subfield = *change.subfield;
        if (change.action == Leave)
            continue;
        if (!splice.holds(subfield)) {
            *why = notPlaced;
            return false;
        }
        if (change.action == Remove || change.action == AddLink) {
            if (change.action == Remove
                    ? !splice.remove(subfield)
                    : !splice.addAfter(subfield, subfieldCode(IssnRole::Link), change.after)) {
                *why = notPlaced;
                return false;
            }
        } else if (change.action == Split) {
            if (!splice.split(subfield, subfieldCode(IssnRole::Issn), change.parts)) {
                *why = "its fields are not where they were read";
                return false;
            }
        } else if (change.action == MoveToY) {
            if (!splice.recode(subfield, subfieldCode(IssnRole::Issn),
                    subfieldCode(IssnRole::IncorrectIssn))) {
                *why = "its subfield code is written in a way the tool does not change";
                return false;
            }
        } else {
            const std::string text = splice.text(subfield);
            splice.replaceText(
                subfield, change.kept.empty() ? text.size() : qualifierStart(text), change.after);
            if (change.action == ReplaceKeepingY)
                splice.keepAfter(subfield, subfieldCode(IssnRole::IncorrectIssn), text);
        }
    }
    *mended = splice.spliced();
    return true;
}
