// The issn program, run as a user runs it: arguments, batches on standard
// input, exit statuses, and plug-ins that are missing or are not validators.
#include "handmaderecords.h"
#include "toolrun.h"

#include <qtcompat.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A shell pipeline, for what QProcess cannot arrange (an output closed early).
Run runShell(const QString &script)
{
    // The script finds the program's path in the environment variable ISSN and writes "$ISSN", so
    // the path needs no quoting in the test source. The scripts print the statuses they are about,
    // because the exit code taken here is that of the script's last command, which is often a
    // plain echo.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String("ISSN"), QString::fromUtf8(ISSN_TOOL_PATH));
    process.setProcessEnvironment(environment);
    // It has to be bash and not a plain sh: the scripts use PIPESTATUS to get the program's status
    // out of the middle of a pipeline, process substitution, and $'\r' for single control bytes.
    // The script goes in as one argument after -c, so no second shell splits it.
    process.start(QLatin1String("/bin/bash"), QStringList() << QLatin1String("-c") << script);
    // Two minutes instead of Qt's default of thirty seconds, since some pipelines push 60 to 100
    // MB through the program. Output is collected by QProcess while it waits, so a script that
    // writes much does not block on a full pipe.
    process.waitForFinished(120000);
    Run run;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.status = process.exitCode();
    return run;
}

// Writes data to the file at path, given as bytes whatever the locale, and
// makes its folder if there is none.
bool writeFile(const QByteArray &path, const QByteArray &data)
{
    // Only the last folder of the path is made, one level deep. For a/b/c.txt this makes a/b, and
    // a must be there already, so callers that need two new levels write a file into the upper one
    // first.
    const QByteArray parent = path.left(path.lastIndexOf('/'));
    // A folder that exists already is no failure, which lets several files be written into one
    // folder and lets the test run again in the same work directory.
    if (::mkdir(parent.constData(), 0755) != 0 && errno != EEXIST)
        return false;
    // Plain POSIX calls take the path's bytes as they are. QFile would encode a QString name by
    // the locale first, and under a C locale a name with an umlaut could end up as another file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure too: write may take fewer bytes than it was given, and the
    // comparison with the whole size catches that as well as the -1 of an error.
    const bool written = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    // The close comes first in the condition so that it runs even when the write failed; with the
    // operands the other way round the descriptor would stay open. An error that shows up only at
    // closing also makes the result false.
    return ::close(fd) == 0 && written;
}

// Short for table rows that hold UTF-8 bytes written as escapes. QLatin1String would turn the
// three bytes of an en dash into three characters, and the program would be given another text.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Qt Test finds the tests through the private slots: a slot whose name ends in _data fills a
// table, and the slot of the same name without the ending then runs once per row, reading the
// columns with QFETCH. The column names and types in the two must agree, or the fetch fails at run
// time and not at compile time. The class keeps no state of its own; what tests share is the work
// directory, where each uses file names of its own.
class tst_IssnTool : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void standardInput_data();
    void standardInput();
    void explain_data();
    void explain();
    void find_data();
    void find();
    void fixOutcomes_data();
    void fixOutcomes();
    void registerTable_data();
    void registerTable();
    void tableReadingIsSaid();
    void tableRowsWithJunkArePassedOver();
    void linkSaysWhyThereIsNoIssnL();
    void tableRefused_data();
    void tableRefused();
    void tableFromEnvironmentAndDefaultPlace();
    void largeTableIndexedOnce();
    void findRows();
    void catalogueCells_data();
    void catalogueCells();
    void records_data();
    void records();
    void recordFaults_data();
    void recordFaults();
    void recordSummaryAndMissingColumn();
    void inputsInOrder();
    void recordInputsShareOneHeader();
    void nonAsciiPaths();
    void notUtf8IsSaid();
    void usageErrors_data();
    void usageErrors();
    void pluginProblems_data();
    void pluginProblems();
    void helpForEveryCommand_data();
    void helpForEveryCommand();
    void unreadableInputsDoNotStopTheRun();
    void interruptedRunEndsWithWholeLines();
    void info();
    void summaryCountsOutcomes_data();
    void summaryCountsOutcomes();
    void correctionIsSaid();
    void closedOutputEndsQuietly();
    void manyLinesStayAligned();
    void hostileBatches_data();
    void hostileBatches();
    void unreadablePlugin_data();
    void unreadablePlugin();
    void withoutItsModules_data();
    void withoutItsModules();
};

// Texts given as arguments, with the exact standard output and exit status. One text gives one
// output line, and a text without an answer gives an empty line, so the answers stay in step with
// the texts. The status is 0 when each text got a positive answer and 1 when at least one did not.
void tst_IssnTool::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<int>("status");

    // The missing check character comes from the weights 8 down to 2: for 0028-960 the sum is 2*6
    // + 8*5 + 9*4 + 6*3 = 106, which leaves 7 when divided by 11, and 11 - 7 = 4. Hence 0028-9604,
    // the number used through most of these tables.
    QTest::newRow("fix completes") << words("fix 0028-960") << QByteArray("0028-9604\n") << 0;
    // This row builds its list by hand because the text itself holds a blank. The rows written
    // with words() rely on the blank to part one argument from the next, so there "ISSN" and
    // "0028-960" would arrive as two texts.
    QTest::newRow("fix with ISSN prefix")
        << (QStringList() << QLatin1String("fix") << QLatin1String("ISSN 0028-960"))
        << QByteArray("0028-9604\n") << 0;
    // 2434-561 gives the sum 122, which leaves 1, and 11 - 1 = 10 is written X. The first text has
    // a wrong 0 in that place and is corrected; the second has the right value as a small x, and
    // only its case and hyphen change.
    QTest::newRow("fix corrects, upper-case X")
        << words("fix 2434-5610 2434561x") << QByteArray("2434-561X\n2434-561X\n") << 0;
    QTest::newRow("fix compact: eight characters, a capital X")
        << words("--compact fix 2434-561x") << QByteArray("2434561X\n") << 0;
    // Six digits are too few to compute a check character from, so the first line is empty. One
    // text without a result is enough for status 1, although the second is answered.
    QTest::newRow("fix without result")
        << words("fix 0028-96 0028-9604") << QByteArray("\n0028-9604\n") << 1;
    QTest::newRow("check") << words("check 0028-9604 0028-9605") << QByteArray("valid\ninvalid\n")
                           << 1;
    QTest::newRow("check all valid")
        << words("check 0028-9604 2434-561x") << QByteArray("valid\nvalid\n") << 0;
    // may judges whether a text could still become an ISSN, so the first four digits are yes. Nine
    // digits are no, since no further typing can shorten them.
    QTest::newRow("may") << words("may 0028 0028-96041") << QByteArray("yes\nno\n") << 1;
    QTest::newRow("strip") << words("strip ISSN:0317-847x") << QByteArray("0317847x\n") << 0;
    // The bar code is 977, the seven digits without the ISSN's check character, a two-digit
    // variant (00 unless given) and an EAN check digit. For 977002896000 the digits weighted 1 and
    // 3 in turn add up to 84, and 6 brings that to 90.
    QTest::newRow("ean") << words("ean 0028-9604") << QByteArray("9770028960006\n") << 0;
    // The X is not part of the bar code: 2434561 goes in and the EAN check digit is computed
    // afresh. So the result holds digits only, and the case of the x in the input makes no
    // difference.
    QTest::newRow("ean of lower-case x")
        << words("ean 2434-561x") << QByteArray("9772434561006\n") << 0;
    // The variant changes the check digit too. The 5 stands at a place of weight 3 and adds 15, so
    // the sum goes from 84 to 99 and the last digit from 6 to 1.
    QTest::newRow("ean with variant")
        << words("ean --variant 05 0028-9604") << QByteArray("9770028960051\n") << 0;
    QTest::newRow("ean variant after =")
        << words("ean --variant=99 0028-9604") << QByteArray("9770028960990\n") << 0;
    // Twelve digits without the EAN check digit: 977, the seven ISSN digits and the variant 00.
    QTest::newRow("ean prefix only")
        << words("ean --prefix-only 0028-9604") << QByteArray("977002896000\n") << 0;
    QTest::newRow("ean does not correct") << words("ean 0028-9605") << QByteArray("\n") << 1;
    QTest::newRow("from-ean") << words("from-ean 9770028960006") << QByteArray("0028-9604\n") << 0;
    // The variant is dropped on the way back: 05 and 00 both lead to 0028-9604. The last digit of
    // the bar code is checked first, and the ISSN's own check character is then computed again
    // from the seven digits.
    QTest::newRow("from-ean with variant")
        << words("from-ean 9770028960051") << QByteArray("0028-9604\n") << 0;
    QTest::newRow("from-ean with add-on")
        << (QStringList() << QLatin1String("from-ean") << QLatin1String("9770028960006 12")
                          << QLatin1String("9770028960006-12345"))
        << QByteArray("0028-9604\n0028-9604\n") << 0;
    QTest::newRow("from-ean wrong check digit")
        << words("from-ean 9770028960007") << QByteArray("\n") << 1;
    // The number 9780306406157 has a right EAN check digit, so what refuses it is its beginning,
    // 978 instead of 977.
    QTest::newRow("from-ean not a serial")
        << words("from-ean 9780306406157") << QByteArray("\n") << 1;
    QTest::newRow("from-ean 3-digit add-on")
        << (QStringList() << QLatin1String("from-ean") << QLatin1String("9770028960006 123"))
        << QByteArray("\n") << 1;
    QTest::newRow("from-ean X check")
        << words("from-ean 9772434561006") << QByteArray("2434-561X\n") << 0;
    // Bar codes as scanners and catalogues write them.
    QTest::newRow("from-ean with its add-on in one run")
        << words("--tsv from-ean 977002896000612 977002896000612345")
        << QByteArray("977002896000612\t0028-9604\t12\n977002896000612345\t0028-9604\t12345\n")
        << 0;
    QTest::newRow("from-ean in groups")
        << (QStringList() << QLatin1String("from-ean") << QLatin1String("977-0028-96000-6")
                          << QLatin1String("977 0028 96000 6"))
        << QByteArray("0028-9604\n0028-9604\n") << 0;
    // Fourteen and sixteen digits leave an add-on of one or three, and there is no such add-on, so
    // the whole text is refused and not cut to its first thirteen digits.
    QTest::newRow("from-ean of 14 or 16 digits")
        << words("from-ean 97700289600061 9770028960006123") << QByteArray("\n\n") << 1;
    QTest::newRow("explain") << words("explain 0028-9604 0028-9605")
                             << QByteArray("valid\nwrong check character 5: expected 4\n") << 1;
    QTest::newRow("explain all valid")
        << words("explain 0028-9604 2434-561x") << QByteArray("valid\nvalid\n") << 0;
    QTest::newRow("find") << words("find 0028-9604;1234-5679 no")
                          << QByteArray("0028-9604 1234-5679\n\n") << 1;
    QTest::newRow("tsv, with the outcome") << words("--tsv fix 0028-960 junk")
                                           << QByteArray("0028-960\t0028-9604\tcompleted\t\n"
                                                         "junk\t\tnone\t\n")
                                           << 1;
    // --no-correct refuses to replace a check character but still adds a missing one: 0028-9605
    // gets an empty line while 0028-960 is completed as before.
    QTest::newRow("no correction refused")
        << words("--no-correct fix 0028-9605 0028-960") << QByteArray("\n0028-9604\n") << 1;
    // The -- ends the options. Without it the text, which begins with a hyphen, would be taken for
    // an option and the run would end as a usage error.
    QTest::newRow("text starting with a hyphen")
        << words("fix -- -0028-9604") << QByteArray("0028-9604\n") << 0;
    // These are decimal digits to Unicode, and a test such as QChar::isDigit accepts them. The
    // empty answer holds the rule that only 0 to 9 count, so they are not turned into 0028-9604
    // behind the user's back.
    QTest::newRow("Arabic-Indic digits")
        << (QStringList() << QLatin1String("fix")
                          << QString::fromUtf8("\xd9\xa0\xd9\xa0\xd9\xa2\xd9\xa8-"
                                               "\xd9\xa9\xd9\xa6\xd9\xa0\xd9\xa4"))
        << QByteArray("\n") << 1;
}

// Standard error is not compared here, because some rows make the program say something there,
// such as the correction of 0028-9605. What is said is held by the tests further down.
void tst_IssnTool::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    QFETCH(int, status);

    const Run run = runTool(arguments);
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
}

// The same commands reading one text per line. The rule behind the rows is that output line n
// answers input line n: empty lines, lines without an answer and a last line without a line end
// each count as one.
void tst_IssnTool::standardInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<int>("status");

    QTest::newRow("lines") << words("fix") << QByteArray("0028-9604\nISSN 0028-960\n2434561\n")
                           << QByteArray("0028-9604\n0028-9604\n2434-561X\n") << 0;
    // Three lines in and three out. The empty ones have no answer and so turn the status to 1, but
    // dropping them would shift every later answer against the file it is pasted beside.
    QTest::newRow("empty lines stay")
        << words("fix") << QByteArray("\n0028-9604\n\n") << QByteArray("\n0028-9604\n\n") << 1;
    // The CR belongs to the line end and is taken off with it. Left on the text it would appear in
    // the answer of the first line, which is valid as written.
    QTest::newRow("CR LF line ends") << words("fix") << QByteArray("0028-9604\r\n0028-960\r\n")
                                     << QByteArray("0028-9604\n0028-9604\n") << 0;
    // A valid ISSN answered as written is copied from the line's bytes:
    // never with the byte order mark read before it.
    QTest::newRow("byte order mark not in the answer") << words("fix")
                                                       << QByteArray("\xef\xbb\xbf"
                                                                     "0028-9604\n0028-9604\n")
                                                       << QByteArray("0028-9604\n0028-9604\n") << 0;
    QTest::newRow("last line without end") << words("check") << QByteArray("0028-9604\n0028-9604")
                                           << QByteArray("valid\nvalid\n") << 0;
    QTest::newRow("empty input") << words("fix") << QByteArray() << QByteArray() << 0;
    // The echo column holds the bytes as read, so that joins on it work.
    QTest::newRow("invalid UTF-8 echoed as read")
        << words("--tsv fix") << QByteArray("\xff\xfe 0028-9604\n")
        << QByteArray("\xff\xfe 0028-9604\t0028-9604\tcleaned\t\n") << 0;
    // An unescaped tab would add a column and an unescaped CR could end the row early. The
    // backslash is doubled as well, so that a \t in the output can be told from a backslash and a
    // t in the input.
    QTest::newRow("tab, CR and backslash in a field escaped")
        << words("--tsv check") << QByteArray("a\tb\\c\rd\n0028-9604\n")
        << QByteArray("a\\tb\\\\c\\rd\tinvalid\n0028-9604\tvalid\n") << 1;

    // One line for each of five outcomes: valid as written, cleaned of other text, completed,
    // corrected, and none. A canonical spelling is not asked for in order to be valid, but the
    // prefix makes the second line a cleaned one.
    QTest::newRow("every outcome of fix")
        << words("--tsv fix")
        << QByteArray("0028-9604\nISSN 2434-561x\n0028-960\n0028-9605\n0028-96\n")
        << QByteArray("0028-9604\t0028-9604\tvalid\t\nISSN 2434-561x\t2434-561X\tcleaned\t\n"
                      "0028-960\t0028-9604\tcompleted\t\n0028-9605\t0028-9604\tcorrected\t\n"
                      "0028-96\t\tnone\t\n")
        << 1;
    // The length is given because the constructor without it stops at the first NUL and would pass
    // on 0028 alone. It is 5 + 6 bytes for the first line and 10 for the second, 21 together.
    QTest::newRow("NUL byte") << words("check") << QByteArray("0028\0-9604\n0028-9604\n", 21)
                              << QByteArray("invalid\nvalid\n") << 1;
    QTest::newRow("tsv") << words("--tsv check") << QByteArray("0028-9604\nx\n")
                         << QByteArray("0028-9604\tvalid\nx\tinvalid\n") << 1;
    QTest::newRow("ean batch") << words("ean") << QByteArray("0028-9604\n0028-9605\n2434-561X\n")
                               << QByteArray("9770028960006\n\n9772434561006\n") << 1;
    // About six million bytes in one line, so it spans many reads and yet stays under the default
    // limit of 67108864 bytes. The short line after it shows that reading goes on at the right
    // place.
    QTest::newRow("long line") << words("fix")
                               << (QByteArray(3000000, ' ') + "0028-960" + QByteArray(3000000, ' ')
                                      + "\n0028-960\n")
                               << QByteArray("0028-9604\n0028-9604\n") << 0;
}

// --quiet goes in before the row's own arguments, as an option ahead of the command. It silences
// summaries and notes, so standard error must be empty even for the rows that correct or refuse
// something.
void tst_IssnTool::standardInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(int, status);

    const Run run = runTool(QStringList() << QLatin1String("--quiet") << arguments, input);
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
    QCOMPARE(run.err, QByteArray());
}

// Why a text is not a valid ISSN, one reason per fault.
void tst_IssnTool::explain_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("explanation");

    QTest::newRow("valid") << QString::fromLatin1("2434-561x") << QByteArray("valid");
    // The right character is worked out from the seven digits before it and named, so the user
    // sees both what stands there and what would fit: 5 against 4.
    QTest::newRow("wrong check character")
        << QString::fromLatin1("0028-9605") << QByteArray("wrong check character 5: expected 4");
    QTest::newRow("check character missing")
        << QString::fromLatin1("0028-960") << QByteArray("check character missing: it is 4");
    // The count is of digits and not of characters, which is why the hyphen of 0028-96 does not
    // make it seven.
    QTest::newRow("too few digits")
        << QString::fromLatin1("0028-96") << QByteArray("too few digits: 6 of 8");
    QTest::newRow("too many digits")
        << QString::fromLatin1("0028-96041") << QByteArray("too many digits: 9 of 8");
    QTest::newRow("X in the body")
        << QString::fromLatin1("X028-9604")
        << QByteArray(
               "X inside the body (ISSN character 1 of 8); X can only be the check character");
    // Positions count characters from 1: in 0028.9604 the full stop is the fifth. The code point
    // is given with the sign because many of these signs look alike on a screen.
    QTest::newRow("a full stop") << QString::fromLatin1("0028.9604")
                                 << QByteArray("'.' (U+002E) at position 5 cannot be in an ISSN");
    QTest::newRow("a prefix") << QString::fromLatin1("ISSN 0028-9604")
                              << QByteArray("'ISSN' at position 1 cannot be in an ISSN");
    // The same position as the full stop above, though the dash takes three bytes in UTF-8. A
    // position counted in bytes would come out the same here but would be off for whatever follows
    // the dash.
    QTest::newRow("an en dash") << QString::fromUtf8(
        "0028\xe2\x80\x93"
        "9604") << QByteArray("'\xe2\x80\x93' (U+2013) at position 5 cannot be in an ISSN");
    QTest::newRow("digits of another script")
        << QString::fromUtf8("\xd9\xa0\xd9\xa0\xd9\xa2\xd9\xa8-\xd9\xa9\xd9\xa6\xd9\xa0\xd9\xa4")
        << QByteArray(
               "8 digits of another script (the first, '\xd9\xa0' (U+0660), at position 1): an "
               "ISSN is written with 0-9 and X");
    QTest::newRow("two faults") << QString::fromLatin1("ISSN 0028-9605")
                                << QByteArray(
                                       "'ISSN' at position 1 cannot be in an ISSN; wrong check "
                                       "character 5: expected 4");
    QTest::newRow("empty") << QString() << QByteArray("empty");
    QTest::newRow("blanks") << QString::fromLatin1("  ") << QByteArray("empty");
    // The letter is named with the reading it would give, and nothing is changed: 0140-6736 has a
    // right check character, so the hint offers --ocr, the option that accepts such a reading.
    QTest::newRow("l for 1") << QString::fromLatin1("0l40-6736")
                             << QByteArray("'l' at position 2 stands where a digit belongs (--ocr "
                                           "reads 0140-6736)");
    // Both readings hold. As seven digits without a check character 1406736 gives 6 and makes
    // 1406-7366; with a zero put in front it is 0140-6736, whose own check character is also 6.
    // Only a text for which both work out gets this reason.
    QTest::newRow("lost zero or check character")
        << QString::fromLatin1("1406736")
        << QByteArray("check character missing (1406-7366), or a lost leading zero (0140-6736)");
    QTest::newRow("seven digits of another number")
        << QString::fromLatin1("vol. 0028-960")
        << QByteArray("seven digits in other text: not taken for an ISSN without its check "
                      "character");
    QTest::newRow("placeholder") << QString::fromLatin1("0000-0000")
                                 << QByteArray("a placeholder (0000-0000), written where no ISSN "
                                               "is known");
    QTest::newRow("two ISSNs") << QString::fromLatin1("print 0028-9604 online 1476-4687")
                               << QByteArray("several numbers: 0028-9604, 1476-4687");
}

// The -- stands before the text so that a row may begin with a hyphen without being read as an
// option. The status follows from the explanation itself: 0 for the single word valid and 1 for
// anything else.
void tst_IssnTool::explain()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, explanation);

    const Run run
        = runTool(QStringList() << QLatin1String("explain") << QLatin1String("--") << text);
    QCOMPARE(run.out, explanation + '\n');
    QCOMPARE(run.status, explanation == "valid" ? 0 : 1);
}

// ISSNs in running text: what the surrounding words hold must not spoil them.
void tst_IssnTool::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("found");

    QTest::newRow("print and online")
        << QString::fromLatin1("ISSN 0028-9604 (print), 2163-0275 (online)")
        << QByteArray("0028-9604 2163-0275");
    QTest::newRow("a number before")
        << QString::fromLatin1("Vol. 12 0028-9604") << QByteArray("0028-9604");
    QTest::newRow("a number after")
        << QString::fromLatin1("ISSN 0028-9604 Nr. 3") << QByteArray("0028-9604");
    QTest::newRow("an x before") << QString::fromLatin1("Mexico 0028-9604")
                                 << QByteArray("0028-9604");
    QTest::newRow("an X before") << QString::fromLatin1("XML 0028-9604") << QByteArray("0028-9604");
    // A lone X is a possible check character to a careless reader. It stands far from the digits
    // and before them, so it may neither join the number nor hide it.
    QTest::newRow("a lone X") << QString::fromLatin1("Journal of X, ISSN 0028-9604")
                              << QByteArray("0028-9604");
    QTest::newRow("a list") << QString::fromLatin1("0028-9604; 1234-5679")
                            << QByteArray("0028-9604 1234-5679");
    QTest::newRow("compact and blank forms")
        << QString::fromLatin1("00289604 and 2434 561x") << QByteArray("0028-9604 2434-561X");
    QTest::newRow("invalid ones left out")
        << QString::fromLatin1("0028-9605 0028-9604") << QByteArray("0028-9604");
    // Both numbers hold the digits of a valid ISSN, 00289604 and 0028-9604, with more digits right
    // beside them. A match must begin and end at the edge of the run of digits.
    QTest::newRow("inside longer numbers")
        << QString::fromLatin1("tel. 0049002896041234, 1000028-9604") << QByteArray("");
    QTest::newRow("none") << QString::fromLatin1("no numbers here") << QByteArray("");
    // What fix cleans in a cell, find finds in running text.
    const char *const dashes[] = { "\xe2\x80\x90", "\xe2\x80\x91", "\xe2\x80\x92", "\xe2\x80\x93",
        "\xe2\x80\x94", "\xe2\x80\x95", "\xe2\x88\x92", "\xef\xb9\x98", "\xef\xb9\xa3",
        "\xef\xbc\x8d", "\xc2\xad" };
    for (const char *dash : dashes) {
        const QString text
            = QString::fromUtf8("see 0028") + QString::fromUtf8(dash) + QLatin1String("9604.");
        // The row is named by the first UTF-16 unit of the decoded text, which is the whole
        // character here since none of these lies beyond U+FFFF. Naming it by the sign itself
        // would give rows that look the same in a log.
        QTest::newRow(qPrintable(
            QString::fromLatin1("dash U+%1").arg(QString::fromUtf8(dash).at(0).unicode(), 4, 16)))
            << text << QByteArray("0028-9604");
    }
    QTest::newRow("no-break space") << QString::fromUtf8("ISSN 0028\xc2\xa0"
                                                         "9604 print")
                                    << QByteArray("0028-9604");
    QTest::newRow("thin space") << QString::fromUtf8("ISSN 0028\xe2\x80\x89"
                                                     "9604 print")
                                << QByteArray("0028-9604");
    QTest::newRow("ideographic space") << QString::fromUtf8("0028\xe3\x80\x80"
                                                            "9604")
                                       << QByteArray("0028-9604");
    // Numbers a reader calls something else.
    QTest::newRow("a telephone number")
        << QString::fromLatin1("tel 0211-2345-678") << QByteArray("");
    // 1234-5679 is valid by itself, so the check character cannot refuse this one. The hyphen and
    // digit after it do: they show that the number goes on.
    QTest::newRow("a ninth digit after a hyphen")
        << QString::fromLatin1("1234-5679-9") << QByteArray("");
    QTest::newRow("inside an ISBN")
        << QString::fromLatin1("ISBN 978-0-0028-9604-1") << QByteArray("");
    // A page range can pass the check by chance, about once in eleven times. The abbreviation pp.
    // before it is what rules it out, and here the numbers alone could not.
    QTest::newRow("a page range") << QString::fromLatin1("Nature 12, pp. 1234-1239")
                                  << QByteArray("");
    QTest::newRow("a page range after p") << QString::fromLatin1("p. 1998-2003") << QByteArray("");
    // 1998-2003 passes the ISSN check, so the three rows that follow from it are decided by their
    // surroundings: two years with a hyphen are a span, the label ISSN makes them an ISSN again,
    // and without a hyphen nobody writes a span.
    QTest::newRow("a span of years")
        << QString::fromLatin1("published 1998-2003") << QByteArray("");
    QTest::newRow("years labelled ISSN")
        << QString::fromLatin1("ISSN 1998-2003") << QByteArray("1998-2003");
    QTest::newRow("years without a hyphen are no span")
        << QString::fromLatin1("1998 2003") << QByteArray("1998-2003");
}

// Each outcome of fix as a cataloguer meets it: the answer and outcome
// (--tsv), the summary's count and the exit status.
void tst_IssnTool::fixOutcomes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("counted");
    QTest::addColumn<int>("status");

    // A letter in a digit's place is no missing check character.
    QTest::newRow("l for 1") << words("--tsv fix") << QByteArray("0l40-6736\n")
                             << QByteArray("0l40-6736\t\tnone\t\n") << QByteArray("1 none") << 1;
    QTest::newRow("O for 0") << words("--tsv fix") << QByteArray("0028-96O4\n")
                             << QByteArray("0028-96O4\t\tnone\t\n") << QByteArray("1 none") << 1;
    QTest::newRow("--no-correct refuses them too")
        << words("--tsv --no-correct fix") << QByteArray("0l40-6736\n")
        << QByteArray("0l40-6736\t\tnone\t\n") << QByteArray("1 none") << 1;
    // l is read as 1 and both O and o as 0. The outcome is misread and not valid, so that a
    // cataloguer can find these rows again and look at them.
    QTest::newRow("--ocr reads them")
        << words("--tsv --ocr fix") << QByteArray("0l40-6736\n0028-96O4\nOO28-96o4\n")
        << QByteArray("0l40-6736\t0140-6736\tmisread\t\n0028-96O4\t0028-9604\tmisread\t\n"
                      "OO28-96o4\t0028-9604\tmisread\t\n")
        << QByteArray("3 misread") << 0;
    // The first text becomes 0140-6737 when its l is read as 1, and its check character would have
    // to be 6. A reading and a correction on top of it would be two guesses, so there is no
    // answer. The # stands for no digit at all.
    QTest::newRow("--ocr answers only what is valid as read")
        << words("--tsv --ocr fix") << QByteArray("0l40-6737\n0#40-6736\n")
        << QByteArray("0l40-6737\t\tnone\t\n0#40-6736\t\tnone\t\n") << QByteArray("2 none") << 1;
    // Seven digits: a missing check character, or a lost leading zero.
    QTest::newRow("lost zero or check character")
        << words("--tsv fix") << QByteArray("1406736\n")
        << QByteArray("1406736\t\tambiguous\t1406-7366 0140-6736\n") << QByteArray("1 ambiguous")
        << 1;
    QTest::newRow("--assume-complete")
        << words("--tsv --assume-complete fix") << QByteArray("1406736\n")
        << QByteArray("1406736\t1406-7366\tcompleted\t\n") << QByteArray("1 completed") << 0;
    QTest::newRow("--assume-zero")
        << words("--tsv --assume-zero fix") << QByteArray("1406736\n")
        << QByteArray("1406736\t0140-6736\trestored\t\n") << QByteArray("1 restored") << 0;
    // A spreadsheet that drops leading zeros does so to numbers, and a text with a hyphen is no
    // number. So the reading with a lost zero falls away, and the digits that are ambiguous when
    // bare are completed to 1406-7366.
    QTest::newRow("a hyphen: never a number that lost a zero")
        << words("--tsv fix") << QByteArray("1406-736\n")
        << QByteArray("1406-736\t1406-7366\tcompleted\t\n") << QByteArray("1 completed") << 0;
    // Without a check character seven digits are weak evidence. They are completed only when what
    // surrounds them is a word or sign usual beside an ISSN; vol. in a later row is not one.
    QTest::newRow("seven digits beside what catalogues write")
        << words("--tsv fix") << QByteArray("ISSN 0028-960\ne-ISSN: 2434561 (Online)\n")
        << QByteArray("ISSN 0028-960\t0028-9604\tcompleted\t\n"
                      "e-ISSN: 2434561 (Online)\t2434-561X\tcompleted\t\n")
        << QByteArray("2 completed") << 0;
    // Each word read off either end in any case; glued to another letter it
    // is some other word, and the seven digits some other number.
    QTest::newRow("every word catalogues write, at either end")
        << words("--tsv fix")
        << QByteArray("electronic 0028-960\n0028-960 ELECTRONIC\nE-ISSN 0028-960\n"
                      "0028-960 e-issn\neISSN 0028-960\n0028-960 EISSN\np-issn: 0028-960\n"
                      "0028-960 (P-ISSN)\npISSN 0028-960\n0028-960 PISSN\nPrint 0028-960\n"
                      "0028-960 print\nISSN-L 0028-960\n0028-960 issn-L\nonline 0028-960\n"
                      "0028-960 (Online)\nISSN 2434-561\nxissn 0028-960\n0028-960 onlinex\n"
                      "0028-960 xprint\nissn-lx 0028-960\n")
        << QByteArray("electronic 0028-960\t0028-9604\tcompleted\t\n"
                      "0028-960 ELECTRONIC\t0028-9604\tcompleted\t\n"
                      "E-ISSN 0028-960\t0028-9604\tcompleted\t\n"
                      "0028-960 e-issn\t0028-9604\tcompleted\t\n"
                      "eISSN 0028-960\t0028-9604\tcompleted\t\n"
                      "0028-960 EISSN\t0028-9604\tcompleted\t\n"
                      "p-issn: 0028-960\t0028-9604\tcompleted\t\n"
                      "0028-960 (P-ISSN)\t0028-9604\tcompleted\t\n"
                      "pISSN 0028-960\t0028-9604\tcompleted\t\n"
                      "0028-960 PISSN\t0028-9604\tcompleted\t\n"
                      "Print 0028-960\t0028-9604\tcompleted\t\n"
                      "0028-960 print\t0028-9604\tcompleted\t\n"
                      "ISSN-L 0028-960\t0028-9604\tcompleted\t\n"
                      "0028-960 issn-L\t0028-9604\tcompleted\t\n"
                      "online 0028-960\t0028-9604\tcompleted\t\n"
                      "0028-960 (Online)\t0028-9604\tcompleted\t\n"
                      "ISSN 2434-561\t2434-561X\tcompleted\t\n"
                      "xissn 0028-960\t\tnone\t\n0028-960 onlinex\t\tnone\t\n"
                      "0028-960 xprint\t\tnone\t\nissn-lx 0028-960\t\tnone\t\n")
        << QByteArray("17 completed, 0 corrected, 4 none") << 1;
    // Eight places as written against the plug-in's ISSN: the same but
    // for the check character's case is cleaned, another check character
    // corrected, whether a hyphen, a space or nothing stands between the
    // halves; digits of another script are no ISSN.
    QTest::newRow("eight places, as written or not")
        << words("--tsv fix")
        << QByteArray("ISSN 2434-561x\nISSN 0028 9604\n(0028-9604)\nISSN 0028-960x\n"
                      "ISSN 2434-5610\nissn 00289605\n"
                      "ISSN \xef\xbc\x90\xef\xbc\x90\xef\xbc\x92\xef\xbc\x98-"
                      "\xef\xbc\x99\xef\xbc\x96\xef\xbc\x90\xef\xbc\x94\n")
        << QByteArray(
               "ISSN 2434-561x\t2434-561X\tcleaned\t\nISSN 0028 9604\t0028-9604\tcleaned\t\n"
               "(0028-9604)\t0028-9604\tcleaned\t\nISSN 0028-960x\t0028-9604\tcorrected\t\n"
               "ISSN 2434-5610\t2434-561X\tcorrected\t\nissn 00289605\t0028-9604\tcorrected\t\n"
               "ISSN \xef\xbc\x90\xef\xbc\x90\xef\xbc\x92\xef\xbc\x98-"
               "\xef\xbc\x99\xef\xbc\x96\xef\xbc\x90\xef\xbc\x94\t\tnone\t\n")
        << QByteArray("3 cleaned, 0 completed, 3 corrected, 1 none") << 1;
    QTest::newRow("seven digits of another number")
        << words("--tsv fix") << QByteArray("(OCoLC) 5877974\nvol. 0028-960\n")
        << QByteArray("(OCoLC) 5877974\t\tnone\t\nvol. 0028-960\t\tnone\t\n")
        << QByteArray("2 none") << 1;
    // Fillers.
    QTest::newRow("placeholders")
        << words("--tsv fix") << QByteArray("0000-0000\n1234-5678\n9999999\nISSN 1111-1111\n")
        << QByteArray("0000-0000\t\tplaceholder\t\n1234-5678\t\tplaceholder\t\n"
                      "9999999\t\tplaceholder\t\nISSN 1111-1111\t\tplaceholder\t\n")
        << QByteArray("4 placeholder") << 1;
    QTest::newRow("several")
        << words("--tsv fix")
        << QByteArray("0028-9604; 1476-4687\nprint 0028-9604 online 1476-4687\n")
        << QByteArray("0028-9604; 1476-4687\t\tseveral\t0028-9604 1476-4687\n"
                      "print 0028-9604 online 1476-4687\t\tseveral\t0028-9604 1476-4687\n")
        << QByteArray("2 several") << 1;
    // A line of blanks counts as empty like a line without a character, but the echo column still
    // holds its two blanks as read.
    QTest::newRow("empty") << words("--tsv fix") << QByteArray("\n  \n")
                           << QByteArray("\t\tempty\t\n  \t\tempty\t\n") << QByteArray("2 empty")
                           << 1;
    // A small x alone does not change the outcome from valid, although the answer is written with
    // a capital X. The missing hyphen in the second line is no reason either.
    QTest::newRow("canonical X") << words("--tsv fix") << QByteArray("2434-561x\n2434561x\n")
                                 << QByteArray("2434-561x\t2434-561X\tvalid\t\n"
                                               "2434561x\t2434-561X\tvalid\t\n")
                                 << QByteArray("2 valid") << 0;
    QTest::newRow("canonical X, compact")
        << words("--tsv --compact fix") << QByteArray("2434-561x\nISSN 2434-561\n")
        << QByteArray("2434-561x\t2434561X\tvalid\t\nISSN 2434-561\t2434561X\tcompleted\t\n")
        << QByteArray("1 valid") << 0;
    QTest::newRow("a dash and a no-break space cleaned")
        << words("--tsv fix")
        << QByteArray("0028\xe2\x80\x93"
                      "9604\nISSN 0028\xc2\xa0"
                      "9604\n")
        << QByteArray("0028\xe2\x80\x93"
                      "9604\t0028-9604\tcleaned\t\n"
                      "ISSN 0028\xc2\xa0"
                      "9604\t0028-9604\tcleaned\t\n")
        << QByteArray("2 cleaned") << 0;
    QTest::newRow("one ISSN in running text")
        << words("--tsv fix") << QByteArray("Nature 0028-0836 weekly\n")
        << QByteArray("Nature 0028-0836 weekly\t0028-0836"
                      "\tcleaned\t\n")
        << QByteArray("1 cleaned") << 0;
    // The sum for 0211-234 asks for another check character than 7. In a cell that would be
    // corrected; beside the word tel it is more likely a telephone number, so fix leaves it alone.
    QTest::newRow("no correction in running text")
        << words("--tsv fix") << QByteArray("tel 0211-2347\n")
        << QByteArray("tel 0211-2347\t\tnone\t\n") << QByteArray("1 none") << 1;
}

// The rows give no --quiet, so the summary is there to be checked, after whatever notes on
// corrections come before it.
void tst_IssnTool::fixOutcomes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, counted);
    QFETCH(int, status);

    const Run run = runTool(arguments, input);
    QCOMPARE(run.out, out);
    // The summary is the last message and begins with the command's name, so it is cut out from
    // the last such beginning. The earlier notes start the same way and would be found by a search
    // from the front.
    const QByteArray summary = run.err.mid(run.err.lastIndexOf("issn fix: "));
    // The comma and blank put before the count keep 1 none from being found inside 11 none. The
    // kinds valid, cleaned, completed, corrected and none are listed even at zero, which is why
    // some rows hold such zeros between two counts.
    QVERIFY2(summary.contains(", " + counted), run.err.constData());
    QCOMPARE(run.status, status);
}

// The register's table, in each of the forms it comes in.
QString tableFile(const char *name)
{
    // The directory is a string literal from the build and is joined to the slash by the compiler,
    // so it must stay a literal and cannot become a variable.
    return QString::fromLatin1(ISSN_TABLE_DIR "/") + QLatin1String(name);
}

QStringList withTable(const char *table, const char *arguments)
{
    // --table goes before the command together with its file, and the row's own arguments follow
    // as they would be typed.
    return QStringList() << QLatin1String("--table") << tableFile(table) << words(arguments);
}

// What the register adds, from each form of its table: the two .txt files
// (every quirk of the files seen in use: an upper-case .TXT, a byte order
// mark, CR LF, a blank line after the header, a space before a tab, a
// lower-case x, an ISSN listed twice with two ISSN-Ls, a third column, a
// row that is no ISSN pair, a tab at a row's end) and the .zip as published.
void tst_IssnTool::registerTable_data()
{
    // The table's name is a column of its own, though the arguments hold its path already, so that
    // the test can tell the .zip rows from the others.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<int>("status");

    const char *const tables[]
        = { "20261218.ISSN-to-ISSN-L.TXT", "20261218.ISSN-L-to-ISSN.txt", "issnltables.zip" };
    // The same rows run against the three forms. Since the expected output is the same for each, a
    // difference in how one form is read shows as a failure of its rows alone.
    for (const char *table : tables) {
        const QString name = QString::fromLatin1(table);
        // This starts a row under the table's name, so that rows with the same title stay apart,
        // and fills in the first column. What follows a call to it therefore begins with the
        // second column, the arguments.
        const auto row = [&name](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(name + QLatin1String(": ") + QLatin1String(what)))
                << name;
        };
        // Nature online links to the print ISSN-L; the Lancet's X, written
        // x in the table; an ISSN the table lists twice keeps its first.
        row("link") << withTable(table, "link")
                    << QByteArray("1476-4687\n1474-547X\n0028-9604\n2163-0275\n0040-781X\n")
                    << QByteArray("0028-0836\n0140-6736\n0028-9604\n0028-9604\n0040-781X\n") << 0;
        // link has three columns here: the text, its ISSN-L and a word. That word is linked or
        // unregistered for a text valid as written or cleaned, and otherwise the outcome fix would
        // give, such as completed for 0028-083.
        row("link --tsv: unregistered, and fix's outcome where not valid")
            << withTable(table, "--tsv link")
            << QByteArray("ISSN 1476-4687\n2434-561X\n0028-083\n1406736\n")
            << QByteArray("ISSN 1476-4687\t0028-0836\tlinked\n2434-561X\t\tunregistered\n"
                          "0028-083\t\tcompleted\n1406736\t\tambiguous\n")
            << 1;
        // The whole group of ISSNs under the ISSN-L comes in one answer, parted by a blank, even
        // though only one of them was asked for.
        row("--members") << withTable(table, "link --members") << QByteArray("1476-4687\n")
                         << QByteArray("0028-0836 1476-4687\n") << 0;
        row("a column issn_l") << withTable(table, "link --csv --column issn")
                               << QByteArray("title,issn\nNature (online),1476-4687\n"
                                             "The Lancet,0140-6736\n")
                               << QByteArray("title,issn,issn_l\nNature (online),1476-4687,"
                                             "0028-0836\nThe Lancet,0140-6736,0140-6736\n")
                               << 0;
        // With a table in use check gets a third column. For the invalid x it is empty, but its
        // tab is still written, so the rows keep the same number of fields.
        row("check --tsv says registered")
            << withTable(table, "--tsv check") << QByteArray("0028-0836\n2434-561X\nx\n")
            << QByteArray("0028-0836\tvalid\tregistered\n2434-561X\tvalid\tunregistered\n"
                          "x\tinvalid\t\n")
            << 1;
        // 1406736: 1406-7366 or 0140-6736, and the register holds the second.
        row("an ambiguous text resolved")
            << withTable(table, "--tsv fix") << QByteArray("1406736\n")
            << QByteArray("1406736\t0140-6736\tregister\t\tregistered\n") << 0;
        // 0028-0863: corrected it is 0028-0860, which nobody holds; 0028-0836
        // is the one registered ISSN a swap away.
        row("the one registered candidate of a correction")
            << withTable(table, "--tsv fix") << QByteArray("0028-0863\n")
            << QByteArray("0028-0863\t0028-0836\tregister\t\tregistered\n") << 0;
        // 0140-6735: corrected 0140-6736 (registered) stands as it is.
        row("a registered correction")
            << withTable(table, "--tsv fix") << QByteArray("0140-6735\n")
            << QByteArray("0140-6735\t0140-6736\tcorrected\t\tregistered\n") << 0;
        // 2434-5610: corrected 2434-561X, which the register does not hold,
        // and neither does it hold anything a slip away.
        row("a correction with no registered neighbour")
            << withTable(table, "--tsv fix") << QByteArray("2434-5610\n")
            << QByteArray("2434-5610\t2434-561X\tcorrected\t\tunregistered\n") << 0;
        // explain adds what the register knows to its reason but still ends with 1: the text as
        // written remains no valid ISSN, whichever candidate is meant.
        row("explain says what the register holds")
            << withTable(table, "explain") << QByteArray("1406736\n")
            << QByteArray("check character missing (1406-7366), or a lost leading zero "
                          "(0140-6736); the register holds 0140-6736\n")
            << 1;
    }
}

void tst_IssnTool::registerTable()
{
    QFETCH(QString, table);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(int, status);

    const Run run = runTool(arguments, input);
    // Whether the program reads .zip files is learnt from its own message and not from a build
    // setting. The skip has to come before the comparisons, which would otherwise report a missing
    // feature as a wrong answer.
    if (table.endsWith(QLatin1String(".zip")) && run.err.contains("built without libzip"))
        ISSN_SKIP("this issn reads no .zip (built without libzip)");
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
}

// The reading of the table is said: how many ISSNs, and the rows passed over
// by line number.
// link gives no ISSN-L for what it would have to complete or correct, and
// says why in fix's and explain's words (it once said "check character 5
// replaced, giving ;" with nothing given).
void tst_IssnTool::linkSaysWhyThereIsNoIssnL()
{
    // Both digits 0028-083 belong to a registered ISSN: the sum is 82, which leaves 5, and 11 - 5
    // = 6 makes 0028-0836. So the refusal is a rule of link and not a gap in the table.
    const Run run = runTool(withTable("20261218.ISSN-to-ISSN-L.TXT", "link 0028-0837 0028-083"));
    QCOMPARE(run.out, QByteArray("\n\n"));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("issn link: '0028-0837': wrong check character 7: expected 6; link "
                              "gives the ISSN-L of an ISSN valid as written or cleaned only\n"
                              "issn link: '0028-083': check character missing: it is 6; link "
                              "gives the ISSN-L of an ISSN valid as written or cleaned only\n"),
        run.err.constData());
    // The word giving introduces a replacement in the notes of fix. As nothing was replaced in an
    // answer here, it may not appear.
    QVERIFY2(!run.err.contains("giving"), run.err.constData());
}

// An ISSN-L-to-ISSN row with anything but ISSNs (or empty fields) after
// its ISSN-L is no pair: passed over and said, none of its ISSNs linked.
void tst_IssnTool::tableRowsWithJunkArePassedOver()
{
    const QString table = QString::fromLatin1(ISSN_TEST_WORK_DIR "/20261219.ISSN-L-to-ISSN.txt");
    QFile file(table);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("ISSN-L\tISSN\n0028-0836\t0028-0836\t1476-4687\n0140-6736\t0140-6736\tjunk\n");
    // The file is closed before the program starts, since QFile buffers what is written and the
    // program could otherwise read an empty or a cut file.
    file.close();
    const Run run
        = runTool(QStringList() << QLatin1String("--table") << table << QLatin1String("link")
                                << QLatin1String("1476-4687") << QLatin1String("0140-6736"));
    QCOMPARE(run.out, QByteArray("0028-0836\n\n"));
    QVERIFY2(run.err.contains(": 2 registered ISSNs; 1 row that is not an ISSN pair passed over "
                              "(line 3)"),
        run.err.constData());
    QFile::remove(table);
}

void tst_IssnTool::tableReadingIsSaid()
{
    // The table used here has one row of each kind of trouble, so both remarks and their line
    // numbers appear in one message. Neither hurts the status: the text asked for is valid, and
    // the result is 0.
    const Run run = runTool(withTable("20261218.ISSN-to-ISSN-L.TXT", "check 0028-0836"));
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.contains(": 7 registered ISSNs; 1 row that is not an ISSN pair passed over "
                              "(line 10); 1 ISSN listed again with another ISSN-L, the first "
                              "kept (line 9)"),
        run.err.constData());
}

void tst_IssnTool::tableRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("said");

    // The message shows the header found and the two that are accepted. It writes the tab as a
    // visible word, because a real one could not be told from blanks.
    QTest::newRow("a wrong header") << tableFile("wrong-header.txt")
                                    << QByteArray("its header is 'ISSN<TAB>ISSN-Lien', not "
                                                  "ISSN<TAB>ISSN-L or ISSN-L<TAB>ISSN");
    QTest::newRow("no such file") << tableFile("missing.zip")
                                  << QByteArray("cannot use the ISSN-L table");
    // /dev/null is a file that exists, can be opened and holds nothing, so it gives the case of an
    // empty table without one having to be written.
    QTest::newRow("an empty file") << QString::fromLatin1("/dev/null") << QByteArray("it is empty");
}

void tst_IssnTool::tableRefused()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, said);

    // A text waits on standard input, and there must still be no output: the table is read before
    // the first answer. A table that was asked for and cannot be used ends the run with 2 instead
    // of being left out.
    const Run run = runTool(
        QStringList() << QLatin1String("--table") << table << words("check"), "0028-0836\n");
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(said), run.err.constData());
}

// $ISSN_L_TABLE names the table; without it, $XDG_DATA_HOME/issn/ is looked in.
void tst_IssnTool::tableFromEnvironmentAndDefaultPlace()
{
    const QString table = tableFile("20261218.ISSN-L-to-ISSN.txt");
    // The variable is set for this one run and holds the path of a file. The command line has no
    // --table.
    Run run = runTool(words("link 1476-4687"), QByteArray(),
        QStringList() << QLatin1String("ISSN_L_TABLE=") + table);
    QCOMPARE(run.out, QByteArray("0028-0836\n"));

    const QString home = QString::fromLatin1(ISSN_TEST_WORK_DIR "/table-home");
    const QString placed = home + QLatin1String("/issn/20261218.ISSN-to-ISSN-L.txt");
    QVERIFY(QDir().mkpath(home + QLatin1String("/issn")));
    // QFile::copy does not overwrite, so a copy left from an earlier run has to go first.
    QFile::remove(placed);
    // The copy gets a name of the other form than its content: the name says ISSN first, the
    // header ISSN-L first. The right answer below therefore also shows that the columns are told
    // by the header and not by the name.
    QVERIFY(QFile::copy(table, placed));
    run = runTool(words("link 1476-4687"), QByteArray(),
        QStringList() << QLatin1String("XDG_DATA_HOME=") + home);
    QCOMPARE(run.out, QByteArray("0028-0836\n"));

    // Neither variable is passed this time. link has nothing to answer from without a table, so it
    // is refused with 2, where check and fix would go on without one.
    run = runTool(words("link 1476-4687"));
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("link needs the register's ISSN-L table"), run.err.constData());
}

// A table of millions of rows is indexed on its first use and the index
// read afterwards; a table changed since is read again, not answered from
// a stale index.
void tst_IssnTool::largeTableIndexedOnce()
{
    const QString table = QString::fromLatin1(ISSN_TEST_WORK_DIR "/large.ISSN-to-ISSN-L.txt");
    const QString index = table + QLatin1String(".index");
    // A table of 250000 rows in which each ISSN is its own ISSN-L, except that the last row gets
    // the one asked for. The file is closed when the function returns, before the program reads
    // it.
    const auto writeTable = [&table](int linkOfLast) {
        QFile file(table);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("ISSN\tISSN-L\n");
        for (int body = 0; body < 250000; ++body) {
            // The step of 37 spreads the numbers over the range: the highest is 249999 * 37 =
            // 9249963, which still fits the seven digits of an ISSN without its check character.
            const QByteArray issn = printedIssnOf(body * 37);
            file.write(issn + '\t' + (body == 249999 ? printedIssnOf(linkOfLast) : issn) + '\n');
        }
    };
    // An index from an earlier run would make the first run below read instead of write one, so it
    // is taken away before the table is made.
    QFile::remove(index);
    writeTable(249999 * 37);
    const QByteArray last = printedIssnOf(249999 * 37);
    const QStringList link = QStringList()
        << QLatin1String("--table") << table << QLatin1String("link") << QString::fromLatin1(last);
    // The same command is run again and again from here on, with the same answer. What tells the
    // runs apart is the message on where the table was read from, so both are compared.
    Run run = runTool(link);
    QCOMPARE(run.out, last + '\n');
    QVERIFY2(
        run.err.contains("250000 registered ISSNs (its index written to '"), run.err.constData());
    QVERIFY(QFile::exists(index));

    run = runTool(link);
    QCOMPARE(run.out, last + '\n');
    QVERIFY2(run.err.contains("(read from its index '"), run.err.constData());

    // An index damaged since: an entry past every ISSN (it overflowed the
    // lookup), then one cut short (it must not end the run with a signal):
    // named, and built again.
    {
        QFile file(index);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The last four bytes are the last entry of the index, number 9999999, the highest that
        // seven digits can name. The value written is 2147483647 when read with its low byte
        // first, far more than a seven-digit number.
        QVERIFY(file.seek(file.size() - 4));
        file.write("\xff\xff\xff\x7f");
    }
    run = runTool(link);
    QCOMPARE(run.out, last + '\n');
    // The answer is right although the index was not: it is not trusted for other entries once one
    // is found bad. The message names the file and the entry, and the index is built again from
    // the table.
    QVERIFY2(run.err.contains("; the damaged index '")
            && run.err.contains("(entry 9999999 is not an "
                                "ISSN-L) built again"),
        run.err.constData());
    // Now the contents are fine as far as they go, but the length is wrong. The size has to be
    // checked before an entry is looked up, or the lookup would read past the end.
    QVERIFY(QFile::resize(index, 1000000));
    run = runTool(link);
    QCOMPARE(run.out, last + '\n');
    QVERIFY2(run.err.contains(".index' (1000000 bytes, not ") && run.err.contains(") built again"),
        run.err.constData());
    // This run shows that the index built after the damage was also written back: it is read and
    // not built a third time.
    run = runTool(link);
    QVERIFY2(run.err.contains("(read from its index '"), run.err.constData());

    // Two first runs at once each write an index of their own and put it in
    // place (they once wrote one file, and one renamed it half written).
    QFile::remove(index);
    // Both are started before either is waited for, so they find no index and build it at the same
    // time. Each must give the right answer whichever of them is done first.
    QProcess first, second;
    first.start(QString::fromUtf8(ISSN_TOOL_PATH), link);
    second.start(QString::fromUtf8(ISSN_TOOL_PATH), link);
    QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
    QCOMPARE(first.readAllStandardOutput(), last + '\n');
    QCOMPARE(second.readAllStandardOutput(), last + '\n');
    // The pattern asks for something after .index and a dot, so it does not match the index
    // itself. It would match files left over from writing, and there may be none.
    QCOMPARE(QDir(QFileInfo(index).path())
                 .entryList(QStringList() << QFileInfo(index).fileName() + QLatin1String(".*"))
                 .size(),
        0);
    run = runTool(link);
    QVERIFY2(run.err.contains("(read from its index '"), run.err.constData());

    // The new table has the same number of rows and the same length as the old one, since only one
    // ISSN-L in it differs. The size therefore cannot show the change, and the modification time
    // has to.
    QTest::qSleep(20); // a modification time of its own
    writeTable(37);
    run = runTool(link);
    // The last ISSN is now linked to the second row's number. An answer from the old index would
    // be the ISSN itself, so the comparison tells a stale index from a new one.
    QCOMPARE(run.out, printedIssnOf(37) + '\n');
    QVERIFY2(run.err.contains("(its index written to '"), run.err.constData());
    QFile::remove(index);
    QFile::remove(table);
}

// With one text there is one output line, which is empty when nothing is found. The status follows
// from the row: 1 for an empty result and 0 otherwise.
void tst_IssnTool::find()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, found);

    const Run run = runTool(QStringList() << QLatin1String("find") << text);
    QCOMPARE(run.out, found + '\n');
    QCOMPARE(run.status, found.isEmpty() ? 1 : 0);
}

void tst_IssnTool::findRows()
{
    const Run run = runTool(words("--quiet --tsv find"),
        "ISSN 0028-9604 (print), 0028-9605 (online)\nnothing\n2434 561x\n");
    QCOMPARE(run.out,
        QByteArray("1\t0028-9604\t0028-9604\tvalid\n1\t0028-9605\t\tinvalid\n"
                   "3\t2434 561x\t2434-561X\tvalid\n"));
    QCOMPARE(run.status, 1);
}

// Latin-1 text as UTF-16LE bytes, as a spreadsheet's "Unicode text" holds it.
QByteArray utf16le(const QByteArray &latin1)
{
    // The first 256 code points of Unicode are those of Latin-1, so each character is its own byte
    // followed by a zero as the high byte. No byte order mark is added; the callers put it in
    // front themselves.
    QByteArray bytes;
    for (int i = 0; i < latin1.size(); ++i)
        bytes.append(latin1.at(i)).append('\0');
    return bytes;
}

// Cells as catalogues write them, each row once answered wrongly: fix's
// answer, outcome and candidates, explain's words and what find finds.
void tst_IssnTool::catalogueCells_data()
{
    // One text goes through three commands, and the row holds what each makes of it. The third
    // column is fix's output after the echoed text, with its tabs in it: answer, outcome,
    // candidates.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("fixed");
    QTest::addColumn<QByteArray>("explanation");
    QTest::addColumn<QByteArray>("found");

    // The slash parts two complete numbers here, so there are two ISSNs. In the row with
    // 0028-9604/12 the part after it is no ISSN, and the ten digits are counted as one number that
    // is too long.
    QTest::newRow("two ISSNs joined by a slash")
        << QStringList() << u("0028-9604/1476-4687") << QByteArray("\tseveral\t0028-9604 1476-4687")
        << QByteArray("several numbers: 0028-9604, 1476-4687") << QByteArray("0028-9604 1476-4687");
    QTest::newRow("a slash with spaces")
        << QStringList() << u("0028-9604 / 1476-4687")
        << QByteArray("\tseveral\t0028-9604 1476-4687")
        << QByteArray("several numbers: 0028-9604, 1476-4687") << QByteArray("0028-9604 1476-4687");
    QTest::newRow("a slash to other digits")
        << QStringList() << u("0028-9604/12") << QByteArray("\tnone\t")
        << QByteArray("'/' (U+002F) at position 10 cannot be in an ISSN; too many digits: 10 of 8")
        << QByteArray();
    QTest::newRow("white space and a hyphen between the halves, in text")
        << QStringList() << u("ISSN 1234 - 5679 (print)") << QByteArray("1234-5679\tcleaned\t")
        << QByteArray("'ISSN' at position 1 cannot be in an ISSN; '(print)' at position 18 cannot "
                      "be in an ISSN")
        << QByteArray("1234-5679");
    // A no-break space, a hyphen and a tab stand between the halves, and the number is still
    // found. explain repeats it as it was written, while fix and find give it in the canonical
    // form.
    QTest::newRow("markup, a no-break space and a tab, and a second ISSN")
        << QStringList()
        << u("<b>ISSN</b>:1234\xc2\xa0-\t5679(print) <b>eISSN (electronic)</b>:0028-0836")
        << QByteArray("\tseveral\t1234-5679 0028-0836")
        << QByteArray("several numbers: 1234\xc2\xa0-\t5679, 0028-0836")
        << QByteArray("1234-5679 0028-0836");
    // For fix, equal numbers count as one, and the answer is not held back as it is with two
    // different ones. find still lists both places, because it reports what stands in the text.
    QTest::newRow("the same ISSN twice")
        << QStringList() << u("0028-9604, 0028-9604") << QByteArray("0028-9604\tcleaned\t")
        << QByteArray("0028-9604 written more than once: one ISSN")
        << QByteArray("0028-9604 0028-9604");
    QTest::newRow("ISSN and ISSN-L the same")
        << QStringList() << u("ISSN 0028-9604 ISSN-L 0028-9604")
        << QByteArray("0028-9604\tcleaned\t")
        << QByteArray("0028-9604 written more than once: one ISSN")
        << QByteArray("0028-9604 0028-9604");
    QTest::newRow("a zero-width space after the hyphen")
        << QStringList()
        << u("0028-\xe2\x80\x8b"
             "9604")
        << QByteArray("0028-9604\tcleaned\t")
        << QByteArray("an invisible U+200B inside the number, dropped") << QByteArray("0028-9604");
    // Two invisible characters and a wrong check character in one text. The invisible ones are
    // dropped before the number is judged, and each kind of fault is named. find gives nothing, as
    // it does not correct.
    QTest::newRow("a word joiner and a direction mark, and a wrong check character")
        << QStringList()
        << u("00\xe2\x81\xa0"
             "28\xe2\x80\x8e-9605")
        << QByteArray("0028-9604\tcorrected\t")
        << QByteArray("an invisible U+2060 inside the number, dropped; wrong check character 5: "
                      "expected 4")
        << QByteArray();
    // The digits are those of 0028-9604 and pass the check, so the prefix alone shows what the
    // number is. It has to be looked at before the digits are.
    QTest::newRow("an OCLC number that passes the check")
        << QStringList() << u("(OCoLC)00289604") << QByteArray("\tnone\t")
        << QByteArray("an OCLC number (00289604), not an ISSN") << QByteArray();
    QTest::newRow("OCLC numbers of other forms")
        << QStringList() << u("ocm00289604") << QByteArray("\tnone\t")
        << QByteArray("an OCLC number (00289604), not an ISSN") << QByteArray();
    QTest::newRow("seven digits of an OCLC number")
        << QStringList() << u("(OCoLC) 5877974") << QByteArray("\tnone\t")
        << QByteArray("an OCLC number (5877974), not an ISSN") << QByteArray();
    // With two zeros in front 289604 becomes 0028-9604, which is valid. Six digits are weaker
    // evidence than seven, so by default there is only a hint, and --assume-zero in the next row
    // acts on it.
    QTest::newRow("two leading zeros lost")
        << QStringList() << u("289604") << QByteArray("\tnone\t")
        << QByteArray("six digits: 0028-9604 if two leading zeros were lost (--assume-zero)")
        << QByteArray();
    QTest::newRow("two leading zeros put back")
        << words("--assume-zero") << u("289604") << QByteArray("0028-9604\trestored\t")
        << QByteArray("2 leading zeros put back") << QByteArray();
    // A number that had lost its leading zeros could not begin with one. So the second reading is
    // ruled out, and 0003913 is completed with 6 without being ambiguous.
    QTest::newRow("seven digits that begin with 0 lost none")
        << QStringList() << u("0003913") << QByteArray("0003-9136\tcompleted\t")
        << QByteArray("check character missing: it is 6") << QByteArray();
    // The same seven digits are completed beside the word ISSN and ambiguous when bare, as the
    // next row shows. A cell that holds a word is text, and a spreadsheet takes zeros off numbers
    // only.
    QTest::newRow("seven digits in a word's company lost none")
        << QStringList() << u("ISSN 1406736") << QByteArray("1406-7366\tcompleted\t")
        << QByteArray("'ISSN' at position 1 cannot be in an ISSN; check character missing: it is 6")
        << QByteArray();
    QTest::newRow("seven bare digits may have")
        << QStringList() << u(" 1406736 ") << QByteArray("\tambiguous\t1406-7366 0140-6736")
        << QByteArray("check character missing (1406-7366), or a lost leading zero (0140-6736)")
        << QByteArray();
    QTest::newRow("scientific notation")
        << QStringList() << u("2.4346E+07") << QByteArray("\tnone\t")
        << QByteArray("a spreadsheet wrote the number in scientific notation (2.4346E+07): its "
                      "digits are lost")
        << QByteArray();
    // 1.40674E+06 stands for 1406740 after rounding, not for the seven digits that were typed.
    // Reading digits out of it would give a number that looks right and is another one, so it is
    // refused like the longer form.
    QTest::newRow("scientific notation of a valid seven")
        << QStringList() << u("1.40674E+06") << QByteArray("\tnone\t")
        << QByteArray("a spreadsheet wrote the number in scientific notation (1.40674E+06): its "
                      "digits are lost")
        << QByteArray();
    // The sum for 1047201 is 77, which divides by 11 without a rest, so the check character must
    // be 0 and the X is wrong. The words in parentheses are known ones and do not keep the number
    // from being corrected.
    QTest::newRow("a qualifier in parentheses after the number")
        << QStringList() << u("1047201X (Print/Digital)") << QByteArray("1047-2010\tcorrected\t")
        << QByteArray("'(Print/Digital)' at position 10 cannot be in an ISSN; wrong check "
                      "character X: expected 0")
        << QByteArray();
    QTest::newRow("a setting word with a hyphen named as one")
        << QStringList() << u("(ISSN-L) 0028-9605") << QByteArray("0028-9604\tcorrected\t")
        << QByteArray("'(ISSN-L)' at position 1 cannot be in an ISSN; wrong check character 5: "
                      "expected 4")
        << QByteArray();
}

void tst_IssnTool::catalogueCells()
{
    QFETCH(QStringList, options);
    QFETCH(QString, text);
    QFETCH(QByteArray, fixed);
    QFETCH(QByteArray, explanation);
    QFETCH(QByteArray, found);

    // The list is copied for each command below, so appending to the copy leaves the shared
    // options as they are.
    const QStringList quiet = QStringList() << QLatin1String("--quiet") << options;
    Run run = runTool(QStringList(quiet) << QLatin1String("--tsv") << QLatin1String("fix") << text);
    // The echo column has tabs written as a backslash and a t, so the expected text is changed in
    // the same way before it is compared. The column separators after it are real tabs.
    QCOMPARE(run.out, text.toUtf8().replace('\t', "\\t") + '\t' + fixed + '\n');
    run = runTool(QStringList(quiet) << QLatin1String("explain") << text);
    QCOMPARE(run.out, explanation + '\n');
    // find runs without the row's options: --assume-zero changes how fix and explain read a text,
    // and what find sees in it is the same either way.
    run = runTool(QStringList() << QLatin1String("--quiet") << QLatin1String("find") << text);
    QCOMPARE(run.out, found + '\n');
}

// CSV and TSV records: each written back whole, as read, with the answer
// (and fix's outcome) after it.
void tst_IssnTool::records_data()
{
    // Each row is a whole file in and a whole file out. New columns go after the last one, and the
    // bytes of the old ones, with their quotes, line ends and encoding, must come back unchanged.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray bom = "\xef\xbb\xbf";
    // The byte order mark stays once at the head of the file. The fields that needed quotes keep
    // them, and the new columns are put in before the CR LF and not after it.
    QTest::newRow("quoted commas, CRLF and a BOM kept")
        << words("fix --csv --column issn")
        << (bom
               + "title,publisher,issn\r\nNewsweek,\"Newsweek, Inc.\",0028-960\r\n"
                 "\"The \"\"Quoted\"\" Review\",X,ISSN 2434-561x\r\n")
        << (bom
               + "title,publisher,issn,issn_fix,issn_outcome\r\n"
                 "Newsweek,\"Newsweek, Inc.\",0028-960,0028-9604,completed\r\n"
                 "\"The \"\"Quoted\"\" Review\",X,ISSN 2434-561x,2434-561X,cleaned\r\n")
        << QByteArray();
    // The record covers two lines, so reading by line ends alone would split it. The last record
    // has no line end in the input and gets none in the output.
    QTest::newRow("a line break inside quotes")
        << words("check --csv --column 2")
        << QByteArray("title,issn\n\"Two\nlines\",0028-9604\nOne,0028-9605")
        << QByteArray(
               "title,issn,issn_check\n\"Two\nlines\",0028-9604,valid\nOne,0028-9605,invalid")
        << QByteArray();
    // The field that was read holds a comma and keeps its quotes. find's answer parts its two
    // numbers by a blank, so it needs none and is written bare. Without a header the first record
    // is answered too.
    QTest::newRow("an answer with a comma is quoted")
        << words("find --csv --column 1 --no-header") << QByteArray("\"0028-9604, 2163-0275\"\n")
        << QByteArray("\"0028-9604, 2163-0275\",0028-9604 2163-0275\n") << QByteArray();
    // In x"y the quote is inside an unquoted field and has no meaning. A quote at the start of a
    // field opens it, and when the input ends before it is closed there is no telling where the
    // fields are, so nothing is added.
    QTest::newRow("a stray quote is read as written, a quote open at the end passes through")
        << words("fix --csv --column 2")
        << QByteArray("a,issn\nx\"y,0028-960\n\"ok\",0028-960\n\"open,0028-960\n")
        << QByteArray("a,issn,issn_fix,issn_outcome\nx\"y,0028-960,0028-9604,completed\n"
                      "\"ok\",0028-960,0028-9604,completed\n\"open,0028-960\n")
        << QByteArray();
    // The record is the output: past the limit it is not answered, but
    // every byte of it is written, however many reads it takes.
    const QByteArray longTitle(300000, 'a');
    // Both long records are over 300000 bytes against a limit of 100. The second is quoted and
    // holds a doubled quote and a line break, so even while a record is only passed through, its
    // quotes must be followed to find where it ends. Its new columns are there but empty.
    QTest::newRow("a record past --max-line passes through whole")
        << words("fix --csv --column issn --max-line 100")
        << ("title,issn\r\n" + longTitle + ",0028-9604\r\n\"" + longTitle
               + "\"\"\n\",2434-561\r\nB,0028-960\r\n")
        << ("title,issn,issn_fix,issn_outcome\r\n" + longTitle + ",0028-9604,,\r\n\"" + longTitle
               + "\"\"\n\",2434-561,,\r\nB,0028-960,0028-9604,completed\r\n")
        << QByteArray();
    // One field of 20000 lines with 19 bytes each, 380000 bytes in one record. The state of being
    // inside quotes has to last from one read to the next.
    QTest::newRow("a quoted field of many lines across many reads")
        << words("check --csv --column 2")
        << ("t,issn\n\"" + QByteArray("one line of a note\n").repeated(20000)
               + "\",0028-9604\nB,0028-9605\n")
        << ("t,issn,issn_check\n\"" + QByteArray("one line of a note\n").repeated(20000)
               + "\",0028-9604,valid\nB,0028-9605,invalid\n")
        << QByteArray();
    // Each column its own new columns, in the order given; the reasons in
    // explain's words, the candidates apart by "; ".
    QTest::newRow("two columns with their reasons")
        << words("fix --csv --column print --column 3 --reasons")
        << QByteArray("title,print,online\nNature,0028-0836,1476-4687\n"
                      "Lancet,1406736,\"0140-6736, 1474-547X\"\n")
        << QByteArray("title,print,online,print_fix,print_outcome,print_reason,print_candidates,"
                      "online_fix,online_outcome,online_reason,online_candidates\n"
                      "Nature,0028-0836,1476-4687,0028-0836,valid,valid,,1476-4687,valid,valid,\n"
                      "Lancet,1406736,\"0140-6736, 1474-547X\",,ambiguous,\"check character "
                      "missing (1406-7366), or a lost leading zero (0140-6736)\",1406-7366; "
                      "0140-6736,,several,\"several numbers: 0140-6736, 1474-547X\",0140-6736; "
                      "1474-547X\n")
        << QByteArray();
    // Run again on its own output: --name keeps the new names apart.
    QTest::newRow("--name names the new columns")
        << words("check --csv --column issn --name again")
        << QByteArray("t,issn,issn_check\nA,0028-9604,valid\n")
        << QByteArray("t,issn,issn_check,again_check\nA,0028-9604,valid,valid\n") << QByteArray();
    // There is no header to give a width, so the record is not padded: the two new fields follow b
    // directly. The missing column is answered like an empty one.
    QTest::newRow("a record without the column")
        << words("fix --csv --column 3 --no-header") << QByteArray("a,b\n")
        << QByteArray("a,b,,empty\n") << QByteArray();
    QTest::newRow("TSV records") << words("fix --tsv-in --column eissn")
                                 << QByteArray(
                                        "title\tissn\teissn\nNewsweek\t0028-9604\t2163-027\n")
                                 << QByteArray(
                                        "title\tissn\teissn\teissn_fix\teissn_outcome\n"
                                        "Newsweek\t0028-9604\t2163-027\t2163-0275\tcompleted\n")
                                 << QByteArray();
}

void tst_IssnTool::records()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // --quiet leaves out the summary and the notes on single records, and the column for standard
    // error is empty in each row.
    const Run run = runTool(QStringList() << QLatin1String("--quiet") << arguments, input);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

// Records as real exports have them, each row one fault once made: what is
// written, what is said (no --quiet), and the exit status.
void tst_IssnTool::recordFaults_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");

    // The blank line is written back but is no record: it gets no new fields and is not counted,
    // so the status is not spoilt by it.
    QTest::newRow("a blank line passes through")
        << words("check --csv --column issn") << QByteArray("t,issn\n\nN,0028-9604\n")
        << QByteArray("t,issn,issn_check\n\nN,0028-9604,valid\n")
        << QByteArray("issn check: 1 record, 1 valid, 0 invalid\n") << 0;
    // An added field would land inside the open quote and become part of the title. The record is
    // therefore written as it was, counted as invalid and named.
    QTest::newRow("a quote open at the end gets nothing inside it")
        << words("check --csv --column issn") << QByteArray("t,issn\n\"open,0028-9604\n")
        << QByteArray("t,issn,issn_check\n\"open,0028-9604\n")
        << QByteArray("issn check: standard input, line 2: record not well formed (a quote still "
                      "open at the end); passed through as it is, without an answer\n"
                      "issn check: 1 record, 0 valid, 1 invalid; 1 not well formed\n")
        << 1;
    // One empty field is put in for eissn before the new ones. Without it the answer would stand
    // under eissn and not under issn_fix.
    QTest::newRow("a short record is padded to the header")
        << words("fix --csv --column issn") << QByteArray("title,issn,eissn\nTime,0040-781X\n")
        << QByteArray("title,issn,eissn,issn_fix,issn_outcome\nTime,0040-781X,,0040-781X,valid\n")
        << QByteArray("issn fix: standard input, line 2: record shorter than the header (2 fields "
                      "of 3); the columns it lacks answered as empty\n"
                      "issn fix: 1 record, 1 valid, 0 cleaned, 0 completed, 0 corrected, 0 none; 1 "
                      "short record padded to the header's width\n")
        << 0;
    QTest::newRow("a record longer than the header is answered")
        << words("check --csv --column issn") << QByteArray("t,issn\nA,0028-9604,extra\n")
        << QByteArray("t,issn,issn_check\nA,0028-9604,extra,valid\n")
        << QByteArray("issn check: standard input, line 2: record longer than the header (3 "
                      "fields of 2); answered, the new columns after its last\n"
                      "issn check: 1 record, 1 valid, 0 invalid; 1 record longer than the header, "
                      "answered\n")
        << 0;
    // Knowledge-base and spreadsheet exports end rows with empty fields.
    QTest::newRow("trailing tabs")
        << words("fix --tsv-in --column issn")
        << QByteArray("title\tissn\tnote\nA\t0028-9604\tx\t\t\nB\t0028-9605\n")
        << QByteArray(
               "title\tissn\tnote\tissn_fix\tissn_outcome\n"
               "A\t0028-9604\tx\t\t\t0028-9604\tvalid\nB\t0028-9605\t\t0028-9604\tcorrected\n")
        << QByteArray("issn fix: standard input, line 2: record longer than the header (5 fields "
                      "of 3); answered, the new columns after its last\n"
                      "issn fix: standard input, line 3: record shorter than the header (2 fields "
                      "of 3); the columns it lacks answered as empty\n"
                      "issn fix: 2 records, 1 valid, 0 cleaned, 0 completed, 1 corrected, 0 none; "
                      "1 record longer than the header, answered; 1 short record padded to the "
                      "header's width\n")
        << 0;
    QTest::newRow("a quote inside an unquoted field")
        << words("fix --csv --column issn")
        << QByteArray("title,issn\nNature \"UK\" edition,0028-0836\n")
        << QByteArray("title,issn,issn_fix,issn_outcome\n"
                      "Nature \"UK\" edition,0028-0836,0028-0836,valid\n")
        << QByteArray("issn fix: standard input, line 2: a stray quote, read as written\n"
                      "issn fix: 1 record, 1 valid, 0 cleaned, 0 completed, 0 corrected, 0 none; "
                      "1 record with a stray quote, read as written\n")
        << 0;
    // The long record has 40 bytes and the last one 11, with the limit at 20. The one passed
    // through counts as none in the summary and turns the status to 1.
    QTest::newRow("past --max-line: named, counted, written whole")
        << words("fix --csv --column issn --max-line 20")
        << QByteArray("title,issn\nA very long title that goes on,0028-9604\nB,0028-9604\n")
        << QByteArray("title,issn,issn_fix,issn_outcome\nA very long title that goes on,"
                      "0028-9604,,\nB,0028-9604,0028-9604,valid\n")
        << QByteArray("issn fix: standard input, line 2: record longer than --max-line (20 "
                      "bytes); passed through whole, with empty answers\n"
                      "issn fix: 2 records, 1 valid, 0 cleaned, 0 completed, 0 corrected, 1 none; "
                      "1 longer than --max-line\n")
        << 1;
    // Run on its own output, the new names would be there twice.
    QTest::newRow("a new column's name the header holds")
        << words("fix --csv --column issn")
        << QByteArray("title,issn,issn_fix,issn_outcome\nA,0028-9604,0028-9604,valid\n")
        << QByteArray()
        << QByteArray("issn fix: standard input: the header holds a column 'issn_fix' already: "
                      "give --name NAME to name the new columns (NAME_fix)\n")
        << 2;
    // The summary gives each column its own counts, since a sum over both would hide which of them
    // is bad. The status is 1 because the first record has no online number.
    QTest::newRow("two columns counted apart")
        << words("fix --csv --column print_identifier --column online_identifier")
        << QByteArray("title,print_identifier,online_identifier\nA,0028-9604,\nB,0028-960,"
                      "1476-4687\n")
        << QByteArray("title,print_identifier,online_identifier,print_identifier_fix,"
                      "print_identifier_outcome,online_identifier_fix,online_identifier_outcome\n"
                      "A,0028-9604,,0028-9604,valid,,empty\n"
                      "B,0028-960,1476-4687,0028-9604,completed,1476-4687,valid\n")
        << QByteArray("issn fix: 2 records; print_identifier: 1 valid, 0 cleaned, 1 completed, 0 "
                      "corrected, 0 none; online_identifier: 1 valid, 0 cleaned, 0 completed, 0 "
                      "corrected, 1 empty, 0 none\n")
        << 1;
    // --column issn and --column 2 mean the same column of this header. It would get two sets of
    // new columns with the same names, so the run stops before any output.
    QTest::newRow("two --column naming one column")
        << words("check --csv --column issn --column 2") << QByteArray("t,issn\nA,0028-9604\n")
        << QByteArray()
        << QByteArray("issn check: standard input: --column '2' names column 2 again\n") << 2;
    QTest::newRow("a doubled quote stays doubled")
        << words("check --csv --column 2")
        << QByteArray("t,issn\n\"The \"\"Review\"\"\",0028-9604\n")
        << QByteArray("t,issn,issn_check\n\"The \"\"Review\"\"\",0028-9604,valid\n")
        << QByteArray("issn check: 1 record, 1 valid, 0 invalid\n") << 0;
    // explain's reason holds a quote: written quoted, the quote doubled.
    QTest::newRow("a quote in an answer is doubled")
        << words("explain --csv --column 1 --no-header") << QByteArray("\"0028\"\"9604\"\n")
        << QByteArray("\"0028\"\"9604\",\"'\"\"' (U+0022) at position 5 cannot be in an "
                      "ISSN\"\n")
        << QByteArray("issn explain: 1 record, 0 valid, 1 invalid\n") << 1;
    // As Python's csv module reads it: "0028-9604" (print) is
    // 0028-9604 (print).
    QTest::newRow("text after a closing quote is read as written")
        << words("fix --csv --column 1") << QByteArray("issn,t\n\"0028-9604\" (print),x\n")
        << QByteArray("issn,t,issn_fix,issn_outcome\n\"0028-9604\" (print),x,0028-9604,cleaned\n")
        << QByteArray("issn fix: standard input, line 2: a stray quote, read as written\n"
                      "issn fix: 1 record, 0 valid, 1 cleaned, 0 completed, 0 corrected, 0 none; "
                      "1 record with a stray quote, read as written\n")
        << 0;
    QTest::newRow("CR LF inside quotes is kept")
        << words("check --csv --column 2") << QByteArray("t,issn\r\n\"two\r\nlines\",0028-9604\r\n")
        << QByteArray("t,issn,issn_check\r\n\"two\r\nlines\",0028-9604,valid\r\n")
        << QByteArray("issn check: 1 record, 1 valid, 0 invalid\n") << 0;
    QTest::newRow("the byte order mark stays on the file, not on the name")
        << words("check --csv --column issn") << QByteArray("\xef\xbb\xbfissn\n0028-9604\n")
        << QByteArray("\xef\xbb\xbfissn,issn_check\n0028-9604,valid\n")
        << QByteArray("issn check: 1 record, 1 valid, 0 invalid\n") << 0;
    // The name 2 belongs to the first column and the number 2 would mean the second. The first
    // holds a valid ISSN and the second does not, so the answer valid shows that the name is tried
    // first.
    QTest::newRow("a header name that is a number is matched by name")
        << words("check --csv --column 2") << QByteArray("2,x\n0028-9604,0028-9605\n")
        << QByteArray("2,x,2_check\n0028-9604,0028-9605,valid\n")
        << QByteArray("issn check: 1 record, 1 valid, 0 invalid\n") << 0;
    QTest::newRow("a semicolon export with --delimiter")
        << words("check --csv --delimiter ; --column issn")
        << QByteArray("title;issn\n\"A; B\";0028-9604\n")
        << QByteArray("title;issn;issn_check\n\"A; B\";0028-9604;valid\n")
        << QByteArray("issn check: 1 record, 1 valid, 0 invalid\n") << 0;
    // Read through the C library's converter, written back in the encoding
    // they came in, the new columns too.
    QTest::newRow("Windows-1252 with --encoding")
        << words("fix --csv --delimiter ; --column issn --encoding windows-1252")
        << QByteArray("title;issn\r\nCaf\xe9;0028-960\r\nNa\xefve;ISSN\xa0\x96 0028-9604\r\n")
        << QByteArray("title;issn;issn_fix;issn_outcome\r\nCaf\xe9;0028-960;0028-9604;completed\r\n"
                      "Na\xefve;ISSN\xa0\x96 0028-9604;0028-9604;cleaned\r\n")
        << QByteArray("issn fix: 2 records, 0 valid, 1 cleaned, 1 completed, 0 corrected, 0 none\n")
        << 0;
    // No --encoding is given: the two bytes FF FE tell it. The new column's name and answers must
    // be written with two bytes per character as well, or the rest of the file could not be read.
    QTest::newRow("UTF-16LE told by its byte order mark")
        << words("check --tsv-in --column issn")
        << ("\xff\xfe" + utf16le("title\tissn\r\nCaf\xe9\t0028-9604\r\n"))
        << ("\xff\xfe" + utf16le("title\tissn\tissn_check\r\nCaf\xe9\t0028-9604\tvalid\r\n"))
        << QByteArray("issn check: 1 record, 1 valid, 0 invalid\n") << 0;
    // The offset counts bytes from 0: the header takes 7, the first record 12, so B is at 19 and
    // the bad byte at 20. The record is not answered although its ISSN could be read.
    QTest::newRow("a byte the encoding lacks")
        << words("check --csv --column issn --encoding windows-1252")
        << QByteArray("t,issn\nA,0028-9604\nB\x81,0028-9604\n")
        << QByteArray("t,issn,issn_check\nA,0028-9604,valid\nB\x81,0028-9604,\n")
        << QByteArray("issn check: standard input, line 3: byte 0x81 at offset 20 is not "
                      "windows-1252 (ISO-8859-1, --encoding latin1, has a character for every "
                      "byte); passed through as read, with empty answers\n"
                      "issn check: 2 records, 1 valid, 1 invalid; 1 record with bytes not of the "
                      "encoding, passed through as read\n")
        << 1;
    // Unlike the row above, the record is answered here. The byte after the number becomes U+FFFD
    // in the reading, which makes the text invalid, while the output keeps the bytes as they were.
    QTest::newRow("not UTF-8, without --encoding")
        << words("check --csv --column issn") << QByteArray("t,issn\nCaf\xe9,0028-9604\xa0\n")
        << QByteArray("t,issn,issn_check\nCaf\xe9,0028-9604\xa0,invalid\n")
        << QByteArray("issn check: standard input, line 2: not UTF-8; read with U+FFFD for the "
                      "bytes that are not; if the file is in another encoding, give it: --encoding "
                      "windows-1252, ...\nissn check: 1 record, 0 valid, 1 invalid; 1 not UTF-8\n")
        << 1;
    QTest::newRow("column past the header")
        << words("check --csv --column 3") << QByteArray("t,issn\nA,0028-9604\n") << QByteArray()
        << QByteArray("issn check: standard input: no column 3: the header has 2 columns: 't', "
                      "'issn'\n")
        << 2;
    // The blanks around the name are shown inside the quotes, because they are part of it. The
    // suggestion ignores case and blanks, but the column is not simply taken: the user has to name
    // it.
    QTest::newRow("a name the header lacks, with a suggestion")
        << words("check --csv --column issn") << QByteArray("Title, ISSN \nA,0028-9604\n")
        << QByteArray()
        << QByteArray("issn check: standard input: no column 'issn' in the header, which holds "
                      "'Title', ' ISSN '; did you mean ' ISSN '?\n")
        << 2;
    QTest::newRow("a name the header holds twice")
        << words("check --csv --column issn") << QByteArray("issn,t,issn\nA,B,C\n") << QByteArray()
        << QByteArray("issn check: standard input: the header names column 'issn' 2 times "
                      "(columns 1 and 3); give the column by number\n")
        << 2;
    QTest::newRow("the same name, given by number")
        << words("check --csv --column 3") << QByteArray("issn,t,issn\nA,B,0028-9604\n")
        << QByteArray("issn,t,issn,issn_check\nA,B,0028-9604,valid\n")
        << QByteArray("issn check: 1 record, 1 valid, 0 invalid\n") << 0;
    // Read with commas, the header is a single field with a semicolon in it. The hint on the
    // delimiter comes first since it explains the message after it.
    QTest::newRow("the wrong delimiter is named")
        << words("check --csv --column issn") << QByteArray("title;issn\nA;0028-9604\n")
        << QByteArray()
        << QByteArray("issn check: standard input: the header holds no ',' but ';': give "
                      "--delimiter ';'\n"
                      "issn check: standard input: no column 'issn' in the header, which holds "
                      "'title;issn'\n")
        << 2;
}

void tst_IssnTool::recordFaults()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);

    const Run run = runTool(arguments, input);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, status);
}

void tst_IssnTool::recordSummaryAndMissingColumn()
{
    // Both texts get an answer, one completed and one corrected, so the status is 0. A correction
    // is no failure for fix, though it is counted apart.
    Run run = runTool(words("fix --csv --column issn"), "issn\n0028-960\n0028-9605\n");
    QCOMPARE(run.err,
        QByteArray("issn fix: 2 records, 0 valid, 0 cleaned, 1 completed, 1 corrected, "
                   "0 none\n"));
    QCOMPARE(run.status, 0);
    run = runTool(words("fix --csv --column eissn"), "issn\n0028-960\n");
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err,
        QByteArray("issn fix: standard input: no column 'eissn' in the header, which holds "
                   "'issn'\n"));
}

// Several CSV inputs make one output with one header; an input whose
// header differs is named and not read, and the run goes on.
void tst_IssnTool::recordInputsShareOneHeader()
{
    const QDir work(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    // The second file has the first one's header with other line ends, and the third has one
    // column more. The line end is not part of the header that is compared.
    const char *const files[][2] = { { "a.csv", "t,issn\nA,0028-9604\n" },
        { "b.csv", "t,issn\r\nB,0028-9605\r\n" }, { "c.csv", "t,issn,x\nC,0028-960,y\n" } };
    QStringList arguments = words("fix --csv --column issn");
    for (std::size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        // The file belongs to the loop's body and is closed at the end of each turn, so its
        // contents are on disk before the program starts.
        QFile file(work.filePath(QLatin1String(files[i][0])));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(files[i][1]);
        arguments << QLatin1String("--file") << file.fileName();
    }
    // The first file is given a second time, after the refused one, to show that reading goes on.
    // It is read again like any other input.
    arguments << QLatin1String("--file") << work.filePath(QLatin1String("a.csv"));
    const Run run = runTool(arguments);
    // One header and three records. The record from the second file keeps its CR LF in an output
    // whose other lines end in LF, because each record goes out with the ending it came with.
    QCOMPARE(run.out,
        QByteArray("t,issn,issn_fix,issn_outcome\nA,0028-9604,0028-9604,valid\n"
                   "B,0028-9605,0028-9604,corrected\r\nA,0028-9604,0028-9604,valid\n"));
    // The input that was not read decides the status: 2, although the records of the others were
    // all answered.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("c.csv: its header ('t', 'issn', 'x') is not the first input's ('t', "
                              "'issn'); not read\n"),
        run.err.constData());
    QVERIFY2(run.err.contains("3 records, 2 valid, 0 cleaned, 0 completed, 1 corrected, 0 none; "
                              "1 input not read\n"),
        run.err.constData());
}

// "-" is standard input and --file a file, in the order given; a text that
// names a file gets a hint.
void tst_IssnTool::inputsInOrder()
{
    const QString path
        = QDir(QString::fromUtf8(ISSN_TEST_WORK_DIR)).filePath(QLatin1String("journals.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("2434561\n0028-9605\n");
    file.close();

    // Three kinds of input in one command: a text, standard input and a file of two lines. The
    // four answers have to come in that order, and standard input is read where the hyphen stands,
    // not first.
    Run run = runTool(QStringList()
            << QLatin1String("--quiet") << QLatin1String("fix") << QLatin1String("0028-960")
            << QLatin1String("-") << QLatin1String("--file") << path,
        "ISSN 0028-9604\n");
    QCOMPARE(run.out, QByteArray("0028-9604\n0028-9604\n2434-561X\n0028-9604\n"));
    QCOMPARE(run.status, 0);

    // A file's name is never answered as a text: wherever the checkout is,
    // its path may hold seven digits that would make an ISSN.
    run = runTool(QStringList() << QLatin1String("fix") << QLatin1String("0028-960") << path);
    // Even the good text before the path gets no answer: the arguments are looked through before
    // the first line is written.
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("is the name of a file, not a text to answer; to read its lines: "
                              "issn fix --file"),
        run.err.constData());
    run = runTool(QStringList() << QLatin1String("check") << QString::fromUtf8(ISSN_TEST_WORK_DIR));
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("is the name of a folder"), run.err.constData());

    run = runTool(QStringList() << QLatin1String("fix") << QLatin1String("--file")
                                << path + QLatin1String(".missing"));
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("cannot read"), run.err.constData());
}

// Non-ASCII names of an input and of the plug-in name those files, not the
// ones their ASCII characters alone would name.
void tst_IssnTool::nonAsciiPaths()
{
    const QByteArray work = QByteArray(ISSN_TEST_WORK_DIR) + "/non-ascii";
    const QByteArray cafe = work + "/caf\xc3\xa9.txt";
    const QByteArray caf = work + "/caf.txt";
    const QByteArray pluginFolder
        = work + "/Zeitschriften \xc3\xbc\xc3\x9f \xe6\x9c\x9f\xe5\x88\x8a";
    const QByteArray plugin = pluginFolder + "/libissnvalidator.so";
    // Written with the bytes themselves, whatever locale the test runs in.
    QVERIFY(writeFile(cafe, "0028-960\n"));
    // A decoy whose name is what remains when the accented letter is dropped. Its number would be
    // completed to 0317-8471, so an answer from the wrong file cannot pass for the right one.
    QVERIFY(writeFile(caf, "0317-847\n"));
    QFile built(QString::fromUtf8(ISSN_PLUGIN_PATH));
    QVERIFY(built.open(QIODevice::ReadOnly));
    QVERIFY(writeFile(plugin, built.readAll()));

    // The program decodes its arguments by the locale. With LC_ALL set for it, the test does not
    // depend on the locale of whoever runs it.
    const QStringList utf8Locale = QStringList() << QLatin1String("LC_ALL=C.UTF-8");
    Run run = runTool(QStringList() << QLatin1String("--quiet") << QLatin1String("fix")
                                    << QLatin1String("--file") << QString::fromUtf8(cafe),
        QByteArray(), utf8Locale);
    QCOMPARE(run.out, QByteArray("0028-9604\n"));
    QCOMPARE(run.status, 0);

    run = runTool(QStringList() << QLatin1String("--plugin") << QString::fromUtf8(plugin)
                                << QLatin1String("info"),
        QByteArray(), utf8Locale);
    QCOMPARE(run.status, 0);
    // The path is compared as bytes in UTF-8, with the umlauts and the two ideographs in it, to
    // show that it was neither shortened nor replaced on the way through.
    QVERIFY2(run.out.contains("plug-in: " + plugin + "\n"), run.out.constData());
}

// Lines that are not UTF-8 are answered, counted and named.
void tst_IssnTool::notUtf8IsSaid()
{
    // The first and third lines hold bytes that cannot begin or continue a UTF-8 character where
    // they stand. The line between them is answered as usual, so one bad line does not change how
    // the next is read.
    const Run run = runTool(words("check"), "0028\xff-9604\n0028-9604\n\xe9t\xe9\n");
    QCOMPARE(run.out, QByteArray("invalid\nvalid\ninvalid\n"));
    QCOMPARE(run.err,
        QByteArray("issn check: standard input, line 1: not UTF-8; answered with U+FFFD "
                   "for the bytes that are not\n"
                   "issn check: standard input, line 3: not UTF-8; answered with U+FFFD "
                   "for the bytes that are not\n"
                   "issn check: 3 lines, 1 valid, 2 invalid; 2 not UTF-8\n"));
}

void tst_IssnTool::usageErrors_data()
{
    // Command lines that are refused before anything is read. The table has no column for the
    // message: what is held is the form of the refusal, which is the same for each row.
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no command") << QStringList();
    QTest::newRow("unknown command") << words("validate 0028-9604");
    QTest::newRow("unknown option") << words("fix --frobnicate 0028-9604");
    QTest::newRow("variant not two digits") << words("ean --variant 5 0028-9604");
    QTest::newRow("variant of letters") << words("ean --variant ab 0028-9604");
    QTest::newRow("variant missing") << words("ean --variant");
    QTest::newRow("variant with prefix only") << words("ean --variant 05 --prefix-only 0028-9604");
    QTest::newRow("variant for another command") << words("fix --variant 05 0028-9604");
    QTest::newRow("plugin without path") << words("fix --plugin");
    QTest::newRow("info with texts") << words("info 0028-9604");
    QTest::newRow("--no-correct for check") << words("check --no-correct 0028-9604");
    QTest::newRow("--csv without --column") << words("fix --csv");
    QTest::newRow("--column without --csv") << words("fix --column issn");
    QTest::newRow("--no-header with a column name") << words("fix --csv --no-header --column issn");
    QTest::newRow("--csv with --tsv") << words("fix --csv --tsv --column 1");
    QTest::newRow("--file without a name") << words("fix --file");
    QTest::newRow("--max-line of letters") << words("fix --max-line many");
    QTest::newRow("--max-line 0") << words("fix --max-line 0");
    // Past what a QString holds (and past 32 bits): refused, not truncated.
    QTest::newRow("--max-line 3000000000") << words("fix --max-line 3000000000");
    QTest::newRow("--max-line 2^32 + 12") << words("fix --max-line 4294967308");
    QTest::newRow("--delimiter of two characters") << words("fix --csv --column 1 --delimiter ab");
    // A quote cannot part fields, because it is the sign that encloses them. It is added by hand
    // with u() so that words() does not have to deal with it.
    QTest::newRow("--delimiter a quote") << (words("fix --csv --column 1 --delimiter") << u("\""));
    QTest::newRow("--delimiter without records") << words("fix --delimiter ;");
    QTest::newRow("--column 0 without a header") << words("fix --csv --no-header --column 0");
    QTest::newRow("--fix for another command") << words("fix --fix out.mrc 0028-9604");
    QTest::newRow("--bad without --fix") << words("marc --bad bad.mrc in.mrc");
    QTest::newRow("--fix-correct without --fix") << words("marc --fix-correct in.mrc");
    QTest::newRow("--fix-split without --fix") << words("marc --fix-split in.mrc");
    QTest::newRow("--fix-link without a table") << words("marc --fix out.mrc --fix-link in.mrc");
    QTest::newRow("--fix of two files") << words("marc --fix out.mrc a.mrc b.mrc");
    // An option that wants a file name must not swallow the option after it. If it did, this
    // command would write a file called --fix-split and leave out what was asked for.
    QTest::newRow("--fix followed by an option") << words("marc --fix --fix-split split.xml");
    QTest::newRow("kbart --fix followed by an option")
        << words("kbart --fix --fix-complete list.txt");
    QTest::newRow("--bad followed by an option")
        << words("marc --fix out.mrc --bad --quiet in.mrc");
    QTest::newRow("--fix= an option") << words("marc --fix=--fix-split in.mrc");
    QTest::newRow("--table followed by an option") << words("fix --table --tsv 0028-9604");
    // A single hyphen means standard output for either of them, and two streams of records written
    // there would be mixed beyond repair.
    QTest::newRow("--fix - and --bad -") << words("marc --fix - --bad - in.mrc");
    QTest::newRow("--fix with --only-problems")
        << words("marc --fix out.mrc --only-problems a.mrc");
}

void tst_IssnTool::usageErrors()
{
    QFETCH(QStringList, arguments);

    // Nothing on standard output and one line on standard error, beginning with the program's name
    // and not a command's: a script can rely on status 2 and on an empty result.
    const Run run = runTool(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.startsWith("issn: "), run.err.constData());
}

void tst_IssnTool::pluginProblems_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QByteArray>("reason");

    // Four ways for --plugin to go wrong: no file, a file that is no plug-in, a plug-in that loads
    // but has another interface, and a folder. Each has to give a message and not a crash.
    QTest::newRow("missing file") << QString::fromUtf8(ISSN_FIXTURE_DIR "/missing.so")
                                  << QByteArray("no such file");
    QTest::newRow("not a plug-in")
        << QString::fromUtf8(ISSN_NOT_A_PLUGIN_PATH) << QByteArray("cannot load plug-in");
    QTest::newRow("plug-in of another interface")
        << QString::fromUtf8(ISSN_OTHER_PLUGIN_PATH) << QByteArray("not a validator");
    QTest::newRow("a folder") << QString::fromUtf8(ISSN_FIXTURE_DIR)
                              << QByteArray("cannot load plug-in");
}

void tst_IssnTool::pluginProblems()
{
    QFETCH(QString, plugin);
    QFETCH(QByteArray, reason);

    // The text is a valid ISSN, so nothing but the plug-in can be the cause of the failure. The
    // message must hold the reason and the path given, in one line.
    const Run run = runTool(QStringList() << QLatin1String("--plugin") << plugin
                                          << QLatin1String("fix") << QLatin1String("0028-9604"));
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains(reason), run.err.constData());
    QVERIFY2(run.err.contains(plugin.toUtf8()), run.err.constData());
}

void tst_IssnTool::helpForEveryCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("usage");

    QTest::newRow("program") << words("--help") << QByteArray("Usage: issn [OPTIONS] COMMAND");
    QTest::newRow("help command") << words("help") << QByteArray("Usage: issn [OPTIONS] COMMAND");
    const char *const commands[] = { "check", "fix", "may", "strip", "ean", "from-ean", "info" };
    // Each command is asked in two ways, with --help after it and with help before it, and both
    // must begin with the same line of usage.
    for (size_t i = 0; i < sizeof(commands) / sizeof(commands[0]); ++i) {
        const QByteArray usage = QByteArray("Usage: issn ") + commands[i];
        QTest::newRow(commands[i])
            << (QStringList() << QLatin1String(commands[i]) << QLatin1String("--help")) << usage;
        QTest::newRow(QByteArray("help ").append(commands[i]).constData())
            << (QStringList() << QLatin1String("help") << QLatin1String(commands[i])) << usage;
    }
}

void tst_IssnTool::helpForEveryCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, usage);

    const Run run = runTool(arguments);
    // Help that was asked for is a success and goes to standard output, unlike the usage errors
    // above, which go to standard error with 2.
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith(usage), run.out.constData());
}

// An input that cannot be read is named and counted; the run goes on with
// the next, and the exit status is the worst seen.
void tst_IssnTool::unreadableInputsDoNotStopTheRun()
{
    const QDir work(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    const QString good = work.filePath(QLatin1String("good.txt"));
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("0028-9604\n");
    file.close();
    const QString missing = work.filePath(QLatin1String("missing.txt"));

    // The missing file comes first, so a program that stopped at it would give no output. The 2 it
    // causes is kept and not replaced by the success of the second input.
    const Run run = runTool(QStringList() << QLatin1String("check") << QLatin1String("--file")
                                          << missing << QLatin1String("--file") << good);
    QCOMPARE(run.out, QByteArray("valid\n"));
    QCOMPARE(run.status, 2);
    // Two messages: the error when the file cannot be opened, and at the end the summary, which
    // counts the input again. That way it is not overlooked below a long output.
    QCOMPARE(run.err,
        "issn check: cannot read '" + missing.toUtf8()
            + "': No such file or directory\nissn check: 1 line, 1 valid, 0 invalid; 1 input not "
              "read\n");
    // --quiet silences the summary, not the error.
    const Run quiet = runTool(QStringList()
        << QLatin1String("--quiet") << QLatin1String("check") << QLatin1String("--file") << missing
        << QLatin1String("--file") << good);
    QCOMPARE(quiet.status, 2);
    QCOMPARE(quiet.err,
        "issn check: cannot read '" + missing.toUtf8() + "': No such file or directory\n");
}

// Ctrl-C ends the run between two lines: the output ends with a whole
// line, and the message says which.
void tst_IssnTool::interruptedRunEndsWithWholeLines()
{
    // set -m gives the background job the normal handling of Ctrl-C; without job control a shell
    // starts such jobs with SIGINT ignored. The signal comes after one second, while the program
    // has answered the first line and waits for the second, which is due after three. Results go
    // to files, so they can be printed in a fixed order after the status.
    const Run run = runShell(QLatin1String(
        "set -m; \"$ISSN\" check < <(echo 0028-9604; sleep 3; echo 0028-9605) > out.txt 2> err.txt "
        "&"
        " pid=$!; sleep 1; kill -INT $pid; wait $pid; echo \"status $?\"; cat out.txt err.txt;"
        " rm -f out.txt err.txt"));
    // 130 is 128 plus 2, the number of SIGINT, as shells report it. The second line was never
    // answered and appears in neither the output nor the count.
    QCOMPARE(run.out,
        QByteArray("status 130\nvalid\nissn check: interrupted by SIGINT; the output ends with "
                   "standard input, line 1\nissn check: 1 line, 1 valid, 0 invalid\n"));
}

void tst_IssnTool::info()
{
    // The lines are looked for one by one and not as a whole, since the output also holds paths
    // and versions that differ from build to build.
    const Run run = runTool(words("info"));
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains("type: ISSN\n"));
    QVERIFY(run.out.contains("description: ISSN - International Standard Serial Number"));
    QVERIFY(run.out.contains("class: ISSNValidator\n"));
    QVERIFY(run.out.contains(QByteArray("plug-in: ") + ISSN_PLUGIN_PATH));
    // The Qt it runs on, to the patch level, and the Qt it was built for.
    QVERIFY(run.out.contains(QByteArray("running on Qt: ") + qVersion() + "\n"));
    QVERIFY(run.out.contains("issn built for Qt: " QT_VERSION_STR "\n"));

    // An output that cannot be written is said, as every command says it.
    const Run full = runShell(QLatin1String("\"$ISSN\" info > /dev/full; echo \"status $?\""));
    QCOMPARE(full.out, QByteArray("status 2\n"));
    QCOMPARE(full.err, QByteArray("issn: cannot write standard output: No space left on device\n"));
}

// The summary begins with the command and counts in the command's words.
void tst_IssnTool::summaryCountsOutcomes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("summary");

    // Five lines that each command judges in its own way: valid, lacking a check character, with a
    // prefix, with a wrong check character, and no number at all. check calls only the first
    // valid; ean also converts the one with the prefix, as cleaning is allowed there and
    // correcting is not.
    const QByteArray mixed = "0028-9604\n0028-960\nISSN 0028-9604\n0028-9605\njunk\n";
    QTest::newRow("fix") << words("fix") << mixed
                         << QByteArray("issn fix: standard input, line 4: '0028-9605': check "
                                       "character replaced, giving 0028-9604\n"
                                       "issn fix: 5 lines, 1 valid, 1 cleaned, 1 completed, "
                                       "1 corrected, 1 none\n");
    QTest::newRow("fix, the first three corrections named")
        << words("fix") << QByteArray("0028-9605\n0028-9606\n0028-9604\n0028-9607\n0028-9608\n")
        << QByteArray("issn fix: standard input, line 1: '0028-9605': check character replaced, "
                      "giving 0028-9604\n"
                      "issn fix: standard input, line 2: '0028-9606': check character replaced, "
                      "giving 0028-9604\n"
                      "issn fix: standard input, line 4: '0028-9607': check character replaced, "
                      "giving 0028-9604 (further corrections are only counted)\n"
                      "issn fix: 5 lines, 1 valid, 0 cleaned, 0 completed, 4 corrected, 0 none\n");
    // Three of four texts are valid as written, which makes it likely that the column holds ISSNs
    // and that the bare seven digits lost a zero. Hence the hint, which changes no answer.
    QTest::newRow("fix, a column that lost leading zeros")
        << words("fix") << QByteArray("0028-9604\n0028-9604\n2434-561X\n1406736\n")
        << QByteArray("issn fix: 4 lines, 3 valid, 0 cleaned, 0 completed, 0 corrected, "
                      "1 ambiguous, 0 none; the 1 ambiguous text in a column mostly valid as "
                      "written may have lost a leading zero (--assume-zero puts it back)\n");
    // Half valid as written is not "mostly": no hint.
    QTest::newRow("fix, a column half valid")
        << words("fix") << QByteArray("0028-9604\n2434-561X\n1406736\n1406736\n")
        << QByteArray("issn fix: 4 lines, 2 valid, 0 cleaned, 0 completed, 0 corrected, "
                      "2 ambiguous, 0 none\n");
    // The refused correction is counted under none, together with junk, and also named in
    // parentheses, so the user can see what the option cost.
    QTest::newRow("fix --no-correct")
        << words("--no-correct fix") << mixed
        << QByteArray("issn fix: 5 lines, 1 valid, 1 cleaned, 1 completed, 0 corrected, 2 none "
                      "(1 not corrected: --no-correct)\n");
    QTest::newRow("check") << words("check") << mixed
                           << QByteArray("issn check: 5 lines, 1 valid, 4 invalid\n");
    QTest::newRow("may") << words("may") << mixed << QByteArray("issn may: 5 lines, 5 yes, 0 no\n");
    QTest::newRow("strip") << words("strip") << mixed
                           << QByteArray("issn strip: 5 lines, 4 kept, 1 empty\n");
    QTest::newRow("ean") << words("ean") << mixed
                         << QByteArray("issn ean: 5 lines, 2 converted, 3 none\n");
    QTest::newRow("one line") << words("check") << QByteArray("0028-9604\n")
                              << QByteArray("issn check: 1 line, 1 valid, 0 invalid\n");
}

void tst_IssnTool::summaryCountsOutcomes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, summary);

    // Standard error is compared whole, notes and summary. The status is left out, as the tables
    // further up hold it for the same commands.
    const Run run = runTool(arguments, input);
    QCOMPARE(run.err, summary);
}

// A check character replaced in a text given as an argument is said on
// standard error: the number may name another serial.
void tst_IssnTool::correctionIsSaid()
{
    Run run = runTool(words("fix 0028-9605"));
    QCOMPARE(run.out, QByteArray("0028-9604\n"));
    // The 5 in this message is the character that was replaced and not a position: it stands at
    // the end of 0028-9605.
    QVERIFY2(run.err.startsWith("issn fix: '0028-9605': check character 5 replaced, giving "
                                "0028-9604"),
        run.err.constData());
    // Adding a missing check character changes nothing that was written, so nothing is said. For
    // texts given as arguments there is no summary either, and standard error stays empty.
    run = runTool(words("fix 0028-960"));
    QCOMPARE(run.err, QByteArray());
}

void tst_IssnTool::closedOutputEndsQuietly()
{
    // 300000 answers make about three million bytes, far more than a pipe holds, so the program is
    // still writing when head has its one line and leaves. PIPESTATUS counts from 0, so number 2
    // is the third command, the program.
    const Run run
        = runShell(QLatin1String("set -o pipefail; yes 0028-960 | head -n 300000 | \"$ISSN\" fix | "
                                 "head -n 1; echo \"status ${PIPESTATUS[2]}\""));
    QCOMPARE(run.out, QByteArray("0028-9604\nstatus 2\n"));
    // No complaint about a broken pipe: whoever asked for the first line has closed the output on
    // purpose. The 2 still tells a script that not everything was written.
    QCOMPARE(run.err, QByteArray());
}

void tst_IssnTool::manyLinesStayAligned()
{
    // Lines of every outcome, including empty ones and one over the read
    // buffer, across many buffer refills.
    QByteArray input;
    // The expected output is built line by line beside the input, so each kind of line has its
    // answer next to it and a line that is lost or doubled shifts everything after it.
    QByteArray expected;
    for (int i = 0; i < 100000; ++i) {
        switch (i % 5) {
        case 0:
            input += "0028-9604\n";
            expected += "0028-9604\n";
            break;
        case 1:
            input += "\n";
            expected += "\n";
            break;
        case 2:
            input += "ISSN 2434-561\r\n";
            expected += "2434-561X\n";
            break;
        case 3:
            input += "junk\n";
            expected += "\n";
            break;
        default:
            // Blanks before seven digits do not matter. The last turn, 99999, falls into this case
            // and gets 200000 of them. The digits 4351238 have one reading only: the sum is 121, a
            // multiple of 11, so 0 is added, while with a zero in front the check character would
            // have to be 1 and not 8.
            input += QByteArray(i == 99999 ? 200000 : 3, ' ') + "4351238\n";
            expected += "4351-2380\n";
            break;
        }
    }
    const Run run = runTool(words("--quiet fix"), input);
    QCOMPARE(run.status, 1);
    // The number of lines is compared first: it tells a line that got lost from an answer that is
    // wrong, which the comparison of the whole could not.
    QCOMPARE(run.out.count('\n'), 100000);
    QVERIFY(run.out == expected);
}

// Inputs made by a shell pipeline, too big to hold in the test: the output
// is counted and summed, not compared whole.
void tst_IssnTool::hostileBatches_data()
{
    QTest::addColumn<QString>("pipeline");
    QTest::addColumn<QByteArray>("out");

    // Past the 64 MiB limit a line gets an empty answer and a message; the
    // run goes on, in memory the limit bounds.
    QTest::newRow("100 MB line") << QString::fromLatin1(
        "{ head -c 100000000 /dev/zero | tr '\\0' ' '; echo 0028-960; echo 2434561; }"
        " | \"$ISSN\" check 2>&1; echo \"status ${PIPESTATUS[1]}\"")
                                 << QByteArray("\nissn check: standard input, line 1: longer than "
                                               "67108864 bytes (--max-line); no answer\n"
                                               "invalid\nissn check: 2 lines, 0 valid, 2 invalid; "
                                               "1 longer than --max-line\nstatus 1\n");
    // Lines of 14, 8 and 12 bytes against a limit of 12. The third has three blanks at its end to
    // reach the limit exactly and must still be answered, so the limit itself is allowed.
    QTest::newRow("a line past --max-line, at the limit, under it")
        << QString::fromLatin1(
               "printf 'ISSN 0028-9604\\n0028-960\\n0028-9604   \\n' | "
               "\"$ISSN\" --max-line 12 check 2>&1; echo \"status ${PIPESTATUS[1]}\"")
        << QByteArray("\nissn check: standard input, line 1: longer than 12 bytes (--max-line); "
                      "no answer\ninvalid\nvalid\nissn check: 3 lines, 1 valid, 2 invalid; 1 "
                      "longer than --max-line\nstatus 1\n");
    // The limit counts the line without its ending: a CR LF line of exactly
    // the limit is taken however its bytes arrive (here one at a time).
    QTest::newRow("CR LF line at the limit, bytes arriving one by one")
        << QString::fromLatin1(
               "for c in 0 0 2 8 - 9 6 0 4 ' ' ' ' ' ' $'\\r' $'\\n' 0 0 2 8 - 9 6 0 "
               "4 ' ' ' ' ' ' ' ' $'\\r' $'\\n'; do printf %s \"$c\"; sleep 0.01; "
               "done | \"$ISSN\" --quiet --max-line 12 check; echo \"status $?\"")
        << QByteArray("valid\n\nstatus 1\n");
    // A record past the limit is written back whole, with the ending it was
    // read with: here its CR comes with one read and its LF with the next
    // (CR shown as R).
    QTest::newRow("CSV record past --max-line, its CR and LF in two reads")
        << QString::fromLatin1(
               "{ printf 'ISSN\\r\\n'; printf '%030d\\r' 0; sleep 0.2; printf "
               "'\\n0028-9604\\r\\n'; } | "
               "\"$ISSN\" --quiet --csv --column ISSN --max-line 12 fix | tr '\\r' R; "
               "echo \"status ${PIPESTATUS[1]}\"")
        << QByteArray("ISSN,ISSN_fix,ISSN_outcomeR\n000000000000000000000000000000,,R\n"
                      "0028-9604,0028-9604,validR\nstatus 1\n");
    // The same at a limit of one byte: the CR held back for the next read
    // made a piece of its own, again and again.
    QTest::newRow("CSV record past --max-line 1, its CR and LF in two reads")
        << QString::fromLatin1("{ printf 'I\\r\\n'; printf 'ab\\r'; sleep 0.2; printf "
                               "'\\n0028-9604\\r\\n'; } | "
                               "\"$ISSN\" --quiet --csv --column I --max-line 1 fix | tr '\\r' R; "
                               "echo \"status ${PIPESTATUS[1]}\"")
        << QByteArray("I,I_fix,I_outcomeR\nab,,R\n0028-9604,,R\nstatus 1\n");
    QTest::newRow("60 MB line") << QString::fromLatin1(
        "{ head -c 60000000 /dev/zero | tr '\\0' ' '; echo 0028-960; echo 2434561; }"
        " | \"$ISSN\" --quiet fix; echo \"status $?\"")
                                << QByteArray("0028-9604\n2434-561X\nstatus 0\n");
    // The answers are counted instead of compared: a million lines and a million bytes mean that
    // each line is a line end and nothing more. awk evens out the blanks that wc puts around its
    // numbers.
    QTest::newRow("a million empty lines")
        << QString::fromLatin1("head -c 1000000 /dev/zero | tr '\\0' '\\n' | \"$ISSN\" --quiet fix "
                               "| wc -lc | awk '{ print $1, $2 }';"
                               " echo \"status ${PIPESTATUS[2]}\"")
        << QByteArray("1000000 1000000\nstatus 1\n");
    // Without a line end the input is one line of 100000 NUL bytes. The answer invalid and its
    // line end make 8 bytes, and nothing of the input is repeated in it.
    QTest::newRow("NUL bytes only") << QString::fromLatin1(
        "head -c 100000 /dev/zero | \"$ISSN\" --quiet check | wc -lc | awk '{ print $1, $2 }';"
        " echo \"status ${PIPESTATUS[1]}\"")
                                    << QByteArray("1 8\nstatus 1\n");
    // The bytes are kept in a file because they are read three times and must be the same each
    // time. The program should give as many lines as there are line ends, plus one if the last
    // byte is not a line end: last is 1 or 0, and the sum takes it off.
    QTest::newRow("random bytes keep lines aligned") << QString::fromLatin1(
        "head -c 3000000 /dev/urandom > random.bin; lines=$(tr -cd '\\n' < random.bin | wc -c);"
        " last=$(tail -c 1 random.bin | tr -cd '\\n' | wc -c);"
        " out=$(\"$ISSN\" --quiet strip < random.bin | wc -l);"
        " [ \"$out\" -eq $((lines + 1 - last)) ] && echo aligned; rm -f random.bin")
                                                     << QByteArray("aligned\n");
}

void tst_IssnTool::hostileBatches()
{
    QFETCH(QString, pipeline);
    QFETCH(QByteArray, out);

    const Run run = runShell(pipeline);
    QCOMPARE(run.out, out);
    // The shell and its other tools must be silent too. Where a pipeline wants the program's
    // messages compared it joins them to the output; elsewhere it gives --quiet.
    QCOMPARE(run.err, QByteArray());
}

// Plug-in files that cannot be loaded, whoever runs the test (root reads
// any file, so permissions alone prove nothing in CI): one without read
// permission, and one cut short, which nobody can load.
void tst_IssnTool::unreadablePlugin_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no read permission") << u("permissions");
    QTest::newRow("cut short") << u("truncated");
}

void tst_IssnTool::unreadablePlugin()
{
    QFETCH(QString, kind);
    // geteuid and not getuid, as the effective user decides what may be read. The truncated kind
    // runs for root as well, so the refusal of a bad plug-in is tested in either case.
    if (kind == QLatin1String("permissions") && geteuid() == 0)
        ISSN_SKIP("root reads any file; the truncated row holds as root");
    const QString copy = QDir(QString::fromUtf8(ISSN_TEST_WORK_DIR))
                             .filePath(QLatin1String("unreadable-") + kind + QLatin1String(".so"));
    // A copy left by an interrupted run may have no permissions and could then not be opened for
    // writing. Removing it needs rights on the folder only.
    QFile::remove(copy);
    QFile built(QString::fromUtf8(ISSN_PLUGIN_PATH));
    QVERIFY(built.open(QIODevice::ReadOnly));
    QFile file(copy);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = built.readAll();
    // The first third of a real library still begins as one, so it passes a look at its first
    // bytes and fails only when it is loaded.
    file.write(kind == QLatin1String("truncated") ? bytes.left(bytes.size() / 3) : bytes);
    file.close();
    // The permissions are taken away after the bytes are written and the file is closed. No flags
    // at all means that its owner may not read it either.
    if (kind == QLatin1String("permissions"))
        QVERIFY(QFile::setPermissions(copy, QFile::Permissions()));
    const Run run = runTool(QStringList()
        << QLatin1String("--plugin") << copy << QLatin1String("fix") << QLatin1String("0028-9604"));
    // The copy is removed before the results are compared, since a failed comparison returns from
    // the function at once and would leave the file behind.
    QFile::remove(copy);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains("cannot load plug-in"), run.err.constData());
}

// A tool whose modules are not where it looks for them (a copy of it
// alone, out of the build tree) says so of what needs them, and writes
// nothing else.
void tst_IssnTool::withoutItsModules_data()
{
    // Which rows exist depends on what was built. Each names a command that needs one separate
    // module, the module's file name, and how the message has to begin.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QByteArray>("said");

#if defined(ISSN_MARC8_MODULE)
    QTest::newRow("MARC records") << (words("marc") << QString::fromUtf8(ISSN_SERIALS_XML))
                                  << QString::fromLatin1(ISSN_MARC8_MODULE)
                                  << QByteArray("issn marc: cannot read MARC-8 records: ");
#endif
#if defined(ISSN_ZIP_MODULE)
    QTest::newRow("zipped table") << withTable("issnltables.zip", "link 0028-0836")
                                  << QString::fromLatin1(ISSN_ZIP_MODULE)
                                  << QByteArray("issn link: cannot use the ISSN-L table ");
#endif
#if defined(ISSN_SERVE_PROGRAM)
    QTest::newRow("serve") << words("serve --port 0") << QString::fromLatin1(ISSN_SERVE_PROGRAM)
                           << QByteArray("issn: ");
#endif
}

void tst_IssnTool::withoutItsModules()
{
#if !defined(ISSN_MARC8_MODULE) && !defined(ISSN_ZIP_MODULE) && !defined(ISSN_SERVE_PROGRAM)
    // With none of the three built the table has no rows, so the skip comes before the first
    // QFETCH, which would find no data.
    ISSN_SKIP("built without YAZ, libzip and the HTTP server: no module to go without");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(QString, module);
    QFETCH(QByteArray, said);
    // An installed module would be found by a copy in any place, and the command would then
    // succeed. Such a machine cannot show the failure, so the row is skipped there.
    if (QFileInfo(QString::fromUtf8(ISSN_INSTALL_MODULE_DIR "/") + module).exists())
        ISSN_SKIP("the tool's modules are installed, where a copy of it finds them");
    // The folder lies outside the build tree, where the copy has no modules beside it. The process
    // number keeps two runs of the test at the same time from using one folder.
    const QString folder = QDir::tempPath() + QLatin1String("/issn-without-modules-")
        + QString::number(QCoreApplication::applicationPid());
    QVERIFY(QDir().mkpath(folder));
    const QString copy = folder + QLatin1String("/issn");
    QFile::remove(copy);
    QVERIFY(QFile::copy(QString::fromUtf8(ISSN_TOOL_PATH), copy));
    // The plug-in is given by its full path, since a copy that lies elsewhere might not find it.
    // Otherwise the missing plug-in could be the first thing to fail, and not the module.
    const Run run = runProgram(copy,
        QStringList() << QLatin1String("--plugin") << QString::fromUtf8(ISSN_PLUGIN_PATH)
                      << arguments);
    // First the file and then the folder, because rmdir takes an empty folder only. Both are done
    // before the comparisons, so a failure leaves nothing in the temporary directory.
    QFile::remove(copy);
    QDir().rmdir(folder);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.startsWith(said), run.err.constData());
    // The message has to name the module that is not there, and the single line counted above
    // rules out a further message from the loader.
    QVERIFY2(run.err.contains("the tool's " + module.toUtf8() + " is not installed"),
        run.err.constData());
}

// This makes the main function, which runs the slots of the class. The .moc file is included after
// it because the class is declared in this source and not in a header, so its meta-object code has
// to be compiled along with it.
QTEST_MAIN(tst_IssnTool)
#include "tst_issntool.moc"
