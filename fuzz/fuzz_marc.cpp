// libFuzzer target for the issn marc path: arbitrary bytes as ISO 2709 or
// MARCXML, read by issn marc's reader, and every ISSN subfield found
// answered and explained by the loaded validator. Records are outside input:
// nothing here may crash, leak or hang.
#include "answer/answers.h"
#include "answer/explanation.h"
#include "fuzzedvalidator.h"
#include "marc/marcrecords.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QPluginLoader>
#include <QtCore/QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const DADValidatorPlugin *validator = 0;

void readAll(int fd, MarcReader::Format format, std::size_t size)
{
    if (lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    MarcReader reader(fd, format);
    MarcRecord record;
    std::string problem;
    const OutputSettings settings;
    const Explainer explainer(*validator);
    // Every call consumes input or ends it: never more records than bytes.
    for (std::size_t calls = 0;; ++calls) {
        if (calls > size + 1) {
            std::fprintf(stderr, "the reader does not advance\n");
            std::abort();
        }
        const MarcReader::Result result = reader.next(&record, &problem);
        if (result == MarcReader::End || result == MarcReader::InputError)
            return;
        for (std::size_t i = 0; i < record.subfields.size(); ++i) {
            const std::string &value = record.subfields[i].value;
            const QString text = QString::fromUtf8(value.data(), int(value.size()));
            answer(FixCommand, *validator, explainer, settings, text);
            explanation(*validator, text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    validator = loadFuzzedValidator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = memfd_create("marc", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data, size) != ssize_t(size))
        std::abort();
    readAll(fd, MarcReader::Detect, size);
    readAll(fd, MarcReader::ISO2709, size);
    readAll(fd, MarcReader::MARCXML, size);
    close(fd);
    return 0;
}
