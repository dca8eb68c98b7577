#include "issnvalidator.h"

#include "issnrules.h"
#include "qtcompat.h"

#include <typeinfo>

// The ISSN operations form a chain: strip feeds checksum and isValid, those
// feed validate, which feeds mayType; convert builds on canConvert, strip and
// isValid. A subclass may override any link, so for a subclass each
// operation calls the others through the interface and its overrides are
// honoured; checksum, which is not part of the interface, is called
// directly. The validator itself overrides nothing, and its answers are those
// of ISSNRules, which follow the same chain in one pass over the text
// without building the strings in between.

using namespace ISSNRules;

namespace {

bool overridesNothing(const ISSNValidator &validator)
{
    return typeid(validator) == typeid(ISSNValidator);
}

} // namespace

ISSNValidator::ISSNValidator() { }

ISSNValidator::~ISSNValidator() { }

QString ISSNValidator::type() const
{
    // A string of its own, not one of static storage: a host may keep it
    // after the library is unloaded, when the library's data are gone.
    return QString::fromLatin1("ISSN");
}

QString ISSNValidator::description() const
{
    return tr("ISSN - International Standard Serial Number is used to identify Magazines. "
              "But not a special issue of the identified magazin. For example: ALL Newsweek "
              "magazines are identified by 0028-9604. Regardless whether they are published "
              "in May 2009 or in December 1993.");
}

bool ISSNValidator::canConvert(QString target) const
{
    return isEANTarget(target);
}

QString ISSNValidator::convert(QString number, QString target) const
{
    if (overridesNothing(*this))
        return isEANTarget(target) ? convertToEAN(number) : QString();
    if (!canConvert(target))
        return QString();
    number = strip(number);
    if (!isValid(number))
        return QString();
    // "977", the body (all but the check character), "00". The body is
    // taken as isValid let it through, whatever its length.
    return QLatin1String("977") + number.left(qMax(number.size() - 1, 0)) + QLatin1String("00");
}

bool ISSNValidator::isValid(QString text) const
{
    if (overridesNothing(*this))
        return ISSNRules::isValid(text);
    // Apart from separators, only what strip keeps is allowed.
    const QString compact = withoutSeparators(text);
    if (strip(compact) != compact)
        return false;
    if (compact.size() != ISSNLength || !isASCIIBody(compact.constData()))
        return false;
    const QString check = checksum(compact);
    return check.size() == 1 && matchesCheck(compact.at(BodyLength), check.at(0));
}

QString ISSNValidator::validate(QString text) const
{
    if (overridesNothing(*this))
        return ISSNRules::validate(text);
    QString s = strip(text);
    if (isValid(s))
        return s;
    if (s.size() != BodyLength && s.size() != ISSNLength)
        return QString();
    // An eighth character is taken to be a wrong check character.
    s.truncate(BodyLength);
    s += checksum(s);
    return isValid(s) ? s : QString();
}

bool ISSNValidator::isType(QString text) const
{
    if (overridesNothing(*this))
        return ISSNRules::isValid(text);
    return isValid(text);
}

bool ISSNValidator::mayType(QString text) const
{
    if (overridesNothing(*this))
        return ISSNRules::mayType(text);
    const QString s = strip(text);
    if (isValid(s))
        return true;
    if (s.size() < ISSNLength)
        return true;
    return isValid(validate(s));
}

QString ISSNValidator::strip(QString text) const
{
    // Trimming first, as the rule is usually written, changes nothing: white
    // space is never kept.
    return ISSNRules::strip(text);
}

QStringList ISSNValidator::commonPrefixes(QStringList numbers) const
{
    Q_UNUSED(numbers);
    return QStringList();
}

QStringList ISSNValidator::dadMaxPrefixes(QString number) const
{
    Q_UNUSED(number);
    return QStringList();
}

bool ISSNValidator::operator==(const DADValidatorPlugin &other) const
{
    return type() == other.type();
}

bool ISSNValidator::operator!=(const DADValidatorPlugin &other) const
{
    return !(*this == other);
}

QString ISSNValidator::checksum(QString text) const
{
    const QString s = strip(text);
    if (s.size() != BodyLength && s.size() != ISSNLength)
        return QString();
    return QString(checkCharacter(s.constData()));
}

ISSN_EXPORT_PLUGIN(issnvalidator, ISSNValidator)
