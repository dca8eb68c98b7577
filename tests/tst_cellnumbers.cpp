// What the issn program makes of the numbers a cell, a MARC subfield or
// running text holds besides one ISSN: two ISSNs (whose digits may also
// read as years), the numbers of other identifiers, and the forms a
// spreadsheet, a bar code or a web page gives an ISSN.
#include "testtext.h"
#include "toolrun.h"

#include <qtcompat.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QtTest>

namespace {

// A MARCXML collection of one record with the given data fields.
QByteArray marcxml(const QByteArray &fields)
{
    // The first + already has a QByteArray on its right, so the joined literals convert instead of
    // adding pointers. The 001 value s1 is what the reports in marcFix show in their second
    // column. marcFix compares the mended file with this same text byte for byte, so changing the
    // layout here changes what the program is expected to write.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n"
           "<record><leader>00000cas a2200000 a 4500</leader>"
           "<controlfield tag=\"001\">s1</controlfield>"
        + fields + "</record>\n</collection>\n";
}

// One 022 with the value as its $a. The value goes in unescaped, so it must hold no & or <.
// Joining two calls, as the split row does, gives two neighbouring fields with the same
// indicators.
QByteArray issnField(const char *value)
{
    return QByteArray("<datafield tag=\"022\" ind1=\"0\" ind2=\" \"><subfield code=\"a\">") + value
        + "</subfield></datafield>";
}

} // namespace

// Each test starts the built program as a child process through runTool and compares its output as
// exact bytes. QtTest pairs cells with cells_data and marcFix with marcFix_data by name, and runs
// the test once for each row of its table.
class tst_CellNumbers : public QObject
{
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void findSaysWhatItPassedOver();
    void marcFix_data();
    void marcFix();
};

// A cell as catalogues and exports write it: fix's answer, outcome and
// candidates (--tsv), explain's words, and what find finds in it as
// running text.
void tst_CellNumbers::cells_data()
{
    // fixed holds the last three columns of one --tsv line, so "\tseveral\t..." begins with an
    // empty answer and "\tnone\t" has neither an answer nor candidates. An empty found means that
    // find prints only a line end.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("fixed");
    QTest::addColumn<QByteArray>("explanation");
    QTest::addColumn<QByteArray>("found");

    // A real journal's print and online ISSNs, also a span of years.
    const char *const pairs[]
        = { "1911-2017, 1911-2025", "ISSN 1911-2017, 1911-2025", "1911-2017 = 1911-2025" };
    // Three spellings with one expectation: the label and the separator change nothing, and
    // explain puts a comma between the numbers each time. Both check characters hold: the weighted
    // sum of 1911-201 is 92, 92 % 11 = 4 and 11 - 4 = 7; for 1911-202 it is 94, which gives 5.
    for (const char *pair : pairs)
        QTest::newRow(pair) << u(pair) << QByteArray("\tseveral\t1911-2017 1911-2025")
                            << QByteArray("several numbers: 1911-2017, 1911-2025")
                            << QByteArray("1911-2017 1911-2025");
    QTest::newRow("years and another ISSN")
        << u("1911-2017 = 1476-4687") << QByteArray("\tseveral\t1911-2017 1476-4687")
        << QByteArray("several numbers: 1911-2017, 1476-4687") << QByteArray("1911-2017 1476-4687");
    // Each number's reading a candidate: its completion, its correction.
    QTest::newRow("one without its check character")
        << u("0028-960; 1476-4687") << QByteArray("\tseveral\t0028-9604 1476-4687")
        << QByteArray("several numbers: 0028-960, 1476-4687") << QByteArray("1476-4687");
    // The candidate is completed, while explain names the number as written. For 0028-960 the
    // weighted sum is 106, 106 % 11 = 7 and 11 - 7 = 4, hence 0028-9604. find prints only the
    // number that is complete in the text.
    QTest::newRow("print and online words, one without its check character")
        << u("p-ISSN 0028-960 e-ISSN 1476-4687") << QByteArray("\tseveral\t0028-9604 1476-4687")
        << QByteArray("several numbers: 0028-960, 1476-4687") << QByteArray("1476-4687");
    // 0028-083 sums to 82, 82 % 11 = 5 and 11 - 5 = 6, so the last character should be 6 and the
    // candidate is 0028-0836. As above, find leaves out the number that is not valid as written.
    QTest::newRow("one with a wrong check character")
        << u("0028-0837; 1476-4687") << QByteArray("\tseveral\t0028-0836 1476-4687")
        << QByteArray("several numbers: 0028-0837, 1476-4687") << QByteArray("1476-4687");
    // In a cell a valid ISSN's shape is an ISSN; running text says years.
    QTest::newRow("a span of years in parentheses")
        << u("Vol. 12 (1911-2017)") << QByteArray("1911-2017\tcleaned\t")
        << QByteArray("an ISSN, as a number of an ISSN's shape in a cell is; find reads it as a "
                      "span of years (in parentheses)")
        << QByteArray();

    // Other identifiers' labels: the number is that identifier.
    const char *const oclc[] = { "OCLC 00289604", "OCLC#00289604", "OCoLC 00289604",
        "WorldCat 00289604", "(OCoLC)00289604", "OCLC no. 00289604", "ocm00289604" };
    // The digits are those of the valid ISSN 0028-9604, so nothing but the label can turn the
    // answer into none. The label may stand apart, touch the digits, or sit in parentheses.
    for (const char *label : oclc)
        QTest::newRow(label) << u(label) << QByteArray("\tnone\t")
                             << QByteArray("an OCLC number (00289604), not an ISSN")
                             << QByteArray();
    QTest::newRow("LCCN") << u("LCCN 00289604") << QByteArray("\tnone\t")
                          << QByteArray("an LCCN (00289604), not an ISSN") << QByteArray();
    QTest::newRow("ZDB") << u("ZDB 00289604") << QByteArray("\tnone\t")
                         << QByteArray("a ZDB number (00289604), not an ISSN") << QByteArray();
    // explain gives the identifier's name, not the label found in the cell: PMID becomes a PubMed
    // number.
    QTest::newRow("PMID") << u("PMID: 00289604") << QByteArray("\tnone\t")
                          << QByteArray("a PubMed number (00289604), not an ISSN") << QByteArray();
    // Both numbers have the same eight digits, so this shows that a label speaks for its own
    // number only. The outcome is cleaned, not several, because the labelled number is no
    // candidate, and explain names just the one it set aside.
    QTest::newRow("an OCLC number beside the ISSN")
        << u("OCLC 00289604, ISSN 0028-9604") << QByteArray("0028-9604\tcleaned\t")
        << QByteArray("00289604: an OCLC number, not an ISSN") << QByteArray("0028-9604");
    // A serial's LCCN has a prefix of letters before its digits.
    QTest::newRow("a serial's LCCN beside the ISSN")
        << u("LCCN sn 78004456, ISSN 0028-9604") << QByteArray("0028-9604\tcleaned\t")
        << QByteArray("78004456: an LCCN, not an ISSN") << QByteArray("0028-9604");
    // Zonline ends in the word online. explain must quote the whole word as something foreign to
    // an ISSN, and the number after it is still read.
    QTest::newRow("a label's word inside another word is no label")
        << u("Zonline 0028-9604") << QByteArray("0028-9604\tcleaned\t")
        << QByteArray("'Zonline' at position 1 cannot be in an ISSN") << QByteArray("0028-9604");

    // What a spreadsheet, a bar code and a web page make of an ISSN.
    QTest::newRow("scientific notation with every digit")
        << u("1.4764687E+07") << QByteArray("1476-4687\tcleaned\t")
        << QByteArray("a spreadsheet wrote the number in scientific notation (1.4764687E+07), "
                      "every digit kept: 14764687")
        << QByteArray();
    // Dropping a fraction of zero loses nothing, so the eight digits before the point are taken as
    // the ISSN. find, reading the same text as prose, takes no number from it.
    QTest::newRow("a float export")
        << u("14764687.0") << QByteArray("1476-4687\tcleaned\t")
        << QByteArray("a spreadsheet wrote the number as a decimal (14764687.0), every digit "
                      "kept: 14764687")
        << QByteArray();
    // 289604 is two digits short. Two zeros in front give 00289604, whose check character holds,
    // but fix does not assume them by itself: the answer and the candidates stay empty and only
    // the explanation offers the reading.
    QTest::newRow("a float export that lost leading zeros")
        << u("289604.0") << QByteArray("\tnone\t")
        << QByteArray("a spreadsheet wrote the number as a decimal (289604.0), every digit kept: "
                      "289604; six digits: 0028-9604 if two leading zeros were lost "
                      "(--assume-zero)")
        << QByteArray();
    // With .5 the fraction is no export artefact, so its digit counts too: eight before the point
    // and one after make 9 of 8. Positions count from 1, which puts the point at 9.
    QTest::newRow("a float export with a fraction is no ISSN")
        << u("14764687.5") << QByteArray("\tnone\t")
        << QByteArray("'.' (U+002E) at position 9 cannot be in an ISSN; too many digits: 9 of 8")
        << QByteArray();
    // The bar code is 977, the seven digits 0028960, two digits 00 and the EAN check digit 6. It
    // does not carry the ISSN's check character, so the 4 in the answer has to be computed.
    QTest::newRow("an ISSN's EAN-13")
        << u("9770028960006") << QByteArray("0028-9604\tcleaned\t")
        << QByteArray("an ISSN's EAN-13 bar code (9770028960006), read as from-ean reads it")
        << QByteArray();
    QTest::newRow("an EAN-13 with its add-on, in groups")
        << u("977-0028-96000-6 12") << QByteArray("0028-9604\tcleaned\t")
        << QByteArray(
               "an ISSN's EAN-13 bar code (977-0028-96000-6 12, add-on 12), read as from-ean "
               "reads it")
        << QByteArray();
    // Beside an ISSN, the EAN-13 of another ISSN is a second ISSN.
    QTest::newRow("an ISSN and another's EAN-13")
        << u("ISSN 0028-9604, EAN 9771476468007") << QByteArray("\tseveral\t0028-9604 1476-4687")
        << QByteArray("several numbers: 0028-9604, 9771476468007") << QByteArray("0028-9604");
    // The bar code stands for the ISSN beside it, so there is one number and the outcome is
    // cleaned, unlike the row above. explain still counts the digits of both: 8 + 13 = 21.
    QTest::newRow("an ISSN and its own EAN-13")
        << u("ISSN 0028-9604 EAN 9770028960006") << QByteArray("0028-9604\tcleaned\t")
        << QByteArray("'ISSN' at position 1 cannot be in an ISSN; 'EAN' at position 16 cannot be "
                      "in an ISSN; too many digits: 21 of 8")
        << QByteArray("0028-9604");
    // The first twelve digits, weighted 1 and 3 in turn, sum to 84, so the check digit must be 6.
    // With 7 the cell is not read as a bar code and is just a number with too many digits.
    QTest::newRow("an EAN-13 with a wrong check digit")
        << u("9770028960007") << QByteArray("\tnone\t") << QByteArray("too many digits: 13 of 8")
        << QByteArray();
    // All of the address before the number is reported as one foreign piece, so the ISSN inside
    // its path does not count as a separate word.
    QTest::newRow("the ISSN portal's address")
        << u("https://portal.issn.org/resource/ISSN/0028-9604")
        << QByteArray("0028-9604\tcleaned\t")
        << QByteArray("'https://portal.issn.org/resource/ISSN/' at position 1 cannot be in an ISSN")
        << QByteArray("0028-9604");
    // Both lengths, with and without hyphens and label, an X as check character, and the 979
    // prefix.
    const char *const isbns[] = { "978-0-306-40615-7", "9780306406157", "0-306-40615-2",
        "0306406152", "ISBN 0-8044-2957-X", "ISBN-13: 979-10-90636-07-1" };
    for (const char *isbn : isbns) {
        // explain names the number without its label. For "ISBN 0-8044-2957-X" the space is at 4,
        // so mid(5) is the number; without a space indexOf gives -1 and mid(0) keeps the whole
        // text. This needs numbers that hold no space themselves.
        const QByteArray number = QByteArray(isbn).mid(QByteArray(isbn).indexOf(' ') + 1);
        QTest::newRow(isbn) << u(isbn) << QByteArray("\tnone\t")
                            << "an ISBN (" + number + "), not an ISSN" << QByteArray();
    }
    // The ISBN-10 sum with weights 10 down to 1 is 130 before the last digit. A 2 makes it 132, a
    // multiple of 11; the 3 here makes 133, so the number is not taken for an ISBN.
    QTest::newRow("ten digits whose ISBN check fails")
        << u("0306406153") << QByteArray("\tnone\t") << QByteArray("too many digits: 10 of 8")
        << QByteArray();
}

void tst_CellNumbers::cells()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, fixed);
    QFETCH(QByteArray, explanation);
    QFETCH(QByteArray, found);

    // words splits only the fixed options. The cell is appended afterwards as a single argument,
    // so the spaces inside it survive.
    Run run = runTool(words("--quiet --tsv fix --") << text);
    // The --tsv line starts with the cell as given, then the three columns of fixed. Comparing the
    // whole output also catches an extra line.
    QCOMPARE(run.out, text.toUtf8() + '\t' + fixed + '\n');
    run = runTool(words("--quiet explain --") << text);
    QCOMPARE(run.out, explanation + '\n');
    run = runTool(words("--quiet find --") << text);
    QCOMPARE(run.out, found + '\n');
}

// find's rows name the reading of a number it took for something else.
void tst_CellNumbers::findSaysWhatItPassedOver()
{
    // The text goes in on standard input here, not as an argument, so that the first column can be
    // checked against four different input lines.
    const Run run = runTool(words("--quiet --tsv find"),
        "Nature, vol. 12 (1911-2017), ISSN 1911-2025\n"
        "published 1998-2003; pp. 1234-1239\n"
        "ISSN (1911-2017), ISSN-L (1911-2017)\n"
        "OCLC 00289604 ocm00289604\n");
    QCOMPARE(run.out,
        QByteArray("1\t1911-2017\t\tpassed over: a span of years (in parentheses)\n"
                   "1\t1911-2025\t1911-2025\tvalid\n"
                   "2\t1998-2003\t\tpassed over: a span of years (after 'published')\n"
                   "2\t1234-1239\t\tpassed over: a page range (after 'pp')\n"
                   "3\t1911-2017\t1911-2017\tvalid\n"
                   "3\t1911-2017\t1911-2017\tvalid\n"
                   "4\t00289604\t\tpassed over: an OCLC number\n"
                   "4\t00289604\t\tpassed over: an OCLC number\n"));
    // runProgram gives -1 when the program did not end normally, so this also tells the expected
    // status from a crash.
    QCOMPARE(run.status, 1);
}

// issn marc and marc --fix on a 022 $a of two ISSNs that read as years
// too: reported several, left as they are, split with --fix-split.
void tst_CellNumbers::marcFix_data()
{
    // options are the words between marc and --fix. changes leaves out the heading line, which
    // marcFix puts in front.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("numbers"); // as the report names them
    QTest::addColumn<QByteArray>("mended"); // the record's 022s as OUT holds them
    QTest::addColumn<QByteArray>("changes");

    // The after column is empty and mended equals the input: the field is reported but not
    // touched.
    QTest::newRow("left as is")
        << QStringList() << QByteArray("1911-2017, 1911-2025") << QByteArray("1911-2017, 1911-2025")
        << issnField("1911-2017, 1911-2025")
        << QByteArray("1\ts1\t022\ta\t1911-2017, 1911-2025\t\tseveral ISSNs in one $a: left as "
                      "is: several numbers: 1911-2017, 1911-2025\n");
    // One field gives two lines of changes. The first shows the old value and what stays in its
    // place; the second has an empty before column, since its field is new. numbers has a comma
    // although the value has an equals sign.
    QTest::newRow("split")
        << words("--fix-split") << QByteArray("1911-2017 = 1911-2025")
        << QByteArray("1911-2017, 1911-2025") << issnField("1911-2017") + issnField("1911-2025")
        << QByteArray("1\ts1\t022\ta\t1911-2017 = 1911-2025\t1911-2017\tsplit: each ISSN in an "
                      "022 of its own, 1 new after this one: several numbers: 1911-2017, "
                      "1911-2025\n"
                      "1\ts1\t022\ta\t\t1911-2025\tsplit from the 022 $a before: a new 022 after "
                      "its field\n");
    // The option is given, yet one number without its check character keeps the whole field from
    // being split. The words in parentheses tell this case from the row without the option.
    QTest::newRow("no split of a number without its check character")
        << words("--fix-split") << QByteArray("0028-960 = 1476-4687")
        << QByteArray("0028-960, 1476-4687") << issnField("0028-960 = 1476-4687")
        << QByteArray("1\ts1\t022\ta\t0028-960 = 1476-4687\t\tseveral ISSNs in one $a: left as "
                      "is (not every number in it a valid ISSN written apart, which --fix-split "
                      "needs): several numbers: 0028-960, 1476-4687\n");
}

void tst_CellNumbers::marcFix()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, numbers);
    QFETCH(QByteArray, mended);
    QFETCH(QByteArray, changes);
#ifndef ISSN_WITH_MARC
    // The skip returns from the test function, so nothing below runs in such a build, though it is
    // still compiled.
    ISSN_SKIP("issn marc is not built (YAZ not found)");
#endif

    // The directory must exist already, as QFile creates files but no directories. Each row writes
    // the same two names again.
    const QDir work(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    const QString in = work.filePath(QLatin1String("cellnumbers.xml"));
    const QString out = work.filePath(QLatin1String("cellnumbers-fixed.xml"));
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(marcxml(issnField(value.constData())));
    // Closing writes out what QFile still buffers; the program started next must find the whole
    // record on disk.
    file.close();

    const Run report = runTool(QStringList() << u("marc") << in);
    // A plain report comes first and changes no file. Its issn column is empty because several
    // numbers give no single answer.
    QCOMPARE(report.out,
        "record\t001\ttag\tsubfield\tvalue\tissn\toutcome\treason\n1\ts1\t022\ta\t" + value
            + "\t\tseveral\tseveral numbers: " + numbers + '\n');
    // out follows --fix directly as the file to write, and in comes last. The list of changes goes
    // to standard output, so run.out and the file are checked apart.
    const Run run = runTool(QStringList() << u("marc") << options << u("--fix") << out << in);
    QCOMPARE(run.out, "record\t001\ttag\tsubfield\tbefore\tafter\twhy\n" + changes);
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // An exact comparison: besides the 022 fields, the leader, the 001 and the line breaks must
    // come through unchanged.
    QCOMPARE(written.readAll(), marcxml(mended));
}

// The test class is declared in this source file, so its moc output has to be included below for
// the slots to link.
QTEST_MAIN(tst_CellNumbers)
#include "tst_cellnumbers.moc"
