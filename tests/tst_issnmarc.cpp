// issn marc over MARC 21 records made at test time from MARCXML text, and
// converted to ISO 2709 (UTF-8 or MARC-8) by YAZ's own yaz-marcdump.
#include "toolrun.h"

#include <qtcompat.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

namespace {

const char header[] = "record\t001\ttag\tsubfield\tvalue\tissn\toutcome\treason\n";

// A MARCXML collection of records, each given as its 001 and its data fields.
QByteArray collection(const QByteArray &records)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n"
        + records + "</collection>\n";
}

QByteArray record(const char *controlNumber, const QByteArray &fields)
{
    return QByteArray("<record><leader>00000cas a2200000 a 4500</leader>"
                      "<controlfield tag=\"001\">")
        + controlNumber + "</controlfield>" + fields + "</record>\n";
}

QByteArray field(const char *tag, const QByteArray &subfields)
{
    return QByteArray("<datafield tag=\"") + tag + "\" ind1=\" \" ind2=\" \">" + subfields
        + "</datafield>";
}

QByteArray subfield(char code, const char *value)
{
    return QByteArray("<subfield code=\"") + code + "\">" + value + "</subfield>";
}

} // namespace

class tst_IssnMarc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void report_data();
    void report();
    void unreadableRecordInTheMiddle();
    void emptyInput();
    void unopenableFileGoesOn();

private:
    // path of the records in format: "marcxml", "iso2709" (UTF-8) or "marc8".
    QString write(const QByteArray &marcxml, const QString &format);

    QDir m_work;
    int m_files = 0;
};

void tst_IssnMarc::initTestCase()
{
    QProcess probe;
    probe.start(QLatin1String("yaz-marcdump"), QStringList() << QLatin1String("-V"));
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit)
        ISSN_SKIP(
            "yaz-marcdump, which makes the ISO 2709 fixtures, is missing (Debian package yaz)");
    m_work = QDir(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    QVERIFY(m_work.mkpath(QLatin1String("marc")));
    m_work.cd(QLatin1String("marc"));
}

QString tst_IssnMarc::write(const QByteArray &marcxml, const QString &format)
{
    const QString xml = m_work.filePath(QString::fromLatin1("records%1.xml").arg(++m_files));
    QFile file(xml);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(marcxml);
    file.close();
    if (format == QLatin1String("marcxml"))
        return xml;
    QStringList arguments;
    arguments << QLatin1String("-i") << QLatin1String("marcxml") << QLatin1String("-o")
              << QLatin1String("marc");
    if (format == QLatin1String("marc8"))
        arguments << QLatin1String("-f") << QLatin1String("utf-8") << QLatin1String("-t")
                  << QLatin1String("marc8") << QLatin1String("-l") << QLatin1String("9=32");
    arguments << xml;
    const QString mrc = xml + QLatin1String(".mrc");
    QProcess convert;
    convert.setStandardOutputFile(mrc);
    convert.start(QLatin1String("yaz-marcdump"), arguments);
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return QString();
    return mrc;
}

void tst_IssnMarc::report_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<int>("status");

    const QByteArray valid
        = record("v1", field("022", subfield('a', "0028-9604") + subfield('l', "0028-9604")));
    const QByteArray validRows = "1\tv1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
                                 "1\tv1\t022\tl\t0028-9604\t0028-9604\tvalid\t\n";
    const QStringList none;
    for (int f = 0; f < 3; ++f) {
        const QString format = QString::fromLatin1(f == 0 ? "iso2709"
                : f == 1                                  ? "marcxml"
                                                          : "marc8");
        const QByteArray name = "valid, " + format.toLatin1();
        QTest::newRow(name.constData()) << collection(valid) << format << none << validRows << 0;
    }
    QTest::newRow("mistyped") << collection(record("t1", field("022", subfield('a', "0028-9605"))))
                              << QString::fromLatin1("iso2709") << none
                              << QByteArray("1\tt1\t022\ta\t0028-9605\t0028-9604\tcorrected\twrong "
                                            "check character 5: expected 4\n")
                              << 1;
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
    QTest::newRow("only the problems")
        << collection(record("c1",
               field("022",
                   subfield('a', "0028-9604") + subfield('y', "0028-9605") + subfield('m', "12"))))
        << QString::fromLatin1("iso2709") << (QStringList() << QLatin1String("--only-problems"))
        << QByteArray(
               "1\tc1\t022\tm\t12\t\tnone\tcancelled ISSN-L (022 $m); too few digits: 2 of 8\n")
        << 0;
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
    QTest::newRow("a series' ISSN does not decide the status")
        << collection(record("s1", field("490", subfield('x', "0040-781"))))
        << QString::fromLatin1("marc8") << none
        << QByteArray(
               "1\ts1\t490\tx\t0040-781\t0040-781X\tcompleted\tcheck character missing: it is X\n")
        << 0;
    QTest::newRow("MARC-8 record with accents")
        << collection(record("e1",
               field("245", subfield('a', "Revue d'\xc3\xa9tudes"))
                   + field("022", subfield('a', "2434-561x"))))
        << QString::fromLatin1("marc8") << none
        << QByteArray("1\te1\t022\ta\t2434-561x\t2434-561X\tvalid\t\n") << 0;
}

void tst_IssnMarc::report()
{
    QFETCH(QByteArray, records);
    QFETCH(QString, format);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, rows);
    QFETCH(int, status);

    const QString path = write(records, format);
    QVERIFY(!path.isEmpty());
    const Run run = runTool(QStringList() << QLatin1String("marc") << options << path);
    QCOMPARE(run.out, QByteArray(header) + rows);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.startsWith("issn marc: 1 record, "), run.err.constData());
}

// A record cut short between two good ones: named with its number and byte
// offset, and the run goes on with the next.
void tst_IssnMarc::unreadableRecordInTheMiddle()
{
    const QString good = write(collection(record("g1", field("022", subfield('a', "0028-9604")))),
        QString::fromLatin1("iso2709"));
    QFile in(good);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray one = in.readAll();
    const QString path = m_work.filePath(QLatin1String("cut.mrc"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(one + one.left(60) + one);
    out.close();

    const Run run = runTool(QStringList() << QLatin1String("marc") << path);
    QCOMPARE(run.out,
        QByteArray(header)
            + "1\tg1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n"
              "3\tg1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n");
    QCOMPARE(run.status, 2);
    const QByteArray named
        = QByteArray("record 2 (byte offset ") + QByteArray::number(one.size()) + "): cut short";
    QVERIFY2(run.err.contains(named), run.err.constData());
    QVERIFY2(
        run.err.contains("issn marc: 3 records, 2 subfields checked, 2 valid; problems: 0 cleaned, "
                         "0 completed, 0 corrected, 0 none; 1 unreadable record\n"),
        run.err.constData());
}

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
    QCOMPARE(run.out, QByteArray(header) + "1\tg1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n");
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.startsWith(
                 "issn marc: cannot read '" + missing.toUtf8() + "': No such file or directory\n"),
        run.err.constData());
    QVERIFY2(run.err.endsWith("; 1 input not read\n"), run.err.constData());
}

QTEST_MAIN(tst_IssnMarc)
#include "tst_issnmarc.moc"
