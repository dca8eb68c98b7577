#include "write/marcfixwriter.h"

#include "answer/answertypes.h"
#include "io/interruption.h"
#include "io/utf8.h"
#include "marc/iso2709.h"
#include "marc/issnsubfields.h"
#include "write/outputfile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

std::string number(std::size_t value, int width)
{
    std::string digits = std::to_string(value);
    return std::string(std::size_t(width) - std::min<std::size_t>(digits.size(), width), '0')
        + digits;
}

std::string escapedXml(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += text[i];
        }
    }
    return out;
}

// The subfield codes the mended records are written with: 022 $a (a split's
// new fields), $y (a wrong text kept or moved) and $l (an ISSN-L added).
std::string issnCode()
{
    return std::string(1, subfieldCode(IssnRole::Issn));
}
std::string incorrectCode()
{
    return std::string(1, subfieldCode(IssnRole::IncorrectIssn));
}
std::string linkCode()
{
    return std::string(1, subfieldCode(IssnRole::Link));
}

// The white space that indents what begins at at in a MARCXML record.
std::string spaceBefore(const std::string &raw, std::size_t at)
{
    std::size_t begin = std::min(at, raw.size());
    while (begin > 0 && std::strchr(" \t\r\n", raw[begin - 1]) && raw[begin - 1] != '\0')
        --begin;
    return raw.substr(begin, std::min(at, raw.size()) - begin);
}

// The new 022s of a split $a in MARCXML, written as its field is: the same
// start tag (its indicators), end tag and indentation; each part is one
// after the first.
bool splitFields(const std::string &raw, const IssnSubfield &subfield,
    const std::vector<std::string> &parts, std::string *fields)
{
    const std::size_t begin = subfield.fieldBegin;
    const std::size_t end = subfield.fieldEnd;
    if (end > raw.size() || begin >= end || raw[begin] != '<')
        return false;
    const std::size_t startEnd = raw.find('>', begin);
    const std::size_t endTag = raw.rfind("</", end - 1);
    if (startEnd == std::string::npos || endTag == std::string::npos || endTag <= startEnd)
        return false;
    const std::string startTag = raw.substr(begin, startEnd + 1 - begin);
    const std::size_t first = raw.find('<', startEnd + 1);
    const std::string lead = spaceBefore(raw, first);
    const std::string inside = lead.size() == first - startEnd - 1 ? lead : std::string();
    const std::string close = spaceBefore(raw, endTag) + raw.substr(endTag, end - endTag);
    const std::string indent = spaceBefore(raw, begin);
    for (std::size_t k = 1; k < parts.size(); ++k)
        *fields += indent + startTag + inside + "<" + subfield.element + " code=\"" + issnCode()
            + "\">" + escapedXml(parts[k]) + "</" + subfield.element + ">" + close;
    return true;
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
// not its value as read (MARC-8): the plan made them.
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
    const bool rewritten = m_pending.marcxml ? rewriteMarcxml(raw, &mended, &why)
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

// The changed fields written anew, every other field's bytes as they were,
// in the data's order; the directory and the leader's length and base
// address made to fit.
bool MarcFixWriter::rewriteIso2709(const std::string &raw, std::string *mended, std::string *why)
{
    const Iso2709::Record parsed = Iso2709::parse(raw.data(), raw.size());
    // Departures in the leader (an entry map, counts or a base address not
    // MARC 21's) are read past and kept as read, but for the length and the
    // base address, which are written anew. A field that departs is mended
    // only where it is not changed: bytes of a changed field outside its
    // subfields would be lost.
    std::string departure = parsed.damage;
    for (std::size_t i = 0; departure.empty() && i < parsed.notes.size(); ++i) {
        for (std::size_t k = 0; k < m_changes.size(); ++k) {
            const std::string field = "field " + m_changes[k].subfield->tag + " ";
            if (m_changes[k].action != Leave
                && parsed.notes[i].compare(0, field.size(), field) == 0)
                departure = parsed.notes[i];
        }
    }
    if (!departure.empty()) {
        *why = "the record departs from ISO 2709 (" + quotedBytes(departure) + ")";
        return false;
    }
    std::vector<std::string> bytes(parsed.fields.size());
    // The new 022s of a split $a, written after the field they come from.
    std::vector<std::vector<std::string>> added(parsed.fields.size());
    for (std::size_t i = 0; i < parsed.fields.size(); ++i)
        bytes[i] = raw.substr(parsed.fields[i].offset, parsed.fields[i].length);
    // The subfields of the fields changed, as they will be written.
    typedef std::vector<std::pair<char, std::string>> Subfields;
    std::vector<Subfields> edited(parsed.fields.size());
    std::vector<bool> changed(parsed.fields.size(), false);
    // From the last subfield to the first, so that an added $y does not
    // move a subfield still to be changed.
    std::vector<Change> changes = m_changes;
    std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) {
        return a.subfield->field != b.subfield->field ? a.subfield->field > b.subfield->field
                                                      : a.subfield->subfield > b.subfield->subfield;
    });
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change &change = changes[i];
        if (change.action == Leave)
            continue;
        const std::size_t at = change.subfield->field;
        if (at >= parsed.fields.size()
            || change.subfield->subfield >= parsed.fields[at].subfields.size()) {
            *why = "its subfields are not where they were read";
            return false;
        }
        Subfields &subfields = edited[at];
        if (!changed[at]) {
            for (const Iso2709::Subfield &read : parsed.fields[at].subfields)
                subfields.push_back(std::make_pair(read.code, read.value.str()));
            changed[at] = true;
        }
        std::pair<char, std::string> &subfield = subfields[change.subfield->subfield];
        const std::pair<char, std::string> old = subfield;
        if (change.action == MoveToY) {
            subfield.first = subfieldCode(IssnRole::IncorrectIssn);
        } else if (change.action == Remove) {
            subfields.erase(subfields.begin() + long(change.subfield->subfield));
        } else if (change.action == AddLink) {
            subfields.insert(subfields.begin() + long(change.subfield->subfield) + 1,
                std::make_pair(subfieldCode(IssnRole::Link), change.after));
        } else if (change.action == Split) {
            // MARC-8 bytes are split anew, the qualifiers kept as read.
            const std::vector<std::string> parts
                = old.second == change.subfield->value ? change.parts : splitValue(old.second);
            if (parts.size() != change.parts.size()) {
                *why = "an 022 $a to split reads otherwise in the record's bytes";
                return false;
            }
            subfield.second = parts[0];
            for (std::size_t k = 1; k < parts.size(); ++k)
                added[at].push_back(parsed.fields[at].indicators.str() + Iso2709::subfieldDelimiter
                    + issnCode() + parts[k] + Iso2709::fieldTerminator);
        } else {
            subfield.second = newValue(change, old.second);
            if (change.action == ReplaceKeepingY)
                subfields.insert(subfields.begin() + long(change.subfield->subfield) + 1,
                    std::make_pair(subfieldCode(IssnRole::IncorrectIssn), old.second));
        }
    }
    for (std::size_t i = 0; i < parsed.fields.size(); ++i) {
        if (!changed[i])
            continue;
        std::string field = parsed.fields[i].indicators.str();
        for (std::size_t k = 0; k < edited[i].size(); ++k)
            field += Iso2709::subfieldDelimiter + std::string(1, edited[i][k].first)
                + edited[i][k].second;
        bytes[i] = field + Iso2709::fieldTerminator;
    }
    // The data in the order it had.
    std::vector<std::size_t> order(parsed.fields.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&parsed](std::size_t a, std::size_t b) {
        return parsed.fields[a].offset < parsed.fields[b].offset;
    });
    std::vector<std::size_t> start(parsed.fields.size());
    std::vector<std::vector<std::size_t>> addedStart(parsed.fields.size());
    std::string data;
    for (std::size_t i = 0; i < order.size(); ++i) {
        start[order[i]] = data.size();
        data += bytes[order[i]];
        for (const std::string &field : added[order[i]]) {
            addedStart[order[i]].push_back(data.size());
            data += field;
        }
    }
    std::string directory;
    for (std::size_t i = 0; i < parsed.fields.size(); ++i) {
        for (std::size_t k = 0; k <= added[i].size(); ++k) {
            const std::size_t length = k == 0 ? bytes[i].size() : added[i][k - 1].size();
            const std::size_t at = k == 0 ? start[i] : addedStart[i][k - 1];
            if (length > 9999 || at > 99999) {
                *why = "a field would be longer than ISO 2709 can say";
                return false;
            }
            directory += parsed.fields[i].tag.str() + number(length, 4) + number(at, 5);
        }
    }
    directory += Iso2709::fieldTerminator;
    const std::size_t base = Iso2709::leaderLength + directory.size();
    const std::size_t length = base + data.size() + 1;
    if (length > 99999) {
        *why = "the record would be longer than ISO 2709 can say";
        return false;
    }
    std::string leader = parsed.leader.str();
    leader.replace(0, 5, number(length, 5));
    leader.replace(12, 5, number(base, 5));
    *mended = leader + directory + data + Iso2709::recordTerminator;
    return true;
}

// Only the changed subfields' bytes are written anew: the text between
// their tags, the code of one moved to $y, a $y added after one corrected.
bool MarcFixWriter::rewriteMarcxml(const std::string &raw, std::string *mended, std::string *why)
{
    if (!m_pending.placed) {
        *why = "the document is not in UTF-8, where the tool knows where each subfield stands";
        return false;
    }
    struct Edit
    {
        std::size_t at;
        std::size_t length;
        std::string text;
    };
    std::vector<Edit> edits;
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const Change &change = m_changes[i];
        if (change.action == Leave)
            continue;
        const IssnSubfield &subfield = *change.subfield;
        if (subfield.textEnd > raw.size() || subfield.textBegin > subfield.textEnd
            || subfield.elementEnd > raw.size() || subfield.codeAt >= raw.size()) {
            *why = "its subfields are not where they were read";
            return false;
        }
        if (change.action == Remove || change.action == AddLink) {
            // The subfield's element whole: removed, or a $l written after
            // it, indented as it is.
            const std::size_t begin = raw.rfind("<" + subfield.element, subfield.codeAt);
            if (begin == std::string::npos) {
                *why = "its subfields are not where they were read";
                return false;
            }
            edits.push_back(change.action == Remove
                    ? Edit { begin, subfield.elementEnd - begin, std::string() }
                    : Edit { subfield.elementEnd, 0,
                        spaceBefore(raw, begin) + "<" + subfield.element + " code=\"" + linkCode()
                            + "\">" + escapedXml(change.after) + "</" + subfield.element + ">" });
            continue;
        }
        if (change.action == Split) {
            std::string fields;
            if (!splitFields(raw, subfield, change.parts, &fields)) {
                *why = "its fields are not where they were read";
                return false;
            }
            edits.push_back(Edit { subfield.textBegin, subfield.textEnd - subfield.textBegin,
                escapedXml(change.parts[0]) });
            edits.push_back(Edit { subfield.fieldEnd, 0, fields });
            continue;
        }
        if (change.action == MoveToY) {
            if (raw[subfield.codeAt] != subfieldCode(IssnRole::Issn)) {
                *why = "its subfield code is written in a way the tool does not change";
                return false;
            }
            edits.push_back(Edit { subfield.codeAt, 1, incorrectCode() });
            continue;
        }
        const std::string text
            = raw.substr(subfield.textBegin, subfield.textEnd - subfield.textBegin);
        const std::size_t replaced = change.kept.empty() ? text.size() : qualifierStart(text);
        edits.push_back(Edit { subfield.textBegin, replaced, escapedXml(change.after) });
        if (change.action == ReplaceKeepingY)
            edits.push_back(Edit { subfield.elementEnd, 0,
                "<" + subfield.element + " code=\"" + incorrectCode() + "\">" + text + "</"
                    + subfield.element + ">" });
    }
    std::stable_sort(
        edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.at > b.at; });
    *mended = raw;
    for (std::size_t i = 0; i < edits.size(); ++i)
        mended->replace(edits[i].at, edits[i].length, edits[i].text);
    return true;
}
