/*
 * Puts the tool's messages on standard error behind one prefix that names the command; notes and
 * errors meet in one function, which flushes the output before it prints.
 */
#include "report/notes.h"

#include <cstdio>

Notes::Notes(const Invocation &invocation, OutputWriter &out)
    : m_prefix(std::string("issn ") + commandName(invocation.command) + ": ")
    , m_quiet(invocation.quiet)
    , m_out(out)
{
}

void Notes::note(const std::string &message)
{
    if (!m_quiet)
        say(message);
}

void Notes::error(const std::string &message)
{
    say(message);
}

void Notes::say(const std::string &message)
{
    m_out.flush();
    std::fprintf(stderr, "%s%s\n", m_prefix.c_str(), message.c_str());
}

std::string Notes::place(const QString &input, unsigned long long line)
{
    std::string where = input.toUtf8().constData();
    if (line)
        where += ", line " + std::to_string(line);
    return where;
}
