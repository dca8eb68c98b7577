// The plug-in's life in a host: loaded and unloaded again and again, its
// object deleted and made afresh, shared between loaders, found under paths
// that are not plain ASCII.
#include "loadedvalidator.h"

#include <qtcompat.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtTest/QtTest>

#include <cstdio>
#include <cstring>

namespace {

const int rounds = 1000;

bool answersLikeTheValidator(DADValidatorPlugin *validator)
{
    return validator && validator->type() == QLatin1String("ISSN")
        && validator->validate(QString::fromLatin1("ISSN 0028-960")) == QLatin1String("00289604")
        && validator->isValid(QString::fromLatin1("2434-561x"));
}

// Qt 5 and 6 keep a plug-in mapped for the life of the process unless its
// loader clears the load hints; Qt 4 unloads it when the last loader lets
// go. Cleared, every Qt unloads it for real.
void allowUnloading(QPluginLoader &loader)
{
    loader.setLoadHints(QLibrary::LoadHints());
}

// Whether the file at path is mapped into this process.
bool isMapped(const QString &path)
{
    const QByteArray file = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    std::FILE *maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    bool found = false;
    char line[4096];
    while (!found && std::fgets(line, sizeof line, maps)) {
        char *end = line + std::strlen(line);
        while (end > line && (end[-1] == '\n' || end[-1] == ' '))
            *--end = '\0';
        const size_t length = std::strlen(line);
        found = length > size_t(file.size()) && line[length - file.size() - 1] == ' '
            && std::strcmp(line + length - file.size(), file.constData()) == 0;
    }
    std::fclose(maps);
    return found;
}

// What a host keeps of the plug-in's answers, compared after the library is gone.
struct KeptAnswers
{
    QString type;
    QString description;
    QString validated;
    QString converted;
    QString stripped;
};

KeptAnswers keep(DADValidatorPlugin *validator)
{
    KeptAnswers kept;
    kept.type = validator->type();
    kept.description = validator->description();
    kept.validated = validator->validate(QString::fromLatin1("ISSN 0028-960"));
    kept.converted
        = validator->convert(QString::fromLatin1("0028-9604"), QString::fromLatin1("EAN"));
    kept.stripped = validator->strip(QString::fromLatin1(" 2434-561x "));
    return kept;
}

// A host's loader keeps Qt's default hints or clears them so that the
// library may really go when it is unloaded. Once loaded with a hint that
// keeps it, a library stays for the life of the process, so the two are
// tested in two runs: ISSN_TEST_LOAD_HINTS=default keeps Qt's hints.
bool hintsCleared()
{
    return qgetenv("ISSN_TEST_LOAD_HINTS") != "default";
}

void setUp(QPluginLoader &loader)
{
    loader.setFileName(builtPluginPath());
    if (hintsCleared())
        allowUnloading(loader);
}

void compareKept(const KeptAnswers &kept)
{
    QCOMPARE(kept.type, QString::fromLatin1("ISSN"));
    QVERIFY(kept.description.startsWith(QLatin1String("ISSN - International")));
    QCOMPARE(kept.validated, QString::fromLatin1("00289604"));
    QCOMPARE(kept.converted, QString::fromLatin1("977002896000"));
    QCOMPARE(kept.stripped, QString::fromLatin1("2434561x"));
}

// After the last unload: gone where the library can really go (Qt 5 and 6
// with the hints cleared); where it stays (Qt 4, whose plug-in is linked
// NODELETE; Qt 5 and 6 with their default hints), still mapped, which is
// what keeps a later instance() safe.
void checkMappingAfterUnload(const QPluginLoader &loader, const QString &path)
{
    if (ISSN_UNLOAD_KEEPS_MAPPED(loader))
        QVERIFY2(isMapped(path), "the library is expected to stay mapped after unload()");
    else
        QVERIFY2(!isMapped(path), "the library is still mapped after its last loader unloaded it");
}

} // namespace

class tst_Lifecycle : public QObject
{
    Q_OBJECT

private slots:
    void loadUseDeleteUnloadRepeatedly();
    void unloadThenInstanceOnOneLoader();
    void secondLoaderAfterUnload();
    void twoLoadersShareOneObject();
    void loadsFromUnusualPaths_data();
    void loadsFromUnusualPaths();
};

// A fresh loader each round, the old one gone first; the object deleted by
// the host and made afresh, then deleted by unload().
void tst_Lifecycle::loadUseDeleteUnloadRepeatedly()
{
    const QString path = builtPluginPath();
    for (int round = 0; round < rounds; ++round) {
        QPluginLoader loader;
        setUp(loader);
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        QVERIFY(isMapped(path));
        QPointer<QObject> first = loader.instance();
        QVERIFY(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(first)));
        delete first.data();
        QVERIFY(first.isNull());

        QPointer<QObject> fresh = loader.instance();
        QVERIFY(fresh);
        QVERIFY(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(fresh)));
        const KeptAnswers kept = keep(qobject_cast<DADValidatorPlugin *>(fresh));
        // unload() deletes the object it handed out before closing the library.
        QVERIFY2(loader.unload(), qPrintable(loader.errorString()));
        QVERIFY(fresh.isNull());
        QVERIFY(!loader.isLoaded());
        checkMappingAfterUnload(loader, path);
        // Strings the host kept outlive the library's code and data.
        compareKept(kept);
    }
}

// One loader kept for the whole run: unload(), then instance() again. Qt 4.8
// calls the entry point it resolved before the unload; the library is still
// there to answer it.
void tst_Lifecycle::unloadThenInstanceOnOneLoader()
{
    const QString path = builtPluginPath();
    QPluginLoader loader;
    setUp(loader);
    for (int round = 0; round < rounds; ++round) {
        QPointer<QObject> object = loader.instance();
        QVERIFY2(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(object)),
            qPrintable(loader.errorString()));
        const KeptAnswers kept = keep(qobject_cast<DADValidatorPlugin *>(object));
        const bool wasLoaded = loader.isLoaded();
        const bool unloaded = loader.unload();
        // Qt 4 has closed the library on the first unload() and, serving the
        // next instance() from the kept entry point, no longer counts itself
        // loaded: its later unload() says false and leaves the object.
        if (wasLoaded) {
            QVERIFY2(unloaded, qPrintable(loader.errorString()));
            QVERIFY(object.isNull());
            checkMappingAfterUnload(loader, path);
        }
        compareKept(kept);
    }
    loader.unload();
}

// A second loader for the same file while the first, unloaded, still exists:
// Qt shares one library record between them, entry point included.
void tst_Lifecycle::secondLoaderAfterUnload()
{
    const QString path = builtPluginPath();
    for (int round = 0; round < rounds; ++round) {
        QPluginLoader first;
        setUp(first);
        QVERIFY2(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(first.instance())),
            qPrintable(first.errorString()));
        const KeptAnswers kept = keep(qobject_cast<DADValidatorPlugin *>(first.instance()));
        QVERIFY2(first.unload(), qPrintable(first.errorString()));
        checkMappingAfterUnload(first, path);

        QPluginLoader second;
        setUp(second);
        QPointer<QObject> object = second.instance();
        QVERIFY2(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(object)),
            qPrintable(second.errorString()));
        compareKept(kept);
        // Under Qt 4 the object came from the kept entry point and no loader
        // counts the library loaded: the host deletes what it was handed.
        if (!second.unload())
            delete object.data();
        QVERIFY(object.isNull());
    }
}

// Two loaders share one object; the library stays while either holds it.
void tst_Lifecycle::twoLoadersShareOneObject()
{
    const QString path = builtPluginPath();
    for (int round = 0; round < rounds; ++round) {
        QPluginLoader first;
        QPluginLoader second;
        setUp(first);
        setUp(second);
        QObject *object = first.instance();
        QVERIFY(object);
        QCOMPARE(second.instance(), object);

        second.unload();
        QVERIFY(first.isLoaded());
        QVERIFY(isMapped(path));
        QCOMPARE(first.instance(), object);
        QVERIFY(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(object)));
        QVERIFY(first.unload());
        checkMappingAfterUnload(first, path);
    }
}

void tst_Lifecycle::loadsFromUnusualPaths_data()
{
    QTest::addColumn<QString>("folder");

    QTest::newRow("spaces") << QString::fromLatin1("plug-ins with spaces");
    QTest::newRow("non-ASCII") << QString::fromUtf8(
        "Zeitschriften \xc3\xbc\xc3\x9f \xe2\x80\x93 \xe6\x9c\x9f\xe5\x88\x8a");
}

void tst_Lifecycle::loadsFromUnusualPaths()
{
    QFETCH(QString, folder);

    // Under a folder of this process's own: the lifecycle tests run side by
    // side (with the default load hints, under valgrind), and one run's copy
    // was removed under another's QFile::copy().
    QDir work(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    const QString where
        = QString::fromLatin1("lifecycle-%1/").arg(QCoreApplication::applicationPid()) + folder;
    QVERIFY(work.mkpath(where));
    const QString copy = QDir(work.filePath(where)).filePath(QLatin1String("libissnvalidator.so"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(builtPluginPath(), copy));

    QPluginLoader loader(copy);
    if (hintsCleared())
        allowUnloading(loader);
    QVERIFY2(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(loader.instance())),
        qPrintable(loader.errorString()));
    QVERIFY(loader.unload());
    checkMappingAfterUnload(loader, copy);
    QVERIFY(QFile::remove(copy));
    QVERIFY(work.rmpath(where));
}

QTEST_MAIN(tst_Lifecycle)
#include "tst_lifecycle.moc"
