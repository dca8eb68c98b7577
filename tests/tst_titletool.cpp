// issn title as a user runs it: texts on the command line and in lines,
// --tsv and --reasons, the new columns of --csv and --tsv-in with a
// record's ISSN narrowing its match, what is said of each source, and the
// usage errors.
#include "handmaderecords.h"
#include "testfiles.h"
#include "toolrun.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>

// Runs the issn tool through runTool() on a small KBART list and two record files, then compares
// its output, its messages and its exit status with what is expected. initTestCase() must come
// first: it empties the work folder and writes the files the data rows name. runs() takes one data
// row at a time, and its rows share package.txt, so the note about that source depends on which
// row came before; it therefore compares just the last line of the messages. sourceSaid() checks
// the note itself, on a list of its own whose index no data row has built.
class TitleToolTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runs_data();
    void runs();
    void sourceSaid();

private:
    // The titletool subfolder once initTestCase() is done. runs() resolves the file names of the
    // data rows against it, so they work from whatever folder the test is started in.
    QDir m_work;
    // Holds the one setting XDG_CACHE_HOME, handed to each run so that a cache kept there lands in
    // the work folder and not in the user's own.
    QStringList m_environment;
};

namespace {

// One line of 25 tab-separated fields. The columns not given as arguments are fixed: 1990 in the
// fourth, serial in the seventeenth, P in the last.
QByteArray row(const char *title, const char *print, const char *online, const char *publisher)
{
    // The first operand has to be a QByteArray: two plain char pointers cannot be added.
    QByteArray fields = QByteArray(title) + "\t" + print + "\t" + online + "\t1990";
    // Eleven tabs here and the one before the publisher leave columns 5 to 15 empty and put the
    // publisher in column 16.
    for (int i = 4; i < 15; ++i)
        fields += "\t";
    return fields + "\t" + publisher + "\tserial\t\t\t\t\t\t\t\tP\n";
}

// A package's title list, as a provider publishes it.
QByteArray packageList()
{
    // The expected outputs rest on these rows and their order. Meta stands twice with different
    // ISSNs, so its title alone cannot settle a match, and the earlier row is the one printed.
    // Chemical Physics is also the tail of a longer title, yet has to match by itself. Six rows
    // give the "6 serials" of sourceSaid().
    return QByteArray(kbartHeader25) + row("The Lancet", "0140-6736", "1474-547X", "Elsevier")
        + row("Nature", "0028-0836", "1476-4687", "Springer Nature")
        + row("Meta", "0026-0452", "1492-1421", "Les Presses de l'Université de Montréal")
        + row("Meta", "1866-9085", "", "Universität Hamburg")
        + row("Journal of Chemical Physics", "0021-9606", "1089-7690", "AIP Publishing")
        + row("Chemical Physics", "0301-0104", "1873-4421", "Elsevier");
}

} // namespace

void TitleToolTest::initTestCase()
{
    m_work = QDir(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    m_work.mkpath(QLatin1String("titletool"));
    m_work = QDir(m_work.filePath(QLatin1String("titletool")));
    // Removes the files of an earlier run, among them the indexes written beside the lists. Were
    // said.txt's index left, the first run of sourceSaid() could read it instead of writing it.
    // Subfolders such as the cache are not listed and stay.
    const QStringList left = m_work.entryList(QDir::Files);
    for (int i = 0; i < left.size(); ++i)
        m_work.remove(left.at(i));
    QVERIFY(writeFile(m_work.filePath(QLatin1String("package.txt")), packageList()));
    // The records differ in what their ISSN field gives the match: nothing, the second Meta's
    // ISSN, a number that fails its check, or both ISSNs of the first Meta in one quoted field. In
    // 1866-9086 the weighted sum of the first seven digits is 182, which leaves 6 over 11, so the
    // check character would be 5 and not 6. The last two records have a misspelt title and one the
    // list lacks.
    QVERIFY(writeFile(m_work.filePath(QLatin1String("reading.csv")),
        "Author,Year,Journal,ISSN\r\n"
        "\"Horton, R.\",2020,The Lancet,\r\n"
        "\"Pym, A.\",2012,Meta,1866-9085\r\n"
        "\"Gile, D.\",2001,Meta,\r\n"
        "\"Ruiz, M.\",2016,Meta,1866-9086\r\n"
        "\"Lee, K.\",2010,Meta,\"0026-0452, 1492-1421\"\r\n"
        "\"Zare, R.\",1998,Jounral of Chemical Physics,\r\n"
        "\"Doe, J.\",2015,Journal of Unwritten Results,\r\n"));
    // Serves twice: as records to match, and as a source whose header has no column called Title.
    QVERIFY(writeFile(m_work.filePath(QLatin1String("reading.tsv")),
        "journal\tissn\n"
        "Chemical Physics\t\n"
        "Meta\t0026-0452\n"));
    m_environment << QLatin1String("XDG_CACHE_HOME=") + m_work.filePath(QLatin1String("cache"));
}

// Each run: its arguments (in the work folder; PACKAGE the list), the
// lines read, what it prints, and its exit status.
void TitleToolTest::runs_data()
{
    // runs() fetches the columns by these names, and each row fills them in this order. A bare
    // literal reaches Qt Test as a QString, which suits the first column; the byte columns need
    // QByteArray written out.
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");
    // A text without a match still prints an empty line, so output lines stay in step with the
    // texts. Meta prints the first of its two serials. Nowhere has no match and Meta no single
    // one, hence status 1.
    QTest::newRow("texts") << "--titles PACKAGE title Lancet Meta Nowhere" << QByteArray()
                           << QByteArray("0140-6736; 1474-547X\n"
                                         "0026-0452; 1492-1421\n"
                                         "\n")
                           << QByteArray() << 1;
    // Letter case and the leading article do not hinder a match. Both texts have one serial, so
    // the status is 0.
    QTest::newRow("a match each") << "--titles PACKAGE title NATURE Lancet" << QByteArray()
                                  << QByteArray("0028-0836; 1476-4687\n"
                                                "0140-6736; 1474-547X\n")
                                  << QByteArray() << 0;
    // With no text after title, the lines are read from the input. One missing letter scores 96
    // and makes the outcome candidates, which is enough for status 1 although ISSNs are printed.
    QTest::newRow("tsv") << "--titles PACKAGE --tsv title"
                         << QByteArray("The Lancet\nJournal of Chemical Physic\n")
                         << QByteArray("The Lancet\t0140-6736; 1474-547X\tThe Lancet\t100\tmatch\n"
                                       "Journal of Chemical Physic\t0021-9606; 1089-7690\t"
                                       "Journal of Chemical Physics\t96\tcandidates\n")
                         << QByteArray("issn title: 2 lines, 1 match, 1 candidates, 0 none\n") << 1;
    QTest::newRow("tsv reasons")
        << "--titles PACKAGE --tsv --reasons title Meta" << QByteArray()
        << QByteArray("Meta\t0026-0452; 1492-1421\tMeta\t100\tcandidates\t"
                      "0026-0452; 1492-1421 = Meta (100) | 1866-9085 = Meta (100)\t"
                      "2 serials of the sources carry this title; nothing in the record tells "
                      "them apart\n")
        << QByteArray() << 1;
    // The input fields come back as they were, quotes and CRLF included, with four columns added
    // that are named after the matched one. Records 1, 2 and 5 match, 3, 4 and 6 have candidates
    // and 7 has none, which adds up to the 7 of the summary; the header is not counted. The ISSN
    // that fails its check leaves record 4 with the same answer as record 3, which has no ISSN.
    QTest::newRow("csv") << "--titles PACKAGE --csv --column Journal title reading.csv"
                         << QByteArray()
                         << QByteArray(
                                "Author,Year,Journal,ISSN,Journal_issn,Journal_title,"
                                "Journal_score,Journal_outcome\r\n"
                                "\"Horton, R.\",2020,The Lancet,,0140-6736; 1474-547X,"
                                "The Lancet,100,match\r\n"
                                "\"Pym, A.\",2012,Meta,1866-9085,1866-9085,Meta,100,match\r\n"
                                "\"Gile, D.\",2001,Meta,,0026-0452; 1492-1421,Meta,100,"
                                "candidates\r\n"
                                "\"Ruiz, M.\",2016,Meta,1866-9086,0026-0452; 1492-1421,Meta,"
                                "100,candidates\r\n"
                                "\"Lee, K.\",2010,Meta,\"0026-0452, 1492-1421\",0026-0452; "
                                "1492-1421,Meta,100,match\r\n"
                                "\"Zare, R.\",1998,Jounral of Chemical Physics,,"
                                "0021-9606; 1089-7690,Journal of Chemical Physics,92,"
                                "candidates\r\n"
                                "\"Doe, J.\",2015,Journal of Unwritten Results,,,,,none\r\n")
                         << QByteArray("issn title: 7 records, 3 match, 3 candidates, 1 none\n")
                         << 1;
    // Both Meta serials stay listed as candidates even where the ISSN settles the outcome. The
    // summary leaves out candidates when there are none, but still says 0 none.
    QTest::newRow("tsv-in reasons")
        << "--titles PACKAGE --tsv-in --reasons --column journal title reading.tsv" << QByteArray()
        << QByteArray("journal\tissn\tjournal_issn\tjournal_title\tjournal_score\t"
                      "journal_outcome\tjournal_candidates\tjournal_reason\n"
                      "Chemical Physics\t\t0301-0104; 1873-4421\tChemical Physics\t100\tmatch\t"
                      "0301-0104; 1873-4421 = Chemical Physics (100)\t"
                      "the same title as the source's, one serial of the sources carries it\n"
                      "Meta\t0026-0452\t0026-0452; 1492-1421\tMeta\t100\tmatch\t"
                      "0026-0452; 1492-1421 = Meta (100) | 1866-9085 = Meta (100)\t"
                      "2 serials of the sources carry this title; the record's ISSN names one\n")
        << QByteArray("issn title: 2 records, 2 match, 0 none\n") << 0;
    // Usage errors and unusable sources give status 2 and print nothing on the output, which sets
    // them apart from the 1 of an unsettled match.
    QTest::newRow("no sources") << "title Lancet" << QByteArray() << QByteArray()
                                << QByteArray("issn: title needs --titles SOURCE: a title list to "
                                              "match in (see 'issn --help')\n")
                                << 2;
    QTest::newRow("sources for another command")
        << "--titles PACKAGE fix 0028-9604" << QByteArray() << QByteArray()
        << QByteArray("issn: --titles, --title-column and --issn-column go with the title "
                      "and serve commands (see 'issn --help')\n")
        << 2;
    QTest::newRow("source missing")
        << "--titles missing.txt title Lancet" << QByteArray() << QByteArray()
        << QByteArray("issn title: cannot use the title list 'missing.txt': No such file or "
                      "directory\n")
        << 2;
    QTest::newRow("source without a title column")
        << "--titles reading.tsv --title-column Title title Lancet" << QByteArray() << QByteArray()
        << QByteArray("issn title: cannot use the title list 'reading.tsv': no column 'Title' in "
                      "its header (journal, issn; --title-column names one)\n")
        << 2;
}

void TitleToolTest::runs()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);
    // Splits at each space with no quoting, so an argument in a data row cannot itself hold a
    // space.
    QStringList words = arguments.split(QLatin1Char(' '));
    for (int i = 0; i < words.size(); ++i) {
        // Has to come before the test for a dot: PACKAGE becomes package.txt, and that name is
        // then turned into a full path like the others.
        if (words[i] == QLatin1String("PACKAGE"))
            words[i] = QLatin1String("package.txt");
        // A word with a dot is taken for a file name unless it begins with a hyphen. A title with
        // a full stop in it would be turned into a path too.
        if (words[i].contains(QLatin1Char('.')) && !words[i].startsWith(QLatin1Char('-')))
            words[i] = m_work.filePath(words[i]);
    }
    const Run run = runTool(words, input, m_environment);
    QCOMPARE(run.out, out);
    // What is said last: the summary of lines and records read, or the
    // error; the sources' notes before it are sourceSaid()'s.
    const QList<QByteArray> said = run.err.split('\n');
    // Splitting text that ends in a line end leaves an empty last piece, so the last line is the
    // last piece but one: "a\nb\n" gives a, b and an empty piece, and b is taken. With no line end
    // at all there is one piece, and last stays empty.
    const QByteArray last = said.size() > 1 ? said.at(said.size() - 2) + '\n' : QByteArray();
    QString expected = QString::fromUtf8(err);
    // The data rows cannot know the work folder, so the short names in the expected message are
    // replaced by the paths the tool was given. The quotes are part of the search, and a message
    // without the name is left as it is.
    expected.replace(QLatin1String("'missing.txt'"),
        QLatin1Char('\'') + m_work.filePath(QLatin1String("missing.txt")) + QLatin1Char('\''));
    expected.replace(QLatin1String("'reading.tsv'"),
        QLatin1Char('\'') + m_work.filePath(QLatin1String("reading.tsv")) + QLatin1Char('\''));
    // Texts of the command line get no summary: only the source's note.
    if (!err.isEmpty())
        QCOMPARE(QString::fromUtf8(last), expected);
    else
        QVERIFY2(last.startsWith("issn title: title list '"), last.constData());
    QCOMPARE(run.status, status);
}

// The first run says the index was written, the next that it was read.
void TitleToolTest::sourceSaid()
{
    const QString list = m_work.filePath(QLatin1String("said.txt"));
    QVERIFY(writeFile(list, packageList()));
    const QStringList arguments = QStringList()
        << QLatin1String("--titles") << list << QLatin1String("title") << QLatin1String("Nature");
    // The tool keeps a list's index beside the list, under the list's name with this ending.
    const QString index = list + QLatin1String(".titleindex");
    Run run = runTool(arguments, QByteArray(), m_environment);
    // The whole of the messages is compared here, so anything said beyond this one note fails the
    // test.
    QCOMPARE(QString::fromUtf8(run.err),
        QLatin1String("issn title: title list '") + list
            + QLatin1String("' (KBART): 6 serials (its index written to '") + index
            + QLatin1String("')\n"));
    run = runTool(arguments, QByteArray(), m_environment);
    QCOMPARE(QString::fromUtf8(run.err),
        QLatin1String("issn title: title list '") + list
            + QLatin1String("' (KBART): 6 serials (read from its index '") + index
            + QLatin1String("')\n"));
    // The list is unchanged, but its index no longer opens. The run has to say so, build the index
    // again and still print the right ISSNs.
    QVERIFY(writeFile(index, "damaged"));
    run = runTool(arguments, QByteArray(), m_environment);
    QVERIFY2(run.err.contains("; the damaged index '" + index.toUtf8()
                 + "' (file is not a database) built again"),
        run.err.constData());
    QCOMPARE(run.out, QByteArray("0028-0836; 1476-4687\n"));
}

QTEST_APPLESS_MAIN(TitleToolTest)
#include "tst_titletool.moc"
