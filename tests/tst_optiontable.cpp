// The command line's option table against what is written apart from it:
// the rules name only options the table holds, the man page describes every
// option, and the bash completion offers each option to the commands it
// goes with and waits for the value of one that takes a value; and the
// invocations the rules refuse, each with the first rule it breaks.
#include "cli/optiontable.h"

#include "cli/options.h"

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
    void initTestCase();
    void refused_data();
    void refused();
    void operands_data();
    void operands();
    void rulesNameOptions_data();
    void rulesNameOptions();
    void manPageTellsOption_data();
    void manPageTellsOption();
    void completionOffersOption_data();
    void completionOffersOption();
};

// No register table from the environment: link and --fix-link find none.
void tst_OptionTable::initTestCase()
{
    qputenv("XDG_DATA_HOME", QByteArray(ISSN_TEST_WORK_DIR "/no-such-folder"));
    qputenv("ISSN_L_TABLE", QByteArray());
}

void tst_OptionTable::refused_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("error");

    const char *const rows[][2] = {
        { "check --frob", "unknown option '--frob'" },
        { "--tsv=1 check", "unknown option '--tsv=1'" },
        { "check --fix=--x",
            "--fix needs a value, and '--x' is an option: an option's value "
            "never begins with '--'" },
        { "fix --prefix-only", "--variant and --prefix-only go with the ean command" },
        { "fix --only-problems", "--format and --only-problems go with the marc command" },
        { "check --fix=out", "--fix goes with the marc and kbart commands" },
        { "kbart --fix-correct",
            "--fix-complete, --fix-correct, --fix-split, --fix-link and --bad go with --fix OUT" },
        { "kbart --fix out --bad b",
            "--fix-split, --fix-link and --bad go with marc --fix; "
            "kbart --fix mends an identifier cell by cell" },
        { "kbart --compact",
            "kbart writes its report as TSV rows, and ISSNs as the practice "
            "does (0028-9604): it takes no --tsv or --compact" },
        { "--csv fix", "--csv and --tsv-in need --column NAME or --column N" },
        { "--csv --column a info",
            "--csv and --tsv-in go with a command's answers, not with --tsv or info" },
        { "fix --encoding latin1",
            "--column, --name, --reasons, --encoding, --no-header, "
            "--no-quotes and --delimiter go with --csv or --tsv-in" },
        { "check --assume-zero",
            "--ocr, --assume-complete and --assume-zero go with fix, "
            "explain, marc, kbart and serve" },
        { "kbart --assume-complete --assume-zero",
            "--assume-complete and --assume-zero exclude each other: a seven-digit text is read "
            "one way or the other" },
        { "ean --variant 05 --prefix-only",
            "--prefix-only prints the plug-in's answer as it is; it takes no --variant" },
        { "fix --listen ::1", "--port and --listen go with the serve command" },
        // Two rules broken: the first of the table's order is said.
        { "check --members --ocr",
            "--ocr, --assume-complete and --assume-zero go with fix, "
            "explain, marc, kbart and serve" },
        { "marc --only-problems --fix out --fix-split --bad b",
            "--fix reports the changes it makes; it takes no --only-problems" },
        { "kbart --fix out a b",
            "--fix mends one title list: give one FILE ('-' or none: standard input)" },
        { "--csv --column 0 --no-header --name a --name b fix", "--column counts from 1, not 0" },
        { "link --members --port 2",
            "link needs the register's ISSN-L table: --table FILE, ISSN_L_TABLE, or "
            "issnltables.zip in " ISSN_TEST_WORK_DIR "/no-such-folder/issn/" },
    };
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

void tst_OptionTable::refused()
{
    QFETCH(QString, arguments);
    QFETCH(QString, error);
    Invocation invocation;
    QString said;
    QVERIFY(!parseInvocation(arguments.split(QLatin1Char(' ')), &invocation, &said));
    QCOMPARE(said, error);
}

void tst_OptionTable::operands_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("inputs"); // t: a text, f: a file, -: standard input

    const char *const rows[][2] = {
        { "check 0028-9604 - x", "t-t" },
        { "check -- --fix -", "tt" },
        { "kbart a.txt -", "f-" },
        { "--csv --column 1 fix a.csv", "f" },
        { "--file a.txt check 0028-9604", "ft" },
        // --fix reads standard input where no file is named.
        { "kbart --fix out", "-" },
        // The default port and address are no option given.
        { "--port 8765 --listen 127.0.0.1 fix x", "t" },
    };
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    if (haveMarc())
        QTest::newRow("marc a.mrc")
            << QString::fromLatin1("marc a.mrc") << QString::fromLatin1("f");
}

void tst_OptionTable::operands()
{
    QFETCH(QString, arguments);
    QFETCH(QString, inputs);
    Invocation invocation;
    QString error;
    QVERIFY2(
        parseInvocation(arguments.split(QLatin1Char(' ')), &invocation, &error), qPrintable(error));
    QString kinds;
    for (int i = 0; i < invocation.inputs.size(); ++i) {
        const Input::Kind kind = invocation.inputs.at(i).kind;
        kinds += QLatin1Char(kind == Input::Text ? 't' : kind == Input::File ? 'f' : '-');
    }
    QCOMPARE(kinds, inputs);
}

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
