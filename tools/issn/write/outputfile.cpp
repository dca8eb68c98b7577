/*
 * Makes a file whole or not at all: output goes to a temporary file in the target's own folder,
 * which takes the target's name only once it is complete. Opening picks one of three ways:
 * standard output, direct writing into an existing device or pipe, or the temporary file. The
 * descriptor and the temporary name record what is still to be cleaned up, so committing,
 * discarding and destruction can follow one another without closing or removing twice. Helpers
 * tell whether an output is the input itself and word the message for files left untouched.
 */
#include "write/outputfile.h"

#include <QtCore/QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string inQuotes(const std::string &path)
{
    return "'" + path + "'";
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    // "out.csv" gives ".", "/out.csv" gives "/" and "a/out.csv" gives "a"; without the middle case
    // a file in the root would get an empty folder.
    return slash == std::string::npos ? std::string(".")
        : slash == 0                  ? std::string("/")
                                      : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names, its symbolic links followed (a link to a link
// too, each relative one from its own folder); the path itself where it
// is no link, or names no file yet.
std::string followLinks(std::string path)
{
    // The limit ends a ring of links, which would otherwise be followed forever.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t size = ::readlink(path.c_str(), target, sizeof target - 1);
        if (size <= 0)
            return path;
        // readlink writes no closing null, so the size it returned marks the end.
        const std::string to(target, std::size_t(size));
        path = to[0] == '/' ? to : folderOf(path) + "/" + to;
    }
    return path;
}

// A name of its own beside target, opened for writing: ".NAME.issn-XXXXXX".
int createBeside(const std::string &target, std::string *temporary)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long long counter = 0;
    const std::string stem = folderOf(target) + "/." + nameOf(target) + ".issn-";
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        // The counter grows with each attempt, so a retry within the same second still starts from
        // another seed.
        unsigned long long seed = (unsigned long long)(::getpid()) * 1000003ULL
            + (unsigned long long)(std::time(0)) * 7919ULL + ++counter * 104729ULL;
        std::string name = stem;
        for (int i = 0; i < 6; ++i, seed /= 62)
            name += letters[seed % 62];
        // O_EXCL refuses a name already taken, even by a link, so no existing file is opened here;
        // EEXIST is the one error that brings another attempt.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            *temporary = name;
            return fd;
        }
        error = errno;
    }
    // The caller words its message from errno, so the failed open's value is put back.
    errno = error;
    return -1;
}

} // namespace

bool isTheInput(const Input &input, const QString &path)
{
    if (isStandardOutput(path))
        return false;
    struct stat in;
    struct stat out;
    const bool known = input.kind == Input::StandardInput
        ? ::fstat(STDIN_FILENO, &in) == 0
        : ::stat(QFile::encodeName(input.value).constData(), &in) == 0;
    // Device and inode together identify a file, so another spelling of the path, a symbolic link
    // or a hard link is still recognised.
    return known && !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &out) == 0
        && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

bool isStandardOutput(const QString &path)
{
    return path == QLatin1String("-");
}

std::string leftAsTheyWere(const QString &out, const QString &bad)
{
    std::string files;
    int count = 0;
    for (const QString &path : { out, bad }) {
        if (path.isEmpty() || isStandardOutput(path))
            continue;
        files += (count++ ? " and " : "") + inQuotes(QFile::encodeName(path).constData());
    }
    if (!count)
        return files;
    return files
        + (count == 1 ? " left as it was, nothing of this run written to it"
                      : " left as they were, nothing of this run written to them");
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::open(const QString &path, std::string *error)
{
    if (isStandardOutput(path)) {
        m_standardOutput = true;
        // m_fd stays -1 here, which keeps discard() from closing standard output.
        m_writer.reset(new OutputWriter(STDOUT_FILENO));
        return true;
    }
    const std::string named = QFile::encodeName(path).constData();
    // Renaming onto a link would replace the link itself, so the final file is found first, and
    // the temporary is made in that file's folder because rename cannot cross file systems.
    m_target = followLinks(named);
    struct stat before;
    const bool exists = ::stat(m_target.c_str(), &before) == 0;
    if (exists && !S_ISREG(before.st_mode)) {
        // A device or a pipe (/dev/null, a FIFO) is written into; a
        // directory cannot be opened.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    } else {
        m_fd = createBeside(m_target, &m_temporary);
        // The umask cuts the mode given to open but not fchmod's: a 0664 file stays 0664 under
        // umask 022.
        if (m_fd >= 0 && exists)
            ::fchmod(m_fd, before.st_mode & 07777);
    }
    if (m_fd < 0) {
        const std::string why = std::strerror(errno);
        *error = m_temporary.empty() && exists && !S_ISREG(before.st_mode)
            ? "cannot open " + inQuotes(named) + ": " + why
            : "cannot write " + inQuotes(named) + ": cannot make a new file in "
                + inQuotes(folderOf(m_target)) + ", which is renamed to it at the end: " + why;
        return false;
    }
    m_writer.reset(new OutputWriter(m_fd));
    return true;
}

bool OutputFile::commit(std::string *error)
{
    if (!m_writer)
        return true;
    bool written = m_writer->flush();
    if (!written)
        *error = std::strerror(m_writer->error());
    m_writer.reset();
    if (m_standardOutput)
        return written;
    // On the disk before it takes the old file's name, so that a crash
    // leaves the one or the other whole.
    if (written && !m_temporary.empty() && ::fsync(m_fd) != 0) {
        *error = std::strerror(errno);
        written = false;
    }
    // Closing can report a late write error; it is kept only if nothing failed earlier, so the
    // first cause is the one told.
    if (::close(m_fd) != 0 && written) {
        *error = std::strerror(errno);
        written = false;
    }
    // Cleared even when close failed, since the number may by then belong to another file.
    m_fd = -1;
    if (written && !m_temporary.empty() && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        *error = "cannot rename " + inQuotes(m_temporary) + " to " + inQuotes(m_target) + ": "
            + std::strerror(errno);
        written = false;
    }
    // After the rename the temporary name is gone; after a failure it stays set, and discard()
    // removes that file.
    if (written)
        m_temporary.clear();
    discard();
    return written;
}

void OutputFile::discard()
{
    m_writer.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}
