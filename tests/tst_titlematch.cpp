// issn title's core: which title pairs name one serial, what the matcher
// answers against a KBART title list like a package's, each kind of source,
// and the life of a source's index.
#include "handmaderecords.h"
#include "testfiles.h"

#include "title/titlekey.h"
#include "title/titlematcher.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A KBART row of the practice's 25 columns.
QByteArray kbartRow(const char *title, const char *print, const char *online, const char *first,
    const char *last, const char *publisher)
{
    // The row starts as 25 empty fields, so a column that is not set below still takes its place
    // between tabs and the later ones do not shift.
    QList<QByteArray> fields;
    for (int i = 0; i < 25; ++i)
        fields << QByteArray();
    fields[0] = title;
    fields[1] = print;
    fields[2] = online;
    // The indexes count from 0: the first year goes in the fourth column and the last year in the
    // seventh. The columns between them stay empty. An empty last year leaves the serial's range
    // open.
    fields[3] = first;
    fields[6] = last;
    fields[13] = "fulltext";
    fields[15] = publisher;
    fields[16] = "serial";
    QByteArray row;
    // A tab goes before every field but the first, so 25 fields give 24 tabs and the row does not
    // end in one.
    for (int i = 0; i < fields.size(); ++i)
        row += (i ? "\t" : "") + fields[i];
    return row + "\n";
}

// A package's title list: journals whose titles differ from others' in
// the ways title lists differ, and titles that several journals carry.
QByteArray packageList()
{
    // Rows are appended straight after the header, so the header has to bring its own line end.
    // The order of the rows matters too: where serials share or nearly share a title, the tests
    // expect the one listed first as the first candidate.
    QByteArray list = kbartHeader25;
    list += kbartRow(
        "Revista Española de Cardiología", "0300-8932", "1579-2242", "1998", "", "Elsevier España");
    list += kbartRow("Proceedings of the Royal Society B: Biological Sciences", "0962-8452",
        "1471-2954", "1990", "", "The Royal Society");
    list += kbartRow("The Lancet", "0140-6736", "1474-547X", "1823", "", "Elsevier");
    list += kbartRow("Nature", "0028-0836", "1476-4687", "1869", "", "Springer Nature");
    // This title is also the beginning of the next row's. Asked by either full title, the matcher
    // has to name that serial alone and not take the longer one for a subtitled form of the
    // shorter.
    list += kbartRow(
        "Forensic Science International", "0379-0738", "1872-6283", "1978", "", "Elsevier");
    list += kbartRow("Forensic Science International: Genetics", "1872-4973", "1878-0326", "2007",
        "", "Elsevier");
    list += kbartRow("Journal of Physics: Conference Series", "1742-6588", "1742-6596", "2004", "",
        "IOP Publishing");
    list += kbartRow("Journal of Chemical Physics", "0021-9606", "1089-7690", "1933", "", "AIP");
    list += kbartRow("Chemical Physics", "0301-0104", "1873-4421", "1973", "", "Elsevier");
    // Two serials one letter apart. A query for a third letter must not match either; it gets them
    // as candidates, A first.
    list += kbartRow("Physics Letters A", "0375-9601", "1873-2429", "1967", "", "Elsevier");
    list += kbartRow("Physics Letters B", "0370-2693", "1873-2445", "1967", "", "Elsevier");
    list += kbartRow("Journal of Social History", "0022-4529", "1527-1897", "1967", "",
        "Oxford University Press");
    list += kbartRow("Social History", "0307-1022", "1470-1200", "1976", "", "Taylor & Francis");
    list += kbartRow(
        "Science & Technology Libraries", "0194-262X", "1541-1109", "1980", "", "Taylor & Francis");
    list += kbartRow("Economist", "0013-0613", "", "1843", "", "The Economist Newspaper Ltd");
    // The two rows of this title differ in ISSNs, publisher and years, and share none of them, so
    // an ISSN or a publisher alone can settle which is meant.
    list += kbartRow(
        "Meta", "0026-0452", "1492-1421", "1955", "", "Les Presses de l'Université de Montréal");
    list += kbartRow("Meta", "1866-9085", "", "2009", "2014", "Universität Hamburg");
    // The ranges of this pair overlap: 1875 with no end, and 1986 to 2020. The year 1880 lies in
    // the first only, while 2000 lies in both and settles nothing.
    list += kbartRow(
        "Journal of Education", "0022-0574", "2515-5741", "1875", "", "SAGE Publications");
    list += kbartRow("Journal of Education", "0259-479X", "2520-9868", "1986", "2020",
        "University of KwaZulu-Natal");
    // A title in Cyrillic, which is asked for in Latin letters and is then expected as a
    // candidate, not as a match.
    list += kbartRow("Вестник Московского университета", "0201-7385", "", "1946", "",
        "Издательство Московского университета");
    return list;
}

} // namespace

// The tests of answers and of narrowing share one index of the package list, opened once in
// initTestCase() and only queried after that through ask(). The tests of sources, editions and
// index life write their own files into the same directory and open their own indexes, so their
// file names must stay distinct.
class TitleMatchTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot by its name before the others, and they rely on the directory and the
    // index it sets up.
    void initTestCase();
    void oneSerialOrNot_data();
    void oneSerialOrNot();
    void answers_data();
    void answers();
    void propertiesNarrow_data();
    void propertiesNarrow();
    void sources_data();
    void sources();
    void editionsByIssns();
    void indexLife();
    void unreadableSources_data();
    void unreadableSources();

private:
    QString place(const QString &name) const { return m_work.filePath(name); }
    // The file name in the encoding the system uses for paths. The bytes are copied into the
    // returned string before the temporary they came from is gone.
    std::string path(const QString &name) const
    {
        return QFile::encodeName(place(name)).constData();
    }
    // The answer for a query against the package's list.
    TitleAnswer ask(const TitleQuery &query);

    // The tests' own directory. Until initTestCase() has set it, place() and path() would resolve
    // against the current directory.
    QDir m_work;
    // The index of packageList(). ask() hands out its address, so it has to stay open as long as
    // the tests run.
    TitleIndex m_package;
};

// Sets up in an order that matters: the directory first, then the removal of old files, then the
// cache variable, and only then the list and its index.
void TitleMatchTest::initTestCase()
{
    m_work = QDir(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    // The subdirectory is made relative to the directory above, so this has to come before m_work
    // is moved into it.
    m_work.mkpath(QLatin1String("titlematch"));
    m_work = QDir(m_work.filePath(QLatin1String("titlematch")));
    // Indexes left by an earlier run would spoil the tests that expect an index to be built on
    // first opening, or expect none to be there. Only files are removed; a subdirectory such as
    // the cache stays.
    const QStringList left = m_work.entryList(QDir::Files);
    for (int i = 0; i < left.size(); ++i)
        m_work.remove(left.at(i));
    // Set before the first index is opened, so that whatever follows this variable keeps its cache
    // in the work directory and not in the user's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(place(QLatin1String("cache"))));
    QVERIFY(writeFile(place(QLatin1String("package.txt")), packageList()));
    std::string error;
    // If this fails, Qt Test does not go on to the other tests, so they need not check that the
    // package was opened.
    QVERIFY2(
        m_package.open(path(QLatin1String("package.txt")), TitleColumns(), &error), error.c_str());
}

// Asks with the package as the only source and 0 for the register's table, so nothing but the list
// itself can tie two ISSNs together.
TitleAnswer TitleMatchTest::ask(const TitleQuery &query)
{
    std::vector<const TitleIndex *> sources(1, &m_package);
    return TitleMatcher(sources, 0).match(query);
}

// Pairs of titles as two lists write one serial's title, whose keys are
// equal, and pairs of two serials' titles, whose keys are not.
void TitleMatchTest::oneSerialOrNot_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // The literals are UTF-8 and are decoded as such here; the test encodes them again before
    // making keys. Only the row's name is passed on as it stands.
    const auto row = [](const char *name, const char *a, const char *b, bool same) {
        QTest::newRow(name) << QString::fromUtf8(a) << QString::fromUtf8(b) << same;
    };
    row("diacritics dropped", "Revista Española de Cardiología", "Revista Espanola de Cardiologia",
        true);
    row("colon for dash", "Proceedings of the Royal Society B: Biological Sciences",
        "Proceedings of the Royal Society B - Biological Sciences", true);
    // A leading article is dropped in several languages, with an apostrophe as well as with a
    // space after it. The last row of this table sets the limit.
    row("English article", "The Lancet", "Lancet", true);
    row("French article", "La Recherche", "Recherche", true);
    row("elided article", "L'Homme", "Homme", true);
    row("German article", "Die Zeit", "Zeit", true);
    row("ampersand", "Science & Technology Libraries", "Science and Technology Libraries", true);
    row("case", "JOURNAL OF APPLIED PHYSICS", "Journal of Applied Physics", true);
    row("compatibility forms", "Ｎａｔｕｒｅ", "Nature", true);
    // One letter becomes two here and in the next row: the ligature gives oe and the sharp s gives
    // ss. Equal keys therefore do not need titles of equal length.
    row("ligature", "Œuvres et critiques", "Oeuvres et critiques", true);
    row("German sharp s", "Zeitschrift für Straßenbau", "Zeitschrift fur Strassenbau", true);
    // From here on the keys must differ. Such titles may still be offered as candidates, as the
    // answers to the same kinds of text show, but equal keys would make one serial of two.
    row("subtitle in one only", "Nature : international weekly journal of science", "Nature",
        false);
    row("subtitle that is the serial", "Forensic Science International: Genetics",
        "Forensic Science International", false);
    row("edition qualifier", "Chinese Journal of Chemistry (English Edition)",
        "Chinese Journal of Chemistry", false);
    row("parallel title", "Canadian Journal of Physics = Revue canadienne de physique",
        "Canadian Journal of Physics", false);
    row("misspelt word", "Jounral of Chemical Physics", "Journal of Chemical Physics", false);
    row("a word more", "Journal of Chemical Physics", "Chemical Physics", false);
    row("another letter", "Physics Letters A", "Physics Letters B", false);
    row("another order", "Journal of Social History", "History of Social Journals", false);
    row("place qualifier", "Economist (London)", "Economist", false);
    row("number qualifier", "Annals of Physics 2", "Annals of Physics", false);
    // Both titles consist of an article alone. If it were dropped here too, both keys would be
    // empty and so equal, and two different titles would pass for one.
    row("article that is a word", "A", "The", false);
}

// Compares the full keys alone, with no index or matcher involved, so a failure here lies in
// titleKey().
void TitleMatchTest::oneSerialOrNot()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const TitleKey first = titleKey(a.toUtf8().constData());
    const TitleKey second = titleKey(b.toUtf8().constData());
    QCOMPARE(first.full == second.full, same);
}

// What each text gets against the package's list: the outcome, and the
// ISSNs of the serial named (matched, or the first candidate).
void TitleMatchTest::answers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("issns");
    // The text serves twice, as the row's name and as the query, so a failure report shows what
    // was asked.
    const auto row = [](const char *text, const char *outcome, const char *issns) {
        QTest::newRow(text) << QString::fromUtf8(text) << QString::fromLatin1(outcome)
                            << QString::fromLatin1(issns);
    };
    row("Revista Espanola de Cardiologia", "match", "0300-8932; 1579-2242");
    row("Proceedings of the Royal Society B - Biological Sciences", "match",
        "0962-8452; 1471-2954");
    row("Lancet", "match", "0140-6736; 1474-547X");
    row("Science and Technology Libraries", "match", "0194-262X; 1541-1109");
    // The list has only the part before the colon. Since a subtitle can also mark a serial of its
    // own, as with Genetics above, the short title is offered and not matched.
    row("Nature : international weekly journal of science", "candidates", "0028-0836; 1476-4687");
    row("Forensic Science International", "match", "0379-0738; 1872-6283");
    row("Forensic Science International - Genetics", "match", "1872-4973; 1878-0326");
    // The reverse case: the text is the beginning of a longer title in the list, and the longer
    // one is only a candidate.
    row("Journal of Physics", "candidates", "1742-6588; 1742-6596");
    row("Chemical Physics", "match", "0301-0104; 1873-4421");
    row("Journal of Chemical Physics", "match", "0021-9606; 1089-7690");
    // One misspelt word is near enough to find the serial and not enough to match it, even though
    // the right one ranks first.
    row("Jounral of Chemical Physics", "candidates", "0021-9606; 1089-7690");
    row("Physics Letters C", "candidates", "0375-9601; 1873-2429");
    row("Economist (London)", "candidates", "0013-0613");
    // The title is spelt exactly as in the list, but two serials carry it, so an equal key alone
    // does not make a match.
    row("Meta", "candidates", "0026-0452; 1492-1421");
    row("Journal of Education", "candidates", "0022-0574; 2515-5741");
    row("Vestnik Moskovskogo universiteta", "candidates", "0201-7385");
    // Shares the words history and social with titles in the list and still gets no candidate: a
    // few common words are not nearness.
    row("History of Social Journals", "none", "");
    row("Journal of Unwritten Results", "none", "");
    // Nothing but spaces and dashes, so there is no word to look for. The answer is none, and it
    // must not fall back on arbitrary serials.
    row("  --  ", "none", "");
}

void TitleMatchTest::answers()
{
    QFETCH(QString, text);
    QFETCH(QString, outcome);
    QFETCH(QString, issns);
    TitleQuery query;
    query.title = text.toUtf8().constData();
    const TitleAnswer answer = ask(query);
    QCOMPARE(QString::fromLatin1(titleOutcomeWord(answer.outcome)), outcome);
    // With no candidate there is no first one to read, and the row's empty text is what is
    // compared. A null QString and an empty one are equal in Qt.
    QCOMPARE(answer.candidates.empty()
            ? QString()
            : QString::fromUtf8(answer.candidates[0].serial.issns.c_str()),
        issns);
    // A reason is required for every outcome in the table, none included.
    QVERIFY(!answer.reason.empty());
}

// A title several serials carry is told apart by what else the record
// says; a property that speaks against the one serial of a title keeps it
// a candidate.
void TitleMatchTest::propertiesNarrow_data()
{
    // An empty ISSN or publisher and the year 0 mean that the record does not say. They must not
    // count against a serial: the row with only an ISSN still matches with year 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("issn");
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("issns");
    // The ISSN is given without its hyphen and is the online one of the first serial, so neither
    // the form nor the edition may matter.
    QTest::newRow("ISSN of one") << "Meta"
                                 << "14921421" << QString() << 0 << "match"
                                 << "0026-0452; 1492-1421";
    QTest::newRow("publisher of one")
        << "Meta" << QString() << QString::fromUtf8("Universität Hamburg") << 0 << "match"
        << "1866-9085";
    QTest::newRow("year of one") << "Journal of Education" << QString() << QString() << 1880
                                 << "match"
                                 << "0022-0574; 2515-5741";
    QTest::newRow("year of both") << "Journal of Education" << QString() << QString() << 2000
                                  << "candidates"
                                  << "0022-0574; 2515-5741";
    // A publisher that fits neither serial does not rule both out; they stay as candidates in the
    // list's order.
    QTest::newRow("publisher of neither") << "Meta" << QString() << "Elsevier" << 0 << "candidates"
                                          << "0026-0452; 1492-1421";
    // The ISSN is that of Nature. Against a title only one serial carries, it lowers a match to a
    // candidate, and the serial with the title still comes before the one with the ISSN.
    QTest::newRow("another serial's ISSN") << "The Lancet"
                                           << "00280836" << QString() << 0 << "candidates"
                                           << "0140-6736; 1474-547X";
    // Of the candidates, the one whose years hold the year ranks first.
    QTest::newRow("a year before it") << "Forensic Science International: Genetics" << QString()
                                      << QString() << 1990 << "candidates"
                                      << "0379-0738; 1872-6283";
    // The counterpart of the row above: the serial's own ISSN leaves the match as it is.
    QTest::newRow("its own ISSN") << "Lancet"
                                  << "01406736" << QString() << 0 << "match"
                                  << "0140-6736; 1474-547X";
}

void TitleMatchTest::propertiesNarrow()
{
    QFETCH(QString, text);
    QFETCH(QString, issn);
    QFETCH(QString, publisher);
    QFETCH(int, year);
    QFETCH(QString, outcome);
    QFETCH(QString, issns);
    TitleQuery query;
    query.title = text.toUtf8().constData();
    // Without an ISSN the list stays empty; an empty string in it would be an ISSN that fits no
    // serial.
    if (!issn.isEmpty())
        query.issns.push_back(issn.toLatin1().constData());
    query.publisher = publisher.toUtf8().constData();
    query.year = year;
    const TitleAnswer answer = ask(query);
    QCOMPARE(QString::fromLatin1(titleOutcomeWord(answer.outcome)), outcome);
    // No row here expects none, and this check has to come before the first candidate is read.
    QVERIFY(!answer.candidates.empty());
    QCOMPARE(QString::fromUtf8(answer.candidates[0].serial.issns.c_str()), issns);
}

namespace {

// An ISO 2709 record of these data fields ("245", "04", "\x1f" "aThe
// Lancet."), UTF-8 by its leader.
QByteArray iso2709(const QList<QList<QByteArray>> &fields)
{
    // The directory and the data grow side by side, and the leader comes last because it holds
    // lengths known only then.
    QByteArray directory;
    QByteArray data;
    for (int i = 0; i < fields.size(); ++i) {
        // The field's end mark is part of it and counts in its length: indicators "0 " (2), the
        // subfield with 0028-0836 (11) and the mark (1) make 14.
        const QByteArray field = fields[i][1] + fields[i][2] + "\x1e";
        // An entry is 12 characters: tag, length in four digits, start in five. The start is the
        // size of the data so far, so the entry must be written before the field is appended. A
        // first field 022 of 14 bytes gives 022001400000, and the next one starts at 00014.
        directory += fields[i][0] + QByteArray::number(field.size()).rightJustified(4, '0')
            + QByteArray::number(data.size()).rightJustified(5, '0');
        data += field;
    }
    directory += "\x1e";
    // The data begin after the 24 bytes of the leader and the directory with its end mark. Three
    // fields give 24 + 36 + 1 = 61.
    const int base = 24 + directory.size();
    // The 1 is the record's end mark, which is appended after the data.
    const QByteArray length = QByteArray::number(base + data.size() + 1).rightJustified(5, '0');
    // The pieces must come to 24 bytes, as the base address assumes: 5 for the length, 7, 5 for
    // the base and 7.
    const QByteArray leader
        = length + "nas a22" + QByteArray::number(base).rightJustified(5, '0') + " i 4500";
    return leader + directory + data + "\x1d";
}

// The order tag, indicators, subfields is the one iso2709() reads by index.
QList<QByteArray> field(const char *tag, const char *indicators, const char *subfields)
{
    return QList<QByteArray>() << tag << indicators << subfields;
}

// One record with several titles: its own in 222 and 245, a variant in 246, and an earlier serial
// in 780 with an ISSN of its own. The online ISSN stands only in 776. The test of a cut source
// depends on the length of the first lines, so a change there can move the place of its error.
const char marcXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n"
                       "<record>\n"
                       "  <leader>01234nas a2200289 i 4500</leader>\n"
                       "  <controlfield tag=\"008\">750101c18239999enkwr p       0   a0eng  "
                       "</controlfield>\n"
                       "  <datafield tag=\"022\" ind1=\"0\" ind2=\" \">\n"
                       "    <subfield code=\"a\">0140-6736</subfield>\n"
                       "    <subfield code=\"l\">0140-6736</subfield>\n"
                       "  </datafield>\n"
                       "  <datafield tag=\"222\" ind1=\" \" ind2=\"4\">\n"
                       "    <subfield code=\"a\">The Lancet</subfield>\n"
                       "  </datafield>\n"
                       "  <datafield tag=\"245\" ind1=\"0\" ind2=\"4\">\n"
                       "    <subfield code=\"a\">The Lancet.</subfield>\n"
                       "  </datafield>\n"
                       "  <datafield tag=\"246\" ind1=\"1\" ind2=\"3\">\n"
                       "    <subfield code=\"a\">Lancet London</subfield>\n"
                       "  </datafield>\n"
                       "  <datafield tag=\"264\" ind1=\" \" ind2=\"1\">\n"
                       "    <subfield code=\"a\">London :</subfield>\n"
                       "    <subfield code=\"b\">Elsevier,</subfield>\n"
                       "  </datafield>\n"
                       "  <datafield tag=\"776\" ind1=\"0\" ind2=\"8\">\n"
                       "    <subfield code=\"t\">The Lancet (Online)</subfield>\n"
                       "    <subfield code=\"x\">1474-547X</subfield>\n"
                       "  </datafield>\n"
                       "  <datafield tag=\"780\" ind1=\"0\" ind2=\"0\">\n"
                       "    <subfield code=\"t\">London medical and surgical journal</subfield>\n"
                       "    <subfield code=\"x\">0269-9478</subfield>\n"
                       "  </datafield>\n"
                       "</record>\n"
                       "</collection>\n";

} // namespace

// Each kind of source read into the same serials: the title, its ISSNs
// (print first), the format said.
void TitleMatchTest::sources_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("issns");
    QTest::addColumn<QString>("format");
    QTest::newRow("KBART") << "kbart.txt"
                           << QByteArray(kbartHeader25)
            + kbartRow("Nature", "0028-0836", "1476-4687", "1869", "", "Springer Nature")
                           << "nature"
                           << "0028-0836; 1476-4687"
                           << "KBART";
    // The file begins with a byte order mark, which must not become part of the first column's
    // name, and has commas inside quotes. The serial's title is in the Journal column; its rows
    // are articles.
    QTest::newRow("reading list CSV")
        << "reading.csv"
        << QByteArray("\xEF\xBB\xBF"
                      "Author,Year,Journal,Print-ISSN,E-ISSN\r\n"
                      "\"Smith, J.\",2019,\"Proceedings of the Royal Society B: Biological "
                      "Sciences\",0962-8452,1471-2954\r\n"
                      "\"Chen, L.\",2021,\"Nature\",,\r\n")
        << "Proceedings of the Royal Society B - Biological Sciences"
        << "0962-8452; 1471-2954"
        << "CSV";
    // Title is the article here and Source Title the serial, so the first column with title in its
    // name is the wrong one. The ISSNs come back without hyphens, as the source writes them.
    QTest::newRow("citation export CSV")
        << "export.csv"
        << QByteArray("Authors,Title,Source Title,ISSN,eISSN\n"
                      "Ruiz A.,Heart failure,Revista Española de Cardiología,03008932,15792242\n")
        << "Revista Espanola de Cardiologia"
        << "03008932; 15792242"
        << "CSV";
    // The quoted price holds a comma, which must not be taken for the separator.
    QTest::newRow("CSV of semicolons") << "zeitschriften.csv"
                                       << QByteArray("Titel;Verlag;ISSN;eISSN;Preis\r\n"
                                                     "Zeitschrift f\xC3\xBCr Physik;Springer;"
                                                     "0044-3328;1434-601X;\"1.250,00\"\r\n")
                                       << "Zeitschrift fur Physik"
                                       << "0044-3328; 1434-601X"
                                       << "CSV";
    // The bytes F1 and ED are not valid UTF-8 where they stand, which shows that the text is in
    // another encoding. The literal is split after ED because the letter a would otherwise be read
    // as a further hexadecimal digit.
    QTest::newRow("CSV saved in Windows-1252")
        << "holdings.csv"
        << QByteArray("Title,ISSN,eISSN\r\n"
                      "Revista Espa\xF1ola de Cardiolog\xED"
                      "a,0300-8932,1579-2242\r\n")
        << QString::fromUtf8("Revista Espa\xC3\xB1ola de Cardiolog\xC3\xAD"
                             "a")
        << "0300-8932; 1579-2242"
        << "CSV";
    QTest::newRow("TSV") << "journals.tsv"
                         << QByteArray("journal\tissn\n"
                                       "Physics Letters B\t0370-2693\n")
                         << "physics letters b"
                         << "0370-2693"
                         << "TSV";
    QTest::newRow("MARCXML") << "serials.xml" << QByteArray(marcXml) << "Lancet"
                             << "0140-6736; 1474-547X"
                             << "MARCXML";
    // The variant in 246 leads to the same serial and the same ISSNs as the main title.
    QTest::newRow("MARCXML variant title")
        << "variant.xml" << QByteArray(marcXml) << "Lancet (London)"
        << "0140-6736; 1474-547X"
        << "MARCXML";
    // The earlier title must bring the ISSN from its own 780 field and not those of the record it
    // stands in.
    QTest::newRow("MARCXML earlier title")
        << "earlier.xml" << QByteArray(marcXml) << "London Medical and Surgical Journal"
        << "0269-9478"
        << "MARCXML";
    QList<QList<QByteArray>> record;
    // The literals are split after the subfield mark because a and b are hexadecimal digits and
    // would be drawn into the escape.
    record << field("022", "0 ",
        "\x1f"
        "a0028-0836")
           << field("245", "00",
                  "\x1f"
                  "aNature :\x1f"
                  "binternational weekly journal of science.")
           << field("776", "08",
                  "\x1f"
                  "x1476-4687");
    // The title proper alone finds the serial, and the next row finds it by title and subtitle
    // together, from the same record.
    QTest::newRow("ISO 2709 subtitle") << "nature.mrc" << iso2709(record) << "nature"
                                       << "0028-0836; 1476-4687"
                                       << "MARC 21";
    QTest::newRow("ISO 2709 whole title")
        << "nature2.mrc" << iso2709(record) << "Nature - International Weekly Journal of Science"
        << "0028-0836; 1476-4687"
        << "MARC 21";
}

void TitleMatchTest::sources()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, issns);
    QFETCH(QString, format);
#if !defined(ISSN_HAVE_MARC)
    // Both MARCXML and MARC 21 begin with these letters. QSKIP leaves the function, so such a row
    // neither writes nor opens its source.
    if (format.startsWith(QLatin1String("MARC")))
        QSKIP("this build reads no MARC (built without YAZ)");
#endif
    QVERIFY(writeFile(place(name), bytes));
    TitleIndex index;
    std::string error;
    QVERIFY2(index.open(path(name), TitleColumns(), &error), error.c_str());
    QCOMPARE(QString::fromLatin1(index.summary().format.c_str()), format);
    TitleQuery query;
    query.title = text.toUtf8().constData();
    std::vector<const TitleIndex *> sources(1, &index);
    const TitleAnswer answer = TitleMatcher(sources, 0).match(query);
    // Only the first candidate is checked, not the outcome, so a row passes whether its text
    // matches or is merely near.
    QVERIFY(!answer.candidates.empty());
    QCOMPARE(QString::fromUtf8(answer.candidates[0].serial.issns.c_str()), issns);
}

// A print and an online edition listed apart, and one journal in two
// packages, are one serial: their title is no shared one.
void TitleMatchTest::editionsByIssns()
{
    // In the first file the two rows of Journal of Social History have no ISSN in common, one
    // having only the print and the other only the online one. Social History shares 1470-1200
    // with the second file.
    QVERIFY(writeFile(place(QLatin1String("a.txt")),
        QByteArray(kbartHeader25)
            + kbartRow("Social History", "0307-1022", "1470-1200", "1976", "", "Taylor & Francis")
            + kbartRow("Journal of Social History", "0022-4529", "", "1967", "", "OUP")
            + kbartRow("Journal of Social History", "", "1527-1897", "1967", "", "OUP")));
    QVERIFY(writeFile(place(QLatin1String("b.txt")),
        QByteArray(kbartHeader25)
            + kbartRow("Social History", "", "1470-1200", "1976", "", "Routledge")));
    // The list of sources holds only pointers, so both indexes have to outlive it and the matchers
    // made from it.
    TitleIndex a;
    TitleIndex b;
    std::string error;
    QVERIFY(a.open(path(QLatin1String("a.txt")), TitleColumns(), &error));
    QVERIFY(b.open(path(QLatin1String("b.txt")), TitleColumns(), &error));
    std::vector<const TitleIndex *> sources;
    sources.push_back(&a);
    sources.push_back(&b);
    TitleQuery query;
    query.title = "Social History";
    // The shared 1470-1200 joins the rows of the two files although their publishers differ, so
    // the title belongs to one serial.
    QCOMPARE(int(TitleMatcher(sources, 0).match(query).outcome), int(TitleOutcome::Match));
    // Without the register's table, two ISSNs in two rows are two serials.
    query.title = "Journal of Social History";
    QCOMPARE(int(TitleMatcher(sources, 0).match(query).outcome), int(TitleOutcome::Candidates));
}

// Built the first time, read after, built again when the source changes
// or the index is damaged.
void TitleMatchTest::indexLife()
{
    const QString source = QLatin1String("life.txt");
    const QString indexName = source + QLatin1String(".titleindex");
    QVERIFY(writeFile(place(source),
        QByteArray(kbartHeader25)
            + kbartRow("Physics Letters A", "0375-9601", "1873-2429", "1967", "", "Elsevier")));
    // Asks for B while the source still has only A. A match later on thus proves that the new row
    // was read and not the old index.
    TitleQuery query;
    query.title = "Physics Letters B";
    std::string error;
    {
        // The index lives in a block of its own, so it is gone before the source is opened again
        // or rewritten.
        TitleIndex index;
        QVERIFY2(index.open(path(source), TitleColumns(), &error), error.c_str());
        QVERIFY(index.built());
        QCOMPARE(QString::fromUtf8(index.indexPath().c_str()), place(indexName));
    }
    {
        TitleIndex index;
        QVERIFY(index.open(path(source), TitleColumns(), &error));
        // Not built and not damaged together mean that the index on disk was found good and used.
        QVERIFY(!index.built());
        QVERIFY(index.damaged().empty());
    }
    // The same size, another time of change: built again with the row
    // that is now there.
    QVERIFY(writeFile(place(source),
        QByteArray(kbartHeader25)
            + kbartRow("Physics Letters B", "0370-2693", "1873-2445", "1967", "", "Elsevier")));
    {
        TitleIndex index;
        QVERIFY(index.open(path(source), TitleColumns(), &error));
        QVERIFY(index.built());
        std::vector<const TitleIndex *> sources(1, &index);
        QCOMPARE(int(TitleMatcher(sources, 0).match(query).outcome), int(TitleOutcome::Match));
    }
    // Other text, an index cut off and an empty file. The good index is read here, before the loop
    // overwrites it. The cut is damage only while the index is longer than 5000 bytes, as left()
    // gives back a shorter one whole.
    const QByteArray damages[] = { QByteArray("not a database at all"),
        readFile(place(indexName)).left(5000), QByteArray() };
    for (std::size_t i = 0; i < sizeof damages / sizeof damages[0]; ++i) {
        // Each pass overwrites the index that the pass before had built again, so the three cases
        // do not depend on one another.
        QVERIFY(writeFile(place(indexName), damages[i]));
        TitleIndex index;
        QVERIFY2(index.open(path(source), TitleColumns(), &error), error.c_str());
        QVERIFY(index.built());
        // Damage has to be reported, except for the empty file, where a silent rebuild is accepted
        // as well.
        QVERIFY2(!index.damaged().empty() || damages[i].isEmpty(), index.damaged().c_str());
        std::vector<const TitleIndex *> sources(1, &index);
        QCOMPARE(int(TitleMatcher(sources, 0).match(query).outcome), int(TitleOutcome::Match));
    }
    // Columns named otherwise read the source otherwise: another index.
    TitleColumns columns;
    // The loop has left a good index for the default columns, and the source has not changed
    // since, so only the named column can be the cause of a new build.
    columns.title = "publication_title";
    TitleIndex named;
    QVERIFY(named.open(path(source), columns, &error));
    QVERIFY(named.built());
}

void TitleMatchTest::unreadableSources_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // The error repeats the header's columns, so the user can see which name to give. The text is
    // compared exactly.
    QTest::newRow("no title column") << "notitle.csv" << QByteArray("author,year\nSmith,2019\n")
                                     << "no title column in its header (author, year; "
                                        "--title-column names one)";
    QTest::newRow("empty") << "empty.csv" << QByteArray() << "it is empty";
#if defined(ISSN_HAVE_MARC)
    QTest::newRow("MARCXML cut short")
        << "cut.xml" << QByteArray(marcXml).left(300)
        << "not well-formed MARCXML: Premature end of document. at line 7";
#endif
}

void TitleMatchTest::unreadableSources()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QVERIFY(writeFile(place(name), bytes));
    TitleIndex index;
    std::string said;
    // The refusal must come with its reason in said, which is compared with the row's text next.
    QVERIFY(!index.open(path(name), TitleColumns(), &said));
    QCOMPARE(QString::fromUtf8(said.c_str()), error);
    // A source that was refused must leave no index beside it, or a later opening could find one
    // for a source that was never read.
    QVERIFY(!QFile::exists(place(name + QLatin1String(".titleindex"))));
}

// No application object is created, so what these tests use has to work without one.
QTEST_APPLESS_MAIN(TitleMatchTest)
#include "tst_titlematch.moc"
