// MARCXML records spliced where the tool's own reader found their ISSN
// subfields: each edit changes only its subfield's bytes, writes what it
// adds as the record is written (names, indentation), and is refused
// where the record is written in a way it does not change.
#include "marc/marcxmlrecord.h"
#include "marc/marcxmlsplice.h"

#include <QtCore/QByteArray>
#include <QtTest/QtTest>

#include <string>
#include <vector>

namespace {

// A record of an export as a library system writes it: a field on a line
// of its own, its subfields indented on lines of theirs.
const char indented[] = "<record>\n"
                        "  <leader>00000nas a2200000   4500</leader>\n"
                        "  <controlfield tag=\"001\">ser1</controlfield>\n"
                        "  <datafield tag=\"022\" ind1=\"0\" ind2=\" \">\n"
                        "    <subfield code=\"a\">00289604 (Print)</subfield>\n"
                        "    <subfield code=\"l\">0028-0836</subfield>\n"
                        "  </datafield>\n"
                        "</record>";

// One with a namespace prefix, all on one line, and a subfield code
// written as a character reference.
const char prefixed[] = "<marc:record><marc:leader>00000nas a2200000   4500</marc:leader>"
                        "<marc:datafield tag=\"022\" ind1=\" \" ind2=\" \">"
                        "<marc:subfield code=\"a\">0028-9604 = 1476-4687</marc:subfield>"
                        "<marc:subfield code=\"&#97;\">A &amp; B</marc:subfield>"
                        "</marc:datafield></marc:record>";

// The rows carry these as int, and edits() casts them back for its switch. A value added here
// needs a case there: without one no edit is made, yet made stays true and the unedited record is
// compared.
enum Edit { Replace, ReplaceNumber, Recode, Remove, AddAfter, KeepAfter, Split };

} // namespace

// Qt Test pairs the two slots by name: edits() runs once for each row edits_data() adds, with a
// reader and a splice of its own, so no row depends on another.
class tst_MarcxmlSplice : public QObject
{
    Q_OBJECT

private slots:
    void edits_data();
    void edits();
};

void tst_MarcxmlSplice::edits_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("edit");
    // Counts from 0 in the order the reader lists them; edits() checks it against the number read
    // before indexing.
    QTest::addColumn<int>("subfield"); // among the ISSN subfields read
    QTest::addColumn<QByteArray>("expected"); // empty: refused

    const QByteArray lines(indented);
    const QByteArray line(prefixed);
    // Each expected record is the source with one stretch replaced, so the bytes around the edit
    // are compared too. QByteArray::replace changes every match and does nothing without one, so
    // the searched text must occur exactly once in the record.
    QByteArray expected = lines;
    expected.replace("00289604 (Print)", "0028-9604 &amp; x");
    QTest::newRow("the text written anew, escaped") << lines << int(Replace) << 0 << expected;
    expected = lines;
    expected.replace("00289604 (Print)", "0028-9604 &amp; x (Print)");
    QTest::newRow("the number written anew, the qualifier kept")
        << lines << int(ReplaceNumber) << 0 << expected;
    expected = lines;
    expected.replace("code=\"a\"", "code=\"y\"");
    QTest::newRow("a code changed") << lines << int(Recode) << 0 << expected;
    QTest::newRow("a code written as a reference, refused")
        << line << int(Recode) << 1 << QByteArray();
    expected = lines;
    // Only the element goes: its line stays behind as four spaces and a line feed.
    expected.replace("<subfield code=\"a\">00289604 (Print)</subfield>", "");
    QTest::newRow("an element removed, the space around it kept")
        << lines << int(Remove) << 0 << expected;
    expected = lines;
    expected.replace("0028-0836</subfield>",
        "0028-0836</subfield>\n    <subfield code=\"l\">0028-9604 &amp; x</subfield>");
    QTest::newRow("a subfield added on a line of its own")
        << lines << int(AddAfter) << 1 << expected;
    expected = line;
    // The text is handed over as the record has it, so "A &amp; B" must come out the same and not
    // as "A &amp;amp; B". The new code is a plain y although the subfield before it has its code
    // as a reference.
    expected.replace("A &amp; B</marc:subfield>",
        "A &amp; B</marc:subfield><marc:subfield code=\"y\">A &amp; B</marc:subfield>");
    QTest::newRow("a subfield kept as written, its prefix taken")
        << line << int(KeepAfter) << 1 << expected;
    expected = lines;
    // The first value takes the place of the old text, and the second gets a new field after this
    // one with the same tag and indicators. The l subfield stays in the first field and is not
    // copied.
    expected.replace("00289604 (Print)</subfield>\n    <subfield code=\"l\">0028-0836</subfield>\n"
                     "  </datafield>",
        "0028-9604 &amp; x</subfield>\n    <subfield code=\"l\">0028-0836</subfield>\n"
        "  </datafield>\n  <datafield tag=\"022\" ind1=\"0\" ind2=\" \">\n"
        "    <subfield code=\"a\">1476-4687</subfield>\n  </datafield>");
    QTest::newRow("a field split in two, indented as it is")
        << lines << int(Split) << 0 << expected;
    expected = line;
    expected.replace("0028-9604 = 1476-4687</marc:subfield><marc:subfield code=\"&#97;\">A &amp; "
                     "B</marc:subfield></marc:datafield>",
        "0028-9604 &amp; x</marc:subfield><marc:subfield code=\"&#97;\">A &amp; "
        "B</marc:subfield></marc:datafield><marc:datafield tag=\"022\" ind1=\" \" ind2=\" \">"
        "<marc:subfield code=\"a\">1476-4687</marc:subfield></marc:datafield>");
    QTest::newRow("a field split in two on one line, prefixed")
        << line << int(Split) << 0 << expected;
}

void tst_MarcxmlSplice::edits()
{
    QFETCH(QByteArray, record);
    QFETCH(int, edit);
    QFETCH(int, subfield);
    QFETCH(QByteArray, expected);
    const std::string raw(record.constData(), std::size_t(record.size()));
    MarcxmlRecordReader reader;
    MarcRecord read;
    std::string problem;
    QVERIFY2(reader.read(raw.data(), raw.size(), &read, &problem), problem.c_str());
    QVERIFY(std::size_t(subfield) < read.subfields.size());
    // A reference into read, which the last step of this test passes to the reader again: use it
    // only before that.
    const IssnSubfield &at = read.subfields[std::size_t(subfield)];
    MarcxmlSplice splice(raw);
    QVERIFY(splice.holds(at));
    // The bare ampersand shows whether an edit escapes what it is given: the expected records have
    // "&amp;" in its place.
    const std::string value = "0028-9604 & x";
    // Stays true for the edits whose case takes no result, so a row for one of those must expect a
    // record.
    bool made = true;
    switch (Edit(edit)) {
    case Replace: splice.replaceText(at, splice.text(at).size(), value); break;
    // 8 is the length of "00289604", written without a hyphen; the " (Print)" after it is to be
    // kept.
    case ReplaceNumber: splice.replaceText(at, 8, value); break;
    case Recode: made = splice.recode(at, 'a', 'y'); break;
    case Remove: made = splice.remove(at); break;
    case AddAfter: made = splice.addAfter(at, 'l', value); break;
    case KeepAfter: splice.keepAfter(at, 'y', splice.text(at)); break;
    case Split:
        made = splice.split(at, 'a', std::vector<std::string> { value, "1476-4687" });
        break;
    }
    // Checks both ways: an edit made where refusal is expected fails, and so does a refusal where
    // a record is expected.
    QCOMPARE(made, !expected.isEmpty());
    if (!made)
        return;
    const std::string spliced = splice.spliced();
    QCOMPARE(QByteArray(spliced.data(), int(spliced.size())), expected);
    // What is written reads again as a record.
    QVERIFY2(reader.read(spliced.data(), spliced.size(), &read, &problem), problem.c_str());
}

// No application object is created for these tests. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(tst_MarcxmlSplice)
#include "tst_marcxmlsplice.moc"
