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
    return m_issn->mayType(input) ? Intermediate : Invalid;
}

void ISSNLineEditValidator::fixup(QString &input) const
{
    const QString issn = m_issn->validate(input);
    if (issn.isNull())
        return; // nothing to make of it: the text stays as typed
    input = issn.left(4).toUpper() + QLatin1Char('-') + issn.mid(4).toUpper();
}
