// issn: a command-line host for validator plug-ins. It loads a plug-in the
// way the host application does and asks it, through the validator interface
// only, about ISSNs given as arguments or read from standard input.
#include "batch.h"
#if defined(ISSN_HAVE_MARC)
#include "marcreport.h"
#endif
#include "options.h"
#include "pluginlocator.h"

#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <qtcompat.h>
#if ISSN_HAVE_PLUGIN_METADATA
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#endif

#include <csignal>
#include <cstdio>

namespace {

void printError(const QString &message)
{
    // The UTF-8 bytes are a temporary that lasts to the end of this statement, so their pointer
    // must not be kept.
    std::fprintf(stderr, "issn: %s\n", message.toUtf8().constData());
}

void printOut(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

// Asks /proc first because argv[0] may be a bare name found through PATH: "issn" alone would
// resolve against the current directory, not the program's. Where /proc has no such entry, that is
// still the answer given.
QString programDirectory(const char *argv0)
{
    const QFileInfo self(QString::fromLatin1("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

int printInfo(const QPluginLoader &loader, const DADValidatorPlugin &validator)
{
    QString info;
    info += QString::fromLatin1("plug-in: %1\n").arg(loader.fileName());
    info += QString::fromLatin1("type: %1\n").arg(validator.type());
    info += QString::fromLatin1("description: %1\n").arg(validator.description());
    info += QString::fromLatin1("class: %1\n")
                .arg(QString::fromLatin1(validator.metaObject()->className()));
    // QT_VERSION_STR is fixed when the tool is compiled, qVersion() comes from the library loaded
    // at run time, so the two may differ.
    info += QString::fromLatin1("issn built for Qt: " QT_VERSION_STR "\n");
    info += QString::fromLatin1("running on Qt: %1\n").arg(QString::fromLatin1(qVersion()));
#if ISSN_HAVE_PLUGIN_METADATA
    // The version is packed a byte to each part: 0x050f00 shifted by 16 gives 5, by 8 and masked
    // gives 15, printed as 5.15.
    const QJsonObject meta = loader.metaData();
    info += QString::fromLatin1("interface: %1\n").arg(meta.value(QLatin1String("IID")).toString());
    // Qt records only the major and minor version in a plug-in's metadata.
    info += QString::fromLatin1("plug-in built for Qt: %1.%2%3\n")
                .arg((meta.value(QLatin1String("version")).toInt() >> 16) & 0xff)
                .arg((meta.value(QLatin1String("version")).toInt() >> 8) & 0xff)
                .arg(meta.value(QLatin1String("debug")).toBool() ? QLatin1String(", debug")
                                                                 : QLatin1String(""));
#endif
    printOut(info);
    // Output is buffered, so a failed write may show only at this flush; it then becomes exit
    // status 2.
    return std::fflush(stdout) == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    // A closed output shows up as a failed write, handled where it happens.
    std::signal(SIGPIPE, SIG_IGN);

    QStringList arguments;
    // Starts at 1 to leave out the program's name. Arguments are read as UTF-8 whatever the
    // locale, unlike argv[0] in programDirectory().
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);

    Invocation invocation;
    QString error;
    if (!parseInvocation(arguments, &invocation, &error)) {
        printError(error + QLatin1String(" (see 'issn --help')"));
        return 2;
    }
    // Help and version are answered before a plug-in is looked for, so they work where none can be
    // loaded.
    if (invocation.help) {
        printOut(invocation.hasCommand ? commandHelp(invocation.command) : programHelp());
        return 0;
    }
    if (invocation.version) {
        printOut(QString::fromLatin1("issn " ISSN_TOOL_VERSION "\n"));
        return 0;
    }

    // A path given by the user is taken alone: the default places are not tried after it, even if
    // it fails to load.
    const QString path = invocation.pluginPath.isNull()
        ? choosePlugin(defaultPluginCandidates(programDirectory(argv[0])))
        : invocation.pluginPath;
    // Declared here, not inside a helper, because printInfo() still needs the loader's file name
    // and metadata after loading.
    QPluginLoader loader;
    DADValidatorPlugin *validator = loadValidatorPlugin(loader, path, &error);
    if (!validator) {
        printError(error);
        return 2;
    }
    // Commands with a runner of their own return before the batch, which takes what is left.
    if (invocation.command == InfoCommand)
        return printInfo(loader, *validator);
#if defined(ISSN_HAVE_MARC)
    if (invocation.command == MarcCommand)
        return runMarcReport(invocation, *validator);
#endif
    return runBatch(invocation, *validator);
}
