// libFuzzer target for issn kbart --fix: arbitrary bytes as the one title
// list, run through the tool's whole pipeline with --fix-complete and
// --fix-correct, and one input in sixteen (by its length) with a small
// register's table. Nothing may crash, leak or hang; and what is mended
// once is nothing to mend again: the mended list, checked and mended a
// second time, comes out byte for byte the same.
#include "app/pipeline.h"
#include "fuzzedvalidator.h"
#include "fuzzfiles.h"
#include "run/options.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

const DADValidatorPlugin *validator = 0;
QString input;
QString mended;
QString again;
QString table;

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

void removeFiles()
{
    QFile::remove(input);
    QFile::remove(mended);
    QFile::remove(again);
    QFile::remove(table);
    QFile::remove(table + QLatin1String(".index"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    validator = loadFuzzedValidator();
    const QString prefix = QString::fromLatin1("/tmp/issn-fuzz-kbart-%1").arg(getpid());
    input = prefix + QLatin1String(".in");
    mended = prefix + QLatin1String(".out");
    again = prefix + QLatin1String(".again");
    table = prefix + QLatin1String(".ISSN-to-ISSN-L.txt");
    std::atexit(removeFiles);
    writeFuzzTable(table);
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
    runPipeline(fixing(mended, again, withTable), *validator);
    if (contents(again) != contents(mended)) {
        std::fprintf(stderr, "a mended list is mended again differently\n");
        std::abort();
    }
    return 0;
}
