/*
 * Draws one status line on standard error over itself, at most twice a second, and erases it on
 * destruction if it was ever drawn.
 */
#include "app/progress.h"

#include <cstdio>
#include <unistd.h>

// command is kept as a bare pointer, so its string must outlive this object.
Progress::Progress(const char *command, bool wanted, const QString &input, qint64 size)
    : m_command(command)
    , m_wanted(wanted && isatty(STDERR_FILENO))
    , m_input(input.toUtf8())
    , m_size(size)
{
    m_clock.start();
}

Progress::~Progress()
{
    if (m_shown)
        std::fputs("\r\033[K", stderr);
}

void Progress::show(unsigned long long texts, unsigned long long consumed)
{
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed - m_lastShown < 500)
        return;
    m_lastShown = elapsed;
    const double rate = double(texts) * 1000.0 / double(qMax<qint64>(elapsed, 1));
    if (m_size > 0) {
        const double done = double(consumed) / double(m_size);
        // Assumes an even pace: 10 s for a quarter of the bytes gives 10 * 0.75 / 0.25 = 30 s
        // left.
        const double left = done > 0 ? double(elapsed) / 1000.0 * (1 - done) / done : 0;
        std::fprintf(stderr, "\rissn %s: %s %.0f%%, %llu lines, %.0f lines/s, %.0f s left ",
            m_command, m_input.constData(), done * 100, texts, rate, left);
    } else {
        std::fprintf(stderr, "\rissn %s: %llu lines, %.0f lines/s ", m_command, texts, rate);
    }
    m_shown = true;
}
