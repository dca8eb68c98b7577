// The command line's option table against what is written apart from it:
// the rules name only options the table holds, the man page describes every
// option, and the bash completion offers each option to the commands it
// goes with and waits for the value of one that takes a value.
#include "run/optiontable.h"

#include <qtcompat.h>

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtTest/QtTest>

namespace {

QString fileText(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The man page's text between two section headings (.SH NAME), its
// escaped hyphens (\-) read as hyphens.
QString manSection(const char *from, const char *to)
{
    QString page = fileText(ISSN_MAN_PAGE);
    page.replace(QLatin1String("\\-"), QLatin1String("-"));
    const int start = page.indexOf(QLatin1String(".SH ") + QLatin1String(from));
    const int end = page.indexOf(QLatin1String(".SH ") + QLatin1String(to), start);
    return start < 0 ? QString() : page.mid(start, end < 0 ? -1 : end - start);
}

// Whether the words (apart by white space) hold the word.
bool wordsHold(const QString &text, const QString &word)
{
    QString spaced = text;
    spaced.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('|'), QLatin1Char(' '));
    return (QLatin1Char(' ') + spaced + QLatin1Char(' '))
        .contains(QLatin1Char(' ') + word + QLatin1Char(' '));
}

// The bash completion's words for a command: its options for every
// command and those its branch for the command adds.
QString completionWords(const QString &completion, const QString &command)
{
    const QString base = QLatin1String("local options=\"");
    const int start = completion.indexOf(base) + base.size();
    QString words = completion.mid(start, completion.indexOf(QLatin1Char('"'), start) - start);
    const QString branch = QString::fromLatin1("[ \"$command\" = \"%1\" ]; then\n").arg(command);
    const int at = completion.indexOf(branch);
    if (at >= 0) {
        const int from = completion.indexOf(QLatin1String("$options "), at) + 9;
        words += QLatin1Char(' ')
            + completion.mid(from, completion.indexOf(QLatin1Char('"'), from) - from);
    }
    return words;
}

// The options after which the completion offers no option: the case
// labels before "--plugin|--file|...)".
QString completionValueOptions(const QString &completion)
{
    QString labels;
    const QStringList lines = completion.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1String("--")) && line.endsWith(QLatin1Char(')')))
            labels += QLatin1Char(' ') + line.left(line.size() - 1);
    }
    return labels;
}

} // namespace

class tst_OptionTable : public QObject
{
    Q_OBJECT

private slots:
    void rulesNameOptions_data();
    void rulesNameOptions();
    void manPageTellsOption_data();
    void manPageTellsOption();
    void completionOffersOption_data();
    void completionOffersOption();
};

void tst_OptionTable::rulesNameOptions_data()
{
    QTest::addColumn<QString>("names");
    for (std::size_t i = 0; i < optionRuleCount; ++i) {
        const OptionRule &rule = optionRules[i];
        if (rule.kind == OptionRule::Step)
            continue;
        const QString names = QString::fromLatin1(rule.options) + QLatin1Char(' ')
            + QString::fromLatin1(rule.others ? rule.others : "");
        QTest::newRow(rule.message) << names.trimmed();
    }
}

// A rule that names an option the table lacks would never be broken.
void tst_OptionTable::rulesNameOptions()
{
    QFETCH(QString, names);
    const QStringList list = names.split(QLatin1Char(' '));
    for (int i = 0; i < list.size(); ++i)
        QVERIFY2(optionNamed(list.at(i).toLatin1().constData()), qPrintable(list.at(i)));
}

void tst_OptionTable::manPageTellsOption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("everyCommand");
    for (std::size_t i = 0; i < optionRowCount; ++i)
        QTest::newRow(optionRows[i].name)
            << QString::fromLatin1(optionRows[i].name) << (optionRows[i].help != 0);
}

// An option of issn --help has an entry of its own under OPTIONS; an
// option of some commands is told there or where its command is.
void tst_OptionTable::manPageTellsOption()
{
    QFETCH(QString, name);
    QFETCH(bool, everyCommand);
    const QString options = manSection("OPTIONS", "OUTCOMES");
    QVERIFY(!options.isEmpty());
    QStringList entries;
    const QStringList lines = options.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i - 1) == QLatin1String(".TP"))
            entries << lines.at(i);
    }
    bool entry = false;
    for (int i = 0; i < entries.size(); ++i) {
        const QString words = entries.at(i).section(QLatin1Char(' '), 1).remove(QLatin1Char('"'));
        entry = entry || wordsHold(words.section(QLatin1Char(','), 0, 0), name)
            || wordsHold(words.section(QLatin1Char(','), 1), name);
    }
    if (everyCommand) {
        QVERIFY2(entry, qPrintable(name + QLatin1String(" has no entry under OPTIONS")));
        return;
    }
    const QString told = QLatin1String("\\fB") + name + QLatin1String("\\fR");
    QVERIFY2(entry || manSection("COMMANDS", "OPTIONS").contains(told),
        qPrintable(name + QLatin1String(" is not told")));
}

void tst_OptionTable::completionOffersOption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("takesValue");
    for (std::size_t i = 0; i < optionRowCount; ++i) {
        const OptionRow &row = optionRows[i];
        for (std::size_t c = 0; c < commandRowCount; ++c) {
            if (!(row.commands & commandBit(commandRows[c].kind)))
                continue;
            const QByteArray label = QByteArray(row.name) + " " + commandRows[c].name;
            QTest::newRow(label.constData())
                << QString::fromLatin1(row.name) << QString::fromLatin1(commandRows[c].name)
                << (row.take != 0);
        }
    }
}

void tst_OptionTable::completionOffersOption()
{
    QFETCH(QString, name);
    QFETCH(QString, command);
    QFETCH(bool, takesValue);
    const QString completion = fileText(ISSN_BASH_COMPLETION);
    QVERIFY(!completion.isEmpty());
    QVERIFY2(wordsHold(completionWords(completion, command), name),
        qPrintable(name + QLatin1String(" is not offered for ") + command));
    if (takesValue)
        QVERIFY2(wordsHold(completionValueOptions(completion), name),
            qPrintable(QLatin1String("an option is offered as the value of ") + name));
}

QTEST_APPLESS_MAIN(tst_OptionTable)
#include "tst_optiontable.moc"
