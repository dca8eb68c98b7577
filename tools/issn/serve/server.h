// issn serve: the reconciliation service and the JSON API over HTTP, on
// the user's own machine (127.0.0.1 unless --listen names another
// address), until SIGINT or SIGTERM.
#ifndef ISSN_TOOL_SERVER_H
#define ISSN_TOOL_SERVER_H

#include "cli/options.h"

#include <dadvalidatorplugin.h>

#include <string>

// The exit status: 0 once stopped by a signal, 2 when the address cannot
// be bound or the register's table cannot be read. program is the issn
// program that answers uploaded files, with the plug-in in plugin.
int runServer(const Invocation &invocation, const DADValidatorPlugin &validator,
    const std::string &program, const std::string &plugin);

#endif // ISSN_TOOL_SERVER_H
