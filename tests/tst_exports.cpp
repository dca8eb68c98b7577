// issn over files shaped as real exports save them, where what one part of
// a file is written in must not differ from the rest once mended.
#include "testfiles.h"
#include "toolrun.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QtTest>

namespace {

// A file of this test's own in the tests' work folder.
QString workFile(const char *name)
{
    QDir work(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    work.mkpath(QLatin1String("exports"));
    return work.filePath(QLatin1String("exports/") + QString::fromUtf8(name));
}

} // namespace

class tst_Exports : public QObject
{
    Q_OBJECT

private slots:
    void kbartFixInUtf8_data();
    void kbartFixInUtf8();
    void fixOfAnInputNotRead_data();
    void fixOfAnInputNotRead();
};

// A title list a spreadsheet saved in Windows-1252, its header too (a
// column named in French): kbart --fix writes every line of it in UTF-8,
// and says so of the header as of the rows.
void tst_Exports::kbartFixInUtf8_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("mended");

    const QByteArray header = "publication_title\tprint_identifier\tonline_identifier\t"
                              "notes_g\xe9n\xe9rales\r\n";
    const QByteArray row = "Caf\xe9 Revue\t0028-9604\t1476-468X\tvoir \x93"
                           "Nature\x94\r\n";
    const QByteArray headerInUtf8 = "publication_title\tprint_identifier\tonline_identifier\t"
                                    "notes_g\xc3\xa9n\xc3\xa9rales\r\n";
    const QByteArray rowInUtf8 = "Caf\xc3\xa9 Revue\t0028-9604\t1476-4687\tvoir "
                                 "\xe2\x80\x9cNature\xe2\x80\x9d\r\n";
    QTest::newRow("header and rows") << (header + row) << (headerInUtf8 + rowInUtf8);
    QTest::newRow("a UTF-8 byte order mark before the header")
        << ("\xef\xbb\xbf" + header + row) << ("\xef\xbb\xbf" + headerInUtf8 + rowInUtf8);
}

void tst_Exports::kbartFixInUtf8()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, mended);

    const QString in = workFile("Lac_Global_Revues_2027-01-01.txt");
    const QString out = workFile("mended.txt");
    QVERIFY(writeFile(in, list));
    QFile::remove(out);
    const Run run = runTool(QStringList() << QLatin1String("kbart") << QLatin1String("--fix") << out
                                          << QLatin1String("--fix-correct") << in);
    QCOMPARE(run.status, 1);
    QCOMPARE(readFile(out), mended);
    QVERIFY2(run.err.contains(in.toUtf8()
                 + ", line 1: the header is not UTF-8: read as Windows-1252; the practice asks "
                   "for UTF-8, in which --fix writes it\n"),
        run.err.constData());
}

// --fix OUT over an input that is not what the command reads (a CSV export
// given to marc or kbart, an OAI-PMH answer of no records) is a run that
// failed: OUT stays as it was, not a copy of the input.
void tst_Exports::fixOfAnInputNotRead_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("said");

    const QByteArray csv = "title;issn;eissn\r\nNature;0028-0836 (Print);1476-4687\r\n";
#if defined(ISSN_WITH_MARC)
    QTest::newRow("marc: a CSV export")
        << QString::fromLatin1("marc") << csv << QByteArray(": holds no MARC record");
    QTest::newRow("marc: an OAI-PMH error")
        << QString::fromLatin1("marc")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<OAI-PMH xmlns=\"http://www.openarchives.org/OAI/2.0/\">"
                      "<responseDate>2027-01-04T10:00:00Z</responseDate>"
                      "<request verb=\"ListRecords\">https://example.org/oai</request>"
                      "<error code=\"noRecordsMatch\">No records</error></OAI-PMH>\n")
        << QByteArray("the error noRecordsMatch");
#endif
    QTest::newRow("kbart: a CSV export")
        << QString::fromLatin1("kbart") << csv
        << QByteArray(": the header names neither print_identifier nor online_identifier");
}

void tst_Exports::fixOfAnInputNotRead()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, said);

    const QString in = workFile("export.csv");
    const QString out = workFile("mended-before.txt");
    QVERIFY(writeFile(in, input));
    QVERIFY(writeFile(out, "the mended file of an earlier run\n"));
    const Run run = runTool(QStringList() << command << QLatin1String("--fix") << out << in);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(said), run.err.constData());
    QVERIFY2(run.err.contains("'" + out.toUtf8() + "' left as it was"), run.err.constData());
    QCOMPARE(readFile(out), QByteArray("the mended file of an earlier run\n"));
    QDir folder(QFileInfo(out).path());
    QCOMPARE(
        folder.entryList(QStringList() << QLatin1String(".*.issn-*"), QDir::Files | QDir::Hidden),
        QStringList());
}

QTEST_MAIN(tst_Exports)
#include "tst_exports.moc"
