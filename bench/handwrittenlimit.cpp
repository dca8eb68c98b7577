/*
 * Recognises, completes and converts ISSNs with plain loops over UTF-16 units. validate, convert
 * and mayType share keep, which gathers the characters and the weighted sum in one pass and leaves
 * the verdict to its caller; isValid scans for itself, so it can stop at the first character that
 * does not fit. checkOf turns either sum into the expected check character. The methods keep no
 * state between calls, so they may be called in any order.
 */
#include "handwrittenlimit.h"

#include <qtcompat.h>

namespace {

// For 0028-960 the weights 8 down to 2 give 12 + 40 + 36 + 18 = 106; 106 % 11 is 7, so the check
// character is 11 - 7 = '4'. A remainder of 1 would need the value 10, written X.
char checkOf(int sum)
{
    const int r = sum % 11;
    return r == 0 ? '0' : r == 1 ? 'X' : char('0' + 11 - r);
}

bool kept(ushort u)
{
    return (u >= '0' && u <= '9') || u == 'X' || u == 'x';
}

// The first eight characters strip keeps, how many it keeps (up to nine),
// and the body's weighted sum.
struct Kept
{
    ushort c[8];
    int count;
    int sum;
    bool digitsBody;
};

Kept keep(const QString &text)
{
    Kept k;
    k.count = 0;
    k.sum = 0;
    k.digitsBody = true;
    const QChar *p = text.constData();
    // Counting as far as nine is enough to tell too many from exactly eight.
    for (int i = 0, n = text.size(); i < n && k.count < 9; ++i) {
        const ushort u = p[i].unicode();
        if (!kept(u))
            continue;
        if (k.count < 7) {
            // An X sorts above '9', so one in the body clears the flag and makes the sum
            // meaningless: callers test digitsBody before using it.
            k.digitsBody = k.digitsBody && u <= '9';
            k.sum += (8 - k.count) * (u - '0');
        }
        if (k.count < 8)
            k.c[k.count] = u;
        ++k.count;
    }
    return k;
}

} // namespace

QString HandWrittenLimit::type() const
{
    return QString::fromLatin1("ISSN");
}

QString HandWrittenLimit::description() const
{
    return QString();
}

bool HandWrittenLimit::canConvert(QString target) const
{
    return target == QLatin1String("EAN");
}

QString HandWrittenLimit::convert(QString number, QString target) const
{
    if (target != QLatin1String("EAN"))
        return QString();
    const Kept k = keep(number);
    // Setting bit 0x20 makes X and x equal and leaves digits, which already have it, unchanged.
    if (k.count != 8 || !k.digitsBody || (k.c[7] | 0x20) != (checkOf(k.sum) | 0x20))
        return QString();
    // 00289604 becomes 977002896000: twelve characters, with the ISSN's own check character left
    // out.
    QString ean(12, Qt::Uninitialized);
    QChar *out = ean.data();
    out[0] = QLatin1Char('9');
    out[1] = QLatin1Char('7');
    out[2] = QLatin1Char('7');
    for (int i = 0; i < 7; ++i)
        out[3 + i] = QChar(k.c[i]);
    out[10] = QLatin1Char('0');
    out[11] = QLatin1Char('0');
    return ean;
}

bool HandWrittenLimit::isValid(QString text) const
{
    const QChar *p = text.constData();
    int count = 0;
    int sum = 0;
    ushort last = 0;
    for (int i = 0, n = text.size(); i < n; ++i) {
        const ushort u = p[i].unicode();
        if (u == '-' || u == ' ')
            continue;
        if (u >= '0' && u <= '9' && count < 7)
            sum += (8 - count) * (u - '0');
        else if (count == 7 && ((u >= '0' && u <= '9') || u == 'X' || u == 'x'))
            last = u == 'x' ? 'X' : u;
        else
            return false;
        ++count;
    }
    return count == 8 && last == ushort(checkOf(sum));
}

QString HandWrittenLimit::validate(QString text) const
{
    const Kept k = keep(text);
    if ((k.count != 7 && k.count != 8) || !k.digitsBody)
        return QString();
    const char check = checkOf(k.sum);
    QString issn(8, Qt::Uninitialized);
    QChar *out = issn.data();
    for (int i = 0; i < 7; ++i)
        out[i] = QChar(k.c[i]);
    // A wrong eighth character is replaced, not refused: 00289605 gives 00289604. A matching x
    // keeps its case.
    out[7] = k.count == 8 && (k.c[7] | 0x20) == (check | 0x20) ? QChar(k.c[7]) : QLatin1Char(check);
    return issn;
}

bool HandWrittenLimit::isType(QString text) const
{
    return isValid(text);
}

// Fewer than eight kept characters pass whatever they are, even an X in the body; nine never do.
bool HandWrittenLimit::mayType(QString text) const
{
    const Kept k = keep(text);
    return k.count < 8 || (k.count == 8 && k.digitsBody);
}

QString HandWrittenLimit::strip(QString text) const
{
    const QChar *p = text.constData();
    const int n = text.size();
    int i = 0;
    while (i < n && kept(p[i].unicode()))
        ++i;
    if (i == n)
        return text;
    QString stripped(n, Qt::Uninitialized);
    QChar *out = stripped.data();
    int count = 0;
    for (int k = 0; k < n; ++k) {
        if (kept(p[k].unicode()))
            out[count++] = p[k];
    }
    stripped.resize(count);
    return stripped;
}

QStringList HandWrittenLimit::commonPrefixes(QStringList) const
{
    return QStringList();
}

QStringList HandWrittenLimit::dadMaxPrefixes(QString) const
{
    return QStringList();
}

bool HandWrittenLimit::operator==(const DADValidatorPlugin &other) const
{
    return type() == other.type();
}

bool HandWrittenLimit::operator!=(const DADValidatorPlugin &other) const
{
    return !(*this == other);
}

ISSN_EXPORT_PLUGIN(handwrittenlimit, HandWrittenLimit)
