// ISSNValidator used as a class: checksum, which the interface does not
// offer, and subclasses whose overrides the other operations must honour.
#include <issnvalidator.h>

#include "testtext.h"

#include <QtTest/QtTest>

namespace {

// Reads a letter O typed for a zero, as OCR'd catalogue cards are full of.
class ZeroForLetterO : public ISSNValidator
{
public:
    QString strip(QString text) const
    {
        text.replace(QLatin1Char('O'), QLatin1Char('0'));
        return ISSNValidator::strip(text);
    }
};

// Refuses one number although its check character is right.
class RetiredNumbers : public ISSNValidator
{
public:
    bool isValid(QString text) const
    {
        return ISSNValidator::isValid(text)
            && ISSNValidator::strip(text) != QLatin1String("00000000");
    }
};

class Renamed : public ISSNValidator
{
public:
    QString type() const { return QString::fromLatin1("ISSN-L"); }
};

} // namespace

class tst_ISSNValidatorClass : public QObject
{
    Q_OBJECT

private slots:
    void checksum_data();
    void checksum();
    void stripOverrideIsHonoured_data();
    void stripOverrideIsHonoured();
    void isValidOverrideIsHonoured();
    void typeOverrideIsHonoured();
};

void tst_ISSNValidatorClass::checksum_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("check");

    QTest::newRow("valid ISSN, own check ignored") << u("0028-9604") << u("4");
    QTest::newRow("body only") << u("0028960") << u("4");
    QTest::newRow("wrong check ignored") << u("0028-9605") << u("4");
    QTest::newRow("remainder 1 gives X") << u("1050124") << u("X");
    QTest::newRow("remainder 0 gives 0") << u("4351238") << u("0");
    QTest::newRow("another X") << u("2434561") << u("X");
    QTest::newRow("X in the body counts 0") << u("X028960") << u("4");
    QTest::newRow("x in the body counts 0") << u("x028960") << u("4");
    QTest::newRow("ISSN prefix and blanks") << u(" ISSN 0028-960 ") << u("4");
    QTest::newRow("6 characters") << u("002896") << QString();
    QTest::newRow("9 characters") << u("002896041") << QString();
    QTest::newRow("empty") << u("") << QString();
    QTest::newRow("null") << QString() << QString();
    QTest::newRow("letters only") << u("ISSN") << QString();
    // Digits of other scripts count at their value, not as zeros.
    QTest::newRow("Arabic-Indic digits") << inScript("0028960", arabicIndicZero) << u("4");
    QTest::newRow("Devanagari digits") << inScript("2434561", devanagariZero) << u("X");
    QTest::newRow("fullwidth digits") << inScript("0317847", fullwidthZero) << u("1");
    QTest::newRow("lone surrogate and NUL dropped")
        << (u("0028") + QChar(ushort(0xdbff)) + QChar(ushort(0)) + u("960")) << u("4");
}

void tst_ISSNValidatorClass::checksum()
{
    QFETCH(QString, text);
    QFETCH(QString, check);

    const ISSNValidator validator;
    const QString result = validator.checksum(text);
    QCOMPARE(result, check);
    QCOMPARE(result.isNull(), check.isNull());
}

void tst_ISSNValidatorClass::stripOverrideIsHonoured_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("validated");
    QTest::addColumn<bool>("may");
    QTest::addColumn<QString>("converted");

    // The plain validator gets "289604", "28960" or "2896O4" here.
    QTest::newRow("O for zero") << u("OO28-96O4") << u("00289604") << true << u("977002896000");
    QTest::newRow("O for zero, no check") << u("OO28-96O") << u("00289604") << true << QString();
    QTest::newRow("untouched") << u("0028-9605") << u("00289604") << true << QString();
}

void tst_ISSNValidatorClass::stripOverrideIsHonoured()
{
    QFETCH(QString, text);
    QFETCH(QString, validated);
    QFETCH(bool, may);
    QFETCH(QString, converted);

    const ZeroForLetterO lenient;
    const DADValidatorPlugin &validator = lenient;
    QCOMPARE(validator.validate(text), validated);
    QCOMPARE(validator.mayType(text), may);
    QCOMPARE(validator.convert(text, u("EAN")), converted);
    QCOMPARE(lenient.checksum(text), lenient.checksum(validated));
    // isValid compares the text with its stripped form: an O is not a digit.
    QVERIFY(!validator.isValid(text));
}

void tst_ISSNValidatorClass::isValidOverrideIsHonoured()
{
    const RetiredNumbers retired;
    const DADValidatorPlugin &validator = retired;
    const QString zeros = u("0000-0000");
    QVERIFY(!validator.isValid(zeros));
    QVERIFY(!validator.isType(zeros));
    QCOMPARE(validator.validate(zeros), QString());
    QVERIFY(!validator.mayType(zeros));
    QCOMPARE(validator.convert(zeros, u("EAN")), QString());
    QCOMPARE(validator.validate(u("0028-9605")), u("00289604"));
}

void tst_ISSNValidatorClass::typeOverrideIsHonoured()
{
    const Renamed renamed;
    const ISSNValidator plain;
    QCOMPARE(renamed.property("name").toString(), u("ISSN-L"));
    QVERIFY(!(renamed == plain));
    QVERIFY(renamed != plain);
    QVERIFY(plain != renamed);
}

QTEST_MAIN(tst_ISSNValidatorClass)
#include "tst_issnvalidatorclass.moc"
