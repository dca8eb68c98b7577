// What marc --fix and kbart --fix write, and when: the mended file is put
// in place of OUT only when the run ends well, never left cut short; '-'
// is standard output; the mode and symbolic link of OUT; what an
// interrupted run says it wrote; and that the mending run names every
// problem it leaves for the mended file's report to find.
#include "toolrun.h"

#include <qtcompat.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

namespace {

// A publisher's serials list: its rows' identifiers valid, but for one
// print ISSN without its hyphen, which --fix writes 0028-0836.
QByteArray kbartList(int rows)
{
    QByteArray list = "publication_title\tprint_identifier\tonline_identifier\t"
                      "date_first_issue_online\tnum_first_vol_online\tnum_first_issue_online\t"
                      "date_last_issue_online\tnum_last_vol_online\tnum_last_issue_online\t"
                      "title_url\tfirst_author\ttitle_id\tembargo_info\tcoverage_depth\tnotes\t"
                      "publisher_name\tpublication_type\n";
    list += "Nature\t00280836\t1476-4687\t1997-06-05\t387\t6633\t\t\t\t"
            "https://example.org/nature\t\tnature\t\tfulltext\t\tExample Press\tserial\n";
    for (int i = 1; i < rows; ++i)
        list += "The Lancet, volume group " + QByteArray::number(i) + "\t0140-6736\t1474-547X\t"
            + QByteArray::number(1900 + i)
            + "-01-01\t1\t1\t\t\t\thttps://example.org/lancet\t\tlancet" + QByteArray::number(i)
            + "\t\tfulltext\t\tExample Press\tserial\n";
    return list;
}

// A MARCXML export of serials: a valid ISSN with its qualifier, a linking
// entry's ISSN with one, and an ISSN without its hyphen, which --fix
// writes 0028-0836, the qualifier kept.
QByteArray marcxmlRecords(int records)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n";
    for (int i = 0; i < records; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += "<record><leader>00000cas a2200000 a 4500</leader>\n"
               "<controlfield tag=\"001\">ser"
            + n
            + "a</controlfield>\n"
              "<datafield tag=\"022\" ind1=\"0\" ind2=\" \"><subfield code=\"a\">0028-9604 "
              "(Print)</subfield></datafield>\n"
              "<datafield tag=\"245\" ind1=\"0\" ind2=\"0\"><subfield "
              "code=\"a\">Newsweek.</subfield></datafield>\n"
              "<datafield tag=\"776\" ind1=\"0\" ind2=\"8\"><subfield code=\"t\">Newsweek "
              "(Online)</subfield><subfield code=\"x\">2163-0275 "
              "(Digital)</subfield></datafield>\n"
              "</record>\n"
              "<record><leader>00000cas a2200000 a 4500</leader>\n"
              "<controlfield tag=\"001\">ser"
            + n
            + "b</controlfield>\n"
              "<datafield tag=\"022\" ind1=\" \" ind2=\" \"><subfield code=\"a\">00280836 "
              "(Print)</subfield></datafield>\n"
              "<datafield tag=\"245\" ind1=\"0\" ind2=\"0\"><subfield "
              "code=\"a\">Nature.</subfield></datafield>\n"
              "</record>\n";
    }
    return xml + "</collection>\n";
}

QByteArray inputFor(const QString &command, int size)
{
    return command == QLatin1String("kbart") ? kbartList(size) : marcxmlRecords(size);
}

// A folder of the test's own, made empty.
QString freshFolder()
{
    const QString path = QDir::currentPath() + QLatin1String("/writes-")
        + QLatin1String(QTest::currentTestFunction()) + QLatin1Char('-')
        + QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    QProcess::execute(QLatin1String("rm"), QStringList() << QLatin1String("-rf") << path);
    QDir().mkpath(path);
    return path;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// script run by bash in folder, $ISSN the tool.
Run runShell(const QString &folder, const QString &script)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String("ISSN"), QString::fromUtf8(ISSN_TOOL_PATH));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QLatin1String("/bin/bash"), QStringList() << QLatin1String("-c") << script);
    process.waitForFinished(120000);
    Run run;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

const QByteArray earlierOut = "the mended file of an earlier run\n";

// What a run of 20 rows or 40 records says when signal stops it while it
// waits for more: the list's last row, or the record before the last,
// which was not yet written when the signal came, and OUT as it was.
QByteArray interrupted(const QString &command, const char *signal)
{
    return "issn " + command.toLatin1() + ": interrupted by " + signal
        + "; the output ends with standard input, "
        + (command == QLatin1String("kbart") ? "line 21" : "record 39")
        + "; 'out' left as it was, nothing of this run written to it\n";
}

// Whether the tool of this build reads MARC records (it was built with
// YAZ).
bool withoutMarc(const QString &command)
{
#if defined(ISSN_TEST_MARC)
    (void)command;
    return false;
#else
    return command == QLatin1String("marc");
#endif
}

} // namespace

class tst_IssnWrites : public QObject
{
    Q_OBJECT

private slots:
    void outReplacedOnlyWhenWhole_data();
    void outReplacedOnlyWhenWhole();
    void standardOutputAndInput_data();
    void standardOutputAndInput();
    void outModeAndLinks_data();
    void outModeAndLinks();
    void interruptedRunNamesLastLineWritten();
    void marcFixNamesEveryProblemLeft();
};

// A run that does not end well leaves OUT as it was and no new file
// beside it; one that does puts the mended file in its place.
void tst_IssnWrites::outReplacedOnlyWhenWhole_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("said");
    const QString commands[] = { QLatin1String("kbart"), QLatin1String("marc") };
    for (const QString &command : commands) {
        const QByteArray name = command.toLatin1();
        QTest::newRow((name + ", ending well").constData())
            << command
            << QString::fromLatin1("\"$ISSN\" %1 --fix out in > report 2> err")
            // kbart mends every problem of the list; marc leaves the
            // qualifiers, which are problems still.
            << (command == QLatin1String("kbart") ? 0 : 1) << QByteArray();
        // A full disk, as far as the tool can tell: writes fail past a
        // file size of 1 KiB (/dev/full cannot be renamed onto); the
        // report goes through a pipe, which the limit leaves alone.
        QTest::newRow((name + ", the disk full").constData())
            << command
            << QString::fromLatin1(
                   "(trap '' XFSZ; ulimit -f 1; exec \"$ISSN\" %1 --fix out in 2> err) | cat > "
                   "report; (exit ${PIPESTATUS[0]})")
            << 2
            << QByteArray("issn " + name + ": cannot write the mended "
                   + (name == "kbart" ? "list" : "records")
                   + ": File too large; 'out' left as it was, nothing of this run written to it\n");
        // A read error, as a failing disk gives it.
        QTest::newRow((name + ", an input that cannot be read").constData())
            << command
            << QString::fromLatin1(
                   "mkdir folder; \"$ISSN\" %1 --fix out folder > report 2> err; s=$?; rmdir "
                   "folder; (exit $s)")
            << 2
            << QByteArray("issn " + name + ": 'out' left as it was, nothing of this run written "
                   + "to it: the " + (name == "kbart" ? "list" : "input")
                   + " was not read to its end\n");
        QTest::newRow((name + ", SIGTERM while waiting for input").constData())
            << command
            << QString::fromLatin1("\"$ISSN\" %1 --fix out < <(cat in; sleep 3) > report 2> err &"
                                   " pid=$!; sleep 1; kill -TERM $pid; wait $pid")
            << 143 << interrupted(command, "SIGTERM");
        QTest::newRow((name + ", SIGINT while waiting for input").constData())
            << command
            << QString::fromLatin1("set -m; \"$ISSN\" %1 --fix out < <(cat in; sleep 3) > report "
                                   "2> err & pid=$!; sleep 1; kill -INT $pid; wait $pid")
            << 130 << interrupted(command, "SIGINT");
    }
}

void tst_IssnWrites::outReplacedOnlyWhenWhole()
{
    QFETCH(QString, command);
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(QByteArray, said);
    if (withoutMarc(command))
        ISSN_SKIP("this issn was built without MARC support");
    const QString folder = freshFolder();
    QVERIFY(writeFile(folder + QLatin1String("/in"), inputFor(command, 20)));
    QVERIFY(writeFile(folder + QLatin1String("/out"), earlierOut));
    const Run run = runShell(folder, script.arg(command) + QLatin1String("; echo $?"));
    const QByteArray err = readFile(folder + QLatin1String("/err"));
    QCOMPARE(run.out.trimmed().toInt(), status);
    QVERIFY2(err.contains(said), err.constData());
    // No new file left beside OUT.
    QCOMPARE(filesIn(folder),
        QStringList() << QLatin1String("err") << QLatin1String("in") << QLatin1String("out")
                      << QLatin1String("report"));
    const QByteArray out = readFile(folder + QLatin1String("/out"));
    if (status < 2) {
        QVERIFY(out.contains("0028-0836"));
        QVERIFY(!out.contains("00280836"));
    } else {
        QCOMPARE(out, earlierOut);
    }
}

// --fix - writes the mended file to standard output and the report to
// standard error; --fix OUT without an input reads standard input. Either
// way the mended bytes are those --fix OUT FILE writes, and no file named
// '-' is made.
void tst_IssnWrites::standardOutputAndInput_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("kbart") << QString::fromLatin1("kbart");
    QTest::newRow("marc") << QString::fromLatin1("marc");
}

void tst_IssnWrites::standardOutputAndInput()
{
    QFETCH(QString, command);
    if (withoutMarc(command))
        ISSN_SKIP("this issn was built without MARC support");
    const QString folder = freshFolder();
    QVERIFY(writeFile(folder + QLatin1String("/in"), inputFor(command, 2)));
    const QString script = QString::fromLatin1(
        "\"$ISSN\" -q %1 --fix mended in > report; echo $?; \"$ISSN\" -q %1 --fix - in > piped "
        "2> piped-report; echo $?; \"$ISSN\" -q %1 --fix read < in > read-report; echo $?")
                               .arg(command);
    const Run run = runShell(folder, script);
    const QByteArray status = run.out.left(2);
    QCOMPARE(run.out, status + status + status);
    const QByteArray mended = readFile(folder + QLatin1String("/mended"));
    const QByteArray report = readFile(folder + QLatin1String("/report"));
    QVERIFY(mended != readFile(folder + QLatin1String("/in")));
    QCOMPARE(readFile(folder + QLatin1String("/piped")), mended);
    QCOMPARE(readFile(folder + QLatin1String("/piped-report")), report);
    QCOMPARE(readFile(folder + QLatin1String("/read")), mended);
    QCOMPARE(readFile(folder + QLatin1String("/read-report")).split('\n').size(),
        report.split('\n').size());
    QVERIFY(!QFile::exists(folder + QLatin1String("/-")));
}

// A new OUT gets 0644 less the umask; one replaced keeps its mode; where
// OUT is a symbolic link, the file it points to is replaced and the link
// kept.
void tst_IssnWrites::outModeAndLinks_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("mended"); // the file that gets the mended list
    QTest::addColumn<QString>("mode");
    QTest::newRow("a new file, umask 022")
        << QString::fromLatin1("umask 022") << QString::fromLatin1("out")
        << QString::fromLatin1("644");
    QTest::newRow("a new file, umask 077")
        << QString::fromLatin1("umask 077") << QString::fromLatin1("out")
        << QString::fromLatin1("600");
    QTest::newRow("a file replaced keeps its mode")
        << QString::fromLatin1("umask 022; echo old > out; chmod 640 out")
        << QString::fromLatin1("out") << QString::fromLatin1("640");
    QTest::newRow("a symbolic link to a file")
        << QString::fromLatin1("umask 022; mkdir lists; echo old > lists/t; ln -s lists/t out")
        << QString::fromLatin1("lists/t") << QString::fromLatin1("644");
    QTest::newRow("a symbolic link to a file still to be made")
        << QString::fromLatin1("umask 022; mkdir lists; ln -s lists/t out")
        << QString::fromLatin1("lists/t") << QString::fromLatin1("644");
}

void tst_IssnWrites::outModeAndLinks()
{
    QFETCH(QString, setUp);
    QFETCH(QString, mended);
    QFETCH(QString, mode);
    const QString folder = freshFolder();
    QVERIFY(writeFile(folder + QLatin1String("/in"), kbartList(2)));
    const Run run = runShell(folder,
        setUp + QLatin1String("; \"$ISSN\" -q kbart --fix out in > report; echo $?; stat -c %a ")
            + mended + QLatin1String("; test -L out && echo link; ls -A | grep -c issn-"));
    const QString linked
        = mended == QLatin1String("out") ? QString() : QString::fromLatin1("link\n");
    QCOMPARE(QString::fromUtf8(run.out),
        QLatin1String("0\n") + mode + QLatin1Char('\n') + linked + QLatin1String("0\n"));
    QVERIFY(readFile(folder + QLatin1Char('/') + mended).contains("\t0028-0836\t"));
}

// SIGTERM in the middle of a long list: the message names the line the
// mended list written so far ends with, not the row whose first
// identifier was read when the signal came. The run is stopped four times,
// at four places of the list read from a file, where it is busy (not
// waiting for input, which it is stopped in at the end of a row).
void tst_IssnWrites::interruptedRunNamesLastLineWritten()
{
    const QString folder = freshFolder();
    // A million rows, each with an ISSN of its own in both identifiers.
    const QString rows = QString::fromLatin1(
        "awk 'BEGIN { print \"publication_title\\tprint_identifier\\tonline_identifier\";"
        " for (n = 1; n <= 1000000; n++) printf \"Title %d\\t%s\\t%s\\n\", n, issn(n),"
        " issn(n + 5000000) }"
        " function issn(n,   b, s, i, c) { b = sprintf(\"%07d\", n); s = 0;"
        " for (i = 1; i <= 7; i++) s += substr(b, i, 1) * (9 - i); c = (11 - s % 11) % 11;"
        " return substr(b, 1, 4) \"-\" substr(b, 5, 3) (c == 10 ? \"X\" : c) }' > list");
    const Run run = runShell(folder,
        rows
            + QLatin1String(
                "; for wait in 0.3 0.4 0.5 0.6; do"
                " \"$ISSN\" -q kbart --fix - list > out 2> err & pid=$!;"
                " sleep $wait; kill -TERM $pid; wait $pid; echo \"$? $(wc -l < out)"
                ""
                " $(tail -c 1 out | od -An -c)\"; grep '^issn kbart: interrupted' err; done"));
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), 9);
    for (int i = 0; i < 8; i += 2) {
        const QList<QByteArray> said = lines.at(i).simplified().split(' ');
        QCOMPARE(said.value(0), QByteArray("143"));
        QVERIFY2(said.value(1).toLongLong() > 1, lines.at(i).constData());
        QCOMPARE(said.value(2), QByteArray("\\n"));
        QCOMPARE(lines.at(i + 1),
            "issn kbart: interrupted by SIGTERM; the output ends with list, line " + said.value(1));
    }
}

// Every problem the report of the mended file finds is named by the run
// that mended it, a valid ISSN with the qualifier it keeps among them, and
// the summary counts those left in place.
void tst_IssnWrites::marcFixNamesEveryProblemLeft()
{
    if (withoutMarc(QLatin1String("marc")))
        ISSN_SKIP("this issn was built without MARC support");
    const QString folder = freshFolder();
    QVERIFY(writeFile(folder + QLatin1String("/in.xml"), marcxmlRecords(1)));
    const Run run = runShell(folder,
        QLatin1String("\"$ISSN\" marc --fix mended.xml in.xml > changes 2> summary; echo $?;"
                      " \"$ISSN\" -q marc --only-problems mended.xml"));
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.value(0), QByteArray("1"));
    const QByteArray changes = readFile(folder + QLatin1String("/changes"));
    // Record, tag and subfield of every problem left, and its value
    // (changes: the value after, where it was changed).
    QStringList named;
    const QList<QByteArray> rows = changes.split('\n');
    for (int i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> cells = rows.at(i).split('\t');
        if (cells.size() == 7)
            named << QString::fromUtf8(cells.at(0) + ' ' + cells.at(2) + ' ' + cells.at(3) + ' '
                + (cells.at(5).isEmpty() ? cells.at(4) : cells.at(5)));
    }
    QStringList found;
    for (int i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> cells = lines.at(i).split('\t');
        if (cells.size() == 8)
            found << QString::fromUtf8(
                cells.at(0) + ' ' + cells.at(2) + ' ' + cells.at(3) + ' ' + cells.at(4));
    }
    QCOMPARE(found,
        QStringList() << QLatin1String("1 022 a 0028-9604 (Print)")
                      << QLatin1String("1 776 x 2163-0275 (Digital)")
                      << QLatin1String("2 022 a 0028-0836 (Print)"));
    for (const QString &problem : found)
        QVERIFY2(named.contains(problem), qPrintable(problem + QLatin1String(" not named")));
    QVERIFY(changes.contains("left as is: a valid ISSN, the qualifier '(Digital)' after it kept"));
    const QByteArray summary = readFile(folder + QLatin1String("/summary"));
    QVERIFY2(summary.contains("; 1 record mended (1 change); 2 problems left in place, each in "
                              "a row\n"),
        summary.constData());
}

QTEST_MAIN(tst_IssnWrites)
#include "tst_issnwrites.moc"
