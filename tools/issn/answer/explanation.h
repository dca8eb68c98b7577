// Why a text is not a valid ISSN, in words. Whether it is valid, which
// characters count, which separators an ISSN may carry and what its check
// character is are the plug-in's answers (isValid, strip, validate); to word
// its reasons the explanation knows the shape every ISSN has besides: eight
// characters, an X only in the last place.
#ifndef ISSN_TOOL_EXPLANATION_H
#define ISSN_TOOL_EXPLANATION_H

#include "answer/pluginanswers.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QString>

// "valid", or the reasons, separated by "; ": a wrong check character (which,
// and the expected one), a missing check character, too few or too many
// digits (how many), an X inside the body, characters an ISSN cannot carry
// (which, and where), digits of another script.
QString explanation(const DADValidatorPlugin &validator, const QString &text);

// The same, for many texts: the plug-in's answers about single ASCII
// characters are asked once and kept, the answers the fix step asked
// already are read again, and the reasons are written without
// QString::arg, which parses its pattern for every reason.
class Explainer
{
public:
    explicit Explainer(const DADValidatorPlugin &validator);
    QString explain(const QString &text) const;
    // The same, reading what the plug-in was already asked about the text.
    QString explain(PluginAnswers &asked) const;

private:
    enum Kind : unsigned char { Unknown, Kept, Carried, Neither };
    Kind kind(QChar c) const;

    const DADValidatorPlugin &m_validator;
    mutable unsigned char m_known[128] = {};
};

#endif // ISSN_TOOL_EXPLANATION_H
