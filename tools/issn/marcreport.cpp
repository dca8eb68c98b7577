/*
 * Turns ISSN-bearing subfields of MARC records into TSV rows on standard output, with messages and
 * a closing summary on standard error. runMarcReport passes its inputs in turn to one Report,
 * whose read pulls records from a MarcReader and gives their subfields to check. The counts and
 * the status flag build up across all inputs, while record numbers start again with each. finish
 * has to come last, since it completes the output and derives the exit status from that state.
 */
#include "marcreport.h"

#include "commands.h"
#include "explanation.h"
#include "linestream.h"
#include "marcrecords.h"

#include <QtCore/QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

struct Counts
{
    // Unreadable records are counted in records too; valid also takes in known-wrong numbers that
    // prove well formed.
    unsigned long long records = 0, subfields = 0, valid = 0, unreadable = 0;
    // Indexed by Outcome. The Valid slot stays 0, because check adds here only for problems and a
    // Valid outcome is never one.
    unsigned long long problems[OutcomeCount] = {};
};

// $y, $z and $m hold numbers known to be wrong or cancelled.
const char *expectedWrong(const IssnSubfield &subfield)
{
    if (subfield.tag != "022")
        return 0;
    switch (subfield.code) {
    case 'y': return "incorrect ISSN (022 $y), recorded as wrong";
    case 'z': return "cancelled ISSN (022 $z)";
    case 'm': return "cancelled ISSN-L (022 $m)";
    default: return 0;
    }
}

// 022 $a, 022 $l and the linking entries' $x decide the exit status.
bool decidesStatus(const IssnSubfield &subfield)
{
    if (subfield.tag == "022")
        return subfield.code == 'a' || subfield.code == 'l';
    // Every tag other than 022 and 490 counts as a linking entry here, which relies on MarcReader
    // delivering no further tags.
    return subfield.tag != "490";
}

class Report
{
public:
    Report(const Invocation &invocation, const DADValidatorPlugin &validator)
        : m_invocation(invocation)
        , m_validator(validator)
        , m_out(STDOUT_FILENO)
    {
        const char header[] = "record\t001\ttag\tsubfield\tvalue\tissn\toutcome\treason\n";
        // The size less one leaves out the terminating NUL, which would otherwise land in the
        // table.
        m_out.append(header, sizeof header - 1);
    }

    // The records of fd, named source in messages; false when it could not
    // be read to its end.
    bool read(int fd, const std::string &source)
    {
        const MarcReader::Format format = m_invocation.marcFormat == QLatin1String("iso2709")
            ? MarcReader::ISO2709
            : m_invocation.marcFormat == QLatin1String("marcxml") ? MarcReader::MARCXML
                                                                  : MarcReader::Detect;
        // A fresh reader for each call, so numbers and offsets are relative to this input.
        MarcReader reader(fd, format);
        MarcRecord record;
        std::string problem;
        for (;;) {
            const MarcReader::Result result = reader.next(&record, &problem);
            if (result == MarcReader::End)
                return true;
            if (result == MarcReader::InputError) {
                m_out.flush();
                std::fprintf(stderr, "issn marc: cannot read %s: %s\n", source.c_str(),
                    std::strerror(errno ? errno : EIO));
                return false;
            }
            ++m_counts.records;
            if (result == MarcReader::Unreadable) {
                ++m_counts.unreadable;
                // Rows already buffered go out before the message, so the two streams stay in
                // order on a terminal.
                m_out.flush();
                std::fprintf(stderr, "issn marc: %s, record %llu (byte offset %llu): %s\n",
                    source.c_str(), record.number, record.offset, problem.c_str());
                continue;
            }
            for (std::size_t i = 0; i < record.subfields.size() && !m_out.failed(); ++i)
                check(record, record.subfields[i]);
            // Failed output is not the input's fault, so this returns true and leaves finish to
            // report it with status 2.
            if (m_out.failed())
                return true;
        }
    }

    int finish()
    {
        if (!m_out.finish("issn marc"))
            return 2;
        if (!m_invocation.quiet) {
            std::string summary = "issn marc: " + std::to_string(m_counts.records)
                + (m_counts.records == 1 ? " record, " : " records, ")
                + std::to_string(m_counts.subfields) + " subfields checked, "
                + std::to_string(m_counts.valid) + " valid; problems:";
            // Each outcome from Cleaned on is listed, even with a count of 0, so the summary keeps
            // the same shape from run to run.
            for (int outcome = Cleaned; outcome < OutcomeCount; ++outcome)
                summary += std::string(outcome == Cleaned ? " " : ", ")
                    + std::to_string(m_counts.problems[outcome]) + " "
                    + outcomeWord(FixCommand, Outcome(outcome));
            if (m_counts.unreadable)
                summary += "; " + std::to_string(m_counts.unreadable)
                    + (m_counts.unreadable == 1 ? " unreadable record" : " unreadable records");
            std::fprintf(stderr, "%s\n", summary.c_str());
        }
        // An unreadable record outranks problems found: with both, the status is 2, not 1.
        if (m_counts.unreadable)
            return 2;
        return m_statusProblem ? 1 : 0;
    }

private:
    void check(const MarcRecord &record, const IssnSubfield &subfield)
    {
        ++m_counts.subfields;
        const QString value = QString::fromUtf8(subfield.value.data(), int(subfield.value.size()));
        const Answer fixed = answer(FixCommand, m_validator, m_invocation.output, value);
        // For example, a 022 $z whose outcome is Cleaned is no problem, while the same outcome in
        // 022 $a is one.
        const char *known = expectedWrong(subfield);
        // A known-wrong number is a problem only when it is no ISSN at all.
        const bool problem = known ? fixed.outcome == NoResult : fixed.outcome != Valid;
        if (fixed.outcome == Valid)
            ++m_counts.valid;
        if (problem) {
            ++m_counts.problems[fixed.outcome];
            // Once set, the flag stays set. A 022 $y with NoResult is counted as a problem, yet
            // leaves the status at 0.
            m_statusProblem = m_statusProblem || decidesStatus(subfield);
        }
        // Comes after the counting, so the summary covers the rows left out as well.
        if (m_invocation.onlyProblems && !problem)
            return;
        QString reason;
        if (fixed.outcome != Valid)
            reason = explanation(m_validator, value);
        if (known)
            reason = reason.isEmpty() ? QString::fromLatin1(known)
                                      : QString::fromLatin1(known) + QLatin1String("; ") + reason;
        // The eight columns must keep the header's order. The chain begins with a std::string, so
        // the tabs and the subfield code are appended as characters, not added as numbers.
        const std::string row = std::to_string(record.number) + '\t' + field(record.controlNumber)
            + '\t' + subfield.tag + '\t' + subfield.code + '\t' + field(subfield.value) + '\t'
            + fixed.text.toUtf8().constData() + '\t' + outcomeWord(FixCommand, fixed.outcome) + '\t'
            + reason.toUtf8().constData() + '\n';
        m_out.append(row.data(), row.size());
    }

    // A value in a TSV column: tab, line breaks and backslash written out.
    static std::string field(const std::string &value)
    {
        std::string out;
        // Going byte by byte cannot split a UTF-8 character, as bytes of multibyte sequences are
        // all 0x80 or above. Doubling the backslash keeps the escapes reversible: a real tab
        // becomes \t, a backslash followed by t becomes \\t.
        for (std::size_t i = 0; i < value.size(); ++i) {
            switch (value[i]) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += value[i];
            }
        }
        return out;
    }

    // Held by reference, so the invocation and the validator must outlive the report.
    const Invocation &m_invocation;
    const DADValidatorPlugin &m_validator;
    OutputWriter m_out;
    Counts m_counts;
    bool m_statusProblem = false;
};

} // namespace

int runMarcReport(const Invocation &invocation, const DADValidatorPlugin &validator)
{
    Report report(invocation, validator);
    bool readable = true;
    // With no inputs named, standard input is read and the loop below does not run.
    if (invocation.inputs.isEmpty())
        readable = report.read(STDIN_FILENO, "standard input");
    for (int i = 0; i < invocation.inputs.size(); ++i) {
        const Input &input = invocation.inputs.at(i);
        if (input.kind == Input::StandardInput) {
            // read stands to the left of &&, so an earlier failure does not keep this input from
            // being read.
            readable = report.read(STDIN_FILENO, "standard input") && readable;
            continue;
        }
        const QByteArray name = QFile::encodeName(input.value);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "issn marc: cannot read '%s': %s\n",
                input.value.toUtf8().constData(), std::strerror(errno));
            readable = false;
            continue;
        }
        readable = report.read(fd, input.value.toUtf8().constData()) && readable;
        ::close(fd);
    }
    // Called even after a failed input, so the rows and the summary of what was read still come
    // out; the failure then overrides the status with 2.
    const int status = report.finish();
    return readable ? status : 2;
}
