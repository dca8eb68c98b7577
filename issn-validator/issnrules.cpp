#include "issnrules.h"

namespace ISSNRules {

namespace {

// What strip keeps of a text, as far as the operations built on it look: the
// first eight characters, and how many there are, counted up to nine (with
// nine or more no operation has an answer, so the pass ends there).
struct KeptCharacters
{
    QChar first[ISSNLength];
    int count;
};

KeptCharacters keptCharacters(const QString &text)
{
    KeptCharacters kept;
    kept.count = 0;
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    for (; c != end; ++c) {
        if (!isISSNCharacter(*c))
            continue;
        if (kept.count == ISSNLength) {
            ++kept.count;
            break;
        }
        kept.first[kept.count++] = *c;
    }
    return kept;
}

} // namespace

QChar checkCharacter(const QChar *body)
{
    int sum = 0;
    for (int position = 0; position < BodyLength; ++position) {
        const QChar c = body[position];
        int value = 0;
        if (isASCIIDigit(c))
            value = c.unicode() - '0';
        else if (c.isDigit())
            value = c.digitValue();
        sum += (8 - position) * value;
    }
    const int remainder = sum % 11;
    if (remainder == 0)
        return QLatin1Char('0');
    if (remainder == 1)
        return QLatin1Char('X');
    return QLatin1Char(char('0' + 11 - remainder));
}

bool isASCIIBody(const QChar *body)
{
    for (int position = 0; position < BodyLength; ++position) {
        if (!isASCIIDigit(body[position]))
            return false;
    }
    return true;
}

bool isValidISSN(const QChar *eight)
{
    return isASCIIBody(eight) && matchesCheck(eight[BodyLength], checkCharacter(eight));
}

QString withoutSeparators(const QString &text)
{
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    for (; c != end; ++c) {
        if (!isSeparator(*c))
            *out++ = *c;
    }
    result.resize(int(out - result.constData()));
    return result;
}

QString strip(const QString &text)
{
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    while (c != end && isISSNCharacter(*c))
        ++c;
    if (c == end)
        return text; // nothing to drop: no copy

    // Room for every character; the result is cut to what was kept. Each
    // character is stored, and kept by moving past it: no branch to guess
    // wrong on mixed text, and no store beyond the character looked at.
    QString result(text.size(), Qt::Uninitialized);
    const QChar *const begin = text.constData();
    QChar *out = result.data();
    for (const QChar *kept = begin; kept != c; ++kept)
        *out++ = *kept;
    for (; c != end; ++c) {
        *out = *c;
        out += isISSNCharacter(*c) ? 1 : 0;
    }
    result.resize(int(out - result.constData())); // empty, not null, when nothing is kept
    return result;
}

bool isValid(const QString &text)
{
    QChar eight[ISSNLength];
    int count = 0;
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    for (; c != end; ++c) {
        if (isSeparator(*c))
            continue;
        if (count == ISSNLength)
            return false;
        eight[count++] = *c;
    }
    return count == ISSNLength && isValidISSN(eight);
}

QString validate(const QString &text)
{
    // validate(text) is s = strip(text) when isValid(s); else s's first seven
    // characters and their check character, when they form a valid ISSN,
    // which takes seven or eight characters with an ASCII body.
    const KeptCharacters kept = keptCharacters(text);
    if ((kept.count != BodyLength && kept.count != ISSNLength) || !isASCIIBody(kept.first))
        return QString();
    const QChar check = checkCharacter(kept.first);
    if (kept.count == ISSNLength && matchesCheck(kept.first[BodyLength], check)) {
        // Valid as stripped, a typed x included. Eight characters kept of
        // eight: the stripped text is the text itself.
        return text.size() == ISSNLength ? text : QString(kept.first, ISSNLength);
    }
    QString issn(ISSNLength, Qt::Uninitialized);
    QChar *out = issn.data();
    for (int position = 0; position < BodyLength; ++position)
        out[position] = kept.first[position];
    out[BodyLength] = check;
    return issn;
}

bool mayType(const QString &text)
{
    // mayType(text) is true for fewer than eight stripped characters; with
    // eight it is isValid(s) or isValid(validate(s)), and both need an ASCII
    // body, which is all the second needs; with more, validate has no answer.
    const KeptCharacters kept = keptCharacters(text);
    if (kept.count < ISSNLength)
        return true;
    return kept.count == ISSNLength && isASCIIBody(kept.first);
}

QString convertToEAN(const QString &text)
{
    const KeptCharacters kept = keptCharacters(text);
    if (kept.count != ISSNLength || !isValidISSN(kept.first))
        return QString();
    // "977", the EAN-13 prefix of serials; the body; "00", no issue variant.
    // The EAN check digit is left to the caller.
    QString ean(3 + BodyLength + 2, Qt::Uninitialized);
    QChar *out = ean.data();
    *out++ = QLatin1Char('9');
    *out++ = QLatin1Char('7');
    *out++ = QLatin1Char('7');
    for (int position = 0; position < BodyLength; ++position)
        *out++ = kept.first[position];
    *out++ = QLatin1Char('0');
    *out = QLatin1Char('0');
    return ean;
}

} // namespace ISSNRules
