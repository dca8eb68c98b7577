#include "answer/answers.h"

#include "answer/ean13.h"
#include "answer/explanation.h"
#include "answer/fixanswer.h"
#include "answer/identifiers.h"
#include "answer/issnfinder.h"
#include "answer/issnltable.h"
#include "answer/textshape.h"

#include <QtCore/QStringList>

#include <cctype>
#include <cstring>

namespace {

// The canonical form: hyphenated, or the plug-in's eight characters with
// --compact; an upper-case X in both.
QString shown(const QString &issn, const OutputSettings &settings)
{
    if (!settings.compact)
        return printedIssn(issn);
    if (issn.size() == 8 && issn.at(7) == QLatin1Char('x')) {
        QString upper = issn;
        upper[7] = QLatin1Char('X');
        return upper;
    }
    return issn;
}

// An answer that is the ISSN issn, shown in the canonical form. Hyphenated
// where it is printed rather than here, so that no second string is made
// for every answer.
// Inline in fix(), as fix() and fixWithoutRegister() are in their callers:
// otherwise every line would pay a call and return for each of the answer
// step's levels.
__attribute__((always_inline)) inline Answer issnAnswer(
    const QString &issn, Outcome outcome, const OutputSettings &settings)
{
    if (settings.compact || issn.size() != 8)
        return Answer(shown(issn, settings), outcome);
    Answer answer(issn, outcome);
    answer.hyphenate = true;
    return answer;
}

// The answer for a text the plug-in says is valid. Its own form of a
// valid ISSN is the text stripped, so a text already in the printed form
// needs no validate and no new string.
Answer validAnswer(PluginAnswers &asked, const OutputSettings &settings)
{
    if (answersAsWritten(asked.text(), settings))
        return asWritten(asked.text());
    return issnAnswer(asked.validated(), Valid, settings);
}

QString shownLine(const QStringList &issns)
{
    return issns.join(QLatin1String(" "));
}

Answer noAnswer(Outcome outcome, const QString &reason, const QString &detail = QString())
{
    Answer answer(QString(), outcome);
    answer.setReason(reason);
    answer.setDetail(detail);
    return answer;
}

// A filler is no ISSN, whatever its check character says.
Answer placeholder(const QString &number)
{
    return noAnswer(Placeholder,
        QLatin1String("a placeholder (") + number
            + QLatin1String("), written where no ISSN is known"));
}

// The number as written (its places, without separators or the words
// around it).
QString placesOf(const QString &text, const TextShape &shape)
{
    QString places(shape.placeCount, Qt::Uninitialized);
    for (int i = 0; i < shape.placeCount; ++i)
        places[i] = text.at(shape.places[i]);
    return places;
}

// Whether the ISSN the plug-in made is the number as written, the check
// character's case aside: true or false where the number is ASCII; for
// other digits, which the plug-in may write otherwise, whether it is what
// the plug-in strips the text to.
bool isAsWritten(PluginAnswers &number, const TextShape &shape)
{
    const QString &issn = number.validated();
    const QChar *const text = number.text().constData();
    // Where each half of eight places stands together, as readShape()
    // reads them (separators only between the halves), an ASCII number is
    // compared four characters at a time, its check character in either
    // case, rather than a character a step.
    if (shape.placeCount == 8 && issn.size() == 8 && shape.places[3] - shape.places[0] == 3
        && shape.places[7] - shape.places[4] == 3) {
        const std::uint64_t first = fourAt(text + shape.places[0]);
        const std::uint64_t second = fourAt(text + shape.places[4]);
        if (((first | second) & 0xff80ff80ff80ff80ULL) == 0) {
            const std::uint64_t difference = second ^ fourAt(issn.constData() + 4);
            const ushort check = issn.at(7).unicode() | 0x20;
            return first == fourAt(issn.constData())
                && (difference == 0
                    || (difference == std::uint64_t(0x20) << 48 && check >= 'a' && check <= 'z'));
        }
    }
    bool ascii = true;
    bool same = issn.size() == shape.placeCount;
    for (int i = 0; i < shape.placeCount && same; ++i) {
        const QChar written = text[shape.places[i]];
        ascii = ascii && written.unicode() < 0x80;
        same = issn.at(i) == written || (i == 7 && upperAscii(issn.at(i)) == upperAscii(written));
    }
    return same || (!ascii && number.stripped() == issn);
}

// Four and four, around nothing but what catalogues write beside an ISSN:
// the number valid as written (cleaned), or with a wrong check character.
// Told from the number's places rather than from the plug-in's strip,
// which would make a new string for every such text.
Answer fixOther(
    const DADValidatorPlugin &validator, const QString &text, const OutputSettings &settings);

Answer fixEight(PluginAnswers &number, const TextShape &shape, const OutputSettings &settings)
{
    const QString &issn = number.validated();
    // The words beside the number hold an X ("0028-9604 (x)"), which the
    // plug-in keeps with the number's characters: read as other text is.
    if (issn.isNull())
        return fixOther(number.validator(), number.text(), settings);
    if (isPlaceholder(number.text(), shape.begin, shape.end))
        return placeholder(number.text().mid(shape.begin, shape.end - shape.begin));
    if (isAsWritten(number, shape))
        return issnAnswer(issn, Cleaned, settings);
    if (settings.noCorrect) {
        Answer withheld(QString(), NoResult);
        withheld.setCorrectionWithheld(true);
        return withheld;
    }
    return issnAnswer(issn, Corrected, settings);
}

// Whether the cell holds nothing but the number, white space aside: what a
// spreadsheet writes of a number it took for one.
bool isBareNumber(const QString &text, const TextShape &shape)
{
    for (int i = 0; i < shape.begin; ++i) {
        if (!text.at(i).isSpace())
            return false;
    }
    for (int i = shape.end; i < text.size(); ++i) {
        if (!text.at(i).isSpace())
            return false;
    }
    return true;
}

// Seven digits: an ISSN without its check character, unless it is as
// likely a number whose leading zero a spreadsheet dropped (0140-6736
// kept as 1406736). That is told only of a cell of seven bare digits that
// does not begin with 0: a spreadsheet drops every leading zero, and a
// number with a hyphen or words beside it was never a number to one.
Answer fixSeven(PluginAnswers &number, const TextShape &shape, const OutputSettings &settings)
{
    const QString &completed = number.validated();
    if (completed.isNull())
        return Answer(QString(), NoResult);
    if (isPlaceholder(number.text(), shape.begin, shape.end))
        return placeholder(number.text().mid(shape.begin, shape.end - shape.begin));
    if (!shape.separated && !settings.assumeComplete
        && number.text().at(shape.places[0]) != QLatin1Char('0')
        && isBareNumber(number.text(), shape)) {
        const QString zero = QLatin1Char('0') + placesOf(number.text(), shape);
        const DADValidatorPlugin &validator = number.validator();
        if (validator.isValid(zero)) {
            const QString restored = validator.validate(zero);
            if (settings.assumeZero)
                return issnAnswer(restored, Restored, settings);
            return noAnswer(Ambiguous,
                QLatin1String("check character missing (") + shown(completed, settings)
                    + QLatin1String("), or a lost leading zero (") + shown(restored, settings)
                    + QLatin1String(")"),
                shown(completed, settings) + QLatin1Char(' ') + shown(restored, settings));
        }
    }
    return issnAnswer(completed, Completed, settings);
}

QString quotedCharacter(QChar c)
{
    return QLatin1Char('\'') + QString(c) + QLatin1Char('\'');
}

Answer fixSpreadsheetNumber(
    const DADValidatorPlugin &validator, const QString &text, const OutputSettings &settings);

// Eight places, some holding a letter where a digit belongs: no
// completion is made of what is left (0l40-6736 is not 0406-7363). With
// --ocr the usual confusions are read as digits, and what that makes is
// answered only when it is valid as it stands.
Answer fixMisread(const DADValidatorPlugin &validator, const QString &text, const TextShape &shape,
    const OutputSettings &settings)
{
    // Eight places with a point among them: also what a spreadsheet writes
    // of six or seven digits as a decimal ("289604.0").
    if (text.endsWith(QLatin1Char('0')) && text.contains(QLatin1Char('.'))) {
        Answer spreadsheet = fixSpreadsheetNumber(validator, text, settings);
        if (spreadsheet.outcome != NoResult || !spreadsheet.reason().isEmpty())
            return spreadsheet;
    }
    QString where;
    for (int place = 0, k = 0; place < shape.placeCount && k < shape.misplacedCount; ++place) {
        const int at = shape.places[place]; // in the text
        if (at != shape.misplaced[k])
            continue;
        ++k;
        const QChar c = text.at(at);
        if (!where.isEmpty())
            where += QLatin1String("; ");
        if (c == QLatin1Char('X') || c == QLatin1Char('x'))
            where += QLatin1String("X inside the body (ISSN character ")
                + QString::number(place + 1)
                + QLatin1String(" of 8); X can only be the check character");
        else
            where += quotedCharacter(c) + QLatin1String(" at position ") + QString::number(at + 1)
                + QLatin1String(" stands where a digit belongs");
    }
    const QString read = ocrReading(text.mid(shape.begin, shape.end - shape.begin));
    const bool readValid = !read.isNull() && validator.isValid(read);
    const QString issn = readValid ? shown(validator.validate(read), settings) : QString();
    if (!settings.ocr || !readValid) {
        if (readValid)
            where += QLatin1String(" (--ocr reads ") + issn + QLatin1Char(')');
        return noAnswer(NoResult, where);
    }
    if (settings.noCorrect) {
        Answer withheld = noAnswer(NoResult, where);
        withheld.setCorrectionWithheld(true);
        return withheld;
    }
    Answer answer(issn, Misread);
    answer.setReason(where + QLatin1String(": read as ") + issn);
    return answer;
}

// The cell without the white space around it: [*begin, *end).
void trimmedRange(const QString &text, int *begin, int *end)
{
    *begin = 0;
    *end = text.size();
    while (*begin < *end && text.at(*begin).isSpace())
        ++*begin;
    while (*end > *begin && text.at(*end - 1).isSpace())
        --*end;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The digits of a number a spreadsheet wrote otherwise, where every digit
// is there: with a decimal point and zeros after it ("14764687.0"), or in
// scientific notation with a digit for every place ("1.4764687E+07" is
// 14764687). *lost is set for scientific notation that kept fewer digits
// than the number has ("2.4346E+07"). Null for anything else.
__attribute__((noinline, cold)) QString spreadsheetDigits(
    const QString &text, int begin, int end, bool *lost)
{
    *lost = false;
    int at = begin;
    while (at < end && isAsciiDigit(text.at(at)))
        ++at;
    const int whole = at - begin;
    if (whole == 0 || at == end)
        return QString();
    QString digits = text.mid(begin, whole);
    bool zerosOnly = true;
    int fraction = 0;
    if (text.at(at) == QLatin1Char('.')) {
        for (++at; at < end && isAsciiDigit(text.at(at)); ++at, ++fraction) {
            zerosOnly = zerosOnly && text.at(at) == QLatin1Char('0');
            digits += text.at(at);
        }
    }
    if (at == end)
        return fraction > 0 && zerosOnly ? digits.left(whole) : QString();
    // d.dddE+dd, as a spreadsheet shows a long number in a narrow column.
    if (whole != 1 || text.at(begin) == QLatin1Char('0')
        || (text.at(at) != QLatin1Char('E') && text.at(at) != QLatin1Char('e')))
        return QString();
    ++at;
    if (at < end && text.at(at) == QLatin1Char('+'))
        ++at;
    int exponent = 0;
    const int exponentAt = at;
    for (; at < end && isAsciiDigit(text.at(at)) && at - exponentAt < 3; ++at)
        exponent = exponent * 10 + (text.at(at).unicode() - '0');
    if (at == exponentAt || at != end)
        return QString();
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.size() > exponent + 1)
        return QString(); // not a whole number
    if (digits.size() < exponent + 1) {
        *lost = true;
        return QString();
    }
    return digits;
}

// What a spreadsheet makes of an ISSN it took for a number: four to six
// digits whose leading zeros it dropped (289604 for 0028-9604), put back
// with --assume-zero, else named; a decimal or scientific notation, read as
// its digits where it kept them all, else named (2.4346E+07). Anything
// else: no answer and no reason, told from the cell's first character for
// nearly every text.
Answer fixSpreadsheetNumber(
    const DADValidatorPlugin &validator, const QString &text, const OutputSettings &settings)
{
    int begin, end;
    trimmedRange(text, &begin, &end);
    if (begin == end || !isAsciiDigit(text.at(begin)) || text.at(begin) == QLatin1Char('0'))
        return Answer(QString(), NoResult);
    int at = begin;
    while (at < end && isAsciiDigit(text.at(at)))
        ++at;
    const int digits = at - begin;
    if (at == end && digits >= 4 && digits <= 6) {
        const int lost = 8 - digits;
        const QString padded = QString(lost, QLatin1Char('0')) + text.mid(begin, digits);
        if (!validator.isValid(padded) || isPlaceholder(padded, 0, padded.size()))
            return Answer(QString(), NoResult);
        const QString issn = shown(validator.validate(padded), settings);
        if (settings.assumeZero) {
            Answer restored(issn, Restored);
            restored.setReason(QString::fromLatin1("%1 leading zeros put back").arg(lost));
            return restored;
        }
        static const char *const counts[] = { "four", "five", "six" };
        static const char *const zeros[] = { "four", "three", "two" };
        return noAnswer(NoResult,
            QString::fromLatin1("%1 digits: %2 if %3 leading zeros were lost (--assume-zero)")
                .arg(QLatin1String(counts[digits - 4]), issn, QLatin1String(zeros[digits - 4])));
    }
    if (at == end || (text.at(at) != QLatin1Char('.') && digits != 1))
        return Answer(QString(), NoResult);
    bool lost = false;
    const QString written = text.mid(begin, end - begin);
    const QString kept = spreadsheetDigits(text, begin, end, &lost);
    if (lost)
        return noAnswer(NoResult,
            QLatin1String("a spreadsheet wrote the number in scientific notation (") + written
                + QLatin1String("): its digits are lost"));
    if (kept.isNull() || kept.size() > 8)
        return Answer(QString(), NoResult);
    // The digits answered as the cell a spreadsheet should have written.
    Answer fixed = fixAsked(validator, settings, kept, validator.isValid(kept));
    fixed.asRead = false;
    if (fixed.outcome == Valid)
        fixed.outcome = Cleaned;
    else if (fixed.reason().isEmpty() && fixed.text.isEmpty())
        fixed.setReason(Explainer(validator).explain(kept));
    const bool scientific
        = written.contains(QLatin1Char('E')) || written.contains(QLatin1Char('e'));
    fixed.sayFirst(
        (scientific ? QLatin1String("a spreadsheet wrote the number in scientific notation (")
                    : QLatin1String("a spreadsheet wrote the number as a decimal ("))
        + written + QLatin1String("), every digit kept: ") + kept);
    return fixed;
}

// The EAN-13 bar code an ISSN is printed as (977, the ISSN's seven digits,
// a variant and a check digit, a 2- or 5-digit add-on after them), read as
// from-ean reads it; else no answer.
__attribute__((noinline, cold)) Answer fixEanNumber(
    const DADValidatorPlugin &validator, const QString &text, const OutputSettings &settings)
{
    QString addOn;
    const QString body = Ean13::issnBody(text, &addOn);
    const QString issn = body.isNull() ? QString() : validator.validate(body);
    if (issn.isNull())
        return Answer(QString(), NoResult);
    Answer answer = issnAnswer(issn, Cleaned, settings);
    answer.setReason(QLatin1String("an ISSN's EAN-13 bar code (") + text.trimmed()
        + (addOn.isEmpty() ? QString() : QLatin1String(", add-on ") + addOn)
        + QLatin1String("), read as from-ean reads it"));
    return answer;
}

// What running text would take the number at position for instead of an
// ISSN (a span of years, a page range), or null.
__attribute__((noinline, cold)) QString runningTextReading(const QString &text, int position)
{
    const QList<WrittenNumber> read = writtenNumbers(text, NumberReading::RunningText);
    for (int i = 0; i < read.size(); ++i) {
        if (read.at(i).position == position)
            return read.at(i).passedAs;
    }
    return QString();
}

// The numbers of a cell, each ISSN once.
struct CellNumbers
{
    const WrittenNumber *passed = 0; // the first number that only passes the check
    const WrittenNumber *only = 0; // the last number taken: of a cell of one, that one
    QStringList numbers; // as written, each number once
    QStringList keys; // their ISSN characters
    QStringList readings; // what each makes alone, each reading once
    bool repeated = false; // an ISSN written more than once
};

void takeWrittenNumbers(const DADValidatorPlugin &validator, const QList<WrittenNumber> &written,
    const OutputSettings &settings, CellNumbers *cell)
{
    for (int i = 0; i < written.size(); ++i) {
        const WrittenNumber &number = written.at(i);
        if (!number.passedAs.isNull()) {
            cell->passed = cell->passed ? cell->passed : &number;
            continue;
        }
        // The same ISSN written twice ("ISSN 0028-9604 ISSN-L 0028-9604")
        // is one ISSN.
        const QString key = validator.strip(number.written).toUpper();
        if (cell->keys.contains(key)) {
            cell->repeated = true;
            continue;
        }
        cell->keys << key;
        cell->numbers << number.written;
        cell->only = &number;
        if (isPlaceholder(number.written, 0, number.written.size()))
            continue;
        const QString made = validator.validate(key);
        if (!made.isNull() && !cell->readings.contains(shown(made, settings)))
            cell->readings << shown(made, settings);
    }
}

// An ISSN's EAN-13 beside a number of an ISSN's shape is an ISSN too
// ("9770028960006 / 1476-4687"): where it is another ISSN, the cell has
// two.
void takeEan13Numbers(const DADValidatorPlugin &validator, const QString &text,
    const OutputSettings &settings, CellNumbers *cell)
{
    for (int end = 0, begin = 0; end <= text.size(); ++end) {
        if (end < text.size() && isAsciiDigit(text.at(end)))
            continue;
        const QString run = text.mid(begin, end - begin);
        begin = end + 1;
        const QString body = run.size() == 13 ? Ean13::issnBody(run) : QString();
        const QString made = body.isNull() ? QString() : validator.validate(body);
        if (made.isNull() || cell->keys.contains(validator.strip(made).toUpper()))
            continue;
        cell->keys << validator.strip(made).toUpper();
        cell->numbers << run;
        if (!cell->readings.contains(shown(made, settings)))
            cell->readings << shown(made, settings);
    }
}

// The answer of a cell of one number.
Answer oneNumberAnswer(const DADValidatorPlugin &validator, const QString &text,
    const OutputSettings &settings, const CellNumbers &cell)
{
    const WrittenNumber *const only = cell.only;
    if (isPlaceholder(only->written, 0, only->written.size()))
        return placeholder(only->written);
    if (!only->complete)
        return noAnswer(NoResult,
            QLatin1String("seven digits in other text: not taken for an ISSN without its "
                          "check character"));
    if (!validator.isValid(cell.keys.at(0)))
        return Answer(QString(), NoResult);
    Answer cleaned(shown(validator.validate(cell.keys.at(0)), settings), Cleaned);
    // Said where explain's count of the digits would mislead.
    const QString otherReading = runningTextReading(text, only->position);
    if (!otherReading.isNull())
        cleaned.setReason(QLatin1String("an ISSN, as a number of an ISSN's shape in a cell "
                                        "is; find reads it as ")
            + otherReading);
    if (cell.repeated)
        cleaned.sayLast(cleaned.text + QLatin1String(" written more than once: one ISSN"));
    if (cell.passed)
        cleaned.sayLast(cell.passed->written + QLatin1String(": ") + cell.passed->passedAs
            + QLatin1String(", not an ISSN"));
    return cleaned;
}

// The answer of a cell of no number of an ISSN's shape.
Answer noNumberAnswer(
    const DADValidatorPlugin &validator, const QString &text, const WrittenNumber *passed)
{
    // About one eight-digit number in eleven passes the check by chance: an
    // OCLC number's, a PubMed number's, ...
    if (passed)
        return noAnswer(NoResult,
            passed->passedAs + QLatin1String(" (") + passed->written
                + QLatin1String("), not an ISSN"));
    const QString isbn = isbnIn(text);
    if (!isbn.isNull())
        return noAnswer(
            NoResult, QLatin1String("an ISBN (") + isbn + QLatin1String("), not an ISSN"));
    if (validator.strip(text).size() == 7)
        return noAnswer(NoResult,
            QLatin1String("seven digits in other text: not taken for an ISSN without its check "
                          "character"));
    return Answer(QString(), NoResult);
}

// Other text around the number: one ISSN standing apart in it, valid as
// written, is cleaned; two numbers or more of an ISSN's shape, whole or
// without their check character, are several, each one's reading (the
// ISSN, its completion or correction) a candidate. Nothing is completed or
// corrected in running text: seven digits there may be any number
// ("(OCoLC) 5877974"). A number after another identifier's label is that
// identifier.
// Out of the way of the texts without seven digits, which most of a messy
// column's are, and cold, so that the compiler's inlining of the answer
// step's other functions does not weigh it.
__attribute__((noinline, cold)) Answer fixNumbersInText(
    const DADValidatorPlugin &validator, const QString &text, const OutputSettings &settings)
{
    const QList<WrittenNumber> written = writtenNumbers(text, NumberReading::Cell);
    CellNumbers cell;
    takeWrittenNumbers(validator, written, settings, &cell);
    if (!cell.numbers.isEmpty())
        takeEan13Numbers(validator, text, settings, &cell);
    if (cell.numbers.size() > 1)
        return noAnswer(Several,
            QLatin1String("several numbers: ") + cell.numbers.join(QLatin1String(", ")),
            shownLine(cell.readings));
    if (cell.only)
        return oneNumberAnswer(validator, text, settings, cell);
    return noNumberAnswer(validator, text, cell.passed);
}

Answer fixInText(
    const DADValidatorPlugin &validator, const QString &text, const OutputSettings &settings)
{
    // Without seven digits there is no ISSN to find, whole or without its
    // check character: most text of a messy column, answered at once.
    if (!hasSevenDigits(text))
        return Answer(QString(), NoResult);
    return fixNumbersInText(validator, text, settings);
}

// --- What the register's table adds ---

bool registered(const OutputSettings &settings, const QString &issn)
{
    return settings.table->isRegistered(issnBody(issn));
}

// The valid ISSNs one typing slip away from the eight places as written
// (one character changed, or two neighbours swapped) that the register
// holds.
QStringList registeredNeighbours(const DADValidatorPlugin &validator, const QString &text,
    const TextShape &shape, const OutputSettings &settings)
{
    QStringList found;
    if (shape.placeCount != 8)
        return found;
    const QString written = placesOf(text, shape);
    for (int i = 0; i < 8; ++i) {
        if (written.at(i).unicode() >= 0x80)
            return found;
    }
    const auto consider = [&](const QString &candidate) {
        if (!validator.isValid(candidate) || !registered(settings, candidate))
            return;
        const QString issn = shown(validator.validate(candidate), settings);
        if (!found.contains(issn))
            found << issn;
    };
    static const char characters[] = "0123456789X";
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < (i == 7 ? 11 : 10); ++k) {
            if (written.at(i).toUpper() == QLatin1Char(characters[k]))
                continue;
            QString candidate = written;
            candidate[i] = QLatin1Char(characters[k]);
            consider(candidate);
        }
    }
    for (int i = 0; i + 1 < 8; ++i) {
        if (written.at(i) == written.at(i + 1))
            continue;
        QString candidate = written;
        candidate[i] = written.at(i + 1);
        candidate[i + 1] = written.at(i);
        consider(candidate);
    }
    return found;
}

// The register confirms, it never invents: an answer it holds is said to
// be registered; of two readings of an ambiguous text, the one it holds is
// answered; for a correction it does not hold, the registered ISSNs one
// slip away are the candidates, and the one of them is answered.
Answer withRegister(
    Answer fixed, PluginAnswers &asked, const TextShape &shape, const OutputSettings &settings)
{
    if (!fixed.text.isEmpty()) {
        fixed.setRegistered(
            registered(settings, fixed.text) ? Answer::Registered : Answer::NotRegistered);
        if (fixed.outcome != Corrected || fixed.registered() == Answer::Registered)
            return fixed;
        const QStringList candidates
            = registeredNeighbours(asked.validator(), asked.text(), shape, settings);
        if (candidates.isEmpty())
            return fixed;
        if (candidates.size() == 1) {
            Answer confirmed(candidates.at(0), FromRegister);
            confirmed.setRegistered(Answer::Registered);
            confirmed.setReason(QLatin1String("the correction ") + shownText(fixed)
                + QLatin1String(" is not registered; the one registered ISSN a typing slip away "
                                "is ")
                + candidates.at(0));
            return confirmed;
        }
        return noAnswer(Ambiguous,
            QLatin1String("the correction ") + shownText(fixed)
                + QLatin1String(" is not registered; registered a typing slip away: ")
                + candidates.join(QLatin1String(", ")),
            shownLine(candidates));
    }
    if (fixed.outcome == Ambiguous) {
        const QStringList readings = fixed.detail().split(QLatin1Char(' '));
        QStringList held;
        for (int i = 0; i < readings.size(); ++i) {
            if (registered(settings, readings.at(i)))
                held << readings.at(i);
        }
        if (held.size() == 1) {
            Answer confirmed(held.at(0), FromRegister);
            confirmed.setRegistered(Answer::Registered);
            confirmed.setReason(
                fixed.reason() + QLatin1String("; the register holds ") + held.at(0));
            return confirmed;
        }
    }
    return fixed;
}

// Anything but a number beside what catalogues write: a number a
// spreadsheet reformatted, or running text. Kept out of fixWithoutRegister,
// whose numbers the compiler then keeps inline.
__attribute__((noinline)) Answer fixOther(
    const DADValidatorPlugin &validator, const QString &text, const OutputSettings &settings)
{
    // A spreadsheet's number, and a bar code's, begins with a digit, white
    // space aside.
    if (!text.isEmpty() && (isAsciiDigit(text.at(0)) || text.at(0).isSpace())) {
        Answer ean = fixEanNumber(validator, text, settings);
        if (ean.outcome != NoResult)
            return ean;
        Answer spreadsheet = fixSpreadsheetNumber(validator, text, settings);
        if (spreadsheet.outcome != NoResult || !spreadsheet.reason().isEmpty())
            return spreadsheet;
    }
    return fixInText(validator, text, settings);
}

// What is said of a number with an invisible character inside it; of one
// completed or corrected, also why, as of the number without it. Out of
// the way of the numbers without one.
__attribute__((noinline, cold)) Answer withInvisible(
    Answer answer, const DADValidatorPlugin &validator, const QString &text, const TextShape &shape)
{
    if (shape.invisibleAt < 0 || answer.text.isEmpty())
        return answer;
    const QString code = QString::number(text.at(shape.invisibleAt).unicode(), 16)
                             .toUpper()
                             .rightJustified(4, QLatin1Char('0'));
    const QString said
        = QLatin1String("an invisible U+") + code + QLatin1String(" inside the number, dropped");
    if (answer.outcome != Cleaned && answer.reason().isEmpty()) {
        QString visible;
        for (int i = 0; i < text.size(); ++i) {
            if (!isInvisible(text.at(i)))
                visible += text.at(i);
        }
        answer.setReason(Explainer(validator).explain(visible));
    }
    answer.sayFirst(said);
    return answer;
}

// fix's answer for a text the plug-in says is valid.
__attribute__((always_inline)) inline Answer fixValid(
    PluginAnswers &asked, const OutputSettings &settings)
{
    // A valid text holds nothing but ISSN characters and separators.
    const QString &text = asked.text();
    if (isPlaceholder(text, 0, text.size()))
        return placeholder(text.trimmed());
    return validAnswer(asked, settings);
}

// fix's answer for a text the plug-in says is not valid, read as shape.
__attribute__((always_inline)) inline Answer fixWithoutRegister(
    PluginAnswers &asked, const TextShape &shape, const OutputSettings &settings)
{
    const QString &text = asked.text();
    switch (shape.kind) {
    case TextShape::Empty: return noAnswer(Empty, QLatin1String("empty"));
    // The words around the number hold no ISSN characters (no digit, no
    // X): the plug-in strips them away with the rest, and is asked about
    // the text as it stands.
    case TextShape::Eight: return fixEight(asked, shape, settings);
    case TextShape::Seven: return fixSeven(asked, shape, settings);
    case TextShape::Misread: return fixMisread(asked.validator(), text, shape, settings);
    case TextShape::Other: break;
    }
    return fixOther(asked.validator(), text, settings);
}

__attribute__((always_inline)) inline Answer fix(
    PluginAnswers &asked, const OutputSettings &settings)
{
    // A valid text, most of a catalogue's, has no shape to read.
    if (asked.isValid())
        return settings.table
            ? withRegister(fixValid(asked, settings), asked, TextShape(), settings)
            : fixValid(asked, settings);
    const TextShape shape = readShape(asked.text());
    if (shape.invisibleAt >= 0
        && (shape.kind == TextShape::Eight || shape.kind == TextShape::Seven))
        return withInvisible(settings.table
                ? withRegister(fixWithoutRegister(asked, shape, settings), asked, shape, settings)
                : fixWithoutRegister(asked, shape, settings),
            asked.validator(), asked.text(), shape);
    // Answers handed on as they are made, never through a named copy.
    if (settings.table)
        return withRegister(fixWithoutRegister(asked, shape, settings), asked, shape, settings);
    return fixWithoutRegister(asked, shape, settings);
}

} // namespace

Answer fixAsked(const DADValidatorPlugin &validator, const OutputSettings &settings,
    const QString &input, bool valid)
{
    PluginAnswers asked(validator, input, valid);
    return fix(asked, settings);
}

namespace {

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
    Answer answer = issnAnswer(issn, Valid, settings);
    answer.setDetail(addOn);
    return answer;
}

} // namespace

bool isIsbdMark(char c)
{
    return c != '\0' && std::strchr(";:=./", c);
}

QString isbdPunctuation(const QString &value)
{
    const int size = value.size();
    if (size > 2 && value.at(size - 2) == QLatin1Char(' ') && value.at(size - 1).unicode() < 0x80
        && isIsbdMark(value.at(size - 1).toLatin1()))
        return value.right(2);
    return QString();
}

std::string isbdPunctuationOf(const std::string &value)
{
    const std::size_t size = value.size();
    if (size > 2 && value[size - 2] == ' ' && isIsbdMark(value[size - 1]))
        return value.substr(size - 2);
    return std::string();
}

std::size_t qualifierAt(const std::string &value)
{
    std::size_t end = value.size();
    while (end > 0 && (value[end - 1] == ' ' || isIsbdMark(value[end - 1])))
        --end;
    if (end == 0 || value[end - 1] != ')')
        return std::string::npos;
    const std::size_t open = value.rfind('(', end - 1);
    if (open == std::string::npos || open == 0)
        return std::string::npos;
    bool letters = false;
    for (std::size_t i = open + 1; i + 1 < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        const bool letter = c >= 0x80 || std::isalpha(c);
        letters = letters || letter;
        if (!letter && c != ' ' && c != '.' && c != ',' && c != '/' && c != '-' && c != '&')
            return std::string::npos;
    }
    // No '(' comes after open: what follows the ')' is marks and spaces.
    const std::size_t at = qualifierStart(value);
    return letters && at > 0 ? at : std::string::npos;
}

QString fixReason(const Answer &answer, const Explainer &explainer, const QString &text)
{
    if (answer.outcome == Valid || !answer.reason().isEmpty())
        return answer.reason();
    return explainer.explain(text);
}

Answer answerSubfield(const DADValidatorPlugin &validator, const OutputSettings &settings,
    const Explainer &explainer, const FieldMeaning &meaning, const QString &written)
{
    // Cataloguing practice ends a series' ISSN with ISBD punctuation
    // ("1798-7105 ;"): it is dropped before the plug-in is asked.
    const QString punctuation = isbdPunctuation(written);
    QString withoutPunctuation;
    if (!punctuation.isEmpty())
        withoutPunctuation = written.left(written.size() - punctuation.size());
    const QString &value = punctuation.isEmpty() ? written : withoutPunctuation;
    PluginAnswers asked(validator, value);
    Answer fixed = fix(asked, settings);
    const char *known = meaning.knownWrong;
    // A known-wrong number is a problem only when it is no ISSN at all.
    if (known ? fixed.outcome == NoResult : fixed.outcome != Valid)
        fixed.setProblem(true);
    fixed.failing = fixed.problem() && meaning.decidesStatus;
    if (fixed.outcome != Valid && fixed.reason().isEmpty())
        fixed.setReason(explainer.explain(asked));
    if (known)
        fixed.sayFirst(QString::fromLatin1(known));
    if (!punctuation.isEmpty())
        fixed.sayFirst(QString::fromLatin1("ISBD punctuation '%1' after the ISSN, dropped")
                           .arg(punctuation.trimmed()));
    return fixed;
}

QList<FoundNumber> foundNumbers(
    const DADValidatorPlugin &validator, const OutputSettings &settings, const QString &text)
{
    const QList<WrittenNumber> written = writtenNumbers(text, NumberReading::RunningText);
    QList<FoundNumber> found;
    for (int i = 0; i < written.size(); ++i) {
        FoundNumber number;
        number.written = written.at(i).written;
        number.passedAs = written.at(i).passedAs;
        if (!number.passedAs.isNull()) {
            found.append(number);
            continue;
        }
        // The finder has read its shape (digits, and a hyphen, dash or
        // space between the halves): the plug-in says whether the ISSN
        // characters make a valid ISSN.
        if (validator.isValid(validator.strip(number.written)))
            number.issn = shown(validator.validate(number.written), settings);
        found.append(number);
    }
    return found;
}

QString issnOfBody(const DADValidatorPlugin &validator, int body, const OutputSettings &settings)
{
    QString digits(7, Qt::Uninitialized);
    for (int i = 6; i >= 0; --i, body /= 10)
        digits[i] = QLatin1Char(char('0' + body % 10));
    return shown(validator.validate(digits), settings);
}

namespace {

// The ISSN-L of what fix makes of the text where it is valid as written
// or cleaned; a completion or correction is a guess, and is not linked.
Answer link(
    const DADValidatorPlugin &validator, const OutputSettings &settings, const QString &input)
{
    PluginAnswers asked(validator, input);
    // A valid ISSN in its printed form is its own reading: it is looked up
    // at once, and when it is its own ISSN-L, as most are, it is its own
    // answer, not made anew.
    const bool printed = printedForm(input) && asked.isValid();
    int body = -1;
    if (printed) {
        body = issnBody(input);
    } else {
        OutputSettings alone = settings;
        alone.table = 0;
        const Answer fixed = fix(asked, alone);
        if (fixed.outcome != Valid && fixed.outcome != Cleaned) {
            Answer none = noAnswer(fixed.outcome, fixed.reason(), fixed.detail());
            none.failing = true;
            return none;
        }
        body = issnBody(fixed.text);
    }
    const int linkBody = settings.table->linkOf(body);
    if (linkBody < 0) {
        Answer none(QString(), Unregistered);
        none.setRegistered(Answer::NotRegistered);
        return none;
    }
    QString linkText;
    if (settings.members) {
        const std::vector<int> members = settings.table->members(linkBody);
        QStringList issns;
        for (std::size_t i = 0; i < members.size(); ++i)
            issns << issnOfBody(validator, members[i], settings);
        linkText = shownLine(issns);
    } else if (printed && linkBody == body && !settings.compact) {
        linkText = input;
    } else {
        linkText = issnOfBody(validator, linkBody, settings);
    }
    Answer linked(linkText, Linked);
    linked.setRegistered(Answer::Registered);
    return linked;
}

} // namespace

Answer answer(CommandKind command, const DADValidatorPlugin &validator, const Explainer &explainer,
    const OutputSettings &settings, const QString &input)
{
    switch (command) {
    // The one-word answers are made once: a batch gives them millions of
    // times.
    case CheckCommand: {
        static const QString valid = QString::fromLatin1("valid");
        static const QString invalid = QString::fromLatin1("invalid");
        if (!validator.isValid(input))
            return Answer(invalid, NoResult);
        Answer checked(valid, Valid);
        if (settings.table) {
            // Valid in the printed form, the text is its own ISSN: no
            // validate, as fix does.
            const int body
                = printedForm(input) ? issnBody(input) : issnBody(validator.validate(input));
            checked.setRegistered(
                settings.table->isRegistered(body) ? Answer::Registered : Answer::NotRegistered);
        }
        return checked;
    }
    case FixCommand: return fixAnswer(validator, settings, input);
    case LinkCommand: return link(validator, settings, input);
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
    case ExplainCommand: {
        // What fix would make of the text says why, where its outcome
        // does (a misread letter, two readings, ...); else the reasons.
        PluginAnswers asked(validator, input);
        const Answer fixed = fix(asked, settings);
        const bool valid = fixed.outcome == Valid;
        return Answer(fixed.reason().isEmpty() ? explainer.explain(asked) : fixed.reason(),
            valid ? Valid : NoResult);
    }
    case FindCommand: {
        const QList<FoundNumber> found = foundNumbers(validator, settings, input);
        QStringList valid;
        for (int i = 0; i < found.size(); ++i) {
            if (!found.at(i).issn.isNull())
                valid << found.at(i).issn;
        }
        Answer result(valid.join(QLatin1String(" ")), valid.isEmpty() ? NoResult : Valid);
        result.setFound(std::vector<FoundNumber>(found.begin(), found.end()));
        return result;
    }
    case MarcCommand:
    case KbartCommand:
    case ServeCommand:
    case InfoCommand:
    case TitleCommand: break;
    }
    return Answer(QString(), NoResult);
}
