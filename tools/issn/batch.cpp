#include "batch.h"

#include "linestream.h"

#include <QtCore/QElapsedTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

struct Counts
{
    Counts()
        : lines(0)
        , valid(0)
        , fixed(0)
        , noResult(0)
    {
    }
    unsigned long long lines, valid, fixed, noResult;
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

    void handle(const QString &input)
    {
        const Answer result = answer(m_invocation.command, m_validator, m_invocation.output, input);
        ++m_counts.lines;
        switch (result.outcome) {
        case Valid: ++m_counts.valid; break;
        case Fixed: ++m_counts.fixed; break;
        case NoResult: ++m_counts.noResult; break;
        }
        if (m_invocation.tsv) {
            m_out.appendUtf8(input);
            m_out.append('\t');
        }
        m_out.appendUtf8(result.text);
        m_out.append('\n');
    }

    int runTexts()
    {
        for (int i = 0; i < m_invocation.texts.size() && !m_out.failed(); ++i)
            handle(m_invocation.texts.at(i));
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
                std::fprintf(stderr, "\rissn: %llu lines, %.0f lines/s", m_counts.lines,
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
            std::fprintf(stderr, "issn: %llu lines, %llu valid, %llu fixed, %llu no result\n",
                m_counts.lines, m_counts.valid, m_counts.fixed, m_counts.noResult);
        return status;
    }

private:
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
        return m_counts.noResult ? 1 : 0;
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
