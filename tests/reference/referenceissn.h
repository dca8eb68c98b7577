// The ISSN rules transcribed literally onto QRegExp, step by step, as the
// reference the plug-in's hand-written character loops are compared with.
// Slow on purpose: clarity over speed.
//
// ReferenceIssn::Literal follows the written rules to the letter. The
// plug-in departs from them in two places, each a named step below with its
// reason, and ReferenceIssn's own functions are the rules with those steps
// applied: what the plug-in must answer. A test that holds the plug-in to
// them therefore fails wherever it departs from the rules in any other way.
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

// The rules as written: no departure.
struct AsWritten
{
    // A body character's value: the one-character string read with
    // QString::toInt in base 10, 0 when it does not convert.
    static int bodyValue(QChar c)
    {
        bool converted = false;
        const int value = QString(c).toInt(&converted, 10);
        return converted ? value : 0;
    }

    // Any text that passed the written steps of isValid is valid.
    static bool mayBeValid(const QString &) { return true; }
};

// The plug-in's two departures.
struct PluginDepartures
{
    // Departure 1: a digit of another script counts at its decimal value.
    // QString::toInt reads only ASCII digits, so the written rule counts an
    // Arabic-Indic or fullwidth digit as 0 and computes the check character
    // of another number than the one written.
    static int bodyValue(QChar c) { return c.isDigit() ? c.digitValue() : 0; }

    // Departure 2: a valid ISSN is made of ASCII characters only: seven
    // ASCII digits and an ASCII digit, X or x. An ISSN is printed in ASCII
    // digits, and what the plug-in calls valid a host stores and compares
    // as it is; "0028-960" with a fullwidth 4 is no ISSN as written.
    static bool mayBeValid(const QString &eight)
    {
        static const QRegExp ascii(QString::fromLatin1("[0-9]{7}[0-9Xx]"));
        return ascii.exactMatch(eight);
    }
};

// The operations, following the rules step by step; the two places where
// the plug-in departs call Departures.
template <class Departures> struct Rules
{
    static QString strip(QString text)
    {
        text = text.trimmed();
        return removeMatches(text, notAnIssnCharacter());
    }

    static QString checksum(QString text)
    {
        text = strip(text);
        if (text.size() == 8)
            text = text.left(7);
        if (text.size() != 7)
            return QString();
        int sum = 0;
        for (int p = 0; p < 7; ++p)
            sum += (8 - p) * Departures::bodyValue(text.at(p));
        const int r = sum % 11;
        if (r == 0)
            return QString::fromLatin1("0");
        if (r == 1)
            return QString::fromLatin1("X");
        return QString::number(11 - r);
    }

    static bool isValid(QString text)
    {
        text = removeMatches(text, hyphenOrSpace());
        if (text != strip(text))
            return false;
        if (text.size() != 8)
            return false;
        if (text.left(7).toUpper().contains(QLatin1Char('X')))
            return false;
        if (!Departures::mayBeValid(text))
            return false;
        return checksum(text).toUpper() == text.right(1).toUpper();
    }

    static QString validate(QString text)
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

    static bool mayType(QString text)
    {
        const QString s = strip(text);
        if (isValid(s))
            return true;
        if (s.size() < 8)
            return true;
        return isValid(validate(s));
    }

    static bool canConvert(QString target) { return target == QLatin1String("EAN"); }

    static QString convert(QString number, QString target)
    {
        if (!canConvert(target))
            return QString();
        number = strip(number);
        if (!isValid(number))
            return QString();
        return QString::fromLatin1("977") + number.left(number.size() - 1)
            + QString::fromLatin1("00");
    }
};

// The rules to the letter.
typedef Rules<AsWritten> Literal;
// What the plug-in answers: the rules with its two departures.
typedef Rules<PluginDepartures> Plugin;

inline QString strip(const QString &text)
{
    return Plugin::strip(text);
}
inline QString checksum(const QString &text)
{
    return Plugin::checksum(text);
}
inline bool isValid(const QString &text)
{
    return Plugin::isValid(text);
}
inline QString validate(const QString &text)
{
    return Plugin::validate(text);
}
inline bool mayType(const QString &text)
{
    return Plugin::mayType(text);
}
inline bool canConvert(const QString &target)
{
    return Plugin::canConvert(target);
}
inline QString convert(const QString &number, const QString &target)
{
    return Plugin::convert(number, target);
}

} // namespace ReferenceIssn

#endif // REFERENCEISSN_H
