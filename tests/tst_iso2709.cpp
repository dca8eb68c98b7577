// The ISO 2709 serialiser and mending on their own: records read and
// written again byte for byte, the numbers ISO 2709 cannot say refused,
// and mended records as YAZ reads them (where YAZ is built with).
#include "marc/iso2709.h"
#include "marc/iso2709mending.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtTest/QtTest>

#ifdef ISSN_WITH_YAZ
#include <yaz/marcdisp.h>
#include <yaz/wrbuf.h>
#endif

#include <string>
#include <vector>

namespace {

struct Laid
{
    QByteArray tag;
    QByteArray data; // without its terminator
};

// A record of the fields in the directory's order, their data laid out in
// dataOrder (every field once), with the leader's entry map as given.
QByteArray laidOut(
    const QList<Laid> &fields, const QList<int> &dataOrder, const QByteArray &entryMap = "4500")
{
    QVector<int> start(fields.size());
    QByteArray data;
    for (int i = 0; i < dataOrder.size(); ++i) {
        start[dataOrder.at(i)] = data.size();
        data += fields.at(dataOrder.at(i)).data + '\x1e';
    }
    QByteArray directory;
    for (int i = 0; i < fields.size(); ++i)
        directory += fields.at(i).tag
            + QByteArray::number(fields.at(i).data.size() + 1).rightJustified(4, '0')
            + QByteArray::number(start.at(i)).rightJustified(5, '0');
    directory += '\x1e';
    const int base = 24 + directory.size();
    const QByteArray leader = QByteArray::number(base + data.size() + 1).rightJustified(5, '0')
        + "nas a22" + QByteArray::number(base).rightJustified(5, '0') + "   " + entryMap;
    return leader + directory + data + '\x1d';
}

QList<int> inOrder(int count)
{
    QList<int> order;
    for (int i = 0; i < count; ++i)
        order << i;
    return order;
}

QList<Laid> serial()
{
    return QList<Laid>() << Laid { "001", "ser0000001" }
                         << Laid { "022",
                                "0 \x1f"
                                "a00289604\x1fl0028-0836" }
                         << Laid { "245",
                                "00\x1f"
                                "aNature." }
                         << Laid { "776",
                                "08\x1f"
                                "tOnline\x1fx1476-4687" };
}

// YAZ's line format of the record, or empty when YAZ does not read it
// whole.
QByteArray yazLines(const QByteArray &record)
{
#ifdef ISSN_WITH_YAZ
    yaz_marc_t marc = yaz_marc_create();
    yaz_marc_xml(marc, YAZ_MARC_LINE);
    yaz_marc_iconv(marc, 0);
    WRBUF lines = wrbuf_alloc();
    QByteArray read;
    if (yaz_marc_decode_wrbuf(marc, record.constData(), record.size(), lines) == record.size())
        read = QByteArray(wrbuf_buf(lines), int(wrbuf_len(lines)));
    wrbuf_destroy(lines);
    yaz_marc_destroy(marc);
    return read;
#else
    Q_UNUSED(record);
    return QByteArray("(YAZ not built with)");
#endif
}

// The mended record, or why not, as byte arrays.
bool write(const Iso2709::Mending &mending, QByteArray *written, QByteArray *why)
{
    std::string bytes;
    std::string problem;
    const bool ok = mending.write(&bytes, &problem);
    *written = QByteArray(bytes.data(), int(bytes.size()));
    *why = QByteArray(problem.data(), int(problem.size()));
    return ok;
}

} // namespace

class tst_Iso2709 : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void limits_data();
    void limits();
    void mending_data();
    void mending();
    void departures_data();
    void departures();
};

void tst_Iso2709::roundTrip_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("a serial record") << laidOut(serial(), inOrder(4));
    QTest::newRow("data in another order than the directory's")
        << laidOut(serial(), QList<int>() << 0 << 2 << 3 << 1);
    QTest::newRow("MARC-8 bytes and a repeated tag")
        << laidOut(QList<Laid>() << Laid { "001", "m8" }
                                 << Laid { "245",
                                        "10\x1f"
                                        "aCaf\xe2"
                                        "e." }
                                 << Laid { "022",
                                        "  \x1f"
                                        "a0028-9604" }
                                 << Laid { "022",
                                        "  \x1f"
                                        "a1476-4687" },
               inOrder(4));
    QTest::newRow("the leader's entry map of a file's own, kept") << laidOut(serial(), inOrder(4),
        "45\xed"
        "0");
    QTest::newRow("a leader and an empty directory") << laidOut(QList<Laid>(), QList<int>());
}

// A sound record is written again as it was read, every byte.
void tst_Iso2709::roundTrip()
{
    QFETCH(QByteArray, record);
    const Iso2709::Mending mending(record.constData(), std::size_t(record.size()));
    QVERIFY(mending.framing().damage.empty());
    QByteArray written;
    QByteArray why;
    QVERIFY2(write(mending, &written, &why), why.constData());
    QCOMPARE(written, record);
}

void tst_Iso2709::limits_data()
{
    // Fields of 9,999 bytes (the most a length can say), then one of last
    // bytes (0: none), each its terminator included.
    QTest::addColumn<int>("full");
    QTest::addColumn<int>("last");
    QTest::addColumn<QByteArray>("why"); // empty: written

    QTest::newRow("a field of 9,999 bytes") << 1 << 0 << QByteArray();
    QTest::newRow("a field past 9,999 bytes refused")
        << 0 << 10000 << QByteArray("a field would be longer than ISO 2709 can say");
    // 24 + 10 entries of 12 + 1 + 99,853 + 1.
    QTest::newRow("a record of 99,999 bytes") << 9 << 9862 << QByteArray();
    QTest::newRow("a record of 100,000 bytes refused")
        << 9 << 9863 << QByteArray("the record would be longer than ISO 2709 can say");
    QTest::newRow("a field starting past 99,999 refused")
        << 11 << 10 << QByteArray("a field would be longer than ISO 2709 can say");
}

// The field lengths, starting positions and the record length are written
// in their digits, or the record is refused: a number cut to its digits
// would make another record.
void tst_Iso2709::limits()
{
    QFETCH(int, full);
    QFETCH(int, last);
    QFETCH(QByteArray, why);
    std::vector<int> sizes(std::size_t(full), 9999);
    if (last > 0)
        sizes.push_back(last);
    std::vector<Iso2709::FieldBytes> fields;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string data = "  \x1f"
                                 "a"
            + std::string(std::size_t(sizes[i] - 5), 'x');
        fields.push_back(Iso2709::FieldBytes { "500", data + Iso2709::fieldTerminator });
        order.push_back(i);
    }
    const char leader[] = "00000nas a2200000   4500";
    std::string record;
    std::string problem;
    const bool written
        = Iso2709::serialise(Iso2709::Bytes(leader, 24), fields, order, &record, &problem);
    QCOMPARE(QByteArray(problem.data(), int(problem.size())), why);
    QCOMPARE(written, why.isEmpty());
    if (!written)
        return;
    const QByteArray bytes(record.data(), int(record.size()));
    QCOMPARE(bytes.left(5), QByteArray::number(bytes.size()).rightJustified(5, '0'));
    const Iso2709::Framing read = Iso2709::parse(record.data(), record.size());
    QVERIFY2(read.damage.empty(), read.damage.c_str());
    QVERIFY(read.notes.empty());
    QCOMPARE(read.fields.size(), sizes.size());
    QCOMPARE(int(read.fields.back().length), sizes.back());
    QVERIFY(!yazLines(bytes).isEmpty());
}

// The edits tested, as the mending writer makes them.
enum Edit { Recode, Rewrite, InsertAfter, Remove, AddField };

void tst_Iso2709::mending_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("edit");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("subfield");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("yazLine"); // in YAZ's line format of the mended record

    QList<Laid> mended = serial();
    mended[1].data = "0 \x1f"
                     "a0028-9604\x1fl0028-0836";
    QTest::newRow("a value written longer, the fields after it moved")
        << laidOut(serial(), inOrder(4)) << int(Rewrite) << 1 << 0 << laidOut(mended, inOrder(4))
        << QByteArray("022 0  $a 0028-9604 $l 0028-0836");
    QTest::newRow("the data's order kept")
        << laidOut(serial(), QList<int>() << 1 << 0 << 3 << 2) << int(Rewrite) << 1 << 0
        << laidOut(mended, QList<int>() << 1 << 0 << 3 << 2)
        << QByteArray("022 0  $a 0028-9604 $l 0028-0836");

    mended = serial();
    mended[1].data = "0 \x1f"
                     "y00289604\x1fl0028-0836";
    QTest::newRow("a subfield code changed")
        << laidOut(serial(), inOrder(4)) << int(Recode) << 1 << 0 << laidOut(mended, inOrder(4))
        << QByteArray("022 0  $y 00289604 $l 0028-0836");

    mended = serial();
    mended[1].data = "0 \x1f"
                     "a00289604\x1fl0028-0836\x1fl2049-3630";
    QTest::newRow("a subfield added after the last")
        << laidOut(serial(), inOrder(4)) << int(InsertAfter) << 1 << 1
        << laidOut(mended, inOrder(4)) << QByteArray("$l 0028-0836 $l 2049-3630");

    mended = serial();
    mended[1].data = "0 \x1f"
                     "l0028-0836";
    QTest::newRow("a subfield removed")
        << laidOut(serial(), inOrder(4)) << int(Remove) << 1 << 0 << laidOut(mended, inOrder(4))
        << QByteArray("022 0  $l 0028-0836");

    mended = serial();
    mended.insert(2,
        Laid { "022",
            "0 \x1f"
            "a2049-3630" });
    QTest::newRow("a field added after its field, in the directory and the data")
        << laidOut(serial(), QList<int>() << 0 << 2 << 1 << 3) << int(AddField) << 1 << 0
        << laidOut(mended, QList<int>() << 0 << 3 << 1 << 2 << 4)
        << QByteArray("022 0  $a 2049-3630");
}

// Only the edited field is written anew; the others keep their bytes and
// their places in the data, and the directory and the leader say where
// they now are.
void tst_Iso2709::mending()
{
    QFETCH(QByteArray, record);
    QFETCH(int, edit);
    QFETCH(int, field);
    QFETCH(int, subfield);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, yazLine);
    Iso2709::Mending mending(record.constData(), std::size_t(record.size()));
    QVERIFY(mending.holds(std::size_t(field), std::size_t(subfield)));
    Iso2709::SubfieldValues &subfields = mending.subfields(std::size_t(field));
    const std::size_t at = std::size_t(subfield);
    switch (Edit(edit)) {
    case Recode: subfields[at].first = 'y'; break;
    case Rewrite: subfields[at].second = "0028-9604"; break;
    case InsertAfter:
        subfields.insert(subfields.begin() + long(at) + 1, std::make_pair('l', "2049-3630"));
        break;
    case Remove: subfields.erase(subfields.begin() + long(at)); break;
    case AddField:
        mending.addFieldAfter(
            std::size_t(field), Iso2709::SubfieldValues(1, std::make_pair('a', "2049-3630")));
        break;
    }
    QByteArray written;
    QByteArray why;
    QVERIFY2(write(mending, &written, &why), why.constData());
    QCOMPARE(written, expected);
    const QByteArray lines = yazLines(written);
#ifdef ISSN_WITH_YAZ
    QVERIFY2(lines.contains(yazLine), lines.constData());
#else
    Q_UNUSED(yazLine);
    Q_UNUSED(lines);
#endif
}

void tst_Iso2709::departures_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("changedTag");
    QTest::addColumn<QByteArray>("departure"); // empty: it may be mended

    QByteArray unterminated = laidOut(serial(), inOrder(4));
    // 022's terminator made a byte of its last subfield, its length kept.
    unterminated.replace("0028-0836\x1e", "0028-08366");
    QTest::newRow("a field without its terminator, changed")
        << unterminated << QByteArray("022")
        << QByteArray("field 022 does not end with a field terminator");
    QTest::newRow("a field without its terminator, another changed")
        << unterminated << QByteArray("776") << QByteArray();
    QTest::newRow("the leader's entry map of a file's own") << laidOut(serial(), inOrder(4),
        "45\xed"
        "0") << QByteArray("022") << QByteArray();
    QByteArray cut = laidOut(serial(), inOrder(4));
    cut.chop(10); // into 776
    QTest::newRow("a record cut short")
        << cut << QByteArray("022")
        << QByteArray("the directory entry for 776 points outside the record");
}

// A changed field that departs from ISO 2709 would lose its bytes outside
// its subfields: the record is left as it is, and why said.
void tst_Iso2709::departures()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, changedTag);
    QFETCH(QByteArray, departure);
    const Iso2709::Mending mending(record.constData(), std::size_t(record.size()));
    const std::string said = mending.departure(std::vector<std::string>(1, changedTag.constData()));
    QCOMPARE(QByteArray(said.data(), int(said.size())), departure);
}

QTEST_APPLESS_MAIN(tst_Iso2709)
#include "tst_iso2709.moc"
