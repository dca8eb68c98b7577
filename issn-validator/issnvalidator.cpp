#include "issnvalidator.h"

#include "issnrules.h"
#include "qtcompat.h"

#include <utility>

// The operations build on one another (strip, then isValid, then validate and
// mayType) and call each other through the interface, so that a subclass
// overriding one of them is honoured by all the others. checksum, which is not
// part of the interface, is called directly.

using namespace IssnRules;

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
    return target == QLatin1String("EAN");
}

QString ISSNValidator::convert(QString number, QString target) const
{
    if (!canConvert(std::move(target)))
        return QString();
    number = strip(std::move(number));
    if (!isValid(number))
        return QString();

    // "977" (EAN-13 prefix of serials), the seven body digits, "00" (no
    // sequence variant). The EAN check digit is left to the caller.
    // Sized from the number itself, which a subclass's isValid may let
    // through at another length than eight.
    const int bodyLength = qMax(number.size() - 1, 0);
    QString ean(bodyLength + 5, Qt::Uninitialized);
    QChar *out = ean.data();
    *out++ = QLatin1Char('9');
    *out++ = QLatin1Char('7');
    *out++ = QLatin1Char('7');
    const QChar *body = number.constData();
    for (int i = 0; i < bodyLength; ++i)
        *out++ = body[i];
    *out++ = QLatin1Char('0');
    *out = QLatin1Char('0');
    return ean;
}

bool ISSNValidator::isValid(QString text) const
{
    // Only eight characters besides separators can be an ISSN, whatever strip
    // says of them: answer everything else before building any string.
    QString compact = eightWithoutSeparators(std::move(text));
    if (compact.isNull())
        return false;
    // Anything left besides digits and X is a character an ISSN cannot carry.
    // (strip hands back the very same string when it drops nothing, which
    // spares comparing the characters.)
    const QString stripped = strip(compact);
    const bool same = stripped.size() == compact.size()
        && (stripped.constData() == compact.constData() || stripped == compact);
    if (!same)
        return false;
    // An ISSN is ASCII: digits of other scripts and an X in the body fail here.
    if (!hasAsciiIssnShape(compact))
        return false;
    const QChar last = compact.at(BodyLength);
    const QString check = checksum(std::move(compact));
    if (check.size() != 1)
        return false;
    const QChar expected = check.at(0);
    return expected == last || (expected == QLatin1Char('X') && last == QLatin1Char('x'));
}

QString ISSNValidator::validate(QString text) const
{
    QString s = strip(std::move(text));
    if (isValid(s))
        return s;
    if (s.size() != BodyLength && s.size() != IssnLength)
        return QString();

    // The seven body characters followed by their check character; an eighth
    // character already present is taken to be a wrong check character.
    const QString check = checksum(s);
    if (check.size() != 1)
        return QString();
    s.resize(BodyLength);
    s += check.at(0);
    if (isValid(s))
        return s;
    return QString();
}

bool ISSNValidator::isType(QString text) const
{
    return isValid(std::move(text));
}

bool ISSNValidator::mayType(QString text) const
{
    QString s = strip(std::move(text));
    if (isValid(s))
        return true;
    if (s.size() < IssnLength)
        return true;
    return isValid(validate(std::move(s)));
}

QString ISSNValidator::strip(QString text) const
{
    // Trimming first, as a reader of the rule would expect, changes nothing:
    // white space is never kept.
    return keepIssnCharacters(std::move(text));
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
    const QString s = strip(std::move(text));
    if (s.size() != BodyLength && s.size() != IssnLength)
        return QString();
    return checkCharacterString(checkCharacter(s.constData()));
}

ISSN_EXPORT_PLUGIN(issnvalidator, ISSNValidator)
