// What each subcommand of the tool answers for one input line, using only
// the validator interface: all ISSN knowledge stays in the plug-in.
#ifndef ISSN_TOOL_COMMANDS_H
#define ISSN_TOOL_COMMANDS_H

#include <dadvalidatorplugin.h>

#include <QtCore/QString>

enum CommandKind {
    CheckCommand,
    FixCommand,
    MayCommand,
    StripCommand,
    EanCommand,
    FromEanCommand,
    InfoCommand
};

struct OutputSettings
{
    OutputSettings()
        : compact(false)
        , prefixOnly(false)
        , eanTarget(QString::fromLatin1("EAN"))
    {
    }
    bool compact; // the plug-in's own form of an ISSN, not 0028-9604
    bool prefixOnly; // ean: the plug-in's twelve characters, no check digit
    QString variant; // ean: two digits in place of "00", or null
    QString eanTarget; // made once, not for every line
};

// How one input fared: already right, made right, or without an answer.
enum Outcome { Valid, Fixed, NoResult };

struct Answer
{
    Answer(const QString &t, Outcome o)
        : text(t)
        , outcome(o)
    {
    }
    QString text;
    Outcome outcome;
};

Answer answer(CommandKind command, const DADValidatorPlugin &validator,
    const OutputSettings &settings, const QString &input);

// An ISSN as people write it: a hyphen after the fourth character and an
// upper-case X. Texts of any other length are left as they are.
QString printedIssn(const QString &issn);

#endif // ISSN_TOOL_COMMANDS_H
