// utf8(): a QString in UTF-8 for the writers, its ASCII copied unit by
// unit and the rest through Qt's encoder: the same bytes either way, each
// up to the text's first U+0000.
#include "io/utf8.h"

#include <QtCore/QString>
#include <QtTest/QtTest>

#include <string>

// Compares utf8() with bytes written out by hand, for texts that stay in ASCII, go beyond it, or
// hold a U+0000 before or after the change.
class tst_Utf8Text : public QObject
{
    Q_OBJECT

private slots:
    void asQtEncodes_data();
    void asQtEncodes();
};

void tst_Utf8Text::asQtEncodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // A QString counts its length, so this character can stand inside one without ending it.
    const QChar nul(ushort(0));
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("an ISSN") << QString::fromLatin1("0028-0836") << QByteArray("0028-0836");
    QTest::newRow("longer than a short string's own room")
        << QString::fromLatin1("several numbers: 0028-0836, 1476-4687")
        << QByteArray("several numbers: 0028-0836, 1476-4687");
    // The literal is cut before the e because a hexadecimal escape takes in each hexadecimal digit
    // that follows, and e is one.
    QTest::newRow("beyond ASCII") << QString::fromUtf8("Impr\xc3\xa9"
                                                       "e")
                                  << QByteArray("Impr\xc3\xa9"
                                                "e");
    // U+1D11E takes two units in a QString but one sequence of four bytes in UTF-8.
    QTest::newRow("a pair of surrogates")
        << QString::fromUtf8("\xf0\x9d\x84\x9e x") << QByteArray("\xf0\x9d\x84\x9e x");
    QTest::newRow("ASCII up to a NUL")
        << (QString::fromLatin1("0028") + nul + QString::fromLatin1("-0836")) << QByteArray("0028");
    QTest::newRow("a NUL before a letter beyond ASCII")
        << (QString::fromLatin1("ab") + nul + QString::fromUtf8("\xc3\xa9")) << QByteArray("ab");
    QTest::newRow("a letter beyond ASCII before a NUL")
        << (QString::fromUtf8("\xc3\xa9") + nul + QString::fromLatin1("ab"))
        << QByteArray("\xc3\xa9");
}

void tst_Utf8Text::asQtEncodes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const std::string written = utf8(text);
    // Built with its size, so that bytes after a NUL would show as a difference.
    QCOMPARE(QByteArray(written.data(), int(written.size())), bytes);
}

QTEST_APPLESS_MAIN(tst_Utf8Text)
#include "tst_utf8text.moc"
