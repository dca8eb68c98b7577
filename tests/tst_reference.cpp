// The plug-in's hand-written rules against the literal QRegExp transcription:
// every UTF-16 code unit in every position that matters, then whole
// operations on a large set of generated texts, plus the invariants that tie
// the operations together.
#include "loadedvalidator.h"
#include "referenceissn.h"
#include "testtext.h"

#include <QtTest/QtTest>

#include <random>

namespace {

// A readable form of a text for failure messages: non-ASCII as \uXXXX.
QByteArray escaped(const QString &text)
{
    if (text.isNull())
        return "(null)";
    QByteArray out = "\"";
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out += char(c);
        else
            out += "\\u" + QByteArray::number(c, 16).rightJustified(4, '0');
    }
    return out + "\"";
}

bool sameString(const QString &a, const QString &b)
{
    return a == b && a.isNull() == b.isNull();
}

// Generates texts made of what ISSN fields contain in the wild: digits of
// several scripts, X and x, separators of every kind, and noise.
class TextGenerator
{
public:
    explicit TextGenerator(quint32 seed)
        : m_random(seed)
    {
        const char *const pieces[] = {
            "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "X", "x", "-", " ", "\t", "\n", "\r",
            "\xc2\xa0", // no-break space
            "\xc2\x85", // next line
            "\xe2\x80\xa8", // line separator
            "\xe2\x80\x83", // em space
            "\xe3\x80\x80", // ideographic space
            "\xe2\x80\x8b", // zero-width space
            "\xef\xbb\xbf", // byte order mark
            "\xe2\x80\x93", // en dash
            "\xe2\x88\x92", // minus sign
            ".", "/", "ISSN", "issn ", "a", "Z", "\xc2\xb2", // superscript two
            "\xe2\x85\xa0", // roman numeral one
            "\xf0\x9d\x9f\x8e", // mathematical bold zero, outside the BMP
        };
        for (size_t i = 0; i < sizeof(pieces) / sizeof(pieces[0]); ++i)
            m_pieces.append(QString::fromUtf8(pieces[i]));
        const ushort zeros[] = { 0x0660, 0x06f0, 0x0966, 0x09e6, 0x0e50, 0xff10 };
        for (size_t i = 0; i < sizeof(zeros) / sizeof(zeros[0]); ++i)
            m_digitZeros.append(zeros[i]);
    }

    QString next()
    {
        // Mostly near-ISSNs (a run of digits with a little noise), sometimes
        // anything at all.
        QString text;
        const int length = pick(14);
        const bool nearIssn = pick(4) != 0;
        for (int i = 0; i < length; ++i) {
            const int kind = pick(nearIssn ? 20 : 6);
            if (kind == 0)
                text += m_pieces.at(pick(m_pieces.size()));
            else if (kind == 1)
                text += QChar(ushort(m_digitZeros.at(pick(m_digitZeros.size())) + pick(10)));
            else if (kind == 2)
                text += QChar(ushort(pick(0x10000)));
            else if (kind == 3)
                text += QLatin1Char(pick(2) ? 'X' : 'x');
            else
                text += QLatin1Char(char('0' + pick(10)));
        }
        return text;
    }

    // A valid ASCII ISSN in one of its written forms.
    QString nextValidLooking()
    {
        QString body;
        for (int i = 0; i < 7; ++i)
            body += QLatin1Char(char('0' + pick(10)));
        const QString issn = ReferenceIssn::validate(body);
        switch (pick(4)) {
        case 0: return issn;
        case 1: return issn.left(4) + QLatin1Char('-') + issn.mid(4);
        case 2: return QLatin1String("ISSN ") + issn.left(4) + QLatin1Char('-') + issn.mid(4);
        default: return issn.toLower();
        }
    }

private:
    int pick(int n) { return int(m_random() % quint32(n)); }

    std::mt19937 m_random;
    QStringList m_pieces;
    QList<ushort> m_digitZeros;
};

const quint32 seed = 20261218;
const int generatedTexts = 200000;

} // namespace

class tst_Reference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyCodeUnit_data();
    void everyCodeUnit();
    void generatedTextsAgree();
    void invariantsHold();

private:
    QString firstDifference(const QString &text) const;

    QPluginLoader m_loader;
    DADValidatorPlugin *m_validator;
};

void tst_Reference::initTestCase()
{
    m_validator = loadValidator(m_loader);
    QVERIFY2(m_validator, qPrintable(m_loader.errorString()));
}

// Each row places one code unit somewhere the character classes decide the
// answer: alone, between digits, as a separator candidate, at the ends, in
// the check position.
void tst_Reference::everyCodeUnit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("alone") << u("") << u("");
    QTest::newRow("between digits") << u("1") << u("2");
    QTest::newRow("inside an ISSN") << u("0028") << u("9604");
    QTest::newRow("before an ISSN") << u("") << u("00289604");
    QTest::newRow("after an ISSN") << u("00289604") << u("");
    QTest::newRow("check position") << u("0028960") << u("");
    QTest::newRow("check position of X") << u("2434561") << u("");
    QTest::newRow("in the body") << u("") << u("0289604");
}

void tst_Reference::everyCodeUnit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);

    int mismatches = 0;
    QString first;
    for (int code = 0; code < 0x10000; ++code) {
        const QString text = before + QChar(ushort(code)) + after;
        const QString difference = firstDifference(text);
        if (!difference.isEmpty() && mismatches++ == 0)
            first = difference;
    }
    QVERIFY2(mismatches == 0,
        qPrintable(
            QString::fromLatin1("%1 code units differ, first: %2").arg(mismatches).arg(first)));
}

void tst_Reference::generatedTextsAgree()
{
    TextGenerator generator(seed);
    for (int i = 0; i < generatedTexts; ++i) {
        const QString text = i % 5 == 0 ? generator.nextValidLooking() : generator.next();
        const QString difference = firstDifference(text);
        QVERIFY2(difference.isEmpty(),
            qPrintable(
                QString::fromLatin1("seed %1, text %2: %3").arg(seed).arg(i).arg(difference)));
    }
}

void tst_Reference::invariantsHold()
{
    TextGenerator generator(seed + 1);
    const QString ean = u("EAN");
    for (int i = 0; i < generatedTexts; ++i) {
        const QString text = i % 3 == 0 ? generator.nextValidLooking() : generator.next();
        const QByteArray where = escaped(text);
        const QString validated = m_validator->validate(text);
        if (!validated.isNull()) {
            QVERIFY2(m_validator->isValid(validated), where);
            QVERIFY2(sameString(m_validator->validate(validated), validated), where);
        }
        const bool valid = m_validator->isValid(text);
        if (valid) {
            QVERIFY2(m_validator->mayType(text), where);
            QVERIFY2(sameString(validated, m_validator->strip(text)), where);
        }
        // convert strips before it validates: "ISSN 0028-9604" converts.
        const QString converted = m_validator->convert(text, ean);
        QVERIFY2(converted.isNull() == !m_validator->isValid(m_validator->strip(text)), where);
        if (!converted.isNull()) {
            QVERIFY2(converted.size() == 12, where);
            QVERIFY2(converted.startsWith(u("977")), where);
            for (int k = 0; k < converted.size(); ++k)
                QVERIFY2(converted.at(k) >= QLatin1Char('0') && converted.at(k) <= QLatin1Char('9'),
                    where);
        }
        QVERIFY2(m_validator->isType(text) == valid, where);
        const QString stripped = m_validator->strip(text);
        QVERIFY2(sameString(m_validator->strip(stripped), stripped), where);
    }
}

// Empty when plug-in and reference agree on every operation for text.
QString tst_Reference::firstDifference(const QString &text) const
{
    const QString ean = u("EAN");
    QString operation;
    if (!sameString(m_validator->strip(text), ReferenceIssn::strip(text)))
        operation = u("strip");
    else if (m_validator->isValid(text) != ReferenceIssn::isValid(text))
        operation = u("isValid");
    else if (m_validator->isType(text) != ReferenceIssn::isValid(text))
        operation = u("isType");
    else if (!sameString(m_validator->validate(text), ReferenceIssn::validate(text)))
        operation = u("validate");
    else if (m_validator->mayType(text) != ReferenceIssn::mayType(text))
        operation = u("mayType");
    else if (!sameString(m_validator->convert(text, ean), ReferenceIssn::convert(text, ean)))
        operation = u("convert");
    if (operation.isEmpty())
        return QString();
    return operation + QLatin1String(" of ") + QString::fromLatin1(escaped(text));
}

QTEST_MAIN(tst_Reference)
#include "tst_reference.moc"
