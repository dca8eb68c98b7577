// issn serve's own program, which issn runs in its place for "issn serve":
// apart from the tool, so that the HTTP server's libraries, and the TLS
// libraries they bring, are loaded by the runs that serve and by no other
// (io/toolmodule.h).
//
// issn-serve ISSN PLUGIN ARGUMENTS...
//   ISSN: the issn program, which answers uploaded files; PLUGIN: the
//   plug-in issn loaded; ARGUMENTS: issn's own, "serve" among them.
#include "app/pluginlocator.h"
#include "cli/options.h"
#include "serve/server.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <csignal>
#include <cstdio>
#include <malloc.h>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // A request's large buffers (a body of megabytes, its decoded form)
    // are mapped apart and given back to the system when freed, rather
    // than kept in the heap after glibc raises its threshold: a few large
    // requests would otherwise hold their peak for the server's life.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        std::fputs("issn-serve: run by issn for 'issn serve' (see 'issn help serve')\n", stderr);
        return 2;
    }
    Invocation invocation;
    QString error;
    if (!parseInvocation(QCoreApplication::arguments().mid(3), &invocation, &error)
        || invocation.command != ServeCommand) {
        std::fprintf(stderr, "issn: %s (see 'issn --help')\n",
            error.isEmpty() ? "not a serve command" : error.toUtf8().constData());
        return 2;
    }
    QPluginLoader loader;
    DADValidatorPlugin *validator = loadValidatorPlugin(loader, QFile::decodeName(argv[2]), &error);
    if (!validator) {
        std::fprintf(stderr, "issn: %s\n", error.toUtf8().constData());
        return 2;
    }
    return runServer(invocation, *validator, argv[1], argv[2]);
}
