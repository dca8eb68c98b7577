// What the answer step makes of a whole record for the writers: the check
// of a KBART title list's row (checkKbartRow) and the plan of what marc
// --fix mends in a MARC record (planMarcFix), each asked of the built
// plug-in, loaded as a host loads it, on rows and subfields as catalogues
// and providers' lists write them.
#include "testtext.h"

#include "answer/answers.h"
#include "answer/explanation.h"
#include "answer/issnltable.h"
#include "kbart/kbart.h"
#include "kbart/kbartcheck.h"
#if defined(ISSN_WITH_MARC)
#include "marc/marcfixplan.h"
#include "marc/subfieldmeaning.h"
#endif
#include "csv/csvrecords.h"

#include <QtCore/QFile>
#include <QtCore/QPluginLoader>
#include <QtTest/QtTest>

#include <memory>

namespace {

// A register's table of two serials' print and online ISSNs, as the
// register's ISSN-to-ISSN-L file writes it.
const char registerTable[] = "ISSN\tISSN-L\n"
                             "0036-8075\t0036-8075\n"
                             "1095-9203\t0036-8075\n"
                             "0092-8674\t0092-8674\n"
                             "1097-4172\t0092-8674\n";

// A title list's row of the columns a check reads, in this order:
// publication_title, print_identifier, online_identifier,
// date_first_issue_online, date_last_issue_online, publication_type.
struct ListRow
{
    // Owns the bytes that row points into. A copied ListRow would still point into the one it was
    // copied from, so build it in place and leave it there.
    CsvRecord record;
    KbartRow row;

    // Cuts the written row at its tabs. A closing | is no part of the row: it stands for a last
    // line without its line end, so "Nature\t0028-0836|" gives the raw text "Nature\t0028-0836"
    // and an empty ending.
    ListRow(const QByteArray &written, unsigned long long line)
    {
        const bool ended = !written.endsWith('|');
        record.raw
            = std::string(written.constData(), std::size_t(written.size() - (ended ? 0 : 1)));
        record.ending = ended ? "\n" : "";
        record.line = line;
        row.record = &record;
        // The header's width, against which the number of fields found is measured. The row ending
        // in | has 2 fields against 6, which the check reports as ragged.
        row.width = KbartFieldCount;
        // Taken once raw has its final text, since a later change to the string could move its
        // bytes and leave the fields pointing nowhere.
        const char *at = record.raw.data();
        const char *const end = at + record.raw.size();
        // at may equal end: after a closing tab one more, empty field follows and has to be
        // counted. "Nature\t0028-083X\t\t\t\t" has five tabs and so six fields, the last of them
        // empty.
        for (int field = 0; field < KbartFieldCount && at <= end; ++field) {
            const char *tab
                = static_cast<const char *>(std::memchr(at, '\t', std::size_t(end - at)));
            const char *fieldEnd = tab ? tab : end;
            // A field is a pointer and a size with no terminator after it; the byte that follows
            // is usually the tab.
            row.fields[field].data = at;
            row.fields[field].size = std::size_t(fieldEnd - at);
            ++record.fieldCount;
            // No further tab means the row is used up. Columns it did not reach are not set here
            // and not counted.
            if (!tab)
                break;
            at = tab + 1;
        }
        const KbartField &type = row.fields[KbartTypeField];
        // Has to follow the loop, which finds the type column. The answer step is later told from
        // this whether the row is a monograph's.
        row.publication = kbartPublication(type.data, type.size);
    }
};

// Writes a check as text: a line for each finding with its outcome, column, value, answer and
// reason, then a line for each identifier to be written back. A finding about the whole row has an
// empty column and value, which gives the two spaces in "ragged  '' ''".
QByteArray reportOf(const KbartRowCheck &check)
{
    QByteArray said;
    for (const KbartReportRow &row : check.report) {
        said += QByteArray(row.outcome) + " " + row.column + " '" + row.value.c_str() + "' '"
            + row.answer.c_str() + "': " + row.reason.c_str();
        // Present when the finding led to a change. This is how a corrected ISSN that is merely
        // reported differs from one that is mended.
        if (!row.mended.empty())
            said += QByteArray(" => ") + row.mended.c_str();
        said += '\n';
    }
    for (int cell = 0; cell < KbartCellCount; ++cell) {
        // An empty text means that the cell stays as the list has it.
        if (!check.after[cell].empty())
            said += QByteArray(kbartCellNames[cell]) + " written back " + check.after[cell].c_str()
                + '\n';
    }
    return said;
}

} // namespace

// The tests share the plug-in, its explainer, the settings and the register's table, which
// initTestCase() sets up once. Each test makes its own rows or record, has the answer step answer
// their ISSNs, hands those answers to the check or the plan, and compares the result as text or
// field by field.
class tst_WriterPlans : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kbartRow_data();
    void kbartRow();
#if defined(ISSN_WITH_MARC)
    void marcFix_data();
    void marcFix();
    void marcFixSplitsMarc8Bytes();
    void marcFixSplitsMrkText_data();
    void marcFixSplitsMrkText();
#endif

private:
    QPluginLoader m_loader;
    // The plug-in's root object, which belongs to the loader's library: it is not to be deleted
    // here.
    const DADValidatorPlugin *m_validator = 0;
    // Held by pointer because it is made from the validator, which is not there until the plug-in
    // is loaded.
    std::unique_ptr<Explainer> m_explainer;
    OutputSettings m_settings;
    IssnLTable m_table;
};

void tst_WriterPlans::initTestCase()
{
    m_loader.setFileName(QString::fromUtf8(ISSN_PLUGIN_PATH));
    // instance() loads the library when first asked. The cast gives null both when loading failed
    // and when the object has another interface, so the next line has to come before any use of
    // it.
    m_validator = qobject_cast<DADValidatorPlugin *>(m_loader.instance());
    QVERIFY2(m_validator, qPrintable(m_loader.errorString()));
    m_explainer.reset(new Explainer(*m_validator));
    const QString path
        = QString::fromUtf8(ISSN_TEST_WORK_DIR "/writerplans.20261201.ISSN-to-ISSN-L.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(registerTable);
    // Closed before the table is loaded, so that the bytes still in the file's buffer are on the
    // disk when load() reads them.
    file.close();
    std::string error;
    QVERIFY2(m_table.load(path, &error), error.c_str());
}

// The rows of a list, the last one checked: each row's findings and each
// identifier's, in the report's order, and what --fix writes back.
void tst_WriterPlans::kbartRow_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<bool>("fixCorrect");
    // What reportOf() makes of the last row's check; empty where nothing is found and nothing
    // written back.
    QTest::addColumn<QByteArray>("report");

    typedef QStringList Rows;
    QTest::newRow("print and online of one serial")
        << (Rows() << "Nature\t0028-0836\t1476-4687\t1869\t\tserial") << false << false
        << QByteArray();
    // The digits are right and just the hyphen is missing, so the cell is written back without
    // --fix-correct.
    QTest::newRow("no hyphen, a lower-case x: the practice's form written back")
        << (Rows() << "Nature\t00280836\t\t1869\t\tserial") << false << false
        << QByteArray("form print_identifier '00280836' '0028-0836': not as the practice writes an "
                      "ISSN: NNNN-NNNC, nine"
                      " characters, the hyphen in the middle, a capital X => written in the "
                      "practice's form\n"
                      "print_identifier written back 0028-0836\n");
    // The first seven digits weigh 2×6 + 8×5 + 8×3 + 3×2 = 82, which leaves 5 over 11, so the
    // check character is 11 - 5 = 6 and not X. Unasked, the correction is named but neither mended
    // nor written back.
    QTest::newRow("a wrong check character, corrected only when asked")
        << (Rows() << "Nature\t0028-083X\t\t\t\t") << false << false
        << QByteArray("corrected print_identifier '0028-083X' '0028-0836': wrong check"
                      " character X: expected 6\n");
    QTest::newRow("a wrong check character, --fix-correct")
        << (Rows() << "Nature\t0028-083X\t\t\t\t") << false << true
        << QByteArray("corrected print_identifier '0028-083X' '0028-0836': wrong check"
                      " character X: expected 6 => corrected: wrong check character X:"
                      " expected 6\n"
                      "print_identifier written back 0028-0836\n");
    // Both cells hold a valid ISSN, so nothing can be written back. The finding is put on the
    // online cell and names the print one.
    QTest::newRow("the same ISSN as print and online")
        << (Rows() << "Nature\t0028-0836\t0028-0836\t1869\t\t") << false << false
        << QByteArray("same online_identifier '0028-0836' '0028-0836': print_identifier holds"
                      " the same ISSN; a serial's print and online editions each have an ISSN"
                      " of their own\n");
    // Rows are compared by the ISSN and not by its spelling: 00280836 counts as 0028-0836, so the
    // second row repeats the first. The finding about the identifier comes before the one about
    // the row.
    QTest::newRow("a row repeated, the ISSNs written otherwise")
        << (Rows() << "Nature\t0028-0836\t1476-4687\t1869\t2020\t"
                   << "Nature\t00280836\t1476-4687\t1869\t2020\t")
        << false << false
        << QByteArray("form print_identifier '00280836' '0028-0836': not as the practice writes an "
                      "ISSN: NNNN-NNNC, nine"
                      " characters, the hyphen in the middle, a capital X => written in the "
                      "practice's form\n"
                      "duplicate  '' '': repeats line 1: the same print_identifier,"
                      " online_identifier, date_first_issue_online and date_last_issue_online\n"
                      "print_identifier written back 0028-0836\n");
    QTest::newRow("rows that differ in the last coverage date only are two") << (Rows()
        << "Nature\t0028-0836\t1476-4687\t1869\t2019-12\t"
        << "Nature\t0028-0836\t1476-4687\t1869\t2020-01\t") << false << false << QByteArray();
    // Without an ISSN to compare, the cell's text counts, and the space after n/a does not make it
    // another row. The reported value keeps that space.
    QTest::newRow("a repeated row whose identifier is no ISSN")
        << (Rows() << "Nature\tn/a\t1476-4687\tsince 1869\t\t"
                   << "Nature\tn/a \t1476-4687\tsince 1869\t\t")
        << false << false
        << QByteArray(
               "none print_identifier 'n/a ' '': 'n/a' at position 1 cannot be in an ISSN; too few"
               " digits: 0 of 8\n"
               "duplicate  '' '': repeats line 1: the same print_identifier,"
               " online_identifier, date_first_issue_online and date_last_issue_online\n");
    // The number passes its check and is still reported, because the publication type decides what
    // kind of number belongs in the row.
    QTest::newRow("a monograph's row with an ISSN")
        << (Rows() << "A Book\t0028-0836\t\t2001\t\tmonograph") << false << false
        << QByteArray("issn-in-monograph print_identifier '0028-0836' '0028-0836': an ISSN, a"
                      " serial's number, where a monograph's row holds an ISBN\n");
    // Two findings about the row and none about its identifier, which is valid and is checked
    // although the row is short.
    QTest::newRow("a short row without its line end")
        << (Rows() << "Nature\t0028-0836|") << false << false
        << QByteArray("ragged  '' '': 2 fields where the header has 6: the fields after the last"
                      " read as empty\n"
                      "no-line-end  '' '': the last row has no line end; read all the same\n");
    // Both ISSNs are valid; just the table shows that they belong apart. It leads 0036-8075 to
    // itself and 1097-4172 to 0092-8674, and the two ISSN-Ls differ.
    QTest::newRow("the register: print and online of two serials")
        << (Rows() << "Science\t0036-8075\t1097-4172\t1880\t\tserial") << true << false
        << QByteArray("two-serials online_identifier '1097-4172' '1097-4172': print_identifier"
                      " 0036-8075 (ISSN-L 0036-8075) and online_identifier 1097-4172 (ISSN-L"
                      " 0092-8674) are ISSNs of two serials\n");
    // 0028-0836 passes its check but is not among the table's four ISSNs. In the rows above that
    // run without the table, the same ISSN brings no such finding.
    QTest::newRow("the register: a valid ISSN it does not hold")
        << (Rows() << "Science\t0036-8075\t0028-0836\t1880\t\tserial") << true << false
        << QByteArray("unregistered online_identifier '0028-0836' '0028-0836': a valid ISSN the"
                      " register's table does not hold\n");
}

void tst_WriterPlans::kbartRow()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, withTable);
    QFETCH(bool, fixCorrect);
    QFETCH(QByteArray, report);

    KbartCheckRules rules;
    rules.validator = m_validator;
    rules.settings = &m_settings;
    // Null leaves the register out of the check, and with it the findings about two serials and
    // unregistered ISSNs.
    rules.table = withTable ? &m_table : 0;
    rules.fixCorrect = fixCorrect;
    // Set for all rows, so that the report also shows what would be written back. A wrong check
    // character still needs fixCorrect besides.
    rules.fixing = true;
    // Kept across the loop: a repeated row is found by what the rows before it left here. A fresh
    // one for each row would find no duplicates.
    KbartSeenRows seen;
    KbartCounts counts;
    // Used again for each row, so checkKbartRow() has to start it afresh. In the repeated n/a rows
    // both have a finding, and the expected report holds the second row's alone.
    KbartRowCheck check;
    for (int i = 0; i < rows.size(); ++i) {
        // Lives for one pass of the loop, so whatever seen keeps for later rows must not point
        // into it.
        const ListRow row(rows.at(i).toUtf8(), (unsigned long long)(i + 1));
        // Placeholders for cells that are not answered; asked tells the check which of the two
        // answers count.
        Answer answers[KbartCellCount]
            = { Answer(QString(), NoResult), Answer(QString(), NoResult) };
        bool asked[KbartCellCount] = {};
        for (int cell = 0; cell < KbartCellCount; ++cell) {
            const KbartField &field = row.row.fields[kbartFieldOf(KbartCell(cell))];
            // An empty cell is no finding and is not put to the validator. The test of data covers
            // a column that a short row does not reach.
            asked[cell] = field.data && field.size;
            if (asked[cell])
                answers[cell] = answerKbartIdentifier(*m_validator, m_settings, *m_explainer,
                    QString::fromUtf8(field.data, int(field.size)),
                    row.row.publication == KbartPublication::Monograph);
        }
        checkKbartRow(
            row.row, (unsigned long long)(i + 1), answers, asked, rules, &seen, &counts, &check);
    }
    QCOMPARE(reportOf(check), report);
}

#if defined(ISSN_WITH_MARC)
// One 022 (or 490) field of a record, a $y after its $a where given: the
// plan for it, each change as its action, the new value, what is kept of
// the old and why.
void tst_WriterPlans::marcFix_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QString>("value");
    // A null string means that the field has no $y. marcFix() asks isNull(), so an empty but
    // non-null string would add an empty $y.
    QTest::addColumn<QString>("inY");
    QTest::addColumn<bool>("asked"); // --fix-complete, --fix-correct and --fix-split
    QTest::addColumn<QByteArray>("plan");

    const QString none;
    QTest::newRow("valid, as printed")
        << QByteArray("022") << u("0028-0836") << none << false << QByteArray();
    // Adding the hyphen does not change which serial is named, so it is done without any of the
    // options.
    QTest::newRow("no hyphen") << QByteArray("022") << u("00280836") << none << false
                               << QByteArray("replace 0028-0836: written as ISSNs are printed\n");
    // The new value before the colon is empty, since the $a gives up its text to $y. Correcting it
    // could name another serial, so that waits for the option.
    QTest::newRow("a wrong check character, moved to $y")
        << QByteArray("022") << u("0028-083X") << none << false
        << QByteArray("move-to-y : moved to $y: correcting it may name another serial"
                      " (--fix-correct asks for it): wrong check character X: expected 6\n");
    QTest::newRow("a wrong check character, corrected when asked")
        << QByteArray("022") << u("0028-083X") << none << true
        << QByteArray("replace-keeping-y 0028-0836: corrected, the old text kept in $y: wrong"
                      " check character X: expected 6\n");
    // Seven digits are there and the eighth can be worked out as 6, but the plan treats that as a
    // guess and keeps the text in $y until --fix-complete is given.
    QTest::newRow("the check character missing, moved to $y")
        << QByteArray("022") << u("0028-083") << none << false
        << QByteArray("move-to-y : moved to $y: completing it would be a guess (--fix-complete"
                      " asks for it): check character missing: it is 6\n");
    // Moving would put the same text in $y twice, so the $a is removed instead.
    QTest::newRow("the wrong text in $y already: the $a goes")
        << QByteArray("022") << u("0028-083X") << u("0028-083X") << false
        << QByteArray("remove : removed, its text already in $y: correcting it may name another"
                      " serial (--fix-correct asks for it): wrong check character X: expected 6\n");
    // The action is a plain replace and not replace-keeping-y: the wrong text is already in $y and
    // a second copy is not added.
    QTest::newRow("corrected, the wrong text in $y already: no $y added")
        << QByteArray("022") << u("0028-083X") << u("0028-083X") << true
        << QByteArray("replace 0028-0836: corrected, the old text kept in $y: wrong check"
                      " character X: expected 6 (already in $y: none added)\n");
    QTest::newRow("two ISSNs, left unless asked")
        << QByteArray("022") << u("0028-0836 = 1476-4687") << none << false
        << QByteArray("leave : several ISSNs in one $a: left as is: several numbers: 0028-0836,"
                      " 1476-4687\n");
    // The first part stays in this field, which is why it is also the new value. The second goes
    // into one new 022, the "1 new" of the reason. The equals sign between them belongs to neither
    // part.
    QTest::newRow("two ISSNs with their qualifiers, split")
        << QByteArray("022") << u("0028-0836 (print) = 1476-4687 (online)") << none << true
        << QByteArray("split 0028-0836 (print): split: each ISSN in an 022 of its own, 1 new"
                      " after this one: several numbers: 0028-0836, 1476-4687\n"
                      "  part 0028-0836 (print)\n"
                      "  part 1476-4687 (online)\n");
    // The third number has nine digits and fits in no part. Splitting would lose it, so the whole
    // $a stays although the option is given.
    QTest::newRow("a split that would drop a number that is no ISSN")
        << QByteArray("022") << u("0028-0836 = 1476-4687 = 0028-08366") << none << true
        << QByteArray("leave : several ISSNs in one $a: left as is (not every number in it a"
                      " valid ISSN written apart, which --fix-split needs): several numbers:"
                      " 0028-0836, 1476-4687\n");
    // The new value is the ISSN alone; the qualifier is kept apart with the space before it.
    // Positions count from 1: eight digits and a space put the bracket at 10.
    QTest::newRow("a qualifier not in ASCII kept")
        << QByteArray("022") << u("00280836 (Imprim\xc3\xa9)") << none << false
        << QByteArray("replace 0028-0836 kept ' (Imprim\xc3\xa9)': cleaned: '(Imprim\xc3\xa9)' at"
                      " position 10 cannot be in an ISSN; the qualifier '(Imprim\xc3\xa9)' kept\n");
    QTest::newRow("a valid ISSN and its qualifier, left")
        << QByteArray("022") << u("0028-0836 (Print)") << none << false
        << QByteArray("leave : left as is: a valid ISSN, the qualifier '(Print)' after it kept:"
                      " '(Print)' at position 11 cannot be in an ISSN\n");
    // All three options are on and the field is still left: in a 490 the right number is named in
    // the reason and not written.
    QTest::newRow("a series' ISSN is named, not mended")
        << QByteArray("490") << u("0028-083X") << none << true
        << QByteArray("leave : left as is: corrected 0028-0836: wrong check character X:"
                      " expected 6\n");
}

void tst_WriterPlans::marcFix()
{
    QFETCH(QByteArray, tag);
    QFETCH(QString, value);
    QFETCH(QString, inY);
    QFETCH(bool, asked);
    QFETCH(QByteArray, plan);

    // The subfield that holds the ISSN differs by field: $a in an 022, $x in a 490.
    const char code = tag == "022" ? 'a' : 'x';
    MarcRecord record;
    record.marcxml = true;
    // Copied into a string of its own, because the bytes that toUtf8() returns are gone at the end
    // of the statement.
    const std::string written = value.toUtf8().constData();
    record.subfields.push_back(IssnSubfield(tag.constData(), 3, code,
        issnRole(tag.constData(), code, true), written.data(), written.size(), 0, 0));
    if (!inY.isNull()) {
        const std::string wrong = inY.toUtf8().constData();
        // Added after the $a, which stays at index 0, where the comparison below expects it.
        record.subfields.push_back(IssnSubfield(tag.constData(), 3, 'y',
            issnRole(tag.constData(), 'y', true), wrong.data(), wrong.size(), 0, 1));
    }
    // One answer for each subfield in the record's order, the $y included, so that answers and
    // subfields share an index.
    std::vector<Answer> answers;
    for (const IssnSubfield &subfield : record.subfields)
        answers.push_back(
            answerSubfield(*m_validator, m_settings, *m_explainer, subfieldMeaning(subfield.role),
                QString::fromUtf8(subfield.value.data(), int(subfield.value.size()))));
    MarcFixRules rules;
    rules.validator = m_validator;
    rules.settings = &m_settings;
    rules.fixComplete = rules.fixCorrect = rules.fixSplit = asked;
    MarcFixPlan made;
    // Null for the record's bytes: this plan is made from the values alone, unlike those of the
    // two tests that follow.
    planMarcFix(record, answers, 0, rules, &made);

    // Indexed by the change's action, so the order has to be that of MarcFixChange's actions. An
    // action added there needs its name at the same place here, or the names shift or the index
    // runs past the end.
    static const char *const actions[]
        = { "replace", "move-to-y", "replace-keeping-y", "remove", "leave", "split", "add-link" };
    QByteArray said;
    for (const MarcFixChange &change : made.changes) {
        // A change points at its subfield inside the record, so the record's vector must not grow
        // once the plan is made. It is the $a that is mended, even where the $y holds the same
        // text.
        QVERIFY(change.subfield == &record.subfields[0]);
        said += QByteArray(actions[change.action]) + " " + change.after.c_str()
            + (change.kept.empty() ? QByteArray()
                                   : " kept '" + QByteArray(change.kept.c_str()) + "'")
            + ": " + change.why.c_str() + "\n";
        for (const std::string &part : change.parts)
            said += QByteArray("  part ") + part.c_str() + "\n";
    }
    QCOMPARE(said, plan);
}

// An ISO 2709 record in MARC-8, whose 022 $a holds "Imprime" with a
// combining acute (0xE2) before the e: the split's parts as the report shows
// them (UTF-8), and as the record's bytes write them (MARC-8).
void tst_WriterPlans::marcFixSplitsMarc8Bytes()
{
    // Two indicators, the delimiter 0x1F, the code a, the value and the field's end 0x1E: 48
    // bytes. The literals are cut after the escapes because a and e are hexadecimal digits and
    // would be read as part of them.
    const std::string field = "0 \x1f"
                              "a0028-0836 (Imprim\xe2"
                              "e) = 1476-4687 (en ligne)\x1e";
    // An entry of tag, four-digit length and five-digit start, then 0x1E. Adding 10000 and
    // dropping the first digit pads with zeros: 48 becomes 10048 and then 0048.
    const std::string directory
        = "022" + std::to_string(10000 + field.size()).substr(1) + "00000\x1e";
    // Where the fields begin: 24 bytes of leader and 13 of directory give 00037.
    const std::string base = std::to_string(100000 + 24 + directory.size()).substr(1);
    // The whole record with its end 0x1D: 24 + 13 + 48 + 1 gives 00086.
    const std::string length
        = std::to_string(100000 + 24 + directory.size() + field.size() + 1).substr(1);
    const std::string bytes = length + "nas  22" + base + " a 4500" + directory + field + "\x1d";
    // Holds just if the leader comes to 24 bytes. A slip in its fixed text would shift the fields
    // and make the plan's failure hard to read.
    QCOMPARE(bytes.size(), std::size_t(std::stoi(length)));
    MarcRecord record;
    // The same text as a reader hands it on: one letter é in two bytes, where the record has the
    // accent's byte and then the e. Positions in the value need not be those in the bytes once
    // other letters are involved.
    const std::string value = "0028-0836 (Imprim\xc3\xa9) = 1476-4687 (en ligne)";
    record.subfields.push_back(
        IssnSubfield("022", 3, 'a', IssnRole::Issn, value.data(), value.size(), 0, 0));
    const std::vector<Answer> answers(1,
        answerSubfield(*m_validator, m_settings, *m_explainer, subfieldMeaning(IssnRole::Issn),
            QString::fromUtf8(value.data(), int(value.size()))));
    MarcFixRules rules;
    rules.validator = m_validator;
    rules.settings = &m_settings;
    rules.fixSplit = true;
    MarcFixPlan made;
    // With the bytes given, the plan fills in the parts twice: for the report in UTF-8 and for the
    // record in its own encoding.
    planMarcFix(record, answers, &bytes, rules, &made);
    // Checked before the first change is taken, since an empty plan has none to refer to.
    QCOMPARE(made.changes.size(), std::size_t(1));
    const MarcFixChange &change = made.changes[0];
    QCOMPARE(int(change.action), int(MarcFixChange::Split));
    QCOMPARE(change.parts,
        std::vector<std::string>({ "0028-0836 (Imprim\xc3\xa9)", "1476-4687 (en ligne)" }));
    // The subfield's old text as the record has it, without the delimiter, code and field end
    // around it.
    QCOMPARE(change.bytes,
        std::string("0028-0836 (Imprim\xe2"
                    "e) = 1476-4687 (en ligne)"));
    QCOMPARE(change.byteParts,
        std::vector<std::string>({ "0028-0836 (Imprim\xe2"
                                   "e)",
            "1476-4687 (en ligne)" }));
}

// A .mrk record's 022 $a, whose text writes with mnemonics what its value
// holds: split from the text, so that its mnemonics stay, a qualifier
// holding one kept whole.
void tst_WriterPlans::marcFixSplitsMrkText_data()
{
    // What the file's line holds after $a, beside the value it stands for. The two differ in
    // length, so a position found in the value does not hold in the text.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("textParts");

    // {dollar} is eight characters for the value's one. Like the equals sign after it, it stands
    // between the numbers and goes into neither part.
    QTest::newRow("a mnemonic between the numbers")
        << QByteArray("0028-0836 (print) {dollar}= 1476-4687 (online)")
        << QByteArray("0028-0836 (print) $= 1476-4687 (online)")
        << (QStringList() << u("0028-0836 (print)") << u("1476-4687 (online)"));
    // The mnemonic and the letter after it stand for the one letter é. Cutting between them, or
    // writing é itself, would change how the record is written.
    QTest::newRow("a mnemonic in a qualifier, kept as written")
        << QByteArray("0028-0836 (Impr{acute}e) = 1476-4687 (en ligne)")
        << QByteArray("0028-0836 (Impr\xc3\xa9) = 1476-4687 (en ligne)")
        << (QStringList() << u("0028-0836 (Impr{acute}e)") << u("1476-4687 (en ligne)"));
    QTest::newRow("a code point and a dollar between the numbers")
        << QByteArray("0028-0836 (imprim{u00E9}) {dollar} 1476-4687")
        << QByteArray("0028-0836 (imprim\xc3\xa9) $ 1476-4687")
        << (QStringList() << u("0028-0836 (imprim{u00E9})") << u("1476-4687"));
}

void tst_WriterPlans::marcFixSplitsMrkText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, value);
    QFETCH(QStringList, textParts);
    // Two backslashes once the escapes are read, the blank indicators of a .mrk line, so this
    // start is ten characters long.
    const std::string start = "=022  \\\\$a";
    const std::string bytes = "=LDR  00000nas  2200000 a 4500\n" + start + text.constData() + "\n";
    MarcRecord record;
    record.mrk = true;
    IssnSubfield subfield(
        "022", 3, 'a', IssnRole::Issn, value.constData(), std::size_t(value.size()), 0, 0);
    // The offsets count from the start of bytes, leader line included. That line is 31 characters
    // with its line end, so the field begins at 31, its code a is at 40 and its text at 41.
    subfield.fieldBegin = bytes.find(start);
    subfield.codeAt = subfield.fieldBegin + start.size() - 1;
    subfield.textBegin = subfield.codeAt + 1;
    // One past the last character of the text, so the first row's 46 characters end at 87. The
    // field then ends at 88, after its line end.
    subfield.textEnd = subfield.textBegin + std::size_t(text.size());
    subfield.fieldEnd = subfield.textEnd + 1;
    // The offsets have to be set before this, because the record gets a copy of the subfield.
    record.subfields.push_back(subfield);
    const std::vector<Answer> answers(1,
        answerSubfield(*m_validator, m_settings, *m_explainer, subfieldMeaning(IssnRole::Issn),
            QString::fromUtf8(value.constData(), value.size())));
    MarcFixRules rules;
    rules.validator = m_validator;
    rules.settings = &m_settings;
    rules.fixSplit = true;
    MarcFixPlan made;
    planMarcFix(record, answers, &bytes, rules, &made);
    QCOMPARE(made.changes.size(), std::size_t(1));
    const MarcFixChange &change = made.changes[0];
    QCOMPARE(int(change.action), int(MarcFixChange::Split));
    // The old text comes back with its mnemonics, cut out by the offsets given above and not
    // written anew from the value.
    QCOMPARE(change.bytes, std::string(text.constData()));
    QStringList written;
    // The parts in the record's own writing are compared here, not those in parts, which are for
    // the report.
    for (const std::string &part : change.byteParts)
        written << QString::fromUtf8(part.c_str());
    QCOMPARE(written, textParts);
}
#endif

QTEST_MAIN(tst_WriterPlans)
#include "tst_writerplans.moc"
