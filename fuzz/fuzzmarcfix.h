// What the fuzz targets of marc --fix share: the invocation that mends a
// file with every mending (and, where asked, --fix-link and the fuzzing
// process's register table), and a MARC file read back as a user's next
// run reads it.
#ifndef ISSN_FUZZMARCFIX_H
#define ISSN_FUZZMARCFIX_H

#include "cli/options.h"
#include "fuzzfiles.h"
#include "marc/marcrecords.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// marc --fix OUT --fix-complete --fix-correct --fix-split IN, with
// --fix-link and the table where withTable; format "mrk" or null (told
// by the file).
inline Invocation marcFixing(
    const QString &in, const QString &out, bool withTable, const QString &format = QString())
{
    Invocation invocation;
    invocation.command = MarcCommand;
    invocation.hasCommand = true;
    invocation.quiet = true;
    invocation.marcFormat = format;
    invocation.fixPath = out;
    invocation.fixComplete = true;
    invocation.fixCorrect = true;
    invocation.fixSplit = true;
    if (withTable) {
        invocation.fixLink = true;
        invocation.tablePath = fuzzFiles().table;
    }
    const Input file = { Input::File, in };
    invocation.inputs << file;
    return invocation;
}

struct ReadMarcFile
{
    std::string bytes;
    std::vector<MarcRecord> records;
    bool whole = true; // read to its end
    // Whole, and every record read whole, with no note or damage, and
    // bibliographic; no stray byte between them.
    bool clean = true;
};

inline ReadMarcFile readMarcFile(const QString &path, MarcReader::Format format)
{
    ReadMarcFile read;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray all = file.readAll();
        read.bytes.assign(all.constData(), std::size_t(all.size()));
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) {
        read.whole = read.clean = false;
        return read;
    }
    MarcReader reader(fd, format);
    MarcRecord record;
    std::string problem;
    for (;;) {
        record.clear();
        const MarcReader::Result result = reader.next(&record, &problem);
        if (result == MarcReader::End || result == MarcReader::InputError) {
            read.whole = result == MarcReader::End;
            break;
        }
        read.clean = read.clean && result == MarcReader::Read && record.damage.empty()
            && record.notes.empty() && !record.notBibliographic;
        read.records.push_back(record);
    }
    read.clean = read.clean && read.whole && reader.strayBytes() == 0;
    ::close(fd);
    return read;
}

#endif // ISSN_FUZZMARCFIX_H
