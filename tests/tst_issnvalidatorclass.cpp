// ISSNValidator used as a class: checksum, which the interface does not
// offer, and subclasses whose overrides the other operations must honour.
#include <issnvalidator.h>

#include "testtext.h"

#include <QtTest/QtTest>

namespace {

// Subclasses that each override one operation. The other operations reach it
// through the interface, so each override shows in their answers too.

// strip reads a letter O as a zero, as OCR'd catalogue cards need.
class LetterOAsZero : public ISSNValidator
{
public:
    QString strip(QString text) const override
    {
        text.replace(QLatin1Char('O'), QLatin1Char('0'));
        return ISSNValidator::strip(text);
    }
};

// strip drops a lower-case x: only the upper-case X counts.
class UpperCaseXOnly : public ISSNValidator
{
public:
    QString strip(QString text) const override
    {
        return ISSNValidator::strip(text).remove(QLatin1Char('x'));
    }
};

// isValid refuses one number although its check character is right.
class RetiredNumber : public ISSNValidator
{
public:
    bool isValid(QString text) const override
    {
        return ISSNValidator::isValid(text)
            && ISSNValidator::strip(text) != QLatin1String("00000000");
    }
};

// isValid lets an X in the body count as a zero, as some old records do.
class XInBodyAsZero : public ISSNValidator
{
public:
    bool isValid(QString text) const override
    {
        int body = 0;
        for (int i = 0; i < text.size() && body < 7; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('X') || c == QLatin1Char('x')) {
                text[i] = QLatin1Char('0');
                ++body;
            } else if (c.isDigit()) {
                ++body;
            }
        }
        return ISSNValidator::isValid(text);
    }
};

// validate drops a stray ninth character after a valid ISSN.
class NinthCharacterDropped : public ISSNValidator
{
public:
    QString validate(QString text) const override
    {
        const QString s = strip(text);
        if (s.size() == 9 && isValid(s.left(8)))
            return s.left(8);
        return ISSNValidator::validate(text);
    }
};

// canConvert also takes the name "EAN-13".
class EAN13Alias : public ISSNValidator
{
public:
    bool canConvert(QString target) const override
    {
        return ISSNValidator::canConvert(target) || target == QLatin1String("EAN-13");
    }
};

// operator== also takes an ISSN-L validator for its own kind.
class LinkingISSNEqual : public ISSNValidator
{
public:
    bool operator==(const DADValidatorPlugin &other) const override
    {
        return ISSNValidator::operator==(other) || other.type() == QLatin1String("ISSN-L");
    }
};

// type names the linking ISSN.
class LinkingISSN : public ISSNValidator
{
public:
    QString type() const override { return QString::fromLatin1("ISSN-L"); }
};

ISSNValidator *newValidator(const QString &name)
{
    if (name == QLatin1String("LetterOAsZero"))
        return new LetterOAsZero;
    if (name == QLatin1String("UpperCaseXOnly"))
        return new UpperCaseXOnly;
    if (name == QLatin1String("RetiredNumber"))
        return new RetiredNumber;
    if (name == QLatin1String("XInBodyAsZero"))
        return new XInBodyAsZero;
    if (name == QLatin1String("NinthCharacterDropped"))
        return new NinthCharacterDropped;
    if (name == QLatin1String("EAN13Alias"))
        return new EAN13Alias;
    if (name == QLatin1String("LinkingISSNEqual"))
        return new LinkingISSNEqual;
    if (name == QLatin1String("LinkingISSN"))
        return new LinkingISSN;
    return new ISSNValidator;
}

QString answerText(bool answer)
{
    return QString::fromLatin1(answer ? "true" : "false");
}

QString answerText(const QString &answer)
{
    return answer.isNull() ? QString::fromLatin1("(null)") : answer;
}

// The answer of one operation as text: "true", "false", "(null)" or the string.
// The comparisons are made against an ISSN-L validator.
QString answer(const ISSNValidator &validator, const QString &operation, const QString &text)
{
    const DADValidatorPlugin &v = validator;
    const QString ean = QString::fromLatin1("EAN");
    if (operation == QLatin1String("checksum"))
        return answerText(validator.checksum(text));
    if (operation == QLatin1String("isValid"))
        return answerText(v.isValid(text));
    if (operation == QLatin1String("isType"))
        return answerText(v.isType(text));
    if (operation == QLatin1String("validate"))
        return answerText(v.validate(text));
    if (operation == QLatin1String("mayType"))
        return answerText(v.mayType(text));
    if (operation == QLatin1String("convert"))
        return answerText(v.convert(text, ean));
    if (operation == QLatin1String("convert to"))
        return answerText(v.convert(QString::fromLatin1("0028-9604"), text));
    const LinkingISSN linking;
    if (operation == QLatin1String("operator=="))
        return answerText(v == linking);
    if (operation == QLatin1String("operator!="))
        return answerText(v != linking);
    if (operation == QLatin1String("property"))
        return answerText(validator.property(text.toLatin1().constData()).toString());
    return QString::fromLatin1("unknown operation ") + operation;
}

} // namespace

class tst_ISSNValidatorClass : public QObject
{
    Q_OBJECT

private slots:
    void checksum_data();
    void checksum();
    void overridesAreHonoured_data();
    void overridesAreHonoured();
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

// Each row: a subclass overriding one operation, an operation that must see
// the override through the interface, the text it is called with, its
// answer there and the plain validator's answer, which differs.
void tst_ISSNValidatorClass::overridesAreHonoured_data()
{
    QTest::addColumn<QString>("subclass");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("plainAnswer");

    // strip, seen by checksum, isValid, validate, mayType and convert.
    QTest::newRow("checksum sees strip")
        << u("LetterOAsZero") << u("checksum") << u("OO28-96O") << u("4") << u("(null)");
    QTest::newRow("isValid sees strip")
        << u("UpperCaseXOnly") << u("isValid") << u("2434-561x") << u("false") << u("true");
    QTest::newRow("isType sees strip")
        << u("UpperCaseXOnly") << u("isType") << u("2434-561x") << u("false") << u("true");
    QTest::newRow("validate sees strip")
        << u("LetterOAsZero") << u("validate") << u("OO28-96O4") << u("00289604") << u("(null)");
    QTest::newRow("validate sees strip, x dropped")
        << u("UpperCaseXOnly") << u("validate") << u("2434-561x") << u("2434561X") << u("2434561x");
    QTest::newRow("mayType sees strip")
        << u("LetterOAsZero") << u("mayType") << u("OO28-96O41") << u("false") << u("true");
    QTest::newRow("convert sees strip")
        << u("LetterOAsZero") << u("convert") << u("OO28-96O4") << u("977002896000") << u("(null)");
    // isValid, seen by isType, validate, mayType (its first call and its
    // last, on validate's answer) and convert.
    QTest::newRow("isType sees isValid")
        << u("RetiredNumber") << u("isType") << u("0000-0000") << u("false") << u("true");
    QTest::newRow("validate sees isValid")
        << u("RetiredNumber") << u("validate") << u("0000-0000") << u("(null)") << u("00000000");
    QTest::newRow("validate sees isValid of its completion")
        << u("XInBodyAsZero") << u("validate") << u("X028-960") << u("X0289604") << u("(null)");
    QTest::newRow("mayType sees isValid")
        << u("RetiredNumber") << u("mayType") << u("0000-0000") << u("false") << u("true");
    QTest::newRow("mayType sees isValid of validate's answer")
        << u("XInBodyAsZero") << u("mayType") << u("X028-9605") << u("true") << u("false");
    QTest::newRow("convert sees isValid")
        << u("RetiredNumber") << u("convert") << u("0000-0000") << u("(null)") << u("977000000000");
    // validate, seen by mayType.
    QTest::newRow("mayType sees validate")
        << u("NinthCharacterDropped") << u("mayType") << u("0028-96041") << u("true") << u("false");
    // canConvert, seen by convert.
    QTest::newRow("convert sees canConvert")
        << u("EAN13Alias") << u("convert to") << u("EAN-13") << u("977002896000") << u("(null)");
    // operator==, seen by operator!=; type, seen by operator== and the
    // property "name".
    QTest::newRow("operator!= sees operator==")
        << u("LinkingISSNEqual") << u("operator!=") << u("") << u("false") << u("true");
    QTest::newRow("operator== sees type")
        << u("LinkingISSN") << u("operator==") << u("") << u("true") << u("false");
    QTest::newRow("property name reads type")
        << u("LinkingISSN") << u("property") << u("name") << u("ISSN-L") << u("ISSN");
}

void tst_ISSNValidatorClass::overridesAreHonoured()
{
    QFETCH(QString, subclass);
    QFETCH(QString, operation);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(QString, plainAnswer);

    const ISSNValidator plain;
    QCOMPARE(::answer(plain, operation, text), plainAnswer);
    QScopedPointer<ISSNValidator> overriding(newValidator(subclass));
    QCOMPARE(::answer(*overriding, operation, text), answer);
}

QTEST_MAIN(tst_ISSNValidatorClass)
#include "tst_issnvalidatorclass.moc"
