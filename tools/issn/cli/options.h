// The tool's command line: issn [OPTIONS] COMMAND [OPTIONS] [TEXT...]
#ifndef ISSN_TOOL_OPTIONS_H
#define ISSN_TOOL_OPTIONS_H

#include "answer/answertypes.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// One input as the command line names it: a text, standard input ("-"), or
// a file read line by line (--file FILE).
struct Input
{
    enum Kind { Text, StandardInput, File };
    Kind kind;
    QString value; // the text, or the file's name
};

// Lines longer than this (64 MiB) get an empty answer and a message.
const qint64 defaultMaxLineBytes = qint64(64) << 20;
// The longest --max-line: a line is held twice, as bytes and as UTF-16 text,
// and a QString holds fewer than 2^30 characters; a 32-bit process has room
// for far less.
const qint64 largestMaxLineBytes = sizeof(void *) > 4 ? qint64(1) << 29 : qint64(256) << 20;

struct Invocation
{
    Invocation()
        : command(FixCommand)
        , hasCommand(false)
        , help(false)
        , version(false)
        , tsv(false)
        , quiet(false)
    {
    }
    CommandKind command;
    bool hasCommand;
    // The options given, by their names in the option table.
    QStringList optionsGiven;
    bool help; // for the command when one is given, else for the program
    bool version;
    bool tsv;
    bool quiet;
    QString pluginPath; // null: the tool's own plug-in
    OutputSettings output;
    QList<Input> inputs; // none: read standard input
    qint64 maxLineBytes = defaultMaxLineBytes; // a longer line gets no answer
    // Records instead of lines: --csv or --tsv-in, answering --column.
    enum Format { Lines, CSVRecords, TSVRecords } format = Lines;
    // The columns to answer, in the order given: a header's name, or a
    // number from 1; each gets new columns of its own.
    QStringList columns;
    // --name: what the new columns of each column are named after
    // (NAME_fix, NAME_outcome), in the order of the columns; the column's
    // header name where none is given.
    QStringList names;
    bool reasons = false; // --reasons: NAME_reason and NAME_candidates too
    // --encoding: the records' encoding (read as UTF-8 and written back in
    // it); empty for UTF-8, or UTF-16 told by its byte order mark.
    QString encoding;
    char delimiter = 0; // --delimiter; 0: ',' for --csv, a tab for --tsv-in
    bool noHeader = false;
    // --no-quotes: a quote in a record is data, fields split at every
    // delimiter.
    bool noQuotes = false;
    // marc: "iso2709", "marcxml", or empty to tell from the input.
    QString marcFormat;
    bool onlyProblems = false;
    // marc --fix OUT: the records written back mended; --bad FILE takes those
    // not read whole; --fix-complete and --fix-correct allow those answers;
    // --fix-split writes each of several ISSNs in an 022 $a in an 022 of its
    // own; --fix-link adds a missing 022 $l from the register's table.
    QString fixPath;
    QString badPath;
    bool fixComplete = false;
    bool fixCorrect = false;
    bool fixSplit = false;
    bool fixLink = false;
    // The register's ISSN-L table: --table, else $ISSN_L_TABLE, else the
    // default place; null for none.
    QString tablePath;
    bool tableGiven = false; // named by --table or $ISSN_L_TABLE: it must load
    // title: --titles, the title lists matched in; --title-column and
    // --issn-column, their columns where not found by their usual names.
    QStringList titleSources;
    QString titleColumn;
    QStringList issnColumns;
    // serve: where it listens; port 0 for one the system chooses.
    QString listenAddress = QString::fromLatin1("127.0.0.1");
    int port = 8765;
};

// The default place of the register's table: issnltables.zip, or a
// *ISSN-to-ISSN-L*.txt, in $XDG_DATA_HOME/issn/ (~/.local/share/issn/);
// null when there is none.
QString defaultTablePath();
// That place: $XDG_DATA_HOME/issn/ (~/.local/share/issn/).
QString defaultTableFolder();

// Whether this build reads MARC records (it was built with YAZ).
bool haveMarc();
// Whether this build has issn title (it was built with ICU and SQLite).
bool haveTitle();
// Whether this build has issn serve (it was built with cpp-httplib).
bool haveServe();

// False, with a one-line reason, when the arguments (without the program
// name) do not make a valid invocation.
bool parseInvocation(const QStringList &arguments, Invocation *invocation, QString *error);

// The command's name on the command line: "check", "from-ean", ...
const char *commandName(CommandKind command);

QString programHelp();
QString commandHelp(CommandKind command);

// The delimiter of --csv, --tsv-in and --delimiter.
char recordDelimiter(const Invocation &invocation);

#endif // ISSN_TOOL_OPTIONS_H
