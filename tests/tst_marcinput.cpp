// issn marc over input as library systems write it, damaged or not MARC at
// all: the kind of record its leader says, a directory that is not what it
// should be, and files that hold no MARC record. Each input is made as
// bytes here, shaped like the exports it stands for.
#include "handmaderecords.h"
#include "toolrun.h"

#include <qtcompat.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QtTest>

namespace {

const char header[] = "record\t001\ttag\tsubfield\tvalue\tissn\toutcome\treason\n";

// A serial of the type with its 001 and a mistyped 022 $a.
QByteArray mistypedSerial(char type, const char *controlNumber = "k1")
{
    return isoRecord(QList<IsoField>() << IsoField { "001", controlNumber }
                                       << IsoField { "022",
                                              "  \x1f"
                                              "a0028-9605" },
        type);
}

QByteArray mistypedRow(const char *record, const char *controlNumber = "k1")
{
    return QByteArray(record) + '\t' + controlNumber
        + "\t022\ta\t0028-9605\t0028-9604\tcorrected\twrong check character 5: expected 4\n";
}

QByteArray marcxml(const QByteArray &leader)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n<record>"
        + leader
        + "<controlfield tag=\"001\">k1</controlfield>"
          "<datafield tag=\"022\" ind1=\"0\" ind2=\" \"><subfield code=\"a\">0028-9605</subfield>"
          "</datafield></record>\n</collection>\n";
}

// A serial as a Perl MARC encoder writes it out of a library system that
// keeps an item field (952) for every issue: its directory entries written
// "%03s%04d%05d", its record length and base address with "%05d" into the
// leader's five places. Past 99,999 bytes a starting position takes six
// digits, and the record length either makes the leader a byte longer
// (grown) or is written 99999.
QByteArray overflowedExport(int items, bool grown)
{
    QList<IsoField> fields;
    fields << IsoField { "001", "4242" } << IsoField { "005", "20260301101500.0" }
           << IsoField { "008", "750101c19699999enkwr p       0   a0eng  " }
           << IsoField { "022",
                  "0 \x1f"
                  "a0028-9605" }
           << IsoField { "222",
                  " 0\x1f"
                  "aNature" }
           << IsoField { "245",
                  "00\x1f"
                  "aNature." }
           << IsoField { "769",
                  "0 \x1f"
                  "tNature supplement\x1f"
                  "x0028-0836" };
    for (int i = 0; i < items; ++i) {
        QByteArray item = "  \x1f"
                          "00\x1f"
                          "10\x1f"
                          "40\x1f"
                          "70\x1f"
                          "9"
            + QByteArray::number(1000 + i)
            + "\x1f"
              "aBC\x1f"
              "bBC\x1f"
              "cGEN\x1f"
              "d2020-01-"
            + QByteArray::number(1 + i % 28).rightJustified(2, '0') + "\x1fp3"
            + QByteArray::number(i + 1).rightJustified(9, '0')
            + "\x1fr2020-02-01\x1fw2020-01-01\x1fyCALCU\x1fhvol. " + QByteArray::number(1 + i / 12)
            + " no. " + QByteArray::number(1 + i % 12);
        fields << IsoField { "952", item };
    }
    QByteArray directory;
    QByteArray data;
    for (int i = 0; i < fields.size(); ++i) {
        const QByteArray bytes = fields.at(i).data + '\x1e';
        directory += fields.at(i).tag + QByteArray::number(bytes.size()).rightJustified(4, '0')
            + QByteArray::number(data.size()).rightJustified(5, '0');
        data += bytes;
    }
    const int base = 24 + 12 * fields.size() + 1;
    const QByteArray length
        = grown ? QByteArray::number(base + data.size() + 1).rightJustified(5, '0') : "99999";
    QByteArray leader = "00000cas a2200000 a 4500";
    leader.replace(0, 5, length);
    leader.replace(12, 5, QByteArray::number(base).rightJustified(5, '0'));
    leader.replace(10, 2, "22");
    leader.replace(20, 4, "4500");
    return leader + directory + '\x1e' + data + '\x1d';
}

} // namespace

class tst_MarcInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordKinds_data();
    void recordKinds();
    void damagedDirectory_data();
    void damagedDirectory();
    void manyDeparturesInOneRecord();
    void noMarcRecord_data();
    void noMarcRecord();
    void seriesDecideStatus_data();
    void seriesDecideStatus();

private:
    Run runOn(const QByteArray &input, const QStringList &options = QStringList());

    QDir m_work;
    int m_files = 0;
};

void tst_MarcInput::initTestCase()
{
#ifndef ISSN_WITH_MARC
    ISSN_SKIP_ALL("issn marc is not built (YAZ not found)");
#endif
    m_work = QDir(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    QVERIFY(m_work.mkpath(QLatin1String("marcinput")));
    m_work.cd(QLatin1String("marcinput"));
}

Run tst_MarcInput::runOn(const QByteArray &input, const QStringList &options)
{
    const QString path = m_work.filePath(QString::fromLatin1("input%1").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Run { QByteArray(), "cannot write " + path.toUtf8(), -1 };
    file.write(input);
    file.close();
    return runTool(QStringList() << QLatin1String("marc") << options << path);
}

// Only the kinds of record MARC 21 names that are not bibliographic are
// skipped; a leader that names none is read as a bibliographic record's,
// and its code said once for the input however many records have it.
void tst_MarcInput::recordKinds_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QByteArray>("said"); // once in standard error
    QTest::addColumn<int>("status");

    const QByteArray unnamed = ", which names no kind of MARC 21 record: read as a bibliographic "
                               "record (said once for the input)";
    const struct
    {
        const char *name;
        char type;
        const char *said;
    } unnamedKinds[] = {
        { "blank", ' ', "blank" },
        { "b (once archival control)", 'b', "'b'" },
        { "h", 'h', "'h'" },
        { "n", 'n', "'n'" },
        { "a damaged byte", '\x9c', "0x9c" },
    };
    for (const auto &kind : unnamedKinds) {
        QTest::newRow(kind.name) << (mistypedSerial(kind.type) + mistypedSerial(kind.type))
                                 << (mistypedRow("1") + mistypedRow("2"))
                                 << (QByteArray("leader position 06 is ") + kind.said + unnamed)
                                 << 1;
    }
    QTest::newRow("MARCXML, a 5-byte leader")
        << marcxml("<leader>00000</leader>") << mistypedRow("1")
        << QByteArray("the leader is 5 bytes long, too short to say the kind of record "
                      "(position 06): read as a bibliographic record")
        << 1;
    QTest::newRow("MARCXML, leader position 06 blank")
        << marcxml("<leader>00000n s a2200000 a 4500</leader>") << mistypedRow("1")
        << (QByteArray("leader position 06 is blank") + unnamed) << 1;

    const QByteArray skipped
        = "; 1 record not bibliographic (authority, holdings, ...), not checked";
    const struct
    {
        const char *name;
        char type;
    } otherKinds[] = {
        { "authority", 'z' },
        { "holdings, single-part item", 'x' },
        { "holdings, serial item", 'y' },
        { "holdings, multipart item", 'v' },
        { "holdings, unknown", 'u' },
        { "classification", 'w' },
        { "community information", 'q' },
    };
    for (const auto &kind : otherKinds) {
        QTest::newRow(kind.name) << (mistypedSerial(kind.type, "o1") + mistypedSerial('a'))
                                 << mistypedRow("2") << skipped << 1;
    }
    QTest::newRow("MARCXML, an authority record")
        << marcxml("<leader>00000nz  a2200000n  4500</leader>") << QByteArray() << skipped << 0;
}

void tst_MarcInput::recordKinds()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, said);
    QFETCH(int, status);

    const Run run = runOn(input);
    QCOMPARE(run.out, QByteArray(header) + rows);
    QVERIFY2(run.err.count(said) == 1, run.err.constData());
    QCOMPARE(run.status, status);
}

// A directory ends at the first field terminator after the leader; its
// entries are read up to the first unsound one (pointing outside the
// record or into a field, or cut short), no field from there on, and the
// record is counted not read whole.
void tst_MarcInput::damagedDirectory_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QByteArray>("said"); // once in standard error
    QTest::addColumn<int>("status");

    // Read from a field terminator inside its items' data, it gave 022
    // and 769 subfields that were slices of 952s ($a BC, $y CALCU), and a
    // message for each of a thousand fields, naming the record by a 001
    // read from an item.
    QTest::newRow("a Koha export whose lengths overflowed")
        << overflowedExport(1857, true) << QByteArray()
        << QByteArray("record 1 (byte offset 0): damaged (its directory, 23267 bytes to its "
                      "terminator, is not a whole number of 12-byte entries; the directory entry "
                      "for 000 points into the middle of a field)")
        << 2;
    const QByteArray overflowed = "record damaged: its directory, 23266 bytes to its terminator, "
                                  "is not a whole number of 12-byte entries; the directory entry "
                                  "for 952 points into the middle of a field";
    QTest::newRow("starting positions past 99,999, the record length written 99999")
        << overflowedExport(1857, false)
        << ("1\t4242\t022\ta\t0028-9605\t0028-9604\tcorrected\t" + overflowed
               + "; wrong check character 5: expected "
                 "4\n1\t4242\t769\tx\t0028-0836\t0028-0836\tvalid\t"
               + overflowed + "\n")
        << QByteArray("record 1 (byte offset 0, 001 4242): damaged (") << 2;

    const QList<IsoField> serial = QList<IsoField>() << IsoField { "001", "d1" }
                                                     << IsoField { "022",
                                                            "  \x1f"
                                                            "a0028-9605" }
                                                     << IsoField { "776",
                                                            "08\x1f"
                                                            "x0028-960" };
    const QByteArray damagedRow
        = "1\td1\t022\ta\t0028-9605\t0028-9604\tcorrected\trecord damaged: ";
    QByteArray cut = isoRecord(serial);
    cut.insert(24 + 3 * 12, "24500");
    QTest::newRow("a directory that ends inside an entry")
        << cut
        << (damagedRow
               + "its directory, 41 bytes to its terminator, is not a whole number of 12-byte "
                 "entries; wrong check character 5: expected "
                 "4\n1\td1\t776\tx\t0028-960\t0028-9604\t"
                 "completed\trecord damaged: its directory, 41 bytes to its terminator, is not a "
                 "whole number of 12-byte entries; check character missing: it is 4\n")
        << QByteArray("damaged (its directory, 41 bytes to its terminator") << 2;
    QByteArray inside = isoRecord(serial);
    inside.replace(24 + 2 * 12 + 7, 5, "00005"); // 776 two bytes into 022
    QTest::newRow("an entry pointing into the middle of a field")
        << inside
        << (damagedRow
               + "the directory entry for 776 points into the middle of a field; wrong check "
                 "character 5: expected 4\n")
        << QByteArray("damaged (the directory entry for 776 points into the middle of a field)")
        << 2;
    // A field written without its terminator, the next right after it: a
    // departure, not damage.
    QByteArray unended = isoRecord(serial);
    const int base = 24 + 3 * 12 + 1;
    unended.remove(base + 3 + 13, 1); // 022's terminator
    unended.replace(24 + 12 + 3, 4, "0013");
    unended.replace(24 + 2 * 12 + 7, 5, "00016");
    unended.replace(0, 5, QByteArray::number(unended.size()).rightJustified(5, '0'));
    QTest::newRow("a field without its terminator, the next right after it")
        << unended
        << QByteArray(
               "1\td1\t022\ta\t0028-9605\t0028-9604\tcorrected\twrong check character 5: expected "
               "4\n1\td1\t776\tx\t0028-960\t0028-9604\tcompleted\tcheck character missing: it is "
               "4\n")
        << QByteArray("field 022 does not end with a field terminator") << 1;
}

void tst_MarcInput::damagedDirectory()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, said);
    QFETCH(int, status);

    const Run run = runOn(input);
    QCOMPARE(run.out, QByteArray(header) + rows);
    QVERIFY2(run.err.count(said) == 1, run.err.constData());
    QVERIFY2(run.err.contains("1 record not read whole") == (status == 2), run.err.constData());
    QCOMPARE(run.status, status);
}

// A record of many fields that each depart from the format has the first
// few named and the rest counted, not a message for each.
void tst_MarcInput::manyDeparturesInOneRecord()
{
    QList<IsoField> fields;
    fields << IsoField { "001", "m1" };
    for (int i = 0; i < 30; ++i)
        fields << IsoField { "500",
            "  \x1f"
            "aNote\x1e\x1e" };
    fields << IsoField { "022",
        "  \x1f"
        "a0028-9605" };
    const Run run = runOn(isoRecord(fields));
    QCOMPARE(run.out, QByteArray(header) + mistypedRow("1", "m1"));
    QCOMPARE(run.err.count("field 500 has a terminator before the end of its length"), 9);
    QVERIFY2(run.err.contains("(byte offset 0, 001 m1): and 21 more departures in this record\n"),
        run.err.constData());
    QCOMPARE(run.status, 1);
}

// An input that holds no MARC record is not a file of none: what it holds
// instead is said, and the exit status is 2. Each was once read as no
// records (exit 0) or as records cut short.
void tst_MarcInput::noMarcRecord_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("found"); // what standard error says it is

    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QTest::newRow("an OAI-PMH error answer")
        << (declaration
               + "<OAI-PMH xmlns=\"http://www.openarchives.org/OAI/2.0/\">\n"
                 "<responseDate>2027-01-04T10:00:00Z</responseDate>\n"
                 "<request verb=\"ListRecords\" metadataPrefix=\"marc21\">https://catalogue."
                 "example.org/oai</request>\n<error code=\"noRecordsMatch\">No records match"
                 "</error>\n</OAI-PMH>\n")
        << QByteArray("root element is <OAI-PMH> in the namespace "
                      "http://www.openarchives.org/OAI/2.0/: an OAI-PMH answer with the error "
                      "noRecordsMatch");
    QTest::newRow("an OAI-PMH page of deleted records")
        << (declaration
               + "<OAI-PMH xmlns=\"http://www.openarchives.org/OAI/2.0/\">\n"
                 "<responseDate>2027-01-04T10:00:00Z</responseDate>\n"
                 "<request verb=\"ListRecords\" metadataPrefix=\"marc21\">https://catalogue."
                 "example.org/oai</request>\n<ListRecords>\n<record><header status=\"deleted\">"
                 "<identifier>oai:catalogue.example.org:7</identifier><datestamp>2026-12-01"
                 "</datestamp></header></record>\n<resumptionToken cursor=\"0\">p2"
                 "</resumptionToken></ListRecords>\n</OAI-PMH>\n")
        << QByteArray("root element is <OAI-PMH> in the namespace "
                      "http://www.openarchives.org/OAI/2.0/: an OAI-PMH answer whose records are "
                      "all deleted ones, with no metadata");
    QTest::newRow("an SRU answer in Dublin Core")
        << (declaration
               + "<zs:searchRetrieveResponse xmlns:zs=\"http://www.loc.gov/zing/srw/\">"
                 "<zs:numberOfRecords>1</zs:numberOfRecords><zs:records><zs:record>"
                 "<zs:recordSchema>info:srw/schema/1/dc-v1.1</zs:recordSchema><zs:recordData>"
                 "<srw_dc:dc xmlns:srw_dc=\"info:srw/schema/1/dc-schema\" "
                 "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Nature</dc:title>"
                 "<dc:identifier>ISSN 0028-9605</dc:identifier></srw_dc:dc></zs:recordData>"
                 "</zs:record></zs:records></zs:searchRetrieveResponse>\n")
        << QByteArray("root element is <zs:searchRetrieveResponse> in the namespace "
                      "http://www.loc.gov/zing/srw/: an SRU answer whose records are not MARCXML");
    QTest::newRow("TurboMARC")
        << (declaration
               + "<collection xmlns=\"http://www.indexdata.com/turbomarc\">\n<r>"
                 "<l>00000cas a2200000 a 4500</l><c001>t1</c001><d022 i1=\"0\" i2=\" \">"
                 "<sa>0028-9605</sa></d022></r>\n</collection>\n")
        << QByteArray("TurboMARC, which yaz-marcdump -i turbomarc -o marcxml turns into MARCXML");
    QTest::newRow("MARC 21's namespace with a trailing slash")
        << (declaration
               + "<collection xmlns=\"http://www.loc.gov/MARC21/slim/\">\n<record>"
                 "<leader>00000cas a2200000 a 4500</leader><datafield tag=\"022\" ind1=\" \" "
                 "ind2=\" \"><subfield code=\"a\">0028-9605</subfield></datafield></record>\n"
                 "</collection>\n")
        << QByteArray("<record> elements in the namespace http://www.loc.gov/MARC21/slim/, not "
                      "MARC 21's http://www.loc.gov/MARC21/slim");
    // Its compressed data holds the bytes that end MARC fields and records.
    static const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0@\0\0\0@\x08\x02\0\0\0"
                              "%\x0b\xe6\x89\0\0\0\x1dIDATx\x9c\x1e\x1f\x1d\x1d\x1e";
    QTest::newRow("a PNG") << QByteArray(png, int(sizeof png - 1)) << QByteArray("a picture (PNG)");
    // Without its leader line first, MarcEdit's text is not told from the
    // input: --format mrk reads it.
    QTest::newRow("MarcEdit's .mrk without its leader line")
        << QByteArray("=001  t1\n=022  \\\\$a0028-9605\n\n")
        << QByteArray("MARC in MarcEdit's text form (.mrk), which --format mrk reads");
    QTest::newRow("a CSV file") << QByteArray("ISSN,Title\r\n0028-9605,Nature\r\n")
                                << QByteArray("a text file (its first line: ISSN,Title)");
}

void tst_MarcInput::noMarcRecord()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, found);

    const Run run = runOn(input);
    QCOMPARE(run.out, QByteArray(header));
    QVERIFY2(run.err.contains(": holds no MARC record; found instead: "), run.err.constData());
    QVERIFY2(run.err.contains(found), run.err.constData());
    QVERIFY2(run.err.endsWith("; 1 input not read\n"), run.err.constData());
    QCOMPARE(run.status, 2);
}

// The controlled series entries' $x decide the exit status, as 022 $a
// does; 490 $x, the series as transcribed from the piece, is checked but
// does not.
void tst_MarcInput::seriesDecideStatus_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<int>("status");

    const char *const controlled[] = { "440", "800", "810", "811", "830" };
    for (const char *tag : controlled)
        QTest::newRow(tag) << QByteArray(tag) << 1;
    QTest::newRow("490") << QByteArray("490") << 0;
}

void tst_MarcInput::seriesDecideStatus()
{
    QFETCH(QByteArray, tag);
    QFETCH(int, status);

    const Run run = runOn(isoRecord(QList<IsoField>() << IsoField { "001", "s1" }
                                                      << IsoField { "022",
                                                             "  \x1f"
                                                             "a0028-9604" }
                                                      << IsoField { tag,
                                                             "0 \x1f"
                                                             "aSeries\x1f"
                                                             "x0040-781" }));
    QCOMPARE(run.out,
        QByteArray(header) + "1\ts1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n1\ts1\t" + tag
            + "\tx\t0040-781\t0040-781X\tcompleted\tcheck character missing: it is X\n");
    QCOMPARE(run.status, status);
}

QTEST_MAIN(tst_MarcInput)
#include "tst_marcinput.moc"
