// The plug-in's hand-written rules against the literal QRegExp transcription:
// every UTF-16 code unit in every position that matters, then whole
// operations on a large set of generated texts, short and long, plus the
// invariants that tie the operations together. Each runs on both ways the
// validator answers: the plug-in as a host loads it (every operation in one
// pass) and a subclass that overrides nothing (operations composed through
// the interface).
#include "composedvalidator.h"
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
        const char *const separators[] = { "-", " ", "\t", "\n", "\r", "\xc2\xa0", "\xc2\x85",
            "\xe2\x80\xa8", "\xe2\x80\x83", "\xe3\x80\x80" };
        for (size_t i = 0; i < sizeof(separators) / sizeof(separators[0]); ++i)
            m_separators.append(QString::fromUtf8(separators[i]));
    }

    int length(int shortest, int longest) { return shortest + pick(longest - shortest + 1); }

    QString next(int length)
    {
        // Mostly near-ISSNs (a run of digits with a little noise), sometimes
        // anything at all.
        QString text;
        const bool nearIssn = pick(4) != 0;
        while (text.size() < length) {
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

    // A valid-looking ISSN spread over length units by separators (of any
    // kind), sometimes with one unit of noise or a ninth digit among them.
    QString nextSpread(int length)
    {
        QString text = nextValidLooking();
        while (text.size() < length)
            text.insert(pick(text.size() + 1), m_separators.at(pick(m_separators.size())));
        if (pick(3) == 0)
            text.insert(pick(text.size() + 1), m_pieces.at(pick(m_pieces.size())));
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
    QStringList m_separators;
    QList<ushort> m_digitZeros;
};

const quint32 seed = 20261218;

// What the reference answers for one text, to hold both validators to.
struct ReferenceAnswers
{
    explicit ReferenceAnswers(const QString &text)
        : stripped(ReferenceIssn::strip(text))
        , valid(ReferenceIssn::isValid(text))
        , validated(ReferenceIssn::validate(text))
        , may(ReferenceIssn::mayType(text))
        , converted(ReferenceIssn::convert(text, u("EAN")))
    {
    }
    QString stripped;
    bool valid;
    QString validated;
    bool may;
    QString converted;
};

// The first operation on which validator and reference disagree, or empty.
QString firstDifference(
    const DADValidatorPlugin *validator, const QString &text, const ReferenceAnswers &reference)
{
    if (!sameString(validator->strip(text), reference.stripped))
        return u("strip");
    if (validator->isValid(text) != reference.valid)
        return u("isValid");
    if (validator->isType(text) != reference.valid)
        return u("isType");
    if (!sameString(validator->validate(text), reference.validated))
        return u("validate");
    if (validator->mayType(text) != reference.may)
        return u("mayType");
    if (!sameString(validator->convert(text, u("EAN")), reference.converted))
        return u("convert");
    return QString();
}

} // namespace

class tst_Reference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyCodeUnit_data();
    void everyCodeUnit();
    void generatedTextsAgree_data();
    void generatedTextsAgree();
    void invariantsHold_data();
    void invariantsHold();
    void departures_data();
    void departures();
    void departuresOnlyWhereNamed();

private:
    QString firstDifference(const QString &text) const;

    QPluginLoader m_loader;
    DADValidatorPlugin *m_loaded;
    DADValidatorPlugin *m_composed;
};

void tst_Reference::initTestCase()
{
    m_loaded = loadValidator(m_loader);
    QVERIFY2(m_loaded, qPrintable(m_loader.errorString()));
    m_composed = newComposedValidator();
}

void tst_Reference::cleanupTestCase()
{
    delete m_composed;
}

// Empty when both validators agree with the reference on every operation
// for text; else which of them differs first, where, and on what text.
QString tst_Reference::firstDifference(const QString &text) const
{
    const ReferenceAnswers reference(text);
    QString where = ::firstDifference(m_loaded, text, reference);
    if (!where.isEmpty())
        where.prepend(QLatin1String("plug-in: "));
    else if (!(where = ::firstDifference(m_composed, text, reference)).isEmpty())
        where.prepend(QLatin1String("composed: "));
    else
        return QString();
    return where + QLatin1String(" of ") + QString::fromLatin1(escaped(text));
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

void tst_Reference::generatedTextsAgree_data()
{
    QTest::addColumn<int>("shortest");
    QTest::addColumn<int>("longest");
    QTest::addColumn<int>("count");

    QTest::newRow("0 to 40 units") << 0 << 40 << 200000;
    QTest::newRow("1000 to 1100 units") << 1000 << 1100 << 4000;
}

void tst_Reference::generatedTextsAgree()
{
    QFETCH(int, shortest);
    QFETCH(int, longest);
    QFETCH(int, count);

    TextGenerator generator(seed);
    for (int i = 0; i < count; ++i) {
        const int length = generator.length(shortest, longest);
        // Near-ISSNs of every kind; one in five a valid one spread out by
        // separators (in short texts, mostly the ISSN as written).
        const QString text = i % 5 == 0 ? generator.nextSpread(length) : generator.next(length);
        const QString difference = firstDifference(text);
        QVERIFY2(difference.isEmpty(),
            qPrintable(
                QString::fromLatin1("seed %1, text %2: %3").arg(seed).arg(i).arg(difference)));
    }
}

void tst_Reference::invariantsHold_data()
{
    QTest::addColumn<bool>("composed");

    QTest::newRow("plug-in") << false;
    QTest::newRow("composed") << true;
}

void tst_Reference::invariantsHold()
{
    QFETCH(bool, composed);
    const DADValidatorPlugin *validator = composed ? m_composed : m_loaded;
    TextGenerator generator(seed + 1);
    const QString ean = u("EAN");
    for (int i = 0; i < 200000; ++i) {
        const int length = generator.length(0, 40);
        const QString text = i % 3 == 0 ? generator.nextSpread(length) : generator.next(length);
        const QByteArray where = escaped(text);
        const QString validated = validator->validate(text);
        if (!validated.isNull()) {
            QVERIFY2(validator->isValid(validated), where);
            QVERIFY2(sameString(validator->validate(validated), validated), where);
        }
        const bool valid = validator->isValid(text);
        if (valid) {
            QVERIFY2(validator->mayType(text), where);
            QVERIFY2(sameString(validated, validator->strip(text)), where);
        }
        // convert strips before it validates: "ISSN 0028-9604" converts.
        const QString converted = validator->convert(text, ean);
        QVERIFY2(converted.isNull() == !validator->isValid(validator->strip(text)), where);
        if (!converted.isNull()) {
            QVERIFY2(converted.size() == 12, where);
            QVERIFY2(converted.startsWith(u("977")), where);
            for (int k = 0; k < converted.size(); ++k)
                QVERIFY2(converted.at(k) >= QLatin1Char('0') && converted.at(k) <= QLatin1Char('9'),
                    where);
        }
        QVERIFY2(validator->isType(text) == valid, where);
        const QString stripped = validator->strip(text);
        QVERIFY2(sameString(validator->strip(stripped), stripped), where);
    }
}

// Where the plug-in's rules differ from the written ones, and which of the
// two named departures makes the difference.
void tst_Reference::departures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("literalValid");
    QTest::addColumn<QString>("literalValidated");
    QTest::addColumn<bool>("pluginValid");
    QTest::addColumn<QString>("pluginValidated");

    const QString arabicZeros = QString(7, QChar(ushort(0x0660)));
    const QString arabicBody
        = QString::fromUtf8("\xd9\xa0\xd9\xa0\xd9\xa2\xd9\xa8\xd9\xa9\xd9\xa6\xd9\xa0");
    // Seven Arabic-Indic zeros and an ASCII 0: valid as written (every
    // digit counts 0, and so does the sum), not ASCII for the plug-in.
    QTest::newRow("ASCII only") << arabicZeros + u("0") << true << arabicZeros + u("0") << false
                                << QString();
    // The Arabic-Indic body of 0028-960: as written it counts 0 and gets
    // the check character 0; at its value it gets 4, and is no ASCII ISSN.
    QTest::newRow("digits at their value")
        << arabicBody << false << arabicBody + u("0") << false << QString();
    QTest::newRow("ASCII agrees") << u("0028-960") << false << u("00289604") << false
                                  << u("00289604");
}

void tst_Reference::departures()
{
    QFETCH(QString, text);
    QFETCH(bool, literalValid);
    QFETCH(QString, literalValidated);
    QFETCH(bool, pluginValid);
    QFETCH(QString, pluginValidated);

    QCOMPARE(ReferenceIssn::Literal::isValid(text), literalValid);
    QVERIFY(sameString(ReferenceIssn::Literal::validate(text), literalValidated));
    QCOMPARE(ReferenceIssn::Plugin::isValid(text), pluginValid);
    QVERIFY(sameString(ReferenceIssn::Plugin::validate(text), pluginValidated));
    QCOMPARE(m_loaded->isValid(text), pluginValid);
    QVERIFY(sameString(m_loaded->validate(text), pluginValidated));
}

// The departures matter only for digits outside ASCII: on every text the
// written rules and the plug-in's agree unless one of its ISSN characters
// is such a digit.
void tst_Reference::departuresOnlyWhereNamed()
{
    TextGenerator generator(seed + 2);
    const QString ean = u("EAN");
    for (int i = 0; i < 100000; ++i) {
        const int length = generator.length(0, 40);
        const QString text = i % 3 == 0 ? generator.nextSpread(length) : generator.next(length);
        const QString stripped = ReferenceIssn::strip(text);
        bool otherScript = false;
        for (int k = 0; k < stripped.size() && !otherScript; ++k)
            otherScript = stripped.at(k).unicode() >= 0x80;
        if (otherScript)
            continue;
        using ReferenceIssn::Literal;
        using ReferenceIssn::Plugin;
        const QByteArray where = escaped(text);
        QVERIFY2(Literal::isValid(text) == Plugin::isValid(text), where);
        QVERIFY2(sameString(Literal::validate(text), Plugin::validate(text)), where);
        QVERIFY2(Literal::mayType(text) == Plugin::mayType(text), where);
        QVERIFY2(sameString(Literal::convert(text, ean), Plugin::convert(text, ean)), where);
        QVERIFY2(sameString(Literal::checksum(text), Plugin::checksum(text)), where);
    }
}

QTEST_MAIN(tst_Reference)
#include "tst_reference.moc"
