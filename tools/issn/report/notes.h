// What the tool says on standard error, in one voice: "issn COMMAND: ...".
// Notes about the data (a line that is not UTF-8, one past --max-line, a
// malformed record, a corrected number) are silenced by --quiet; errors
// (an input that cannot be read, a usage error) never are. The output is
// flushed first, so that a message stands after the lines it is about.
#ifndef ISSN_TOOL_NOTES_H
#define ISSN_TOOL_NOTES_H

#include "cli/options.h"
#include "io/linestream.h"

#include <string>

class Notes
{
public:
    Notes(const Invocation &invocation, OutputWriter &out);

    void note(const std::string &message);
    void error(const std::string &message);
    bool quiet() const { return m_quiet; }
    // "standard input, line 3", "a.csv, line 3" or "a.csv": where something is.
    static std::string place(const QString &input, unsigned long long line);

private:
    void say(const std::string &message);

    std::string m_prefix;
    bool m_quiet;
    OutputWriter &m_out;
};

#endif // ISSN_TOOL_NOTES_H
