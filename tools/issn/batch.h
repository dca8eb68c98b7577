// Runs one command over texts or over standard input, line for line.
#ifndef ISSN_TOOL_BATCH_H
#define ISSN_TOOL_BATCH_H

#include "options.h"

#include <dadvalidatorplugin.h>

// The exit status: 0 when every input had an answer, 1 when some did not,
// 2 when the input could not be read or the output not written.
int runBatch(const Invocation &invocation, const DADValidatorPlugin &validator);

#endif // ISSN_TOOL_BATCH_H
