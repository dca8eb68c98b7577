#include "kbart/kbartwriter.h"

#include "csv/csvrecords.h"
#include "io/interruption.h"
#include "io/utf8.h"
#include "write/outputfile.h"

#include <QtCore/QFile>

#include <algorithm>
#include <cstring>

KbartWriter::KbartWriter(const Config &config, OutputWriter &out, Notes &notes)
    : m_config(config)
    , m_report(out)
    , m_notes(notes)
    , m_fixing(!config.fixPath.isNull())
{
    if (m_config.withFile)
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

void KbartWriter::endRecord(const Item &item, const RecordEnd &end)
{
    if (!end.kbart)
        return;
    const KbartRowCheck &check = *end.kbart;
    for (std::size_t i = 0; i < check.report.size(); ++i)
        reportRow(item, check.report[i]);
    if (m_fixing)
        writeMended(item, check);
}

void KbartWriter::writeHeader(const Item &item)
{
    // OUT first: where it cannot be written, the rows say what is found.
    if (m_fixing)
        openOut();
    const std::vector<KbartHeaderFinding> &findings = *item.kbartRow->headerFindings;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const KbartHeaderFinding &finding = findings[i];
        ++m_counts.findings[KbartHeader];
        const KbartReportRow row = { finding.written.c_str(),
            finding.suggestion.empty() ? "" : finding.written, finding.suggestion,
            kbartFindingMeanings[KbartHeader].word, finding.reason, std::string() };
        reportRow(item, row);
    }
    if (m_fixing && openOut())
        copyRow(*item.record);
}

// The row as read, its mended identifiers written in place of the fields
// the reader found in its bytes.
void KbartWriter::writeMended(const Item &item, const KbartRowCheck &check)
{
    if (!openOut())
        return;
    const CsvRecord &record = *item.record;
    const KbartField *fields = item.kbartRow->fields;
    // The two identifiers in the order they stand in the row.
    KbartCell order[KbartCellCount] = { KbartPrintCell, KbartOnlineCell };
    if (fields[KbartOnlineField].data < fields[KbartPrintField].data)
        std::swap(order[0], order[1]);
    const char *from = record.raw.data();
    bool changed = false;
    for (const KbartCell cell : order) {
        const KbartField &field = fields[kbartFieldOf(cell)];
        const std::string &after = check.after[cell];
        if (after.empty())
            continue;
        writeOut(from, std::size_t(field.data - from));
        writeOut(after.data(), after.size());
        from = field.data + field.size;
        ++m_counts.mended;
        changed = true;
    }
    writeOut(from, std::size_t(record.raw.data() + record.raw.size() - from));
    writeOut(record.ending.data(), record.ending.size());
    if (changed)
        ++m_counts.mendedRows;
}

void KbartWriter::copyRow(const CsvRecord &record)
{
    writeOut(record.raw.data(), record.raw.size());
    writeOut(record.ending.data(), record.ending.size());
}

// A row of the report. With --fix, its reason says what was done: the
// identifier's mending, or that what is found is left as it is.
void KbartWriter::reportRow(const Item &item, const KbartReportRow &row)
{
    if (m_config.withFile && item.input) {
        m_report.appendEscaped(utf8(*item.input));
        m_report.append('\t');
    }
    const std::string line = std::to_string(item.line) + '\t';
    m_report.append(line.data(), line.size());
    const KbartField &title = item.kbartRow->fields[KbartTitleField];
    if (item.kind != Item::Header && title.data)
        m_report.appendEscaped(title.data, title.size);
    m_report.append('\t');
    m_report.appendEscaped(row.column, std::strlen(row.column));
    m_report.append('\t');
    m_report.appendEscaped(row.value);
    m_report.append('\t');
    m_report.appendEscaped(row.answer);
    m_report.append('\t');
    m_report.appendEscaped(row.outcome, std::strlen(row.outcome));
    m_report.append('\t');
    if (!m_fixing)
        m_report.appendEscaped(row.reason);
    else if (!row.mended.empty())
        m_report.appendEscaped(row.mended);
    else
        m_report.appendEscaped("left as is: " + row.reason);
    m_report.append('\n');
}

// OUT, opened when the first row comes, once the input is open: it may not
// be the input, which opening it would empty before it is read.
bool KbartWriter::openOut()
{
    if (m_out.isOpen() || m_failed || m_done)
        return !m_failed && !m_done;
    if (isTheInput(m_config.input, m_config.fixPath)) {
        fail("'" + utf8(m_config.fixPath)
            + "' is the input itself; the mended list goes to another file");
        return false;
    }
    std::string error;
    if (!m_out.open(m_config.fixPath, &error)) {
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
    const std::string said = leftAsTheyWere(m_config.fixPath);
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
    if (m_config.fixPath.isNull() || m_failed || m_done)
        return;
    // An interrupted run, or a list not read to its end, leaves OUT as it
    // was: what is written of it would look like the whole list.
    if (interruption() || m_notWhole) {
        m_out.discard();
        m_done = true;
        m_discarded = true;
        if (m_notWhole && !leftAsItWas().empty())
            m_notes.error(leftAsTheyWere(m_config.fixPath) + ": the list was not read to its end");
        return;
    }
    if (!openOut())
        return;
    std::string error;
    if (!m_out.commit(&error))
        fail("cannot write the mended list: " + error + leftAsItWas());
    m_done = true;
}

WriteCounts KbartWriter::takeCounts()
{
    WriteCounts taken;
    taken.kbart = m_counts;
    taken.failed = m_failed;
    taken.discarded = m_discarded;
    m_counts = KbartCounts();
    return taken;
}
