// issn over files shaped as real exports save them, where what one part of
// a file is written in must not differ from the rest once mended.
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

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_Exports : public QObject
{
    Q_OBJECT

private slots:
    void kbartFixInUtf8_data();
    void kbartFixInUtf8();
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

QTEST_MAIN(tst_Exports)
#include "tst_exports.moc"
