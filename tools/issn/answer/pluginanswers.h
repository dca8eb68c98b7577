// What the plug-in answers for one text, isValid and validate asked at most
// once: the fix step's outcome and the explanation's reasons are read off
// the same answers. The plug-in keeps no state, so an answer once given
// stands.
#ifndef ISSN_TOOL_PLUGINANSWERS_H
#define ISSN_TOOL_PLUGINANSWERS_H

#include <dadvalidatorplugin.h>

#include <QtCore/QString>

class PluginAnswers
{
public:
    PluginAnswers(const DADValidatorPlugin &validator, const QString &text)
        : m_validator(validator)
        , m_text(text)
    {
    }
    // The plug-in's isValid() for text already asked.
    PluginAnswers(const DADValidatorPlugin &validator, const QString &text, bool valid)
        : m_validator(validator)
        , m_text(text)
        , m_asked(AskedIsValid)
        , m_valid(valid)
    {
    }

    const DADValidatorPlugin &validator() const { return m_validator; }
    const QString &text() const { return m_text; }

    bool isValid()
    {
        if (!(m_asked & AskedIsValid)) {
            m_valid = m_validator.isValid(m_text);
            m_asked |= AskedIsValid;
        }
        return m_valid;
    }

    // The stripped form, and where possible completed or corrected; null
    // when none can be made.
    const QString &validated()
    {
        if (!(m_asked & AskedValidate)) {
            m_validated = m_validator.validate(m_text);
            m_asked |= AskedValidate;
        }
        return m_validated;
    }

    // The text stripped to ISSN characters. Not kept, which every answer
    // would pay for: asked once by the explanation, and by fix only of a
    // number in digits of another script.
    QString stripped() const { return m_validator.strip(m_text); }

private:
    enum { AskedIsValid = 1, AskedValidate = 2 };
    const DADValidatorPlugin &m_validator;
    const QString &m_text;
    unsigned m_asked = 0;
    bool m_valid = false;
    QString m_validated;
};

#endif // ISSN_TOOL_PLUGINANSWERS_H
