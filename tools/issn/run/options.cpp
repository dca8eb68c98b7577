/*
 * Turns the command line into an Invocation or one error message, and holds the help texts.
 * parseInvocation first walks the arguments, looking them up in tables of commands, flags and
 * options with values; then it checks the combination as a whole, so options may stand before or
 * after the command. The checks run in order and the first that fails ends the parse. Some of them
 * also complete the Invocation: operands become file names, and the register table's path is
 * settled. A new option needs a table entry, a check where it goes with certain commands, and a
 * place in the help.
 */
#include "run/options.h"

#include "answer/ean13.h"
#include "io/transcoder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace {

// Pairs the word typed on the command line with the command's kind. One table serves both
// directions, commandByName and commandName, so the two cannot disagree.
struct CommandName
{
    const char *name;
    CommandKind kind;
};

// A kind left out of this table could not be asked for on the command line, and its messages would
// begin "issn : ", since commandName would find no word for it. "help" is not listed because it is
// no kind of its own; parseInvocation takes it before it looks here.
const CommandName commandNames[] = {
    { "check", CheckCommand },
    { "fix", FixCommand },
    { "may", MayCommand },
    { "strip", StripCommand },
    { "ean", EanCommand },
    { "from-ean", FromEanCommand },
    { "explain", ExplainCommand },
    { "find", FindCommand },
    { "marc", MarcCommand },
    { "kbart", KbartCommand },
    { "link", LinkCommand },
    { "serve", ServeCommand },
    { "info", InfoCommand },
    { "title", TitleCommand },
};

// Follows the XDG convention: $XDG_DATA_HOME where it is set and not empty, else .local/share
// under $HOME. decodeName reads the environment's bytes as Qt reads file names, so a folder with
// letters outside ASCII is found too. With XDG_DATA_HOME=/data the result is /data/issn/. The
// folder need not exist; defaultTablePath looks whether it does.
QString defaultTableFolder()
{
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    const QString base = !data.isEmpty()
        ? QFile::decodeName(data)
        : QFile::decodeName(qgetenv("HOME")) + QLatin1String("/.local/share");
    return base + QLatin1String("/issn/");
}

// The name has to match whole and in lower case. *kind is written on a match and otherwise left as
// it was.
bool commandByName(const QString &name, CommandKind *kind)
{
    for (size_t i = 0; i < sizeof(commandNames) / sizeof(commandNames[0]); ++i) {
        if (name == QLatin1String(commandNames[i].name)) {
            *kind = commandNames[i].kind;
            return true;
        }
    }
    return false;
}

// "--name=value" or "--name value"; false when the value is missing.
bool optionValue(const QStringList &arguments, int *i, const QString &name, QString *value)
{
    const QString &argument = arguments.at(*i);
    // The length test passes for "--table=", which gives an empty value that counts as given;
    // whether an empty one will do is left to the option's function. The cut comes after the first
    // '=', so "--table=a=b" gives "a=b".
    if (argument.size() > name.size() && argument.startsWith(name + QLatin1Char('='))) {
        *value = argument.mid(name.size() + 1);
        return true;
    }
    // With nothing after the option there is no value, and i stays where it is. Otherwise the next
    // argument is taken and i moved onto it, so that the caller's loop does not read the value a
    // second time as an operand.
    if (*i + 1 >= arguments.size())
        return false;
    *value = arguments.at(++*i);
    return true;
}

// The options that take no value, and what each sets.
struct FlagOption
{
    const char *name;
    const char *alias; // a short name, or null
    // A plain function pointer is enough, as the lambdas in the table capture nothing and so
    // convert to one.
    void (*set)(Invocation *invocation);
};

// The flags set a field and check nothing; combinations are judged once the whole command line has
// been read. --csv and --tsv-in write the same field, so the later of the two decides the format.
const FlagOption flagOptions[] = {
    { "--help", "-h", [](Invocation *i) { i->help = true; } },
    { "--version", 0, [](Invocation *i) { i->version = true; } },
    { "--tsv", 0, [](Invocation *i) { i->tsv = true; } },
    { "--compact", 0, [](Invocation *i) { i->output.compact = true; } },
    { "--quiet", "-q", [](Invocation *i) { i->quiet = true; } },
    { "--prefix-only", 0, [](Invocation *i) { i->output.prefixOnly = true; } },
    { "--no-correct", 0, [](Invocation *i) { i->output.noCorrect = true; } },
    { "--ocr", 0, [](Invocation *i) { i->output.ocr = true; } },
    { "--assume-complete", 0, [](Invocation *i) { i->output.assumeComplete = true; } },
    { "--assume-zero", 0, [](Invocation *i) { i->output.assumeZero = true; } },
    { "--members", 0, [](Invocation *i) { i->output.members = true; } },
    { "--csv", 0, [](Invocation *i) { i->format = Invocation::CSVRecords; } },
    { "--tsv-in", 0, [](Invocation *i) { i->format = Invocation::TSVRecords; } },
    { "--reasons", 0, [](Invocation *i) { i->reasons = true; } },
    { "--no-header", 0, [](Invocation *i) { i->noHeader = true; } },
    { "--no-quotes", 0, [](Invocation *i) { i->noQuotes = true; } },
    { "--only-problems", 0, [](Invocation *i) { i->onlyProblems = true; } },
    { "--fix-complete", 0, [](Invocation *i) { i->fixComplete = true; } },
    { "--fix-correct", 0, [](Invocation *i) { i->fixCorrect = true; } },
    { "--fix-split", 0, [](Invocation *i) { i->fixSplit = true; } },
    { "--fix-link", 0, [](Invocation *i) { i->fixLink = true; } },
};

// Compares the whole argument, so "--tsv=1" is no flag; it is not found among the options with
// values either and ends as an unknown option. Short names cannot be run together: "-qh" matches
// nothing. The pointer returned is into the static table and stays valid; null means that the
// argument is no flag.
const FlagOption *flagNamed(const QString &argument)
{
    for (const FlagOption &flag : flagOptions) {
        if (argument == QLatin1String(flag.name)
            || (flag.alias && argument == QLatin1String(flag.alias)))
            return &flag;
    }
    return 0;
}

// The options that take a value ("--name value" or "--name=value"): each
// takes it into the invocation; false, with the error, for a value it does
// not take or none (value null).
struct ValueOption
{
    const char *name;
    // name is the option as typed, without '=' and value, so that one function can serve two
    // options, as takeOutputFile and takeTitleColumn do.
    bool (*take)(const QString *value, const QString &name, Invocation *invocation, QString *error);
};

// The error for the option, false.
bool refused(QString *error, const QString &text)
{
    *error = text;
    // The fixed result lets a function set the error and refuse the value in one statement.
    return false;
}

// Stores the path without looking at the file. tableGiven tells a table that was asked for, here
// or through ISSN_L_TABLE, from one found in the default folder. Given again, the last path holds.
bool takeTable(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error,
            QString::fromLatin1("--table needs the path of the register's ISSN-L table "
                                "(issnltables.zip or one of its .txt files)"));
    invocation->tablePath = *value;
    invocation->tableGiven = true;
    return true;
}

// The path is not tried here, so a file that is no plug-in passes the parse. A second --plugin
// replaces the first.
bool takePlugin(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error, QString::fromLatin1("--plugin needs the path of a plug-in file"));
    invocation->pluginPath = *value;
    return true;
}

// Serves --fix and --bad. A name other than --fix goes to badPath, so a third option using this
// function would need a branch of its own. '-' is taken like a file's name and stands for standard
// output; parseInvocation refuses it for both at once.
bool takeOutputFile(
    const QString *value, const QString &name, Invocation *invocation, QString *error)
{
    // Refusing an empty name keeps two tests in agreement: parseInvocation takes a fixPath that is
    // not null for a fixing run, the tally one that is not empty. An empty but non-null path would
    // be a fixing run for one and not for the other.
    if (!value || value->isEmpty())
        return refused(
            error, QString::fromLatin1("%1 needs the name of a file to write").arg(name));
    (name == QLatin1String("--fix") ? invocation->fixPath : invocation->badPath) = *value;
    return true;
}

// The two words are compared exactly, so "MARCXML" is refused, and a missing value gets the same
// message. marcFormat stays null when the option is not given; parseInvocation tests for that.
bool takeFormat(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || (*value != QLatin1String("iso2709") && *value != QLatin1String("marcxml")))
        return refused(error, QString::fromLatin1("--format takes iso2709 or marcxml"));
    invocation->marcFormat = *value;
    return true;
}

// The order given is kept, since names are paired with columns by position. Repeats are found by
// comparing the texts: "issn" twice is refused, while "issn" and "2" both pass, as the header that
// could tell whether they are one column has not been read yet.
bool takeColumn(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error, QString::fromLatin1("--column needs a column's name or number"));
    if (invocation->columns.contains(*value))
        return refused(error, QString::fromLatin1("--column '%1' is given twice").arg(*value));
    invocation->columns << *value;
    return true;
}

// The encoding is looked up at once, so a misspelt name is a usage error and not a failure in the
// middle of the records. The bytes made by toLatin1 live until the condition has been evaluated,
// long enough for the call, but the pointer to them must not be kept.
bool takeEncoding(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || !isKnownEncoding(value->toLatin1().constData()))
        return refused(error,
            QString::fromLatin1("--encoding needs an encoding the C library converts ('%1' is "
                                "none; iconv -l lists them): windows-1252, latin1, UTF-16, ...")
                .arg(value ? *value : QString()));
    invocation->encoding = *value;
    return true;
}

// Names are gathered in order, the first belonging to the first --column. Their number is not
// compared here, because further --column options may still follow.
bool takeName(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error,
            QString::fromLatin1("--name needs the name the new columns are named after "
                                "(NAME_fix, NAME_outcome)"));
    invocation->names << *value;
    return true;
}

// Goes into the same list as the operands, so files and other inputs keep the order of the command
// line. The kind is File from the start: "--file -" is recorded as a file, not as standard input.
bool takeFile(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(
            error, QString::fromLatin1("--file needs the name of a file to read lines from"));
    const Input input = { Input::File, *value };
    invocation->inputs << input;
    return true;
}

// toLongLong reports failure for text that is no whole number or does not fit 64 bits, so "64M" is
// refused and not read as 64. Without a value, number keeps its initial false and the same test
// refuses it. The upper bound is the longest line this build can hold, so a larger number is an
// error here and is not cut down.
bool takeMaxLine(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    bool number = false;
    const qint64 bytes = value ? value->toLongLong(&number) : 0;
    if (!number || bytes < 1 || bytes > largestMaxLineBytes)
        return refused(error,
            QString::fromLatin1("--max-line needs a number of bytes from 1 to %1 (the longest "
                                "line this build can hold)")
                .arg(largestMaxLineBytes));
    invocation->maxLineBytes = bytes;
    return true;
}

// The two spellings of a tab are translated first, since the test for a single character would
// refuse both "tab" and a backslash followed by t. A value that passes is stored as one char;
// recordDelimiter takes a zero there to mean that none was given.
bool takeDelimiter(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    QString delimiter = value ? *value : QString();
    if (delimiter == QLatin1String("\\t") || delimiter == QLatin1String("tab"))
        delimiter = QLatin1String("\t");
    // The size is tested first, so at(0) is not reached for an empty text. Below 0x80 the
    // character is a single byte in Latin-1 and UTF-8 alike, which lets it be kept in a char. A
    // quote or a line break would clash with the marks that enclose a field or end a record.
    if (delimiter.size() != 1 || delimiter.at(0).unicode() >= 0x80
        || delimiter.at(0) == QLatin1Char('"') || delimiter.at(0) == QLatin1Char('\n')
        || delimiter.at(0) == QLatin1Char('\r'))
        return refused(error,
            QString::fromLatin1("--delimiter needs one ASCII character (not a quote or a line "
                                "break), or \\t for a tab"));
    invocation->delimiter = delimiter.at(0).toLatin1();
    return true;
}

// A missing value leaves number false and gives -1, so it is refused with the same message as
// "8765x". 0 is accepted and leaves the choice to the system; 65535 is the largest port a TCP
// header can hold.
bool takePort(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    bool number = false;
    const int port = value ? value->toInt(&number) : -1;
    if (!number || port < 0 || port > 65535)
        return refused(error,
            QString::fromLatin1("--port needs a port number from 1 to 65535, or 0 for one the "
                                "system chooses"));
    invocation->port = port;
    return true;
}

// issn title's sources and how their columns are named.
bool takeTitles(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error,
            QString::fromLatin1("--titles needs a title list: a KBART file, a CSV or TSV "
                                "file with a header, or MARC serial records"));
    // Sources add up in the order given; nothing here looks for a repeat.
    invocation->titleSources << *value;
    return true;
}

// Serves two options that behave differently when repeated: --title-column keeps the last name
// given, --issn-column adds to a list. The list's order matters, as the help promises the first
// column to print ISSNs and the others to online ones.
bool takeTitleColumn(
    const QString *value, const QString &name, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error, name + QLatin1String(" needs the name of a column of the header"));
    if (name == QLatin1String("--title-column"))
        invocation->titleColumn = *value;
    else
        invocation->issnColumns << *value;
    return true;
}

// Kept as text and not examined, so a word that is no address passes here. parseInvocation later
// compares it with the default to see whether the option was used.
bool takeListen(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error,
            QString::fromLatin1("--listen needs an address of this machine (127.0.0.1, ::1, "
                                "0.0.0.0 for every one)"));
    invocation->listenAddress = *value;
    return true;
}

// The form is judged by Ean13, so the rule for a variant stands in one place. Without the option
// the variant stays null, which is how its absence is told: even "--variant 00" counts as given
// and is refused with a command other than ean.
bool takeVariant(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || !Ean13::isVariant(*value))
        return refused(error, QString::fromLatin1("--variant needs two digits, 00 to 99"));
    invocation->output.variant = *value;
    return true;
}

// Names are compared whole, so the order of entries does not decide which is found. Two functions
// appear twice and look at the name they are passed: renaming --fix or --title-column here means
// changing the comparison in its function as well, or its value would go to the other field.
const ValueOption valueOptions[] = {
    { "--table", takeTable },
    { "--plugin", takePlugin },
    { "--fix", takeOutputFile },
    { "--bad", takeOutputFile },
    { "--format", takeFormat },
    { "--column", takeColumn },
    { "--encoding", takeEncoding },
    { "--name", takeName },
    { "--file", takeFile },
    { "--max-line", takeMaxLine },
    { "--delimiter", takeDelimiter },
    { "--variant", takeVariant },
    { "--port", takePort },
    { "--listen", takeListen },
    { "--titles", takeTitles },
    { "--title-column", takeTitleColumn },
    { "--issn-column", takeTitleColumn },
};

// Expects the part before '=', so "--fix=out.mrc" and "--fix out.mrc" find the same entry. Null
// means that no option of that name takes a value.
const ValueOption *valueOptionNamed(const QString &name)
{
    for (const ValueOption &option : valueOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return 0;
}

} // namespace

// Settled when the program is compiled. The word "title" is in the command table in either case,
// so a build without it can say which libraries it lacks instead of calling the command unknown.
bool haveTitle()
{
#if defined(ISSN_HAVE_TITLE)
    return true;
#else
    return false;
#endif
}

// Being a function and not a macro tested by the callers, it lets the parser and the help text be
// the same code in both builds.
bool haveServe()
{
#if defined(ISSN_HAVE_SERVE)
    return true;
#else
    return false;
#endif
}

// Asked by the parser for the marc command and by the help texts. kbart is parsed without it,
// although both commands take --fix.
bool haveMarc()
{
#if defined(ISSN_HAVE_MARC)
    return true;
#else
    return false;
#endif
}

// The reverse of commandByName, used in the prefix of messages. The pointer is to a literal and
// stays valid for the whole run; for a kind the table lacks it is an empty string and not null, so
// callers can append it to a std::string without a test.
const char *commandName(CommandKind command)
{
    for (size_t i = 0; i < sizeof(commandNames) / sizeof(commandNames[0]); ++i) {
        if (commandNames[i].kind == command)
            return commandNames[i].name;
    }
    return "";
}

// Returns false with *error set at the first fault, true when the command can be run or when help
// or the version was asked for. The Invocation has to come in fresh, because inputs, columns,
// names and sources are added to what it holds; after false it may be partly filled. Several
// checks rely on earlier ones having passed, and their order also decides which message a user
// sees when two things are wrong, so a new check has to be placed with care.
bool parseInvocation(const QStringList &arguments, Invocation *invocation, QString *error)
{
    // Set by "--". From there on no argument is an option, '-' is a plain text, and no word is
    // taken for the command, which therefore has to stand before it.
    bool onlyTexts = false;
    // The loop runs on an index because optionValue moves it past a value that stands in an
    // argument of its own.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // "-" alone is standard input, not an option.
        const bool isOption
            = !onlyTexts && argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
        // The first operand is the command and the later ones are inputs. A '-' that comes before
        // the command is looked up as one and refused.
        if (!isOption) {
            if (!invocation->hasCommand && !onlyTexts) {
                // "help" sets the flag and leaves hasCommand false, so the next word is still read
                // as a command: "issn help fix" ends with help set and the command fix, from which
                // the right help can be chosen.
                if (argument == QLatin1String("help")) {
                    invocation->help = true;
                    continue;
                }
                if (!commandByName(argument, &invocation->command)) {
                    *error = QString::fromLatin1("unknown command '%1'").arg(argument);
                    return false;
                }
                invocation->hasCommand = true;
                continue;
            }
            // A '-' is standard input, except after "--", where it is a text like any other; the
            // value is kept as typed in both cases. The kind Text is provisional for marc, kbart
            // and the record formats, which turn it into File further down.
            const Input input
                = { argument == QLatin1String("-") && !onlyTexts ? Input::StandardInput
                                                                 : Input::Text,
                      argument };
            invocation->inputs << input;
            continue;
        }
        // The part before the first '='; an argument without one is its own name. It serves the
        // options with values, while flags are compared with the whole argument.
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        // "--" begins with a hyphen and is longer than one character, so it counts as an option
        // and has to be caught before the tables are searched. A second "--" is a text, since
        // isOption is false by then.
        if (argument == QLatin1String("--")) {
            onlyTexts = true;
            continue;
        }
        const FlagOption *flag = flagNamed(argument);
        if (flag) {
            flag->set(invocation);
            continue;
        }
        const ValueOption *option = valueOptionNamed(name);
        if (!option) {
            *error = QString::fromLatin1("unknown option '%1'").arg(argument);
            return false;
        }
        QString value;
        // given tells a missing value from an empty one: "--name=" gives an empty text, "--name"
        // as the last argument gives none. Both are handed on, as a pointer or as null, so that
        // the option's function can word the refusal.
        const bool given = optionValue(arguments, &i, name, &value);
        // A word that begins with "--" is an option, never a value: in
        // "--fix --fix-split x.mrc" the file to write is missing, and
        // taking "--fix-split" for it would make a file of that name.
        if (given && value.startsWith(QLatin1String("--"))) {
            *error = QString::fromLatin1("%1 needs a value, and '%2' is an option: an option's "
                                         "value never begins with '--'")
                         .arg(name, value);
            return false;
        }
        if (!option->take(given ? &value : 0, name, invocation, error))
            return false;
    }
    // Help and version need no command and skip the checks below, so "issn --help" is accepted
    // alone. They are looked at after the loop, though: a misspelt option beside --help is still
    // an error.
    if (invocation->help || invocation->version)
        return true;
    // Reached by an empty command line, and by one whose words all stand after "--".
    if (!invocation->hasCommand) {
        *error = QString::fromLatin1("no command given");
        return false;
    }
    const bool ean = invocation->command == EanCommand;
    // Tests whether the option was given, not what it holds, so the variant is refused with
    // another command whatever its digits are.
    if ((!invocation->output.variant.isNull() || invocation->output.prefixOnly) && !ean) {
        *error = QString::fromLatin1("--variant and --prefix-only go with the ean command");
        return false;
    }
    const bool marc = invocation->command == MarcCommand;
    const bool kbart = invocation->command == KbartCommand;
    // Rests on takeOutputFile refusing an empty name: fixPath is null exactly when --fix was not
    // given.
    const bool fixing = !invocation->fixPath.isNull();
    if ((!invocation->marcFormat.isNull() || invocation->onlyProblems) && !marc) {
        *error = QString::fromLatin1("--format and --only-problems go with the marc command");
        return false;
    }
    // Below this check a fixing run is known to be marc or kbart. The later tests of fixing count
    // on it, and choose their wording by kbart alone.
    if (fixing && !marc && !kbart) {
        *error = QString::fromLatin1("--fix goes with the marc and kbart commands");
        return false;
    }
    // Without --fix these options would change nothing. Refusing them, instead of passing over
    // them, makes a forgotten --fix show.
    if ((invocation->fixComplete || invocation->fixCorrect || invocation->fixSplit
            || invocation->fixLink || !invocation->badPath.isNull())
        && !fixing) {
        *error = QString::fromLatin1("--fix-complete, --fix-correct, --fix-split, --fix-link and "
                                     "--bad go with --fix OUT");
        return false;
    }
    // Since the check before has dealt with runs without --fix, kbart comes to this one with --fix
    // given. --fix-complete and --fix-correct are left out of the test, as kbart takes them.
    if (kbart && (invocation->fixSplit || invocation->fixLink || !invocation->badPath.isNull())) {
        *error = QString::fromLatin1("--fix-split, --fix-link and --bad go with marc --fix; kbart "
                                     "--fix mends an identifier cell by cell");
        return false;
    }
    if (kbart && (invocation->tsv || invocation->output.compact)) {
        *error = QString::fromLatin1("kbart writes its report as TSV rows, and ISSNs as the "
                                     "practice does (0028-9604): it takes no --tsv or --compact");
        return false;
    }
    // marc alone can get here with --only-problems, the option having been refused above for other
    // commands.
    if (fixing && invocation->onlyProblems) {
        *error = QString::fromLatin1("--fix reports the changes it makes; it takes no "
                                     "--only-problems");
        return false;
    }
    // Inputs named by --file count too, as they stand in the same list as the operands. kbart
    // changes the wording and not the limit.
    if (fixing && invocation->inputs.size() > 1) {
        *error = QString::fromLatin1(kbart ? "--fix mends one title list: give one FILE ('-' "
                                             "or none: standard input)"
                                           : "--fix mends the records of one input: give one "
                                             "FILE ('-' or none: standard input)");
        return false;
    }
    // Together with the check above this gives a fixing run exactly one input, so the code that
    // mends need not treat an empty list. Without --fix the list is left empty.
    if (fixing && invocation->inputs.isEmpty()) {
        const Input standardInput = { Input::StandardInput, QString() };
        invocation->inputs << standardInput;
    }
    const QString standardOutput = QString::fromLatin1("-");
    // Mended records and records set aside would be mixed in one stream. '-' for one of the two
    // passes.
    if (fixing && invocation->fixPath == standardOutput && invocation->badPath == standardOutput) {
        *error = QString::fromLatin1("--fix - and --bad - would both write standard output: "
                                     "name a file for one of them");
        return false;
    }
    if (kbart) {
        // kbart's arguments name files.
        for (int i = 0; i < invocation->inputs.size(); ++i) {
            // An operand is turned into a file, while standard input and entries from --file keep
            // their kind. After "--" a '-' is a Text and so becomes a file's name too. at() reads
            // without detaching the shared list; operator[] gives the reference that can be
            // written to.
            if (invocation->inputs.at(i).kind == Input::Text)
                invocation->inputs[i].kind = Input::File;
        }
    }
    if (marc) {
        // Asked after the checks of the options above, so in a build without YAZ a wrong
        // combination of them is reported first.
        if (!haveMarc()) {
            *error = QString::fromLatin1("this issn was built without MARC support (it needs "
                                         "YAZ: Debian package libyaz-dev)");
            return false;
        }
        // marc's arguments name files.
        for (int i = 0; i < invocation->inputs.size(); ++i) {
            // The same change as for kbart: what was typed as a text is from here on the name of a
            // file of records.
            if (invocation->inputs.at(i).kind == Input::Text)
                invocation->inputs[i].kind = Input::File;
        }
    }
    // Checks what CSV and TSV records need, and in the other branch refuses the options that have
    // a meaning for records when the input is read as lines. --reasons has one exception there:
    // title with --tsv takes it without records.
    if (invocation->format != Invocation::Lines) {
        // No column is chosen by default. Whether the one named exists cannot be told yet, since
        // no header has been read.
        if (invocation->columns.isEmpty()) {
            *error = QString::fromLatin1("--csv and --tsv-in need --column NAME or --column N");
            return false;
        }
        // With a header a number passes unchecked, even 0, because it might be a column's name;
        // the code that reads the header has to settle it. With --no-header there are no names, so
        // a number from 1 is required.
        for (int i = 0; i < invocation->columns.size(); ++i) {
            bool number = false;
            const int column = invocation->columns.at(i).toInt(&number);
            // This narrower test has to stand before the next one, which would refuse the same
            // numbers with a less exact message. With --no-header, "0" is told that columns count
            // from 1, and "issn" that a number is needed.
            if (number && column < 1 && invocation->noHeader) {
                *error = QString::fromLatin1("--column counts from 1, not %1").arg(column);
                return false;
            }
            if (invocation->noHeader && (!number || column < 1)) {
                *error = QString::fromLatin1("with --no-header, --column takes a number from 1");
                return false;
            }
        }
        // Compared here because --name and --column may come in whatever order. One name for two
        // columns passes; two names for one column do not, as the second would belong to nothing.
        if (invocation->names.size() > invocation->columns.size()) {
            *error = QString::fromLatin1("%1 --name for %2 --column: give one --name for each "
                                         "column, in the same order")
                         .arg(invocation->names.size())
                         .arg(invocation->columns.size());
            return false;
        }
        // Records come from files: an operand names one, as with kbart and marc.
        for (int i = 0; i < invocation->inputs.size(); ++i) {
            // In this mode a text typed on the command line is not answered itself but names a
            // file; '-' and entries from --file keep their kind.
            if (invocation->inputs.at(i).kind == Input::Text)
                invocation->inputs[i].kind = Input::File;
        }
        // The answers are written into the records as new columns, so the layout of --tsv, the
        // input beside its result, has no place there; info has no answers to put in a column.
        if (invocation->tsv || invocation->command == InfoCommand) {
            *error = QString::fromLatin1("--csv and --tsv-in go with a command's answers, not "
                                         "with --tsv or info");
            return false;
        }
    } else if (!invocation->columns.isEmpty() || invocation->noHeader || invocation->delimiter
        || !invocation->names.isEmpty()
        || (invocation->reasons && !(invocation->command == TitleCommand && invocation->tsv))
        || !invocation->encoding.isNull() || invocation->noQuotes) {
        *error = QString::fromLatin1("--column, --name, --reasons, --encoding, --no-header, "
                                     "--no-quotes and --delimiter go with --csv or --tsv-in");
        return false;
    }
    const OutputSettings &output = invocation->output;
    // Commands that read a text as an ISSN and can act on a guess about it. link is left out
    // although it reads as fix does: its help links ISSNs valid as written or cleaned, and an
    // assumed reading is neither.
    const bool readsIssns = invocation->command == FixCommand
        || invocation->command == ExplainCommand || invocation->command == MarcCommand
        || invocation->command == KbartCommand || invocation->command == ServeCommand;
    if (output.noCorrect && invocation->command != FixCommand) {
        *error = QString::fromLatin1("--no-correct goes with the fix command");
        return false;
    }
    if ((output.ocr || output.assumeComplete || output.assumeZero) && !readsIssns) {
        *error = QString::fromLatin1("--ocr, --assume-complete and --assume-zero go with fix, "
                                     "explain, marc, kbart and serve");
        return false;
    }
    // The two options settle the same question in opposite ways: 1406736 becomes 1406-7366 under
    // the first and 0140-6736 under the second.
    if (output.assumeComplete && output.assumeZero) {
        *error = QString::fromLatin1("--assume-complete and --assume-zero exclude each other: "
                                     "a seven-digit text is read one way or the other");
        return false;
    }
    // Only ean gets here with either option set, as the first check of the command has refused
    // them elsewhere.
    if (!invocation->output.variant.isNull() && invocation->output.prefixOnly) {
        *error = QString::fromLatin1("--prefix-only prints the plug-in's answer as it is; it "
                                     "takes no --variant");
        return false;
    }
    if (invocation->output.members && invocation->command != LinkCommand) {
        *error = QString::fromLatin1("--members goes with the link command");
        return false;
    }
    // Settles the table's path in a fixed order: --table, then ISSN_L_TABLE, then the default
    // folder. An ISSN_L_TABLE that is set but empty counts as unset. tableGiven is set for the
    // first two, so later code can tell a table that was asked for from one that was found. The
    // path may still be null afterwards, which means that there is no table.
    if (invocation->tablePath.isNull()) {
        const QByteArray fromEnvironment = qgetenv("ISSN_L_TABLE");
        if (!fromEnvironment.isEmpty()) {
            invocation->tablePath = QFile::decodeName(fromEnvironment);
            invocation->tableGiven = true;
        } else {
            invocation->tablePath = defaultTablePath();
        }
    }
    // Has to follow the search above, so that a table from the environment or the default folder
    // will do as well as --table. A path that was given is not tried here. The message names the
    // folder that was searched, $XDG_DATA_HOME taken into account.
    if ((invocation->command == LinkCommand || invocation->fixLink)
        && invocation->tablePath.isNull()) {
        *error = QString::fromLatin1(invocation->fixLink
                         ? "--fix-link needs the register's ISSN-L table: --table FILE, "
                           "ISSN_L_TABLE, or issnltables.zip in "
                         : "link needs the register's ISSN-L table: --table FILE, "
                           "ISSN_L_TABLE, or issnltables.zip in ")
            + defaultTableFolder();
        return false;
    }
    const bool serve = invocation->command == ServeCommand;
    // Use of the options is told by comparing with their defaults, so the values here have to
    // equal those a fresh Invocation holds; if one were changed alone, each command but serve
    // would be refused. "issn --port 8765 fix" passes, since it cannot be told from leaving the
    // option out.
    if ((invocation->port != 8765 || invocation->listenAddress != QLatin1String("127.0.0.1"))
        && !serve) {
        *error = QString::fromLatin1("--port and --listen go with the serve command");
        return false;
    }
    if (serve && !haveServe()) {
        *error = QString::fromLatin1("this issn was built without serve (it needs "
                                     "libcpp-httplib-dev and nlohmann-json3-dev)");
        return false;
    }
    if (serve && (!invocation->inputs.isEmpty() || invocation->tsv)) {
        *error = QString::fromLatin1("serve takes no texts or files: they come over HTTP");
        return false;
    }
    const bool title = invocation->command == TitleCommand;
    // A build without the libraries says so before a missing --titles is complained of, since
    // adding that option would not help there.
    if (title && !haveTitle()) {
        *error = QString::fromLatin1("this issn was built without title (it needs ICU and "
                                     "SQLite: libicu-dev, libsqlite3-dev)");
        return false;
    }
    if (title && invocation->titleSources.isEmpty()) {
        *error = QString::fromLatin1("title needs --titles SOURCE: a title list to match in");
        return false;
    }
    // Two of the options fill lists and one a text that stays null when not given, hence the
    // different tests for one rule.
    if (!title
        && (!invocation->titleSources.isEmpty() || !invocation->titleColumn.isNull()
            || !invocation->issnColumns.isEmpty())) {
        *error = QString::fromLatin1("--titles, --title-column and --issn-column go with the "
                                     "title command");
        return false;
    }
    if (invocation->command == InfoCommand && !invocation->inputs.isEmpty()) {
        *error = QString::fromLatin1("info takes no texts");
        return false;
    }
    // What the caller can rely on, unless help or the version was asked for: there is a command,
    // at most one of --assume-complete and --assume-zero, exactly one input when fixing, at least
    // one column for records, and a table path for link and --fix-link.
    return true;
}

// A delimiter given wins over the format: --csv with --delimiter ';' still has the CSV format,
// with semicolons between the fields. Without one, CSV has a comma and the rest a tab, so the
// result has a meaning for the record formats alone.
char recordDelimiter(const Invocation &invocation)
{
    if (invocation.delimiter)
        return invocation.delimiter;
    return invocation.format == Invocation::CSVRecords ? ',' : '\t';
}

// Prefers the published zip to an unpacked text table. A folder that is missing or holds neither
// gives a null path and no error, since most commands can do without a table; parseInvocation
// complains where one is needed.
QString defaultTablePath()
{
    const QDir folder(defaultTableFolder());
    if (!folder.exists())
        return QString();
    if (folder.exists(QLatin1String("issnltables.zip")))
        return folder.filePath(QLatin1String("issnltables.zip"));
    // Sorted by name, because the last one is taken below: of a.ISSN-to-ISSN-L.txt and
    // b.ISSN-to-ISSN-L.txt that is the second. QDir::Files keeps out a folder that happens to have
    // such a name.
    const QStringList tables = folder.entryList(QStringList()
            << QLatin1String("*ISSN-to-ISSN-L*.txt") << QLatin1String("*ISSN-to-ISSN-L*.TXT"),
        QDir::Files, QDir::Name);
    // The test for an empty list has to come first, as last() requires an element.
    return tables.isEmpty() ? QString() : folder.filePath(tables.last());
}

// The text has three places, %1 to %3, at the commands that depend on libraries; each gets a note
// in a build that lacks them and nothing otherwise. The three are given to one call of arg(), so
// what is put in for one is not searched for the next marker. A percent sign with a digit after it
// would be read as a place, so such text has to be kept out of the help.
QString programHelp()
{
    // Read as Latin-1, as are the texts below: a letter outside ASCII typed into a UTF-8 source
    // would come out as two or more wrong characters, so the help keeps to ASCII.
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
        "  check      is the text a valid ISSN? (valid/invalid)\n"
        "  fix        the valid ISSN the text makes, its check character completed or\n"
        "             corrected\n"
        "  may        may the text be, or still become, an ISSN? (yes/no)\n"
        "  strip      the text reduced to ISSN characters (digits and X)\n"
        "  ean        the EAN-13 bar code number of a valid ISSN\n"
        "  from-ean   the ISSN inside an EAN-13 beginning 977\n"
        "  explain    valid, or why the text is not a valid ISSN\n"
        "  find       the valid ISSNs written in running text\n"
        "  marc       a report on every ISSN in MARC 21 records (ISO 2709, MARCXML)%1\n"
        "  kbart      a check of KBART title lists' print and online ISSNs (--fix)\n"
        "  link       the ISSN-L that links an ISSN's print and online editions (--table)\n"
        "  serve      a reconciliation service (OpenRefine) and a JSON API over HTTP%2\n"
        "  title      the ISSNs of a serial known by its title, from title lists\n"
        "             (--titles)%3\n"
        "  info       which plug-in answers, and what it says about itself\n"
        "  help       this text, or 'issn help COMMAND' for one command\n"
        "\n"
        "Options:\n"
        "  --plugin PATH  use the validator plug-in in PATH instead of the built-in one\n"
        "  --table FILE   the ISSN register's ISSN-L table (issnltables.zip as published,\n"
        "                 or one of its .txt files); also $ISSN_L_TABLE, else the\n"
        "                 first of issnltables.zip and *ISSN-to-ISSN-L*.txt in\n"
        "                 $XDG_DATA_HOME/issn/ (~/.local/share/issn/). With it, check\n"
        "                 and fix --tsv say registered or unregistered, fix resolves\n"
        "                 what the register holds, and link answers (issn help link)\n"
        "  --compact      print ISSNs as the plug-in gives them (00289604), not 0028-9604\n"
        "  --tsv          print 'input<TAB>result' on every line; the input as read, a\n"
        "                 tab, line break or backslash in it written \\t, \\n, \\r, \\\\\n"
        "  --file FILE    read lines from FILE (may be given more than once)\n"
        "  --csv          read CSV records (RFC 4180: quotes, doubled quotes, commas and\n"
        "                 line breaks inside quotes) and answer one column of each;\n"
        "                 every record is written back whole, as read (a byte order\n"
        "                 mark, its line end: LF, CR LF or a CR alone), with the answer\n"
        "                 as a new last column, and with fix its outcome after it; the\n"
        "                 header gets NAME_COMMAND (and NAME_outcome). Each TEXT names\n"
        "                 a file. A record longer than the header is answered, one\n"
        "                 shorter gets empty cells for the columns it lacks, a stray\n"
        "                 quote is read as written, each named on standard error; a\n"
        "                 quote open at the end passes through as it is. Several\n"
        "                 inputs share the first one's header, written once, and each\n"
        "                 input's last record is ended before the next input's first\n"
        "  --tsv-in       the same for records of fields apart by tabs, quoted as a\n"
        "                 spreadsheet quotes them: a field that begins with a quote and\n"
        "                 whose closing quote is followed by a tab or the line end;\n"
        "                 any other quote is text (\"Mad\" magazine stays as written)\n"
        "  --no-quotes    a quote is text: fields split at every delimiter and line end\n"
        "  --column NAME  the column to answer, by its header's name, or by its number\n"
        "  --column N     from 1; given again, each column is answered in one pass and\n"
        "                 gets new columns of its own, in the order given\n"
        "  --name NAME    the new columns are NAME_COMMAND, NAME_outcome, ... (once for\n"
        "                 each --column); a name the header holds already is an error\n"
        "  --reasons      also NAME_reason (explain's words) and NAME_candidates (of\n"
        "                 ambiguous and several, apart by '; ') for every column\n"
        "  --encoding E   the records' encoding (windows-1252, latin1, UTF-16, ...: what\n"
        "                 iconv knows), written back in it; UTF-16 with a byte order\n"
        "                 mark is told without it. A record holding a unit the\n"
        "                 encoding lacks is written back as read, named and counted\n"
        "  --no-header    the first record is data (--column then takes a number)\n"
        "  --delimiter C  the records' delimiter instead of ',' or a tab (\\t for a tab)\n"
        "  --max-line N   a line of more than N bytes (default 64 MiB), its ending not\n"
        "                 counted, gets an empty answer and a message; the run goes on.\n"
        "                 A record past it is written back whole, its new columns empty\n"
        "  -q, --quiet    no summary, progress or notes about the data on standard\n"
        "                 error; errors are still said\n"
        "  -h, --help     help; with a command, help for that command\n"
        "  --version      the program's version\n"
        "  --             every argument after this is a text, even one starting with '-'\n"
        "                 (an option's value never begins with '--': --fix=./--x for one)\n"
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
        .arg(haveMarc() ? QString()
                        : QString::fromLatin1(";\n             not in this build, "
                                              "which lacks YAZ (libyaz-dev)"),
            haveServe() ? QString()
                        : QString::fromLatin1(";\n             not in this build, which lacks "
                                              "libcpp-httplib-dev"),
            haveTitle() ? QString()
                        : QString::fromLatin1("; not in this build,\n             which lacks "
                                              "ICU or SQLite"));
}

// The switch has no default, so a compiler that warns about enumeration values not handled can
// point to a command without its text; until then such a command gets the program's help. The
// texts describe behaviour that is decided elsewhere, outcomes, limits and exit statuses among
// them, and have to be changed by hand along with it.
QString commandHelp(CommandKind command)
{
    switch (command) {
    // The last example shows that a lower-case x is accepted. With the weights 8 to 2, 2434561
    // sums to 122, 1 over a multiple of 11, so the check value is 11 - 1 = 10, which is written X.
    case CheckCommand:
        return QString::fromLatin1(
            "Usage: issn check [TEXT...]\n"
            "Prints 'valid' for a text that is exactly one valid ISSN, allowing hyphens and\n"
            "white space and nothing else, and 'invalid' for anything else.\n"
            "Examples:\n"
            "  issn check 0028-9604        valid\n"
            "  issn check \"ISSN 0028-9604\" invalid (letters)\n"
            "  issn check 2434-561x        valid\n");
    // The words for the outcomes have to stay the ones outcomeWord gives, since users look up here
    // what the summary says. The first example can be followed by hand: 0028960 with the weights 8
    // to 2 gives 12 + 40 + 36 + 18 = 106, 7 over a multiple of 11, and 11 - 7 = 4 is the character
    // supplied. 0028-9605 has the same seven digits, so its 5 is replaced by 4.
    case FixCommand:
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
    // The examples stand on both sides of the limit of eight: 0028 has four ISSN characters and
    // can still grow, 0028-96041 has nine, and no further typing makes it shorter.
    case MayCommand:
        return QString::fromLatin1(
            "Usage: issn may [TEXT...]\n"
            "Prints 'yes' for a text that is an ISSN or may still become one as it is\n"
            "typed (fewer than eight ISSN characters, or eight that can be corrected), and\n"
            "'no' otherwise.\n"
            "Examples:\n"
            "  issn may 0028      yes\n"
            "  issn may 0028-96041 no\n");
    // The example keeps the lower-case x, which shows that nothing is put into canonical form
    // here, and the letters of the word ISSN go because they are neither digits nor X.
    case StripCommand:
        return QString::fromLatin1(
            "Usage: issn strip [TEXT...]\n"
            "Prints the text reduced to the characters ISSNs are written with: decimal\n"
            "digits, X and x.\n"
            "Example:\n"
            "  issn strip \"ISSN 0317-847x\"   0317847x\n");
    // In the first example the twelve digits 977002896000, weighted 1 and 3 in turn, sum to 84, so
    // the check digit is 6, which makes 90. With the variant 05 the last 5 adds 3 x 5 = 15, giving
    // 99 and the check digit 1. The ISSN's own check character, 4, is not carried over, so two
    // ISSNs are told apart by their seven body digits.
    case EanCommand:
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
    // In the second example the first 13 of the 15 digits are 9770028960006 and the last two, 12,
    // the add-on. An EAN-13 does not hold the ISSN's check character: it is worked out anew from
    // the seven digits after 977, here 0028960, which give 4.
    case FromEanCommand:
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
    // The second example has two valid readings. 1406736 as a body sums to 115, 5 over a multiple
    // of 11, so 6 is missing at its end. With a zero in front the body is 0140673, which sums to
    // 82, also 5 over, and asks for the 6 that is already there. Neither reading can be ruled out
    // by arithmetic, hence one answer that names both.
    case ExplainCommand:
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
    // The long rule about years is needed because a range of years can be a valid ISSN: 1911201
    // sums to 92, 4 over a multiple of 11, and 11 - 4 = 7 is the last digit of 1911-2017. The
    // check character alone cannot decide, so the words and marks around the number do.
    case FindCommand:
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
    // Unlike the other examples these cannot be worked out from the digits: which ISSNs belong
    // together is known from the register's table alone. The second shows an ISSN that is its own
    // ISSN-L and so stands among its members.
    case LinkCommand:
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
    // The note about YAZ is added at the end, so the whole help can be read even in a build that
    // cannot run the command. The parentheses round the conditional are needed, as + binds more
    // tightly than ?: and the text itself would otherwise become part of the condition.
    case MarcCommand:
        return QString::fromLatin1(
                   "Usage: issn marc [--format iso2709|marcxml] [--only-problems] [FILE...]\n"
                   "       issn marc --fix OUT [--fix-complete] [--fix-correct] [--fix-split]\n"
                   "                 [--fix-link] [--bad BAD] [FILE]\n"
                   "Reads MARC 21 records, ISO 2709 (.mrc) or MARCXML (told from the input, or\n"
                   "--format; MARCXML inside SRU and OAI-PMH answers too), from each FILE ('-'\n"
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
                   "Example:\n"
                   "  issn marc --only-problems serials.mrc > problems.tsv\n"
                   "  issn marc --fix mended.mrc serials.mrc > changes.tsv\n")
            + (haveMarc() ? QString()
                          : QString::fromLatin1("This issn was built without YAZ (libyaz-dev): "
                                                "it cannot read MARC records.\n"));
    // The outcomes fall into the two groups the tally counts apart: those of fix, and findings
    // about rows, whose words come from kbartFindingMeanings. The second list has to keep step
    // with that table. Both --fix options named here are the ones parseInvocation lets through for
    // kbart.
    case KbartCommand:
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
    // The address and port stated here are the values parseInvocation compares with to see whether
    // --listen or --port was used, so a changed default has to be changed in both places. The
    // limits on batches, queries and bodies are plain text, too, and do not follow the server's
    // own numbers.
    case ServeCommand:
        return QString::fromLatin1(
                   "Usage: issn serve [--port N] [--listen ADDRESS] [--table FILE] [--ocr]\n"
                   "                  [--assume-complete | --assume-zero]\n"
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
                   "               extension, and the other ISSNs of an ISSN-L as candidates\n"
                   "  /api/fix     POST {\"texts\": [...]}: fix's answers, outcomes and reasons\n"
                   "  /api/check   the same for check, /api/explain for explain\n"
                   "  /api/run     POST a whole file: ?command=fix&format=csv&column=issn (format\n"
                   "               lines, csv or tsv; marc and kbart with fix=1 for the mended\n"
                   "               file): run as the command line runs it; the exit status,\n"
                   "               notes and the files' addresses (/api/files/ID/answered, ...)\n"
                   "Only /reconcile answers other web pages; the page and /api/ answer requests\n"
                   "to the server's own address (Host 127.0.0.1:PORT, localhost:PORT, [::1]:PORT)\n"
                   "from its own page or from scripts. --listen on an address that is not\n"
                   "loopback warns that every machine that can reach it can then use it.\n"
                   "A batch holds at most 50,000 queries; a query of more than 4,096 bytes,\n"
                   "or whose limit is no whole number, gets no candidate (the log says why),\n"
                   "and a property the server lacks no value. A body holds 16 MiB, a\n"
                   "whole file 1 GiB; four files are answered at a time. A file is the body\n"
                   "itself (not a form, which is a 415), and is refused before it is\n"
                   "read where it would be (413, 503 busy); a body cut short is a 400.\n"
                   "Example:\n"
                   "  curl -s localhost:8765/api/fix -d '{\"texts\": [\"ISSN 0028-960\"]}'\n")
            + (haveServe() ? QString()
                           : QString::fromLatin1("This issn was built without libcpp-httplib-dev: "
                                                 "it cannot serve.\n"));
    // The usage line puts --reasons inside --tsv because parseInvocation accepts it for title only
    // with --tsv or with the record formats. --titles stands outside brackets: it is the one
    // option this command cannot do without. As for marc and serve, a build without the libraries
    // adds its note at the end.
    case TitleCommand:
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
                   "its match. With --table, ISSNs of one ISSN-L are one serial.\n"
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
    // The usage line shows no TEXT, in keeping with parseInvocation, which refuses an input for
    // this command.
    case InfoCommand:
        return QString::fromLatin1(
            "Usage: issn info [--plugin PATH]\n"
            "Prints the plug-in's file, its kind (type), its description and the metadata\n"
            "Qt's plug-in loader reads from it.\n");
    }
    // Stands after the switch so that a kind without a case of its own still gets a text, and the
    // function returns on each path.
    return programHelp();
}
