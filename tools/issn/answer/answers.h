// The answer step: what each command of the tool answers for one text, with
// its outcome (and, where the command gives one, the reason), asked of the
// plug-in through the validator interface. Every reader's texts come here;
// every writer writes what comes out.
#ifndef ISSN_TOOL_ANSWERS_H
#define ISSN_TOOL_ANSWERS_H

#include "answer/answertypes.h"
#include "answer/explanation.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QList>
#include <QtCore/QString>

#include <string>
#include <vector>

// explainer words the reasons of explain.
Answer answer(CommandKind command, const DADValidatorPlugin &validator, const Explainer &explainer,
    const OutputSettings &settings, const QString &input);

// Why fix's answer for text is not text as written: the answer's own reason
// where it gives one, else explain's words; empty for a text valid as
// written.
QString fixReason(const Answer &answer, const Explainer &explainer, const QString &text);

// Whether c is a mark of ISBD punctuation (; : = . /), which is written
// after a space.
bool isIsbdMark(char c);
// The ISBD punctuation that ends the value (" ;", " :", " =", " .", " /"),
// or an empty string.
QString isbdPunctuation(const QString &value);
// The same of a value's UTF-8 bytes.
std::string isbdPunctuationOf(const std::string &value);

// Where the qualifier after a number begins in a value as written
// ("0028-9604 (Print)": at the space before the parenthesis), or npos:
// words in parentheses at the end, no digit among them, ISBD punctuation
// after them allowed.
std::size_t qualifierAt(const std::string &value);

// What a field that carries an ISSN says of the number it holds (MARC's
// marc/issnsubfields.h knows it of each subfield).
struct FieldMeaning
{
    // For a field of numbers known to be wrong or cancelled ($y, $z, $m):
    // the words saying so ("cancelled ISSN (022 $z)"); else null.
    const char *knownWrong = 0;
    bool decidesStatus = true; // a problem in it makes the exit status 1
};

// A MARC subfield that carries an ISSN: fix's answer and explain's reason,
// with what the subfield's meaning adds (a number known to be wrong is a
// problem only when it is no ISSN at all) and whether it decides the exit
// status. explainer words the reasons (and keeps what it asked of the
// plug-in).
Answer answerSubfield(const DADValidatorPlugin &validator, const OutputSettings &settings,
    const Explainer &explainer, const FieldMeaning &meaning, const QString &value);

// Every number written in running text as an ISSN is, with the plug-in's
// answer, and those the text says are something else (answer/issnfinder.h).
QList<FoundNumber> foundNumbers(
    const DADValidatorPlugin &validator, const OutputSettings &settings, const QString &text);

// The valid ISSN whose body (the seven digits before the check character)
// is body, its check character the plug-in's, printed as settings say.
QString issnOfBody(const DADValidatorPlugin &validator, int body, const OutputSettings &settings);

#endif // ISSN_TOOL_ANSWERS_H
