// The plug-in's life in a host: loaded and unloaded again and again, its
// object deleted and made afresh, shared between loaders, found under paths
// that are not plain ASCII.
#include "loadedvalidator.h"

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

} // namespace

class tst_Lifecycle : public QObject
{
    Q_OBJECT

private slots:
    void loadUseDeleteUnloadRepeatedly();
    void twoLoadersShareOneObject();
    void loadsFromUnusualPaths_data();
    void loadsFromUnusualPaths();
};

void tst_Lifecycle::loadUseDeleteUnloadRepeatedly()
{
    const QString path = builtPluginPath();
    QVERIFY(!isMapped(path));
    KeptAnswers kept;
    for (int round = 0; round < rounds; ++round) {
        QPluginLoader loader(path);
        allowUnloading(loader);
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        QVERIFY(isMapped(path));
        QPointer<QObject> first = loader.instance();
        QVERIFY(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(first)));
        delete first.data();
        QVERIFY(first.isNull());

        QPointer<QObject> fresh = loader.instance();
        QVERIFY(fresh);
        QVERIFY(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(fresh)));
        kept = keep(qobject_cast<DADValidatorPlugin *>(fresh));
        // unload() deletes the object it handed out before closing the library.
        QVERIFY2(loader.unload(), qPrintable(loader.errorString()));
        QVERIFY(fresh.isNull());
        QVERIFY(!loader.isLoaded());
        QVERIFY2(!isMapped(path), "the library is still mapped after its last loader unloaded it");

        // Strings the host kept outlive the library's code and data.
        QCOMPARE(kept.type, QString::fromLatin1("ISSN"));
        QVERIFY(kept.description.startsWith(QLatin1String("ISSN - International")));
        QCOMPARE(kept.validated, QString::fromLatin1("00289604"));
        QCOMPARE(kept.converted, QString::fromLatin1("977002896000"));
        QCOMPARE(kept.stripped, QString::fromLatin1("2434561x"));
    }
}

void tst_Lifecycle::twoLoadersShareOneObject()
{
    QPluginLoader first(builtPluginPath());
    QPluginLoader second(builtPluginPath());
    allowUnloading(first);
    allowUnloading(second);
    QObject *object = first.instance();
    QVERIFY(object);
    QCOMPARE(second.instance(), object);

    // The library stays until the last loader lets go.
    second.unload();
    QVERIFY(first.isLoaded());
    QVERIFY(isMapped(builtPluginPath()));
    QVERIFY(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(first.instance())));
    QVERIFY(first.unload());
    QVERIFY(!isMapped(builtPluginPath()));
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

    QDir work(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    QVERIFY(work.mkpath(folder));
    const QString copy = QDir(work.filePath(folder)).filePath(QLatin1String("libissnvalidator.so"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(builtPluginPath(), copy));

    QPluginLoader loader(copy);
    allowUnloading(loader);
    QVERIFY2(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(loader.instance())),
        qPrintable(loader.errorString()));
    QVERIFY(loader.unload());
    QVERIFY(!isMapped(copy));
}

QTEST_MAIN(tst_Lifecycle)
#include "tst_lifecycle.moc"
