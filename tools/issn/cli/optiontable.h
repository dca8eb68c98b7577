// The command line's commands and options, each said once: its name, the
// value it takes, the commands it goes with, its help, how it is taken into
// the invocation and how issn serve's page offers it. The parser, the help
// texts, issn serve's runs and the page's controls read these tables, and a
// test holds the man page and the bash completion to them.
//
// A new option is a row of optionRows (optiontable.cpp): its name, its
// value's name and how it is taken (take) or what it sets (set), its
// commands, its entry in issn --help where every command takes it, and
// how issn serve's page offers it; where it goes with its commands only
// or with another option only, a rule of optionRules says so with the
// message. A new command is a CommandKind and a row of commandRows
// (options.cpp): its name, its summary and its help.
#ifndef ISSN_TOOL_OPTIONTABLE_H
#define ISSN_TOOL_OPTIONTABLE_H

#include "answer/answers.h"

#include <cstddef>

struct Invocation;
class QString;

// A set of commands: one bit for each CommandKind.
typedef unsigned CommandSet;
constexpr CommandSet commandBit(CommandKind command)
{
    return 1u << unsigned(command);
}
const CommandSet everyCommand = ~0u;

struct CommandRow
{
    const char *name; // "check", "from-ean", ...
    CommandKind kind;
    // What it answers, in 'issn --help': its lines apart by line breaks.
    const char *summary;
    // Whether this build has it (null: always), and what a build without it
    // lacks.
    bool (*built)();
    const char *lacking;
    QString (*help)(); // 'issn help COMMAND'
};
extern const CommandRow commandRows[];
extern const std::size_t commandRowCount;

// How issn serve's page offers an option for a run, if it does; the page
// shows its controls in this order, each kind in the table's order.
enum PageControl {
    PageDelimiter, // a choice of the delimiters the server offers
    PageEncoding, // a choice of the encodings the server offers
    PageTick, // a box to tick: the option, no value
    PageText, // a line of text to type: a column's name
    // Not a control: the server's own way of reading (issn serve --ocr),
    // given to every run whose command it goes with, and told on the page.
    ServerReading,
    NotOnPage
};

struct OptionRow
{
    const char *name; // "--fix", or "--" for the end of the options
    const char *alias; // a short name ("-q"), or null
    const char *valueName; // the value's name in the help ("OUT"), null for none
    CommandSet commands; // the commands it goes with
    // Its entry in 'issn --help', whole, its lines ended; null where only
    // its command's help tells of it.
    const char *help;
    // An option without a value: what it sets.
    void (*set)(Invocation *invocation);
    // An option with a value: takes it into the invocation; false, with
    // the error, for a value it does not take or none (value null).
    bool (*take)(const QString *value, const QString &name, Invocation *invocation, QString *error);
    // issn serve: how the page offers it for a run (/api/options), the
    // page's words for it, and whether it needs the server's register table.
    PageControl page;
    const char *pageLabel;
    bool needsTable;
};
extern const OptionRow optionRows[];
extern const std::size_t optionRowCount;

// The option named exactly so (a name or an alias), or null.
const OptionRow *optionNamed(const char *name);
// Whether the list of names, apart by blanks, holds this one.
bool listHolds(const char *names, const char *name);
// The commands that go with every option the names list (apart by blanks).
CommandSet commandsOfOptions(const char *names);

// The rules an invocation obeys once its arguments are read, in the order
// they are checked: an option that goes with some commands only, or with
// another option only, or not with another; or a check of its own (step).
struct OptionRule
{
    enum Kind { GoesWithItsCommands, NeedsOneOf, ExcludesEach, Step };
    Kind kind;
    const char *options; // the options it is about, apart by blanks
    const char *others; // NeedsOneOf and ExcludesEach: the other options
    const char *message; // the error where it is broken
    // Step: the check. NeedsOneOf: null, or the invocations it spares
    // (true for one the rule does not hold for; error null).
    bool (*step)(Invocation *invocation, QString *error);
};
extern const OptionRule optionRules[];
extern const std::size_t optionRuleCount;

// The options of the rules that need one of these options (--fix): those
// that go with it only.
bool needsOption(const OptionRow &row, const char *other);

#endif // ISSN_TOOL_OPTIONTABLE_H
