// libFuzzer target for the reader of the register's ISSN-L table: the bytes
// as one of its .txt files (either form, the first byte choosing the
// file's name) or as issnltables.zip, read as issn --table reads them, then
// asked about the bodies the input names. Beside no crash, leak or hang:
// every ISSN-L it answers is a body, and every member of one links to it.
#include "answer/issnltable.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString folder;

void removeFolder()
{
    const char *const names[]
        = { "/20261219.ISSN-to-ISSN-L.txt", "/20261219.ISSN-L-to-ISSN.txt", "/issnltables.zip" };
    for (const char *name : names)
        QFile::remove(folder + QLatin1String(name));
    ::rmdir(QFile::encodeName(folder).constData());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = QString::fromLatin1("/tmp/issn-fuzz-table-%1").arg(getpid());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        std::abort();
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const char *const names[]
        = { "/20261219.ISSN-to-ISSN-L.txt", "/20261219.ISSN-L-to-ISSN.txt", "/issnltables.zip" };
    const QString path = folder + QLatin1String(names[data[0] % 3]);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data) + 1, qint64(size - 1));
    }
    IssnLTable table;
    std::string error;
    if (table.load(path, &error)) {
        // Bodies the input names, four bytes at a time, and the ends.
        for (std::size_t i = 1; i + 4 <= size && i < 64; i += 4) {
            const std::uint32_t word = std::uint32_t(data[i]) << 24
                | std::uint32_t(data[i + 1]) << 16 | std::uint32_t(data[i + 2]) << 8 | data[i + 3];
            const int body = int(word % std::uint32_t(IssnLTable::bodies + 2)) - 1;
            const int link = table.linkOf(body);
            if (link < -1 || link >= IssnLTable::bodies)
                std::abort();
            if (link >= 0) {
                const std::vector<int> members = table.members(link);
                for (std::size_t k = 0; k < members.size(); ++k) {
                    if (table.linkOf(members[k]) != link)
                        std::abort();
                }
            }
        }
    }
    QFile::remove(path);
    return 0;
}
