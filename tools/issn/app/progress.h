// Progress of a long run on standard error, when that is a terminal: lines
// so far and their rate, and on a regular file the percentage and the time
// left. Cleared again at the end of each input.
#ifndef ISSN_TOOL_PROGRESS_H
#define ISSN_TOOL_PROGRESS_H

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>

class Progress
{
public:
    // size: the input's size in bytes, or -1 when it is not known.
    Progress(const char *command, bool wanted, const QString &input, qint64 size);
    ~Progress();

    // After each text: whether to show() how far the run is, asked first
    // so that the bytes read are asked of the reader only then.
    bool due(unsigned long long texts) const { return m_wanted && (texts & 0xffff) == 0; }
    void show(unsigned long long texts, unsigned long long consumed);

private:
    const char *m_command;
    bool m_wanted;
    QByteArray m_input;
    qint64 m_size;
    QElapsedTimer m_clock;
    qint64 m_lastShown = 0;
    bool m_shown = false;
};

#endif // ISSN_TOOL_PROGRESS_H
