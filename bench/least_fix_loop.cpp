// The least a program does to give issn fix's answers for the lines that
// bench/compare_libraries.py generates, through the validator interface:
// each line read and decoded with the tool's own reader and decoder, the
// plug-in asked what fix asks it, the text's shape told with the tool's
// own readShape() and its helpers, the answer written with the tool's own
// writer; no pipeline
// (no items, answers, tally, notes or summary), and nothing for what those
// lines do not hold (numbers in running text, --ocr, the register, text
// that is not ASCII: it stops at such a line). It tells what issn fix's
// own readers, answer step and writers cost on top of the work its answers
// need.
//
// least_fix_loop PLUGIN < lines > answers
#include "answer/textshape.h"
#include "io/linestream.h"
#include "io/utf8.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QPluginLoader>

#include <cstdio>
#include <unistd.h>

namespace {

// The eight characters the plug-in made, hyphenated; nothing for a null
// answer.
char *putIssn(char *out, const QString &issn)
{
    return issn.size() == 8 ? putPrintedIssn(out, issn) : out;
}

// fix's answer for one line of those the benchmark makes; null for a line
// of running text with seven digits, whose answer this loop cannot give.
char *answerFor(char *out, const DADValidatorPlugin &validator, const QString &text,
    const char *raw, std::size_t size)
{
    if (validator.isValid(text)) {
        if (isPlaceholder(text, 0, text.size()))
            return out;
        if (printedForm(text))
            return putBytes(out, raw, size);
        return putIssn(out, validator.validate(text));
    }
    const TextShape shape = readShape(text);
    if (shape.kind == TextShape::Other && hasSevenDigits(text))
        return 0;
    if (shape.kind != TextShape::Eight && shape.kind != TextShape::Seven)
        return out; // fix answers a misread number only with --ocr
    const QString issn = validator.validate(text);
    if (issn.isNull() || isPlaceholder(text, shape.begin, shape.end))
        return out;
    if (shape.kind == TextShape::Seven && !shape.separated) {
        // Seven digits together may be a number whose leading zero was
        // lost: fix gives no answer where that reading is valid too.
        QString zero(8, Qt::Uninitialized);
        zero[0] = QLatin1Char('0');
        for (int i = 0; i < 7; ++i)
            zero[i + 1] = text.at(shape.places[i]);
        if (validator.isValid(zero))
            return out;
    }
    return putIssn(out, issn);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: least_fix_loop PLUGIN < lines > answers\n");
        return 2;
    }
    QPluginLoader loader(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    const DADValidatorPlugin *validator = qobject_cast<DADValidatorPlugin *>(loader.instance());
    if (!validator) {
        std::fprintf(stderr, "least_fix_loop: cannot load %s\n", argv[1]);
        return 2;
    }
    OutputWriter out(STDOUT_FILENO);
    LineReader lines(STDIN_FILENO, &out);
    QString text;
    const char *data = 0;
    std::size_t size = 0;
    while (lines.next(&data, &size)) {
        if (!asciiInto(data, size, &text)) {
            std::fprintf(stderr, "least_fix_loop: a line that is not ASCII\n");
            return 2;
        }
        char *end = answerFor(out.reserve(3 * size + 16), *validator, text, data, size);
        if (!end) {
            std::fprintf(stderr, "least_fix_loop: running text with seven digits, not answered\n");
            return 2;
        }
        *end++ = '\n';
        out.commit(end);
    }
    return out.finish("least_fix_loop") ? 0 : 2;
}
