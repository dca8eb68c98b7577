// What a title index keeps of each serial for looking it up again: its
// print and online ISSNs as the source writes them and its other titles,
// each serial read in the source's order, and an index opened again by a
// second reader answering as the first.
#include "handmaderecords.h"
#include "testfiles.h"

#include "title/titleindex.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>

class TitleSerialsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kept_data();
    void kept();
    void secondReader();

private:
    QString place(const QString &name) const { return m_work.filePath(name); }
    std::string path(const QString &name) const
    {
        return QFile::encodeName(place(name)).constData();
    }

    QDir m_work;
};

namespace {

QByteArray kbartRow(const char *title, const char *print, const char *online)
{
    QByteArray row = QByteArray(title) + "\t" + print + "\t" + online;
    for (int i = 3; i < 25; ++i)
        row += "\t";
    return row + "\n";
}

// A serial's record as a union catalogue exports it: its key title and a
// varying form beside the title proper, the online edition's ISSN in 776.
const char marcXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n"
                       "<record>\n"
                       "  <leader>01234nas a2200289 i 4500</leader>\n"
                       "  <datafield tag=\"022\" ind1=\"0\" ind2=\" \">\n"
                       "    <subfield code=\"a\">0140-6736</subfield>\n"
                       "  </datafield>\n"
                       "  <datafield tag=\"222\" ind1=\" \" ind2=\"4\">\n"
                       "    <subfield code=\"a\">The Lancet (London)</subfield>\n"
                       "  </datafield>\n"
                       "  <datafield tag=\"245\" ind1=\"0\" ind2=\"4\">\n"
                       "    <subfield code=\"a\">The Lancet.</subfield>\n"
                       "  </datafield>\n"
                       "  <datafield tag=\"246\" ind1=\"1\" ind2=\"3\">\n"
                       "    <subfield code=\"a\">Lancet London</subfield>\n"
                       "  </datafield>\n"
                       "  <datafield tag=\"776\" ind1=\"0\" ind2=\"8\">\n"
                       "    <subfield code=\"x\">1474-547X</subfield>\n"
                       "  </datafield>\n"
                       "</record>\n"
                       "</collection>\n";

// "title | print | online | variant; variant" for each serial.
QStringList described(const TitleIndex &index)
{
    QStringList serials;
    const bool read = index.eachSerial([&serials](const TitleSerial &serial) {
        std::string variants;
        for (std::size_t i = 0; i < serial.variants.size(); ++i)
            variants += (i ? "; " : "") + serial.variants[i];
        serials << QString::fromUtf8(
            (serial.title + " | " + serial.print + " | " + serial.online + " | " + variants)
                .c_str());
    });
    if (!read)
        serials << QString::fromLatin1("(not read to its end)");
    return serials;
}

} // namespace

void TitleSerialsTest::initTestCase()
{
    m_work = QDir(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    m_work.mkpath(QLatin1String("titleserials"));
    m_work = QDir(m_work.filePath(QLatin1String("titleserials")));
    const QStringList left = m_work.entryList(QDir::Files);
    for (int i = 0; i < left.size(); ++i)
        m_work.remove(left.at(i));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(place(QLatin1String("cache"))));
}

// Each source: its file, its bytes, and each serial as the index keeps it.
void TitleSerialsTest::kept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("serials");
    QTest::newRow("KBART editions listed apart")
        << "editions.txt"
        << QByteArray(kbartHeader25) + kbartRow("The Lancet", "0140-6736", "")
            + kbartRow("The Lancet", "", "1474-547X") + kbartRow("Nature", "0028-0836", "1476-4687")
        << (QStringList() << "The Lancet | 0140-6736 |  | "
                          << "The Lancet |  | 1474-547X | "
                          << "Nature | 0028-0836 | 1476-4687 | ");
    QTest::newRow("CSV ISSNs as a catalogue writes them")
        << "holdings.csv"
        << QByteArray("Title,Print-ISSN,E-ISSN\r\n"
                      "Meta,ISSN 0026-0452,\r\n"
                      "Friends of the Library Newsletter,,\r\n")
        << (QStringList() << "Meta | ISSN 0026-0452 |  | "
                          << "Friends of the Library Newsletter |  |  | ");
    // The title proper without its closing full stop, the key title
    // without its nonfiling article, as the reader hands them on.
    QTest::newRow("MARCXML other titles")
        << "serials.xml" << QByteArray(marcXml)
        << (QStringList() << "The Lancet | 0140-6736 | 1474-547X | Lancet (London); Lancet London");
}

void TitleSerialsTest::kept()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, serials);
#if !defined(ISSN_HAVE_MARC)
    if (name.endsWith(QLatin1String(".xml")))
        QSKIP("this build reads no MARC (built without YAZ)");
#endif
    QVERIFY(writeFile(place(name), bytes));
    TitleIndex index;
    std::string error;
    QVERIFY2(index.open(path(name), TitleColumns(), &error), error.c_str());
    QCOMPARE(described(index), serials);
    // Read again from the index, not from the source.
    TitleIndex read;
    QVERIFY2(read.open(path(name), TitleColumns(), &error), error.c_str());
    QVERIFY(!read.built());
    QCOMPARE(described(read), serials);
}

// A second reader of an opened index reads its serials and keys as the
// first does, and is not built again though the source changed since.
void TitleSerialsTest::secondReader()
{
    const QString name = QLatin1String("package.txt");
    QVERIFY(writeFile(place(name),
        QByteArray(kbartHeader25) + kbartRow("Meta", "0026-0452", "1492-1421")
            + kbartRow("Meta", "1866-9085", "")));
    TitleIndex first;
    std::string error;
    QVERIFY2(first.open(path(name), TitleColumns(), &error), error.c_str());
    QVERIFY(
        writeFile(place(name), QByteArray(kbartHeader25) + kbartRow("Nature", "0028-0836", "")));
    TitleIndex second;
    QVERIFY2(second.reopen(first, &error), error.c_str());
    QCOMPARE(second.indexPath(), first.indexPath());
    QCOMPARE(described(second), described(first));
    QCOMPARE(second.keyHits("meta").size(), std::size_t(2));
    TitleSerial serial;
    QVERIFY(second.serial(2, &serial));
    QCOMPARE(QString::fromUtf8(serial.print.c_str()), QString::fromLatin1("1866-9085"));

    TitleIndex gone;
    TitleIndex never;
    QVERIFY(!gone.reopen(never, &error));
}

QTEST_APPLESS_MAIN(TitleSerialsTest)
#include "tst_titleserials.moc"
