// Files the tests write for the tool to read, and read back.
#ifndef ISSN_TESTFILES_H
#define ISSN_TESTFILES_H

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

// The file at path made to hold exactly the bytes.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// The bytes of the file at path, none where it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#endif // ISSN_TESTFILES_H
