#include "answer/explanation.h"

#include "answer/textshape.h"

namespace {

// Places with characters an ISSN cannot carry are named up to this many.
const int characterReasons = 3;

// "'é' (U+00E9)", or the code alone for what cannot be shown.
QString quoted(QChar c)
{
    const QString code = QString::fromLatin1("U+")
        + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    if (c.isPrint() && !c.isSpace())
        return QString::fromLatin1("'%1' (%2)").arg(QString(c), code);
    return code;
}

bool isASCII(QChar c)
{
    return c.unicode() < 0x80;
}

// The reasons, joined by "; " as they come.
class Reasons
{
public:
    Reasons &operator<<(const QString &reason)
    {
        start();
        m_text += reason;
        return *this;
    }
    Reasons &operator<<(const char *reason)
    {
        start();
        m_text += QLatin1String(reason);
        return *this;
    }
    // The usual reasons, a character or two in a sentence, written straight
    // into the text.
    void add(const char *before, QChar c, const char *middle = 0, QChar d = QChar())
    {
        start();
        m_text += QLatin1String(before);
        m_text += c;
        if (middle) {
            m_text += QLatin1String(middle);
            m_text += d;
        }
    }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QString &text() const { return m_text; }

private:
    void start()
    {
        if (m_text.isEmpty())
            m_text.reserve(64); // the usual reasons fit
        else
            m_text += QLatin1String("; ");
    }
    QString m_text;
};

// The characters that cannot be in an ISSN, runs of them named together
// ("'ISSN' at position 1"), and the digits of another script. kept and
// carried tell the characters the plug-in keeps and those an ISSN may
// carry between its halves.
template <typename Kept, typename Carried>
void nameCharacters(const QString &text, Kept kept, Carried carried, Reasons *reasons)
{
    int runs = 0;
    int otherScript = 0;
    int firstOtherScript = -1;
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (kept(c)) {
            if (!isASCII(c) && otherScript++ == 0)
                firstOtherScript = i;
            ++i;
            continue;
        }
        if (carried(c)) {
            ++i;
            continue;
        }
        // A word joined by a hyphen ("(ISSN-L)", "e-ISSN") is named as one.
        const auto other = [&](int at) { return !kept(text.at(at)) && !carried(text.at(at)); };
        int end = i + 1;
        for (;;) {
            while (end < text.size() && other(end))
                ++end;
            if (end + 1 < text.size() && isIssnDash(text.at(end)) && other(end + 1))
                end += 2;
            else
                break;
        }
        if (runs++ < characterReasons)
            *reasons << QString::fromLatin1("%1 at position %2 cannot be in an ISSN")
                            .arg(end - i == 1
                                    ? quoted(c)
                                    : QLatin1Char('\'') + text.mid(i, end - i) + QLatin1Char('\''))
                            .arg(i + 1);
        i = end;
    }
    if (runs > characterReasons)
        *reasons << QString::fromLatin1("and %1 more places with characters that cannot be in an "
                                        "ISSN")
                        .arg(runs - characterReasons);
    if (otherScript)
        *reasons << QString::fromLatin1("%1 of another script (the first, %2, at position %3): an "
                                        "ISSN is written with 0-9 and X")
                        .arg(otherScript == 1 ? QString::fromLatin1("a digit")
                                              : QString::fromLatin1("%1 digits").arg(otherScript))
                        .arg(quoted(text.at(firstOtherScript)))
                        .arg(firstOtherScript + 1);
}

// What the digits that strip keeps say: too few or too many, an X inside
// the body, a check character missing or wrong.
void nameDigits(PluginAnswers &asked, Reasons *reasons)
{
    const QString &stripped = asked.stripped();
    const int digits = stripped.size();
    if (digits < 7) {
        *reasons << QLatin1String("too few digits: ") + QString::number(digits)
                + QLatin1String(" of 8");
        return;
    }
    if (digits > 8) {
        *reasons << QLatin1String("too many digits: ") + QString::number(digits)
                + QLatin1String(" of 8");
        return;
    }
    int x = -1;
    for (int i = 0; i < 7 && x < 0; ++i) {
        if (upperAscii(stripped.at(i)) == 'X')
            x = i;
    }
    // validate strips first: what it makes of the text it makes of the
    // stripped text.
    const QString &completed = asked.validated();
    if (x >= 0)
        *reasons << QString::fromLatin1("X inside the body (ISSN character %1 of 8); X can "
                                        "only be the check character")
                        .arg(x + 1);
    else if (digits == 7 && !completed.isEmpty())
        reasons->add("check character missing: it is ", completed.at(completed.size() - 1));
    else if (!completed.isEmpty()
        && upperAscii(completed.at(completed.size() - 1))
            != upperAscii(stripped.at(stripped.size() - 1)))
        reasons->add("wrong check character ", stripped.at(stripped.size() - 1), ": expected ",
            completed.at(completed.size() - 1));
}

} // namespace

Explainer::Explainer(const DADValidatorPlugin &validator)
    : m_validator(validator)
{
}

// Is the character one the plug-in keeps (strip), one an ISSN may carry
// between its halves (a separator), or neither? The plug-in keeps no state,
// so its answer for an ASCII character is kept for the explainer's life.
Explainer::Kind Explainer::kind(QChar c) const
{
    const ushort code = c.unicode();
    if (code < 128 && m_known[code] != Unknown)
        return Kind(m_known[code]);
    const Kind answer = !m_validator.strip(QString(c)).isEmpty()                          ? Kept
        : m_validator.isValid(QLatin1String("0028") + QString(c) + QLatin1String("9604")) ? Carried
                                                                                          : Neither;
    if (code < 128)
        m_known[code] = answer;
    return answer;
}

QString explanation(const DADValidatorPlugin &validator, const QString &text)
{
    return Explainer(validator).explain(text);
}

QString Explainer::explain(const QString &text) const
{
    PluginAnswers asked(m_validator, text);
    return explain(asked);
}

QString Explainer::explain(PluginAnswers &asked) const
{
    if (asked.isValid())
        return QString::fromLatin1("valid");
    Reasons reasons;
    // Each character strip drops is asked of the plug-in between the halves
    // of a valid ISSN: is it a separator an ISSN may carry?
    const auto kind = [this](QChar c) { return this->kind(c); };
    const auto carried = [&kind](QChar c) { return kind(c) == Carried; };
    const auto kept = [&kind](QChar c) { return kind(c) == Kept; };
    nameCharacters(asked.text(), kept, carried, &reasons);
    nameDigits(asked, &reasons);
    if (reasons.isEmpty())
        reasons << "not an ISSN";
    return reasons.text();
}
