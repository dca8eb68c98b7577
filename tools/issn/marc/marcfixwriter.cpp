#include "marc/marcfixwriter.h"

#include "answer/answertypes.h"
#include "io/interruption.h"
#include "io/utf8.h"
#include "marc/iso2709mending.h"
#include "marc/issnsubfields.h"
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

MarcFixWriter::MarcFixWriter(const Config &config, OutputWriter &report, Notes &notes)
    : m_config(config)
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
    const Input &input = m_config.input;
    for (const QString &path : { m_config.fixPath, m_config.badPath }) {
        if (isTheInput(input, path)) {
            return fail("'" + utf8(path)
                + "' is the input itself; the mended records go to "
                  "another file");
        }
    }
    if (!m_config.badPath.isEmpty()
        && QFileInfo(m_config.badPath).absoluteFilePath()
            == QFileInfo(m_config.fixPath).absoluteFilePath())
        return fail("--fix and --bad name the same file");
    std::string error;
    if (!m_out.open(m_config.fixPath, &error)
        || (!m_config.badPath.isEmpty() && !m_bad.open(m_config.badPath, &error)))
        return fail(error);
    return true;
}

// "; 'OUT' and 'BAD' left as they were", of those that are files.
std::string MarcFixWriter::leftAsTheyWere() const
{
    const std::string said = ::leftAsTheyWere(m_config.fixPath, m_config.badPath);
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

// The input's bytes come in order: those before a record follow the
// record before it, mended or not. A record is written once the input's
// next bytes come (or its end), not at its own end: an interrupted run
// names the last record written whole, which is not the one it stopped
// after.
void MarcFixWriter::beginRecord(const Item &item)
{
    if (!openFiles())
        return;
    finishRecord();
    writeOut(m_out.writer(), item.verbatim, item.verbatimSize);
    if (!item.marcRecord || !item.recordBytes)
        return;
    m_pending = *item.marcRecord;
    m_pendingBytes.assign(item.recordBytes, item.recordSize);
    m_havePending = true;
    // A record not read whole is set aside as it is, not mended.
    m_pendingBad = item.kind == Item::PassThrough;
}

// The record's changes, pointing at the writer's own copy of its subfields
// (the reader's record is read over before the record is written).
void MarcFixWriter::endRecord(const Item &item, const RecordEnd &end)
{
    if (!end.marcFix || !m_havePending || m_pendingBad || !item.marcRecord
        || item.marcRecord->number != m_pending.number)
        return;
    m_counts.linksMissing += end.marcFix->linksMissing;
    m_changes.swap(end.marcFix->changes);
    const IssnSubfield *read = item.marcRecord->subfields.data();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const std::size_t index = std::size_t(m_changes[i].subfield - read);
        if (index >= m_pending.subfields.size())
            continue;
        if (kept != i)
            m_changes[kept] = std::move(m_changes[i]);
        m_changes[kept++].subfield = &m_pending.subfields[index];
    }
    m_changes.resize(kept);
}

// The parts of a split 022 $a read from the record's bytes, where they are
// not its value as read (MARC-8, a .mrk record's mnemonics): the plan made
// them.
std::vector<std::string> MarcFixWriter::splitValue(const std::string &bytes) const
{
    for (const Change &change : m_changes) {
        if (change.action == Split && change.bytes == bytes)
            return change.byteParts;
    }
    return std::vector<std::string>();
}

// The value written anew: the new number, then what is kept of the value
// as written (raw: its bytes in the record, as read).
std::string MarcFixWriter::newValue(const Change &change, const std::string &raw)
{
    return change.kept.empty() ? change.after : change.after + raw.substr(qualifierStart(raw));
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
    for (std::size_t i = 0; i < m_changes.size(); ++i)
        changing = changing || m_changes[i].action != Leave;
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
            m_bad.isOpen() ? "record not read whole: written unchanged to " + utf8(m_config.badPath)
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
void MarcFixWriter::finish(const QString &)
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
