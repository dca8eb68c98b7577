// issn --csv and --tsv-in over records as spreadsheets and catalogues save
// them: several files in one run, each record kept apart from the next
// input's; classic Mac line ends; short records; files named as operands.
#include "toolrun.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QtTest>

namespace {

QStringList words(const char *text)
{
    QStringList result = QString::fromUtf8(text).split(QLatin1Char(' '));
    result.removeAll(QString());
    return result;
}

// A file of this test's own in the tests' work folder.
QString workFile(const char *name)
{
    QDir work(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    work.mkpath(QLatin1String("records"));
    return work.filePath(QLatin1String("records/") + QString::fromUtf8(name));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class tst_IssnRecords : public QObject
{
    Q_OBJECT

private slots:
    void inputsStayApart_data();
    void inputsStayApart();
    void lineEnds_data();
    void lineEnds();
    void operandsAreFiles();
};

void tst_IssnRecords::inputsStayApart_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("out");

    // The first input's last record has no line end: it is ended with the
    // first input's own before the second input's first record.
    QTest::newRow("CSV, LF then CR LF")
        << QString::fromLatin1("--csv") << QByteArray("title,issn\nA,0028-9604\nB,0028-960")
        << QByteArray("title,issn\r\nC,1476-4687\r\n")
        << QByteArray("title,issn,issn_fix,issn_outcome\nA,0028-9604,0028-9604,valid\n"
                      "B,0028-960,0028-9604,completed\nC,1476-4687,1476-4687,valid\r\n");
    QTest::newRow("TSV, CR LF then LF")
        << QString::fromLatin1("--tsv-in") << QByteArray("title\tissn\r\nA\t0028-9604")
        << QByteArray("title\tissn\nC\t1476-4687")
        << QByteArray("title\tissn\tissn_fix\tissn_outcome\r\nA\t0028-9604\t0028-9604\tvalid\r\n"
                      "C\t1476-4687\t1476-4687\tvalid");
    // A header alone without a line end: the next input's records start
    // on a line of their own.
    QTest::newRow("a header alone")
        << QString::fromLatin1("--csv") << QByteArray("title,issn")
        << QByteArray("title,issn\nC,1476-4687\n")
        << QByteArray("title,issn,issn_fix,issn_outcome\nC,1476-4687,1476-4687,valid\n");
    // A quote left open swallows the rest of its own input only.
    QTest::newRow("a quote open at the end")
        << QString::fromLatin1("--csv") << QByteArray("title,issn\n\"A,0028-9604")
        << QByteArray("title,issn\nC,1476-4687\n")
        << QByteArray("title,issn,issn_fix,issn_outcome\n\"A,0028-9604\n"
                      "C,1476-4687,1476-4687,valid\n");
}

void tst_IssnRecords::inputsStayApart()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, out);

    const QString a = workFile("a.csv");
    const QString b = workFile("b.csv");
    QVERIFY(writeFile(a, first) && writeFile(b, second));
    const Run run = runTool(QStringList()
        << QString::fromLatin1("fix") << mode << QString::fromLatin1("--column")
        << QString::fromLatin1("issn") << QString::fromLatin1("--file") << a
        << QString::fromLatin1("--file") << b);
    QCOMPARE(run.out, out);
}

void tst_IssnRecords::lineEnds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // Classic Mac exports end lines with a CR alone; every record is
    // written back with the line end it came with.
    QTest::newRow("CR alone")
        << words("fix --csv --column issn -") << QByteArray("issn\r0028-9604\r0028-960\r")
        << QByteArray("issn,issn_fix,issn_outcome\r0028-9604,0028-9604,valid\r"
                      "0028-960,0028-9604,completed\r")
        << QByteArray(
               "issn fix: 2 records, 1 valid, 0 cleaned, 1 completed, 0 corrected, 0 none\n");
    QTest::newRow("CR, LF and CR LF mixed")
        << words("check --tsv-in --column 2 -") << QByteArray("t\tissn\r\nA\t0028-9604\rB\t1\n")
        << QByteArray("t\tissn\tissn_check\r\nA\t0028-9604\tvalid\rB\t1\tinvalid\n")
        << QByteArray("issn check: 2 records, 1 valid, 1 invalid\n");
    // Inside quotes a CR is the cell's, a line break within it.
    QTest::newRow("CR inside quotes")
        << words("check --csv --column issn -") << QByteArray("t,issn\r\"A\rB\",0028-9604\r")
        << QByteArray("t,issn,issn_check\r\"A\rB\",0028-9604,valid\r")
        << QByteArray("issn check: 1 record, 1 valid, 0 invalid\n");
    // The columns a short record lacks are empty cells, not missing answers.
    QTest::newRow("a short record")
        << words("fix --csv --column pissn --column eissn -")
        << QByteArray("title,pissn,eissn\nA,0028-9604\n")
        << QByteArray("title,pissn,eissn,pissn_fix,pissn_outcome,eissn_fix,eissn_outcome\n"
                      "A,0028-9604,,0028-9604,valid,,empty\n")
        << QByteArray("issn fix: standard input, line 2: record shorter than the header (2 fields "
                      "of 3); the columns it lacks answered as empty\n"
                      "issn fix: 1 record; pissn: 1 valid, 0 cleaned, 0 completed, 0 corrected, "
                      "0 none; eissn: 0 valid, 0 cleaned, 0 completed, 0 corrected, 1 empty, 0 "
                      "none; 1 short record padded to the header's width\n");
}

void tst_IssnRecords::lineEnds()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    const Run run = runTool(arguments, input);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

// In --csv and --tsv-in an operand is a file to read, as with kbart and marc.
void tst_IssnRecords::operandsAreFiles()
{
    const QString path = workFile("operand.csv");
    QVERIFY(writeFile(path, "title,issn\nNature,0028-0836\n"));
    const Run run = runTool(words("check --csv --column issn") << path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("title,issn,issn_check\nNature,0028-0836,valid\n"));

    const Run missing = runTool(words("check --csv --column issn 0028-9604"));
    QCOMPARE(missing.status, 2);
    QVERIFY2(
        missing.err.startsWith("issn check: cannot read '0028-9604'"), missing.err.constData());
}

QTEST_MAIN(tst_IssnRecords)
#include "tst_issnrecords.moc"
