// A Qt 4.8 host as host developers write them, built with qmake against the
// unpacked tarball: it unloads the plug-in and asks for it again, on the
// same loader and on a second loader for the same file, and prints what the
// fresh object answers.
// Usage: reloadhost PLUGIN
#include <dadvalidatorplugin.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPluginLoader>
#include <QtCore/QStringList>

#include <cstdio>

static QString validated(QPluginLoader &loader)
{
    DADValidatorPlugin *issn = qobject_cast<DADValidatorPlugin *>(loader.instance());
    return issn ? issn->validate(QString::fromLatin1("0028-960")) : loader.errorString();
}

static bool answer(const char *step, QPluginLoader &loader)
{
    const QString answer = validated(loader);
    std::printf("%s: %s\n", step, answer.toLocal8Bit().constData());
    return answer == QLatin1String("00289604");
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (application.arguments().size() != 2) {
        std::fprintf(stderr, "usage: reloadhost PLUGIN\n");
        return 2;
    }
    const QString path = application.arguments().at(1);
    bool ok = true;

    QPluginLoader loader(path);
    ok = answer("first instance()", loader) && ok;
    loader.unload();
    ok = answer("instance() after unload(), same loader", loader) && ok;
    loader.unload();

    QPluginLoader second(path);
    ok = answer("instance() of a second loader after unload()", second) && ok;
    // Each round unloads before it asks again: after the first unload(),
    // Qt 4.8 no longer counts the library loaded, and a loader's second
    // instance() without an unload() between gives null (not a crash).
    for (int round = 0; round < 100 && ok; ++round) {
        loader.unload();
        second.unload();
        ok = validated(loader) == QLatin1String("00289604")
            && validated(second) == QLatin1String("00289604");
    }
    std::printf("100 more rounds: %s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
}
