// issn marc over MarcEdit's mnemonic text (.mrk): the same records as ISO
// 2709 and MARCXML (made by YAZ's yaz-marcdump) and as .mrk (made here as
// MarcEdit's MarcBreaker writes it) give the same rows; lines that are not
// fields are named by their line number.
#include "testfiles.h"
#include "toolrun.h"

#include <qtcompat.h>

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QtTest>

namespace {

QString u(const char *text)
{
    // The literals in this source are UTF-8, so they are decoded as such; fromLatin1() would turn
    // the 'É' of a fixture into two characters.
    return QString::fromUtf8(text);
}

QByteArray collection(const QByteArray &records)
{
    // The records go in as they are, so the caller passes well-formed XML without a declaration of
    // its own. The default namespace does not disturb mrkFrom(), which compares local names only.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n"
        + records + "</collection>\n";
}

// A record of a kind (leader position 06: 'a' language material, 'z'
// authority) with its 001, an 008 and its data fields.
QByteArray record(const char *controlNumber, const QByteArray &fields, char kind = 'a')
{
    // The leader has its full 24 characters: five zeros, 'c', the kind, then 17 more. Position 09
    // is 'a', the mark of Unicode text; for MARC-8 it is blanked later, by mrkFrom() and by the -l
    // option in iso2709().
    return QByteArray("<record><leader>00000c") + kind
        + "s a2200000 a 4500</leader><controlfield tag=\"001\">" + controlNumber
        + "</controlfield><controlfield tag=\"008\">990101c19909999fr br p       0   a0fre "
          "d</controlfield>"
        + fields + "</record>\n";
}

QByteArray field(const char *tag, const QByteArray &subfields, const char *indicators = "  ")
{
    // Takes exactly the first two characters of indicators, so a caller must pass at least two; a
    // blank indicator is a space here and becomes a backslash only in mrkFrom().
    return QByteArray("<datafield tag=\"") + tag + "\" ind1=\"" + indicators[0] + "\" ind2=\""
        + indicators[1] + "\">" + subfields + "</datafield>";
}

QByteArray subfield(char code, const char *value)
{
    // The value is not escaped: a '&' or '<' in a fixture would make the MARCXML malformed, and
    // both yaz-marcdump and mrkFrom() parse it.
    return QByteArray("<subfield code=\"") + code + "\">" + value + "</subfield>";
}

// How a .mrk file is written: MarcEdit's line ends, its byte order mark,
// MARC-8 mnemonics (leader position 09 blank) or UTF-8 text, and
// characters beyond ASCII as {uXXXX}.
struct MrkStyle
{
    // Styles are built as plain aggregates in the tests, so the order of these members is the
    // order of the values in the braces there. Three neighbouring bools would swap without a
    // compiler error.
    QByteArray lineEnd;
    bool byteOrderMark;
    bool lastLineEnd;
    bool marc8;
    bool codePoints;
};

// A subfield's or control field's text as MarcBreaker writes it.
QByteArray mrkText(const QString &text, const MrkStyle &style, bool fixedField)
{
    // Only these five marks are written as mnemonics. A fixture with another accent needs its mark
    // added here, or MARC-8 style would write that mark as raw UTF-8 after its letter.
    static const struct
    {
        ushort mark;
        const char *name;
    } combining[] = { { 0x301, "acute" }, { 0x300, "grave" }, { 0x308, "uml" }, { 0x327, "cedil" },
        { 0x302, "circ" } };
    QByteArray out;
    // MARC-8 writes a combining mark before its letter, Unicode after it.
    const QString decomposed = style.marc8 ? text.normalized(QString::NormalizationForm_D) : text;
    // Looks one character ahead for a combining mark. In MARC-8 style 'é' is decomposed to 'e' and
    // U+0301, matches "acute" and gives "{acute}e"; the mark is then stepped over so that it is
    // not written twice. One mark for each letter is handled.
    for (int i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        if (style.marc8 && i + 1 < decomposed.size()) {
            bool marked = false;
            for (const auto &mark : combining) {
                if (decomposed.at(i + 1).unicode() == mark.mark) {
                    out += QByteArray("{") + mark.name + "}" + QString(c).toUtf8();
                    marked = true;
                }
            }
            if (marked) {
                ++i;
                continue;
            }
        }
        if (c == QLatin1Char('$'))
            out += "{dollar}";
        else if (c == QLatin1Char('{'))
            out += "{lcub}";
        else if (c == QLatin1Char('}'))
            out += "{rcub}";
        else if (c == QLatin1Char('\\'))
            out += "{bsol}";
        else if (c == QLatin1Char(' ') && fixedField)
            out += "\\";
        else if (c.unicode() >= 0x80 && style.codePoints)
            out += "{u" + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0')
                + "}";
        else
            out += QString(c).toUtf8();
    }
    return out;
}

// The records of a MARCXML collection as MarcBreaker writes them.
QByteArray mrkFrom(const QByteArray &marcxml, const MrkStyle &style)
{
    // One pass over the XML events. A data field is gathered in line from its start tag through
    // its subfields and goes to out at its end tag, while the leader and control fields are
    // written at once. readElementText() consumes the closing tag, so the loop meets no end tag
    // for those elements.
    QXmlStreamReader xml(marcxml);
    QByteArray out = style.byteOrderMark ? QByteArray("\xef\xbb\xbf") : QByteArray();
    QByteArray line;
    bool first = true;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.name().toString();
        // The record before has ended its last line already, so one more line end makes the blank
        // line that separates records; the first record gets none, or the text would begin with a
        // blank line.
        if (xml.isStartElement() && name == u("record")) {
            if (!first)
                out += style.lineEnd;
            first = false;
        } else if (xml.isStartElement() && name == u("leader")) {
            QString leader = xml.readElementText();
            // Must happen before mrkText(), which can lengthen the text and so move position 09.
            // The leader then reads "=LDR  00000cas\\2200000\a\4500", both blanks at 08 and 09 as
            // backslashes.
            if (style.marc8)
                leader[9] = QLatin1Char(' ');
            out += "=LDR  " + mrkText(leader, style, true) + style.lineEnd;
        } else if (xml.isStartElement() && name == u("controlfield")) {
            const QByteArray tag = xml.attributes().value(u("tag")).toString().toLatin1();
            out += "=" + tag + "  " + mrkText(xml.readElementText(), style, true) + style.lineEnd;
        } else if (xml.isStartElement() && name == u("datafield")) {
            // The tag is followed by two spaces and then the indicators, passed as fixed text so
            // that "0 " comes out as "0\".
            line = "=" + xml.attributes().value(u("tag")).toString().toLatin1() + "  "
                + mrkText(xml.attributes().value(u("ind1")).toString(), style, true)
                + mrkText(xml.attributes().value(u("ind2")).toString(), style, true);
        } else if (xml.isStartElement() && name == u("subfield")) {
            line += "$" + xml.attributes().value(u("code")).toString().toLatin1();
            line += mrkText(xml.readElementText(), style, false);
        } else if (xml.isEndElement() && name == u("datafield")) {
            out += line + style.lineEnd;
        }
    }
    // Removes the whole line end, both bytes of a CR LF, so no lone CR is left on the last line.
    if (!style.lastLineEnd)
        out.chop(style.lineEnd.size());
    return out;
}

// Records with every kind of ISSN row, and text that needs MarcEdit's
// mnemonics around them: a '$' and braces in a title, a qualifier in
// French, an authority record whose 776 $x is no ISSN.
QByteArray serials()
{
    // An ISSN's first seven digits are weighted 8 down to 2, and the check character brings the
    // sum to a multiple of 11. For 0028-960 the sum is 12 + 40 + 36 + 18 = 106, so 4 is right and
    // the 0028-9605 here is wrong. 0317-847 gives 120, so 1 is right and X is wrong. The accents
    // and symbols are there to pass through each branch of mrkText().
    return collection(
        record("ser001",
            field(
                "022", subfield('a', "0028-9605 (Éd. imprimée)") + subfield('l', "0028-9604"), "0 ")
                + field("245", subfield('a', "Prices in $ {and} \\ cents") + subfield('c', "Créé"),
                    "00")
                + field("490", subfield('a', "Séries") + subfield('x', "00289604"), "0 "))
        + record("ser002",
            field("022", subfield('a', "0028-960") + subfield('y', "1234-5678"))
                + field("776", subfield('t', "En ligne") + subfield('x', "1476-4687"), "08")
                + field("785", subfield('x', "2049-363X")))
        + record("aut003", field("776", subfield('x', "not an ISSN")), 'z')
        + record("ser004",
            field("022", subfield('a', "0317-8471 ; 0028-0836"))
                + field("830", subfield('a', "Études") + subfield('x', "0317-847X"))));
}

// Records with something to mend of every kind: a wrong check character
// before a qualifier, text around a number, a missing check character, a
// wrong $a whose text is in $y already, two ISSNs in one $a (on the
// file's last line), an 022 $a without its ISSN-L; text that needs
// MarcEdit's mnemonics around them.
QByteArray toMend()
{
    // The order of the fields matters: the $a with two ISSNs must stay the last field of the last
    // record, since the rows without a last line end test how a split behaves there. 0028-0837 is
    // wrong because 0028-083 sums to 82 and needs 6 to reach 88.
    return collection(
        record("fix001",
            field("022", subfield('a', "0028-9605 (Print)") + subfield('2', "1"), "0 ")
                + field("245", subfield('a', "Prices in $ {and} \\ cents") + subfield('c', "Créé"),
                    "10")
                + field("780", subfield('t', "Old") + subfield('x', "ISSN 0140-6736"), "00"))
        + record("fix002",
            field("022", subfield('a', "0028-083"))
                + field("022", subfield('a', "0028-0837") + subfield('y', "0028-0837"))
                + field("776", subfield('t', "Édition en ligne") + subfield('x', "1476-4687"), "08")
                + field("022", subfield('a', "0317-8471 ; 0028-0836"), "1 ")));
}

// The lines of text, each with its line end, but those that begin with
// one of the tags ("=022").
QByteArray linesBut(const QByteArray &text, const QList<QByteArray> &tags)
{
    // Cuts after each LF, so a CR stays with its own line and a changed line end shows up in the
    // comparison. A last line without LF runs to the end of the text and is kept or dropped like
    // the others.
    QByteArray kept;
    int begin = 0;
    while (begin < text.size()) {
        const int newline = text.indexOf('\n', begin);
        const int end = newline < 0 ? text.size() : newline + 1;
        const QByteArray line = text.mid(begin, end - begin);
        bool changed = false;
        // A tag drops all lines that carry it, not just the one that was mended: with "022" in
        // tags, every "=022" line goes. The caller therefore applies the same tags to both texts.
        for (const QByteArray &tag : tags)
            changed = changed || line.startsWith("=" + tag);
        if (!changed)
            kept += line;
        begin = end;
    }
    return kept;
}

// The tags of the report's rows (third column).
QList<QByteArray> tagsOf(const QByteArray &report)
{
    // Starts at row 1 to pass over the header. The empty piece after the report's last LF has a
    // single column and is left out by the size check. Each tag is listed once, in order of first
    // appearance.
    QList<QByteArray> tags;
    const QList<QByteArray> rows = report.split('\n');
    for (int i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> columns = rows.at(i).split('\t');
        if (columns.size() > 2 && !tags.contains(columns.at(2)))
            tags << columns.at(2);
    }
    return tags;
}

} // namespace

// Qt Test runs initTestCase() first and then each test slot once for every row its _data slot of
// the same name adds, all on one object, so the members below carry over from row to row.
class tst_IssnMrk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameRowsInEveryFormat_data();
    void sameRowsInEveryFormat();
    void badLinesNamed_data();
    void badLinesNamed();
    void fixMendsLikeIso2709_data();
    void fixMendsLikeIso2709();
    void fixSetsAsideDamagedRecords();

private:
    // The MARCXML at path, and converted by yaz-marcdump to ISO 2709 in
    // UTF-8 or MARC-8; empty when it cannot be.
    QString writeXml(const QByteArray &marcxml);
    // Both converters read one file and write another beside it, its name the input's plus a
    // suffix, and return that name: records1.xml gives records1.xml.mrc, which gives
    // records1.xml.mrc.xml.
    QString iso2709(const QString &xml, bool marc8);
    // The ISO 2709 records at mrc as yaz-marcdump writes them in MARCXML.
    QString marcxmlOf(const QString &mrc, bool marc8);

    // The records at path as MARC::Record reads them (tests/marc_fields.pl);
    // empty, with the reader's warnings in *said, when it cannot.
    QByteArray fieldsByPerl(const QString &format, const QString &path, QByteArray *said);

    // Set by initTestCase(); the tests build their paths from it.
    QDir m_work;
    // Counts the files written so far, shared by writeXml() and badLinesNamed(), so that no row
    // overwrites or rereads the files of another.
    int m_files = 0;
};

void tst_IssnMrk::initTestCase()
{
    // Asking for the version only shows that the program can be started: waitForFinished() returns
    // false when it cannot, and the exit code is not looked at.
    QProcess probe;
    probe.start(u("yaz-marcdump"), QStringList() << u("-V"));
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit)
        ISSN_SKIP(
            "yaz-marcdump, which makes the ISO 2709 fixtures, is missing (Debian package yaz)");
    m_work = QDir(QString::fromUtf8(ISSN_TEST_WORK_DIR));
    // The folder has to exist before cd(), which otherwise fails and leaves m_work at the parent
    // folder.
    QVERIFY(m_work.mkpath(u("mrk")));
    m_work.cd(u("mrk"));
}

QString tst_IssnMrk::writeXml(const QByteArray &marcxml)
{
    // Gives the path only when the file was written, and an empty string otherwise.
    const QString path = m_work.filePath(u("records%1.xml").arg(++m_files));
    return writeFile(path, marcxml) ? path : QString();
}

QString tst_IssnMrk::iso2709(const QString &xml, bool marc8)
{
    QStringList arguments = words("-i marcxml -o marc");
    // Besides converting the text, this sets leader position 09 to byte 32, a blank. That position
    // tells a reader which encoding to expect, so it has to change together with the bytes.
    if (marc8)
        arguments << words("-f utf-8 -t marc8 -l 9=32");
    const QString mrc = xml + u(marc8 ? ".marc8.mrc" : ".mrc");
    QProcess convert;
    // Must be set before start(). The records go straight to the file, so their bytes are not
    // handled by the test at all.
    convert.setStandardOutputFile(mrc);
    convert.start(u("yaz-marcdump"), arguments << xml);
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return QString();
    return mrc;
}

QString tst_IssnMrk::marcxmlOf(const QString &mrc, bool marc8)
{
    QStringList arguments = words("-i marc -o marcxml");
    // Converts the text back, as the MARCXML is to hold UTF-8 whichever encoding the ISO 2709 file
    // has.
    if (marc8)
        arguments << words("-f marc8 -t utf-8");
    const QString xml = mrc + u(".xml");
    QProcess convert;
    convert.setStandardOutputFile(xml);
    convert.start(u("yaz-marcdump"), arguments << mrc);
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return QString();
    return xml;
}

void tst_IssnMrk::sameRowsInEveryFormat_data()
{
    // The first five columns become the members of MrkStyle; options goes to the tool. Each row
    // has to stream its values in this order and with these types.
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::addColumn<bool>("lastLineEnd");
    QTest::addColumn<bool>("marc8");
    QTest::addColumn<bool>("codePoints");
    QTest::addColumn<QStringList>("options");

    const QStringList none;
    QTest::newRow("UTF-8, LF") << QByteArray("\n") << false << true << false << false << none;
    QTest::newRow("UTF-8, CR LF, byte order mark, no last line end")
        << QByteArray("\r\n") << true << false << false << false << none;
    QTest::newRow("MARC-8 mnemonics")
        << QByteArray("\r\n") << false << true << true << false << none;
    QTest::newRow("code points in braces")
        << QByteArray("\n") << false << true << false << true << none;
    // The forced format is meant for the .mrk input only; the test takes it out of the options for
    // the other two runs.
    QTest::newRow("only problems, forced format")
        << QByteArray("\n") << false << true << false << false
        << (QStringList() << u("--only-problems") << u("--format") << u("mrk"));
}

void tst_IssnMrk::sameRowsInEveryFormat()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, byteOrderMark);
    QFETCH(bool, lastLineEnd);
    QFETCH(bool, marc8);
    QFETCH(bool, codePoints);
    QFETCH(QStringList, options);
    const QString xml = writeXml(serials());
    const QString mrc = iso2709(xml, marc8);
    QVERIFY(!mrc.isEmpty());
    const MrkStyle style = { lineEnd, byteOrderMark, lastLineEnd, marc8, codePoints };
    const QString mrk = xml + u(".mrk");
    QVERIFY(writeFile(mrk, mrkFrom(serials(), style)));

    // Drops "--format" and its value "mrk" one by one, so {--only-problems, --format, mrk} becomes
    // {--only-problems}. Any other option with the value "mrk" would lose it here too.
    QStringList others = options;
    others.removeAll(u("--format"));
    others.removeAll(u("mrk"));
    const Run fromIso = runTool(QStringList() << u("marc") << others << mrc);
    // The MARCXML run reads what yaz-marcdump makes of the ISO 2709 file, not the file writeXml()
    // wrote, so both inputs hold the records after the same conversion.
    const QString yazXml = marcxmlOf(mrc, marc8);
    QVERIFY(!yazXml.isEmpty());
    const Run fromXml = runTool(QStringList() << u("marc") << others << yazXml);
    const Run fromMrk = runTool(QStringList() << u("marc") << options << mrk);
    // Three empty reports would be equal as well, so the reference run has to show a header and at
    // least five rows. With --only-problems fewer rows are in order, and the check is left out.
    QVERIFY2(fromIso.out.count('\n') > 5 || options.contains(u("--only-problems")),
        fromIso.out.constData());
    QCOMPARE(fromMrk.out, fromIso.out);
    QCOMPARE(fromXml.out, fromIso.out);
    QCOMPARE(fromMrk.status, fromIso.status);
    // Messages about a bad line or an unknown mnemonic name a line, so none may appear for
    // well-formed text.
    QVERIFY2(!fromMrk.err.contains("line "), fromMrk.err.constData());
}

void tst_IssnMrk::badLinesNamed_data()
{
    QTest::addColumn<QByteArray>("mrk");
    QTest::addColumn<QByteArray>("rows"); // without the header
    QTest::addColumn<QByteArray>("said"); // on standard error

    const QByteArray leader = "=LDR  00000cas\\\\2200000\\a\\4500\n";
    const QByteArray good = leader + "=001  g1\n=022  \\\\$a0028-9604\n";
    const QByteArray goodRow = "\tg1\t022\ta\t0028-9604\t0028-9604\tvalid\t\n";
    const QByteArray damaged = "\tb1\t022\ta\t0317-8471\t0317-8471\tvalid\trecord damaged: ";
    const QByteArray before = leader + "=001  b1\n=022  0\\$a0317-8471\n";
    QTest::newRow("not a field line")
        << good + "\n" + before + "0028-9604\n=022  \\\\$a2049-363X\n\n" + good
        << "1" + goodRow + "2" + damaged
            + "line 8: not a field: a field's line begins with '=' "
              "and its tag ('0028-9604')\n3"
            + goodRow
        << QByteArray("record 2 (byte offset 61, line 5, 001 b1): damaged (line 8");
    QTest::newRow("a tag of four characters")
        << before + "=0222  \\\\$a2049-363X\n"
        << "1" + damaged + "line 4: the tag '0222' is not three characters\n"
        << QByteArray("line 1, 001 b1): damaged (line 4");
    QTest::newRow("one indicator")
        << before + "=022  0$a2049-363X\n"
        << "1" + damaged + "line 4: the indicators '0' are not two characters\n"
        << QByteArray("damaged (line 4");
    QTest::newRow("a $ with no code") << before + "=776  08$tOnline$\n"
                                      << "1" + damaged + "line 4: a $ with no subfield code\n"
                                      << QByteArray("damaged (line 4");
    QTest::newRow("a brace never closed")
        << before + "=785  00$x2049-363X {acute\n"
        << "1" + damaged + "line 4: a brace never closed ('{acute')\n"
        << QByteArray("damaged (line 4");
    // Without a blank line the second leader counts as damage to record b1, not as the start of a
    // new record.
    QTest::newRow("two records without a blank line between")
        << before + leader + "=001  b2\n"
        << "1" + damaged + "line 4: a second leader (a blank line missing before it?)\n"
        << QByteArray("damaged (line 4");
    QTest::newRow("a mnemonic not known, named once")
        << leader + "=001  m1\n=245  00$aLe {xacute}t{xacute}\n=022  \\\\$a0028-9604 {xacute}\n"
        << QByteArray("1\tm1\t022\ta\t0028-9604 {xacute}\t0028-9604\tcleaned\t")
        << QByteArray("line 3: the mnemonic {xacute} is not one the tool knows: kept as "
                      "written (said once for the input)\n");
}

void tst_IssnMrk::badLinesNamed()
{
    QFETCH(QByteArray, mrk);
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, said);
    const QString path = m_work.filePath(u("bad%1.mrk").arg(++m_files));
    QVERIFY(writeFile(path, mrk));
    const Run run = runTool(QStringList() << u("marc") << path);
    const QByteArray header = "record\t001\ttag\tsubfield\tvalue\tissn\toutcome\treason\n";
    // Only the beginning of the report is compared, so a row in the table may stop before its
    // reason column, as the one for the unknown mnemonic does.
    QVERIFY2(run.out.startsWith(header + rows), run.out.constData());
    QVERIFY2(run.err.contains(said), run.err.constData());
    // The message must come once: a repeat for each occurrence or each field would fail here.
    QCOMPARE(run.err.count(said), 1);
}

QByteArray tst_IssnMrk::fieldsByPerl(const QString &format, const QString &path, QByteArray *said)
{
    QProcess perl;
    // The script gets the format and the path and prints the fields. Only a normal exit with code
    // 0 counts, so output from a run that broke off is not returned; when perl does not finish in
    // time, *said keeps its former value.
    perl.start(u("perl"),
        QStringList() << QString::fromUtf8(ISSN_TESTS_DIR "/marc_fields.pl") << format << path);
    if (!perl.waitForFinished(60000))
        return QByteArray();
    *said = perl.readAllStandardError();
    return perl.exitStatus() == QProcess::NormalExit && perl.exitCode() == 0
        ? perl.readAllStandardOutput()
        : QByteArray();
}

// issn marc --fix OUT on .mrk: the same rows as on the records' ISO 2709;
// OUT, compiled by MARC::File::MARCMaker, the records of the mended ISO
// 2709 field by field; every line OUT's rows do not name as read.
void tst_IssnMrk::fixMendsLikeIso2709_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::addColumn<bool>("lastLineEnd");
    QTest::addColumn<bool>("marc8");
    QTest::addColumn<QStringList>("options");

    // ISSN-L can be added only with a table to look it up in, so the two options travel together.
    const QStringList link = QStringList()
        << u("--table") << u(ISSN_TABLE_DIR "/20261218.ISSN-to-ISSN-L.TXT") << u("--fix-link");
    QTest::newRow("moved to $y, removed, cleaned, left")
        << QByteArray("\n") << false << true << false << QStringList();
    QTest::newRow("corrected and completed, the qualifier kept, CR LF")
        << QByteArray("\r\n") << false << true << false
        << (QStringList() << u("--fix-correct") << u("--fix-complete"));
    // Splitting the last field puts a new line after one that had no line end: the first must gain
    // one, and the file must still end without.
    QTest::newRow("split on the last line, without its line end, byte order mark")
        << QByteArray("\r\n") << true << false << false << (QStringList() << u("--fix-split"));
    QTest::newRow("split on the last line, without its line end, LF")
        << QByteArray("\n") << false << false << false << (QStringList() << u("--fix-split"));
    QTest::newRow("ISSN-L added") << QByteArray("\n") << false << true << false << link;
    // link is const, so a copy takes the further options.
    QTest::newRow("MARC-8 mnemonics: all of it")
        << QByteArray("\r\n") << false << true << true
        << (QStringList(link) << u("--fix-correct") << u("--fix-complete") << u("--fix-split"));
}

void tst_IssnMrk::fixMendsLikeIso2709()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, byteOrderMark);
    QFETCH(bool, lastLineEnd);
    QFETCH(bool, marc8);
    QFETCH(QStringList, options);
    const QString xml = writeXml(toMend());
    const QString mrc = iso2709(xml, marc8);
    QVERIFY(!mrc.isEmpty());
    const MrkStyle style = { lineEnd, byteOrderMark, lastLineEnd, marc8, false };
    const QByteArray text = mrkFrom(toMend(), style);
    const QString mrk = xml + u(".mrk");
    QVERIFY(writeFile(mrk, text));

    const Run isoFixed = runTool(QStringList()
        << u("--quiet") << u("marc") << options << u("--fix") << mrc + u(".out") << mrc);
    const Run mrkFixed = runTool(QStringList()
        << u("--quiet") << u("marc") << options << u("--fix") << mrk + u(".out") << mrk);
    // Guards against two empty reports that agree: a header and at least three mended rows are
    // needed.
    QVERIFY2(isoFixed.out.count('\n') > 3, isoFixed.out.constData());
    QCOMPARE(mrkFixed.out, isoFixed.out);
    QCOMPARE(mrkFixed.status, isoFixed.status);

    const QByteArray mended = readFile(mrk + u(".out"));
    // Lines under tags the report names may differ, so they are left out of both texts; all others
    // must match byte for byte, mnemonics and blank lines included. What the mended lines hold is
    // checked against the ISO 2709 result at the end.
    QCOMPARE(linesBut(mended, tagsOf(mrkFixed.out)), linesBut(text, tagsOf(mrkFixed.out)));
    QCOMPARE(mended.endsWith(lineEnd), lastLineEnd);
    // The counts are equal only when every LF follows a CR, which must be so for CR LF input and
    // not for LF input.
    QCOMPARE(mended.count("\r\n") == mended.count('\n'), lineEnd == "\r\n");

    QProcess probe;
    // Loads the module and runs an empty program, so the exit code tells whether it is installed.
    // Standing this late, it leaves the checks above in force on a machine without it.
    probe.start(u("perl"), QStringList() << u("-MMARC::File::MARCMaker") << u("-e") << u("1"));
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        ISSN_SKIP("MARC::File::MARCMaker, which compiles the mended .mrk, is missing (Debian "
                  "package libmarc-file-marcmaker-perl)");
    QByteArray said;
    const QByteArray fromIso = fieldsByPerl(u("iso2709"), mrc + u(".out"), &said);
    QVERIFY2(!fromIso.isEmpty(), said.constData());
    const QByteArray fromMrk = fieldsByPerl(u("mrk"), mrk + u(".out"), &said);
    QVERIFY2(!fromMrk.isEmpty(), said.constData());
    QCOMPARE(fromMrk, fromIso);
}

// Records not read whole go to BAD as read, a blank line apart (the last
// line of the input without its line end given one), so that BAD reads
// back as records; OUT keeps the rest, and every byte of the input is in
// one of them.
void tst_IssnMrk::fixSetsAsideDamagedRecords()
{
    const QByteArray leader = "=LDR  00000cas\\\\2200000\\a\\4500\r\n";
    const QByteArray good = leader + "=001  s1\r\n=022  \\\\$a0028-9604\r\n";
    // The last line has one indicator where two are needed, which damages the record. The wrong
    // 0028-9605 before it must then stay unmended.
    const QByteArray first = leader + "=001  s2\r\n=022  \\\\$a0028-9605\r\n=022  0$a1\r\n";
    // Damaged by a 245 without indicators, and the input stops there without a line end.
    const QByteArray second = leader + "=001  s3\r\n=022  \\\\$a0028-9605\r\n=245  $aA";
    const QString in = m_work.filePath(u("damaged.mrk"));
    QVERIFY(writeFile(in, good + "\r\n" + first + "\r\n\r\n" + second));
    const QString out = in + u(".out");
    const QString bad = in + u(".bad");
    const Run run = runTool(
        QStringList() << u("--quiet") << u("marc") << u("--fix") << out << u("--bad") << bad << in);
    // The tag, subfield, before and after columns are empty, as no single field was changed.
    QCOMPARE(run.out,
        QByteArray("record\t001\ttag\tsubfield\tbefore\tafter\twhy\n"
                   "2\ts2\t\t\t\t\trecord not read whole: written unchanged to ")
            + bad.toUtf8() + "\n3\ts3\t\t\t\t\trecord not read whole: written unchanged to "
            + bad.toUtf8() + "\n");
    // All three blank lines of the input stay here, the one after the good record and the two
    // after the first damaged one. The blank line in BAD is thus an added one, and the second
    // record ends there as it did in the input.
    QCOMPARE(readFile(out), good + "\r\n\r\n\r\n");
    QCOMPARE(readFile(bad), first + "\r\n" + second);
    const Run again = runTool(QStringList() << u("marc") << bad);
    QVERIFY2(again.err.contains("2 records"), again.err.constData());
    QVERIFY2(again.err.contains("record 2 (byte offset 77, line 6, 001 s3): damaged (line 9: the "
                                "indicators '' are not two characters)"),
        again.err.constData());
}

// The class with Q_OBJECT is defined in this source and not in a header, so the code moc generates
// for it is included below.
QTEST_MAIN(tst_IssnMrk)
#include "tst_issnmrk.moc"
