// issn: a command-line host for validator plug-ins. It loads a plug-in the
// way the host application does and asks it, through the validator interface
// only, about ISSNs given as arguments or read from standard input.
#include "app/pipeline.h"
#include "app/pluginlocator.h"
#include "cli/options.h"
#include "io/toolmodule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <qtcompat.h>
#if ISSN_HAVE_PLUGIN_METADATA
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void printError(const QString &message)
{
    std::fprintf(stderr, "issn: %s\n", message.toUtf8().constData());
}

void printOut(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

int printInfo(const QPluginLoader &loader, const DADValidatorPlugin &validator)
{
    QString info;
    info += QString::fromLatin1("plug-in: %1\n").arg(loader.fileName());
    info += QString::fromLatin1("type: %1\n").arg(validator.type());
    info += QString::fromLatin1("description: %1\n").arg(validator.description());
    info += QString::fromLatin1("class: %1\n")
                .arg(QString::fromLatin1(validator.metaObject()->className()));
    info += QString::fromLatin1("issn built for Qt: " QT_VERSION_STR "\n");
    info += QString::fromLatin1("running on Qt: %1\n").arg(QString::fromLatin1(qVersion()));
#if ISSN_HAVE_PLUGIN_METADATA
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
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    printError(QString::fromLatin1("cannot write standard output: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return 2;
}

#if defined(ISSN_HAVE_SERVE)
// issn serve is a program of its own (io/toolmodule.h), run in this one's
// place with the plug-in this one loaded and the arguments as they came.
int serve(int argc, char **argv, const QString &plugin)
{
    std::string error;
    const std::string program = toolModulePath(ISSN_SERVE_PROGRAM, &error);
    if (program.empty()) {
        printError(QFile::decodeName(error.c_str()));
        return 2;
    }
    std::vector<std::string> words;
    words.push_back(program);
    words.push_back(QFile::encodeName(QCoreApplication::applicationFilePath()).constData());
    words.push_back(QFile::encodeName(plugin).constData());
    for (int i = 1; i < argc; ++i)
        words.push_back(argv[i]);
    std::vector<char *> serveArgv;
    for (std::size_t i = 0; i < words.size(); ++i)
        serveArgv.push_back(&words[i][0]);
    serveArgv.push_back(0);
    std::fflush(stdout);
    ::execv(program.c_str(), serveArgv.data());
    printError(
        QString::fromLatin1("cannot run %1: %2")
            .arg(QFile::decodeName(program.c_str()), QString::fromLocal8Bit(std::strerror(errno))));
    return 2;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    // A closed output shows up as a failed write, handled where it happens.
    std::signal(SIGPIPE, SIG_IGN);

    // The application object comes first: under Qt 4 it is what sets the C
    // locale from the environment, and with it the codec that QFile uses for
    // file names and that decodes the arguments. Without it a non-ASCII file
    // name loses its non-ASCII characters and names another file.
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    Invocation invocation;
    QString error;
    if (!parseInvocation(arguments, &invocation, &error)) {
        printError(error + QLatin1String(" (see 'issn --help')"));
        return 2;
    }
    if (invocation.help) {
        printOut(invocation.hasCommand ? commandHelp(invocation.command) : programHelp());
        return 0;
    }
    if (invocation.version) {
        printOut(QString::fromLatin1("issn " ISSN_TOOL_VERSION "\n"));
        return 0;
    }

    // "issn fix journals.txt" would answer the file's name, and a path with
    // seven digits in it would make an ISSN: a text that names a file or
    // folder is refused, with the way to read it.
    for (int i = 0; i < invocation.inputs.size(); ++i) {
        const Input &input = invocation.inputs.at(i);
        const QFileInfo named(input.value);
        if (input.kind != Input::Text || !named.exists())
            continue;
        const QString name = QString::fromUtf8(commandName(invocation.command));
        const QString message = named.isDir()
            ? QString::fromLatin1("issn %1: '%2' is the name of a folder, not a text to answer\n")
            : QString::fromLatin1("issn %1: '%2' is the name of a file, not a text to answer; to "
                                  "read its lines: issn %1 --file '%2' (or < '%2')\n");
        std::fputs(message.arg(name, input.value).toUtf8().constData(), stderr);
        return 2;
    }

    const QString path = invocation.pluginPath.isNull()
        ? choosePlugin(defaultPluginCandidates(QCoreApplication::applicationDirPath()))
        : invocation.pluginPath;
    QPluginLoader loader;
    DADValidatorPlugin *validator = loadValidatorPlugin(loader, path, &error);
    if (!validator) {
        printError(error);
        return 2;
    }
    if (invocation.command == InfoCommand)
        return printInfo(loader, *validator);
#if defined(ISSN_HAVE_SERVE)
    if (invocation.command == ServeCommand)
        return serve(argc, argv, loader.fileName());
#endif
    return runPipeline(invocation, *validator);
}
