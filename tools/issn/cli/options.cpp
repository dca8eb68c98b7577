/*
 * Turns the command line into an Invocation and holds the text of the help pages.
 * parseInvocation() reads the words from left to right, operands through readOperand() and options
 * through readOption(), which hands a value to the option's table row. Only when all words are
 * read does it test the rules on which options go together, since these need the command and the
 * whole list of options given. The command table near the end ties a command's name to its kind,
 * summary and help page; parsing and help both read it, so a new command needs a row there.
 */
#include "cli/options.h"

#include "cli/optiontable.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace {

// Looks the word up in the command table, letter case counting, so "Fix" is no command. *kind is
// written only on a match; a failed look-up leaves the invocation's command as it was.
bool commandByName(const QString &name, CommandKind *kind)
{
    for (std::size_t i = 0; i < commandRowCount; ++i) {
        if (name == QLatin1String(commandRows[i].name)) {
            *kind = commandRows[i].kind;
            return true;
        }
    }
    return false;
}

// "--name=value" or "--name value"; false when the value is missing.
bool optionValue(const QStringList &arguments, int *i, const QString &name, QString *value)
{
    const QString &argument = arguments.at(*i);
    // The name is the part of the word before its first '='. For "--variant=05" it has 9
    // characters, and mid(10) gives "05". "--column=a=b" keeps "a=b" whole, and "--column=" gives
    // an empty value that still counts as given.
    if (argument.size() > name.size() && argument.startsWith(name + QLatin1Char('='))) {
        *value = argument.mid(name.size() + 1);
        return true;
    }
    // Without an '=' the next word is the value. After the last word there is none, and *i stays
    // as it is; otherwise *i moves onto the value, so that the loop in readArguments() steps past
    // it and does not read it again as an operand.
    if (*i + 1 >= arguments.size())
        return false;
    *value = arguments.at(++*i);
    return true;
}

// Whether an option the list names was given.
bool givenAny(const char *names, const Invocation &invocation)
{
    for (int i = 0; i < invocation.optionsGiven.size(); ++i) {
        if (listHolds(names, invocation.optionsGiven.at(i).toLatin1().constData()))
            return true;
    }
    return false;
}

// An operand: the command (or help) where none is given yet, else an input.
bool readOperand(const QString &argument, bool onlyTexts, Invocation *invocation, QString *error)
{
    // The first word that is no option names the command, and later ones are inputs. After "--" no
    // command is looked for: "issn -- fix" has the text "fix" as an input, and parseInvocation()
    // then finds no command given.
    if (!invocation->hasCommand && !onlyTexts) {
        // hasCommand stays false here, so the word after help is still read as a command: "issn
        // help fix" leaves help set and the command at fix. Once a command is known this branch is
        // not reached, and in "issn fix help" the word help is a text.
        if (argument == QLatin1String("help")) {
            invocation->help = true;
            return true;
        }
        if (!commandByName(argument, &invocation->command)) {
            *error = QString::fromLatin1("unknown command '%1'").arg(argument);
            return false;
        }
        invocation->hasCommand = true;
        return true;
    }
    // "-" means standard input only before "--"; after it, the same word is a text of one hyphen.
    // The inputs keep the order in which they were typed.
    const Input input
        = { argument == QLatin1String("-") && !onlyTexts ? Input::StandardInput : Input::Text,
              argument };
    invocation->inputs << input;
    return true;
}

// The option at arguments[*i], with its value where it takes one (*i then
// moves past a value given apart).
bool readOption(const QStringList &arguments, int *i, Invocation *invocation, QString *error)
{
    const QString &argument = arguments.at(*i);
    // A row with set is acted on at once, without a value. The whole word is looked up here, '='
    // and all, while the second look-up below takes only the part before the '='.
    const OptionRow *flag = optionNamed(argument.toUtf8().constData());
    if (flag && flag->set) {
        flag->set(invocation);
        // The row's own name is recorded, not the word typed, because givenAny() and obeys()
        // search the rules and the option table by it later. An option given twice stands in the
        // list twice.
        invocation->optionsGiven << QString::fromLatin1(flag->name);
        return true;
    }
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    const OptionRow *option = optionNamed(name.toUtf8().constData());
    // A row without take cannot receive a value. An option that has only set, when written as
    // "--name=value", therefore ends here as unknown, with the whole word in the message.
    if (!option || !option->take) {
        *error = QString::fromLatin1("unknown option '%1'").arg(argument);
        return false;
    }
    // The test below looks at two hyphens only, so "-" can be a value. "--" and longer words that
    // begin with it cannot, whether the value is joined by '=' or given apart.
    QString value;
    const bool hasValue = optionValue(arguments, i, name, &value);
    // A word that begins with "--" is an option, never a value: in
    // "--fix --fix-split x.mrc" the file to write is missing, and
    // taking "--fix-split" for it would make a file of that name.
    if (hasValue && value.startsWith(QLatin1String("--"))) {
        *error = QString::fromLatin1("%1 needs a value, and '%2' is an option: an option's "
                                     "value never begins with '--'")
                     .arg(name, value);
        return false;
    }
    invocation->optionsGiven << QString::fromLatin1(option->name);
    // A missing value is not refused here but passed on as a null pointer: the row's take decides
    // what that means and must test for it. A false from take ends the parsing.
    return option->take(hasValue ? &value : 0, name, invocation, error);
}

// Hands each word on and stops at the first that is refused, so *error speaks of the leftmost
// fault and the invocation is then filled only in part. Options may stand before, between or after
// the operands, as long as no "--" comes before them.
bool readArguments(const QStringList &arguments, Invocation *invocation, QString *error)
{
    // Set by "--" and never cleared: every later word is an operand, a second "--" among them. A
    // text that begins with a hyphen is given this way, as in "issn fix -- -0028-9604".
    bool onlyTexts = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // "-" alone is standard input, not an option.
        const bool isOption
            = !onlyTexts && argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
        if (!isOption) {
            if (!readOperand(argument, onlyTexts, invocation, error))
                return false;
        } else if (argument == QLatin1String("--")) {
            onlyTexts = true;
        } else if (!readOption(arguments, &i, invocation, error)) {
            return false;
        }
    }
    return true;
}

// Tests one row of the rule table. For the other kinds the row's own message becomes the error,
// written only when the rule is broken; a Step writes its own message, and its result is returned
// directly.
bool obeys(const OptionRule &rule, Invocation *invocation, QString *error)
{
    bool broken = false;
    switch (rule.kind) {
    // An option that was given and stands in the rule's list must have the command's bit in its
    // mask; one misfit breaks the rule. The row found is used without a null test because
    // readOption() records only names taken from table rows.
    case OptionRule::GoesWithItsCommands:
        for (int i = 0; i < invocation->optionsGiven.size(); ++i) {
            const QByteArray name = invocation->optionsGiven.at(i).toLatin1();
            if (listHolds(rule.options, name.constData())
                && !(optionNamed(name.constData())->commands & commandBit(invocation->command)))
                broken = true;
        }
        break;
    // Broken when an option of the first list was given, none of the second was, and the rule's
    // step, if it has one, does not say yes. The step is here another way to meet the need. It
    // gets a null error, so a step used in such a row must accept that, and the message shown is
    // the rule's.
    case OptionRule::NeedsOneOf:
        broken = givenAny(rule.options, *invocation) && !givenAny(rule.others, *invocation)
            && !(rule.step && rule.step(invocation, 0));
        break;
    // One option of the first list together with one of the second breaks the rule. An option must
    // not stand in both lists, or it would break the rule when given alone.
    case OptionRule::ExcludesEach:
        broken = givenAny(rule.options, *invocation) && givenAny(rule.others, *invocation);
        break;
    case OptionRule::Step: return rule.step(invocation, error);
    }
    if (broken)
        *error = QString::fromLatin1(rule.message);
    return !broken;
}

} // namespace

// An XDG_DATA_HOME that is unset and one that is empty are treated alike: both lead to
// .local/share under HOME. With HOME at /home/u the result is /home/u/.local/share/issn/, closing
// slash included. The folder need not exist; defaultTablePath() tests for that.
QString defaultTableFolder()
{
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    const QString base = !data.isEmpty()
        ? QFile::decodeName(data)
        : QFile::decodeName(qgetenv("HOME")) + QLatin1String("/.local/share");
    return base + QLatin1String("/issn/");
}

// Settled when the program is compiled, by whether ISSN_HAVE_SERVE is defined. The command table
// holds this function's address, so that the list of commands can mark serve as lacking, and
// serveHelp() calls it for its closing note.
bool haveServe()
{
#if defined(ISSN_HAVE_SERVE)
    return true;
#else
    return false;
#endif
}

// Fixed at compile time like haveServe(). A build without the command keeps its row and help page,
// so commandByName() still knows the word title and the help can say what is lacking.
bool haveTitle()
{
#if defined(ISSN_HAVE_TITLE)
    return true;
#else
    return false;
#endif
}

// Fixed at compile time too; commandByName() accepts marc whatever this answers.
bool haveMarc()
{
#if defined(ISSN_HAVE_MARC)
    return true;
#else
    return false;
#endif
}

// The inverse of commandByName(). The text belongs to the command table and lasts as long as the
// program, so the caller must not free it. A kind without a row gives an empty text, not null.
const char *commandName(CommandKind command)
{
    for (std::size_t i = 0; i < commandRowCount; ++i) {
        if (commandRows[i].kind == command)
            return commandRows[i].name;
    }
    return "";
}

// The order of the steps matters. A word that cannot be read fails first, even beside a request
// for help. Help and version then end the parsing with success, before a command is asked for and
// before the rules, so a caller must look at those two before it uses the command. The rules come
// last because some test the options against the command.
bool parseInvocation(const QStringList &arguments, Invocation *invocation, QString *error)
{
    if (!readArguments(arguments, invocation, error))
        return false;
    if (invocation->help || invocation->version)
        return true;
    if (!invocation->hasCommand) {
        *error = QString::fromLatin1("no command given");
        return false;
    }
    // The rules are tried in the table's order and the first broken one ends the parsing, so where
    // a command line breaks two, the earlier row decides which message is seen.
    for (std::size_t i = 0; i < optionRuleCount; ++i) {
        if (!obeys(optionRules[i], invocation, error))
            return false;
    }
    return true;
}

// A delimiter of 0 stands for none given, and the format then chooses: a comma for CSVRecords, a
// tab for every other format.
char recordDelimiter(const Invocation &invocation)
{
    if (invocation.delimiter)
        return invocation.delimiter;
    return invocation.format == Invocation::CSVRecords ? ',' : '\t';
}

// Gives an empty text where the folder is missing or holds no fitting file. Only names are looked
// at, not what the files hold, so the caller still has to deal with a file that cannot be used.
QString defaultTablePath()
{
    const QDir folder(defaultTableFolder());
    if (!folder.exists())
        return QString();
    // The archive under this fixed name wins over the text files, whatever their names.
    if (folder.exists(QLatin1String("issnltables.zip")))
        return folder.filePath(QLatin1String("issnltables.zip"));
    // The files are sorted by name in rising order and the last is taken: of 1-ISSN-to-ISSN-L.txt
    // and 2-ISSN-to-ISSN-L.txt, the second. The names are compared as text, so one that begins
    // with 10 would come before one that begins with 2; numbers of equal length in front, such as
    // a date with the year first, put the latest last.
    const QStringList tables = folder.entryList(QStringList()
            << QLatin1String("*ISSN-to-ISSN-L*.txt") << QLatin1String("*ISSN-to-ISSN-L*.TXT"),
        QDir::Files, QDir::Name);
    return tables.isEmpty() ? QString() : folder.filePath(tables.last());
}

namespace {

// The entries of issn --help's commands: the name, and the summary's lines
// from the 14th column.
QString commandsHelp()
{
    QString help;
    for (std::size_t i = 0; i < commandRowCount; ++i) {
        const CommandRow &row = commandRows[i];
        QString summary = QString::fromLatin1(row.summary);
        // A null built means that the command is in every build. The line about what is lacking
        // must join the summary before the line breaks are widened below, or it would begin in the
        // first column.
        if (row.built && !row.built())
            summary
                += QLatin1String(";\nnot in this build, which lacks ") + QLatin1String(row.lacking);
        // Thirteen blanks, because the first line has two blanks, the name filled up to ten places
        // and one more blank before the summary: 2 + 10 + 1 = 13. These widths must change
        // together.
        summary.replace(QLatin1Char('\n'), QLatin1String("\n             "));
        // The width -10 puts the filling to the right of the name: "fix" gets seven blanks,
        // "from-ean" two. A longer name than ten characters would not be cut but would push its
        // summary to the right.
        help += QString::fromLatin1("  %1 ").arg(QLatin1String(row.name), -10) + summary
            + QLatin1Char('\n');
    }
    return help;
}

// The entries of issn --help's options, in the table's order.
QString optionsHelp()
{
    // The rows' texts are joined just as they stand, so each must bring its own indent and closing
    // line break. A row whose help is null is passed over: an option can be in the table without
    // being listed.
    QString help;
    for (std::size_t i = 0; i < optionRowCount; ++i) {
        if (optionRows[i].help)
            help += QLatin1String(optionRows[i].help);
    }
    return help;
}

} // namespace

// Both lists go in by one call of arg() with two arguments, which fills %1 and %2 in a single
// pass; a "%2" inside a command's summary would stay as written, where two calls in a row would
// take it for a place to fill. In the literal itself, a percent sign before a digit is such a
// place.
QString programHelp()
{
    return QString::fromLatin1(
        "Usage: issn [OPTIONS] COMMAND [TEXT | - | --file FILE]...\n"
        "Answers questions about ISSNs (International Standard Serial Numbers) with a\n"
        "validator plug-in. Each TEXT is one input; '-' reads standard input and\n"
        "--file FILE a file, one line at a time; with no input at all, standard input\n"
        "is read. One line is written for every input (an empty one where there is no\n"
        "answer), and a summary, which begins with the command, on standard error.\n"
        "Input is UTF-8: lines that are not are answered as decoded (U+FFFD for the\n"
        "bytes that are not UTF-8), counted in the summary and named by line number.\n"
        "\n"
        "Commands:\n"
        "%1"
        "  help       this text, or 'issn help COMMAND' for one command\n"
        "\n"
        "Options:\n"
        "%2"
        "\n"
        "Exit status: 0 when every input had an answer (valid, fixed, converted), 1 when\n"
        "some did not, 2 on a usage error, a plug-in that cannot be used, or an input or\n"
        "output error (an input that cannot be read is named and the run goes on with\n"
        "the next), 130 when interrupted (Ctrl-C: the output ends with a whole line or\n"
        "record, and the summary says where it stopped; --fix OUT is left as it was).\n"
        "\n"
        "Examples:\n"
        "  issn fix \"ISSN 0028-960\"           prints 0028-9604\n"
        "  issn check 0028-9604 0028-9605     prints valid, then invalid\n"
        "  issn fix < journals.txt > fixed.txt\n"
        "  issn --tsv check < journals.txt | grep invalid\n")
        .arg(commandsHelp(), optionsHelp());
}

namespace {

// The help pages stand above the command table because its rows take their addresses. They are
// decoded as Latin-1, byte by byte, so a character outside ASCII typed as UTF-8 would print as
// several. The check character in the examples comes from a sum weighted 8 down to 2: 0028-960
// gives 2*6 + 8*5 + 9*4 + 6*3 = 106, which leaves 7 modulo 11, and 11 - 7 = 4. A result of 10 is
// written X.
QString checkHelp()
{
    return QString::fromLatin1(
        "Usage: issn check [TEXT...]\n"
        "Prints 'valid' for a text that is exactly one valid ISSN, allowing hyphens and\n"
        "white space and nothing else, and 'invalid' for anything else.\n"
        "Examples:\n"
        "  issn check 0028-9604        valid\n"
        "  issn check \"ISSN 0028-9604\" invalid (letters)\n"
        "  issn check 2434-561x        valid\n");
}

// The ambiguous example can be worked out. Taken as seven digits that lack a check character,
// 1406736 sums to 8 + 28 + 0 + 30 + 28 + 9 + 12 = 115, which leaves 5 modulo 11 and asks for 6:
// 1406-7366. With a zero in front, 0140-673 sums to 7 + 24 + 0 + 24 + 21 + 6 = 82, which leaves 5
// too and asks for the 6 already there: 0140-6736.
QString fixHelp()
{
    // The pages of explain, link, marc and kbart lean on the outcomes described here, so a renamed
    // outcome has to be changed in those pages as well. The filler 0000-0000 sums to 0 and its
    // check digit 0 fits, so arithmetic alone would pass it as valid.
    return QString::fromLatin1(
        "Usage: issn fix [--compact] [--no-correct] [--ocr] [--assume-complete |\n"
        "                --assume-zero] [TEXT...]\n"
        "Prints the valid ISSN a text makes, in its canonical form (0028-9604, a\n"
        "capital X; 00289604 with --compact): text around the number is dropped, a\n"
        "missing check character is supplied and a wrong one replaced, but only where\n"
        "the text holds an ISSN's shape: four digits, a hyphen, dash, space or nothing,\n"
        "and three digits with or without the check character, beside nothing but what\n"
        "catalogues write there (ISSN, eISSN, e-ISSN, pISSN, p-ISSN, ISSN-L, print,\n"
        "online, electronic, white space, punctuation). An empty line when no ISSN\n"
        "is made. Each input has one outcome, counted in the summary and given with\n"
        "--tsv in a third column (a fourth holds the candidates, where there are):\n"
        "  valid        a valid ISSN as it stands\n"
        "  cleaned      a valid ISSN once the words, dashes or spaces around it are\n"
        "               dropped; in other text, the one ISSN standing apart in it;\n"
        "               an ISSN's EAN-13 (9770028960006), read as from-ean reads\n"
        "               it; a spreadsheet's decimal (14764687.0) or scientific\n"
        "               notation that kept every digit (1.4764687E+07); an address\n"
        "               (https://portal.issn.org/resource/ISSN/0028-9604)\n"
        "  completed    four and three digits: the missing check character supplied\n"
        "  corrected    four and four: a wrong check character replaced; the result\n"
        "               may name another serial (the first three are named by line)\n"
        "  misread      --ocr: eight places, letters among them read as the digits\n"
        "               optical reading takes them for (O o Q D 0, l I i | ! 1, Z z 2,\n"
        "               S s 5, G b 6, B 8, g q 9), valid as read\n"
        "  restored     --assume-zero: seven digits, the leading zero put back\n"
        "  ambiguous    seven digits without a separator whose reading with a leading\n"
        "               zero is valid too (1406736: 1406-7366 or 0140-6736; a\n"
        "               spreadsheet drops the zero of every ISSN that begins with 0):\n"
        "               no answer, both candidates; --assume-complete or\n"
        "               --assume-zero chooses for the whole run\n"
        "  placeholder  a filler written where no ISSN is known: the same digit seven\n"
        "               or eight times (0000-0000), 1234-5678, 1234-567; no answer\n"
        "  several      two numbers or more of an ISSN's shape, whole or without\n"
        "               their check character: even where their digits read as\n"
        "               years (1911-2017, 1911-2025), or one lacks its check\n"
        "               character (0028-960; 1476-4687); no answer, each one's\n"
        "               reading (the ISSN, its completion or correction) a\n"
        "               candidate; the same ISSN twice is one\n"
        "  empty        nothing, or white space only\n"
        "  none         no ISSN: too few or too many digits, a letter where a digit\n"
        "               belongs (0l40-6736: see --ocr), seven digits in other text,\n"
        "               a wrong check character in running text, an ISBN (10 or 13\n"
        "               digits), a number after another identifier's label: OCLC,\n"
        "               OCoLC, (OCoLC), ocm, ocn, on, WorldCat (an OCLC number),\n"
        "               LCCN (also LCCN sn 78004456), ZDB, ZDB-ID, PMID, PMCID, ISBN,\n"
        "               ISMN, CODEN, DOI\n"
        "  --no-correct   no answer (outcome none) where the check character would\n"
        "                 be replaced or a letter read as a digit\n"
        "Examples:\n"
        "  issn fix \"ISSN 0028-960\"     0028-9604 (completed)\n"
        "  issn fix 0028-9605           0028-9604 (corrected)\n"
        "  issn --compact fix 2434561   2434561X\n"
        "  issn --ocr fix 0l40-6736     0140-6736 (misread)\n"
        "  issn fix < in.txt > out.txt  one output line for every input line\n");
}

// The second example fails on its length: 0028-96041 holds nine digits, one more than an ISSN has.
// A yes says less than check's valid, since 0028-9605, with a wrong check digit that can be
// corrected, gets it too.
QString mayHelp()
{
    return QString::fromLatin1(
        "Usage: issn may [TEXT...]\n"
        "Prints 'yes' for a text that is an ISSN or may still become one as it is\n"
        "typed (fewer than eight ISSN characters, or eight that can be corrected), and\n"
        "'no' otherwise.\n"
        "Examples:\n"
        "  issn may 0028      yes\n"
        "  issn may 0028-96041 no\n");
}

// strip drops characters and judges nothing, as its example shows: 0317-847 sums to 21 + 6 + 35 +
// 32 + 12 + 14 = 120, which leaves 10 modulo 11 and asks for 1. So 0317847x is no valid ISSN, and
// still it is printed, its x as typed.
QString stripHelp()
{
    return QString::fromLatin1(
        "Usage: issn strip [TEXT...]\n"
        "Prints the text reduced to the characters ISSNs are written with: decimal\n"
        "digits, X and x.\n"
        "Example:\n"
        "  issn strip \"ISSN 0317-847x\"   0317847x\n");
}

// The bar code's digits are weighted 1, 3, 1, 3 and so on from the left. 977002896000 sums to 9 +
// 21 + 7 + 6 + 8 + 27 + 6 = 84, and 6 more make 90, hence 9770028960006. Variant 05 adds 5*3 = 15,
// which makes 99, and 1 more makes 100: 9770028960051. The ISSN's own check digit, 4, is not among
// the thirteen.
QString eanHelp()
{
    return QString::fromLatin1(
        "Usage: issn ean [--variant NN | --prefix-only] [TEXT...]\n"
        "Prints the EAN-13 of an ISSN: 977, the seven body digits, the sequence variant\n"
        "(00 unless --variant NN) and the GS1 check digit. It takes what the plug-in's\n"
        "conversion takes: a text whose ISSN characters (digits, X and x) form a valid\n"
        "ISSN, whatever else stands around them, so \"ISSN 0028-9604\" and \"0028.9604\"\n"
        "convert, although check calls them invalid. Anything else gives an empty line;\n"
        "a wrong check character is not corrected here (use fix first).\n"
        "  --variant NN    two digits in place of 00 (issue variants of a serial)\n"
        "  --prefix-only   the plug-in's twelve digits as they come, no check digit\n"
        "Examples:\n"
        "  issn ean 0028-9604                 9770028960006\n"
        "  issn ean --variant 05 0028-9604    9770028960051\n"
        "  issn ean --prefix-only 0028-9604   977002896000\n");
}

// The bar code does not hold the ISSN's check character, which has to be worked out again from the
// seven digits after 977: 0028960 gives 4. The lengths accepted are 13, 13 + 2 = 15 and 13 + 5 =
// 18; in 977002896000612 the last two digits, 12, are the add-on.
QString fromEanHelp()
{
    return QString::fromLatin1(
        "Usage: issn from-ean [--compact] [TEXT...]\n"
        "Prints the ISSN inside an EAN-13 that begins 977 and has a correct check\n"
        "digit. Accepted: the 13 digits, or 15 or 18 with a 2- or 5-digit add-on (the\n"
        "issue number), in one run or in groups apart by blanks or hyphens. With\n"
        "--tsv a third column holds the add-on. Anything else gives an empty line.\n"
        "Examples:\n"
        "  issn from-ean 9770028960006       0028-9604\n"
        "  issn from-ean 977002896000612     0028-9604 (add-on 12)\n"
        "  issn from-ean \"977 0028 96000 6\" 0028-9604\n"
        "  issn from-ean 977-0028-96000-6    0028-9604\n");
}

// Positions count every character from 1, separators included: the point in 0028.9604 is the fifth
// character, and the l in 0l40-6736 the second.
QString explainHelp()
{
    return QString::fromLatin1(
        "Usage: issn explain [--ocr] [--assume-complete | --assume-zero] [TEXT...]\n"
        "Prints 'valid' for a text that is exactly one valid ISSN (as check does), and\n"
        "otherwise why it is not. Where fix's outcome says it (see issn help fix),\n"
        "that: 'empty', a letter where a digit belongs (and what --ocr reads), both\n"
        "readings of an ambiguous text, a placeholder, the numbers of a text with\n"
        "several, seven digits in other text. Else the reasons, separated by '; ': a\n"
        "wrong check character and the expected one, a missing check character, too\n"
        "few or too many digits (how many), an X inside the body, characters an ISSN\n"
        "cannot carry (which, and where, counted from 1), digits of another script.\n"
        "Exit status 0 when every text is valid (a placeholder is not).\n"
        "Examples:\n"
        "  issn explain 0l40-6736   'l' at position 2 stands where a digit belongs\n"
        "                           (--ocr reads 0140-6736)\n"
        "  issn explain 1406736     check character missing (1406-7366), or a lost\n"
        "                           leading zero (0140-6736)\n"
        "  issn explain 0028-9605   wrong check character 5: expected 4\n"
        "  issn explain 0028-960    check character missing: it is 4\n"
        "  issn explain 0028.9604   '.' (U+002E) at position 5 cannot be in an ISSN\n");
}

// The two numbers that look like years are valid ISSNs: 1911-201 sums to 92, which leaves 4 modulo
// 11 and asks for 7, and 1911-202 sums to 94, which leaves 6 and asks for 5. The check character
// therefore cannot tell an ISSN from a span of years; only the text around it can. The dashes are
// given by code point because Latin-1 has no U+2010 or its like.
QString findHelp()
{
    return QString::fromLatin1(
        "Usage: issn find [--compact] [TEXT...]\n"
        "Prints the valid ISSNs written in running text, in the order they stand,\n"
        "separated by one blank; an empty line when there is none. An ISSN is found\n"
        "where four digits (of any script), a hyphen or dash (U+2010-U+2015, U+2212,\n"
        "U+FE58, U+FE63, U+FF0D, the soft hyphen), a space (no-break, thin,\n"
        "ideographic too) or nothing, three digits and a digit, X or x stand apart\n"
        "from the letters and digits around them; the plug-in says whether it is\n"
        "valid. Not taken for ISSNs: a number joined to more digits by a hyphen,\n"
        "dash, slash or point (tel 0211-2345-678, 1234-5678-9, an ISBN such as\n"
        "978-0-0028-9604-1); four digits, a dash and four after p., pp., page or\n"
        "pages (a page range); two years 1000-2099 joined by a dash, the second the\n"
        "later, where the text says they are years: in parentheses ((1998-2003)) or\n"
        "after a word of years or volumes (vol., v., published, since, from, years,\n"
        "coverage, ...), never where the word ISSN stands before them; a number after\n"
        "another identifier's label (OCLC 00289604, PMID: 00289604; issn help fix).\n"
        "Two ISSNs that read as years too (1911-2017, 1911-2025) are ISSNs. With\n"
        "--tsv, one row for every number found, invalid ones too: the line (or text)\n"
        "number, the number as written, the ISSN or nothing, and 'valid', 'invalid'\n"
        "or 'passed over: ' and what it was read as.\n"
        "Examples:\n"
        "  issn find \"ISSN 0028-9604 (print), 2163-0275 (online)\"  0028-9604 2163-0275\n"
        "  issn find \"Vol. 12 0028-9604\"                          0028-9604\n");
}

// Both numbers in the examples are valid by themselves, and nothing in their digits ties one to
// the other: the link can only come from the table. That is why this command needs one where fix
// and check do not.
QString linkHelp()
{
    return QString::fromLatin1(
        "Usage: issn link [--members] [--compact] [TEXT...]\n"
        "Prints the ISSN-L, the linking ISSN that ties a serial's print and online\n"
        "ISSNs, of each ISSN, read from the register's table (--table FILE, see\n"
        "issn --help). The text is read as fix reads it; only an ISSN valid as\n"
        "written or cleaned is linked, since a completion or correction is a guess.\n"
        "With --members, every ISSN of that ISSN-L (the ISSN-L among them),\n"
        "separated by one blank. Each input has one outcome, given with --tsv:\n"
        "  linked        the ISSN is registered: its ISSN-L\n"
        "  unregistered  a valid ISSN the table does not hold: no answer\n"
        "  ...           fix's outcome where the text is not valid (completed,\n"
        "                corrected, ambiguous, none, ...): no answer\n"
        "With --csv --column NAME the ISSN-L is a new column NAME_l, so that sorting\n"
        "by it groups print and online editions.\n"
        "Examples:\n"
        "  issn link 1476-4687             0028-0836 (Nature online: the print ISSN-L)\n"
        "  issn link --members 0028-0836   0028-0836 1476-4687\n");
}

QString marcHelp()
{
    return QString::fromLatin1(
               "Usage: issn marc [--format iso2709|marcxml|mrk] [--only-problems] [FILE...]\n"
               "       issn marc --fix OUT [--fix-complete] [--fix-correct] [--fix-split]\n"
               "                 [--fix-link] [--bad BAD] [FILE]\n"
               "Reads MARC 21 records, ISO 2709 (.mrc), MARCXML or MarcEdit's text (.mrk)\n"
               "(told from the input, or --format; MARCXML inside SRU and OAI-PMH answers\n"
               "too; .mrk by its first line '=LDR  '), from each FILE ('-'\n"
               "or none: standard input), MARC-8 or UTF-8 as leader position 9 says, and\n"
               "checks every subfield that carries an ISSN: 022 $a ISSN, $y incorrect, $z\n"
               "cancelled, $l ISSN-L, $m cancelled ISSN-L; 023 (cluster ISSN) $a, $y\n"
               "incorrect, $z cancelled; $x of the series 440, 490, 800, 810, 811 and 830;\n"
               "in bibliographic records $x of the linking entries 760 to 787 (records of\n"
               "other kinds, authority, holdings, classification, community information,\n"
               "are skipped and counted; a leader position 06 that names no kind is read\n"
               "as a bibliographic record's). One TSV row for each,\n"
               "after a header row: the file (when there are several), record number, 001,\n"
               "tag, subfield, the value as written (tab, line breaks, backslash as \\t \\n\n"
               "\\r \\\\), the ISSN it makes, the outcome (valid, cleaned, completed,\n"
               "corrected, placeholder, ... as for fix) and the reason. ISBD punctuation\n"
               "after an ISSN (' ;', ' :', ' =', ' .', ' /') is dropped before it is checked.\n"
               "Values of $y, $z and $m are expected to be wrong or cancelled: their rows\n"
               "say so, and they are problems only when they are no ISSN at all.\n"
               "  --only-problems   only the rows that are problems\n"
               "  --fix OUT         write FILE's records ('-' or none: standard input) to OUT\n"
               "                    mended, in FILE's format, every other byte as read; "
               "standard\n"
               "                    output gets a row for every change and every problem\n"
               "                    left in place (record, 001, tag, subfield, before,\n"
               "                    after, why) instead of the report. Mended: an ISSN\n"
               "                    valid once other text is dropped, or without its\n"
               "                    hyphen, or with a lower-case x,\n"
               "                    is written NNNN-NNNC; an 022 $a that is not valid moves "
               "to\n"
               "                    $y (incorrect ISSN), no $a guessed in its place. OUT\n"
               "                    is written beside it and takes its name only when\n"
               "                    the run ends well (else it stays as it was); '-' is\n"
               "                    standard output, the rows then on standard error\n"
               "  --fix-complete    a missing check character supplied in 022 $a instead, the\n"
               "                    old text kept in a new $y\n"
               "  --fix-correct     a wrong check character replaced in 022 $a instead, the "
               "old\n"
               "                    text kept in a new $y\n"
               "  --fix-split       several valid ISSNs in one 022 $a: each in an 022 of its\n"
               "                    own (same indicators, right after it), instead of left\n"
               "  --fix-link        with the table: the register's ISSN-L of 022 $a added as\n"
               "                    $l where the record has no 022 $l\n"
               "  --bad BAD         records not read whole go to BAD instead of OUT (always\n"
               "                    unchanged)\n"
               "A record that cannot be read whole is named with its number, byte offset and\n"
               "001, and the run goes on; where its directory is damaged, the fields that\n"
               "can be read safely are checked. Exit status 0 when every 022 $a and $l,\n"
               "023 $a, linking entry's $x (760-787) and controlled series entry's $x (440,\n"
               "800, 810, 811, 830) is valid as written, 1 when some is not (490 $x, the\n"
               "series as transcribed, does not count, nor $y, $z, $m), 2 when a record\n"
               "or an input could not be read whole, or an input holds no MARC record (it\n"
               "is named with what it holds instead: its XML root element, a picture, a\n"
               "text file).\n"
               "A .mrk record is a block of lines apart by a blank line, its mnemonics\n"
               "({dollar}, {acute}, {u00E9}, '\\' a blank) read as MARC-8 or UTF-8 as\n"
               "leader position 9 says; a line that is not a field is named by its line\n"
               "number. --fix on a .mrk writes .mrk: only the mended subfields' text anew,\n"
               "as MarcEdit writes it, every other byte (line ends, mnemonics, blank\n"
               "lines) as read.\n"
               "Example:\n"
               "  issn marc --only-problems serials.mrc > problems.tsv\n"
               "  issn marc --fix mended.mrc serials.mrc > changes.tsv\n"
               "  issn marc --fix mended.mrk --fix-correct serials.mrk > changes.tsv\n")
        + (haveMarc() ? QString()
                      : QString::fromLatin1("This issn was built without YAZ (libyaz-dev): "
                                            "it cannot read MARC records.\n"));
}

// The column names, outcomes and file name pattern are plain words here, tied by nothing in this
// function to the code that checks title lists, so a change there has to be made here by hand. The
// options --fix-complete and --fix-correct are described in marcHelp() too, with another effect:
// there the old text is kept in a new $y.
QString kbartHelp()
{
    return QString::fromLatin1(
        "Usage: issn kbart [--table FILE] [FILE...]\n"
        "       issn kbart --fix OUT [--fix-complete] [--fix-correct] [FILE]\n"
        "Checks KBART title lists (NISO RP-9: tab-separated UTF-8, a header row, one\n"
        "row a title and coverage range; a byte order mark, CR LF or a CR alone, no\n"
        "quoting and a last row without its line end are read) from each FILE ('-'\n"
        "or none: standard input). UTF-16 (by its byte order mark) is read as such,\n"
        "and in a row (or the header) that is not UTF-8 the bytes that begin no UTF-8\n"
        "character as Windows-1252, each said; --fix writes them in UTF-8.\n"
        "In the rows of serials (publication_type serial, or none), print_identifier\n"
        "and online_identifier are read as fix reads a cell, and each must be a valid\n"
        "ISSN written as the practice asks, NNNN-NNNC (00289604, '0028-9604 ' and\n"
        "0028-960x are form faults). One TSV row for every problem, after a header\n"
        "row: the file (when there are several), line, publication_title, column,\n"
        "the value as written, the ISSN it makes, the outcome and the reason.\n"
        "Outcomes: fix's for an identifier not valid as written (cleaned, completed,\n"
        "corrected, ambiguous, placeholder, several, none: issn help fix), and\n"
        "  form               a valid ISSN not written NNNN-NNNC\n"
        "  same               the same ISSN as print and online identifier\n"
        "  two-serials        with --table: print and online ISSN of two ISSN-Ls\n"
        "  unregistered       with --table: a valid ISSN the register does not hold\n"
        "  duplicate          the identifiers and coverage dates (first and last issue\n"
        "                     online) of an earlier row, whose line is named\n"
        "  ragged             more or fewer fields than the header\n"
        "  no-line-end        the last row ends without a line end\n"
        "  issn-in-monograph  an ISSN in a monograph's row (its identifiers are ISBNs;\n"
        "                     monographs are otherwise counted and passed by)\n"
        "  publication-type   neither serial nor monograph: checked as a serial; or\n"
        "                     in another case (Serial): read as the value it spells\n"
        "  header             a column of the practice missing, or misspelt (read as\n"
        "                     the name suggested: print_identifer, Print_Identifier);\n"
        "                     coverage_notes, the 2010 name of notes, is taken\n"
        "A file name not of the practice's form\n"
        "ProviderName_Region-or-Consortium_PackageName_YYYY-MM-DD.txt is noted.\n"
        "  --fix OUT       write FILE ('-' or none: standard input) to OUT with every\n"
        "                  identifier valid as written or once cleaned in the form\n"
        "                  NNNN-NNNC, every other byte as read; standard output gets a\n"
        "                  row for every change and every problem left. OUT is\n"
        "                  written beside it and takes its name only when the run\n"
        "                  ends well (else it stays as it was); '-' is standard\n"
        "                  output, the rows then on standard error\n"
        "  --fix-complete  a missing check character supplied too\n"
        "  --fix-correct   a wrong check character replaced too\n"
        "Exit status 0 when no problem was found, 1 when some was, 2 when an input\n"
        "could not be read or is no title list.\n"
        "Examples:\n"
        "  issn kbart --table issnltables.zip Provider_Global_All_2026-12-01.txt\n"
        "  issn kbart --fix mended.txt Provider_Global_All_2026-12-01.txt\n");
}

// The defaults and limits (port 8765, 50,000 queries, 4,096 bytes, 16 MiB, 1 GiB, four files) are
// written out as text and not filled in from constants, so a changed limit leaves this page out of
// date until it is edited as well.
QString serveHelp()
{
    return QString::fromLatin1(
               "Usage: issn serve [--port N] [--listen ADDRESS] [--table FILE] [--ocr]\n"
               "                  [--assume-complete | --assume-zero]\n"
               "                  [--titles SOURCE... [--title-column NAME]\n"
               "                  [--issn-column NAME...]]\n"
               "Serves HTTP on 127.0.0.1 (port 8765; --port 0: one the system chooses;\n"
               "another address only as --listen names it), says its address on standard\n"
               "error, and stops on Ctrl-C (SIGINT) or SIGTERM. It serves:\n"
               "  /reconcile   a reconciliation service (Reconciliation Service API 0.2,\n"
               "               which OpenRefine speaks): a cell's text matched as fix\n"
               "               answers it (--ocr, --assume-zero as for fix), each\n"
               "               candidate's name saying how it was read (\"0028-9604 (check\n"
               "               character corrected from 0028-9605)\"), a lost leading zero\n"
               "               before a missing check character unless the register says\n"
               "               otherwise; with --table, ISSN-L and registered by data\n"
               "               extension, and the other ISSNs of an ISSN-L as candidates;\n"
               "               with --titles (title lists, as issn title takes them, read\n"
               "               before it serves), the type serial: a title (a query of\n"
               "               that type, or of none whose text holds no ISSN) matched as\n"
               "               issn title matches it, its properties issn, publisher and\n"
               "               year narrowing it; a serial's id its first ISSN (print,\n"
               "               else online); its card, and title, print ISSN, online\n"
               "               ISSN, ISSN-L (--table) and publisher by data extension\n"
               "  /api/fix     POST {\"texts\": [...]}: fix's answers, outcomes and reasons\n"
               "  /api/check   the same for check, /api/explain for explain\n"
               "  /api/run     POST a whole file: ?command=fix&format=csv&column=issn (format\n"
               "               lines, csv or tsv; marc and kbart with fix=1 for the mended\n"
               "               file): run as the command line runs it; the exit status,\n"
               "               notes and the files' addresses (/api/files/ID/answered, ...).\n"
               "               command=title takes a form: the title lists, each a part\n"
               "               named titles, and the file, a part named file (curl -F\n"
               "               titles=@LIST -F file=@FILE); title-column=NAME and\n"
               "               issn-column=NAME name the lists' columns\n"
               "  /            a page that sends files to /api/run: fix, check, explain,\n"
               "               marc and kbart, and title with title lists chosen beside\n"
               "               the file; its options are those /api/options lists\n"
               "Only /reconcile answers other web pages; the page and /api/ answer requests\n"
               "to the server's own address (Host 127.0.0.1:PORT, localhost:PORT, [::1]:PORT)\n"
               "from its own page or from scripts. --listen on an address that is not\n"
               "loopback warns that every machine that can reach it can then use it.\n"
               "A batch holds at most 50,000 queries; a query of more than 4,096 bytes,\n"
               "or whose limit is no whole number, gets no candidate (the log says why),\n"
               "and a property the server lacks no value. A body holds 16 MiB, a\n"
               "whole file 1 GiB; four files are answered at a time. A file is the body\n"
               "itself (not a form, which is a 415, but for title), and is refused\n"
               "before it is read where it would be (413, 503 busy); a body cut short\n"
               "is a 400.\n"
               "Example:\n"
               "  curl -s localhost:8765/api/fix -d '{\"texts\": [\"ISSN 0028-960\"]}'\n")
        + (haveServe() ? QString()
                       : QString::fromLatin1("This issn was built without libcpp-httplib-dev: "
                                             "it cannot serve.\n"));
}

// The usage lines put the options before the word title, but readArguments() takes them after it
// too. Without ICU and SQLite the page gains a closing note, as marcHelp() does without YAZ.
QString titleHelp()
{
    return QString::fromLatin1(
               "Usage: issn --titles SOURCE [--titles SOURCE...] [--title-column NAME]\n"
               "            [--issn-column NAME...] [--table FILE] [--tsv [--reasons]]\n"
               "            title [TEXT...]\n"
               "Answers each text, a serial's title, with the serial the title lists name\n"
               "by it: its ISSNs as the source gives them (print first, then online, apart\n"
               "by '; '). A SOURCE is a KBART title list, a CSV or TSV file with a header\n"
               "(the title column found by its usual name: publication_title, Journal,\n"
               "Source Title, Title, ...; the ISSN columns as print_identifier, ISSN,\n"
               "Print-ISSN, online_identifier, eISSN, E-ISSN, ...), or MARC serial records\n"
               "(245, with 222, 210, 246 and 130 as other titles, 022 $a and 776 $x the\n"
               "ISSNs, 780 and 785 earlier and later titles). Its index is built the first\n"
               "time it is used, beside it (SOURCE.titleindex) or in $XDG_CACHE_HOME/issn/,\n"
               "and built again when the source changes or the index is damaged.\n"
               "Titles are compared with case, accents and other marks, punctuation (': '\n"
               "or ' - '), an initial article and '&' for 'and' set aside; a title in\n"
               "another script also as ICU writes it in Latin letters. Outcomes:\n"
               "  match       the same title, and one serial of the sources carries it (or\n"
               "              the record's ISSN, publisher or year names one of several)\n"
               "  candidates  serials whose titles are like it, the likeliest first: a\n"
               "              title several serials carry, one with or without a subtitle,\n"
               "              a qualifier, a misspelt word, words more or less\n"
               "  none        no title of the sources is like it\n"
               "With --tsv: text, ISSNs, title, score (100: the same title) and outcome;\n"
               "--reasons adds the candidates ('ISSNS = TITLE (SCORE)', apart by ' | ')\n"
               "and why. With --csv or --tsv-in the new columns are NAME_issn, NAME_title,\n"
               "NAME_score and NAME_outcome (--reasons: NAME_candidates, NAME_reason); a\n"
               "record's ISSN, publisher and year columns (by their usual names) narrow\n"
               "its match (an ISSN valid as written or cleaned; not one fix completes or\n"
               "corrects). With --table, ISSNs of one ISSN-L are one serial.\n"
               "  --titles SOURCE      a title list to match in (given again for more)\n"
               "  --title-column NAME  the sources' title column\n"
               "  --issn-column NAME   a column of their ISSNs (again for more; the first\n"
               "                       print, the others online)\n"
               "Exit status 0 when every text had a match, 1 when some did not, 2 when a\n"
               "source could not be read.\n"
               "Example:\n"
               "  issn --titles Provider_Global_All_2026-12-01.txt --tsv title 'The Lancet'\n")
        + (haveTitle() ? QString()
                       : QString::fromLatin1("This issn was built without ICU and SQLite: "
                                             "it has no title.\n"));
}

QString infoHelp()
{
    return QString::fromLatin1(
        "Usage: issn info [--plugin PATH]\n"
        "Prints the plug-in's file, its kind (type), its description and the metadata\n"
        "Qt's plug-in loader reads from it.\n");
}

} // namespace

// issn --help lists the commands in this order.
const CommandRow commandRows[] = {
    { "check", CheckCommand, "is the text a valid ISSN? (valid/invalid)", 0, 0, checkHelp },
    { "fix", FixCommand,
        "the valid ISSN the text makes, its check character completed or\ncorrected", 0, 0,
        fixHelp },
    { "may", MayCommand, "may the text be, or still become, an ISSN? (yes/no)", 0, 0, mayHelp },
    { "strip", StripCommand, "the text reduced to ISSN characters (digits and X)", 0, 0,
        stripHelp },
    { "ean", EanCommand, "the EAN-13 bar code number of a valid ISSN", 0, 0, eanHelp },
    { "from-ean", FromEanCommand, "the ISSN inside an EAN-13 beginning 977", 0, 0, fromEanHelp },
    { "explain", ExplainCommand, "valid, or why the text is not a valid ISSN", 0, 0, explainHelp },
    { "find", FindCommand, "the valid ISSNs written in running text", 0, 0, findHelp },
    { "marc", MarcCommand, "a report on every ISSN in MARC 21 records (ISO 2709, MARCXML)",
        haveMarc, "YAZ (libyaz-dev)", marcHelp },
    { "kbart", KbartCommand, "a check of KBART title lists' print and online ISSNs (--fix)", 0, 0,
        kbartHelp },
    { "link", LinkCommand, "the ISSN-L that links an ISSN's print and online editions (--table)", 0,
        0, linkHelp },
    { "serve", ServeCommand, "a reconciliation service (OpenRefine) and a JSON API over HTTP",
        haveServe, "libcpp-httplib-dev", serveHelp },
    { "title", TitleCommand,
        "the ISSNs of a serial known by its title, from title lists\n(--titles)", haveTitle,
        "ICU or SQLite", titleHelp },
    { "info", InfoCommand, "which plug-in answers, and what it says about itself", 0, 0, infoHelp },
};
// Worked out from the array, 14 for the rows above, so a new row is counted by itself. It has to
// stand below the table, since only there does the compiler know the array's length.
const std::size_t commandRowCount = sizeof commandRows / sizeof commandRows[0];

// Calls the help function of the command's row. The pointer is not tested, so every row must have
// one. A kind that no row carries gets the program's own help, and the caller has a text to print
// in either case.
QString commandHelp(CommandKind command)
{
    for (std::size_t i = 0; i < commandRowCount; ++i) {
        if (commandRows[i].kind == command)
            return commandRows[i].help();
    }
    return programHelp();
}
