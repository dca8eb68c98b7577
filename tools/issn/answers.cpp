#include "answers.h"

#include "ean13.h"
#include "explanation.h"
#include "issnfinder.h"

#include <QtCore/QStringList>

namespace {

QString shown(const QString &issn, const OutputSettings &settings)
{
    return settings.compact ? issn : printedIssn(issn);
}

// Whether text is an ISSN already written as the tool prints it: four
// ASCII digits, a hyphen, three digits and a digit or an upper-case X.
bool printedForm(const QString &text)
{
    if (text.size() != 9 || text.at(4) != QLatin1Char('-'))
        return false;
    const QChar *c = text.constData();
    for (int i = 0; i < 9; ++i) {
        const ushort u = c[i].unicode();
        if (i != 4 && !(u >= '0' && u <= '9') && !(i == 8 && u == 'X'))
            return false;
    }
    return true;
}

// The answer for a text the plug-in says is valid. Its own form of a
// valid ISSN is the text stripped, so a text already in the printed form
// needs no validate and no new string: over bench/compare_marc.py's 10,000
// records (callgrind) that took the fix step from 42 to 21 million
// instructions.
QString validAnswer(PluginAnswers &asked, const OutputSettings &settings)
{
    if (!settings.compact && printedForm(asked.text()))
        return asked.text();
    return shown(asked.validated(), settings);
}

// How validate made its answer, told from the plug-in's own answers: the
// text valid as it stands; its stripped form valid (other text dropped);
// seven characters stripped (the check character supplied); or eight
// (the check character replaced).
Outcome howFixed(PluginAnswers &asked)
{
    const QString &stripped = asked.stripped();
    if (stripped == asked.validated())
        return Cleaned;
    return stripped.size() < asked.validated().size() ? Completed : Corrected;
}

Answer fix(PluginAnswers &asked, const OutputSettings &settings)
{
    if (asked.isValid())
        return Answer(validAnswer(asked, settings), Valid);
    if (asked.validated().isNull())
        return Answer(QString(), NoResult);
    const Outcome outcome = howFixed(asked);
    if (outcome == Corrected && settings.noCorrect) {
        Answer withheld(QString(), NoResult);
        withheld.correctionWithheld = true;
        return withheld;
    }
    return Answer(shown(asked.validated(), settings), outcome);
}

Answer fix(
    const DADValidatorPlugin &validator, const OutputSettings &settings, const QString &input)
{
    PluginAnswers asked(validator, input);
    return fix(asked, settings);
}

Answer ean(
    const DADValidatorPlugin &validator, const OutputSettings &settings, const QString &input)
{
    const QString prefix = validator.convert(input, settings.eanTarget);
    if (prefix.isNull())
        return Answer(QString(), NoResult);
    if (settings.prefixOnly)
        return Answer(prefix, Valid);
    const QString twelve = Ean13::withVariant(prefix, settings.variant);
    const char check = Ean13::checkDigit(twelve);
    if (!check) // another plug-in's answer that is not twelve digits
        return Answer(QString(), NoResult);
    return Answer(twelve + QLatin1Char(check), Valid);
}

Answer fromEan(
    const DADValidatorPlugin &validator, const OutputSettings &settings, const QString &input)
{
    QString addOn;
    const QString body = Ean13::issnBody(input, &addOn);
    if (body.isNull())
        return Answer(QString(), NoResult);
    const QString issn = validator.validate(body);
    if (issn.isNull())
        return Answer(QString(), NoResult);
    Answer answer(shown(issn, settings), Valid);
    answer.detail = addOn;
    return answer;
}

bool is022(const std::string &tag)
{
    return tag.size() == 3 && tag[0] == '0' && tag[1] == '2' && tag[2] == '2';
}

// $y, $z and $m hold numbers known to be wrong or cancelled.
const char *expectedWrong(const std::string &tag, char code)
{
    if (!is022(tag))
        return 0;
    switch (code) {
    case 'y': return "incorrect ISSN (022 $y), recorded as wrong";
    case 'z': return "cancelled ISSN (022 $z)";
    case 'm': return "cancelled ISSN-L (022 $m)";
    default: return 0;
    }
}

// 022 $a, 022 $l and the linking entries' $x decide the exit status.
bool decidesStatus(const std::string &tag, char code)
{
    if (is022(tag))
        return code == 'a' || code == 'l';
    return !(tag.size() == 3 && tag[0] == '4' && tag[1] == '9' && tag[2] == '0');
}

} // namespace

QString isbdPunctuation(const QString &value)
{
    static const char *const isbd[] = { " ;", " :", " =", " .", " /" };
    if (value.size() > 2 && value.at(value.size() - 2) == QLatin1Char(' ')) {
        for (const char *mark : isbd) {
            if (value.endsWith(QLatin1String(mark)))
                return QLatin1String(mark);
        }
    }
    return QString();
}

Answer answerSubfield(const DADValidatorPlugin &validator, const OutputSettings &settings,
    const Explainer &explainer, const std::string &tag, char code, const QString &written)
{
    // Cataloguing practice ends a series' ISSN with ISBD punctuation
    // ("1798-7105 ;"): it is dropped before the plug-in is asked.
    const QString punctuation = isbdPunctuation(written);
    const QString value
        = punctuation.isEmpty() ? written : written.left(written.size() - punctuation.size());
    PluginAnswers asked(validator, value);
    Answer fixed = fix(asked, settings);
    const char *known = expectedWrong(tag, code);
    // A known-wrong number is a problem only when it is no ISSN at all.
    fixed.problem = known ? fixed.outcome == NoResult : fixed.outcome != Valid;
    fixed.failing = fixed.problem && decidesStatus(tag, code);
    if (fixed.outcome != Valid)
        fixed.reason = explainer.explain(asked);
    if (known)
        fixed.reason = fixed.reason.isEmpty()
            ? QString::fromLatin1(known)
            : QString::fromLatin1(known) + QLatin1String("; ") + fixed.reason;
    if (!punctuation.isEmpty()) {
        const QString said = QString::fromLatin1("ISBD punctuation '%1' after the ISSN, dropped")
                                 .arg(punctuation.trimmed());
        fixed.reason = fixed.reason.isEmpty() ? said : said + QLatin1String("; ") + fixed.reason;
    }
    return fixed;
}

QList<FoundNumber> foundNumbers(
    const DADValidatorPlugin &validator, const OutputSettings &settings, const QString &text)
{
    const QList<WrittenNumber> written = writtenNumbers(text);
    QList<FoundNumber> found;
    for (int i = 0; i < written.size(); ++i) {
        FoundNumber number;
        number.written = written.at(i).written;
        if (validator.isValid(number.written))
            number.issn = shown(validator.validate(number.written), settings);
        found.append(number);
    }
    return found;
}

const char *outcomeWord(CommandKind command, Outcome outcome)
{
    static const char *const fixWords[OutcomeCount]
        = { "valid", "cleaned", "completed", "corrected", "none" };
    if (command == FixCommand)
        return fixWords[outcome];
    if (outcome != Valid && outcome != NoResult)
        return 0;
    const bool yes = outcome == Valid;
    switch (command) {
    case CheckCommand:
    case ExplainCommand: return yes ? "valid" : "invalid";
    case FindCommand: return yes ? "with ISSNs" : "without";
    case MayCommand: return yes ? "yes" : "no";
    case StripCommand: return yes ? "kept" : "empty";
    case EanCommand:
    case FromEanCommand: return yes ? "converted" : "none";
    case FixCommand:
    case MarcCommand:
    case InfoCommand: break;
    }
    return yes ? "answered" : "none";
}

// Written into one string made to its size: built with left, mid and
// toUpper instead, issn fix took 0.58-0.62 s instead of 0.38 s over
// bench/compare_libraries.py's 2,000,000 lines.
QString printedIssn(const QString &issn)
{
    if (issn.size() != 8)
        return issn;
    QString printed(9, Qt::Uninitialized);
    QChar *out = printed.data();
    const QChar *in = issn.constData();
    for (int i = 0; i < 4; ++i)
        out[i] = in[i];
    out[4] = QLatin1Char('-');
    for (int i = 4; i < 8; ++i)
        out[i + 1] = in[i];
    if (out[8] == QLatin1Char('x'))
        out[8] = QLatin1Char('X');
    return printed;
}

Answer answer(CommandKind command, const DADValidatorPlugin &validator,
    const OutputSettings &settings, const QString &input)
{
    switch (command) {
    // The one-word answers are made once: a batch gives them millions of
    // times. Made for every line, they took issn check from 0.17 s to 0.26 s
    // over bench/compare_libraries.py's 2,000,000 lines.
    case CheckCommand: {
        static const QString valid = QString::fromLatin1("valid");
        static const QString invalid = QString::fromLatin1("invalid");
        return validator.isValid(input) ? Answer(valid, Valid) : Answer(invalid, NoResult);
    }
    case FixCommand: return fix(validator, settings, input);
    case MayCommand: {
        static const QString yes = QString::fromLatin1("yes");
        static const QString no = QString::fromLatin1("no");
        return validator.mayType(input) ? Answer(yes, Valid) : Answer(no, NoResult);
    }
    case StripCommand: {
        const QString stripped = validator.strip(input);
        return Answer(stripped, stripped.isEmpty() ? NoResult : Valid);
    }
    case EanCommand: return ean(validator, settings, input);
    case FromEanCommand: return fromEan(validator, settings, input);
    case ExplainCommand:
        return Answer(explanation(validator, input), validator.isValid(input) ? Valid : NoResult);
    case FindCommand: {
        const QList<FoundNumber> found = foundNumbers(validator, settings, input);
        QStringList valid;
        for (int i = 0; i < found.size(); ++i) {
            if (!found.at(i).issn.isNull())
                valid << found.at(i).issn;
        }
        Answer result(valid.join(QLatin1String(" ")), valid.isEmpty() ? NoResult : Valid);
        result.found = found;
        return result;
    }
    case MarcCommand:
    case InfoCommand: break;
    }
    return Answer(QString(), NoResult);
}
