// A QValidator for a QLineEdit in which people type an ISSN, answering with
// the ISSN validator plug-in: Acceptable when the text is a valid ISSN,
// Intermediate while it may still become one (so the keystroke is taken),
// Invalid otherwise (so it is refused); fixup makes the valid ISSN the text
// stands for, in its printed form 0028-9604.
#ifndef ISSNLINEEDITVALIDATOR_H
#define ISSNLINEEDITVALIDATOR_H

#include <QtGui/QValidator>

class DADValidatorPlugin;

class ISSNLineEditValidator : public QValidator
{
public:
    // issn must outlive the validator.
    explicit ISSNLineEditValidator(const DADValidatorPlugin *issn, QObject *parent = nullptr);

    State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;

private:
    const DADValidatorPlugin *m_issn;
};

#endif // ISSNLINEEDITVALIDATOR_H
