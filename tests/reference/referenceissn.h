// The ISSN rules transcribed literally onto QRegExp, step by step, as the
// reference the plug-in's hand-written character loops are compared with.
// Slow on purpose: clarity over speed. Two deliberate departures from a naive
// reading, shared with the plug-in: a body character counts at its decimal
// value in any script, and a valid ISSN consists of ASCII characters only.
#ifndef REFERENCEISSN_H
#define REFERENCEISSN_H

#include <qtcompat.h>

#include <QRegExp>
#include <QtCore/QString>

namespace ReferenceIssn {

inline QString removeMatches(const QString &text, const QRegExp &pattern)
{
    return ISSN_REMOVE_MATCHES(text, pattern);
}

// The rules' patterns, each compiled once (the tests run them on one thread).
inline const QRegExp &notAnIssnCharacter()
{
    static const QRegExp pattern(QString::fromLatin1("[^\\dXx]"));
    return pattern;
}

inline const QRegExp &hyphenOrSpace()
{
    static const QRegExp pattern(QString::fromLatin1("[\\-\\s]"));
    return pattern;
}

inline const QRegExp &asciiIssn()
{
    static const QRegExp pattern(QString::fromLatin1("[0-9]{7}[0-9Xx]"));
    return pattern;
}

inline QString strip(QString text)
{
    text = text.trimmed();
    return removeMatches(text, notAnIssnCharacter());
}

inline QString checksum(QString text)
{
    text = strip(text);
    if (text.size() == 8)
        text = text.left(7);
    if (text.size() != 7)
        return QString();
    int sum = 0;
    for (int p = 0; p < 7; ++p) {
        const QChar c = text.at(p);
        sum += (8 - p) * (c.isDigit() ? c.digitValue() : 0);
    }
    const int r = sum % 11;
    if (r == 0)
        return QString::fromLatin1("0");
    if (r == 1)
        return QString::fromLatin1("X");
    return QString::number(11 - r);
}

inline bool isValid(QString text)
{
    text = removeMatches(text, hyphenOrSpace());
    if (text != strip(text))
        return false;
    if (text.size() != 8)
        return false;
    if (text.left(7).toUpper().contains(QLatin1Char('X')))
        return false;
    if (!asciiIssn().exactMatch(text))
        return false;
    return checksum(text).toUpper() == text.right(1).toUpper();
}

inline QString validate(QString text)
{
    QString s = strip(text);
    if (isValid(s))
        return s;
    if (s.size() != 7 && s.size() != 8)
        return QString();
    if (s.size() == 8)
        s.chop(1);
    s += checksum(s);
    return isValid(s) ? s : QString();
}

inline bool mayType(QString text)
{
    const QString s = strip(text);
    if (isValid(s))
        return true;
    if (s.size() < 8)
        return true;
    return isValid(validate(s));
}

inline bool canConvert(QString target)
{
    return target == QLatin1String("EAN");
}

inline QString convert(QString number, QString target)
{
    if (!canConvert(target))
        return QString();
    number = strip(number);
    if (!isValid(number))
        return QString();
    return QString::fromLatin1("977") + number.left(number.size() - 1) + QString::fromLatin1("00");
}

} // namespace ReferenceIssn

#endif // REFERENCEISSN_H
