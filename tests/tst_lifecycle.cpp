// The plug-in's life in a host: loaded and unloaded again and again, its
// object deleted and made afresh, shared between loaders, found under paths
// that are not plain ASCII.
#include "loadedvalidator.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtTest/QtTest>

namespace {

const int rounds = 1000;

bool answersLikeTheValidator(DADValidatorPlugin *validator)
{
    return validator && validator->type() == QLatin1String("ISSN")
        && validator->validate(QString::fromLatin1("ISSN 0028-960")) == QLatin1String("00289604")
        && validator->isValid(QString::fromLatin1("2434-561x"));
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
    for (int round = 0; round < rounds; ++round) {
        QPluginLoader loader(builtPluginPath());
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        QPointer<QObject> first = loader.instance();
        QVERIFY(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(first)));
        delete first.data();
        QVERIFY(first.isNull());

        QPointer<QObject> fresh = loader.instance();
        QVERIFY(fresh);
        QVERIFY(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(fresh)));
        // unload() deletes the object it handed out before closing the library.
        QVERIFY2(loader.unload(), qPrintable(loader.errorString()));
        QVERIFY(fresh.isNull());
        QVERIFY(!loader.isLoaded());
    }
}

void tst_Lifecycle::twoLoadersShareOneObject()
{
    QPluginLoader first(builtPluginPath());
    QPluginLoader second(builtPluginPath());
    QObject *object = first.instance();
    QVERIFY(object);
    QCOMPARE(second.instance(), object);

    // The library stays until the last loader lets go.
    second.unload();
    QVERIFY(first.isLoaded());
    QVERIFY(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(first.instance())));
    QVERIFY(first.unload());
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
    QVERIFY2(answersLikeTheValidator(qobject_cast<DADValidatorPlugin *>(loader.instance())),
        qPrintable(loader.errorString()));
    QVERIFY(loader.unload());
}

QTEST_MAIN(tst_Lifecycle)
#include "tst_lifecycle.moc"
