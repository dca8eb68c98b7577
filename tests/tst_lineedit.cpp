// The line-edit example's validator typed into as a user types: keystroke by
// keystroke through a real QLineEdit (offscreen), with the plug-in loaded
// through QPluginLoader as the example loads it.
#include <issnlineeditvalidator.h>

#include <dadvalidatorplugin.h>

#include <QtCore/QPluginLoader>
#include <QtTest/QtTest>
#include <QtWidgets/QLineEdit>

class tst_LineEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typing_data();
    void typing();
    void enterCompletesOrCorrects_data();
    void enterCompletesOrCorrects();

private:
    QPluginLoader m_loader;
    const DADValidatorPlugin *m_issn = nullptr;
};

void tst_LineEdit::initTestCase()
{
    m_loader.setFileName(QString::fromUtf8(ISSN_PLUGIN_PATH));
    m_issn = qobject_cast<DADValidatorPlugin *>(m_loader.instance());
    QVERIFY2(m_issn, qPrintable(m_loader.errorString()));
}

// Each row types its keys one at a time into an empty field: what the field
// holds then, and whether it holds a valid ISSN (Acceptable) or one on its
// way (Intermediate).
void tst_LineEdit::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("acceptable");

    const QString issn = QStringLiteral("0028-9604");
    for (int length = 1; length < issn.size(); ++length)
        QTest::addRow("%s", qPrintable(issn.left(length)))
            << issn.left(length) << issn.left(length) << false;
    QTest::newRow("0028-9604") << issn << issn << true;
    QTest::newRow("a ninth character is refused") << QStringLiteral("0028-96041") << issn << true;
    QTest::newRow("and a tenth") << QStringLiteral("0028-960412") << issn << true;
    QTest::newRow("wrong check character")
        << QStringLiteral("0028-9605") << QStringLiteral("0028-9605") << false;
    QTest::newRow("lower-case x") << QStringLiteral("2434-561x") << QStringLiteral("2434-561x")
                                  << true;
    QTest::newRow("X in the body refused at the eighth")
        << QStringLiteral("X028-9604") << QStringLiteral("X028-960") << false;
    // Characters that are neither ISSN characters nor separators are refused
    // however short the text, letters and punctuation alike.
    QTest::newRow("a letter is refused")
        << QStringLiteral("0a028") << QStringLiteral("0028") << false;
    QTest::newRow("a full stop is refused")
        << QStringLiteral("0028.9604") << QStringLiteral("00289604") << true;
    QTest::newRow("a blank is a separator")
        << QStringLiteral("0028 9604") << QStringLiteral("0028 9604") << true;
}

void tst_LineEdit::typing()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(bool, acceptable);

    QLineEdit field;
    field.setValidator(new ISSNLineEditValidator(m_issn, &field));
    QTest::keyClicks(&field, keys);
    QCOMPARE(field.text(), shown);
    QCOMPARE(field.hasAcceptableInput(), acceptable);
}

void tst_LineEdit::enterCompletesOrCorrects_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");

    QTest::newRow("check character supplied")
        << QStringLiteral("0028-960") << QStringLiteral("0028-9604");
    QTest::newRow("check character corrected")
        << QStringLiteral("0028-9605") << QStringLiteral("0028-9604");
    QTest::newRow("X supplied") << QStringLiteral("2434561") << QStringLiteral("2434-561X");
    QTest::newRow("blanks dropped") << QStringLiteral(" 0028 960") << QStringLiteral("0028-9604");
    QTest::newRow("too short stays") << QStringLiteral("0028-96") << QStringLiteral("0028-96");
}

void tst_LineEdit::enterCompletesOrCorrects()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);

    QLineEdit field;
    field.setValidator(new ISSNLineEditValidator(m_issn, &field));
    QTest::keyClicks(&field, keys);
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(field.text(), shown);
}

QTEST_MAIN(tst_LineEdit)
#include "tst_lineedit.moc"
