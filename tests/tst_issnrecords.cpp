// issn --csv and --tsv-in over records as spreadsheets and catalogues save
// them: several files in one run, each record kept apart from the next
// input's; classic Mac line ends; short records; files named as operands.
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
    work.mkpath(QLatin1String("records"));
    return work.filePath(QLatin1String("records/") + QString::fromUtf8(name));
}

// Latin-1 text as UTF-16LE bytes after a byte order mark, as a
// spreadsheet's "Unicode text" holds it.
QByteArray unicodeText(const QByteArray &latin1)
{
    QByteArray bytes("\xff\xfe");
    for (int i = 0; i < latin1.size(); ++i)
        bytes.append(latin1.at(i)).append('\0');
    return bytes;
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
    void tabQuotes_data();
    void tabQuotes();
    void lineEndAcrossReads();
    void encodings_data();
    void encodings();
    void kbartLists_data();
    void kbartLists();
    void emptyInputs_data();
    void emptyInputs();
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

void tst_IssnRecords::tabQuotes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");

    // A spreadsheet quotes a cell that holds a line break or a tab.
    QTest::newRow("a quoted cell with a line break and a tab")
        << words("fix --tsv-in --column issn -")
        << QByteArray("title\tissn\n\"Notes\nand\tqueries\"\t0029-3970\n")
        << QByteArray("title\tissn\tissn_fix\tissn_outcome\n"
                      "\"Notes\nand\tqueries\"\t0029-3970\t0029-3970\tvalid\n");
    QTest::newRow("UTF-16 Unicode text with a quoted line break")
        << words("check --tsv-in --column issn -")
        << unicodeText("title\tissn\r\n\"Caf\xe9\r\nsoci\xe9t\xe9\"\t0028-9604\r\n")
        << unicodeText("title\tissn\tissn_check\r\n\"Caf\xe9\r\nsoci\xe9t\xe9\"\t0028-9604\t"
                       "valid\r\n");
    QTest::newRow("doubled quotes inside a quoted cell")
        << words("check --tsv-in --column 1 --no-header -") << QByteArray("\"0028-\"\"9604\"\n")
        << QByteArray("\"0028-\"\"9604\"\tinvalid\n");
    QTest::newRow("a quoted ISSN")
        << words("check --tsv-in --column 1 --no-header -") << QByteArray("\"0028-9604\"\n")
        << QByteArray("\"0028-9604\"\tvalid\n");
    // A quote that does not close a cell is part of the text.
    QTest::newRow("text after the closing quote")
        << words("check --tsv-in --column 2 -")
        << QByteArray("title\tissn\n\"Mad\" magazine\t0024-9319\n")
        << QByteArray("title\tissn\tissn_check\n\"Mad\" magazine\t0024-9319\tvalid\n");
    QTest::newRow("text after the closing quote, a line break before it")
        << words("check --tsv-in --column 2 -")
        << QByteArray("title\tissn\n\"Mad\tmagazine\n\"x\t0024-9319\n")
        << QByteArray("title\tissn\tissn_check\n\"Mad\tmagazine\tinvalid\n"
                      "\"x\t0024-9319\tvalid\n");
    QTest::newRow("a quote never closed")
        << words("check --tsv-in --column 2 -")
        << QByteArray("title\tissn\n\"Mad\t0024-9319\nB\t0028-9604\n")
        << QByteArray("title\tissn\tissn_check\n\"Mad\t0024-9319\tvalid\n"
                      "B\t0028-9604\tvalid\n");
    QTest::newRow("a quote inside a cell")
        << words("check --tsv-in --column 2 -") << QByteArray("t\tissn\n12\" LP\t0028-9604\n")
        << QByteArray("t\tissn\tissn_check\n12\" LP\t0028-9604\tvalid\n");
    // A quoted cell longer than the record limit is read as written.
    QTest::newRow("a quoted cell past --max-line")
        << words("check --tsv-in --column 1 --max-line 12 -")
        << QByteArray("issn\tt\n0028-9604\t\"A\nBBBBBBBBBBBB\"\n")
        << QByteArray("issn\tt\tissn_check\n0028-9604\t\"A\tvalid\nBBBBBBBBBBBB\"\t\t\n");
    // --no-quotes: every tab and line end counts, as before.
    QTest::newRow("--no-quotes") << words("check --tsv-in --no-quotes --column 2 -")
                                 << QByteArray("t\tissn\n\"A\tB\"\t0028-9604\n")
                                 << QByteArray(
                                        "t\tissn\tissn_check\n\"A\tB\"\t0028-9604\tinvalid\n");
    QTest::newRow("--csv --no-quotes")
        << words("check --csv --no-quotes --column 2 -") << QByteArray("t,issn\n\"A,0028-9604\n")
        << QByteArray("t,issn,issn_check\n\"A,0028-9604,valid\n");
}

void tst_IssnRecords::tabQuotes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);

    const Run run = runTool(arguments, input);
    QCOMPARE(run.out, out);
}

// A record of exactly --max-line bytes whose CR LF is cut between two reads
// (64 KiB each) is within the limit: its ending does not count.
void tst_IssnRecords::lineEndAcrossReads()
{
    const QByteArray record = "0028-9604," + QByteArray(65535 - 10, 'a');
    const QString path = workFile("limit.csv");
    QVERIFY(writeFile(path, record + "\r\n0028-960,b\r\n"));
    const Run run = runTool(words("fix --csv --no-header --column 1 --max-line 65535") << path);
    QCOMPARE(run.out, record + ",0028-9604,valid\r\n0028-960,b,0028-9604,completed\r\n");
}

void tst_IssnRecords::encodings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // The hint is given for a header or a cell not answered, too.
    QTest::newRow("a Windows-1252 header")
        << words("fix --csv --column 2 -") << QByteArray("titre,ISSN imprim\xe9\nA,0028-9604\n")
        << QByteArray("titre,ISSN imprim\xe9,ISSN imprim\xe9_fix,ISSN imprim\xe9_outcome\n"
                      "A,0028-9604,0028-9604,valid\n")
        << QByteArray("issn fix: standard input, line 1: not UTF-8; read with U+FFFD for the bytes "
                      "that are not; if the file is in another encoding, give it: --encoding "
                      "windows-1252, ...\n"
                      "issn fix: 1 record, 1 valid, 0 cleaned, 0 completed, 0 corrected, 0 none; 1 "
                      "not UTF-8\n");
    QTest::newRow("a Windows-1252 header without the column asked for")
        << (QStringList() << QString::fromLatin1("fix") << QString::fromLatin1("--csv")
                          << QString::fromLatin1("--column")
                          << QString::fromUtf8("ISSN imprim\xc3\xa9") << QString::fromLatin1("-"))
        << QByteArray("titre,ISSN imprim\xe9\nA,0028-9604\n") << QByteArray()
        << QByteArray("issn fix: standard input: no column 'ISSN imprim\xc3\xa9' in the header, "
                      "which holds 'titre', 'ISSN imprim\xe9'; the header is not UTF-8: if the "
                      "file is in another encoding, give it: --encoding windows-1252, ...\n");
    QTest::newRow("a Windows-1252 title beside the ISSN")
        << words("check --tsv-in --column issn -")
        << QByteArray("title\tissn\nCaf\xe9\t0028-9604\n")
        << QByteArray("title\tissn\tissn_check\nCaf\xe9\t0028-9604\tvalid\n")
        << QByteArray("issn check: standard input, line 2: not UTF-8; read with U+FFFD for the "
                      "bytes that are not; if the file is in another encoding, give it: --encoding "
                      "windows-1252, ...\nissn check: 1 record, 1 valid, 0 invalid; 1 not UTF-8\n");
    // A unit the encoding lacks: its record passes through as read, and
    // every other record is answered.
    QTest::newRow("a lone surrogate in UTF-16LE")
        << words("fix --csv --column issn -")
        << (unicodeText("title,issn\r\nA,0028-9604\r\nB") + QByteArray("\x00\xd8", 2)
               + unicodeText(",0028-960\r\nC,1476-4687\r\n").mid(2))
        << (unicodeText("title,issn,issn_fix,issn_outcome\r\nA,0028-9604,0028-9604,valid\r\nB")
               + QByteArray("\x00\xd8", 2)
               + unicodeText(",0028-960,,\r\nC,1476-4687,1476-4687,valid\r\n").mid(2))
        << QByteArray("issn fix: standard input, line 3: unit 0xd800 at offset 54 is not UTF-16LE; "
                      "passed through as read, with empty answers\n"
                      "issn fix: 3 records, 2 valid, 0 cleaned, 0 completed, 0 corrected, 1 none; "
                      "1 record with bytes not of the encoding, passed through as read\n");
    // Read as bytes, its columns are not the header's: not answered.
    QTest::newRow("UTF-16LE without its byte order mark")
        << words("fix --tsv-in --column 2 -")
        << unicodeText("title\tissn\r\nA\t0028-9604\r\n").mid(2) << QByteArray()
        << QByteArray("issn fix: standard input: the header holds NUL bytes, as text in UTF-16 "
                      "without its byte order mark does: give --encoding UTF-16LE (or UTF-16BE)\n");
    QTest::newRow("bytes Windows-1252 lacks")
        << words("fix --csv --column issn --encoding windows-1252 -")
        << QByteArray("t,issn\nA\x81,0028-9604\nB\x8d\x9d,0028-960\nC\xe9,0028-960\n")
        << QByteArray("t,issn,issn_fix,issn_outcome\nA\x81,0028-9604,,\nB\x8d\x9d,0028-960,,\n"
                      "C\xe9,0028-960,0028-9604,completed\n")
        << QByteArray("issn fix: standard input, line 2: byte 0x81 at offset 8 is not windows-1252 "
                      "(ISO-8859-1, --encoding latin1, has a character for every byte); passed "
                      "through as read, with empty answers\n"
                      "issn fix: standard input, line 3: byte 0x8d at offset 21 is not "
                      "windows-1252 (ISO-8859-1, --encoding latin1, has a character for every "
                      "byte); passed through as read, with empty answers\n"
                      "issn fix: 3 records, 0 valid, 0 cleaned, 1 completed, 0 corrected, 2 none; "
                      "2 records with bytes not of the encoding, passed through as read\n");
}

void tst_IssnRecords::encodings()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    const Run run = runTool(arguments, input);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

// KBART title lists as spreadsheets save them: the report's rows (without
// the header's findings) and the summary's problems.
void tst_IssnRecords::kbartLists_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QByteArray>("summary");

    const QByteArray header = "publication_title\tprint_identifier\tonline_identifier\t"
                              "publication_type";
    QTest::newRow("CR line ends")
        << (header + "\rNature\t0028-0836\t1476-4688\tserial\rA book\t\t\tmonograph\r")
        << QByteArray("2\tNature\tonline_identifier\t1476-4688\t1476-4687\tcorrected\twrong "
                      "check character 8: expected 7\n")
        << QByteArray("2 rows, 1 serial, 1 monograph, 2 identifiers checked, 1 valid as the "
                      "practice writes them; problems: 1 corrected, 13 header");
    // The practice's values are lower case: another case is named, and read
    // as the value it spells (a monograph's ISBN is no serial's problem).
    QTest::newRow("publication_type in capitals")
        << (header + "\nNature\t0028-0836\t\tSerial\nA book\t9780306406157\t\tMonograph\n")
        << QByteArray("2\tNature\tpublication_type\tSerial\t\tpublication-type\tthe practice "
                      "writes serial in lower case: read as serial\n"
                      "3\tA book\tpublication_type\tMonograph\t\tpublication-type\tthe "
                      "practice writes monograph in lower case: read as monograph\n")
        << QByteArray("2 rows, 1 serial, 1 monograph, 1 identifier checked, 1 valid as the "
                      "practice writes them; problems: 2 publication-type, 13 header");
    // A list saved in Windows-1252: its titles read so, and said.
    QTest::newRow("a Windows-1252 title")
        << (header
               + "\n\x93"
                 "Caf\xe9\x94\t0028-0836\t1476-4688\tserial\n")
        << QByteArray("2\t\xe2\x80\x9c"
                      "Caf\xc3\xa9\xe2\x80\x9d\tonline_identifier\t1476-4688\t"
                      "1476-4687\tcorrected\twrong check character 8: expected 7\n")
        << QByteArray("1 row, 1 serial, 0 monographs, 2 identifiers checked, 1 valid as the "
                      "practice writes them; problems: 1 corrected, 13 header; 1 not UTF-8");
    // A UTF-8 list with one Windows-1252 byte pasted in (a curly quote):
    // that byte is read so, the row's UTF-8 characters as they are, not
    // each as two Windows-1252 ones.
    QTest::newRow("a Windows-1252 byte in a UTF-8 title")
        << (header + "\nRevue d\x92\xc3\xa9tudes\t0028-0836\t1476-4688\tserial\n")
        << QByteArray("2\tRevue d\xe2\x80\x99\xc3\xa9tudes\tonline_identifier\t1476-4688\t"
                      "1476-4687\tcorrected\twrong check character 8: expected 7\n")
        << QByteArray("1 row, 1 serial, 0 monographs, 2 identifiers checked, 1 valid as the "
                      "practice writes them; problems: 1 corrected, 13 header; 1 not UTF-8");
}

void tst_IssnRecords::kbartLists()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, summary);

    const Run run = runTool(words("kbart -"), input);
    QByteArray rowsFound;
    const QList<QByteArray> lines = run.out.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty() && !lines.at(i).startsWith("1\t"))
            rowsFound += lines.at(i) + '\n';
    }
    QCOMPARE(rowsFound, rows);
    QVERIFY2(run.err.endsWith("issn kbart: " + summary + "\n"), run.err.constData());
}

// A file of no bytes, or of a byte order mark alone, is an empty input.
void tst_IssnRecords::emptyInputs_data()
{
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("no bytes") << QByteArray();
    QTest::newRow("a UTF-8 byte order mark") << QByteArray("\xef\xbb\xbf");
    QTest::newRow("a UTF-16 byte order mark") << QByteArray("\xff\xfe");
}

void tst_IssnRecords::emptyInputs()
{
    QFETCH(QByteArray, input);

    const QString path = workFile("empty.csv");
    QVERIFY(writeFile(path, input));
    const Run run = runTool(words("fix --csv --column issn") << path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err,
        "issn fix: " + path.toUtf8()
            + ": empty, no records\n"
              "issn fix: 0 records, 0 valid, 0 cleaned, 0 completed, 0 corrected, 0 none\n");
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
