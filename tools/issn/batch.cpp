#include "batch.h"

#include "linestream.h"

#include <QtCore/QElapsedTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct Counts
{
    unsigned long long lines = 0;
    unsigned long long outcomes[OutcomeCount] = {};
    unsigned long long withheld = 0;
};

class Runner
{
public:
    Runner(const Invocation &invocation, const DADValidatorPlugin &validator)
        : m_invocation(invocation)
        , m_validator(validator)
        , m_out(STDOUT_FILENO)
    {
    }

    Answer handle(const QString &input)
    {
        const Answer result = answer(m_invocation.command, m_validator, m_invocation.output, input);
        ++m_counts.lines;
        ++m_counts.outcomes[result.outcome];
        m_counts.withheld += result.correctionWithheld ? 1 : 0;
        if (m_invocation.tsv) {
            m_out.appendUtf8(input);
            m_out.append('\t');
        }
        m_out.appendUtf8(result.text);
        if (m_invocation.tsv && m_invocation.command == FixCommand) {
            m_out.append('\t');
            const char *word = outcomeWord(m_invocation.command, result.outcome);
            m_out.append(word, std::strlen(word));
        }
        m_out.append('\n');
        return result;
    }

    int runTexts()
    {
        for (int i = 0; i < m_invocation.texts.size() && !m_out.failed(); ++i) {
            const QString &text = m_invocation.texts.at(i);
            const Answer result = handle(text);
            // A replaced check character may name another serial: say so.
            if (result.outcome == Corrected && !m_invocation.quiet)
                noteCorrection(text, result.text);
            if (result.correctionWithheld && !m_invocation.quiet)
                std::fprintf(stderr,
                    "issn fix: '%s': wrong check character, not corrected "
                    "(--no-correct)\n",
                    text.toUtf8().constData());
        }
        return finish();
    }

    int runStandardInput()
    {
        LineReader reader(STDIN_FILENO, &m_out);
        const bool progress = !m_invocation.quiet && isatty(STDERR_FILENO);
        QElapsedTimer clock;
        clock.start();
        qint64 lastReport = 0;
        const char *data = 0;
        std::size_t size = 0;
        while (!m_out.failed() && reader.next(&data, &size)) {
            handle(decoded(data, size));
            if (progress && (m_counts.lines & 0xffff) == 0 && clock.elapsed() - lastReport >= 500) {
                lastReport = clock.elapsed();
                std::fprintf(stderr, "\rissn %s: %llu lines, %.0f lines/s",
                    commandName(m_invocation.command), m_counts.lines,
                    double(m_counts.lines) * 1000.0 / double(qMax<qint64>(lastReport, 1)));
                m_reportedProgress = true;
            }
        }
        if (m_reportedProgress)
            std::fputs("\r\033[K", stderr);
        if (reader.error()) {
            m_out.flush();
            std::fprintf(
                stderr, "issn: cannot read standard input: %s\n", std::strerror(reader.error()));
            return 2;
        }
        const int status = finish();
        if (!m_invocation.quiet && status != 2)
            printSummary();
        return status;
    }

private:
    // "issn fix: 4 lines, 1 valid, 1 cleaned, 1 completed, 0 corrected, 1 none"
    void printSummary() const
    {
        const CommandKind command = m_invocation.command;
        std::string summary = std::string("issn ") + commandName(command) + ": "
            + std::to_string(m_counts.lines) + (m_counts.lines == 1 ? " line" : " lines");
        for (int outcome = 0; outcome < OutcomeCount; ++outcome) {
            const char *word = outcomeWord(command, Outcome(outcome));
            if (word)
                summary += ", " + std::to_string(m_counts.outcomes[outcome]) + " " + word;
        }
        if (m_counts.withheld)
            summary += " (" + std::to_string(m_counts.withheld) + " not corrected: --no-correct)";
        std::fprintf(stderr, "%s\n", summary.c_str());
    }

    void noteCorrection(const QString &text, const QString &answer) const
    {
        const QString stripped = m_validator.strip(text);
        std::fprintf(stderr,
            "issn fix: '%s': check character %s replaced, giving %s; the number may name "
            "another serial (--no-correct refuses)\n",
            text.toUtf8().constData(), QString(stripped.right(1)).toUtf8().constData(),
            answer.toUtf8().constData());
    }

    // The line as text. An ASCII line, the common case, is copied into a
    // string kept from line to line, which spares an allocation per line
    // (nothing of the last line's answers holds on to it by now); any other
    // goes through Qt's UTF-8 decoder, where invalid sequences become
    // replacement characters. NUL bytes stay.
    const QString &decoded(const char *data, std::size_t size)
    {
        std::size_t i = 0;
        while (i < size && static_cast<unsigned char>(data[i]) < 0x80)
            ++i;
        if (i < size) {
            m_line = QString::fromUtf8(data, int(size));
            return m_line;
        }
        m_line.resize(int(size));
        QChar *out = m_line.data();
        for (i = 0; i < size; ++i)
            out[i] = QLatin1Char(data[i]);
        return m_line;
    }

    int finish()
    {
        if (!m_out.flush()) {
            // A reader that went away (issn fix < big | head -1) is no error
            // to report; any other failure to write is.
            if (m_out.error() != EPIPE)
                std::fprintf(stderr, "issn: cannot write standard output: %s\n",
                    std::strerror(m_out.error()));
            return 2;
        }
        return m_counts.outcomes[NoResult] ? 1 : 0;
    }

    const Invocation &m_invocation;
    const DADValidatorPlugin &m_validator;
    OutputWriter m_out;
    Counts m_counts;
    bool m_reportedProgress = false;
    QString m_line;
};

} // namespace

int runBatch(const Invocation &invocation, const DADValidatorPlugin &validator)
{
    Runner runner(invocation, validator);
    return invocation.texts.isEmpty() ? runner.runStandardInput() : runner.runTexts();
}
