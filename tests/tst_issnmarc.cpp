// issn marc over MARC 21 records made at test time from MARCXML text, and
// converted to ISO 2709 (UTF-8 or MARC-8) by YAZ's own yaz-marcdump.
#include "handmaderecords.h"
#include "toolrun.h"

#include <qtcompat.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

namespace {

// Decodes as UTF-8, so a literal may hold bytes beyond ASCII. QLatin1String would turn each such
// byte into a character of its own.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The report's first line when one file is read. With several files the tests put "file\t" in
// front of it and a path in front of each row. The row texts leave it out, so a changed column is
// mended here and in the rows.
const char header[] = "record\t001\ttag\tsubfield\tvalue\tissn\toutcome\treason\n";

// A MARCXML collection of records, each given as its 001 and its data fields.
QByteArray collection(const QByteArray &records)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n"
        + records + "</collection>\n";
}

// The leader is that of a language serial, with a at position 9 for Unicode. Its record length and
// base address are zeros, which yaz-marcdump works out when it writes ISO 2709. The text must
// begin with the bare record tag of 8 bytes, as the SRU row cuts that tag off with mid(8).
QByteArray record(const char *controlNumber, const QByteArray &fields)
{
    return QByteArray("<record><leader>00000cas a2200000 a 4500</leader>"
                      "<controlfield tag=\"001\">")
        + controlNumber + "</controlfield>" + fields + "</record>\n";
}

// The second indicator is always blank. The first one matters for 023, where the tests give 0 for
// an ISSN-L cluster and 1 for an ISSN-H cluster. Subfields are concatenated in the order given,
// which the fix tests compare.
QByteArray field(const char *tag, const QByteArray &subfields, char indicator1 = ' ')
{
    return QByteArray("<datafield tag=\"") + tag + "\" ind1=\"" + indicator1 + "\" ind2=\" \">"
        + subfields + "</datafield>";
}

// The value goes in as it is, without escaping. A caller therefore writes an ampersand as an
// entity, and can pass character references for the reader to resolve.
QByteArray subfield(char code, const char *value)
{
    return QByteArray("<subfield code=\"") + code + "\">" + value + "</subfield>";
}

// A data field's bytes: blank indicators and one subfield.
QByteArray issnField(char code, const char *value)
{
    return QByteArray("  \x1f") + code + value;
}

} // namespace

// Each test writes its input under m_work, runs the tool through runTool and compares standard
// output, standard error and exit status. In the expected results 0 means nothing to mend, 1 a
// problem found and 2 something not read or refused. Qt Test finds the tests as private slots, so
// a test declared elsewhere in the class would not run.
class tst_IssnMarc : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot before the tests. When it skips or fails, none of them runs, so they
    // can count on yaz-marcdump and m_work being there.
    void initTestCase();
    // A slot whose name ends in _data is no test: it fills the table for the slot of the same name
    // without the ending, which then runs once for each row. The two names must change together.
    void report_data();
    void report();
    void unreadableRecordInTheMiddle();
    void emptyInput();
    void unopenableFileGoesOn();
    void realFiles_data();
    void realFiles();
    void findingsEnd_data();
    void findingsEnd();
    void severalFiles();
    void sameInAnyEncoding_data();
    void sameInAnyEncoding();
    void bytesNotOfTheDeclaredEncoding();
    void fixWritesMendedRecords_data();
    void fixWritesMendedRecords();
    void fixMendsByteForByte_data();
    void fixMendsByteForByte();
    void fixKeepsWhatIsRight_data();
    void fixKeepsWhatIsRight();
    void fixMendsDespiteLeaderDepartures();
    void fixSetsAsideRecordsNotReadWhole();
    void fixRefusesWhatWouldLoseData();

private:
    // path of the records in format: "marcxml", "iso2709" (UTF-8) or "marc8".
    QString write(const QByteArray &marcxml, const QString &format);
    // The records at path (in format) as yaz-marcdump prints them; false
    // when YAZ cannot read them.
    bool yazDump(const QString &path, const QString &format, QByteArray *dump);
    // A file named so of a good ISO 2709 record (one), its first 60 bytes
    // and the record again.
    QString cutBetweenTwoGood(const QString &name, QByteArray *one);

    // Set in initTestCase to the marc directory under the work directory. Files are not removed
    // after a test, so a failed row's input and output can be looked at.
    QDir m_work;
    // Shared by write and realFiles and never set back, so each written file gets a number of its
    // own within a run. Tests that write several files, such as the input and the expected output
    // of a fix, rely on it.
    int m_files = 0;
};

void tst_IssnMarc::initTestCase()
{
    // Asking for the version shows whether the program can be started at all. waitForFinished is
    // false when it cannot, and then the tests are skipped, not failed. The exit code is not
    // looked at, only that the program did not crash.
    QProcess probe;
    probe.start(QLatin1String("yaz-marcdump"), QStringList() << QLatin1String("-V"));
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit)
        ISSN_SKIP(
            "yaz-marcdump, which makes the ISO 2709 fixtures, is missing (Debian package yaz)");
    // mkpath succeeds when the directory is there already, so a second run works in the same
    // place. It must come before cd, which fails on a directory that does not exist and would
    // leave m_work one level too high.
    m_work = QDir(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    QVERIFY(m_work.mkpath(QLatin1String("marc")));
    m_work.cd(QLatin1String("marc"));
}

// Returns an empty path when a step fails, which callers test with QVERIFY. The bytes of the good
// record come back in one, from which the callers work out byte offsets and the expected output.
QString tst_IssnMarc::cutBetweenTwoGood(const QString &name, QByteArray *one)
{
    // The record is 67 bytes long: a leader of 24, a directory of two 12-byte entries and a
    // terminator, 17 bytes of fields and the record terminator.
    const QString good = write(collection(record("g1", field("022", subfield('a', "0028-9604")))),
        QString::fromLatin1("iso2709"));
    QFile in(good);
    if (good.isEmpty() || !in.open(QIODevice::ReadOnly))
        return QString();
    *one = in.readAll();
    const QString path = m_work.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // Of the 67 bytes, 60 end after the 0028 of the ISSN, so the piece has a whole leader and
    // directory but no record terminator. Its leader still declares 67, which would take in the
    // first 7 bytes of the good record after it.
    out.write(*one + one->left(60) + *one);
    // The file is closed as out goes out of scope, so the bytes are on disk before a caller hands
    // the path to the tool.
    return path;
}

// Gives yaz-marcdump's line format, one field to a line. No character set is asked for, so text
// from a MARC-8 file comes out in MARC-8 bytes and callers compare only fields in ASCII. Without
// -i the input is taken as ISO 2709. The dump is set only on success.
bool tst_IssnMarc::yazDump(const QString &path, const QString &format, QByteArray *dump)
{
    QProcess yaz;
    yaz.start(QLatin1String("yaz-marcdump"),
        QStringList() << (format == QLatin1String("marcxml")
                ? (QStringList() << u("-i") << u("marcxml"))
                : QStringList())
                      << path);
    // A crash, a time-out and a non-zero exit code all count as not readable. An exit code of 0
    // alone does not prove the record sound, so fixWritesMendedRecords also searches the dump for
    // YAZ's remarks.
    if (!yaz.waitForFinished(60000) || yaz.exitStatus() != QProcess::NormalExit
        || yaz.exitCode() != 0)
        return false;
    *dump = yaz.readAllStandardOutput();
    return true;
}

// Writes the MARCXML first, whatever the format, and has yaz-marcdump convert that file when ISO
// 2709 is wanted. An empty path means a failure, which callers should test before they run the
// tool. Any format other than marcxml and marc8 is written as UTF-8 ISO 2709.
QString tst_IssnMarc::write(const QByteArray &marcxml, const QString &format)
{
    const QString xml = m_work.filePath(QString::fromLatin1("records%1.xml").arg(++m_files));
    QFile file(xml);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(marcxml);
    // The file must be closed here, or yaz-marcdump could read it before the buffered bytes are
    // written.
    file.close();
    if (format == QLatin1String("marcxml"))
        return xml;
    QStringList arguments;
    arguments << QLatin1String("-i") << QLatin1String("marcxml") << QLatin1String("-o")
              << QLatin1String("marc");
    // The text is converted from UTF-8 to MARC-8, and -l 9=32 sets leader position 9 to character
    // 32, a space, which is how MARC 21 marks MARC-8. Without it the leader would go on saying
    // Unicode over MARC-8 bytes.
    if (format == QLatin1String("marc8"))
        arguments << QLatin1String("-f") << QLatin1String("utf-8") << QLatin1String("-t")
                  << QLatin1String("marc8") << QLatin1String("-l") << QLatin1String("9=32");
    arguments << xml;
    const QString mrc = xml + QLatin1String(".mrc");
    QProcess convert;
    // The redirection must be set before start, as QProcess does not apply it to a process that is
    // running. The records go straight to the file, so their bytes pass through no text handling
    // here.
    convert.setStandardOutputFile(mrc);
    convert.start(QLatin1String("yaz-marcdump"), arguments);
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return QString();
    return mrc;
}

// The columns are the MARCXML for write, its format, the options put between marc and the path,
// the rows expected after the header, and the exit status. A row must hold exactly one record,
// since report looks for "1 record, " in the summary.
void tst_IssnMarc::report_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<int>("status");

    const QByteArray valid
        = record("v1", field("022", subfield('a', "0028-9604") + subfield('l', "0028-9604")));
    // One line for each checked subfield, in the record's order: record number, 001, tag,
    // subfield, the text as read, the ISSN found, outcome and reason. A valid number without a
    // remark has an empty reason, hence the tab before the line's end.
    const QByteArray validRows = "1\tv1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
                                 "1\tv1\t022\tl\t0028-9604\t0028-9604\tvalid\t\n";
    const QStringList none;
    // The same record and rows in all three formats, as the report must not depend on how the
    // record was stored.
    for (int f = 0; f < 3; ++f) {
        const QString format = QString::fromLatin1(f == 0 ? "iso2709"
                : f == 1                                  ? "marcxml"
                                                          : "marc8");
        // newRow copies the name it is given, so a buffer that lives only for this turn of the
        // loop is enough.
        const QByteArray name = "valid, " + format.toLatin1();
        QTest::newRow(name.constData()) << collection(valid) << format << none << validRows << 0;
    }
    // The check character comes from the first seven digits with weights 8 down to 2. For 0028-960
    // the sum is 12 + 40 + 36 + 18 = 106, which leaves 7 when divided by 11, and 11 - 7 = 4. The 5
    // is therefore wrong, and a number that had to be corrected makes the status 1.
    QTest::newRow("mistyped") << collection(record("t1", field("022", subfield('a', "0028-9605"))))
                              << QString::fromLatin1("iso2709") << none
                              << QByteArray("1\tt1\t022\ta\t0028-9605\t0028-9604\tcorrected\twrong "
                                            "check character 5: expected 4\n")
                              << 1;
    // Seven digits are enough to work out the eighth character, 4 by the same sum of 106. The
    // outcome is completed, not corrected, but it counts as a problem all the same.
    QTest::newRow("missing check character")
        << collection(record("m1", field("022", subfield('a', "0028-960"))))
        << QString::fromLatin1("iso2709") << none
        << QByteArray(
               "1\tm1\t022\ta\t0028-960\t0028-9604\tcompleted\tcheck character missing: it is 4\n")
        << 1;
    // $y and $z hold numbers known to be wrong or cancelled: no problem, unless malformed.
    QTest::newRow("incorrect and cancelled")
        << collection(record("c1",
               field("022",
                   subfield('a', "0028-9604") + subfield('y', "0028-9605")
                       + subfield('z', "2434-561X") + subfield('m', "12"))))
        << QString::fromLatin1("iso2709") << none
        << QByteArray(
               "1\tc1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
               "1\tc1\t022\ty\t0028-9605\t0028-9604\tcorrected\tincorrect ISSN (022 $y), "
               "recorded as wrong; wrong check character 5: expected 4\n"
               "1\tc1\t022\tz\t2434-561X\t2434-561X\tvalid\tcancelled ISSN (022 $z)\n"
               "1\tc1\t022\tm\t12\t\tnone\tcancelled ISSN-L (022 $m); too few digits: 2 of 8\n")
        << 0;
    // Converters' exports leave the leader out: the record is read as a
    // bibliographic one (it was skipped, and its linking entries unread).
    QTest::newRow("a MARCXML record without a leader")
        << collection("<record><controlfield tag=\"001\">n1</controlfield>"
               + field("776", subfield('x', "0028-9605")) + "</record>")
        << QString::fromLatin1("marcxml") << none
        << QByteArray("1\tn1\t776\tx\t0028-9605\t0028-9604\tcorrected\twrong check character 5: "
                      "expected 4\n")
        << 1;
    // Character references, hexadecimal and decimal, are the characters.
    QTest::newRow("character references in MARCXML")
        << collection(record("e1",
               field("022", subfield('a', "&#x30;028-9604") + subfield('l', "&#48;028-9604"))))
        << QString::fromLatin1("marcxml") << none
        << QByteArray("1\te1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
                      "1\te1\t022\tl\t0028-9604\t0028-9604\tvalid\t\n")
        << 0;
    // The $y row goes although its outcome is corrected, because a number recorded as wrong is no
    // problem. The $m row stays, since two digits are too few for any ISSN. It does not change the
    // exit status, which is still 0.
    QTest::newRow("only the problems")
        << collection(record("c1",
               field("022",
                   subfield('a', "0028-9604") + subfield('y', "0028-9605") + subfield('m', "12"))))
        << QString::fromLatin1("iso2709") << (QStringList() << QLatin1String("--only-problems"))
        << QByteArray(
               "1\tc1\t022\tm\t12\t\tnone\tcancelled ISSN-L (022 $m); too few digits: 2 of 8\n")
        << 0;
    // 245 $a holds a mistyped ISSN but is no place for one, so it gets no row. For 0040-781 the
    // sum is 24 + 28 + 24 + 2 = 78, which leaves 1 by 11; the check value is then 10, written X.
    // The status of 1 comes from the cleaned 780 $x, as a 490 alone does not decide it.
    QTest::newRow("linking entries and series")
        << collection(record("l1",
               field("490", subfield('a', "Series") + subfield('x', "0040-781"))
                   + field("776", subfield('t', "Online") + subfield('x', "2163-0275"))
                   + field("780", subfield('x', "ISSN 0140-6736"))
                   + field("245", subfield('a', "0028-9605"))))
        << QString::fromLatin1("marcxml") << none
        << QByteArray(
               "1\tl1\t490\tx\t0040-781\t0040-781X\tcompleted\tcheck character missing: it is X\n"
               "1\tl1\t776\tx\t2163-0275\t2163-0275\tvalid\t\n"
               "1\tl1\t780\tx\tISSN 0140-6736\t0140-6736\tcleaned\t'ISSN' at position 1 "
               "cannot be in an ISSN\n")
        << 1;
    // The ends of the linking entries' range, 760 and 787, both checked.
    QTest::newRow("linking entries 760 and 787")
        << collection(record("r1",
               field("760", subfield('x', "0028-9605")) + field("787", subfield('x', "0028-960"))
                   + field("759", subfield('x', "0028-9605"))
                   + field("788", subfield('x', "0028-9605"))))
        << QString::fromLatin1("iso2709") << none
        << QByteArray("1\tr1\t760\tx\t0028-9605\t0028-9604\tcorrected\twrong check character 5: "
                      "expected 4\n"
                      "1\tr1\t787\tx\t0028-960\t0028-9604\tcompleted\tcheck character missing: "
                      "it is 4\n")
        << 1;
    // The same 490 $x as in the row with linking entries, here alone, is reported but leaves the
    // status at 0. This does not hold for every series tag: the row with 440 to 830 in
    // realFiles_data ends in 1 although its two 490s are valid.
    QTest::newRow("a series' ISSN does not decide the status")
        << collection(record("s1", field("490", subfield('x', "0040-781"))))
        << QString::fromLatin1("marc8") << none
        << QByteArray(
               "1\ts1\t490\tx\t0040-781\t0040-781X\tcompleted\tcheck character missing: it is X\n")
        << 0;
    // The accent makes the conversion to MARC-8 change bytes before the 022, so the reader has to
    // find the field by its directory entry. A small x as check character is accepted as valid and
    // given as X in the ISSN column.
    QTest::newRow("MARC-8 record with accents")
        << collection(record("e1",
               field("245", subfield('a', "Revue d'\xc3\xa9tudes"))
                   + field("022", subfield('a', "2434-561x"))))
        << QString::fromLatin1("marc8") << none
        << QByteArray("1\te1\t022\ta\t2434-561x\t2434-561X\tvalid\t\n") << 0;

    // What the register's table finds in records whose ISSNs are all valid.
    const QStringList table = QStringList()
        << QLatin1String("--table") << QLatin1String(ISSN_TABLE_DIR "/20261218.ISSN-to-ISSN-L.TXT");
    // In the table 1476-4687 belongs to the ISSN-L 0028-0836, and 0140-6736 is its own. Each
    // number is valid in itself, so the outcomes stay valid, the findings stand in the reason
    // column and the exit status is 0. The 776 is expected to share the record's ISSN-L and the
    // 780 to have another, so the same comparison is read the opposite way for the two.
    QTest::newRow("register: an ISSN-L that is not, mis-linked forms and titles")
        << collection(record("n1",
               field("022", subfield('a', "1476-4687") + subfield('l', "1476-4687"))
                   + field("776", subfield('x', "0140-6736"))
                   + field("780", subfield('x', "0028-0836"))))
        << QString::fromLatin1("iso2709") << table
        << QByteArray("1\tn1\t022\ta\t1476-4687\t1476-4687\tvalid\t\n"
                      "1\tn1\t022\tl\t1476-4687\t1476-4687\tvalid\tnot the register's ISSN-L of "
                      "022 $a, which is 0028-0836\n"
                      "1\tn1\t776\tx\t0140-6736\t0140-6736\tvalid\tanother physical form under "
                      "another ISSN-L (0140-6736, the record's 0028-0836)\n"
                      "1\tn1\t780\tx\t0028-0836\t0028-0836\tvalid\tan earlier or later title "
                      "under the record's own ISSN-L 0028-0836: a mis-linked title?\n")
        << 0;
    // Valid says only that the check character is right, and a number missing from the register
    // keeps that outcome. With no ISSN-L known for the record's 022 $a, the 776 gets no remark.
    QTest::newRow("register: an unregistered ISSN")
        << collection(record("u1",
               field("022", subfield('a', "2434-561X")) + field("776", subfield('x', "0140-6736"))))
        << QString::fromLatin1("marcxml") << table
        << QByteArray("1\tu1\t022\ta\t2434-561X\t2434-561X\tvalid\tunregistered: the register "
                      "does not hold it\n"
                      "1\tu1\t776\tx\t0140-6736\t0140-6736\tvalid\t\n")
        << 0;
    // 023, the cluster ISSN: $y and $z are known to be wrong, $a decides the
    // status; an ISSN-L cluster's (first indicator 0) is the register's
    // ISSN-L of 022 $a, an ISSN-H cluster's is not compared.
    const QByteArray clusters = record("c1",
        field("022", subfield('a', "0028-0836"))
            + field("023",
                subfield('a', "0028-0836") + subfield('y', "0028-0837")
                    + subfield('z', "1476-4687"),
                '0')
            + field("023", subfield('a', "1476-468"), '1'));
    // The rows for 023 alone, as they are the same with and without the table; only the 022 row
    // before them differs. For 0028-083 the sum is 82, which leaves 5 by 11, so 6 is expected. For
    // 1476-468 it is 158, which leaves 4, so 7 is.
    const QByteArray clusterRows
        = "1\tc1\t023\ta\t0028-0836\t0028-0836\tvalid\t\n"
          "1\tc1\t023\ty\t0028-0837\t0028-0836\tcorrected\tincorrect cluster ISSN (023 $y), "
          "recorded as wrong; wrong check character 7: expected 6\n"
          "1\tc1\t023\tz\t1476-4687\t1476-4687\tvalid\tcancelled cluster ISSN (023 $z)\n"
          "1\tc1\t023\ta\t1476-468\t1476-4687\tcompleted\tcheck character missing: it is 7\n";
    // The status of 1 comes from the second 023, whose $a lacks its check character. The wrong
    // number in the first one's $y does not count, as it is recorded as wrong.
    QTest::newRow("023 cluster ISSNs")
        << collection(clusters) << QString::fromLatin1("iso2709") << none
        << "1\tc1\t022\ta\t0028-0836\t0028-0836\tvalid\t\n" + clusterRows << 1;
    // Only the 022 row gains a remark. The first 023 agrees with the register's 0028-0836. The
    // second, with first indicator 1, holds a number whose ISSN-L is another and is passed over.
    QTest::newRow("register: 023 of an ISSN-L cluster agrees")
        << collection(clusters) << QString::fromLatin1("marcxml") << table
        << "1\tc1\t022\ta\t0028-0836\t0028-0836\tvalid\tno 022 $l; the register's ISSN-L is "
           "0028-0836\n"
            + clusterRows
        << 1;
    // The 023 repeats the 022 $a, which is not its own ISSN-L, so the comparison gives the same
    // words as for a wrong 022 $l. It is a remark on a valid number and leaves the status at 0.
    QTest::newRow("register: 023 of an ISSN-L cluster that is not")
        << collection(record("c2",
               field("022", subfield('a', "1476-4687"))
                   + field("023", subfield('a', "1476-4687"), '0')))
        << QString::fromLatin1("iso2709") << table
        << QByteArray("1\tc2\t022\ta\t1476-4687\t1476-4687\tvalid\tno 022 $l; the register's "
                      "ISSN-L is 0028-0836\n"
                      "1\tc2\t023\ta\t1476-4687\t1476-4687\tvalid\tnot the register's ISSN-L of "
                      "022 $a, which is 0028-0836\n")
        << 0;
    // Here 0140-6736 is its own ISSN-L, and the remark is made even so, because the 022 lacks a
    // $l. The 776 belongs to the same ISSN-L, as another form of the same serial should, and its
    // reason stays empty.
    QTest::newRow("register: no 022 $l, said as information")
        << collection(record("l1",
               field("022", subfield('a', "0140-6736")) + field("776", subfield('x', "1474-547X"))))
        << QString::fromLatin1("marcxml") << table
        << QByteArray("1\tl1\t022\ta\t0140-6736\t0140-6736\tvalid\tno 022 $l; the register's "
                      "ISSN-L is 0140-6736\n"
                      "1\tl1\t776\tx\t1474-547X\t1474-547X\tvalid\t\n")
        << 0;
}

void tst_IssnMarc::report()
{
    QFETCH(QByteArray, records);
    QFETCH(QString, format);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, rows);
    QFETCH(int, status);

    // write gives an empty path when the fixture could not be made. Testing it first keeps a
    // failed conversion from showing up as wrong rows.
    const QString path = write(records, format);
    QVERIFY(!path.isEmpty());
    const Run run = runTool(QStringList() << QLatin1String("marc") << options << path);
    QCOMPARE(run.out, QByteArray(header) + rows);
    QCOMPARE(run.status, status);
    // The summary goes to standard error, apart from the rows. The comma after the word also
    // proves the singular, as "1 records" would not match.
    QVERIFY2(run.err.contains("issn marc: 1 record, "), run.err.constData());
}

// A record cut short between two good ones: named with its number and byte
// offset, and the run goes on with the next.
void tst_IssnMarc::unreadableRecordInTheMiddle()
{
    QByteArray one;
    const QString path = cutBetweenTwoGood(QLatin1String("cut.mrc"), &one);
    QVERIFY(!path.isEmpty());

    const Run run = runTool(QStringList() << QLatin1String("marc") << path);
    // The cut piece takes number 2 although it has no row, so the last record is 3. To reach it
    // the reader must not trust the piece's declared length of 67, which runs on into the next
    // record.
    QCOMPARE(run.out,
        QByteArray(header)
            + "1\tg1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
              "3\tg1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n");
    QCOMPARE(run.status, 2);
    // The piece begins where the first good record ends, so its offset is that record's length.
    // Offsets count from 0.
    const QByteArray named
        = QByteArray("record 2 (byte offset ") + QByteArray::number(one.size()) + "): cut short";
    QVERIFY2(run.err.contains(named), run.err.constData());
    QVERIFY2(
        run.err.contains("issn marc: 3 records, 2 subfields checked, 2 valid; problems: 0 cleaned, "
                         "0 completed, 0 corrected, 0 none; 1 record not read whole\n"),
        run.err.constData());
}

// A file of no bytes is no error: the header is still printed and the status is 0. Standard error
// is compared whole, which also proves that the summary leaves out the parts on records not read
// when there are none.
void tst_IssnMarc::emptyInput()
{
    const QString path = m_work.filePath(QLatin1String("empty.mrc"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    const Run run = runTool(QStringList() << QLatin1String("marc") << path);
    QCOMPARE(run.out, QByteArray(header));
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err,
        QByteArray("issn marc: 0 records, 0 subfields checked, 0 valid; problems: 0 "
                   "cleaned, 0 completed, 0 corrected, 0 none\n"));
}

// A file that cannot be opened is named, the next is read, and the exit
// status says the run did not read everything.
void tst_IssnMarc::unopenableFileGoesOn()
{
    const QString good = write(collection(record("g1", field("022", subfield('a', "0028-9604")))),
        QString::fromLatin1("marcxml"));
    const QString missing = m_work.filePath(QLatin1String("missing.mrc"));
    const Run run = runTool(QStringList() << QLatin1String("marc") << missing << good);
    // The file column depends on how many files were named, not on how many could be read, so it
    // is there with one file's rows.
    QCOMPARE(run.out,
        "file\t" + QByteArray(header) + good.toUtf8()
            + "\t1\tg1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n");
    // The status is 2 although the one record read is valid: something left unread outweighs a
    // clean result for the rest.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.startsWith(
                 "issn marc: cannot read '" + missing.toUtf8() + "': No such file or directory\n"),
        run.err.constData());
    // The summary counts the missing file in a part of its own, so a reader of the last line alone
    // learns that the run was not complete.
    QVERIFY2(run.err.endsWith("; 1 input not read\n"), run.err.constData());
}

// Files as library systems and SRU or OAI-PMH servers write them, each row
// a way records were once lost: the bytes, the rows, what is said, the
// exit status.
void tst_IssnMarc::realFiles_data()
{
    // The input is given as bytes and written without any conversion. The rows are those after the
    // header. An empty said is found in any text, so such a row tests nothing about standard
    // error.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QByteArray>("said"); // a part of standard error, or empty
    QTest::addColumn<int>("status");

    const QByteArray slim = "http://www.loc.gov/MARC21/slim";
    const QByteArray one = record("t1", field("022", subfield('a', "0028-9604")));
    const QByteArray two = record("t2", field("022", subfield('a', "0028-9605")));
    const QByteArray three = record("t3", field("022", subfield('a', "2434-561x")));
    // Expected by the rows with records t1 to t3 one after another. The SRU row cuts it before the
    // third line, as its answer holds two records.
    const QByteArray rows = "1\tt1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
                            "2\tt2\t022\ta\t0028-9605\t0028-9604\tcorrected\twrong check "
                            "character 5: expected 4\n"
                            "3\tt3\t022\ta\t2434-561x\t2434-561X\tvalid\t\n";
    QByteArray touching = one + two + three;
    // Takes out the line feeds between the records, so one record's end tag is directly followed
    // by the next one's start tag. The collection's own line feeds are put in afterwards.
    touching.replace("\n", "");
    QTest::newRow("MARCXML records that touch")
        << collection(touching) << rows << QByteArray() << 1;
    // Records of more than 4 KB, one after another with no collection.
    const QByteArray padding = field("500", subfield('a', QByteArray(5000, 'p').constData()));
    // There is no declaration, no namespace and more than one root element, which is not one
    // well-formed XML document. The records must be read all the same, each as if it stood alone.
    QTest::newRow("several roots, no collection")
        << (record("t1", padding + field("022", subfield('a', "0028-9604")))
               + record("t2", padding + field("022", subfield('a', "0028-9605")))
               + record("t3", padding + field("022", subfield('a', "2434-561x"))))
        << rows << QByteArray() << 1;
    // The first record declares the MARC namespace on its own start tag, which is why mid(8) takes
    // the plain tag off. The second uses a prefix. The zs:record elements around them have the
    // same local name but another namespace and are not counted, so the MARC records are 1 and 2.
    QTest::newRow("an SRU answer")
        << ("<?xml version=\"1.0\"?><zs:searchRetrieveResponse "
            "xmlns:zs=\"http://www.loc.gov/zing/srw/\"><zs:records><zs:record>"
            "<zs:recordSchema>marcxml</zs:recordSchema><zs:recordData><record xmlns=\""
               + slim + "\">" + one.mid(8)
               + "</zs:recordData></zs:record><zs:record><zs:recordData>"
               + "<marc:record xmlns:marc=\"" + slim + "\"><marc:leader>00000cas a2200000 a "
               + "4500</marc:leader><marc:controlfield tag=\"001\">t2</marc:controlfield>"
               + "<marc:datafield tag=\"022\" ind1=\" \" ind2=\" \"><marc:subfield code=\"a\">"
               + "0028-9605</marc:subfield></marc:datafield></marc:record></zs:recordData>"
               + "</zs:record></zs:records></zs:searchRetrieveResponse>\n")
        << QByteArray(rows).left(rows.indexOf("3\tt3")) << QByteArray() << 1;
    // The outer record element belongs to OAI-PMH and holds the MARC record inside its metadata.
    // Taken by its local name it would be counted first; the expected record number 1 shows that
    // only the inner one is.
    QTest::newRow("an OAI-PMH answer")
        << ("<OAI-PMH xmlns=\"http://www.openarchives.org/OAI/2.0/\"><ListRecords><record>"
            "<header><identifier>oai:x:1</identifier></header><metadata><marc:collection "
            "xmlns:marc=\""
               + slim + "\"><marc:record><marc:leader>00000cas a2200000 a 4500</marc:leader>"
               + "<marc:controlfield tag=\"001\">t1</marc:controlfield><marc:datafield tag=\"022\" "
               + "ind1=\" \" ind2=\" \"><marc:subfield code=\"a\">0028-9604</marc:subfield>"
               + "</marc:datafield></marc:record></marc:collection></metadata></record>"
               + "</ListRecords></OAI-PMH>")
        << QByteArray("1\tt1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n") << QByteArray() << 0;
    // The two lines before the records are 91 bytes and the first record is 190, which gives the
    // offset 281 in the message. The bad record is the fourth line. It keeps its number, so the
    // good record after it is 3.
    QTest::newRow("a malformed MARCXML record between two good ones")
        << collection(one
               + "<record><leader>00000cas a2200000 a 4500</leader><datafield tag=\"022\" "
                 "ind1=\" \" ind2=\" \"><subfield code=\"a\">0028-9605</datafield></record>\n"
               + three)
        << QByteArray("1\tt1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
                      "3\tt3\t022\ta\t2434-561x\t2434-561X\tvalid\t\n")
        << QByteArray(
               ", record 2 (byte offset 281, line 4): not well-formed XML (</datafield> closes "
               "<subfield>); going on")
        << 2;

    // ISO 2709 by hand.
    const QByteArray good = isoRecord(QList<IsoField>()
        << IsoField { "001", "i1" } << IsoField { "022", issnField('a', "0028-9604") });
    // The 022 has to be found through its own directory entry, whatever the field before it ends
    // with. The text is split after the delimiter because a hexadecimal escape takes in every
    // digit that follows, and the a of aTitle is one.
    QTest::newRow("a field without its terminator does not eat the next")
        << isoRecord(QList<IsoField>() << IsoField { "001", "i1" }
                                       << IsoField { "245",
                                              "00\x1f"
                                              "aTitle\x1e\x1e" }
                                       << IsoField { "022", issnField('a', "0028-9605") })
        << QByteArray("1\ti1\t022\ta\t0028-9605\t0028-9604\tcorrected\twrong check character 5: "
                      "expected 4\n")
        << QByteArray() << 1;
    QByteArray outside = good;
    // A directory entry is a tag of 3, a length of 4 and a start of 5 digits. The second entry
    // begins at 24 + 12, and its length 3 bytes on, at byte 39.
    outside.replace(24 + 12 + 3, 4, "0900"); // 022's length, far past the record's end
    // The message can name 001 i1, as that field comes before the damaged entry. The record length
    // in the leader is still right, so the next record is found and read as number 2.
    QTest::newRow("a directory entry pointing outside the record")
        << (outside + good) << QByteArray("2\ti1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n")
        << QByteArray("record 1 (byte offset 0, 001 i1): damaged (the directory entry for 022 "
                      "points outside the record)")
        << 2;
    QByteArray empty = good;
    // The same four digits as in the case before. Even an empty field has its terminator, so a
    // length of 0 cannot be right and gets the same words as one that is too great.
    empty.replace(24 + 12 + 3, 4, "0000"); // 022's length: none at all
    QTest::newRow("a directory entry of length 0")
        << (empty + good) << QByteArray("2\ti1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n")
        << QByteArray("record 1 (byte offset 0, 001 i1): damaged (the directory entry for 022 "
                      "points outside the record)")
        << 2;
    QByteArray base = good;
    // The base address is at bytes 12 to 16 of the leader. Its right value here is 24 + 2 * 12 + 1
    // = 49. The record is 67 bytes in all, so 99 is past its end too, and the field data can be
    // found only by looking for the directory's own end.
    base.replace(12, 5, "00099"); // a base address past the directory's end
    QTest::newRow("a base address that is not the directory's end")
        << base << QByteArray("1\ti1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n")
        << QByteArray("the leader's base address 00099 is not where the directory ends") << 0;
    // UTF-8 text under a length counted in characters (one fewer for é).
    QByteArray counted = isoRecord(QList<IsoField>()
        << IsoField { "001", "caf\xc3\xa9" } << IsoField { "022", issnField('a', "0028-9604") });
    // The é takes two bytes in UTF-8, so the count in characters is one less than the size in
    // bytes: 69 for a record of 70. The leader wants five digits, hence the zeros in front. The
    // declared end falls just before the record terminator.
    counted.replace(0, 5, QByteArray::number(counted.size() - 1).rightJustified(5, '0'));
    QTest::newRow("a record length counted in characters")
        << (counted + good)
        << QByteArray("1\tcaf\xc3\xa9\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
                      "2\ti1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n")
        << QByteArray("does not end on its record terminator") << 0;
    // The same departure in every record: the first ten named, all counted.
    QByteArray twelve, twelveRows;
    // Twelve records are more than the ten that are named, so both the line on further records and
    // the full count appear. Each copy has the same bytes, and only the record number in its row
    // differs.
    for (int i = 1; i <= 12; ++i) {
        twelve += counted;
        twelveRows
            += QByteArray::number(i) + "\tcaf\xc3\xa9\t022\ta\t0028-9604\t0028-9604\tvalid\t\n";
    }
    QTest::newRow("a departure in every record")
        << twelve << twelveRows
        << QByteArray(
               "(further records' departures are only counted)\nissn marc: 12 records, 12 "
               "subfields checked, 12 valid; problems: 0 cleaned, 0 completed, 0 corrected, 0 "
               "none; 12 records read despite departures from the format\n")
        << 0;
    // The stray bytes are two terminators, three NULs and one Ctrl-Z, six in all. The NULs are
    // made with a count, because a literal would end at the first of them. They do not count as
    // records, so the second good one is number 2.
    QTest::newRow("Ctrl-Z, NULs and extra terminators between records")
        << (good + "\x1d\x1d" + QByteArray(3, '\0') + good + "\x1a")
        << QByteArray("1\ti1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
                      "2\ti1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n")
        << QByteArray("; 6 stray bytes between records skipped") << 0;
    // xmllint rejects it; read without a word, its bytes became U+FFFD.
    QTest::newRow("MARCXML that is not UTF-8 and declares nothing else")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n"
               "<record><leader>00000cas a2200000 a 4500</leader>\n"
               "<datafield tag=\"245\" ind1=\" \" ind2=\" \"><subfield code=\"a\">Caf\xe9"
               "</subfield></datafield><datafield tag=\"022\" ind1=\" \" ind2=\" \">"
               "<subfield code=\"a\">0028-9604</subfield></datafield></record>\n</collection>\n")
        << QByteArray("1\t\t022\ta\t0028-9604\t0028-9604\tvalid\t\n")
        << QByteArray("not UTF-8 at line 4, and the document declares no other encoding") << 0;
    // The three bytes of the mark stand where the reader expects the first digits of the record
    // length. They must be passed over before the leader is read, or every position in the first
    // record would be off by three.
    QTest::newRow("a UTF-8 byte order mark before the first record")
        << ("\xef\xbb\xbf" + good + good)
        << QByteArray("1\ti1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
                      "2\ti1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n")
        << QByteArray("a UTF-8 byte order mark before the first record, skipped\n") << 0;
    // Every column escaped alike: a line feed in a damaged directory's tag
    // split the row, a backslash in a reason came out raw. The fields
    // before the damaged entry are read, none after it.
    QByteArray lineFeedTag = isoRecord(QList<IsoField>()
        << IsoField { "001", "i1" } << IsoField { "022", issnField('a', "0028\\9605") }
        << IsoField { "0\n2", issnField('a', "0028-9604") });
    // The third directory entry begins after the leader and two entries, and its length 3 bytes
    // later, at byte 51.
    lineFeedTag.replace(24 + 2 * 12 + 3, 4, "0900");
    // The report writes a line feed as a backslash and n and a backslash as two, and the literals
    // here double each backslash once more. The field before the damage still gives its row, with
    // the damage as the first part of its reason.
    QTest::newRow("a line feed in a tag and a backslash in a reason")
        << lineFeedTag
        << QByteArray(
               "1\ti1\t022\ta\t0028\\\\9605\t\tnone\trecord damaged: the directory entry "
               "for 0\\n2 points outside the record; '\\\\' (U+005C) at position 5 cannot be "
               "in an ISSN; wrong check character 5: expected 4\n")
        << QByteArray("damaged (the directory entry for 0\\n2 points outside the record)") << 2;
    // The blank passed last is leader position 9, MARC-8. Decoded as that, the bytes of é would
    // give other characters in the 001 column, so the bytes themselves decide, and the difference
    // is told.
    QTest::newRow("UTF-8 under a MARC-8 leader")
        << isoRecord(QList<IsoField>() << IsoField { "001", "\xc3\xa9t\xc3\xa9" }
                                       << IsoField { "022", issnField('a', "0028-9604") },
               'a', ' ')
        << QByteArray("1\t\xc3\xa9t\xc3\xa9\t022\ta\t0028-9604\t0028-9604\tvalid\t\n")
        << QByteArray("the leader says MARC-8, the bytes are UTF-8: read as UTF-8") << 0;
    // MARC 21 has 2 indicators and a subfield code length of 2, the delimiter and the code.
    // Reading by the leader's 0 and 7 would not find the ISSN in this field. The record has no
    // 001, so that column is empty.
    QTest::newRow("a leader with other indicator and subfield code counts")
        << isoRecord(
               QList<IsoField>() << IsoField { "022", issnField('a', "0028-9604") }, 'a', 'a', "07")
        << QByteArray("1\t\t022\ta\t0028-9604\t0028-9604\tvalid\t\n")
        << QByteArray("indicator count of 0 and a subfield code length of 7; read as MARC 21's")
        << 0;
    // A semicolon or full stop that closes a series statement is dropped and the number stays
    // valid, with a remark. The wrong 800 $x and the incomplete 830 $x are the problems here that
    // can make the status 1, as the others are valid.
    QTest::newRow("series entries, and ISBD punctuation after a series' ISSN")
        << isoRecord(QList<IsoField>()
               << IsoField { "001", "s1" } << IsoField { "440", issnField('x', "0028-9604") }
               << IsoField { "490", issnField('x', "1798-7105 ;") }
               << IsoField { "490", issnField('x', "1798-7105 .") }
               << IsoField { "800", issnField('x', "0028-9605") }
               << IsoField { "810", issnField('x', "0028-9604") }
               << IsoField { "811", issnField('x', "0028-9604") }
               << IsoField { "830", issnField('x', "0028-960") })
        << QByteArray("1\ts1\t440\tx\t0028-9604\t0028-9604\tvalid\t\n"
                      "1\ts1\t490\tx\t1798-7105 ;\t1798-7105\tvalid\tISBD punctuation ';' after "
                      "the ISSN, dropped\n"
                      "1\ts1\t490\tx\t1798-7105 .\t1798-7105\tvalid\tISBD punctuation '.' after "
                      "the ISSN, dropped\n"
                      "1\ts1\t800\tx\t0028-9605\t0028-9604\tcorrected\twrong check character 5: "
                      "expected 4\n"
                      "1\ts1\t810\tx\t0028-9604\t0028-9604\tvalid\t\n"
                      "1\ts1\t811\tx\t0028-9604\t0028-9604\tvalid\t\n"
                      "1\ts1\t830\tx\t0028-960\t0028-9604\tcompleted\tcheck character missing: "
                      "it is 4\n")
        << QByteArray() << 1;
    // The z is the type of record in the leader, an authority record, where 776 has another use.
    // It is counted, so the good record after it is number 2, but it gives no row and its junk
    // does not change the status.
    QTest::newRow("an authority record's linking tags are not ISSNs")
        << (isoRecord(QList<IsoField>()
                    << IsoField { "001", "z1" } << IsoField { "776", issnField('x', "junk") },
                'z')
               + good)
        << QByteArray("2\ti1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n")
        << QByteArray("; 1 record not bibliographic (authority, holdings, ...), not checked") << 0;
}

void tst_IssnMarc::realFiles()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, said);
    QFETCH(int, status);

    // The name has no ending and no format is given on the command line, so the tool must tell the
    // format from the bytes. yaz-marcdump is kept out, as converting the input could change the
    // very bytes under test.
    const QString path = m_work.filePath(QString::fromLatin1("real%1").arg(++m_files));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(input);
    file.close();
    const Run run = runTool(QStringList() << QLatin1String("marc") << path);
    QCOMPARE(run.out, QByteArray(header) + rows);
    QVERIFY2(run.err.contains(said), run.err.constData());
    QCOMPARE(run.status, status);
}

// Inputs that once hung the reader or made it read past a buffer: each
// ends, with every record it can read named or reported.
void tst_IssnMarc::findingsEnd_data()
{
    // The inputs are files kept in the findings directory, named here without their path. The
    // status tells how far each can be read: 2 when something in it could not be, 1 when only the
    // ISSNs are at fault.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("<record> alone") << u("marcxml-hang-8-bytes.xml") << 2 << QStringList();
    QTest::newRow("a declaration, <record> and garbage")
        << u("marcxml-hang-74-bytes.xml") << 2 << QStringList();
    // Well formed but for a stray end tag, which is passed over.
    QTest::newRow("mismatched tags") << u("marcxml-hang-mismatched-tags.xml") << 1 << QStringList();
    // Its last record is cut short.
    QTest::newRow("MARCXML leader with odd counts")
        << u("marcxml-leader-overread.xml") << 2 << QStringList();
    // The same kind of leader as in the row before, in the other format, so the ISO 2709 reader is
    // tried too and not only the MARCXML one.
    QTest::newRow("ISO 2709 leader with odd counts")
        << u("iso2709-leader-overread.mrc") << 2 << QStringList();
    // Found by the MARC fuzz target: a '<' as the input's last byte read
    // one byte past the input. It holds no record, which is said.
    QTest::newRow("a lone '<'") << u("marcxml-lone-lt.xml") << 2 << QStringList();
    // Found by the MARC fuzz target: YAZ's MARC-8 decoder took more than
    // all of a value that ends inside an escape sequence.
    QTest::newRow("MARC-8 escape cut short at a value's end") << u(
        "iso2709-marc8-escape-cut.mrc") << 2 << (QStringList() << u("--format") << u("iso2709"));
    // A lone opening bracket as the last byte again, this time after bytes that are not XML, so
    // the reader arrives at it by another way.
    QTest::newRow("ISO 2709 records read as MARCXML, ending in '<'")
        << u("iso2709-then-lt.mrc") << 2 << QStringList();
}

void tst_IssnMarc::findingsEnd()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QStringList, options);

    const Run run = runTool(QStringList()
        << QLatin1String("marc") << options << QString::fromUtf8(ISSN_FINDINGS_DIR "/") + name);
    // The rows themselves are not compared, only that the run ended with the expected status and
    // printed its header first. A change in what is reported for these inputs does not fail here.
    QCOMPARE(run.status, status);
    QVERIFY(run.out.startsWith(header));
}

// Several files: a file column, record numbers per file, a summary for each
// and one for all.
void tst_IssnMarc::severalFiles()
{
    // The two files are of different formats, so the format must be found for each file and not
    // once for the run.
    const QString first = write(collection(record("a1", field("022", subfield('a', "0028-9604")))),
        QString::fromLatin1("marcxml"));
    const QString second = write(collection(record("b1", field("022", subfield('a', "0028-9605")))),
        QString::fromLatin1("iso2709"));
    const Run run = runTool(QStringList() << QLatin1String("marc") << first << second);
    // Both rows have record number 1, as the count starts again with each file. The paths are
    // those given on the command line, and the header is printed once.
    QCOMPARE(run.out,
        "file\t" + QByteArray(header) + first.toUtf8()
            + "\t1\ta1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n" + second.toUtf8()
            + "\t1\tb1\t022\ta\t0028-9605\t0028-9604\tcorrected\twrong check character 5: "
              "expected 4\n");
    // Standard error is compared whole: a line for each file with its path, then one without a
    // path that adds them up, 1 + 1 records and 1 + 0 valid.
    QCOMPARE(run.err,
        "issn marc: " + first.toUtf8()
            + ": 1 record, 1 subfield checked, 1 valid; problems: 0 cleaned, 0 completed, 0 "
              "corrected, 0 none\nissn marc: "
            + second.toUtf8()
            + ": 1 record, 1 subfield checked, 0 valid; problems: 0 cleaned, 0 completed, 1 "
              "corrected, 0 none\nissn marc: 2 records, 2 subfields checked, 1 valid; problems: 0 "
              "cleaned, 0 completed, 1 corrected, 0 none\n");
    // One problem in one of the files is enough for 1, although the other file is without any.
    QCOMPARE(run.status, 1);
}

// MARCXML declared in another encoding than UTF-8 is read by libxml2, UTF-8
// by the tool's own reader: both give the same rows for the same records.
void tst_IssnMarc::sameInAnyEncoding_data()
{
    QTest::addColumn<QByteArray>("records");

    // The accents must exist in ISO 8859-1, to which sameInAnyEncoding converts the text. The
    // literal is broken after the ç because the next letter, a, would be read as part of the
    // hexadecimal escape.
    const QByteArray accents = field("245",
        subfield('a',
            "Revue d'\xc3\xa9tudes fran\xc3\xa7"
            "aises"));
    // The values differ in kind: mistyped, valid, incomplete with punctuation, and with the word
    // ISSN in front. The two readers are thus compared over several outcomes and reasons, not on
    // valid numbers alone.
    QTest::newRow("ISSNs of every kind, accents") << collection(record("a1",
        accents + field("022", subfield('a', "0028-9605") + subfield('l', "0028-9604"))
            + field("023", subfield('a', "1476-4687"), '0')
            + field("490", subfield('x', "0040-781 ;"))
            + field("776", subfield('t', "En ligne") + subfield('x', "ISSN 2163-0275"))));
    // The references stand for a hyphen and a zero inside the numbers. A reader that left them as
    // text would find too few digits or foreign characters, and the two reports would differ.
    QTest::newRow("entities and character references") << collection(record("e1",
        field("022", subfield('a', "0028&#x2D;9604 (Print &amp; Online)"))
            + field("780", subfield('x', "&#48;140-6736"))));
    // The first record has z in its leader and is not checked, in spite of its 022. The second has
    // no leader and is read as bibliographic. It alone gives a row, and the test needs at least
    // one.
    QTest::newRow("a record of another kind, one without a leader")
        << collection(QByteArray("<record><leader>00000cz  a2200000n  4500</leader>"
                                 "<controlfield tag=\"001\">au1</controlfield>")
               + field("022", subfield('a', "0028-9604")) + field("776", subfield('x', "0028-9605"))
               + "</record>\n" + "<record><controlfield tag=\"001\">nl1</controlfield>"
               + field("776", subfield('x', "0028-9605")) + "</record>\n");
    // Written out in full because the helper functions use no prefix. The declaration must keep
    // its encoding in the same form as theirs, as the test replaces it by its text.
    QTest::newRow("a prefix for the MARC namespace")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<marc:collection xmlns:marc=\"http://www.loc.gov/MARC21/slim\">"
                      "<marc:record><marc:leader>00000cas a2200000 a 4500</marc:leader>"
                      "<marc:controlfield tag=\"001\">p1</marc:controlfield>"
                      "<marc:datafield tag=\"022\" ind1=\" \" ind2=\" \">"
                      "<marc:subfield code=\"a\">0028-960</marc:subfield></marc:datafield>"
                      "</marc:record></marc:collection>\n");
}

void tst_IssnMarc::sameInAnyEncoding()
{
    QFETCH(QByteArray, records);

    const QString utf8 = write(records, u("marcxml"));
    // Characters that ISO 8859-1 does not have would become question marks here, and the two
    // inputs would no longer hold the same records.
    QByteArray latin1 = QString::fromUtf8(records.constData(), records.size()).toLatin1();
    // The declaration must follow the bytes. The check after it makes sure that the text was
    // found, or the second file would be Latin-1 bytes under a UTF-8 name and go to the other
    // reader.
    latin1.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
    QVERIFY(latin1.contains("ISO-8859-1"));
    const QString other = write(latin1, u("marcxml"));
    const QStringList table = QStringList()
        << u("--table") << u(ISSN_TABLE_DIR "/20261218.ISSN-to-ISSN-L.TXT");
    const Run fromUtf8 = runTool(QStringList() << u("--quiet") << u("marc") << table << utf8);
    const Run fromOther = runTool(QStringList() << u("--quiet") << u("marc") << table << other);
    // The header is one line by itself, so more than one line means that at least one row was
    // reported. Without this, two runs that read nothing would compare as equal.
    QVERIFY(fromUtf8.out.count('\n') > 1);
    QCOMPARE(fromOther.out, fromUtf8.out);
    QCOMPARE(fromOther.status, fromUtf8.status);
}

// A record in bytes that are not of the encoding the document declares is
// named and not read, in the tool's words alone (libxml2 printed "I/O
// error : encoder error" of its own).
void tst_IssnMarc::bytesNotOfTheDeclaredEncoding()
{
    const QString path = m_work.filePath(QLatin1String("shift-jis.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes after the number are not valid Shift JIS, while all the others are ASCII and mean
    // the same in both encodings. Only the first record is spoilt, so the second must still be
    // reached.
    file.write("<?xml version=\"1.0\" encoding=\"SHIFT_JIS\"?>\n"
               "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">"
        + record("j1", field("022", subfield('a', "0028-9604 \xff\xfe\x80")))
        + record("j2", field("022", subfield('a', "0028-9604"))) + "</collection>\n");
    file.close();
    const Run run = runTool(QStringList() << u("marc") << path);
    QCOMPARE(run.out, QByteArray(header) + "2\tj2\t022\ta\t0028-9604\t0028-9604\tvalid\t\n");
    const QList<QByteArray> lines = run.err.trimmed().split('\n');
    // Each line has to carry the tool's own prefix. A message that the library printed by itself
    // would not, wherever in the output it came.
    for (const QByteArray &line : lines)
        QVERIFY2(line.startsWith("issn marc: "), run.err.constData());
    QVERIFY2(run.err.contains("record 1 (byte offset"), run.err.constData());
    // The good second record does not soften the status: one record was not read.
    QCOMPARE(run.status, 2);
}

// issn marc --fix OUT: the change report, OUT as the input but for the
// changes (compared as bytes, and read back by yaz-marcdump and by issn
// marc), in each format.
void tst_IssnMarc::fixWritesMendedRecords_data()
{
    // The changes are the rows of the first run's report, which has a header of its own. The
    // recheck is what a second run finds in the written file.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("changes"); // the report's rows
    QTest::addColumn<QByteArray>("recheck"); // issn marc --only-problems on OUT
    QTest::addColumn<QByteArray>("mended022"); // the mended 022 as yaz-marcdump prints it

    const QStringList none;
    // With --fix-correct: the 022 $a corrected, the old text kept in $y.
    const QByteArray correctedChanges
        = "2\tm2\t022\ta\t0028-0837\t0028-0836\tcorrected, the old text kept in $y: wrong check "
          "character 7: expected 6\n"
          "2\tm2\t022\tl\t2434561x\t2434-561X\twritten as ISSNs are printed\n"
          "2\tm2\t490\tx\t0040-781\t\tleft as is: completed 0040-781X: check character missing: "
          "it is X\n"
          "2\tm2\t780\tx\tISSN 0140-6736\t0140-6736\tcleaned: 'ISSN' at position 1 cannot be in "
          "an ISSN\n";
    // The 490 $x, which only 022 $a would be completed in.
    const QByteArray leftToMend = "2\tm2\t490\tx\t0040-781\t0040-781X\tcompleted\tcheck character "
                                  "missing: it is X\n";
    // Without --fix-correct the wrong 022 $a gets no new text, so its column after is empty and it
    // goes to $y. The other rows are the same in both reports: neither the $l nor the 780 $x needs
    // an option.
    const QByteArray movedChanges
        = "2\tm2\t022\ta\t0028-0837\t\tmoved to $y: correcting it may name another serial "
          "(--fix-correct asks for it): wrong check character 7: expected 6\n"
          "2\tm2\t022\tl\t2434561x\t2434-561X\twritten as ISSNs are printed\n"
          "2\tm2\t490\tx\t0040-781\t\tleft as is: completed 0040-781X: check character missing: "
          "it is X\n"
          "2\tm2\t780\tx\tISSN 0140-6736\t0140-6736\tcleaned: 'ISSN' at position 1 cannot be in "
          "an ISSN\n";
    // Moved: the code alone changes; corrected: the old text kept in a $y
    // right after the $a.
    const QByteArray moved022 = "022    $y 0028-0837 $l 2434-561X\n";
    // One space between elements and none at the end, as yaz-marcdump prints a field. The line's
    // end is part of the text, so another subfield after the $l would be noticed.
    const QByteArray corrected022 = "022    $a 0028-0836 $y 0028-0837 $l 2434-561X\n";
    // No options, so the wrong number is moved and not corrected. The 490 $x is left in every row
    // of this table, and each recheck therefore finds it.
    QTest::newRow("ISO 2709, UTF-8")
        << u("iso2709") << none << movedChanges << leftToMend << moved022;
    // --fix-complete is given here and the 490 $x is left all the same, which shows that the
    // option applies to 022 $a. In MARC-8 the accents of both records take other bytes than in
    // UTF-8, and the first record's must come through unchanged.
    QTest::newRow("ISO 2709, MARC-8, corrections asked for")
        << u("marc8") << (QStringList() << u("--fix-correct") << u("--fix-complete"))
        << correctedChanges << leftToMend << corrected022;
    QTest::newRow("MARCXML") << u("marcxml") << (QStringList() << u("--fix-correct"))
                             << correctedChanges << leftToMend << corrected022;
    QTest::newRow("MARCXML, moved")
        << u("marcxml") << none << movedChanges << leftToMend << moved022;
}

void tst_IssnMarc::fixWritesMendedRecords()
{
    QFETCH(QString, format);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, changes);
    QFETCH(QByteArray, recheck);
    QFETCH(QByteArray, mended022);

    const QByteArray untouched = record("m1",
        field("245", subfield('a', "Revue d'\xc3\xa9tudes"))
            + field("022", subfield('a', "0028-9604")));
    // The record mixes what is changed with what is not: a wrong 022 $a, a $l without hyphen, a
    // title with an accent and an entity, an incomplete 490 and a 780 with the word ISSN in front.
    const QByteArray mended = record("m2",
        field("022", subfield('a', "0028-0837") + subfield('l', "2434561x"))
            + field("245", subfield('a', "Caf\xc3\xa9 &amp; Co."))
            + field("490", subfield('a', "Series") + subfield('x', "0040-781"))
            + field("780", subfield('x', "ISSN 0140-6736")));
    const QString in = write(collection(untouched + mended), format);
    const QString out = in + QLatin1String(".fixed");
    Run run
        = runTool(QStringList() << u("--quiet") << u("marc") << options << u("--fix") << out << in);
    QCOMPARE(run.out, "record\t001\ttag\tsubfield\tbefore\tafter\twhy\n" + changes);
    // With --quiet nothing at all may come on standard error, so a summary or a warning would fail
    // the test.
    QCOMPARE(run.err, QByteArray());

    // The untouched record's bytes stand in OUT as they stood in the input.
    QFile inFile(in), outFile(out);
    QVERIFY(inFile.open(QIODevice::ReadOnly) && outFile.open(QIODevice::ReadOnly));
    const QByteArray before = inFile.readAll(), after = outFile.readAll();
    // Where the second record begins. In MARCXML it is the next record tag after the first
    // record's 001, in ISO 2709 the byte after the first record terminator. Everything before it,
    // the declaration and the collection tag included, must be the same in both files.
    const int second = format == QLatin1String("marcxml")
        ? before.indexOf("<record>", before.indexOf("m1"))
        : before.indexOf('\x1d') + 1;
    // Holds for both ways of searching: a failed search gives -1 for MARCXML and -1 + 1 = 0 for
    // ISO 2709, and neither is above 0. Otherwise the comparison would be of the wrong bytes, or
    // of none.
    QVERIFY(second > 0);
    QCOMPARE(after.left(second), before.left(second));

    // Read back: YAZ reads it, and what is left to mend is what fix leaves.
    QByteArray dump;
    QVERIFY(yazDump(out, format, &dump));
    QVERIFY2(dump.contains("780    $x 0140-6736"), dump.constData());
    QVERIFY2(dump.contains(mended022), dump.constData());
    // yaz-marcdump puts its remarks on a record's structure into the dump and can still end with
    // 0. Directory entries that do not match the fields would show up here as such remarks.
    QVERIFY2(!dump.contains("Separator") && !dump.contains("<!--"), dump.constData());
    run = runTool(QStringList() << u("marc") << u("--only-problems") << out);
    QCOMPARE(run.out, QByteArray(header) + recheck);
}

// Each kind of change: OUT is, byte for byte, the record as it should be
// (YAZ's writing of it for ISO 2709): a moved $a's code alone changed, a
// completed one's old text in a $y right after it, a split 022's new
// fields right after it with its indicators, the $l right after the $a;
// what is left is listed.
void tst_IssnMarc::fixMendsByteForByte_data()
{
    // The fields and the mended fields are both written through the same conversion, so the
    // expected file is what YAZ itself makes of the record as it should be. The options do not
    // include --fix and its path, which the test adds.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("fields"); // the record's data fields
    QTest::addColumn<QByteArray>("mended"); // and as OUT should hold them
    QTest::addColumn<QByteArray>("changes"); // the report's rows
    QTest::addColumn<QByteArray>("said"); // in the summary

    const QStringList split = QStringList() << u("--fix-split");
    const QStringList table = QStringList()
        << u("--table") << u(ISSN_TABLE_DIR "/20261218.ISSN-to-ISSN-L.TXT");
    // Built on the table's options, because the ISSN-L that --fix-link adds comes from the
    // register.
    const QStringList link = QStringList(table) << u("--fix-link");
    const char *const formats[] = { "iso2709", "marc8", "marcxml" };
    for (const char *format : formats) {
        // A field that is not to be changed, placed beside the 022. Its accent, entity and first
        // indicator 1 would show it if the record were written anew in another form.
        const QByteArray title = field("245", subfield('a', "Caf\xc3\xa9 &amp; Co."), '1');
        // Moving changes one byte, the code, and the $2 behind it stays where it is. The 780 $x
        // loses the 5 characters of "ISSN ", so in ISO 2709 its length and that of the record
        // change as well. Each is one change, two in all.
        QTest::newRow(QByteArray(format).append(": moved to $y, cleaned").constData())
            << u(format) << QStringList()
            << field("022", subfield('a', "0028-0837") + subfield('2', "1"), '0') + title
                + field("780", subfield('t', "Old") + subfield('x', "ISSN 0140-6736"), '0')
            << field("022", subfield('y', "0028-0837") + subfield('2', "1"), '0') + title
                + field("780", subfield('t', "Old") + subfield('x', "0140-6736"), '0')
            << QByteArray("1\ts1\t022\ta\t0028-0837\t\tmoved to $y: correcting it may name "
                          "another serial (--fix-correct asks for it): wrong check character 7: "
                          "expected 6\n"
                          "1\ts1\t780\tx\tISSN 0140-6736\t0140-6736\tcleaned: 'ISSN' at position "
                          "1 cannot be in an ISSN\n")
            << QByteArray("1 record mended (2 changes)");
        // The $y takes the old text with its qualifier and stands before the $2, not at the
        // field's end. The digits 0028-083 and the blank fill nine positions, so the qualifier is
        // reported at position 10.
        QTest::newRow(QByteArray(format).append(": completed, the old text in $y").constData())
            << u(format) << (QStringList() << u("--fix-complete"))
            << field("022", subfield('a', "0028-083 (Online)") + subfield('2', "1")) + title
            << field("022",
                   subfield('a', "0028-0836 (Online)") + subfield('y', "0028-083 (Online)")
                       + subfield('2', "1"))
                + title
            << QByteArray(
                   "1\ts1\t022\ta\t0028-083 (Online)\t0028-0836 (Online)\tcompleted, the "
                   "old text kept in $y: '(Online)' at position 10 cannot be in an ISSN; check "
                   "character missing: it is 6; the qualifier "
                   "'(Online)' kept\n")
            << QByteArray("1 record mended (1 change)");
        // The new field takes over the first indicator 0, but only the $a; the $2 stays with the
        // first field. The equals sign between the numbers goes. One row tells of the shortened
        // field and one of the new field, two changes.
        QTest::newRow(QByteArray(format).append(": split, qualifiers kept").constData())
            << u(format) << split
            << field("022",
                   subfield('a', "0028-0836 (print) = 1476-4687 (Online)") + subfield('2', "1"),
                   '0')
                + title
            << field("022", subfield('a', "0028-0836 (print)") + subfield('2', "1"), '0')
                + field("022", subfield('a', "1476-4687 (Online)"), '0') + title
            << QByteArray("1\ts1\t022\ta\t0028-0836 (print) = 1476-4687 (Online)\t0028-0836 "
                          "(print)\tsplit: each ISSN in an 022 of its own, 1 new after this one: "
                          "several numbers: 0028-0836, 1476-4687\n"
                          "1\ts1\t022\ta\t\t1476-4687 (Online)\tsplit from the 022 $a before: a "
                          "new 022 after its field\n")
            << QByteArray("1 record mended (2 changes)");
        // A comma and an ampersand join the numbers here, and the word ISSN stands before two of
        // them. Both go, while each qualifier stays with the number it follows. Three numbers make
        // one changed field and two new ones.
        QTest::newRow(
            QByteArray(format).append(": split, qualifiers kept whatever joins them").constData())
            << u(format) << split
            << field("022",
                   subfield('a',
                       "ISSN 0028-0836 (Print), ISSN 1476-4687 (Online) &amp; 0140-6736 (CD-ROM)"))
                + title
            << field("022", subfield('a', "0028-0836 (Print)"))
                + field("022", subfield('a', "1476-4687 (Online)"))
                + field("022", subfield('a', "0140-6736 (CD-ROM)")) + title
            << QByteArray(
                   "1\ts1\t022\ta\tISSN 0028-0836 (Print), ISSN 1476-4687 (Online) & 0140-6736 "
                   "(CD-ROM)\t0028-0836 (Print)\tsplit: each ISSN in an 022 of its own, 2 new "
                   "after this one: several numbers: 0028-0836, 1476-4687, 0140-6736\n"
                   "1\ts1\t022\ta\t\t1476-4687 (Online)\tsplit from the 022 $a before: a new 022 "
                   "after its field\n"
                   "1\ts1\t022\ta\t\t0140-6736 (CD-ROM)\tsplit from the 022 $a before: a new 022 "
                   "after its field\n")
            << QByteArray("1 record mended (3 changes)");
        // Of the four numbers 0028-0836 comes twice. It gets one field, so two new ones are made
        // and not three. The fields follow the order in which the numbers first appear.
        QTest::newRow(QByteArray(format).append(": split into three, one twice").constData())
            << u(format) << split
            << field("022", subfield('a', "ISSN 0028-0836, 1476-4687; 0028-0836; 0140-6736"))
                + title
            << field("022", subfield('a', "0028-0836")) + field("022", subfield('a', "1476-4687"))
                + field("022", subfield('a', "0140-6736")) + title
            << QByteArray("1\ts1\t022\ta\tISSN 0028-0836, 1476-4687; 0028-0836; "
                          "0140-6736\t0028-0836\tsplit: each ISSN in an 022 of its own, 2 new "
                          "after this one: several numbers: 0028-0836, 1476-4687, 0140-6736\n"
                          "1\ts1\t022\ta\t\t1476-4687\tsplit from the 022 $a before: a new 022 "
                          "after its field\n"
                          "1\ts1\t022\ta\t\t0140-6736\tsplit from the 022 $a before: a new 022 "
                          "after its field\n")
            << QByteArray("1 record mended (3 changes)");
        // The check character of 1476-468 is 7, so the second number is wrong and the whole $a is
        // left, the good number included. The report still has a row for it, although the count of
        // changes is 0 and the output equals the input.
        QTest::newRow(QByteArray(format).append(": no split of a wrong number").constData())
            << u(format) << split << field("022", subfield('a', "0028-0836 = 1476-4688")) + title
            << field("022", subfield('a', "0028-0836 = 1476-4688")) + title
            << QByteArray("1\ts1\t022\ta\t0028-0836 = 1476-4688\t\tseveral ISSNs in one $a: left "
                          "as is (not every number in it a valid ISSN written apart, which "
                          "--fix-split needs): several numbers: 0028-0836, 1476-4688\n")
            << QByteArray("0 records mended (0 changes)");
        // A number that is no ISSN stays where it was: split off it was lost.
        QTest::newRow(QByteArray(format).append(": no split past a number not an ISSN").constData())
            << u(format) << split
            << field("022", subfield('a', "0028-0836 = 1476-4687 = 0028-08366")) + title
            << field("022", subfield('a', "0028-0836 = 1476-4687 = 0028-08366")) + title
            << QByteArray("1\ts1\t022\ta\t0028-0836 = 1476-4687 = 0028-08366\t\tseveral ISSNs "
                          "in one $a: left as is (not every number in it a valid ISSN written "
                          "apart, which --fix-split needs): several numbers: 0028-0836, "
                          "1476-4687\n")
            << QByteArray("0 records mended (0 changes)");
        // A qualifier in French, its letter not ASCII, kept byte for byte
        // (in MARC-8 a combining mark, reported as read: e and U+0301).
        const QByteArray imprime
            = QByteArray(format) == "marc8" ? "(Imprime\xcc\x81)" : "(Imprim\xc3\xa9)";
        // The cleaned number goes from 8 to 9 characters by its hyphen, and the qualifier behind
        // it keeps its bytes. For MARC-8 the expected file has been through the same conversion,
        // so the mark's bytes are compared as YAZ writes them.
        QTest::newRow(QByteArray(format).append(": cleaned, (Imprim\xc3\xa9) kept").constData())
            << u(format) << QStringList()
            << field("022", subfield('a', "00280836 (Imprim\xc3\xa9)")) + title
            << field("022", subfield('a', "0028-0836 (Imprim\xc3\xa9)")) + title
            << "1\ts1\t022\ta\t00280836 " + imprime + "\t0028-0836 " + imprime + "\tcleaned: '"
                + imprime + "' at position 10 cannot be in an ISSN; the qualifier '" + imprime
                + "' kept\n"
            << QByteArray("1 record mended (1 change)");
        // The accented qualifier stays in the field that is changed and the plain one goes to the
        // new field, so the text is cut after a character that takes more than one byte.
        QTest::newRow(QByteArray(format).append(": split, (Imprim\xc3\xa9) kept").constData())
            << u(format) << split
            << field("022", subfield('a', "0028-0836 (Imprim\xc3\xa9) = 1476-4687 (En ligne)"))
                + title
            << field("022", subfield('a', "0028-0836 (Imprim\xc3\xa9)"))
                + field("022", subfield('a', "1476-4687 (En ligne)")) + title
            << "1\ts1\t022\ta\t0028-0836 " + imprime + " = 1476-4687 (En ligne)\t0028-0836 "
                + imprime
                + "\tsplit: each ISSN in an 022 of its own, 1 new after this one: several "
                  "numbers: 0028-0836, 1476-4687\n"
                  "1\ts1\t022\ta\t\t1476-4687 (En ligne)\tsplit from the 022 $a before: a new "
                  "022 after its field\n"
            << QByteArray("1 record mended (2 changes)");
        // Two changes meet in one field. The register is asked for the cleaned number 0028-0836,
        // while the row for the $l names the $a as it was before. The $l goes between the $a and
        // the $2.
        QTest::newRow(QByteArray(format).append(": $l added after a cleaned $a").constData())
            << u(format) << link
            << field("022", subfield('a', "00280836 (Print)") + subfield('2', "1")) + title
            << field("022",
                   subfield('a', "0028-0836 (Print)") + subfield('l', "0028-0836")
                       + subfield('2', "1"))
                + title
            << QByteArray(
                   "1\ts1\t022\ta\t00280836 (Print)\t0028-0836 (Print)\tcleaned: '(Print)' "
                   "at position 10 cannot be in an ISSN; no 022 $l; the register's ISSN-L is "
                   "0028-0836; the qualifier '(Print)' kept\n"
                   "1\ts1\t022\tl\t\t0028-0836\tadded from the register: the ISSN-L of 022 "
                   "$a 00280836 (Print)\n")
            << QByteArray("1 record mended (2 changes)");
        // Of two 022 fields with a valid $a, only the first gets a $l. It is the register's
        // 0140-6736 for 1474-547X and has nothing to do with the second field's number.
        QTest::newRow(QByteArray(format).append(": $l added to the record's own $a").constData())
            << u(format) << link
            << field("022", subfield('a', "1474-547X")) + field("022", subfield('a', "0028-0836"))
            << field("022", subfield('a', "1474-547X") + subfield('l', "0140-6736"))
                + field("022", subfield('a', "0028-0836"))
            << QByteArray("1\ts1\t022\tl\t\t0140-6736\tadded from the register: the ISSN-L of 022 "
                          "$a 1474-547X\n")
            << QByteArray("1 record mended (1 change)");
        // What the register contradicts is left, and listed.
        const QByteArray contradicted
            = field("022", subfield('a', "1476-4687") + subfield('l', "1476-4687"))
            + field("023", subfield('a', "1476-4687"), '0')
            + field("023", subfield('a', "1476-4687"), '1');
        // The record is expected back unchanged, even with --fix-link: a $l that is there is not
        // replaced. The second 023 has first indicator 1 and is not compared, so two rows are
        // listed and not three.
        QTest::newRow(
            QByteArray(format).append(": a $l and a 023 the register contradicts").constData())
            << u(format) << link << contradicted << contradicted
            << QByteArray("1\ts1\t022\tl\t1476-4687\t\tleft as is: not the register's ISSN-L of "
                          "022 $a, which is 0028-0836\n"
                          "1\ts1\t023\ta\t1476-4687\t\tleft as is: not the register's ISSN-L of "
                          "022 $a, which is 0028-0836\n")
            << QByteArray("0 records mended (0 changes)");
        // The table is given without --fix-link. The report has its header and no row, and the
        // lack is told in the summary alone.
        QTest::newRow(
            QByteArray(format).append(": a missing $l counted without --fix-link").constData())
            << u(format) << table << field("022", subfield('a', "0140-6736"))
            << field("022", subfield('a', "0140-6736")) << QByteArray()
            << QByteArray("0 records mended (0 changes); 1 record without the 022 $l the register "
                          "gives (--fix-link adds it)");
    }
}

void tst_IssnMarc::fixMendsByteForByte()
{
    QFETCH(QString, format);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, mended);
    QFETCH(QByteArray, changes);
    QFETCH(QByteArray, said);

    // write numbers its files, so the input and the expected output do not overwrite each other.
    // Both records have the 001 s1, which the expected rows name.
    const QString in = write(collection(record("s1", fields)), format);
    const QString expected = write(collection(record("s1", mended)), format);
    QVERIFY(!in.isEmpty() && !expected.isEmpty());
    const QString out = in + QLatin1String(".fixed");
    const Run run = runTool(QStringList() << u("marc") << options << u("--fix") << out << in);
    QCOMPARE(run.out, "record\t001\ttag\tsubfield\tbefore\tafter\twhy\n" + changes);
    QVERIFY2(run.err.contains(said), run.err.constData());
    QFile inFile(in), outFile(out), expectedFile(expected);
    QVERIFY(inFile.open(QIODevice::ReadOnly) && outFile.open(QIODevice::ReadOnly)
        && expectedFile.open(QIODevice::ReadOnly));
    // Kept in a variable because it is compared twice, and a second readAll on the same file would
    // give nothing.
    const QByteArray written = outFile.readAll();
    QCOMPARE(written, expectedFile.readAll());

    // From a pipe, the same.
    const QString piped = in + QLatin1String(".piped");
    // The hyphen names standard input, to which runTool passes the file's bytes; inFile has not
    // been read before, so these are all of them. A pipe cannot be gone back in, so the unchanged
    // parts must be copied without reading the input a second time.
    const Run fromPipe = runTool(
        QStringList() << u("marc") << options << u("--fix") << piped << u("-"), inFile.readAll());
    QCOMPARE(fromPipe.out, run.out);
    QFile pipedFile(piped);
    QVERIFY(pipedFile.open(QIODevice::ReadOnly));
    QCOMPARE(pipedFile.readAll(), written);
}

// What --fix must not make wrong: two valid ISSNs in one 022 $a stay there
// (moved to $y they were marked incorrect); a wrong $a whose text the field
// holds in $y already goes, rather than a second $y of the same text; a
// qualifier after a number stays as it was written (it was dropped as
// other text), entities and all.
void tst_IssnMarc::fixKeepsWhatIsRight_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("ISO 2709") << u("iso2709");
    QTest::newRow("MARCXML") << u("marcxml");
}

void tst_IssnMarc::fixKeepsWhatIsRight()
{
    QFETCH(QString, format);
    // Each of the three fields holds one of the cases. No fix option is given besides --fix
    // itself, so these are the changes and refusals that come without asking.
    const QString in = write(collection(record("k1",
                                 field("022", subfield('a', "0028-0836 = 1476-4687"))
                                     + field("022",
                                         subfield('a', "0028-0837") + subfield('y', "0028-0837")
                                             + subfield('l', "00280836 (Print &amp; Online)"))
                                     + field("776", subfield('x', "ISSN 1476-4687 (Online) ;")))),
        format);
    const QString out = in + QLatin1String(".fixed");
    const Run run = runTool(QStringList() << u("--quiet") << u("marc") << u("--fix") << out << in);
    QCOMPARE(run.out,
        QByteArray("record\t001\ttag\tsubfield\tbefore\tafter\twhy\n"
                   "1\tk1\t022\ta\t0028-0836 = 1476-4687\t\tseveral ISSNs in one $a: left as is: "
                   "several numbers: 0028-0836, 1476-4687\n"
                   "1\tk1\t022\ta\t0028-0837\t\tremoved, its text already in $y: correcting it may "
                   "name another serial (--fix-correct asks for it): wrong check character 7: "
                   "expected 6\n"
                   "1\tk1\t022\tl\t00280836 (Print & Online)\t0028-0836 (Print & Online)\tcleaned: "
                   "'(Print' at position 10 cannot be in an ISSN; '&' (U+0026) at position 17 "
                   "cannot be in an ISSN; 'Online)' at position 19 cannot be in an ISSN; the "
                   "qualifier '(Print & Online)' kept\n"
                   "1\tk1\t776\tx\tISSN 1476-4687 (Online) ;\t1476-4687 (Online) ;\tcleaned: ISBD "
                   "punctuation ';' after the ISSN, dropped; 'ISSN' at position 1 cannot be in an "
                   "ISSN; '(Online)' at position 16 cannot be in an ISSN; the qualifier '(Online) "
                   ";' kept\n"));
    QByteArray dump;
    QVERIFY(yazDump(out, format, &dump));
    // The three fields are compared as one text, which also proves that no other field came
    // between them. yaz-marcdump prints the ampersand plainly in both formats, so one expected
    // text serves for both.
    QVERIFY2(dump.contains("022    $a 0028-0836 = 1476-4687\n"
                           "022    $y 0028-0837 $l 0028-0836 (Print & Online)\n"
                           "776    $x 1476-4687 (Online) ;\n"),
        dump.constData());
}

// A leader that departs from MARC 21 (an entry map of a real file) does not
// keep a record from being mended: the departure's bytes stay as read, the
// changed field, the directory, the length and the base address are made
// anew. The note quotes the byte that is not UTF-8 escaped.
void tst_IssnMarc::fixMendsDespiteLeaderDepartures()
{
    QByteArray departing
        = isoRecord(QList<IsoField>() << IsoField { "001", "d1" }
                                      << IsoField { "245",
                                             "00\x1f"
                                             "aCaf\xc3\xa9" }
                                      << IsoField { "022", issnField('a', "00289604") });
    // Bytes 20 to 23 are the entry map. The literal is split because the 0 after the escape would
    // be taken in as a third hexadecimal digit. It must stay four bytes long, or the directory
    // would move.
    departing.replace(20, 4,
        "45\xed"
        "0");
    const QString in = m_work.filePath(QLatin1String("departing.mrc"));
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(departing);
    file.close();
    const QString out = in + QLatin1String(".fixed");
    const Run run = runTool(QStringList() << u("marc") << u("--fix") << out << in);
    QCOMPARE(run.out,
        QByteArray("record\t001\ttag\tsubfield\tbefore\tafter\twhy\n"
                   "1\td1\t022\ta\t00289604\t0028-9604\twritten as ISSNs are printed\n"));
    QVERIFY2(run.err.contains("the leader's entry map 45\\xed0 is not MARC 21's 4500"),
        run.err.constData());
    QVERIFY2(run.err.contains("1 record mended (1 change)"), run.err.constData());
    QFile mended(out);
    QVERIFY(mended.open(QIODevice::ReadOnly));
    // Derived from the input itself, so every byte that is not named in the next steps has to come
    // back as it was, the bad entry map too.
    QByteArray expected = departing;
    expected.replace("00289604", "0028-9604");
    // The hyphen makes the record one byte longer, and the leader must say so. The base address
    // needs no change, as the directory still has three entries.
    expected.replace(0, 5, QByteArray::number(expected.size()).rightJustified(5, '0'));
    // The third entry begins at 24 + 24, and its length is 3 bytes on. It goes from 13 to 14 with
    // the hyphen. The 022 is the last field, so no other field's start moves.
    expected.replace(24 + 24 + 3, 4, "0014"); // 022's length, one more
    QCOMPARE(mended.readAll(), expected);
}

// A record cut short is written unchanged, or with --bad to another file.
void tst_IssnMarc::fixSetsAsideRecordsNotReadWhole()
{
    QByteArray one;
    const QString path = cutBetweenTwoGood(QLatin1String("fix-cut.mrc"), &one);
    QVERIFY(!path.isEmpty());

    const QString out = path + QLatin1String(".out");
    // The status stays 2 with --fix: the output is complete, but one record was neither checked
    // nor mended. The two good records have nothing to change, so the report's only row is that of
    // the piece.
    Run run = runTool(QStringList() << u("--quiet") << u("marc") << u("--fix") << out << path);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out,
        QByteArray("record\t001\ttag\tsubfield\tbefore\tafter\twhy\n"
                   "2\t\t\t\t\t\trecord not read whole: written unchanged\n"));
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The copy must equal the input, the incomplete piece in its place between the records.
    QCOMPARE(written.readAll(), one + one.left(60) + one);

    const QString bad = path + QLatin1String(".bad");
    // The same output path again: a file from an earlier run is written over, not refused. With
    // --bad the piece goes to the second file and no longer to this one.
    run = runTool(QStringList() << u("--quiet") << u("marc") << u("--fix") << out << u("--bad")
                                << bad << path);
    QCOMPARE(run.status, 2);
    QFile mended(out), setAside(bad);
    QVERIFY(mended.open(QIODevice::ReadOnly) && setAside.open(QIODevice::ReadOnly));
    QCOMPARE(mended.readAll(), one + one);
    // The piece comes as it stood in the input, 60 bytes and nothing around it, so the two files
    // together hold all the input's bytes.
    QCOMPARE(setAside.readAll(), one.left(60));
}

// --fix never writes over its input, nor reads what it cannot copy from; a
// file without an ISSN is copied whole.
void tst_IssnMarc::fixRefusesWhatWouldLoseData()
{
    const QString in = write(collection(record("r1", field("022", subfield('a', "0028-9605")))),
        QString::fromLatin1("iso2709"));
    QFile file(in);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read before the tool runs, as the comparison after it must be with what the file held at
    // first.
    const QByteArray original = file.readAll();
    file.close();

    // The output and the input are the same path. The file is opened anew afterwards, since it
    // must not only be refused but also not have been emptied, which opening it for writing would
    // do.
    Run run = runTool(QStringList() << u("marc") << u("--fix") << in << in);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("is the input itself"), run.err.constData());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);
    file.close();

    // Neither option names the input here, so this is a check of its own: two outputs in one file
    // would overwrite each other.
    run = runTool(QStringList() << u("marc") << u("--fix") << in + u(".o") << u("--bad")
                                << in + u(".o") << in);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("--fix and --bad name the same file"), run.err.constData());

    const QString none = m_work.filePath(QLatin1String("no-issn.xml"));
    QFile empty(none);
    QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The record has a title and no field that is checked, so there is neither a row nor a change.
    empty.write(collection(record("n1", field("245", subfield('a', "Title")))));
    empty.close();
    run = runTool(
        QStringList() << u("--quiet") << u("marc") << u("--fix") << none + u(".o") << none);
    // Having nothing to check is not an error, unlike input that holds no record.
    QCOMPARE(run.status, 0);
    QFile copy(none + u(".o"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The declaration, the collection tag and the end of the document must be copied too, not only
    // the record.
    QCOMPARE(copy.readAll(), collection(record("n1", field("245", subfield('a', "Title")))));
}

// Makes the main function, which runs the slots and takes Qt Test's options, such as the name of a
// single test. The class is declared in a source file, so moc's output has to be included after
// it.
QTEST_MAIN(tst_IssnMarc)
#include "tst_issnmarc.moc"
