// issn kbart over title lists in the shapes providers export them (the
// fixtures in fixtures/kbart: a publisher's serials list with a byte order
// mark and CR LF, an aggregator's list of 2010 columns with its own
// columns added and ragged rows, an e-book list of monographs), and over
// small lists made here for one behaviour each.
#include "handmaderecords.h"
#include "toolrun.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QtTest>

namespace {

// The path is joined and not looked up, so a misspelt name shows first where the file is read. The
// directory comes from the build's ISSN_KBART_DIR.
QString fixture(const char *name)
{
    return QString::fromUtf8(ISSN_KBART_DIR) + QLatin1Char('/') + QString::fromUtf8(name);
}

QString table()
{
    return fixture("20261201.ISSN-to-ISSN-L.txt");
}

// A file that cannot be opened reads as empty, just as an empty file does. It is opened without
// text mode, so CR LF and the byte order mark reach the comparisons as they stand on disk.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The report's rows without its header, each cut to "line column value
// answer outcome" (the title and reason are checked where they matter).
QStringList reportRows(const QByteArray &out)
{
    QStringList rows;
    const QList<QByteArray> lines = out.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> fields = lines.at(i).split('\t');
        // A row is line, title, column, value, answer, outcome and reason. One of another width
        // replaces the whole list with a single message, so the comparison in report() fails and
        // prints the offending line.
        if (fields.size() != 7)
            return QStringList() << QString::fromUtf8("not 7 fields: " + lines.at(i));
        // Empty fields keep their separators, so blanks in the expected rows count: a finding on a
        // whole row has no column, value or answer and reads "12    duplicate", with four blanks.
        rows << QString::fromUtf8(fields.at(0) + ' ' + fields.at(2) + ' ' + fields.at(3) + ' '
            + fields.at(4) + ' ' + fields.at(5));
    }
    return rows;
}

// The reason of the report's row for line and column.
QByteArray reasonOf(const QByteArray &out, const QByteArray &line, const QByteArray &column)
{
    // The first matching row wins, and rows of another width are passed over. An empty column
    // finds a finding on the whole row, such as a duplicate. When nothing matches, the result is
    // empty and fails against the reasons expected.
    const QList<QByteArray> lines = out.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() == 7 && fields.at(0) == line && fields.at(2) == column)
            return fields.at(6);
    }
    return QByteArray();
}

// A row of the 25 columns: title, identifiers, coverage, type; the rest
// empty or as a publisher fills them.
QByteArray row(const char *title, const char *print, const char *online, const char *first = "",
    const char *last = "", const char *type = "serial")
{
    // The tabs place the values: the dates are fields 4 and 7, the type is field 17 and P is field
    // 25. Volume, issue, URL, title id and publisher are the same in each row, so rows differ just
    // by the arguments. Adding or dropping a tab shifts the later values into other columns.
    return QByteArray(title) + '\t' + print + '\t' + online + '\t' + first + "\t1\t1\t" + last
        + "\t\t\thttps://example.org/t\t\tt1\t\tfulltext\t\tExample Press\t" + type
        + "\t\t\t\t\t\t\t\tP\n";
}

} // namespace

// Each test runs the tool through runTool() and judges its output, messages and exit status, not
// its inner functions. Qt Test pairs a slot with the _data slot of the same name and runs it once
// per row, and it calls initTestCase() before them all. The exit statuses expected are 0 for
// nothing found, 1 for findings and 2 for a refusal.
class tst_IssnKbart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void report_data();
    void report();
    void reasons_data();
    void reasons();
    void duplicates_data();
    void duplicates();
    void header_data();
    void header();
    void fixWritesBack_data();
    void fixWritesBack();
    void fileNames_data();
    void fileNames();
    void refused_data();
    void refused();

private:
    // A folder of its own for the test row, empty.
    QString folder();

    // Points at the kbart work folder once initTestCase() has run; folder() makes its folders
    // below it, so it must not be called earlier.
    QDir m_work;
};

void tst_IssnKbart::initTestCase()
{
    m_work = QDir(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    // mkpath() also succeeds when the folder is there from an earlier run. It has to come before
    // cd(), which fails on a missing folder and would leave m_work one level too high.
    QVERIFY(m_work.mkpath(QLatin1String("kbart")));
    m_work.cd(QLatin1String("kbart"));
}

QString tst_IssnKbart::folder()
{
    // The name joins test and row, with blanks made underscores: the row "and completed" of
    // fixWritesBack gets "fixWritesBack-and_completed". Rows therefore need distinct tags within a
    // test, or they would share a folder.
    const QString name = QString::fromUtf8(QTest::currentTestFunction()) + QLatin1Char('-')
        + QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    m_work.mkpath(name);
    QDir made(m_work.filePath(name));
    // The folder outlives the run, so files from an earlier one are removed; otherwise a test
    // could read an old output and pass although the tool wrote nothing. Subfolders are left
    // alone.
    const QStringList left = made.entryList(QDir::Files);
    for (int i = 0; i < left.size(); ++i)
        made.remove(left.at(i));
    return made.path();
}

void tst_IssnKbart::report_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("status");
    const QStringList publisher = QStringList()
        << "4 print_identifier 1471003X 1471-003X form"
        << "5 print_identifier 0003-486X  0003-486X form"
        << "6 print_identifier 0002-936x 0002-936X form"
        << "7 print_identifier 0021-9720 0021-972X corrected"
        << "8 print_identifier 0028-083 0028-0836 completed";
    const QStringList publisherRest = QStringList()
        << "10 online_identifier 1095-9203 1095-9203 same";
    const QStringList publisherEnd = QStringList()
        << "12    duplicate"
        << "14 print_identifier ISSN 1750-8843 1750-8843 cleaned"
        << "14 online_identifier e-ISSN 2041-1723 2041-1723 cleaned"
        << "15 print_identifier 0000-0000  placeholder"
        << "16 print_identifier 1406736  ambiguous"
        << "17    no-line-end";
    QTest::newRow("publisher's serials, CR LF, byte order mark")
        << fixture("Northwind_Global_AllJournals_2026-11-01.txt") << false
        << (QStringList() << publisher << publisherRest << publisherEnd) << 1;
    // The table adds two findings that the numbers alone cannot give, since both ISSNs are well
    // formed: 1532-429X is not in the register, and 1097-4172 belongs to another serial than the
    // print ISSN beside it.
    QTest::newRow("publisher's serials against the register")
        << fixture("Northwind_Global_AllJournals_2026-11-01.txt") << true
        << (QStringList() << publisher << "9 online_identifier 1532-429X 1532-429X unregistered"
                          << publisherRest << "11 online_identifier 1097-4172 1097-4172 two-serials"
                          << publisherEnd)
        << 1;
    QTest::newRow("aggregator's 2010 list, own columns, ragged rows")
        << fixture("Meridian_NESLi2_Aggregated_2026-10-15.txt") << false
        << (QStringList() << "1 print_identifer print_identifer print_identifier header"
                          << "1 Online_Identifier Online_Identifier online_identifier header"
                          << "3    ragged"
                          << "4    ragged"
                          << "5 online_identifier 19383657 1938-3657 form"
                          << "6 online_identifier 1945-7198 1945-7197 corrected"
                          << "6    no-line-end")
        << 1;
    QTest::newRow("e-books: ISBNs passed by, an ISSN among them named")
        << fixture("Lakeside_Global_Ebooks_2026-09-30.txt") << true
        << (QStringList() << "4 print_identifier 0028-0836 0028-0836 issn-in-monograph"
                          << "6 publication_type Book  publication-type"
                          << "6 online_identifier 9780306406157  none"
                          << "7 print_identifier ISSN 0028-9604 0028-9604 issn-in-monograph")
        << 1;
}

void tst_IssnKbart::report()
{
    QFETCH(QString, file);
    QFETCH(bool, withTable);
    QFETCH(QStringList, rows);
    QFETCH(int, status);
    QStringList arguments;
    arguments << QLatin1String("kbart");
    if (withTable)
        arguments << QLatin1String("--table") << table();
    // The << appends the file to arguments itself, not to a copy. The piped run below relies on
    // this: it drops the last argument to get the same call without a file, which makes the tool
    // read standard input.
    const Run run = runTool(arguments << file);
    QCOMPARE(reportRows(run.out), rows);
    QVERIFY(run.out.startsWith("line\ttitle\tcolumn\tvalue\tanswer\toutcome\treason\n"));
    QCOMPARE(run.status, status);
    // The same list from a pipe: the same report.
    const Run piped
        = runTool(QStringList() << arguments.mid(0, arguments.size() - 1), readAll(file));
    QCOMPARE(piped.out, run.out);
}

void tst_IssnKbart::reasons_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("column");
    QTest::addColumn<QByteArray>("reason");
    const QString publisher = fixture("Northwind_Global_AllJournals_2026-11-01.txt");
    QTest::newRow("two serials, each ISSN with its ISSN-L")
        << publisher << QByteArray("11") << QByteArray("online_identifier")
        << QByteArray("print_identifier 0036-8075 (ISSN-L 0036-8075) and online_identifier "
                      "1097-4172 (ISSN-L 0092-8674) are ISSNs of two serials");
    QTest::newRow("a duplicate names the line it repeats")
        << publisher << QByteArray("12") << QByteArray()
        << QByteArray("repeats line 2: the same print_identifier, online_identifier, "
                      "date_first_issue_online and date_last_issue_online");
    // The weighted sum for 0021-972 is 2*6 + 1*5 + 9*4 + 7*3 + 2*2 = 78, which leaves 1 on
    // division by 11. The check value is then 11 - 1 = 10, written X.
    QTest::newRow("a wrong check character, the right one")
        << publisher << QByteArray("7") << QByteArray("print_identifier")
        << QByteArray("wrong check character 0: expected X");
    QTest::newRow("a short row")
        << fixture("Meridian_NESLi2_Aggregated_2026-10-15.txt") << QByteArray("3") << QByteArray()
        << QByteArray("12 fields where the header has 18: the fields after the last read as empty");
}

void tst_IssnKbart::reasons()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, column);
    QFETCH(QByteArray, reason);
    const Run run = runTool(QStringList() << "kbart"
                                          << "--table" << table() << file);
    QCOMPARE(reasonOf(run.out, line, column), reason);
}

void tst_IssnKbart::duplicates_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QStringList>("duplicates"); // "line repeats-line"
    QTest::newRow("the same serial and range written two ways")
        << (row("A", "0028-0836", "1476-4687", "1997-01-01")
               + row("A", "00280836", "1476-4687 ", "1997-01-01"))
        << (QStringList() << "3 2");
    QTest::newRow("two ranges of one serial are no duplicate")
        << (row("A", "0028-0836", "1476-4687", "1869-11-04", "1996-12-31")
               + row("A", "0028-0836", "1476-4687", "1997-01-01"))
        << QStringList();
    QTest::newRow("years, months and days are three dates") << (row("A", "0028-0836", "", "1997")
        + row("A", "0028-0836", "", "1997-01") + row("A", "0028-0836", "", "1997-01-01")
        + row("A", "0028-0836", "", "1997")) << (QStringList() << "5 2");
    // Guards against reckoning dates as a count of months, where month 13 of 1997 would run over
    // into 1998.
    QTest::newRow("a month 13 is no next year")
        << (row("A", "0028-0836", "", "1997-13") + row("A", "0028-0836", "", "1998"))
        << QStringList();
    QTest::newRow("dates not as the practice writes them, compared as text")
        << (row("A", "0028-0836", "", "ca. 1990", "1997-13-01")
               + row("A", "0028-0836", "", "ca. 1990", "1997-13-01")
               + row("A", "0028-0836", "", "ca. 1991", "1997-13-01"))
        << (QStringList() << "3 2");
    // Completing 0028-083 and correcting 0028-0837 would both give 0028-0836. The comparison must
    // not use such guesses, so the third row is no duplicate of the first two.
    QTest::newRow("identifiers not valid, compared as written")
        << (row("A", "0028-083", "1476-4687") + row("A", "0028-083", "1476-4687")
               + row("A", "0028-0837", "1476-4687"))
        << (QStringList() << "3 2");
    // The same ISSN in different columns does not make the rows equal, as each identifier is
    // compared with the one in its own column.
    QTest::newRow("only the print ISSN against only the online one")
        << (row("A", "0028-0836", "") + row("A", "", "0028-0836")) << QStringList();
    QTest::newRow("rows without identifiers are not compared")
        << (row("A", "", "") + row("A", "", "")) << QStringList();
    QTest::newRow("monographs are passed by")
        << (row("B", "978-0-306-40615-7", "", "", "", "monograph")
               + row("B", "978-0-306-40615-7", "", "", "", "monograph"))
        << QStringList();
}

void tst_IssnKbart::duplicates()
{
    QFETCH(QByteArray, rows);
    QFETCH(QStringList, duplicates);
    const Run run = runTool(QStringList() << "kbart", QByteArray(kbartHeader25) + rows);
    QStringList found;
    const QList<QByteArray> lines = run.out.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() == 7 && fields.at(5) == "duplicate")
            found << QString::fromUtf8(
                fields.at(0) + ' ' + fields.at(6).mid(13, fields.at(6).indexOf(':') - 13));
    }
    QCOMPARE(found, duplicates);
}

void tst_IssnKbart::header_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QStringList>("findings"); // "written suggestion"
    QTest::addColumn<int>("status");
    // Thirteen columns, which with the three identifying ones before them make sixteen. It starts
    // with a tab and holds the header's one line end, which rows below replace to append columns.
    const QByteArray rest = "\tdate_first_issue_online\tnum_first_vol_online\t"
                            "num_first_issue_online\tdate_last_issue_online\tnum_last_vol_online\t"
                            "num_last_issue_online\ttitle_url\tfirst_author\ttitle_id\t"
                            "embargo_info\tcoverage_depth\tnotes\tpublisher_name\n";
    QTest::newRow("the practice's 2010 columns")
        << ("publication_title\tprint_identifier\tonline_identifier" + rest) << QStringList() << 0;
    // The tabs on both sides keep the replacement to the column whose whole name is notes.
    QTest::newRow("coverage_notes, the 2010 name of notes")
        << QByteArray("publication_title\tprint_identifier\tonline_identifier" + rest)
               .replace("\tnotes\t", "\tcoverage_notes\t")
        << QStringList() << 0;
    QTest::newRow("a letter dropped, capitals, blanks for underscores")
        << ("publication_title\tprint_identifer\tOnline Identifier" + rest)
        << (QStringList() << "print_identifer print_identifier"
                          << "Online Identifier online_identifier")
        << 1;
    // The tab goes with the name, so the header is one column narrower instead of having an
    // unnamed one. The finding has no suggestion, hence the blank at the end of the expected text.
    QTest::newRow("a required column missing")
        << QByteArray("publication_title\tprint_identifier\tonline_identifier" + rest)
               .replace("\ttitle_url", "")
        << (QStringList() << "title_url ") << 1;
    QTest::newRow("a column named twice, the first read")
        << QByteArray("publication_title\tprint_identifier\tonline_identifier" + rest)
               .replace("\n", "\tprint_identifier\n")
        << (QStringList() << "print_identifier ") << 1;
    QTest::newRow("a provider's own columns are kept, not named")
        << QByteArray("publication_title\tprint_identifier\tonline_identifier" + rest)
               .replace("\n", "\tprovider_id\tsubject\n")
        << QStringList() << 0;
}

// The data row is padded to the header's width so that it is not reported as ragged, which would
// spoil the status. Sixteen columns have 15 tabs; the four values bring 3, so 12 are added. Just
// the findings with outcome header are compared, but the status covers the whole run.
void tst_IssnKbart::header()
{
    QFETCH(QByteArray, header);
    QFETCH(QStringList, findings);
    QFETCH(int, status);
    // A row as wide as the header.
    const QByteArray data = header + "A\t0028-0836\t1476-4687\t1997-01-01"
        + QByteArray(header.count('\t') - 3, '\t') + '\n';
    const Run run = runTool(QStringList() << "kbart", data);
    QStringList found;
    const QList<QByteArray> lines = run.out.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() == 7 && fields.at(5) == "header")
            found << QString::fromUtf8(fields.at(2) + ' ' + fields.at(4));
    }
    QCOMPARE(found, findings);
    QCOMPARE(run.status, status);
}

void tst_IssnKbart::fixWritesBack_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("changes"); // before, after, before, after, ...
    QTest::addColumn<int>("status");
    const QStringList asWritten = QStringList() << "\t1471003X\t"
                                                << "\t1471-003X\t"
                                                << "\t0003-486X \t"
                                                << "\t0003-486X\t"
                                                << "\t0002-936x\t"
                                                << "\t0002-936X\t"
                                                << "\tISSN 1750-8843\te-ISSN 2041-1723\t"
                                                << "\t1750-8843\t2041-1723\t";
    // Without further options the incomplete 0028-083 and the wrong 0021-9720 stay as they are,
    // because their answers are guesses; the options below each let one kind be written. The
    // status stays 1, as what was found is still reported.
    QTest::newRow("valid as written or cleaned") << QStringList() << asWritten << 1;
    QTest::newRow("and completed") << (QStringList() << "--fix-complete")
                                   << (QStringList(asWritten) << "\t0028-083\t"
                                                              << "\t0028-0836\t")
                                   << 1;
    QTest::newRow("and corrected") << (QStringList() << "--fix-correct")
                                   << (QStringList(asWritten) << "\t0021-9720\t"
                                                              << "\t0021-972X\t")
                                   << 1;
}

void tst_IssnKbart::fixWritesBack()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, changes);
    QFETCH(int, status);
    const QString input = fixture("Northwind_Global_AllJournals_2026-11-01.txt");
    QByteArray expected = readAll(input);
    // The byte order mark has to survive the mending. As an unreadable file reads as empty, this
    // also stops the test when the fixture is not found.
    QVERIFY(expected.startsWith("\xef\xbb\xbf"));
    for (int i = 0; i + 1 < changes.size(); i += 2) {
        const QByteArray before = changes.at(i).toUtf8();
        // Each text must stand in the list exactly once. replace() changes every occurrence, so a
        // second one would alter the expected bytes elsewhere, and a missing one would expect no
        // change at all.
        QCOMPARE(expected.count(before), 1);
        expected.replace(before, changes.at(i + 1).toUtf8());
    }
    const QString work = folder();
    const QString out = work + QLatin1String("/mended.txt");
    const Run run = runTool(QStringList() << "kbart"
                                          << "--fix" << out << options << input);
    QCOMPARE(run.status, status);
    QCOMPARE(readAll(out), expected);
    QCOMPARE(run.out.count("\twritten in the practice's form\n"), 3);
    // From a pipe, the same bytes.
    const QString piped = work + QLatin1String("/piped.txt");
    runTool(QStringList() << "kbart"
                          << "--fix" << piped << options << "-",
        readAll(input));
    QCOMPARE(readAll(piped), expected);
    // What is mended once is nothing to mend the next time.
    const QString again = work + QLatin1String("/again.txt");
    // The mended file is now the input, so the output needs a third name: the tool refuses to
    // write onto the list it reads.
    const Run second = runTool(QStringList() << "kbart"
                                             << "--fix" << again << options << out);
    QCOMPARE(readAll(again), expected);
    QCOMPARE(second.out.count("\twritten in the practice's form\n"), 0);
}

void tst_IssnKbart::fileNames_data()
{
    // The form is four parts joined by underscores, the last a date as year, month and day with
    // hyphens, then .txt. A consortium's name may stand in the second place.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("noted");
    QTest::newRow("the practice's form") << "Northwind_Global_AllJournals_2026-11-01.txt" << false;
    QTest::newRow("a consortium") << "Meridian_NESLi2_Aggregated_2026-10-15.txt" << false;
    QTest::newRow("another extension") << "Northwind_Global_AllJournals_2026-11-01.tsv" << true;
    QTest::newRow("no date") << "Northwind_Global_AllJournals.txt" << true;
    QTest::newRow("a date of another form") << "Northwind_Global_AllJournals_20261101.txt" << true;
    QTest::newRow("no month 13") << "Northwind_Global_AllJournals_2026-13-01.txt" << true;
    // The extra underscore makes five parts of four, so it can no longer be told which belongs to
    // the provider's name.
    QTest::newRow("an underscore too many")
        << "North_wind_Global_AllJournals_2026-11-01.txt" << true;
    QTest::newRow("a blank in a part") << "Northwind_Global_All Journals_2026-11-01.txt" << true;
}

void tst_IssnKbart::fileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, noted);
    const QString path = folder() + QLatin1Char('/') + name;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content has nothing to report, so the status checked below depends on the name alone.
    file.write(QByteArray(kbartHeader25) + row("A", "0028-0836", "1476-4687"));
    // Closing writes out what QFile still holds in its buffer; the tool, a reader of its own,
    // could otherwise find the file empty.
    file.close();
    const Run run = runTool(QStringList() << "kbart" << path);
    QCOMPARE(bool(run.err.contains("the file name is not of the practice's form")), noted);
    QCOMPARE(run.status, 0); // a note, not an error
}

void tst_IssnKbart::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("error");
    const QString list = fixture("Meridian_NESLi2_Aggregated_2026-10-15.txt");
    QTest::newRow("--fix of two lists") << (QStringList() << "kbart"
                                                          << "--fix"
                                                          << "/dev/null" << list << list)
                                        << QByteArray() << QByteArray("--fix mends one title list");
    // The same path is given as output and input. This is the row for which refused() compares the
    // fixture before and after, since opening the list for writing would empty it before it was
    // read.
    QTest::newRow("--fix onto the list itself")
        << (QStringList() << "kbart"
                          << "--fix" << list << list)
        << QByteArray() << QByteArray("is the input itself");
    QTest::newRow("marc's --fix-split") << (QStringList() << "kbart"
                                                          << "--fix"
                                                          << "/dev/null"
                                                          << "--fix-split" << list)
                                        << QByteArray() << QByteArray("go with marc --fix");
    QTest::newRow("--compact") << (QStringList() << "kbart"
                                                 << "--compact" << list)
                               << QByteArray() << QByteArray("it takes no --tsv or --compact");
    // No file is named, so the tool reads the empty standard input. An empty list is an error, not
    // a list without findings.
    QTest::newRow("an empty input")
        << (QStringList() << "kbart") << QByteArray() << QByteArray("empty, not a title list");
    QTest::newRow("not a title list")
        << (QStringList() << "kbart") << QByteArray("title\tissn\nNature\t0028-0836\n")
        << QByteArray("names neither print_identifier nor online_identifier");
}

void tst_IssnKbart::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, error);
    // Read before the run, because afterwards there would be nothing left to compare a damaged
    // list with.
    const QByteArray before = readAll(fixture("Meridian_NESLi2_Aggregated_2026-10-15.txt"));
    const Run run = runTool(arguments, input);
    QVERIFY2(run.err.contains(error), run.err.constData());
    // Status 2 sets a refusal apart from a list with findings, which gives 1, so a script can tell
    // the two.
    QCOMPARE(run.status, 2);
    QCOMPARE(readAll(fixture("Meridian_NESLi2_Aggregated_2026-10-15.txt")), before);
}

// The moc output is included after the class because the class is declared in this source and not
// in a header. Qt Test finds the slots through the meta-object it defines.
QTEST_MAIN(tst_IssnKbart)
#include "tst_issnkbart.moc"
