// The tool where a fault can hide behind answers that look right: records
// written back in another byte order, input that arrives in small pieces,
// notes that name a line, title-list rows that are almost the same, MARC
// fields at the size ISO 2709 can say.
#include "handmaderecords.h"
#include "testfiles.h"
#include "toolrun.h"

#include <qtcompat.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString workFile(const QByteArray &name)
{
    return QString::fromUtf8(ISSN_TEST_WORK_DIR "/hiddenfaults-" + name);
}

// Latin-1 text as UTF-16, big- or little-endian, with or without its mark.
QByteArray utf16(const QByteArray &latin1, bool bigEndian, bool mark = true)
{
    QByteArray bytes;
    if (mark)
        bytes = bigEndian ? QByteArray("\xfe\xff") : QByteArray("\xff\xfe");
    for (int i = 0; i < latin1.size(); ++i) {
        if (bigEndian)
            bytes.append('\0').append(latin1.at(i));
        else
            bytes.append(latin1.at(i)).append('\0');
    }
    return bytes;
}

// Rows enough to fill more than one 64 KiB read before the one that matters.
QByteArray manyRows(char delimiter)
{
    QByteArray rows;
    for (int i = 0; i < 5000; ++i)
        rows += 'T' + QByteArray::number(i).rightJustified(5, '0') + delimiter + "0028-9604\n";
    return rows;
}

// A serial whose 022 is the data field given (indicators, then subfields).
QByteArray isoRecord(const QByteArray &field022)
{
    return isoRecord(QList<IsoField>() << IsoField { "001", "s1" } << IsoField { "022", field022 }
                                       << IsoField { "245",
                                              "10\x1f"
                                              "aNature" });
}

// A serial's row of the 25 columns, as a publisher fills them.
QByteArray kbartRow(
    const char *title, const char *print, const char *online, const char *first, const char *last)
{
    return QByteArray(title) + '\t' + print + '\t' + online + '\t' + first + "\t1\t1\t" + last
        + "\t\t\thttps://journals.example.org/t\t\tt1\t\tfulltext\t\tExample Press\tserial"
          "\t\t\t\t\t\t\t\tP\n";
}

} // namespace

class tst_HiddenFaults : public QObject
{
    Q_OBJECT

private slots:
    void unicodeRecords_data();
    void unicodeRecords();
    void unicodeInSmallWrites_data();
    void unicodeInSmallWrites();
    void notesAfterQuotedLineBreaks_data();
    void notesAfterQuotedLineBreaks();
    void kbartRows_data();
    void kbartRows();
    void kbartFixColumnOrder();
    void marcFieldLength_data();
    void marcFieldLength();
    void damagedIndex_data();
    void damagedIndex();
};

// Records in UTF-16 are written back in the byte order they came in; one
// cut in the middle of a unit, or holding a byte the encoding lacks after
// the first read, is named at the byte where it is.
void tst_HiddenFaults::unicodeRecords_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input"); // the file's bytes
    QTest::addColumn<QByteArray>("out"); // empty: not compared
    QTest::addColumn<QByteArray>("said"); // on standard error
    QTest::addColumn<int>("status");

    const QByteArray records = "title,issn\r\nNature,0028-9604\r\nLancet,0140-673\r\n";
    const QByteArray answered = "title,issn,issn_fix,issn_outcome\r\nNature,0028-9604,0028-9604,"
                                "valid\r\nLancet,0140-673,0140-6736,completed\r\n";
    QTest::newRow("UTF-16BE with its mark")
        << words("fix --csv --column issn") << utf16(records, true) << utf16(answered, true)
        << QByteArray("2 records, 1 valid") << 0;
    QTest::newRow("UTF-16LE with its mark")
        << words("fix --csv --column issn") << utf16(records, false) << utf16(answered, false)
        << QByteArray("2 records, 1 valid") << 0;
    QTest::newRow("UTF-16BE named, no mark")
        << words("fix --csv --column issn --encoding UTF-16BE") << utf16(records, true, false)
        << utf16(answered, true, false) << QByteArray("2 records, 1 valid") << 0;
    // 41 bytes: the mark, then 19 units and half of one.
    const QByteArray cut = "title,issn\nNature,0";
    QTest::newRow("UTF-16LE of an odd length")
        << words("check --csv --column issn") << utf16(cut, false) + '0' << QByteArray()
        << QByteArray("line 2: byte 0x30 at offset 40 is not UTF-16LE; passed through as read")
        << 1;
    QTest::newRow("UTF-16BE of an odd length")
        << words("check --csv --column issn") << utf16(cut, true) + '\0' << QByteArray()
        << QByteArray("line 2: byte 0x00 at offset 40 is not UTF-16BE; passed through as read")
        << 1;
    const QByteArray before = "title,issn\n" + manyRows(',');
    QTest::newRow("a byte Windows-1252 lacks, after the first read")
        << words("check --csv --column issn --encoding windows-1252")
        << before + "Caf\xe9 \x81,0028-9604\n"
        << QByteArray()
        << "line 5002: byte 0x81 at offset " + QByteArray::number(before.size() + 5)
            + " is not windows-1252"
        << 1;
    const bool bigEndian[] = { false, true };
    for (const bool big : bigEndian) {
        const QByteArray unicodeBefore = utf16(before, big);
        const QByteArray name = big ? "UTF-16BE" : "UTF-16LE";
        QTest::newRow(("a lone surrogate in " + name + ", after the first read").constData())
            << words("check --csv --column issn")
            << unicodeBefore + (big ? QByteArray("\xd8\x00", 2) : QByteArray("\x00\xd8", 2))
                + utf16(",0028-9604\n", big, false)
            << QByteArray()
            << "line 5002: unit 0xd800 at offset " + QByteArray::number(unicodeBefore.size())
                + " is not " + name
            << 1;
    }
}

void tst_HiddenFaults::unicodeRecords()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, said);
    QFETCH(int, status);

    const QString path = workFile("records.csv");
    QVERIFY(writeFile(path, input));
    const Run fromFile = runTool(QStringList(options) << path);
    const Run fromPipe = runTool(QStringList(options) << QLatin1String("-"), input);
    for (const Run &run : { fromFile, fromPipe }) {
        if (!out.isEmpty())
            QCOMPARE(run.out, out);
        QVERIFY2(run.err.contains(said), run.err.constData());
        QCOMPARE(run.status, status);
    }
    QCOMPARE(fromPipe.out, fromFile.out);
}

// UTF-16 that comes through a pipe a few bytes at a time, its mark and
// units cut between reads: the same records as from a file.
void tst_HiddenFaults::unicodeInSmallWrites_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("piece"); // bytes in each write

    const QByteArray records = "title\tissn\nNature\t0028-9604\nLancet\t0140-6736\n";
    QTest::newRow("UTF-16LE, 3 bytes a write") << utf16(records, false) << 3;
    QTest::newRow("UTF-16BE, 3 bytes a write") << utf16(records, true) << 3;
    QTest::newRow("UTF-16BE, 1 byte a write") << utf16(records, true) << 1;
}

void tst_HiddenFaults::unicodeInSmallWrites()
{
    QFETCH(QByteArray, input);
    QFETCH(int, piece);

    const QString path = workFile("whole.tsv");
    QVERIFY(writeFile(path, input));
    const QStringList options = words("check --tsv-in --column issn");
    const Run whole = runTool(QStringList(options) << path);
    QCOMPARE(whole.status, 0);

    // Through a named pipe, each piece written once the tool has read the
    // one before (the pipe holds nothing), so that every read gets one.
    const QString fifo = workFile("pieces.fifo");
    QFile::remove(fifo);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // Opened for reading too, so that neither end waits for the other; not
    // inherited, or the tool would hold a writing end and never see the end.
    const int pipe = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(pipe >= 0);
    QProcess process;
    process.setStandardInputFile(fifo);
    process.start(QString::fromUtf8(ISSN_TOOL_PATH), QStringList(options) << QLatin1String("-"));
    QVERIFY(process.waitForStarted());
    for (int at = 0; at < input.size(); at += piece) {
        const QByteArray bytes = input.mid(at, piece);
        QCOMPARE(int(::write(pipe, bytes.constData(), std::size_t(bytes.size()))), bytes.size());
        int waiting = 1;
        for (int tries = 0; waiting > 0 && tries < 10000; ++tries) {
            QVERIFY(::ioctl(pipe, FIONREAD, &waiting) == 0);
            if (waiting > 0)
                QTest::qSleep(1);
        }
        QCOMPARE(waiting, 0);
    }
    ::close(pipe);
    QVERIFY(process.waitForFinished(60000));
    QFile::remove(fifo);
    QCOMPARE(process.readAllStandardOutput(), whole.out);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), whole.err);
}

// A quoted field with line breaks in it: what is said of a later record
// names the line that record begins on, in the file's own count.
void tst_HiddenFaults::notesAfterQuotedLineBreaks_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("said");

    const QStringList csv = words("check --csv --column issn -");
    const QStringList tsv = words("check --tsv-in --column issn -");
    QTest::newRow("a stray quote after three lines in quotes")
        << csv << QByteArray("title,issn\n\"A\nlong\ntitle\",0028-9604\nB,0028-96\"04\n")
        << QByteArray("standard input, line 5: a stray quote, read as written\n");
    QTest::newRow("a short record after CR LF inside quotes")
        << csv << QByteArray("title,issn\r\n\"A\r\nlong\",0028-9604\r\nB\r\n")
        << QByteArray("standard input, line 4: record shorter than the header");
    QTest::newRow("a long record after quoted lines, tab-separated")
        << tsv << QByteArray("title\tissn\n\"A\nB\nC\"\t0028-9604\nD\t0028-9604\tx\n")
        << QByteArray("standard input, line 5: record longer than the header");
    QTest::newRow("a record not UTF-8 after quoted lines")
        << csv << QByteArray("title,issn\n\"A\n\nB\",0028-9604\nCaf\xe9,0028-9604\n")
        << QByteArray("standard input, line 5: not UTF-8");
    QTest::newRow("the quoted record itself, named by its first line")
        << csv << QByteArray("title,issn\nA,0028-9604\n\"B\nC\",0028-9604,x\n")
        << QByteArray("standard input, line 3: record longer than the header");
}

void tst_HiddenFaults::notesAfterQuotedLineBreaks()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, said);

    const Run run = runTool(options, input);
    QVERIFY2(run.err.contains(said), run.err.constData());
}

// Rows that are nearly the same: a duplicate is a row the same in its
// identifiers and its whole coverage; an identifier of blanks is an empty
// one, not one to report.
void tst_HiddenFaults::kbartRows_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QByteArray>("reported"); // the report's rows after its header
    QTest::addColumn<QByteArray>("summary");

    const char *print = "0028-0836";
    const char *online = "1476-4687";
    QTest::newRow("two coverage ranges differing only in their last date")
        << kbartRow("Nature", print, online, "1990-01-01", "1999-12-31")
            + kbartRow("Nature", print, online, "1990-01-01", "2009-12-31")
        << QByteArray() << QByteArray("2 rows, 2 serials, 0 monographs, 4 identifiers checked");
    QTest::newRow("two coverage ranges differing only in their first date")
        << kbartRow("Nature", print, online, "1990-01-01", "")
            + kbartRow("Nature", print, online, "2000-01-01", "")
        << QByteArray() << QByteArray("2 rows, 2 serials, 0 monographs, 4 identifiers checked");
    QTest::newRow("the same row twice")
        << kbartRow("Nature", print, online, "1990-01-01", "1999-12-31")
            + kbartRow("Nature", print, online, "1990-01-01", "1999-12-31")
        << QByteArray("3\tNature\t\t\t\tduplicate\trepeats line 2: the same print_identifier, "
                      "online_identifier, date_first_issue_online and date_last_issue_online\n")
        << QByteArray("problems: 1 duplicate");
    QTest::newRow("a print identifier of blanks")
        << kbartRow("Nature", "   ", online, "1990-01-01", "") << QByteArray()
        << QByteArray("1 row, 1 serial, 0 monographs, 1 identifier checked, 1 valid");
    QTest::newRow("an online identifier of a tab's width of blanks")
        << kbartRow("Nature", print, "        ", "1990-01-01", "") << QByteArray()
        << QByteArray("1 row, 1 serial, 0 monographs, 1 identifier checked, 1 valid");
}

void tst_HiddenFaults::kbartRows()
{
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, reported);
    QFETCH(QByteArray, summary);

    const QString list = workFile("Example_Global_AllTitles_2026-12-01.txt");
    QVERIFY(writeFile(list, kbartHeader25 + rows));
    const Run run = runTool(QStringList() << QLatin1String("kbart") << list);
    QCOMPARE(run.out, "line\ttitle\tcolumn\tvalue\tanswer\toutcome\treason\n" + reported);
    QVERIFY2(run.err.contains(summary), run.err.constData());
    QCOMPARE(run.status, reported.isEmpty() ? 0 : 1);
}

// A list whose online_identifier column stands before print_identifier is
// mended in its own order.
void tst_HiddenFaults::kbartFixColumnOrder()
{
    const QByteArray header = "publication_title\tonline_identifier\tprint_identifier\t"
                              "date_first_issue_online\tdate_last_issue_online\tpublication_type\n";
    const QString list = workFile("Example_Global_Swapped_2026-12-01.txt");
    QVERIFY(writeFile(list,
        header
            + "Nature\t14764687\t0028 0836\t1990-01-01\t\tserial\n"
              "Lancet\t1474-547x\t\t1990-01-01\t\tserial\n"));
    const QString mended = workFile("swapped-mended.txt");
    QFile::remove(mended);
    const Run run = runTool(QStringList() << QLatin1String("--quiet") << QLatin1String("kbart")
                                          << QLatin1String("--fix") << mended << list);
    QCOMPARE(run.status, 1); // the columns of the practice it lacks
    QCOMPARE(readFile(mended),
        header
            + "Nature\t1476-4687\t0028-0836\t1990-01-01\t\tserial\n"
              "Lancet\t1474-547X\t\t1990-01-01\t\tserial\n");
    QVERIFY2(run.out.contains("2\tNature\tprint_identifier\t0028 0836\t0028-0836\tform\t")
            && run.out.contains("2\tNature\tonline_identifier\t14764687\t1476-4687\tform\t")
            && run.out.contains("3\tLancet\tonline_identifier\t1474-547x\t1474-547X\tform\t"),
        run.out.constData());
}

// ISO 2709 says a field's length in four digits: a mend that would make a
// field of 10,000 bytes or more leaves the record as it was, and says so.
void tst_HiddenFaults::marcFieldLength_data()
{
    QTest::addColumn<int>("filler"); // bytes of $2 after the ISSN
    QTest::addColumn<bool>("mended");

    // The field is 14 bytes and its filler; the hyphen adds one.
    QTest::newRow("9,998 bytes, mended to 9,999") << 9984 << true;
    QTest::newRow("9,999 bytes, 10,000 mended") << 9985 << false;
}

void tst_HiddenFaults::marcFieldLength()
{
#ifndef ISSN_WITH_MARC
    ISSN_SKIP("issn marc is not built (YAZ not found)");
#endif
    QFETCH(int, filler);
    QFETCH(bool, mended);

    const QByteArray field = "0 \x1f"
                             "a00280836\x1f"
                             "2"
        + QByteArray(filler - 1, 'x');
    const QByteArray record = isoRecord(field);
    const QString in = workFile("long-field.mrc");
    const QString out = workFile("long-field-mended.mrc");
    QVERIFY(writeFile(in, record));
    QFile::remove(out);
    const Run run = runTool(QStringList() << QLatin1String("--quiet") << QLatin1String("marc")
                                          << QLatin1String("--fix") << out << in);
    const QByteArray written = readFile(out);
    if (mended) {
        QCOMPARE(written,
            isoRecord("0 \x1f"
                      "a0028-0836\x1f"
                      "2"
                + QByteArray(filler - 1, 'x')));
        QVERIFY2(run.out.contains("\t00280836\t0028-0836\t"), run.out.constData());
    } else {
        QCOMPARE(written, record);
        QVERIFY2(run.out.contains("not mended: a field would be longer than ISO 2709 can say"),
            run.out.constData());
    }
}

// An index damaged since it was written, where its own entries still look
// right: the answer is the table's, and the index is named and built again.
// Its header's counts are words 3 (ISSNs linked) and 4 (rows that are not
// pairs), 64 bits each; an entry is 4 bytes, the last 10,000,000 of the file.
void tst_HiddenFaults::damagedIndex_data()
{
    QTest::addColumn<qint64>("fromEnd"); // where the damage is: bytes before the end
    QTest::addColumn<qint64>("fromStart"); // or after the beginning, if fromEnd is 0
    QTest::addColumn<QByteArray>("bytes"); // written there
    QTest::addColumn<QByteArray>("reason"); // of the index, in the message

    // Body 37, linked to body 74, relinked to body 111 (an ISSN-L of its own).
    QTest::newRow("an entry linked to another ISSN-L")
        << qint64((10000000 - 37) * 4) << qint64(0) << QByteArray("\x70\x00\x00\x00", 4)
        << QByteArray("its checksum does not match its contents");
    QTest::newRow("an ISSN registered without its entry")
        << qint64((10000000 - 37) * 4) << qint64(0) << QByteArray("\x00\x00\x00\x00", 4)
        << QByteArray("entry 37 is not an ISSN-L");
    QTest::newRow("the count of ISSNs linked")
        << qint64(0) << qint64(24) << QByteArray("\x01\x00\x00\x00", 4)
        << QByteArray("its header does not match");
    QTest::newRow("the count of rows that are not pairs")
        << qint64(0) << qint64(32) << QByteArray("\x07\x00\x00\x00", 4)
        << QByteArray("its checksum does not match its contents");
}

void tst_HiddenFaults::damagedIndex()
{
    QFETCH(qint64, fromEnd);
    QFETCH(qint64, fromStart);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, reason);

    // 250,000 ISSNs (a table large enough to be indexed), each its own
    // ISSN-L but body 37's, linked to body 74.
    const QString table = workFile("damaged.ISSN-to-ISSN-L.txt");
    const QString index = table + QLatin1String(".index");
    QByteArray rows = "ISSN\tISSN-L\n";
    for (int body = 37; body < 250000 * 37; body += 37) {
        const QByteArray issn = printedIssnOf(body);
        rows += issn + '\t' + (body == 37 ? printedIssnOf(74) : issn) + '\n';
    }
    QFile::remove(index);
    QVERIFY(writeFile(table, rows));
    const QStringList link = QStringList()
        << QLatin1String("--table") << table << QLatin1String("link")
        << QString::fromLatin1(printedIssnOf(37)) << QString::fromLatin1(printedIssnOf(111));
    const QByteArray answers = printedIssnOf(74) + '\n' + printedIssnOf(111) + '\n';
    Run run = runTool(link);
    QCOMPARE(run.out, answers);
    QVERIFY2(run.err.contains("(its index written to '"), run.err.constData());

    {
        QFile file(index);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(fromEnd ? file.size() - fromEnd : fromStart));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    run = runTool(link);
    QCOMPARE(run.out, answers);
    QVERIFY2(
        run.err.contains("; the damaged index '") && run.err.contains(reason), run.err.constData());
    QVERIFY2(run.err.contains("249999 registered ISSNs") && !run.err.contains("not pairs")
            && !run.err.contains("rows that are"),
        run.err.constData());
    run = runTool(link);
    QVERIFY2(run.err.contains("(read from its index '"), run.err.constData());
    QCOMPARE(run.out, answers);
    QFile::remove(index);
    QFile::remove(table);
}

QTEST_MAIN(tst_HiddenFaults)
#include "tst_hiddenfaults.moc"
