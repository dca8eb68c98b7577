// libFuzzer target for issn kbart --fix: arbitrary bytes as the one title
// list, run through the tool's whole pipeline with --fix-complete and
// --fix-correct, and one input in sixteen (by its length) with a small
// register's table. Nothing may crash, leak or hang; what is mended
// once is nothing to mend again: the mended list, checked and mended a
// second time, comes out byte for byte the same; and the mending changes
// nothing but identifier cells: the same rows with the same endings, the
// same cells, but for those of at most two columns, each written as a
// valid ISSN NNNN-NNNC, and a cell that was a valid ISSN once stripped is
// the same ISSN still. A row (or header) that is not UTF-8 is read as
// Windows-1252 and written in UTF-8: so converted, it is what is compared.
#include "app/pipeline.h"
#include "cli/options.h"
#include "fuzzedvalidator.h"
#include "fuzzfiles.h"
#include "io/utf8.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

const DADValidatorPlugin *validator = 0;
const QString &input = fuzzFiles().input;
const QString &mended = fuzzFiles().mended;
const QString &again = fuzzFiles().again;
const QString &table = fuzzFiles().table;

Invocation fixing(const QString &in, const QString &out, bool withTable)
{
    Invocation invocation;
    invocation.command = KbartCommand;
    invocation.hasCommand = true;
    invocation.quiet = true;
    invocation.fixPath = out;
    invocation.fixComplete = true;
    invocation.fixCorrect = true;
    if (withTable)
        invocation.tablePath = table;
    const Input file = { Input::File, in };
    invocation.inputs << file;
    return invocation;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[noreturn]] void broken(const char *what, int line)
{
    std::fprintf(stderr, "kbart --fix: %s (row %d)\n", what, line);
    std::abort();
}

bool isPrintedIssn(const QByteArray &cell)
{
    if (cell.size() != 9 || cell.at(4) != '-')
        return false;
    for (int i = 0; i < 9; ++i) {
        const char c = cell.at(i);
        if (i != 4 && !(c >= '0' && c <= '9') && !(i == 8 && c == 'X'))
            return false;
    }
    return validator->isValid(QString::fromLatin1(cell.left(4) + cell.mid(5)));
}

// Digits of any script as ASCII ones, x as X.
QByteArray asciiDigits(const QString &stripped)
{
    QByteArray ascii;
    for (int i = 0; i < stripped.size(); ++i) {
        const QChar c = stripped.at(i);
        ascii += c.isDigit() ? char('0' + c.digitValue()) : char(c.toUpper().toLatin1());
    }
    return ascii;
}

struct Row
{
    QByteArray text;
    QByteArray ending; // "\r\n", "\n", "\r" or "" at the end
};

// The list's rows as the tool reads them: each ended by LF, CR LF or a CR
// alone; with asRead, each that is not UTF-8 as Windows-1252 in UTF-8 (a
// UTF-8 byte order mark before the first kept).
QList<Row> rowsOf(const QByteArray &list, bool asRead)
{
    QList<Row> rows;
    const int mark = list.startsWith("\xef\xbb\xbf") ? 3 : 0;
    int begin = mark;
    while (begin < list.size()) {
        int end = begin;
        while (end < list.size() && list.at(end) != '\n' && list.at(end) != '\r')
            ++end;
        Row row;
        row.text = list.mid(begin, end - begin);
        if (asRead && !isUtf8(row.text.constData(), std::size_t(row.text.size()))) {
            const std::string utf8 = strayBytesAsWindows1252(
                std::string(row.text.constData(), std::size_t(row.text.size())));
            row.text = QByteArray(utf8.data(), int(utf8.size()));
        }
        const bool crlf = end + 1 < list.size() && list.at(end) == '\r' && list.at(end + 1) == '\n';
        row.ending = list.mid(end, crlf ? 2 : 1);
        if (rows.isEmpty())
            row.text.prepend(list.left(mark));
        rows << row;
        begin = end + row.ending.size();
    }
    return rows;
}

// What the mending may change of a list: identifier cells, nothing else.
void checkOnlyIdentifiersChanged(const QByteArray &list, const QByteArray &after)
{
    // UTF-16 is read through its byte order mark and written in UTF-8.
    if (list.startsWith("\xff\xfe") || list.startsWith("\xfe\xff"))
        return;
    const QList<Row> in = rowsOf(list, true);
    const QList<Row> out = rowsOf(after, false);
    if (in.size() != out.size())
        broken("the mended list has another number of rows", 0);
    QList<int> columns; // those with a cell changed
    for (int row = 0; row < in.size(); ++row) {
        if (in.at(row).ending != out.at(row).ending)
            broken("a row's ending changed", row + 1);
        if (in.at(row).text == out.at(row).text)
            continue;
        const QList<QByteArray> cellsIn = in.at(row).text.split('\t');
        const QList<QByteArray> cellsOut = out.at(row).text.split('\t');
        if (cellsIn.size() != cellsOut.size())
            broken("a row has another number of cells", row + 1);
        for (int i = 0; i < cellsIn.size(); ++i) {
            const QByteArray &was = cellsIn.at(i);
            const QByteArray &is = cellsOut.at(i);
            if (was == is)
                continue;
            if (!columns.contains(i))
                columns << i;
            if (columns.size() > 2)
                broken("cells of more than two columns changed", row + 1);
            if (!isPrintedIssn(is))
                broken("a changed cell is no valid ISSN NNNN-NNNC", row + 1);
            const QString stripped = validator->strip(QString::fromUtf8(was));
            if (validator->isValid(stripped) && asciiDigits(stripped) != is.left(4) + is.mid(5))
                broken("a valid ISSN was written as another", row + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    validator = loadFuzzedValidator();
    makeFuzzFiles("kbart", ".in", ".out");
    silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeFuzzInput(input, data, size);
    QFile::remove(mended);
    QFile::remove(again);
    const bool withTable = size % 16 == 1;
    if (runPipeline(fixing(input, mended, withTable), *validator) == 2)
        return 0; // no title list: nothing was mended
    checkOnlyIdentifiersChanged(
        QByteArray(reinterpret_cast<const char *>(data), int(size)), contents(mended));
    runPipeline(fixing(mended, again, withTable), *validator);
    if (contents(again) != contents(mended)) {
        std::fprintf(stderr, "a mended list is mended again differently\n");
        std::abort();
    }
    return 0;
}
