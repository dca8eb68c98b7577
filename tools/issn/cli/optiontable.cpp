/*
 * Keeps the tool's options and the checks on them as two tables: optionRows ties an option to its
 * commands, its help and the code that stores it in an Invocation, and optionRules lists the
 * checks of a finished Invocation. A flag's row has a lambda that sets a field, while an option
 * with a value has a take function that either stores the value or refuses it with a message. The
 * Step rules call functions that may also fill in the Invocation (standard input, file operands,
 * the table's path), so the order of the rules carries meaning beyond which message comes first.
 * The lookups at the end read the same tables, so the commands and needs of an option are stated
 * in one place.
 */
#include "cli/optiontable.h"

#include "answer/ean13.h"
#include "cli/options.h"
#include "io/transcoder.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstring>

namespace {

// The error for the option, false.
bool refused(QString *error, const QString &text)
{
    *error = text;
    // False in every case, so that a take function can set its message and fail in one return
    // statement.
    return false;
}

// Like the other take functions, writes to the invocation only once the value has passed, so a
// refused value leaves it as it was. Given twice, the later path replaces the earlier.
bool takeTable(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    // A null pointer stands for no value at all and is tested before it is read. Refusing an empty
    // path as well keeps tablePath null until a real path is given, which tableFound relies on to
    // tell whether --table was used.
    if (!value || value->isEmpty())
        return refused(error,
            QString::fromLatin1("--table needs the path of the register's ISSN-L table "
                                "(issnltables.zip or one of its .txt files)"));
    invocation->tablePath = *value;
    // Marks the path as the user's own choice, which must load, unlike one found at the default
    // place.
    invocation->tableGiven = true;
    return true;
}

// Leaves pluginPath null unless a path is given, since null there means the tool's own plug-in.
bool takePlugin(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error, QString::fromLatin1("--plugin needs the path of a plug-in file"));
    invocation->pluginPath = *value;
    return true;
}

// Serves both --fix and --bad and picks the field by the option's name: "--fix" fills fixPath, any
// other name badPath. A further option that used this function would therefore land in badPath
// unless the choice is extended. A "-" is stored as it is and looked at later, in oneInputToMend.
bool takeOutputFile(
    const QString *value, const QString &name, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(
            error, QString::fromLatin1("%1 needs the name of a file to write").arg(name));
    (name == QLatin1String("--fix") ? invocation->fixPath : invocation->badPath) = *value;
    return true;
}

bool takeFormat(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    // The comparison is exact, case included: "marcxml" passes and "MARCXML" is refused. A new
    // format has to be added here, in the message and in the value shown in the option's row.
    if (!value
        || (*value != QLatin1String("iso2709") && *value != QLatin1String("marcxml")
            && *value != QLatin1String("mrk")))
        return refused(error, QString::fromLatin1("--format takes iso2709, marcxml or mrk"));
    invocation->marcFormat = *value;
    return true;
}

// Collects the columns in the order given, which is the order their new columns come in and the
// order in which names are paired with them.
bool takeColumn(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error, QString::fromLatin1("--column needs a column's name or number"));
    // Compares the texts as typed, because no header has been read yet: "2" given twice is refused
    // here, while "ISSN" and "issn" count as two different columns.
    if (invocation->columns.contains(*value))
        return refused(error, QString::fromLatin1("--column '%1' is given twice").arg(*value));
    invocation->columns << *value;
    return true;
}

bool takeEncoding(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    // The temporary byte array lives until the end of the whole condition, so the pointer stays
    // valid during the call. It must not be kept for use after it.
    if (!value || !isKnownEncoding(value->toLatin1().constData()))
        return refused(error,
            QString::fromLatin1("--encoding needs an encoding the C library converts ('%1' is "
                                "none; iconv -l lists them): windows-1252, latin1, UTF-16, ...")
                .arg(value ? *value : QString()));
    invocation->encoding = *value;
    return true;
}

// Only collects the names; whether there are too many is checked in aNameForEachColumn, since a
// --name may come before its --column on the command line.
bool takeName(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error,
            QString::fromLatin1("--name needs the name the new columns are named after "
                                "(NAME_fix, NAME_outcome)"));
    invocation->names << *value;
    return true;
}

// Adds to the same list as the other inputs, so giving the option again adds a file and does not
// replace the first.
bool takeFile(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(
            error, QString::fromLatin1("--file needs the name of a file to read lines from"));
    // The kind is fixed as File here, so a value of "-" is kept as a file's name and not turned
    // into StandardInput.
    const Input input = { Input::File, *value };
    invocation->inputs << input;
    return true;
}

// Takes a plain count of bytes, with no unit: "1048576" passes, "1M" is refused because it does
// not parse as a number.
bool takeMaxLine(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    bool number = false;
    // With no value the flag stays false, so the test below refuses it. A text that is no number,
    // or one too large for 64 bits, also leaves it false.
    const qint64 bytes = value ? value->toLongLong(&number) : 0;
    // Both ends are allowed. On a 64-bit build the upper one is 536870912 bytes, on a 32-bit build
    // 268435456.
    if (!number || bytes < 1 || bytes > largestMaxLineBytes)
        return refused(error,
            QString::fromLatin1("--max-line needs a number of bytes from 1 to %1 (the longest "
                                "line this build can hold)")
                .arg(largestMaxLineBytes));
    invocation->maxLineBytes = bytes;
    return true;
}

// Turns the spellings of a tab into the character first and then checks a single character, so
// every accepted form passes the same test.
bool takeDelimiter(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    QString delimiter = value ? *value : QString();
    // The first spelling is two characters, a backslash and a t, as a shell passes on a quoted \t.
    // A real tab character needs no change and passes the test below as well.
    if (delimiter == QLatin1String("\\t") || delimiter == QLatin1String("tab"))
        delimiter = QLatin1String("\t");
    // The size is tested first, since at(0) needs a character to read; a missing value has become
    // an empty text and stops there. A quote, LF and CR are refused because they already have a
    // meaning in a record, and a character from 0x80 up because the delimiter is held as a single
    // char.
    if (delimiter.size() != 1 || delimiter.at(0).unicode() >= 0x80
        || delimiter.at(0) == QLatin1Char('"') || delimiter.at(0) == QLatin1Char('\n')
        || delimiter.at(0) == QLatin1Char('\r'))
        return refused(error,
            QString::fromLatin1("--delimiter needs one ASCII character (not a quote or a line "
                                "break), or \\t for a tab"));
    // Below 0x80 the conversion keeps the character's code, so nothing is lost. The field's 0 goes
    // on meaning that no delimiter was given.
    invocation->delimiter = delimiter.at(0).toLatin1();
    return true;
}

// Accepts 0 to 65535, the range of a TCP port. 0 is a valid value here, so it cannot be used to
// mean that the option is absent.
bool takePort(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    bool number = false;
    // toInt reports through the flag whether the text was a number: "70000" parses and is refused
    // by its range, "http" is refused by the flag.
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
    // Adds to the list, so several title lists can be named by giving the option again.
    invocation->titleSources << *value;
    return true;
}

// Serves --title-column and --issn-column, and uses the name both to choose the field and to begin
// the message.
bool takeTitleColumn(
    const QString *value, const QString &name, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error, name + QLatin1String(" needs the name of a column of the header"));
    // The two differ when repeated: a second --title-column replaces the first, while each
    // --issn-column is added to a list.
    if (name == QLatin1String("--title-column"))
        invocation->titleColumn = *value;
    else
        invocation->issnColumns << *value;
    return true;
}

// Checks only that there is some text; whether this machine has the address is not tested here.
bool takeListen(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || value->isEmpty())
        return refused(error,
            QString::fromLatin1("--listen needs an address of this machine (127.0.0.1, ::1, "
                                "0.0.0.0 for every one)"));
    invocation->listenAddress = *value;
    return true;
}

bool takeVariant(const QString *value, const QString &, Invocation *invocation, QString *error)
{
    if (!value || !Ean13::isVariant(*value))
        return refused(error, QString::fromLatin1("--variant needs two digits, 00 to 99"));
    // Kept as the text given, so the leading zero of a variant such as 05 is not lost.
    invocation->output.variant = *value;
    return true;
}

// The commands that read ISSNs as fix does, and so take its ways of reading.
const CommandSet readingCommands = commandBit(FixCommand) | commandBit(ExplainCommand)
    | commandBit(MarcCommand) | commandBit(KbartCommand) | commandBit(ServeCommand);
// The commands that match titles in title lists (--titles).
const CommandSet titleCommands = commandBit(TitleCommand) | commandBit(ServeCommand);
// The commands that can write their input back mended. --fix-split, --fix-link and --bad are
// narrower: their rows name marc alone.
const CommandSet mendingCommands = commandBit(MarcCommand) | commandBit(KbartCommand);
// For --tsv and --compact, which kbart does not take because its report has a fixed form.
const CommandSet allButKbart = everyCommand & ~commandBit(KbartCommand);

// The checks of an invocation that are more than an option's commands or
// other options.

bool oneInputToMend(Invocation *invocation, QString *error)
{
    // Null only when --fix was not given, as takeOutputFile refuses an empty name. Without --fix
    // any number of inputs is allowed.
    if (invocation->fixPath.isNull())
        return true;
    if (invocation->inputs.size() > 1) {
        *error = QString::fromLatin1(invocation->command == KbartCommand
                ? "--fix mends one title list: give one FILE ('-' or none: standard input)"
                : "--fix mends the records of one input: give one FILE ('-' or none: standard "
                  "input)");
        return false;
    }
    // No operand means standard input. Writing that out as an Input gives a mending run exactly
    // one entry in the list once this step has passed. Its kind is not Text, so operandsNameFiles,
    // which runs later, leaves it alone.
    if (invocation->inputs.isEmpty()) {
        const Input standardInput = { Input::StandardInput, QString() };
        invocation->inputs << standardInput;
    }
    const QString standardOutput = QString::fromLatin1("-");
    // Mended records and unreadable ones would be mixed in one stream. One "-" is fine: --fix -
    // with --bad rest.mrc passes, and so does --fix out.mrc with --bad -.
    if (invocation->fixPath == standardOutput && invocation->badPath == standardOutput) {
        *error = QString::fromLatin1("--fix - and --bad - would both write standard output: "
                                     "name a file for one of them");
        return false;
    }
    return true;
}

// Refuses marc on a build that cannot read its records, before any input is opened. The other
// commands pass on every build.
bool marcBuilt(Invocation *invocation, QString *error)
{
    if (invocation->command != MarcCommand || haveMarc())
        return true;
    *error = QString::fromLatin1("this issn was built without MARC support (it needs "
                                 "YAZ: Debian package libyaz-dev)");
    return false;
}

// kbart's and marc's operands name files, as do those of records (--csv,
// --tsv-in).
bool operandsNameFiles(Invocation *invocation, QString *)
{
    // With plain lines an operand is itself a text to answer, so it must stay Text: "issn fix
    // 0028-9604" answers the ISSN, while "issn fix --csv list.csv --column 1" reads the file.
    if (invocation->command != KbartCommand && invocation->command != MarcCommand
        && invocation->format == Invocation::Lines)
        return true;
    // Changes only the kind of Text entries; the value, typed as a text, is from now on a file's
    // name. Standard input and --file entries keep their kind, and the order of the inputs does
    // not change.
    for (int i = 0; i < invocation->inputs.size(); ++i) {
        if (invocation->inputs.at(i).kind == Input::Text)
            invocation->inputs[i].kind = Input::File;
    }
    return true;
}

// Without a header there are no names to look up, so each column has to be a number from 1. With a
// header nothing is checked here, as a text may be either a name or a number.
bool columnsNumbered(Invocation *invocation, QString *error)
{
    // Plain lines are let through because a later rule refuses --column and --no-header without
    // --csv or --tsv-in, with a message that fits better.
    if (!invocation->noHeader || invocation->format == Invocation::Lines)
        return true;
    for (int i = 0; i < invocation->columns.size(); ++i) {
        bool number = false;
        const int column = invocation->columns.at(i).toInt(&number);
        // Numbers below 1 come first to get a message of their own: "0" is told that columns count
        // from 1, while "issn" falls through to the test for a number. A value too large for an
        // int also counts as no number.
        if (number && column < 1) {
            *error = QString::fromLatin1("--column counts from 1, not %1").arg(column);
            return false;
        }
        if (!number) {
            *error = QString::fromLatin1("with --no-header, --column takes a number from 1");
            return false;
        }
    }
    return true;
}

// Pairs names with columns by position and refuses only a surplus. With three --column and two
// --name, the third column falls back to its header's name; with one --column and two --name, the
// second name would belong to nothing.
bool aNameForEachColumn(Invocation *invocation, QString *error)
{
    if (invocation->format == Invocation::Lines
        || invocation->names.size() <= invocation->columns.size())
        return true;
    *error = QString::fromLatin1("%1 --name for %2 --column: give one --name for each "
                                 "column, in the same order")
                 .arg(invocation->names.size())
                 .arg(invocation->columns.size());
    return false;
}

// The register's table: --table, else $ISSN_L_TABLE, else the default
// place; link and --fix-link need one.
bool tableFound(Invocation *invocation, QString *error)
{
    // Null means that --table was not given, so the option wins over the environment, and the
    // environment over the default place.
    if (invocation->tablePath.isNull()) {
        const QByteArray fromEnvironment = qgetenv("ISSN_L_TABLE");
        // A variable that is set but empty counts as unset and falls through to the default place.
        if (!fromEnvironment.isEmpty()) {
            // The variable holds bytes in the system's file name encoding, which decodeName turns
            // into a QString as Qt does for other file names.
            invocation->tablePath = QFile::decodeName(fromEnvironment);
            // A path from the environment was named on purpose, so it is held to the same rule as
            // --table: it must load. The default path below leaves the flag false.
            invocation->tableGiven = true;
        } else {
            invocation->tablePath = defaultTablePath();
        }
    }
    // Only link and --fix-link fail without a table. For the other commands the path may stay
    // null, and they run without one.
    if ((invocation->command != LinkCommand && !invocation->fixLink)
        || !invocation->tablePath.isNull())
        return true;
    *error = QString::fromLatin1(invocation->fixLink
                     ? "--fix-link needs the register's ISSN-L table: --table FILE, "
                       "ISSN_L_TABLE, or issnltables.zip in "
                     : "link needs the register's ISSN-L table: --table FILE, "
                       "ISSN_L_TABLE, or issnltables.zip in ")
        + defaultTableFolder();
    return false;
}

// --port and --listen, where they say other than the default.
bool listensOnlyToServe(Invocation *invocation, QString *error)
{
    // Compares values, not whether the options were given, so "issn fix --port 8765" passes and
    // "issn fix --port 9000" is refused. The two constants repeat the initial values in Invocation
    // and must change together with them.
    const bool listening
        = invocation->port != 8765 || invocation->listenAddress != QLatin1String("127.0.0.1");
    // The permitted commands come from the rows of --port and --listen, so letting another command
    // listen takes a change to those rows, not to this test.
    if (!listening || (commandsOfOptions("--port --listen") & commandBit(invocation->command)))
        return true;
    *error = QString::fromLatin1("--port and --listen go with the serve command");
    return false;
}

// Only serve is held to these checks. The build is tested first, so a tool without serve says so
// before it finds fault with the other arguments.
bool servesOverHttpOnly(Invocation *invocation, QString *error)
{
    if (invocation->command != ServeCommand)
        return true;
    if (!haveServe()) {
        *error = QString::fromLatin1("this issn was built without serve (it needs "
                                     "libcpp-httplib-dev and nlohmann-json3-dev)");
        return false;
    }
    // inputs also holds what --file added, so this refuses files named by an option as well as
    // operands. --tsv has to be refused here because its row allows it for every command but
    // kbart.
    if (!invocation->inputs.isEmpty() || invocation->tsv) {
        *error = QString::fromLatin1("serve takes no texts or files: they come over HTTP");
        return false;
    }
    return true;
}

// title's --tsv rows take --reasons as records do.
bool titleRows(Invocation *invocation, QString *)
{
    // A condition, not a check: false is no error in itself and leaves the message unset. It is
    // true for "title --tsv" and false for title without --tsv, and for every other command.
    return invocation->command == TitleCommand && invocation->tsv;
}

// Title lists are required by title and optional for serve, so the two commands are tested apart.
bool titleHasSources(Invocation *invocation, QString *error)
{
    // serve without --titles works on a build that lacks title, so it is refused only when a list
    // was named.
    if (invocation->command == ServeCommand && !invocation->titleSources.isEmpty()
        && !haveTitle()) {
        *error
            = QString::fromLatin1("this issn was built without title (it needs ICU and "
                                  "SQLite: libicu-dev, libsqlite3-dev): serve takes no --titles");
        return false;
    }
    if (invocation->command != TitleCommand)
        return true;
    // Comes before the test for sources, so that nobody is asked for a --titles that this build
    // could not use anyway.
    if (!haveTitle()) {
        *error = QString::fromLatin1("this issn was built without title (it needs ICU and "
                                     "SQLite: libicu-dev, libsqlite3-dev)");
        return false;
    }
    if (invocation->titleSources.isEmpty()) {
        *error = QString::fromLatin1("title needs --titles SOURCE: a title list to match in");
        return false;
    }
    return true;
}

// Looks at the list of inputs, so a file given with --file is refused along with a text.
bool infoTakesNoTexts(Invocation *invocation, QString *error)
{
    if (invocation->command != InfoCommand || invocation->inputs.isEmpty())
        return true;
    *error = QString::fromLatin1("info takes no texts");
    return false;
}

} // namespace

// issn --help lists the options whose help is given, in this order.
const OptionRow optionRows[] = {
    { "--plugin", 0, "PATH", everyCommand,
        "  --plugin PATH  use the validator plug-in in PATH instead of the built-in one\n", 0,
        takePlugin, NotOnPage, 0, false },
    { "--table", 0, "FILE", everyCommand,
        "  --table FILE   the ISSN register's ISSN-L table (issnltables.zip as published,\n"
        "                 or one of its .txt files); also $ISSN_L_TABLE, else the\n"
        "                 first of issnltables.zip and *ISSN-to-ISSN-L*.txt in\n"
        "                 $XDG_DATA_HOME/issn/ (~/.local/share/issn/). With it, check\n"
        "                 and fix --tsv say registered or unregistered, fix resolves\n"
        "                 what the register holds, and link answers (issn help link)\n",
        0, takeTable, NotOnPage, 0, false },
    { "--compact", 0, 0, allButKbart,
        "  --compact      print ISSNs as the plug-in gives them (00289604), not 0028-9604\n",
        [](Invocation *i) { i->output.compact = true; }, 0, NotOnPage, 0, false },
    { "--tsv", 0, 0, allButKbart,
        "  --tsv          print 'input<TAB>result' on every line; the input as read, a\n"
        "                 tab, line break or backslash in it written \\t, \\n, \\r, \\\\\n",
        [](Invocation *i) { i->tsv = true; }, 0, NotOnPage, 0, false },
    { "--file", 0, "FILE", everyCommand,
        "  --file FILE    read lines from FILE (may be given more than once)\n", 0, takeFile,
        NotOnPage, 0, false },
    { "--csv", 0, 0, everyCommand & ~commandBit(InfoCommand),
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
        "                 input's last record is ended before the next input's first\n",
        [](Invocation *i) { i->format = Invocation::CSVRecords; }, 0, NotOnPage, 0, false },
    { "--tsv-in", 0, 0, everyCommand & ~commandBit(InfoCommand),
        "  --tsv-in       the same for records of fields apart by tabs, quoted as a\n"
        "                 spreadsheet quotes them: a field that begins with a quote and\n"
        "                 whose closing quote is followed by a tab or the line end;\n"
        "                 any other quote is text (\"Mad\" magazine stays as written)\n",
        [](Invocation *i) { i->format = Invocation::TSVRecords; }, 0, NotOnPage, 0, false },
    { "--no-quotes", 0, 0, everyCommand,
        "  --no-quotes    a quote is text: fields split at every delimiter and line end\n",
        [](Invocation *i) { i->noQuotes = true; }, 0, NotOnPage, 0, false },
    { "--column", 0, "NAME", everyCommand,
        "  --column NAME  the column to answer, by its header's name, or by its number\n"
        "  --column N     from 1; given again, each column is answered in one pass and\n"
        "                 gets new columns of its own, in the order given\n",
        0, takeColumn, NotOnPage, 0, false },
    { "--name", 0, "NAME", everyCommand,
        "  --name NAME    the new columns are NAME_COMMAND, NAME_outcome, ... (once for\n"
        "                 each --column); a name the header holds already is an error\n",
        0, takeName, NotOnPage, 0, false },
    { "--reasons", 0, 0, everyCommand,
        "  --reasons      also NAME_reason (explain's words) and NAME_candidates (of\n"
        "                 ambiguous and several, apart by '; ') for every column\n",
        [](Invocation *i) { i->reasons = true; }, 0, PageTick,
        "add each answer's reason and candidates (--reasons)", false },
    { "--encoding", 0, "E", everyCommand,
        "  --encoding E   the records' encoding (windows-1252, latin1, UTF-16, ...: what\n"
        "                 iconv knows), written back in it; UTF-16 with a byte order\n"
        "                 mark is told without it. A record holding a unit the\n"
        "                 encoding lacks is written back as read, named and counted\n",
        0, takeEncoding, PageEncoding, "Encoding", false },
    { "--no-header", 0, 0, everyCommand,
        "  --no-header    the first record is data (--column then takes a number)\n",
        [](Invocation *i) { i->noHeader = true; }, 0, NotOnPage, 0, false },
    { "--delimiter", 0, "C", everyCommand,
        "  --delimiter C  the records' delimiter instead of ',' or a tab (\\t for a tab)\n", 0,
        takeDelimiter, PageDelimiter, "Fields apart by", false },
    { "--max-line", 0, "N", everyCommand,
        "  --max-line N   a line of more than N bytes (default 64 MiB), its ending not\n"
        "                 counted, gets an empty answer and a message; the run goes on.\n"
        "                 A record past it is written back whole, its new columns empty\n",
        0, takeMaxLine, NotOnPage, 0, false },
    { "--quiet", "-q", 0, everyCommand,
        "  -q, --quiet    no summary, progress or notes about the data on standard\n"
        "                 error; errors are still said\n",
        [](Invocation *i) { i->quiet = true; }, 0, NotOnPage, 0, false },
    { "--help", "-h", 0, everyCommand,
        "  -h, --help     help; with a command, help for that command\n",
        [](Invocation *i) { i->help = true; }, 0, NotOnPage, 0, false },
    { "--version", 0, 0, everyCommand, "  --version      the program's version\n",
        [](Invocation *i) { i->version = true; }, 0, NotOnPage, 0, false },
    { "--", 0, 0, everyCommand,
        "  --             every argument after this is a text, even one starting with '-'\n"
        "                 (an option's value never begins with '--': --fix=./--x for one)\n",
        0, 0, NotOnPage, 0, false },
    // The options of some commands, told by their commands' help.
    { "--no-correct", 0, 0, commandBit(FixCommand), 0,
        [](Invocation *i) { i->output.noCorrect = true; }, 0, PageTick,
        "a wrong check character said, not replaced (--no-correct)", false },
    { "--ocr", 0, 0, readingCommands, 0, [](Invocation *i) { i->output.ocr = true; }, 0,
        ServerReading, 0, false },
    { "--assume-complete", 0, 0, readingCommands, 0,
        [](Invocation *i) { i->output.assumeComplete = true; }, 0, ServerReading, 0, false },
    { "--assume-zero", 0, 0, readingCommands, 0, [](Invocation *i) { i->output.assumeZero = true; },
        0, ServerReading, 0, false },
    { "--variant", 0, "NN", commandBit(EanCommand), 0, 0, takeVariant, NotOnPage, 0, false },
    { "--prefix-only", 0, 0, commandBit(EanCommand), 0,
        [](Invocation *i) { i->output.prefixOnly = true; }, 0, NotOnPage, 0, false },
    { "--members", 0, 0, commandBit(LinkCommand), 0,
        [](Invocation *i) { i->output.members = true; }, 0, NotOnPage, 0, false },
    { "--format", 0, "iso2709|marcxml|mrk", commandBit(MarcCommand), 0, 0, takeFormat, NotOnPage, 0,
        false },
    { "--only-problems", 0, 0, commandBit(MarcCommand), 0,
        [](Invocation *i) { i->onlyProblems = true; }, 0, NotOnPage, 0, false },
    { "--fix", 0, "OUT", mendingCommands, 0, 0, takeOutputFile, NotOnPage, 0, false },
    { "--fix-complete", 0, 0, mendingCommands, 0, [](Invocation *i) { i->fixComplete = true; }, 0,
        PageTick, "supply a missing check character (--fix-complete)", false },
    { "--fix-correct", 0, 0, mendingCommands, 0, [](Invocation *i) { i->fixCorrect = true; }, 0,
        PageTick, "replace a wrong check character (--fix-correct)", false },
    { "--fix-split", 0, 0, commandBit(MarcCommand), 0, [](Invocation *i) { i->fixSplit = true; }, 0,
        PageTick, "several ISSNs in one 022 $a: each in an 022 of its own (--fix-split)", false },
    { "--fix-link", 0, 0, commandBit(MarcCommand), 0, [](Invocation *i) { i->fixLink = true; }, 0,
        PageTick, "add the register's ISSN-L as 022 $l (--fix-link)", true },
    { "--bad", 0, "BAD", commandBit(MarcCommand), 0, 0, takeOutputFile, NotOnPage, 0, false },
    { "--port", 0, "N", commandBit(ServeCommand), 0, 0, takePort, NotOnPage, 0, false },
    { "--listen", 0, "ADDRESS", commandBit(ServeCommand), 0, 0, takeListen, NotOnPage, 0, false },
    { "--titles", 0, "SOURCE", titleCommands, 0, 0, takeTitles, NotOnPage, 0, false },
    { "--title-column", 0, "NAME", titleCommands, 0, 0, takeTitleColumn, PageText,
        "The title lists' title column (--title-column), where not a usual name", false },
    { "--issn-column", 0, "NAME", titleCommands, 0, 0, takeTitleColumn, PageText,
        "The title lists' ISSN column (--issn-column), where not a usual name", false },
};
// Counted from the table itself, so a new row needs no second change. sizeof gives the number of
// rows only where the whole array is in view, as here.
const std::size_t optionRowCount = sizeof optionRows / sizeof optionRows[0];

// Checked in this order: the first broken rule is the invocation's error.
const OptionRule optionRules[] = {
    { OptionRule::GoesWithItsCommands, "--variant --prefix-only", 0,
        "--variant and --prefix-only go with the ean command", 0 },
    { OptionRule::GoesWithItsCommands, "--format --only-problems", 0,
        "--format and --only-problems go with the marc command", 0 },
    { OptionRule::GoesWithItsCommands, "--fix", 0, "--fix goes with the marc and kbart commands",
        0 },
    { OptionRule::NeedsOneOf, "--fix-complete --fix-correct --fix-split --fix-link --bad", "--fix",
        "--fix-complete, --fix-correct, --fix-split, --fix-link and --bad go with --fix OUT", 0 },
    { OptionRule::GoesWithItsCommands, "--fix-split --fix-link --bad", 0,
        "--fix-split, --fix-link and --bad go with marc --fix; kbart --fix mends an identifier "
        "cell by cell",
        0 },
    { OptionRule::GoesWithItsCommands, "--tsv --compact", 0,
        "kbart writes its report as TSV rows, and ISSNs as the practice does (0028-9604): it "
        "takes no --tsv or --compact",
        0 },
    { OptionRule::ExcludesEach, "--fix", "--only-problems",
        "--fix reports the changes it makes; it takes no --only-problems", 0 },
    { OptionRule::Step, 0, 0, 0, oneInputToMend },
    { OptionRule::Step, 0, 0, 0, marcBuilt },
    { OptionRule::Step, 0, 0, 0, operandsNameFiles },
    { OptionRule::NeedsOneOf, "--csv --tsv-in", "--column",
        "--csv and --tsv-in need --column NAME or --column N", 0 },
    { OptionRule::Step, 0, 0, 0, columnsNumbered },
    { OptionRule::Step, 0, 0, 0, aNameForEachColumn },
    { OptionRule::ExcludesEach, "--csv --tsv-in", "--tsv",
        "--csv and --tsv-in go with a command's answers, not with --tsv or info", 0 },
    { OptionRule::GoesWithItsCommands, "--csv --tsv-in", 0,
        "--csv and --tsv-in go with a command's answers, not with --tsv or info", 0 },
    { OptionRule::NeedsOneOf, "--column --name --encoding --no-header --no-quotes --delimiter",
        "--csv --tsv-in",
        "--column, --name, --reasons, --encoding, --no-header, --no-quotes and --delimiter go "
        "with --csv or --tsv-in",
        0 },
    { OptionRule::NeedsOneOf, "--reasons", "--csv --tsv-in",
        "--column, --name, --reasons, --encoding, --no-header, --no-quotes and --delimiter go "
        "with --csv or --tsv-in",
        titleRows },
    { OptionRule::GoesWithItsCommands, "--no-correct", 0, "--no-correct goes with the fix command",
        0 },
    { OptionRule::GoesWithItsCommands, "--ocr --assume-complete --assume-zero", 0,
        "--ocr, --assume-complete and --assume-zero go with fix, explain, marc, kbart and serve",
        0 },
    { OptionRule::ExcludesEach, "--assume-complete", "--assume-zero",
        "--assume-complete and --assume-zero exclude each other: a seven-digit text is read one "
        "way or the other",
        0 },
    { OptionRule::ExcludesEach, "--variant", "--prefix-only",
        "--prefix-only prints the plug-in's answer as it is; it takes no --variant", 0 },
    { OptionRule::GoesWithItsCommands, "--members", 0, "--members goes with the link command", 0 },
    { OptionRule::Step, 0, 0, 0, tableFound },
    { OptionRule::Step, 0, 0, 0, listensOnlyToServe },
    { OptionRule::Step, 0, 0, 0, servesOverHttpOnly },
    { OptionRule::Step, 0, 0, 0, titleHasSources },
    { OptionRule::GoesWithItsCommands, "--titles --title-column --issn-column", 0,
        "--titles, --title-column and --issn-column go with the title and serve commands", 0 },
    { OptionRule::Step, 0, 0, 0, infoTakesNoTexts },
};
const std::size_t optionRuleCount = sizeof optionRules / sizeof optionRules[0];

// Finds a row by its full name or its alias: "-q" gives the row of --quiet. The match is exact, so
// "--fix" does not find --fix-split, and "--fix=out" finds nothing until the value is cut off. An
// unknown name gives null. The row belongs to the table and must not be freed.
const OptionRow *optionNamed(const char *name)
{
    for (const OptionRow &row : optionRows) {
        // Few options have an alias; the others hold null there, which strcmp must not be given.
        if (std::strcmp(name, row.name) == 0 || (row.alias && std::strcmp(name, row.alias) == 0))
            return &row;
    }
    return 0;
}

// Tells whether a list of names separated by single spaces holds this name as a whole word. The
// name must not be empty, as the search moves on by its length.
bool listHolds(const char *names, const char *name)
{
    const std::size_t length = std::strlen(name);
    // A hit may be only the beginning of a longer name, so the search goes on after each one.
    // Looking for "--fix" in "--fix-split --fix-link --bad" hits at 0 and 12, both followed by
    // '-', and ends with false.
    for (const char *at = names; (at = std::strstr(at, name)) != 0; at += length) {
        // The character before is read only when the hit is not at the very beginning, so nothing
        // ahead of the list is touched.
        const bool starts = at == names || at[-1] == ' ';
        if (starts && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

// Gives the commands that take all of the named options, by intersecting their rows. "--port
// --listen" gives serve alone; "--fix --bad" gives marc alone, since kbart takes --fix but not
// --bad.
CommandSet commandsOfOptions(const char *names)
{
    // Starts from every command and only narrows, so a name that has no row changes nothing: a
    // misspelt list would allow every command.
    CommandSet commands = everyCommand;
    for (const OptionRow &row : optionRows) {
        if (listHolds(names, row.name))
            commands &= row.commands;
    }
    return commands;
}

// Tells from the rules whether the other option is one of those the row's option needs. It is true
// for --bad with --fix, and for --column with either --csv or --tsv-in, though one of the two is
// enough. Needs can run both ways, as --csv in turn needs --column, so following them from option
// to option may lead in a circle.
bool needsOption(const OptionRow &row, const char *other)
{
    for (const OptionRule &rule : optionRules) {
        // Looks only at the names in the rule: an exception such as titleRows for --reasons is not
        // considered, so --reasons counts as needing --csv here even for title.
        if (rule.kind == OptionRule::NeedsOneOf && listHolds(rule.options, row.name)
            && listHolds(rule.others, other))
            return true;
    }
    return false;
}
