// What the fuzz targets that run the tool's whole pipeline share: the
// input written to a file, a small register's table, the files of the
// process's runs, and standard output sent nowhere (the reports of thousands of runs are not read).
#ifndef ISSN_FUZZFILES_H
#define ISSN_FUZZFILES_H

#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// The bytes as the file path, or the process ends.
inline void writeFuzzInput(const QString &path, const std::uint8_t *data, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
}

// A register's table of two ISSN-Ls and their four ISSNs, as path.
inline void writeFuzzTable(const QString &path)
{
    QFile table(path);
    if (!table.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || table.write("ISSN\tISSN-L\n0028-0836\t0028-0836\n1476-4687\t0028-0836\n"
                       "0140-6736\t0140-6736\n1474-547X\t0140-6736\n")
            < 0)
        std::abort();
}

// The files of one fuzzing process's runs, under /tmp and named after the
// target and the process: the input, the file a run writes, the file a
// second run writes (where a target runs again), and the register's
// table. makeFuzzFiles() names them, writes the table and has them all
// removed when the process ends.
struct FuzzFiles
{
    QString input;
    QString mended;
    QString again;
    QString table;
};

inline FuzzFiles &fuzzFiles()
{
    static FuzzFiles files;
    return files;
}

inline void removeFuzzFiles()
{
    const FuzzFiles &files = fuzzFiles();
    QFile::remove(files.input);
    QFile::remove(files.mended);
    QFile::remove(files.again);
    QFile::remove(files.table);
    QFile::remove(files.table + QLatin1String(".index"));
}

inline void makeFuzzFiles(const char *target, const char *inputEnd, const char *mendedEnd)
{
    FuzzFiles &files = fuzzFiles();
    const QString prefix
        = QString::fromLatin1("/tmp/issn-fuzz-%1-%2").arg(QLatin1String(target)).arg(getpid());
    files.input = prefix + QLatin1String(inputEnd);
    files.mended = prefix + QLatin1String(mendedEnd);
    files.again = prefix + QLatin1String(".again");
    files.table = prefix + QLatin1String(".ISSN-to-ISSN-L.txt");
    std::atexit(removeFuzzFiles);
    writeFuzzTable(files.table);
}

inline void silenceStandardOutput()
{
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
        std::abort();
    ::close(null);
}

#endif // ISSN_FUZZFILES_H
