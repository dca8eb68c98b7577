// The ISSN operations through the loaded plug-in: the rules' edge cases and
// what people actually paste into a catalogue field. (tst_reference holds
// both of the validator's ways of answering to the rules on every text.)
#include "composedvalidator.h"
#include "loadedvalidator.h"
#include "testtext.h"

#include <QtTest/QtTest>

// Runs the validator's operations over tables of texts and compares the answers. A slot whose name
// ends in _data fills the rows, and the slot of the same name without the ending is then run once
// for each row, fetching its columns by name. initTestCase loads the plug-in into m_validator and
// makes m_composed; apart from the last test, which runs both through one interface, the rows go
// to the plug-in. The tests also hold the operations to each other: a result of strip or validate
// must come back unchanged when given again, and isType must agree with isValid.
class tst_ISSNRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void strip_data();
    void strip();
    void isValid_data();
    void isValid();
    void validate_data();
    void validate();
    void mayType_data();
    void mayType();
    void canConvert_data();
    void canConvert();
    void convert_data();
    void convert();
    void hugeInputGetsAnAnswer_data();
    void hugeInputGetsAnAnswer();
    void callerStringIsUntouched_data();
    void callerStringIsUntouched();

private:
    QPluginLoader m_loader;
    DADValidatorPlugin *m_validator;
    DADValidatorPlugin *m_composed;
};

void tst_ISSNRules::initTestCase()
{
    m_validator = loadValidator(m_loader);
    // The message is the loader's own error string, so a plug-in that did not load is explained
    // here; when initTestCase fails, QtTest runs none of the row tests.
    QVERIFY2(m_validator, qPrintable(m_loader.errorString()));
    m_composed = newComposedValidator();
}

void tst_ISSNRules::cleanupTestCase()
{
    delete m_composed;
}

void tst_ISSNRules::strip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");

    QTest::newRow("blanks around") << u(" 0028-9604 ") << u("00289604");
    // strip picks characters and does not judge them. The check character of 0317-847 would be 1,
    // since the weighted sum is 120, 120 mod 11 is 10 and 11 - 10 is 1, yet the x is kept, in the
    // case it was written in.
    QTest::newRow("ISSN prefix, lower-case x") << u("ISSN 0317-847x") << u("0317847x");
    QTest::newRow("tab and blank inside") << u("12\t34 56") << u("123456");
    QTest::newRow("letters only") << u("abc") << u("");
    QTest::newRow("empty") << u("") << u("");
    QTest::newRow("upper and lower X kept in place") << u("xX-1x") << u("xX1x");
    QTest::newRow("text around the number")
        << u("Newsweek (ISSN 0028-9604), weekly") << u("00289604");
    // The literal is cut after each escape because a hex escape in C++ takes every hex digit that
    // follows: without the cut the 96 would be read as part of the escape.
    QTest::newRow("no-break space, en dash") << u("0028\xc2\xa0"
                                                  "96\xe2\x80\x93"
                                                  "04")
                                             << u("00289604");
    QTest::newRow("Arabic-Indic digits kept")
        << u("\xd9\xa0\xd9\xa0\xd9\xa2-\xd9\xa8") << u("\xd9\xa0\xd9\xa0\xd9\xa2\xd9\xa8");
    QTest::newRow("fullwidth digits kept")
        << u("\xef\xbc\x90\xef\xbc\x91") << u("\xef\xbc\x90\xef\xbc\x91");
    QTest::newRow("superscript two is no decimal digit") << u("1\xc2\xb2"
                                                              "3")
                                                         << u("13");
    // This digit takes two UTF-16 units, a surrogate pair, and neither unit is a decimal digit by
    // itself. Both have to go; one left behind would be a broken character in the result.
    QTest::newRow("digit outside the BMP dropped") << u("1\xf0\x9d\x9f\x8e"
                                                        "2")
                                                   << u("12"); // MATHEMATICAL BOLD DIGIT ZERO
    QTest::newRow("lone surrogates dropped")
        << (u("1") + QChar(ushort(0xd800)) + u("2") + QChar(ushort(0xdc00))) << u("12");
    QTest::newRow("embedded NUL dropped") << (u("00") + QChar(ushort(0)) + u("28")) << u("0028");
    QTest::newRow("zero-width space and BOM dropped") << u("0028\xe2\x80\x8b"
                                                           "9604\xef\xbb\xbf")
                                                      << u("00289604");
}

void tst_ISSNRules::strip()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);

    const QString result = m_validator->strip(text);
    QCOMPARE(result, stripped);
    // QCOMPARE takes a null and an empty string as equal, so this line alone holds strip to an
    // empty, not null, answer when nothing is kept.
    QVERIFY(!result.isNull());
    // Stripping twice must change nothing more, for what strip returns holds only characters it
    // keeps.
    QCOMPARE(m_validator->strip(result), result);
}

void tst_ISSNRules::isValid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("hyphenated") << u("0028-9604") << true;
    QTest::newRow("compact") << u("00289604") << true;
    QTest::newRow("blank for hyphen") << u("0028 9604") << true;
    QTest::newRow("blanks around") << u(" 0028-9604 ") << true;
    QTest::newRow("tab inside") << u("0028\t9604") << true;
    QTest::newRow("newline at the end") << u("0028-9604\n") << true;
    QTest::newRow("CR LF at the end") << u("0028-9604\r\n") << true;
    QTest::newRow("no-break space") << u("0028\xc2\xa0"
                                         "9604")
                                    << true;
    QTest::newRow("line separator") << u("0028\xe2\x80\xa8"
                                         "9604")
                                    << true;
    QTest::newRow("several hyphens") << u("00-28--96-04") << true;
    QTest::newRow("separators everywhere") << u("- 0 0 2 8 - 9 6 0 4 -") << true;
    QTest::newRow("wrong check character") << u("0028-9605") << false;
    QTest::newRow("ISSN prefix") << u("ISSN 0028-9604") << false;
    QTest::newRow("full stop") << u("0028.9604") << false;
    QTest::newRow("en dash") << u("0028\xe2\x80\x93"
                                  "9604")
                             << false;
    QTest::newRow("zero-width space") << u("0028\xe2\x80\x8b"
                                           "9604")
                                      << false;
    // The body 2434561 gives 2*8 + 4*7 + 3*6 + 4*5 + 5*4 + 6*3 + 1*2 = 122. 122 mod 11 is 1, so
    // the check value is 10, which is written X. Either case is accepted, but neither 0 nor 1 may
    // stand for it.
    QTest::newRow("check character ten") << u("2434-561X") << true;
    QTest::newRow("check character ten, lower case") << u("2434-561x") << true;
    // The other end of the calculation: 4351238 sums to 121, a multiple of 11. 11 - 0 would be 11,
    // which has to come out as check character 0.
    QTest::newRow("check character zero") << u("4351-2380") << true;
    QTest::newRow("X where a digit belongs") << u("2434-5610") << false;
    QTest::newRow("digit where X belongs") << u("2434-5611") << false;
    QTest::newRow("X in the body") << u("X028-9604") << false;
    QTest::newRow("lower-case x in the body") << u("x028-9604") << false;
    QTest::newRow("X in the second half") << u("0028-96X4") << false;
    QTest::newRow("hyphen after the fifth") << u("00289-604") << true;
    QTest::newRow("other script's digit last") << u("0028-960Ù¤") << false;
    QTest::newRow("7 characters") << u("0028-960") << false;
    QTest::newRow("9 characters") << u("0028-96041") << false;
    QTest::newRow("two ISSNs") << u("0028-9604 0028-9604") << false;
    QTest::newRow("empty") << u("") << false;
    QTest::newRow("null") << QString() << false;
    QTest::newRow("separators only") << u(" - \t") << false;
    QTest::newRow("NUL inside") << (u("0028") + QChar(ushort(0)) + u("9604")) << false;
    // Digits of other scripts are decimal digits, but an ISSN is ASCII.
    QTest::newRow("Arabic-Indic digits") << inScript("0028-9604", arabicIndicZero) << false;
    QTest::newRow("Devanagari digits") << inScript("0028-9604", devanagariZero) << false;
    QTest::newRow("fullwidth digits") << inScript("0028-9604", fullwidthZero) << false;
    // A body whose digits counted as zero would sum to 0 and ask for the check character 0, which
    // is what stands here in ASCII. The row is refused only if the body's characters themselves
    // are looked at.
    QTest::newRow("Arabic-Indic digits ending in 0")
        << inScript("1234-567", arabicIndicZero) + u("0") << false;
    // By its value the last character is the right check digit, 4, so what makes the text invalid
    // is its script alone. validate_data has the same text, and there it is answered with an ASCII
    // 4.
    QTest::newRow("one fullwidth digit")
        << (u("0028-960") + QChar(ushort(fullwidthZero + 4))) << false;
}

void tst_ISSNRules::isValid()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);

    QCOMPARE(m_validator->isValid(text), valid);
    // isType has no rows of its own: it must give the same answer as isValid for each text above.
    QCOMPARE(m_validator->isType(text), valid);
}

void tst_ISSNRules::validate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("issn");

    QTest::newRow("valid") << u("0028-9604") << u("00289604");
    QTest::newRow("ISSN prefix") << u("ISSN 0028-9604") << u("00289604");
    // validate computes the check character from seven characters: 0028960 sums to 12 + 40 + 36 +
    // 18 = 106, 106 mod 11 is 7, and 11 - 7 is 4. With eight characters the same calculation
    // replaces a wrong last one. Six or nine give a null string.
    QTest::newRow("check character missing") << u("0028-960") << u("00289604");
    QTest::newRow("check character wrong") << u("0028-9605") << u("00289604");
    QTest::newRow("compact") << u("00289604") << u("00289604");
    QTest::newRow("compact, check character wrong") << u("00289605") << u("00289604");
    QTest::newRow("X in the second half") << u("0028-96X4") << QString();
    // A right check character is left as written, here a lower-case x, while one that validate
    // supplies is a capital X, as in the next row.
    QTest::newRow("lower-case x kept") << u("2434-561x") << u("2434561x");
    QTest::newRow("X supplied") << u("2434561") << u("2434561X");
    QTest::newRow("0 supplied") << u("4351238") << u("43512380");
    QTest::newRow("wrong x replaced") << u("0028-960x") << u("00289604");
    QTest::newRow("en dash and text around") << u("see ISSN 0028\xe2\x80\x93"
                                                  "9604.")
                                             << u("00289604");
    QTest::newRow("full stop") << u("0028.9604") << u("00289604");
    QTest::newRow("ISSN with newline") << u("ISSN: 2434-561X\r\n") << u("2434561X");
    QTest::newRow("6 characters") << u("0028-96") << QString();
    QTest::newRow("9 characters") << u("0028-96041") << QString();
    QTest::newRow("X in the body") << u("X028-9604") << QString();
    QTest::newRow("x in the body, 7 characters") << u("002x960") << QString();
    QTest::newRow("empty") << u("") << QString();
    QTest::newRow("null") << QString() << QString();
    QTest::newRow("letters only") << u("ISSN") << QString();
    QTest::newRow("Arabic-Indic digits") << inScript("0028-9604", arabicIndicZero) << QString();
    QTest::newRow("Arabic-Indic body") << inScript("0028-960", arabicIndicZero) << QString();
    QTest::newRow("Devanagari digits") << inScript("0028-9604", devanagariZero) << QString();
    // An ASCII body with a check character that is not ASCII: the check
    // character is wrong and gets replaced, as any other wrong one.
    QTest::newRow("fullwidth check digit")
        << (u("0028-960") + QChar(ushort(fullwidthZero + 4))) << u("00289604");
}

void tst_ISSNRules::validate()
{
    QFETCH(QString, text);
    QFETCH(QString, issn);

    const QString result = m_validator->validate(text);
    QCOMPARE(result, issn);
    // An empty string would pass the comparison above where a null one is expected. Null is how
    // validate says that there is no ISSN, so it is compared apart.
    QCOMPARE(result.isNull(), issn.isNull());
    if (!result.isNull()) {
        // What validate gives must pass isValid and be its own answer, so a caller may store the
        // result and validate it again without a change.
        QVERIFY(m_validator->isValid(result));
        QCOMPARE(m_validator->validate(result), result);
    }
}

void tst_ISSNRules::mayType_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("may");

    // mayType asks whether a text could still become an ISSN while it is being typed. A text with
    // nothing in it yet, or with letters only, has not gone wrong, so the answer is yes.
    QTest::newRow("empty") << u("") << true;
    QTest::newRow("null") << QString() << true;
    QTest::newRow("letters only") << u("abc") << true;
    QTest::newRow("four digits") << u("0028") << true;
    QTest::newRow("seven digits") << u("0028-960") << true;
    QTest::newRow("valid") << u("0028-9604") << true;
    QTest::newRow("wrong check character") << u("0028-9605") << true;
    QTest::newRow("ISSN prefix") << u("ISSN 0028-9605") << true;
    QTest::newRow("9 characters") << u("0028-96041") << false;
    QTest::newRow("X in the body") << u("X028-9604") << false;
    // With four characters the X in front is not held against the text, but with eight, as in the
    // row before, it is. Digits of another script are treated the same way in the two rows that
    // follow: short they may pass, at eight they may not.
    QTest::newRow("X in the body, short") << u("X028") << true;
    QTest::newRow("short, Arabic-Indic digits") << inScript("0028", arabicIndicZero) << true;
    QTest::newRow("8 Arabic-Indic digits") << inScript("0028-9604", arabicIndicZero) << false;
    QTest::newRow("8 fullwidth digits") << inScript("0028-9604", fullwidthZero) << false;
}

void tst_ISSNRules::mayType()
{
    QFETCH(QString, text);
    QFETCH(bool, may);

    QCOMPARE(m_validator->mayType(text), may);
}

void tst_ISSNRules::canConvert_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("can");

    QTest::newRow("EAN") << u("EAN") << true;
    // The target is matched exactly: another case, a longer name or a blank after it is refused.
    QTest::newRow("ean") << u("ean") << false;
    QTest::newRow("EAN-13") << u("EAN-13") << false;
    QTest::newRow("EAN with blank") << u("EAN ") << false;
    QTest::newRow("ISSN") << u("ISSN") << false;
    QTest::newRow("empty") << u("") << false;
    QTest::newRow("null") << QString() << false;
}

void tst_ISSNRules::canConvert()
{
    QFETCH(QString, target);
    QFETCH(bool, can);

    QCOMPARE(m_validator->canConvert(target), can);
}

void tst_ISSNRules::convert_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("converted");

    const QString ean = u("EAN");
    // The answer is 977, the seven digits of the body and 00: twelve digits, without the ISSN's
    // check character and without a check digit for the EAN. A number whose check character is
    // wrong or missing is not converted, although validate would mend it.
    QTest::newRow("valid") << u("0028-9604") << ean << u("977002896000");
    QTest::newRow("ISSN prefix") << u("ISSN 0028-9604") << ean << u("977002896000");
    QTest::newRow("lower-case x") << u("2434-561x") << ean << u("977243456100");
    QTest::newRow("check character 0") << u("4351-2380") << ean << u("977435123800");
    QTest::newRow("wrong check character") << u("0028-9605") << ean << QString();
    QTest::newRow("no check character") << u("0028-960") << ean << QString();
    QTest::newRow("X in the body") << u("X028-9604") << ean << QString();
    QTest::newRow("Arabic-Indic digits")
        << inScript("0028-9604", arabicIndicZero) << ean << QString();
    QTest::newRow("empty") << u("") << ean << QString();
    QTest::newRow("target ean") << u("0028-9604") << u("ean") << QString();
    QTest::newRow("target ISSN") << u("0028-9604") << u("ISSN") << QString();
    QTest::newRow("target null") << u("0028-9604") << QString() << QString();
}

void tst_ISSNRules::convert()
{
    QFETCH(QString, number);
    QFETCH(QString, target);
    QFETCH(QString, converted);

    const QString result = m_validator->convert(number, target);
    QCOMPARE(result, converted);
    // Compared apart from the text because null and empty are equal to QCOMPARE, and a refused
    // conversion must be null.
    QCOMPARE(result.isNull(), converted.isNull());
}

void tst_ISSNRules::hugeInputGetsAnAnswer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::addColumn<QString>("validated");
    QTest::addColumn<bool>("may");

    const int million = 1000 * 1000;
    QTest::newRow("million blanks around an ISSN") << (QString(million / 2, QLatin1Char(' '))
        + u("0028-9604") + QString(million / 2, QLatin1Char(' ')))
                                                   << u("00289604") << u("00289604") << true;
    // Letters leave nothing after stripping, so the text may still become an ISSN; a million
    // digits are already too many. The two rows differ in mayType for that reason, though neither
    // validates.
    QTest::newRow("million letters")
        << QString(million, QLatin1Char('a')) << u("") << QString() << true;
    QTest::newRow("million digits") << QString(million, QLatin1Char('7'))
                                    << QString(million, QLatin1Char('7')) << QString() << false;
}

void tst_ISSNRules::hugeInputGetsAnAnswer()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QFETCH(QString, validated);
    QFETCH(bool, may);

    QCOMPARE(m_validator->strip(text), stripped);
    QCOMPARE(m_validator->validate(text), validated);
    // This holds for these rows, not for any text: the one ISSN here has nothing but blanks around
    // it and is valid as written. For 0028-960 validate has an answer while isValid says false.
    // The same goes for convert below.
    QCOMPARE(m_validator->isValid(text), !validated.isNull());
    QCOMPARE(m_validator->mayType(text), may);
    QCOMPARE(m_validator->convert(text, u("EAN")).isNull(), validated.isNull());
}

void tst_ISSNRules::callerStringIsUntouched_data()
{
    QTest::addColumn<bool>("composed");
    QTest::addColumn<QString>("text");

    // strip hands the first three back as they are, so the operations work
    // on the caller's own characters.
    const char *const texts[] = { "00289605", "0028960", "00289604", " ISSN 0028-960 " };
    // Two validators times four texts make eight rows, with names such as "composed, 00289605".
    // The texts cover a wrong, a missing and a right check character, and one text that strip has
    // to shorten.
    for (int composed = 0; composed < 2; ++composed) {
        for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i) {
            const QByteArray name = QByteArray(composed ? "composed, " : "plug-in, ") + texts[i];
            // The column was declared as bool, and QtTest checks the type of each value, so the
            // int of the loop is converted first.
            QTest::newRow(name.constData()) << bool(composed) << u(texts[i]);
        }
    }
}

void tst_ISSNRules::callerStringIsUntouched()
{
    QFETCH(bool, composed);
    QFETCH(QString, text);
    const DADValidatorPlugin *validator = composed ? m_composed : m_validator;

    // Arguments are taken by value, sharing the caller's characters: none
    // may be written.
    const QString before(text.constData(), text.size()); // a copy of its own
    const QChar *characters = text.constData();
    const QString target = u("EAN");
    validator->strip(text);
    validator->isValid(text);
    validator->isType(text);
    validator->validate(text);
    validator->mayType(text);
    validator->convert(text, target);
    validator->canConvert(text);
    validator->dadMaxPrefixes(text);
    QCOMPARE(text, before);
    // constData does not detach, so an unchanged address means that text still has the storage it
    // had before the calls. The next line reads through that old address to see that the
    // characters in it were not written either.
    QVERIFY(text.constData() == characters);
    QCOMPARE(QString(characters, before.size()), before);
    QCOMPARE(target, u("EAN"));
}

QTEST_MAIN(tst_ISSNRules)
#include "tst_issnrules.moc"
