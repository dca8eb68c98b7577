// The tool's command line: issn [OPTIONS] COMMAND [OPTIONS] [TEXT...]
#ifndef ISSN_TOOL_OPTIONS_H
#define ISSN_TOOL_OPTIONS_H

#include "commands.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

struct Invocation
{
    Invocation()
        : command(FixCommand)
        , hasCommand(false)
        , help(false)
        , version(false)
        , tsv(false)
        , quiet(false)
    {
    }
    CommandKind command;
    bool hasCommand;
    bool help; // for the command when one is given, else for the program
    bool version;
    bool tsv;
    bool quiet;
    QString pluginPath; // null: the tool's own plug-in
    OutputSettings output;
    QStringList texts; // empty: read standard input
};

// False, with a one-line reason, when the arguments (without the program
// name) do not make a valid invocation.
bool parseInvocation(const QStringList &arguments, Invocation *invocation, QString *error);

// The command's name on the command line: "check", "from-ean", ...
const char *commandName(CommandKind command);

QString programHelp();
QString commandHelp(CommandKind command);

#endif // ISSN_TOOL_OPTIONS_H
