#include "write/outputfile.h"

#include <QtCore/QFile>

#include <sys/stat.h>
#include <unistd.h>

bool isTheInput(const Input &input, const QString &path)
{
    struct stat in;
    struct stat out;
    const bool known = input.kind == Input::StandardInput
        ? ::fstat(STDIN_FILENO, &in) == 0
        : ::stat(QFile::encodeName(input.value).constData(), &in) == 0;
    return known && !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &out) == 0
        && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}
