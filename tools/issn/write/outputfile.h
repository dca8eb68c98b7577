// Files a writer makes beside its report (the mended records or list).
#ifndef ISSN_TOOL_OUTPUTFILE_H
#define ISSN_TOOL_OUTPUTFILE_H

#include "cli/options.h"
#include "io/linestream.h"

#include <QtCore/QString>

#include <memory>
#include <string>

// Whether path names the input itself (the same file, or the file standard
// input is read from): the mended file would take the place of the
// records as they were, of which no copy is left.
bool isTheInput(const Input &input, const QString &path);

// Whether path ("-") names standard output rather than a file.
bool isStandardOutput(const QString &path);

// "'OUT' left as it was, nothing of this run written to it" (or of OUT
// and BAD, "left as they were"), of the files among them; empty where
// there are none (standard output, no BAD).
std::string leftAsTheyWere(const QString &out, const QString &bad = QString());

// A file written anew through an OutputWriter. It is written to a new
// file beside it (".NAME.issn-XXXXXX" in the same folder), which commit()
// renames over it once every byte is written out and on the disk: until
// then, and where anything fails or the run is interrupted, a file of that
// name stays as it was, and the new file is removed. Where the path is a
// symbolic link, the file it points to is the one replaced, the link left
// as it is. A file that is replaced keeps its permissions; a new one gets
// 0644 less the umask. "-" is standard output, written as it goes.
class OutputFile
{
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    // A file not committed is discarded.
    ~OutputFile();

    // False, with *error ("cannot open 'PATH': ..."), where it cannot be.
    bool open(const QString &path, std::string *error);
    bool isOpen() const { return m_writer != nullptr; }
    OutputWriter &writer() { return *m_writer; }
    // Written out, on the disk and in its place; false, with what went
    // wrong in *error, where that failed (the path then untouched). True
    // for a file never opened.
    bool commit(std::string *error);
    // The new file removed, the path left as it was.
    void discard();

private:
    int m_fd = -1;
    bool m_standardOutput = false;
    std::string m_target; // the file replaced, symbolic links followed
    std::string m_temporary; // the new file, until it is renamed or removed
    std::unique_ptr<OutputWriter> m_writer;
};

#endif // ISSN_TOOL_OUTPUTFILE_H
