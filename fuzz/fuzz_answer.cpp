// libFuzzer target for the answer step on one cell: fix, explain and find
// over arbitrary text, the first byte choosing fix's options. Beside no
// crash, leak or hang, two answers a cataloguer relies on hold for every
// cell, told here by a scan of the cell's own that is simpler than the
// finder's (and finds fewer numbers, never more):
// - where the cell holds two numbers or more of an ISSN's shape, fix gives
//   no answer: never one of them alone;
// - every valid ISSN standing apart in the cell is fix's answer or among
//   its candidates.
#include "answer/answers.h"
#include "answer/explanation.h"
#include "answer/identifiers.h"
#include "answer/textshape.h"
#include "fuzzedvalidator.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const DADValidatorPlugin *validator = 0;

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// What may stand beside a number that stands apart: white space and the
// punctuation that lists or qualifies ISSNs, or the cell's end.
bool isApart(const QString &text, int at)
{
    if (at < 0 || at >= text.size())
        return true;
    const QChar c = text.at(at);
    return (c.unicode() < 0x80 && c.isSpace()) || QString::fromLatin1(",;:=()[]").contains(c);
}

// The numbers of an ISSN's shape standing apart in the cell, whole
// (0028-9604, 00289604) or without their check character (0028-960),
// each once, as ISSN characters in upper case; none after another
// identifier's label.
QStringList numbersApart(const QString &text)
{
    QStringList numbers;
    for (int begin = 0; begin < text.size(); ++begin) {
        if (!isApart(text, begin - 1) || !isAsciiDigit(text.at(begin)))
            continue;
        int end = begin;
        QString places;
        while (end < text.size()
            && (isAsciiDigit(text.at(end)) || text.at(end) == QLatin1Char('X')
                || text.at(end) == QLatin1Char('x')
                || (text.at(end) == QLatin1Char('-') && end - begin == 4))) {
            if (text.at(end) != QLatin1Char('-'))
                places += text.at(end).toUpper();
            ++end;
        }
        bool shape = isApart(text, end) && (places.size() == 7 || places.size() == 8);
        for (int i = 0; i < 7 && shape; ++i)
            shape = isAsciiDigit(places.at(i));
        if (shape && labelBefore(text, begin) == 0 && !numbers.contains(places))
            numbers << places;
        begin = end;
    }
    return numbers;
}

QString plain(const QString &issn)
{
    QString p = issn;
    p.remove(QLatin1Char('-'));
    return p.toUpper();
}

void fail(const char *what, const QString &text, const Answer &answer)
{
    std::fprintf(stderr, "%s\ncell: %s\nanswer: %s (%s), candidates: %s\n", what,
        text.toUtf8().constData(), shownText(answer).toUtf8().constData(),
        outcomeWord(FixCommand, answer.outcome), answer.detail().toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    validator = loadFuzzedValidator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    OutputSettings settings;
    settings.compact = data[0] & 1;
    settings.noCorrect = data[0] & 2;
    settings.ocr = data[0] & 4;
    settings.assumeZero = data[0] & 8;
    settings.assumeComplete = !settings.assumeZero && (data[0] & 16);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const Explainer explainer(*validator);

    const Answer fixed = answer(FixCommand, *validator, explainer, settings, text);
    answer(ExplainCommand, *validator, explainer, settings, text);
    answer(FindCommand, *validator, explainer, settings, text);

    const QStringList numbers = numbersApart(text);
    if (numbers.size() > 1 && !fixed.text.isEmpty())
        fail("one of two numbers answered", text, fixed);
    const QStringList candidates = fixed.detail().split(QLatin1Char(' '));
    for (int i = 0; i < numbers.size(); ++i) {
        const QString &number = numbers.at(i);
        if (number.size() != 8 || !validator->isValid(number)
            || isPlaceholder(number, 0, number.size()))
            continue;
        const QString issn = plain(validator->validate(number));
        bool among = plain(shownText(fixed)) == issn;
        for (int k = 0; k < candidates.size() && !among; ++k)
            among = plain(candidates.at(k)) == issn;
        if (!among)
            fail("a valid ISSN standing apart neither answered nor a candidate", text, fixed);
    }
    return 0;
}
