// Why a text is not a valid ISSN, in words, told from the plug-in's answers
// and the text itself: the tool knows no ISSN rule of its own.
#ifndef ISSN_TOOL_EXPLANATION_H
#define ISSN_TOOL_EXPLANATION_H

#include <dadvalidatorplugin.h>

#include <QtCore/QString>

// "valid", or the reasons, separated by "; ": a wrong check character (which,
// and the expected one), a missing check character, too few or too many
// digits (how many), an X inside the body, characters an ISSN cannot carry
// (which, and where), digits of another script.
QString explanation(const DADValidatorPlugin &validator, const QString &text);

#endif // ISSN_TOOL_EXPLANATION_H
