// The plug-in as a host sees it: loading, identity, meta-object, properties,
// translation, equality and the prefix queries.
#include "elfsection.h"
#include "loadedvalidator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLibrary>
#include <QtCore/QLibraryInfo>
#include <QtCore/QMetaProperty>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTranslator>
#include <QtTest/QtTest>

#include <qtcompat.h>

namespace {

// Compared character for character by metaCast() and metaData(). The version at the end is part of
// the name, so a new interface version needs a change here and in the rows cut from or built next
// to this text.
const char validatorIid[] = "Corvilane.DADValidatorPlugin/0.5.0";

// Used in two ways: as the expected untranslated answer and, in descriptionIsTranslated(), as the
// source text of the test catalogue. A translation is looked up by its exact source text, so this
// must equal the plug-in's string to the letter, spelling included.
const char descriptionText[]
    = "ISSN - International Standard Serial Number is used to identify Magazines. But not a "
      "special issue of the identified magazin. For example: ALL Newsweek magazines are "
      "identified by 0028-9604. Regardless whether they are published in May 2009 or in "
      "December 1993.";

// Another validator plug-in of the host, as far as equality is concerned.
class FakeValidator : public DADValidatorPlugin
{
public:
    explicit FakeValidator(const QString &kind)
        : m_kind(kind)
    {
    }
    // The one answer that varies between instances: equality_data() sets it through the
    // constructor.
    QString type() const { return m_kind; }
    QString description() const { return QString(); }
    bool canConvert(QString) const { return false; }
    QString convert(QString, QString) const { return QString(); }
    bool isValid(QString) const { return false; }
    QString validate(QString) const { return QString(); }
    bool isType(QString) const { return false; }
    bool mayType(QString) const { return false; }
    QString strip(QString text) const { return text; }
    QStringList commonPrefixes(QStringList) const { return QStringList(); }
    QStringList dadMaxPrefixes(QString) const { return QStringList(); }
    // Not what equality() measures: there the loaded plug-in stands on the left, so its own
    // operators run and this object only supplies type().
    bool operator==(const DADValidatorPlugin &other) const { return type() == other.type(); }
    bool operator!=(const DADValidatorPlugin &other) const { return !(*this == other); }

private:
    QString m_kind;
};

// Signatures of the C functions that the tests look up by symbol name. QLibrary::resolve() returns
// an untyped function pointer, so nothing checks these against the library; a wrong one would show
// only when called.
typedef QObject *(*InstanceFunction)();
typedef const char *(*VerificationFunction)();

} // namespace

// Qt Test runs the private slots in order of declaration and calls init() and cleanup() around
// each data row, not just around each function. A slot ending in _data fills the table for the
// slot of the same name, and the column names there must match the QFETCH names.
class tst_PluginShell : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loads();
    void refusesWhatIsNotTheValidator_data();
    void refusesWhatIsNotTheValidator();
    void metaCast_data();
    void metaCast();
    void metaObjectHasOnlyTheTwoProperties();
    void properties_data();
    void properties();
    void propertyWritesFail_data();
    void propertyWritesFail();
    void metaData();
    void verificationRecord();
    void oneObjectUntilDeleted();
    void pluginInstanceEntryPoint();
    void equality_data();
    void equality();
    void prefixQueriesAreEmpty_data();
    void prefixQueriesAreEmpty();
    void descriptionIsTranslated();

private:
    // Lives as long as the test object, and cleanup() does not unload it, so state inside the
    // library can carry over from one test to the next.
    QPluginLoader m_loader;
    // Borrowed: the object is the plug-in's root instance. Two tests delete that instance, after
    // which this pointer must not be used until init() has set it again.
    DADValidatorPlugin *m_validator;
};

void tst_PluginShell::init()
{
    m_validator = loadValidator(m_loader);
    // When this fails, Qt Test skips the test function, so the tests may use m_validator without
    // checking it for null.
    QVERIFY2(m_validator, qPrintable(m_loader.errorString()));
}

void tst_PluginShell::cleanup()
{
    // Dropped, not deleted. The instance stays with the plug-in, and init() fetches the pointer
    // anew.
    m_validator = 0;
}

void tst_PluginShell::loads()
{
    QVERIFY(m_loader.isLoaded());
    // Judges by the file name's suffix alone; that the file really loads is shown by the line
    // before.
    QVERIFY(QLibrary::isLibrary(builtPluginPath()));
    QCOMPARE(m_validator->type(), QString::fromLatin1("ISSN"));
    QCOMPARE(m_validator->description(), QString::fromLatin1(descriptionText));
}

// The column "loads" says whether the file yields a root object at all, not whether that object is
// a validator. The last row is the case that needs both checks: it loads, yet the cast must refuse
// it.
void tst_PluginShell::refusesWhatIsNotTheValidator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("loads");

    QTest::newRow("missing file") << QString::fromUtf8(ISSN_FIXTURE_DIR "/no-such-plugin.so")
                                  << false;
    QTest::newRow("not a plug-in") << QString::fromUtf8(ISSN_NOT_A_PLUGIN_PATH) << false;
    QTest::newRow("plug-in of another interface")
        << QString::fromUtf8(ISSN_OTHER_PLUGIN_PATH) << true;
}

void tst_PluginShell::refusesWhatIsNotTheValidator()
{
    QFETCH(QString, path);
    QFETCH(bool, loads);

    QPluginLoader loader(path);
    QObject *object = loader.instance();
    QCOMPARE(object != 0, loads);
    if (!loads)
        QVERIFY(!loader.errorString().isEmpty());
    // Holds for all three rows: qobject_cast of a null pointer gives null, and the foreign
    // plug-in's object does not answer to the validator interface.
    QVERIFY(!qobject_cast<DADValidatorPlugin *>(object));
    // Comes last because unloading invalidates the object tested above.
    loader.unload();
}

void tst_PluginShell::metaCast_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("answered");

    QTest::newRow("null name") << QByteArray() << false;
    QTest::newRow("class name") << QByteArray("ISSNValidator") << true;
    QTest::newRow("interface identifier") << QByteArray(validatorIid) << true;
    QTest::newRow("QObject") << QByteArray("QObject") << true;
    // The interface is known by its identifier string, not by its C++ class name.
    QTest::newRow("interface class name") << QByteArray("DADValidatorPlugin") << false;
    QTest::newRow("identifier in lower case") << QByteArray(validatorIid).toLower() << false;
    // Identifiers are compared as whole strings, with no notion of a compatible version: 0.5.1 is
    // as foreign as any other text.
    QTest::newRow("next version") << QByteArray("Corvilane.DADValidatorPlugin/0.5.1") << false;
    QTest::newRow("identifier with trailing blank")
        << QByteArray(validatorIid).append(' ') << false;
    // The full identifier has 34 characters; the first 30 end in "/0", so this row catches a
    // comparison that would accept a prefix.
    QTest::newRow("identifier cut short") << QByteArray(validatorIid).left(30) << false;
    QTest::newRow("empty name") << QByteArray("") << false;
    QTest::newRow("other class") << QByteArray("QPluginLoader") << false;
}

void tst_PluginShell::metaCast()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, answered);

    // constData() of a null QByteArray points to an empty string, never to null. Without the
    // explicit 0 the row "null name" would only repeat the row "empty name".
    void *answer = m_validator->qt_metacast(name.isNull() ? 0 : name.constData());
    // Single inheritance: every view of the object has the object's address.
    QCOMPARE(answer, answered ? static_cast<void *>(m_validator) : static_cast<void *>(0));
}

void tst_PluginShell::metaObjectHasOnlyTheTwoProperties()
{
    const QMetaObject *meta = m_validator->metaObject();
    const QMetaObject &base = QObject::staticMetaObject;
    QCOMPARE(meta->className(), "ISSNValidator");
    QCOMPARE(meta->superClass(), &base);
    // Both counts include inherited methods, so equality means that the class adds no signals,
    // slots or invokable methods of its own.
    QCOMPARE(meta->methodCount(), base.methodCount());
    QCOMPARE(meta->propertyCount(), base.propertyCount() + 2);
    QCOMPARE(meta->classInfoCount(), 0);
    QCOMPARE(meta->enumeratorCount(), 0);
    QCOMPARE(meta->constructorCount(), 0);
    // propertyOffset() is the index of the first property the class itself declares, after those
    // inherited from QObject. The two checks therefore also fix the order of declaration.
    QCOMPARE(meta->property(meta->propertyOffset()).name(), "name");
    QCOMPARE(meta->property(meta->propertyOffset() + 1).name(), "description");
}

void tst_PluginShell::properties_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("name") << QByteArray("name") << QString::fromLatin1("ISSN");
    QTest::newRow("description") << QByteArray("description")
                                 << QString::fromLatin1(descriptionText);
}

void tst_PluginShell::properties()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, value);

    const QMetaObject *meta = m_validator->metaObject();
    // An unknown name gives index -1 and from that an invalid property, which the next line
    // catches before the attributes are read.
    const QMetaProperty property = meta->property(meta->indexOfProperty(name.constData()));
    QVERIFY(property.isValid());
    QCOMPARE(property.userType(), int(QMetaType::QString));
    QVERIFY(property.isReadable());
    QVERIFY(!property.isWritable());
    QVERIFY(!property.isResettable());
    QVERIFY(property.isDesignable());
    QVERIFY(property.isScriptable());
    QVERIFY(property.isStored());
    QVERIFY(!property.isUser());
    // A constant property promises one value for the object's lifetime, but the description
    // changes with the installed translator.
    QVERIFY(!property.isConstant());
    QVERIFY(!property.isFinal());
    QVERIFY(!property.hasNotifySignal());
    QCOMPARE(m_validator->property(name.constData()).toString(), value);
}

void tst_PluginShell::propertyWritesFail_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("name") << QByteArray("name") << QVariant(QString::fromLatin1("ISBN"));
    QTest::newRow("description") << QByteArray("description")
                                 << QVariant(QString::fromLatin1("changed"));
    // A number can be converted to a string, so this write too must fail because the property is
    // read-only, not because of its type.
    QTest::newRow("name to a number") << QByteArray("name") << QVariant(7);
}

void tst_PluginShell::propertyWritesFail()
{
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);

    const QString before = m_validator->property(name.constData()).toString();
    // False alone is not proof enough: setProperty() also returns false for an undeclared name,
    // but then stores the value as a dynamic property. The check for dynamic names below rules
    // that out.
    QVERIFY(!m_validator->setProperty(name.constData(), value));
    QCOMPARE(m_validator->property(name.constData()).toString(), before);
    QVERIFY(m_validator->dynamicPropertyNames().isEmpty());

    const QMetaObject *meta = m_validator->metaObject();
    QMetaProperty property = meta->property(meta->indexOfProperty(name.constData()));
    QVERIFY(!property.reset(m_validator));
    QCOMPARE(m_validator->property(name.constData()).toString(), before);
}

void tst_PluginShell::metaData()
{
#if ISSN_HAVE_PLUGIN_METADATA
    // Qt 5 and later read this record before they create the object.
    const QJsonObject meta = m_loader.metaData();
    QCOMPARE(meta.value(QLatin1String("IID")).toString(), QString::fromLatin1(validatorIid));
    QCOMPARE(
        meta.value(QLatin1String("className")).toString(), QString::fromLatin1("ISSNValidator"));
    // The plug-in's own record, so that a host can tell what it validates
    // without loading it: the same type the loaded object gives.
    const QJsonObject own = meta.value(QLatin1String("MetaData")).toObject();
    QCOMPARE(own.value(QLatin1String("type")).toString(), QString::fromLatin1("ISSN"));
    QVERIFY(!own.value(QLatin1String("description")).toString().isEmpty());
    // Ties the record in the file to the live object, so that the two cannot drift apart
    // unnoticed.
    QCOMPARE(m_validator->type(), own.value(QLatin1String("type")).toString());
#ifdef QT_NO_DEBUG
    // Checked only when the test itself is a release build, on the footing that the plug-in is
    // built the same way.
    QCOMPARE(meta.value(QLatin1String("debug")).toBool(), false);
#endif
#endif
}

void tst_PluginShell::verificationRecord()
{
#if ISSN_HAVE_PLUGIN_METADATA
    ISSN_SKIP("Qt 5 and later read the metadata record instead");
#else
    // What Qt 4's loader reads from the file before it opens the library,
    // and rejects the plug-in on: version, debug flag and build key.
    QFile file(builtPluginPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray section = elfSection(file.readAll(), ".qtplugin");
    QVERIFY2(!section.isEmpty(), "no .qtplugin section");
    const QByteArray record(section.constData()); // up to its terminating zero
    const QList<QByteArray> lines = record.split('\n');
    // Three line breaks make four parts. A break after the build key would add an empty fifth part
    // and fail here.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QByteArray("pattern=QT_PLUGIN_VERIFICATION_DATA"));
    QVERIFY2(lines.at(1).startsWith("version=4.8."), lines.at(1).constData());
    // Stricter than the line before: the plug-in must be built with the very Qt version whose
    // headers this test uses.
    QCOMPARE(lines.at(1), QByteArray("version=" QT_VERSION_STR));
#ifdef QT_NO_DEBUG
    QCOMPARE(lines.at(2), QByteArray("debug=false"));
#endif
    QCOMPARE(lines.at(3), QByteArray("buildkey=") + QLibraryInfo::buildKey().toLatin1());
    // The pointer size of the test process picks the expected architecture: 4 bytes for i386,
    // otherwise x86_64.
    const char *architecture = sizeof(void *) == 4 ? "buildkey=i386 " : "buildkey=x86_64 ";
    QVERIFY2(lines.at(3).startsWith(architecture), lines.at(3).constData());

    QLibrary library(builtPluginPath());
    VerificationFunction verification = reinterpret_cast<VerificationFunction>(
        library.resolve("qt_plugin_query_verification_data"));
    QVERIFY2(verification, qPrintable(library.errorString()));
    // The same record is reachable in two ways, as a file section and through the exported
    // function, and both must give the same text.
    QCOMPARE(QByteArray(verification()), record);
#endif
}

void tst_PluginShell::oneObjectUntilDeleted()
{
    QCOMPARE(m_loader.instance(), static_cast<QObject *>(m_validator));
    // A second loader on the same file shares the loaded library, and with it the root object.
    QPluginLoader second(builtPluginPath());
    QCOMPARE(second.instance(), static_cast<QObject *>(m_validator));

    QPointer<QObject> first = m_loader.instance();
    // From here on m_validator dangles, so the rest of the test works with the fresh object only.
    // QPointer turns null by itself when its object dies, which is how the deletion is seen.
    delete m_loader.instance();
    QVERIFY(first.isNull());

    // The next request creates a new object. Its address is not compared with the old one, since
    // the allocator may hand out the same memory again.
    DADValidatorPlugin *fresh = qobject_cast<DADValidatorPlugin *>(m_loader.instance());
    QVERIFY(fresh);
    QCOMPARE(fresh->type(), QString::fromLatin1("ISSN"));
    QCOMPARE(second.instance(), static_cast<QObject *>(fresh));
    // Shows that the new object works. The digits 0028960 weighted 8 down to 2 give 12 + 40 + 36 +
    // 18 = 106; 106 modulo 11 is 7, and 11 - 7 gives the check digit 4.
    QCOMPARE(fresh->validate(QString::fromLatin1("0028-960")), QString::fromLatin1("00289604"));
}

void tst_PluginShell::pluginInstanceEntryPoint()
{
    QLibrary library(builtPluginPath());
    // resolve() loads the library if need be and returns null when the symbol is missing, which
    // the next line reports.
    InstanceFunction instance
        = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY2(instance, qPrintable(library.errorString()));
    // The record Qt's loader reads first: Qt 4, 5 and 6 each name it differently.
    QVERIFY(library.resolve("qt_plugin_query_verification_data")
        || library.resolve("qt_plugin_query_metadata")
        || library.resolve("qt_plugin_query_metadata_v2"));

    QObject *object = instance();
    QVERIFY(object);
    QCOMPARE(instance(), object);
    // The bare entry point and the loader must hand out one and the same object, so deleting it
    // below also takes away the one m_validator points to.
    QCOMPARE(object, m_loader.instance());

    QPointer<QObject> guard = object;
    delete object;
    QVERIFY(guard.isNull());
    QObject *fresh = instance();
    QVERIFY(fresh);
    QCOMPARE(instance(), fresh);
    QVERIFY(qobject_cast<DADValidatorPlugin *>(fresh));
    QCOMPARE(fresh->property("name").toString(), QString::fromLatin1("ISSN"));
}

// Equality rests on the exact type text: case and a trailing blank count, and an empty or null
// type does not match.
void tst_PluginShell::equality_data()
{
    QTest::addColumn<QString>("otherType");
    QTest::addColumn<bool>("equal");

    QTest::newRow("ISSN") << QString::fromLatin1("ISSN") << true;
    QTest::newRow("lower case issn") << QString::fromLatin1("issn") << false;
    QTest::newRow("EAN") << QString::fromLatin1("EAN") << false;
    QTest::newRow("ISSN with a blank") << QString::fromLatin1("ISSN ") << false;
    QTest::newRow("empty") << QString::fromLatin1("") << false;
    QTest::newRow("null") << QString() << false;
}

void tst_PluginShell::equality()
{
    QFETCH(QString, otherType);
    QFETCH(bool, equal);

    const FakeValidator other(otherType);
    const DADValidatorPlugin &validator = *m_validator;
    QCOMPARE(validator == other, equal);
    QCOMPARE(validator != other, !equal);
    // Comparing the object with itself must hold without any help from the fake.
    QVERIFY(validator == validator);
    QVERIFY(!(validator != validator));
}

void tst_PluginShell::prefixQueriesAreEmpty_data()
{
    QTest::addColumn<QStringList>("numbers");

    QTest::newRow("nothing") << QStringList();
    QTest::newRow("valid ISSNs") << (QStringList()
        << QString::fromLatin1("0028-9604") << QString::fromLatin1("0028-9612")
        << QString::fromLatin1("2434-561X"));
    QTest::newRow("junk") << (QStringList() << QString() << QString::fromLatin1("abc"));
}

void tst_PluginShell::prefixQueriesAreEmpty()
{
    QFETCH(QStringList, numbers);

    QVERIFY(m_validator->commonPrefixes(numbers).isEmpty());
    // Tried once with all numbers run together as one text and then with each alone; the answer
    // must be empty whatever the input.
    QVERIFY(m_validator->dadMaxPrefixes(numbers.join(QString())).isEmpty());
    for (int i = 0; i < numbers.size(); ++i)
        QVERIFY(m_validator->dadMaxPrefixes(numbers.at(i)).isEmpty());
}

void tst_PluginShell::descriptionIsTranslated()
{
    // Set by the build. An empty or stale path skips the test instead of failing it, since the
    // tool is optional.
    const QString lrelease = QString::fromUtf8(ISSN_LRELEASE);
    if (lrelease.isEmpty() || !QFile::exists(lrelease))
        ISSN_SKIP("lrelease, which builds the test catalogue, is missing (Debian package "
                  "qttools5-dev-tools, or qt6-l10n-tools for Qt 6)");

    const QString german = QString::fromUtf8("ISSN – Internationale Standardnummer für "
                                             "fortlaufende Sammelwerke.");
    const QDir work(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    const QString tsPath = work.filePath(QLatin1String("issnvalidator_de.ts"));
    const QString qmPath = work.filePath(QLatin1String("issnvalidator_de.qm"));
    QFile ts(tsPath);
    QVERIFY(ts.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The context name must be the class name, because translations are looked up by context and
    // source text. The second message is a trap: were type() translated as well, it would answer
    // "NOT TO BE USED".
    QString catalogue = QString::fromLatin1(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
        "<TS version=\"2.1\" language=\"de_DE\">\n<context>\n<name>ISSNValidator</name>\n"
        "<message>\n<source>%1</source>\n<translation>%2</translation>\n</message>\n"
        "<message>\n<source>ISSN</source>\n<translation>NOT TO BE USED</translation>\n"
        "</message>\n</context>\n</TS>\n");
    // Given both texts at once, arg() fills %1 and %2 in a single pass, so nothing inside the
    // first text can be taken for a marker.
    catalogue = catalogue.arg(QString::fromLatin1(descriptionText), german);
    ts.write(catalogue.toUtf8());
    // Closing flushes the catalogue to disk before the other process reads it.
    ts.close();
    // Removes the result of an earlier run, so that a failed lrelease cannot pass with an old
    // file.
    QFile::remove(qmPath);

    QProcess process;
    process.start(lrelease,
        QStringList() << QLatin1String("-silent") << tsPath << QLatin1String("-qm") << qmPath);
    // Also false when the program could not be started or takes longer than 60 seconds.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);

    QTranslator translator;
    QVERIFY(translator.load(qmPath));
    // (Qt 4 answers nothing here; the translated text below is the check.)
    QCoreApplication::installTranslator(&translator);
    // All three answers are collected while the translator is installed and compared only after
    // its removal.
    const QString translated = m_validator->description();
    const QString property = m_validator->property("description").toString();
    const QString kind = m_validator->type();
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(translated, german);
    QCOMPARE(property, german);
    QCOMPARE(kind, QString::fromLatin1("ISSN"));
    // With the translator gone the source text is back, so the description must be looked up on
    // each call and not kept from an earlier one.
    QCOMPARE(m_validator->description(), QString::fromLatin1(descriptionText));
}

// The generated main() creates the application object before any test runs; installing a
// translator depends on it.
QTEST_MAIN(tst_PluginShell)
#include "tst_pluginshell.moc"
