// The CSV and TSV state machine on its own (io/csvmachine.h), handed bytes
// as a reader hands them: whole, cut in two at every byte, or a byte at a
// time. Each record is written out as "line:field|field;ending" with ";stray"
// where a quote was read as written and ";open" where the input ended inside
// quotes.
#include "csv/csvmachine.h"

#include <QtCore/QStringList>
#include <QtTest/QtTest>

#include <string>
#include <vector>

// The table's quoting column is stored in a QVariant, which needs the type declared to Qt. The
// macro has to stand outside any namespace and before the first use of the column.
Q_DECLARE_METATYPE(Quoting)

namespace {

const char *endingName(const char *ending)
{
    // A std::string compares characters where == on the pointers would compare addresses. ending
    // must not be null; an empty one gives "none".
    const std::string e(ending);
    return e == "\r\n" ? "CRLF" : e == "\n" ? "LF" : e == "\r" ? "CR" : "none";
}

// The records the machine reads of input handed over in these chunks. The
// bytes of a field read as written are handed over again from its quote,
// as the machine asks.
QStringList readRecords(
    const std::vector<std::string> &chunks, char delimiter, Quoting quoting, std::size_t maxQuoted)
{
    // One machine reads all the chunks, so what it knows of a half-read record carries over from
    // one chunk to the next. The errors returned below are lists of one message, which no row
    // expects, so they fail the comparison and show up in its output.
    CsvMachine machine(delimiter, quoting, maxQuoted);
    QStringList records;
    std::string output;
    // Where each field ends, counted from the start of output. The fields lie there without
    // separators: title and issn are "titleissn" with ends 5 and 9.
    std::vector<std::size_t> ends;
    std::string recordBytes; // of the record being read, as handed over
    std::string pending; // handed over, not yet read
    // Taken before the record is read, because line breaks inside quotes move the machine's line
    // on while it reads.
    unsigned long long line = machine.line();
    // Gathered over all steps of a record: the step that meets the quote may stop for lack of
    // input, long before the one that ends the record.
    bool stray = false;
    // One round more than there are chunks; the extra one tells the machine that the input is
    // over.
    for (std::size_t i = 0; i <= chunks.size(); ++i) {
        const bool last = i == chunks.size();
        if (!last)
            pending += chunks[i];
        for (;;) {
            // The last round alone is not enough: bytes handed back by a field read as written
            // must be read again before finish() may be called.
            const bool atEnd = last && pending.empty();
            // finish() can itself ask for a reread. For a tab, then "b, a line break and c with
            // the quote never closed, only the end of the input shows that the quote was data.
            const CsvMachine::Step step = atEnd
                ? machine.finish(&output, &ends)
                : machine.readRecord(pending.data(), pending.size(), &output, &ends);
            // At the end pending is empty, so this also demands that finish() reports no bytes
            // read.
            if (step.read > pending.size())
                return QStringList(QLatin1String("read past the input"));
            // The bytes are copied before they are erased, since a reread needs them after they
            // have left pending.
            recordBytes.append(pending, 0, step.read);
            pending.erase(0, step.read);
            stray = stray || step.strayQuote;
            if (step.stop == CsvMachine::Stop::End)
                break;
            if (step.stop == CsvMachine::Stop::InputEmpty) {
                // A machine that asks for more input must have taken all it was given; otherwise
                // the rest would be offered twice or lost.
                if (!pending.empty())
                    return QStringList(QLatin1String("input left unread"));
                if (!last)
                    break;
                // pending is now empty in the last round, so the next turn calls finish().
                continue;
            }
            if (step.stop == CsvMachine::Stop::ReadAsWritten) {
                // recordBytes() is how much of the record stays read. Beyond the saved bytes, the
                // insert below would throw.
                if (machine.recordBytes() > recordBytes.size())
                    return QStringList(QLatin1String("reread past the record"));
                // Everything from the field's quote on goes back in front of the unread input. For
                // a, tab, "b, line break, c the first 2 bytes stay read and the other 4 are read
                // again as plain data.
                pending.insert(0, recordBytes, machine.recordBytes(), std::string::npos);
                // Only after the insert, which still needs these bytes. Without the cut they would
                // be in recordBytes twice once they are read again, and a later reread would start
                // at the wrong place.
                recordBytes.resize(machine.recordBytes());
                continue;
            }
            std::string fields;
            std::size_t start = 0;
            for (std::size_t f = 0; f < ends.size(); ++f) {
                // The bar goes before each field but the first, so an empty field still shows: two
                // commas alone become "||".
                fields += (f ? "|" : "") + output.substr(start, ends[f] - start);
                start = ends[f];
            }
            // The line here is the one the record began on, not the one the machine has reached.
            QString record = QString::number(line) + QLatin1Char(':')
                + QString::fromStdString(fields) + QLatin1Char(';')
                + QLatin1String(endingName(step.ending));
            if (stray)
                record += QLatin1String(";stray");
            if (step.unterminated)
                record += QLatin1String(";open");
            records << record;
            // ends counts from the start of output, so the two are emptied together, and
            // recordBytes with them, as a reread never goes back past the start of its record.
            output.clear();
            ends.clear();
            recordBytes.clear();
            line = machine.line();
            stray = false;
            // finish() has given the last record; another turn would ask it again.
            if (atEnd)
                break;
        }
    }
    return records;
}

} // namespace

// All three tests run the same table, so a row added to wholeInput_data is also tried with each
// cut and byte by byte.
class tst_CsvMachine : public QObject
{
    Q_OBJECT

private slots:
    void wholeInput_data();
    void wholeInput();
    void cutInTwo_data() { wholeInput_data(); }
    void cutInTwo();
    void byteAtATime_data() { wholeInput_data(); }
    void byteAtATime();
};

void tst_CsvMachine::wholeInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<Quoting>("quoting");
    QTest::addColumn<int>("maxQuoted");
    QTest::addColumn<QStringList>("records");

    const Quoting csv = Quoting::Csv;
    const Quoting tsv = Quoting::Spreadsheet;
    const Quoting none = Quoting::None;
    // 1048576 bytes, far more than any input in the table, so the limit plays no part except in
    // the rows that set 8.
    const int big = 1 << 20;
    QTest::newRow("plain records")
        << QByteArray("title,issn\nNature,0028-0836\n") << ',' << csv << big
        << (QStringList() << "1:title|issn;LF"
                          << "2:Nature|0028-0836;LF");
    QTest::newRow("quoted delimiter and line break")
        << QByteArray("\"Journal, of Things\",\"a note\nof two lines\"\nNext,0028-0836\n") << ','
        << csv << big
        << (QStringList() << "1:Journal, of Things|a note\nof two lines;LF"
                          << "3:Next|0028-0836;LF");
    // In the second field the outer two of the four quotes enclose it and the inner pair stands
    // for one quote.
    QTest::newRow("doubled quotes")
        << QByteArray("\"The \"\"Mad\"\" Review\",\"\"\"\"\n") << ',' << csv << big
        << (QStringList() << "1:The \"Mad\" Review|\";LF");
    QTest::newRow("empty quoted field")
        << QByteArray("\"\",x\n") << ',' << csv << big << (QStringList() << "1:|x;LF");
    QTest::newRow("quote inside an unquoted field") << QByteArray(
        "5\" floppy,x\n") << ',' << csv << big << (QStringList() << "1:5\" floppy|x;LF;stray");
    // The quotes are dropped and the x after them is joined on: "A"x reads as Ax, and the record
    // is marked stray.
    QTest::newRow("text after the closing quote")
        << QByteArray("\"A\"x,y\nz\n") << ',' << csv << big
        << (QStringList() << "1:Ax|y;LF;stray"
                          << "2:z;LF");
    // Inside quotes CR LF is kept as it is; outside it is one ending. Handed over a byte at a
    // time, the CR arrives without its LF, and the machine must not end the record with CR then.
    QTest::newRow("CR LF") << QByteArray("a,b\r\n\"c\r\nd\"\r\n") << ',' << csv << big
                           << (QStringList() << "1:a|b;CRLF"
                                             << "2:c\r\nd;CRLF");
    QTest::newRow("CR alone") << QByteArray("a\rb,\"q\"\rc\r") << ',' << csv << big
                              << (QStringList() << "1:a;CR"
                                                << "2:b|q;CR"
                                                << "3:c;CR");
    QTest::newRow("CR alone before an empty line") << QByteArray("a\r\rb") << ',' << csv << big
                                                   << (QStringList() << "1:a;CR"
                                                                     << "2:;CR"
                                                                     << "3:b;none");
    // The last record is a single comma with no line end: two empty fields, not nothing.
    QTest::newRow("empty fields and lines") << QByteArray(",,\n\n,") << ',' << csv << big
                                            << (QStringList() << "1:||;LF"
                                                              << "2:;LF"
                                                              << "3:|;none");
    QTest::newRow("no ending at the end")
        << QByteArray("a,b") << ',' << csv << big << (QStringList() << "1:a|b;none");
    QTest::newRow("no input") << QByteArray() << ',' << csv << big << QStringList();
    QTest::newRow("open quote at the end") << QByteArray("x,\"an open\nfield") << ',' << csv << big
                                           << (QStringList() << "1:x|an open\nfield;none;open");
    // The last two quotes are a doubled one, so the field holds a" and is still open.
    QTest::newRow("open quote after a doubled one")
        << QByteArray("\"a\"\"") << ',' << csv << big << (QStringList() << "1:a\";none;open");
    // A quote as the last byte may close the field or begin a doubled one; the end of the input
    // decides that it closes, so there is no ";open".
    QTest::newRow("closing quote last")
        << QByteArray("\"a\"") << ',' << csv << big << (QStringList() << "1:a;none");
    QTest::newRow("semicolons") << QByteArray("a;\"b;c\"\n") << ';' << csv << big
                                << (QStringList() << "1:a|b;c;LF");

    // Excel's tab dialect: a quote is data unless it quotes a whole field.
    QTest::newRow("tab: quoted field") << QByteArray("\"a\tb\"\t\"two\nlines\"\tc\n") << '\t' << tsv
                                       << big << (QStringList() << "1:a\tb|two\nlines|c;LF");
    QTest::newRow("tab: doubled quotes") << QByteArray("\"say \"\"hi\"\"\"\tc\r\n") << '\t' << tsv
                                         << big << (QStringList() << "1:say \"hi\"|c;CRLF");
    // The same title as in the comma rows, but here the quote is ordinary data and the record is
    // not marked stray.
    QTest::newRow("tab: quote inside an unquoted field") << QByteArray(
        "5\" floppy\tx\n") << '\t' << tsv << big << (QStringList() << "1:5\" floppy|x;LF");
    // The second quote is followed by a space, not by a tab or line end, so the field is not
    // quoted as a whole and keeps both quotes.
    QTest::newRow("tab: quoted word that begins a title")
        << QByteArray("\"Mad\" magazine\t0024-9319\nnext\n") << '\t' << tsv << big
        << (QStringList() << "1:\"Mad\" magazine|0024-9319;LF"
                          << "2:next;LF");
    QTest::newRow("tab: text after the closing quote")
        << QByteArray("a\t\"b\nc\"d\tx\n") << '\t' << tsv << big
        << (QStringList() << "1:a|\"b;LF"
                          << "2:c\"d|x;LF");
    // Unlike the comma rows, an unclosed quote leaves no ";open": the field is read again as data
    // and splits at its line break.
    QTest::newRow("tab: open quote at the end") << QByteArray("a\t\"b\nc") << '\t' << tsv << big
                                                << (QStringList() << "1:a|\"b;LF"
                                                                  << "2:c;none");
    // Ten characters between the quotes exceed the limit of 8, so the field keeps its quotes
    // though it is properly closed. The next row, with seven, stays within it.
    QTest::newRow("tab: quoted field past the limit")
        << QByteArray("x\t\"0123456789\"\ty\n") << '\t' << tsv << 8
        << (QStringList() << "1:x|\"0123456789\"|y;LF");
    QTest::newRow("tab: quoted field within the limit") << QByteArray(
        "x\t\"0123456\"\ty\n") << '\t' << tsv << 8 << (QStringList() << "1:x|0123456|y;LF");
    QTest::newRow("tab: closing quote then CR") << QByteArray("\"a\"\rb") << '\t' << tsv << big
                                                << (QStringList() << "1:a;CR"
                                                                  << "2:b;none");

    // --no-quotes: every quote is data, every line end ends a record.
    QTest::newRow("no quotes") << QByteArray("\"a,b\",\"c\nd\"\r\n") << ',' << none << big
                               << (QStringList() << "1:\"a|b\"|\"c;LF"
                                                 << "2:d\";CRLF");
    // Whole-field quotes stay as well, which is what sets this apart from the tab rows above.
    QTest::newRow("no quotes, tabs") << QByteArray("\"Mad\"\t5\"\n") << '\t' << none << big
                                     << (QStringList() << "1:\"Mad\"|5\";LF");
}

void tst_CsvMachine::wholeInput()
{
    QFETCH(QByteArray, input);
    QFETCH(char, delimiter);
    QFETCH(Quoting, quoting);
    QFETCH(int, maxQuoted);
    QFETCH(QStringList, records);
    // The size is given, so the bytes are taken by count and not up to a zero byte. For no input
    // this is one empty chunk, and readRecord must cope with a size of 0.
    const std::vector<std::string> chunks(
        1, std::string(input.constData(), std::size_t(input.size())));
    QCOMPARE(readRecords(chunks, delimiter, quoting, std::size_t(maxQuoted)), records);
}

// A record cut across two buffers reads as the whole, wherever the cut.
void tst_CsvMachine::cutInTwo()
{
    QFETCH(QByteArray, input);
    QFETCH(char, delimiter);
    QFETCH(Quoting, quoting);
    QFETCH(int, maxQuoted);
    QFETCH(QStringList, records);
    const std::string whole = std::string(input.constData(), std::size_t(input.size()));
    // Both ends are included, so n bytes give n + 1 cuts, the first with an empty first chunk and
    // the last with an empty second one.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        std::vector<std::string> chunks;
        chunks.push_back(whole.substr(0, cut));
        chunks.push_back(whole.substr(cut));
        const QStringList read = readRecords(chunks, delimiter, quoting, std::size_t(maxQuoted));
        // Printed before the comparison, because a failing QCOMPARE leaves the function at once
        // and the row's name does not tell the cut.
        if (read != records)
            qDebug() << "cut after byte" << cut;
        QCOMPARE(read, records);
    }
}

void tst_CsvMachine::byteAtATime()
{
    QFETCH(QByteArray, input);
    QFETCH(char, delimiter);
    QFETCH(Quoting, quoting);
    QFETCH(int, maxQuoted);
    QFETCH(QStringList, records);
    std::vector<std::string> chunks;
    // No input makes no chunks at all, so finish() is then the first call the machine gets. After
    // a reread, pending holds several bytes again even here.
    for (int i = 0; i < input.size(); ++i)
        chunks.push_back(std::string(1, input.at(i)));
    QCOMPARE(readRecords(chunks, delimiter, quoting, std::size_t(maxQuoted)), records);
}

// No application object is made: the tests only call the machine in memory and need no event loop.
QTEST_APPLESS_MAIN(tst_CsvMachine)
#include "tst_csvmachine.moc"
