#include "issnlineeditvalidator.h"

#include <dadvalidatorplugin.h>

ISSNLineEditValidator::ISSNLineEditValidator(const DADValidatorPlugin *issn, QObject *parent)
    : QValidator(parent)
    , m_issn(issn)
{
}

QValidator::State ISSNLineEditValidator::validate(QString &input, int &position) const
{
    Q_UNUSED(position);
    if (m_issn->isValid(input))
        return Acceptable;
    // mayType takes any text while fewer than eight ISSN characters are in
    // it, letters included: a character that strip drops and that is no
    // separator an ISSN may carry (asked between the halves of a valid one)
    // is refused here.
    for (int i = 0; i < input.size(); ++i) {
        const QString c(input.at(i));
        if (m_issn->strip(c).isEmpty()
            && !m_issn->isValid(QLatin1String("0028") + c + QLatin1String("9604")))
            return Invalid;
    }
    return m_issn->mayType(input) ? Intermediate : Invalid;
}

void ISSNLineEditValidator::fixup(QString &input) const
{
    const QString issn = m_issn->validate(input);
    if (issn.isNull())
        return; // nothing to make of it: the text stays as typed
    input = issn.left(4).toUpper() + QLatin1Char('-') + issn.mid(4).toUpper();
}
