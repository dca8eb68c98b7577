// Files a writer makes beside its report (the mended records or list).
#ifndef ISSN_TOOL_OUTPUTFILE_H
#define ISSN_TOOL_OUTPUTFILE_H

#include "run/options.h"

#include <QtCore/QString>

// Whether path names the input itself (the same file, or the file standard
// input is read from): opening it to write would empty it before it is
// read.
bool isTheInput(const Input &input, const QString &path);

#endif // ISSN_TOOL_OUTPUTFILE_H
