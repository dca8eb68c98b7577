// libFuzzer target for issn marc --fix: arbitrary bytes as the one input
// file, run through the tool's whole pipeline with --fix-complete,
// --fix-correct and --fix-split, and one input in sixteen (by its length)
// with --fix-link and a small register's table, so that every mended
// record is rewritten. Loading the table (its index sized for every ISSN
// there can be) takes a quarter of a second under the sanitizers: with it
// on every input the target ran 3 inputs a second. Nothing may
// crash, leak or hang, and the mended file is read again, as a user would,
// without a crash either.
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
QString table;

Invocation fixing(const QString &in, const QString &out, bool withTable)
{
    Invocation invocation;
    invocation.command = MarcCommand;
    invocation.hasCommand = true;
    invocation.quiet = true;
    invocation.fixPath = out;
    invocation.fixComplete = true;
    invocation.fixCorrect = true;
    invocation.fixSplit = true;
    if (withTable) {
        invocation.fixLink = true;
        invocation.tablePath = table;
    }
    const Input file = { Input::File, in };
    invocation.inputs << file;
    return invocation;
}

void removeFiles()
{
    QFile::remove(input);
    QFile::remove(mended);
    QFile::remove(table);
    QFile::remove(table + QLatin1String(".index"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    validator = loadFuzzedValidator();
    const QString prefix = QString::fromLatin1("/tmp/issn-fuzz-marc-fix-%1").arg(getpid());
    input = prefix + QLatin1String(".in");
    mended = prefix + QLatin1String(".out");
    table = prefix + QLatin1String(".ISSN-to-ISSN-L.txt");
    std::atexit(removeFiles);
    writeFuzzTable(table);
    silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeFuzzInput(input, data, size);
    runPipeline(fixing(input, mended, size % 16 == 1), *validator);
    Invocation again;
    again.command = MarcCommand;
    again.hasCommand = true;
    again.quiet = true;
    const Input file2 = { Input::File, mended };
    again.inputs << file2;
    runPipeline(again, *validator);
    return 0;
}
