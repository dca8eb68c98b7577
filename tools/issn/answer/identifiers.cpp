#include "answer/identifiers.h"

#include "answer/ean13.h"
#include "answer/textshape.h"

#include <cstring>

namespace {

// Every label the tool knows, in one table: a longer label before one it
// begins or ends with ("(OCoLC)" before "OCoLC", "ZDB-ID" before "ZDB").
const IdentifierLabel labels[] = {
    { "(OCoLC)", "an OCLC number", false },
    { "OCoLC", "an OCLC number", false },
    { "OCLC", "an OCLC number", false },
    { "WorldCat", "an OCLC number", false },
    { "ocm", "an OCLC number", true },
    { "ocn", "an OCLC number", true },
    { "on", "an OCLC number", true },
    { "LCCN", "an LCCN", false },
    { "ZDB-ID", "a ZDB number", false },
    { "ZDB", "a ZDB number", false },
    { "PMID", "a PubMed number", false },
    { "PMCID", "a PubMed Central number", false },
    { "ISBN", "an ISBN", false },
    { "ISMN", "an ISMN", false },
    { "CODEN", "a CODEN", false },
    { "DOI", "a DOI", false },
};

bool isAsciiLetterOrDigit(QChar c)
{
    const ushort u = c.unicode() | 0x20;
    return (u >= 'a' && u <= 'z') || (c.unicode() >= '0' && c.unicode() <= '9');
}

bool isWordCharacter(const QString &text, int at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}

// Whether the ASCII label stands at text[at, at + its length), in any case.
bool labelAt(const QString &text, int at, const char *label)
{
    const int size = int(std::strlen(label));
    if (at < 0 || at + size > text.size())
        return false;
    for (int i = 0; i < size; ++i) {
        const ushort c = text.at(at + i).unicode();
        const ushort l = ushort(label[i]);
        if (c != l && !(isAsciiLetterOrDigit(QChar(l)) && (c | 0x20) == (l | 0x20)))
            return false;
    }
    return true;
}

// What may stand between a label and its number.
bool isBetween(QChar c)
{
    return c.isSpace() || c == QLatin1Char(':') || c == QLatin1Char('#') || c == QLatin1Char('.')
        || c == QLatin1Char('=');
}

// The label ending at end, whole (no letter or digit just before it), or 0.
const IdentifierLabel *labelEndingAt(const QString &text, int end)
{
    for (const IdentifierLabel &label : labels) {
        const int size = int(std::strlen(label.label));
        const int at = end - size;
        if (label.joined || at < 0 || !labelAt(text, at, label.label))
            continue;
        // "(OCoLC)" stands apart by its parentheses; a word by a non-letter.
        if (label.label[0] == '(' || !isWordCharacter(text, at - 1))
            return &label;
    }
    return 0;
}

int passBetween(const QString &text, int end)
{
    while (end > 0 && isBetween(text.at(end - 1)))
        --end;
    return end;
}

// The LCCN label before an LCCN's prefix of one to three lower-case
// letters ending at end, as serials' LCCNs are written ("LCCN sn 78004456",
// "LCCN: sn78004456"), or 0.
const IdentifierLabel *lccnBeforePrefix(const QString &text, int end)
{
    int begin = end;
    while (begin > 0 && end - begin < 3 && text.at(begin - 1).unicode() >= 'a'
        && text.at(begin - 1).unicode() <= 'z')
        --begin;
    if (begin == end || isWordCharacter(text, begin - 1))
        return 0;
    const IdentifierLabel *label = labelEndingAt(text, passBetween(text, begin));
    return label && std::strcmp(label->label, "LCCN") == 0 ? label : 0;
}

} // namespace

const IdentifierLabel *labelBefore(const QString &text, int at)
{
    int end = passBetween(text, at);
    if (const IdentifierLabel *lccn = lccnBeforePrefix(text, end))
        return lccn;
    if (end == at && end > 0 && text.at(end - 1) != QLatin1Char(')'))
        return 0; // the number is joined to what stands before it
    if (const IdentifierLabel *label = labelEndingAt(text, end))
        return label;
    // "OCLC no. 00289604", "ZDB Nr. 1234567"
    if (labelAt(text, end - 2, "no") || labelAt(text, end - 2, "nr")) {
        if (!isWordCharacter(text, end - 3))
            return labelEndingAt(text, passBetween(text, end - 2));
    }
    return 0;
}

const IdentifierLabel *joinedLabel(const QString &text, int begin, int end, int *digitsAt)
{
    for (const IdentifierLabel &label : labels) {
        if (!label.joined || !labelAt(text, begin, label.label))
            continue;
        // An OCLC number has eight digits or more after ocm, ocn and on.
        const int digits = begin + int(std::strlen(label.label));
        if (end - digits < 7)
            continue;
        bool allDigits = true;
        for (int i = digits; i < end && allDigits; ++i)
            allDigits = isDigitCharacter(text.at(i));
        if (allDigits) {
            *digitsAt = digits;
            return &label;
        }
    }
    return 0;
}

QString isbnIn(const QString &text)
{
    const QString trimmed = text.trimmed();
    int at = 0;
    if (labelAt(trimmed, 0, "ISBN")) {
        at = 4;
        // "ISBN-13", "ISBN 10:", "ISBN:"
        if (at < trimmed.size() && trimmed.at(at) == QLatin1Char('-'))
            ++at;
        if (labelAt(trimmed, at, "10") || labelAt(trimmed, at, "13"))
            at += 2;
        while (
            at < trimmed.size() && (trimmed.at(at).isSpace() || trimmed.at(at) == QLatin1Char(':')))
            ++at;
    }
    const int begin = at;
    QString digits;
    bool separatorBefore = true; // no group begins or ends with a separator
    for (; at < trimmed.size(); ++at) {
        const QChar c = trimmed.at(at);
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') {
            digits += c;
            separatorBefore = false;
        } else if ((u == 'X' || u == 'x') && digits.size() == 9 && at + 1 == trimmed.size()) {
            digits += QLatin1Char('X');
            separatorBefore = false;
        } else if ((u == '-' || u == ' ') && !separatorBefore) {
            separatorBefore = true;
        } else {
            return QString();
        }
    }
    if (separatorBefore)
        return QString();
    if (digits.size() == 10) {
        int sum = 0;
        for (int i = 0; i < 10; ++i)
            sum += (10 - i)
                * (digits.at(i) == QLatin1Char('X') ? 10 : digits.at(i).unicode() - '0');
        if (sum % 11 != 0)
            return QString();
    } else if (digits.size() == 13
        && (digits.startsWith(QLatin1String("978")) || digits.startsWith(QLatin1String("979")))) {
        // An ISBN-13 is an EAN-13 of the book prefixes.
        if (Ean13::checkDigit(digits.left(12)) != digits.at(12).toLatin1())
            return QString();
    } else {
        return QString();
    }
    return trimmed.mid(begin);
}
