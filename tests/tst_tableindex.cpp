// The index file of the register's ISSN-L table (io/tableindex.h) on its
// own: what is written is read back, and an index damaged after it was
// written is refused, saying what is wrong, where its entries' own checks
// tell it or only its checksum does.
#include "io/tableindex.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QtTest>

#include <string>
#include <vector>

namespace {

const std::string indexPath = ISSN_TEST_WORK_DIR "/tableindex/small.txt.index";
const unsigned long long tableSize = 4ULL << 20;
const long long tableModified = 1796083200LL * 1000000000LL;

// A table of three ISSNs: 0000-0051 its own ISSN-L, 0000-0078 linked by
// it, 0000-1007 its own (by their bodies 5, 7 and 100).
struct SmallTable
{
    TableIndexFacts facts;
    std::vector<unsigned char> bitmaps;
    std::vector<std::uint32_t> entries;

    SmallTable()
        : bitmaps(2 * tableIndexBitmapBytes, 0)
        , entries(std::size_t(tableIndexBodies), 0)
    {
        link(5, 5);
        link(7, 5);
        link(100, 100);
        facts.pairs = 3;
        facts.notPairs = 1;
        facts.notPairLines.push_back(4);
        facts.conflicts = 0;
        facts.member = "20261218.ISSN-to-ISSN-L.txt";
    }
    void link(int body, int linkBody)
    {
        entries[std::size_t(body)] = std::uint32_t(linkBody) + 1;
        bitmaps[std::size_t(body) >> 3] |= (unsigned char)(1u << (body & 7));
        if (body == linkBody)
            bitmaps[tableIndexBitmapBytes + (std::size_t(body) >> 3)]
                |= (unsigned char)(1u << (body & 7));
    }
};

bool writeSmallIndex()
{
    QDir().mkpath(QString::fromUtf8(ISSN_TEST_WORK_DIR "/tableindex"));
    const SmallTable table;
    return writeTableIndex(
        indexPath, tableSize, tableModified, table.facts, table.bitmaps, table.entries);
}

// Where in the file: a header word, a byte of the first bitmap, an entry
// (the entries stand last, after the two bitmaps).
qint64 headerWordAt(int word)
{
    return qint64(word) * 8;
}
qint64 entryAt(qint64 fileSize, int body)
{
    return fileSize - 4 * (qint64(tableIndexBodies) - body);
}
qint64 registeredByteAt(qint64 fileSize, int body)
{
    return entryAt(fileSize, 0) - 2 * qint64(tableIndexBitmapBytes) + body / 8;
}

QByteArray littleEndian(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

} // namespace

class tst_TableIndex : public QObject
{
    Q_OBJECT

private slots:
    void readBack();
    void otherTable_data();
    void otherTable();
    void damaged_data();
    void damaged();
};

void tst_TableIndex::readBack()
{
    QVERIFY(writeSmallIndex());
    std::vector<unsigned char> bytes;
    TableIndexFacts facts;
    std::string damage;
    QVERIFY(readTableIndex(indexPath, tableSize, tableModified, &bytes, &facts, &damage));
    QCOMPARE(damage, std::string());
    const SmallTable table;
    const std::uint32_t *entries = tableIndexEntries(bytes);
    QVERIFY(std::vector<std::uint32_t>(entries, entries + tableIndexBodies) == table.entries);
    const unsigned char *bitmaps = tableIndexBitmaps(bytes);
    QVERIFY(
        std::vector<unsigned char>(bitmaps, bitmaps + 2 * tableIndexBitmapBytes) == table.bitmaps);
    QCOMPARE(facts.pairs, table.facts.pairs);
    QCOMPARE(facts.notPairs, table.facts.notPairs);
    QCOMPARE(facts.conflicts, table.facts.conflicts);
    QVERIFY(facts.notPairLines == table.facts.notPairLines);
    QVERIFY(facts.conflictLines.empty());
    QCOMPARE(facts.member, table.facts.member);
}

// The index of another table, or of this one before it changed, is no
// index of it, and not damaged either: it is built again silently.
void tst_TableIndex::otherTable_data()
{
    QTest::addColumn<qlonglong>("size");
    QTest::addColumn<qlonglong>("modified");
    QTest::newRow("another size") << qlonglong(tableSize + 1) << qlonglong(tableModified);
    QTest::newRow("changed since") << qlonglong(tableSize) << qlonglong(tableModified + 1);
}

void tst_TableIndex::otherTable()
{
    QFETCH(qlonglong, size);
    QFETCH(qlonglong, modified);
    QVERIFY(writeSmallIndex());
    std::vector<unsigned char> bytes;
    TableIndexFacts facts;
    std::string damage;
    QVERIFY(
        !readTableIndex(indexPath, (unsigned long long)size, modified, &bytes, &facts, &damage));
    QCOMPARE(damage, std::string());
    QVERIFY(bytes.empty());
}

void tst_TableIndex::damaged_data()
{
    QVERIFY(writeSmallIndex());
    const qint64 size = QFileInfo(QString::fromStdString(indexPath)).size();

    QTest::addColumn<qlonglong>("at");
    QTest::addColumn<QByteArray>("written"); // there; empty: the file cut at at
    QTest::addColumn<QString>("damage");

    QTest::newRow("an entry past every ISSN")
        << qlonglong(entryAt(size, tableIndexBodies - 1)) << littleEndian(0x7fffffff, 4)
        << QString::fromLatin1("entry 9999999 is not an ISSN-L");
    QTest::newRow("an entry its bit does not register")
        << qlonglong(registeredByteAt(size, 100)) << littleEndian(0, 1)
        << QString::fromLatin1("entry 100 is not an ISSN-L");
    // 0000-0078 linked to 0000-1007 instead: an ISSN-L as good as the
    // other to the entries' checks.
    QTest::newRow("an entry changed to another ISSN-L")
        << qlonglong(entryAt(size, 7)) << littleEndian(101, 4)
        << QString::fromLatin1("its checksum does not match its contents");
    // The header's words: the fourth counts the pairs, the fifth the rows
    // that are not pairs.
    QTest::newRow("a count of pairs the entries do not have")
        << qlonglong(headerWordAt(3)) << littleEndian(4, 8)
        << QString::fromLatin1("its header does not match its entries");
    QTest::newRow("a count of rows that are not pairs changed")
        << qlonglong(headerWordAt(4)) << littleEndian(2, 8)
        << QString::fromLatin1("its checksum does not match its contents");
    QTest::newRow("cut short") << qlonglong(1000000) << QByteArray()
                               << QString::fromLatin1("1000000 bytes, not %1").arg(size);
}

void tst_TableIndex::damaged()
{
    QFETCH(qlonglong, at);
    QFETCH(QByteArray, written);
    QFETCH(QString, damage);
    QVERIFY(writeSmallIndex());
    QFile file(QString::fromStdString(indexPath));
    if (written.isEmpty()) {
        QVERIFY(file.resize(at));
    } else {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(at));
        QCOMPARE(file.write(written), qint64(written.size()));
        file.close();
    }
    std::vector<unsigned char> bytes;
    TableIndexFacts facts;
    std::string said;
    QVERIFY(!readTableIndex(indexPath, tableSize, tableModified, &bytes, &facts, &said));
    QCOMPARE(QString::fromStdString(said), damage);
    QVERIFY(bytes.empty());
}

QTEST_APPLESS_MAIN(tst_TableIndex)
#include "tst_tableindex.moc"
