/*
 * Guards an output path against being the input, and carries a file from opening to a checked
 * close. The descriptor outlives the writer built on it, both in the destructor and in finish().
 */
#include "write/outputfile.h"

#include <QtCore/QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isTheInput(const Input &input, const QString &path)
{
    struct stat in;
    struct stat out;
    const bool known = input.kind == Input::StandardInput
        ? ::fstat(STDIN_FILENO, &in) == 0
        : ::stat(QFile::encodeName(input.value).constData(), &in) == 0;
    // Device and inode are compared, not names, so a link or another spelling of the path still
    // matches. A path that does not exist yet gives false.
    return known && !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &out) == 0
        && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

OutputFile::~OutputFile()
{
    m_writer.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OutputFile::open(const QString &path, std::string *error)
{
    m_fd = ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        *error = "cannot open '" + std::string(path.toUtf8().constData())
            + "': " + std::strerror(errno);
        return false;
    }
    m_writer.reset(new OutputWriter(m_fd));
    return true;
}

bool OutputFile::finish(std::string *error)
{
    if (!m_writer)
        return true;
    bool written = m_writer->flush();
    if (!written)
        *error = std::strerror(m_writer->error());
    m_writer.reset();
    // The close happens even after a failed flush, but its error is reported only when the flush
    // succeeded, so the first cause is kept.
    if (::close(m_fd) != 0 && written) {
        *error = std::strerror(errno);
        written = false;
    }
    // Keeps the destructor from closing the same number again.
    m_fd = -1;
    return written;
}
