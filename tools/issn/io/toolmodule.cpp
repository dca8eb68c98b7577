#include "io/toolmodule.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtCore/QStringList>

#include <climits>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

// The running program's file, however it was started (a fuzz target or a
// benchmark of the build tree as well as the tool).
QString programFile()
{
    char path[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
    return size > 0 && std::size_t(size) < sizeof path
        ? QFile::decodeName(QByteArray(path, int(size)))
        : QString();
}

QStringList moduleDirectories()
{
    const QString program = programFile();
    QStringList directories;
    if (!program.isEmpty()) {
        const QString folder = QFileInfo(program).absolutePath();
        directories << QDir::cleanPath(
            folder + QLatin1String("/" ISSN_INSTALL_MODULE_DIR_FROM_TOOL));
        // issn serve's program lives among the modules.
        directories << folder;
    }
    if (program.startsWith(QFile::decodeName(ISSN_BUILD_TREE "/")))
        directories << QFile::decodeName(ISSN_BUILD_MODULE_DIR);
    directories << QFile::decodeName(ISSN_INSTALL_MODULE_DIR);
    directories.removeDuplicates();
    return directories;
}

} // namespace

std::string toolModulePath(const char *file, std::string *error)
{
    const QStringList directories = moduleDirectories();
    for (int i = 0; i < directories.size(); ++i) {
        const QString path = directories.at(i) + QLatin1Char('/') + QString::fromLatin1(file);
        if (QFileInfo(path).isFile())
            return QFile::encodeName(path).constData();
    }
    *error = std::string("the tool's ") + file + " is not installed (looked for it in "
        + QFile::encodeName(directories.join(QLatin1String(", "))).constData() + ")";
    return std::string();
}

namespace {

struct Loaded
{
    void *function;
    std::string error;
};

Loaded load(const char *file, const char *entry)
{
    Loaded loaded = { 0, std::string() };
    const std::string path = toolModulePath(file, &loaded.error);
    if (path.empty())
        return loaded;
    // Not unloaded when it goes: the module stays for the rest of the run.
    QLibrary module(QFile::decodeName(path.c_str()));
    if (!module.load()) {
        loaded.error = "cannot load the tool's module " + path + ": "
            + module.errorString().toLocal8Bit().constData();
        return loaded;
    }
    loaded.function = reinterpret_cast<void *>(module.resolve(entry));
    if (!loaded.function)
        loaded.error = "the tool's module " + path + " has no " + entry;
    return loaded;
}

} // namespace

void *toolModuleFunction(const char *file, const char *entry, std::string *error)
{
    // Looked for and loaded once a run, whichever thread asks first; what
    // failed, once too.
    static std::mutex mutex;
    static std::map<std::string, Loaded> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string key = std::string(file) + '\0' + entry;
    std::map<std::string, Loaded>::iterator found = loaded.find(key);
    if (found == loaded.end())
        found = loaded.insert(std::make_pair(key, load(file, entry))).first;
    if (!found->second.function && error)
        *error = found->second.error;
    return found->second.function;
}
