/*
 * Turns the argument list into an Invocation and holds the help texts. parseInvocation() goes
 * through the arguments once, from left to right, storing what each one says, and only then checks
 * which options go together, so that options may stand before or after the command. One table ties
 * command words to their kinds for parsing and for commandName(). The help texts are written out
 * by hand and have to be kept in step with the table and the option checks.
 */
#include "options.h"

#include "ean13.h"

namespace {

struct CommandName
{
    const char *name;
    CommandKind kind;
};

// Searched by word in commandByName() and by kind in commandName(). The word "help" is not here,
// as it is no CommandKind: parseInvocation() takes it before it looks in this table.
const CommandName commandNames[] = {
    { "check", CheckCommand },
    { "fix", FixCommand },
    { "may", MayCommand },
    { "strip", StripCommand },
    { "ean", EanCommand },
    { "from-ean", FromEanCommand },
    { "info", InfoCommand },
};

// Compares the whole word, case included, so "Fix" or "chec" is unknown. *kind is left as it was
// when nothing matches.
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
    // The '=' form is tried first and may give an empty value: "--plugin=" returns true with an
    // empty string, so callers check the value themselves. Only the first '=' separates, and
    // "--plugin=a=b" gives "a=b".
    const QString &argument = arguments.at(*i);
    if (argument.size() > name.size() && argument.startsWith(name + QLatin1Char('='))) {
        *value = argument.mid(name.size() + 1);
        return true;
    }
    // The next argument is the value whatever it looks like: in "--plugin --tsv" the path is
    // "--tsv". Moving *i on keeps the caller's loop from reading the value a second time as a text
    // or option.
    if (*i + 1 >= arguments.size())
        return false;
    *value = arguments.at(++*i);
    return true;
}

} // namespace

// The reverse of commandByName(), by a search through the same table. The result points to a
// string literal, so it stays valid and is not to be freed; a kind without a row gives an empty
// string, not null.
const char *commandName(CommandKind command)
{
    for (size_t i = 0; i < sizeof(commandNames) / sizeof(commandNames[0]); ++i) {
        if (commandNames[i].kind == command)
            return commandNames[i].name;
    }
    return "";
}

// Stops at the first argument it cannot take. What earlier arguments stored in *invocation stays
// there, so after false only *error is of use.
bool parseInvocation(const QStringList &arguments, Invocation *invocation, QString *error)
{
    bool onlyTexts = false;
    // Kept apart from the value, so that "--variant 00" counts as given and is refused with other
    // commands just as "--variant 05" is.
    bool variantGiven = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" is no option but an ordinary word. After "--" nothing is an option, not even
        // a second "--", which then becomes a text.
        const bool isOption
            = !onlyTexts && argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
        if (!isOption) {
            // The first word that is no option must be the command, and later ones are texts.
            // After "--" a word is a text even without a command: "-- fix" stores "fix" as a text
            // and ends in "no command given".
            if (!invocation->hasCommand && !onlyTexts) {
                // Only before the command is "help" special. It leaves hasCommand false, so in
                // "help fix" the next word is still read as the command to explain, while in "fix
                // help" the word is a text to fix.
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
            invocation->texts << argument;
            continue;
        }
        // The part before the first '=', or the whole argument without one. Only options that take
        // a value are compared by name; the others are compared whole, so "--tsv=1" ends as an
        // unknown option.
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        if (argument == QLatin1String("--")) {
            onlyTexts = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            invocation->help = true;
        } else if (argument == QLatin1String("--version")) {
            invocation->version = true;
        } else if (argument == QLatin1String("--tsv")) {
            invocation->tsv = true;
        } else if (argument == QLatin1String("--compact")) {
            invocation->output.compact = true;
        } else if (argument == QLatin1String("-q") || argument == QLatin1String("--quiet")) {
            invocation->quiet = true;
        } else if (argument == QLatin1String("--prefix-only")) {
            invocation->output.prefixOnly = true;
        } else if (argument == QLatin1String("--no-correct")) {
            invocation->output.noCorrect = true;
        } else if (name == QLatin1String("--plugin")) {
            // optionValue() may move i on to the value, and the loop then goes on after it.
            if (!optionValue(arguments, &i, name, &invocation->pluginPath)
                || invocation->pluginPath.isEmpty()) {
                *error = QString::fromLatin1("--plugin needs the path of a plug-in file");
                return false;
            }
        } else if (name == QLatin1String("--variant")) {
            QString variant;
            // Read into a local first, so that a value isVariant() refuses never reaches the
            // output settings.
            if (!optionValue(arguments, &i, name, &variant) || !Ean13::isVariant(variant)) {
                *error = QString::fromLatin1("--variant needs two digits, 00 to 99");
                return false;
            }
            invocation->output.variant = variant;
            variantGiven = true;
        } else {
            *error = QString::fromLatin1("unknown option '%1'").arg(argument);
            return false;
        }
    }
    // Before the checks below, since "--version" or "--help" needs no command and its other
    // options do not matter. Errors found in the loop still win: "--help --nosuch" fails.
    if (invocation->help || invocation->version)
        return true;
    if (!invocation->hasCommand) {
        *error = QString::fromLatin1("no command given");
        return false;
    }
    const bool ean = invocation->command == EanCommand;
    // Refused rather than ignored, so that a user does not take the output for what the option
    // promised. This comes before the check of the two options against each other: with fix and
    // both given, the message is about the command.
    if ((variantGiven || invocation->output.prefixOnly) && !ean) {
        *error = QString::fromLatin1("--variant and --prefix-only go with the ean command");
        return false;
    }
    if (invocation->output.noCorrect && invocation->command != FixCommand) {
        *error = QString::fromLatin1("--no-correct goes with the fix command");
        return false;
    }
    // The variant stands in the digits and the check digit follows from it, whereas --prefix-only
    // passes on twelve digits as they come, so the two cannot both be obeyed.
    if (variantGiven && invocation->output.prefixOnly) {
        *error = QString::fromLatin1("--prefix-only prints the plug-in's answer as it is; it "
                                     "takes no --variant");
        return false;
    }
    // Texts are refused here because info asks nothing about a text; the other commands take any
    // number, and none means standard input.
    if (invocation->command == InfoCommand && !invocation->texts.isEmpty()) {
        *error = QString::fromLatin1("info takes no texts");
        return false;
    }
    return true;
}

// One literal, joined from its lines by the compiler. fromLatin1() makes one character of each
// byte, so text added here must stay within Latin-1. A new command or option needs its line here,
// as nothing is generated from the table.
QString programHelp()
{
    return QString::fromLatin1(
        "Usage: issn [OPTIONS] COMMAND [TEXT...]\n"
        "Answers questions about ISSNs (International Standard Serial Numbers) with a\n"
        "validator plug-in. Each TEXT is one input; without any, standard input is read\n"
        "one line at a time, and one line is written for every line read.\n"
        "\n"
        "Commands:\n"
        "  check      is the text a valid ISSN? (valid/invalid)\n"
        "  fix        the valid ISSN the text makes, check character completed or corrected\n"
        "  may        may the text be, or still become, an ISSN? (yes/no)\n"
        "  strip      the text reduced to ISSN characters (digits and X)\n"
        "  ean        the EAN-13 bar code number of a valid ISSN\n"
        "  from-ean   the ISSN inside an EAN-13 beginning 977\n"
        "  info       which plug-in answers, and what it says about itself\n"
        "  help       this text, or 'issn help COMMAND' for one command\n"
        "\n"
        "Options:\n"
        "  --plugin PATH  use the validator plug-in in PATH instead of the built-in one\n"
        "  --compact      print ISSNs as the plug-in gives them (00289604), not 0028-9604\n"
        "  --tsv          print 'input<TAB>result' on every line\n"
        "  -q, --quiet    no summary or progress on standard error\n"
        "  -h, --help     help; with a command, help for that command\n"
        "  --version      the program's version\n"
        "  --             every argument after this is a text, even one starting with '-'\n"
        "\n"
        "Exit status: 0 when every input had an answer (valid, fixed, converted), 1 when\n"
        "some did not, 2 on a usage error, a plug-in that cannot be used, or an input or\n"
        "output error.\n"
        "\n"
        "Examples:\n"
        "  issn fix \"ISSN 0028-960\"           prints 0028-9604\n"
        "  issn check 0028-9604 0028-9605     prints valid, then invalid\n"
        "  issn fix < journals.txt > fixed.txt\n"
        "  issn --tsv check < journals.txt | grep invalid\n");
}

// Each case returns its own text. There is no default label, so compilers that warn of enumerators
// missing from a switch can point to a command without help.
QString commandHelp(CommandKind command)
{
    switch (command) {
    case CheckCommand:
        return QString::fromLatin1(
            "Usage: issn check [TEXT...]\n"
            "Prints 'valid' for a text that is exactly one valid ISSN, allowing hyphens and\n"
            "white space and nothing else, and 'invalid' for anything else.\n"
            "Examples:\n"
            "  issn check 0028-9604        valid\n"
            "  issn check \"ISSN 0028-9604\" invalid (letters)\n"
            "  issn check 2434-561x        valid\n");
    // The examples follow from the check character's rule, weights 8 to 2 modulo 11: for 0028-960
    // the sum is 12+40+36+18 = 106, 7 over a multiple of 11, and 11-7 gives 4. For 2434-561 the
    // sum is 122, 1 over, and 10 is written X.
    case FixCommand:
        return QString::fromLatin1(
            "Usage: issn fix [--compact] [--no-correct] [TEXT...]\n"
            "Prints the valid ISSN a text makes: text around the number is dropped, a\n"
            "missing check character is supplied and a wrong one replaced. An empty line\n"
            "when no ISSN can be made. Each input has one outcome, counted in the summary\n"
            "and given in a third column with --tsv:\n"
            "  valid      the text is a valid ISSN as it stands\n"
            "  cleaned    a valid ISSN once other text is dropped\n"
            "  completed  the missing check character supplied\n"
            "  corrected  a wrong check character replaced: the result may name another\n"
            "             serial (a text given as an argument says so on standard error)\n"
            "  none       no ISSN can be made\n"
            "  --no-correct   no answer (outcome none) where the check character would\n"
            "                 be replaced\n"
            "Examples:\n"
            "  issn fix \"ISSN 0028-960\"     0028-9604 (completed)\n"
            "  issn fix 0028-9605           0028-9604 (corrected)\n"
            "  issn --compact fix 2434561   2434561X\n"
            "  issn fix < in.txt > out.txt  one output line for every input line\n");
    // The second example has nine ISSN characters, one more than an ISSN can hold, so no further
    // typing can make it one.
    case MayCommand:
        return QString::fromLatin1(
            "Usage: issn may [TEXT...]\n"
            "Prints 'yes' for a text that is an ISSN or may still become one as it is\n"
            "typed (fewer than eight ISSN characters, or eight that can be corrected), and\n"
            "'no' otherwise.\n"
            "Examples:\n"
            "  issn may 0028      yes\n"
            "  issn may 0028-96041 no\n");
    // The example shows that strip does not judge: the x stays although the digits 0317847 (sum
    // 120) would call for 1.
    case StripCommand:
        return QString::fromLatin1(
            "Usage: issn strip [TEXT...]\n"
            "Prints the text reduced to the characters ISSNs are written with: decimal\n"
            "digits, X and x.\n"
            "Example:\n"
            "  issn strip \"ISSN 0317-847x\"   0317847x\n");
    // The check digit weighs the twelve digits 1 and 3 in turn: 977002896000 sums to 84, so 6
    // completes it to 90. With variant 05 the last digit adds 15, the sum is 99 and the check
    // digit 1.
    case EanCommand:
        return QString::fromLatin1(
            "Usage: issn ean [--variant NN | --prefix-only] [TEXT...]\n"
            "Prints the EAN-13 of a valid ISSN: 977, the seven body digits, the sequence\n"
            "variant (00 unless --variant NN) and the GS1 check digit. An invalid ISSN gives\n"
            "an empty line; a wrong check character is not corrected here (use fix first).\n"
            "  --variant NN    two digits in place of 00 (issue variants of a serial)\n"
            "  --prefix-only   the plug-in's twelve digits as they come, no check digit\n"
            "Examples:\n"
            "  issn ean 0028-9604                 9770028960006\n"
            "  issn ean --variant 05 0028-9604    9770028960051\n"
            "  issn ean --prefix-only 0028-9604   977002896000\n");
    // The EAN-13 does not carry the ISSN's own check character: 9770028960006 holds the body
    // 0028960, and the 4 has to be worked out again.
    case FromEanCommand:
        return QString::fromLatin1(
            "Usage: issn from-ean [--compact] [TEXT...]\n"
            "Prints the ISSN inside an EAN-13 that begins 977 and has a correct check\n"
            "digit. A 2- or 5-digit add-on after a blank or hyphen is accepted and ignored.\n"
            "Examples:\n"
            "  issn from-ean 9770028960006      0028-9604\n"
            "  issn from-ean \"9770028960006 12\" 0028-9604\n");
    case InfoCommand:
        return QString::fromLatin1(
            "Usage: issn info [--plugin PATH]\n"
            "Prints the plug-in's file, its kind (type), its description and the metadata\n"
            "Qt's plug-in loader reads from it.\n");
    }
    // Reached only by a value that none of the cases names.
    return programHelp();
}
