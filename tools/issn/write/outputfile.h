// Files a writer makes beside its report (the mended records or list).
#ifndef ISSN_TOOL_OUTPUTFILE_H
#define ISSN_TOOL_OUTPUTFILE_H

#include "io/linestream.h"
#include "run/options.h"

#include <QtCore/QString>

#include <memory>
#include <string>

// Whether path names the input itself (the same file, or the file standard
// input is read from): opening it to write would empty it before it is
// read.
bool isTheInput(const Input &input, const QString &path);

// A file written anew through an OutputWriter, and finished with its last
// bytes written out and its descriptor closed: a full disk may only show
// when the file is closed.
class OutputFile
{
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();

    // False, with *error ("cannot open 'PATH': ..."), where it cannot be.
    bool open(const QString &path, std::string *error);
    bool isOpen() const { return m_writer != nullptr; }
    OutputWriter &writer() { return *m_writer; }
    // Written out and closed; false, with what went wrong in *error, where
    // that failed. True for a file never opened.
    bool finish(std::string *error);

private:
    int m_fd = -1;
    std::unique_ptr<OutputWriter> m_writer;
};

#endif // ISSN_TOOL_OUTPUTFILE_H
