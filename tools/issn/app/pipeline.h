// The tool's one pipeline: readers (lines, CSV and TSV records, MARC
// records, the texts of the command line) hand each text with its place to
// the answer step (answers.h), whose answers go to a writer (plain lines or
// TSV rows, records written back, the MARC report). One input loop opens
// the inputs, one tally counts and makes the summary and the exit status.
#ifndef ISSN_TOOL_PIPELINE_H
#define ISSN_TOOL_PIPELINE_H

#include "cli/options.h"

#include <dadvalidatorplugin.h>

// The exit status: 0 when every input had an answer, 1 when some did not,
// 2 when an input could not be read, a record not read whole, or the output
// not written; 128 + the signal when the run was interrupted.
int runPipeline(const Invocation &invocation, const DADValidatorPlugin &validator);

#endif // ISSN_TOOL_PIPELINE_H
