// The tool's one pipeline: readers (lines, CSV and TSV records, MARC
// records, the texts of the command line) hand each text with its place to
// the answer step (answers.h), whose answers go to a writer (plain lines or
// TSV rows, records written back, the MARC report). One input loop opens
// the inputs, one tally counts and makes the summary and the exit status.
#ifndef ISSN_TOOL_PIPELINE_H
#define ISSN_TOOL_PIPELINE_H

#include "answers.h"
#include "linestream.h"
#include "options.h"

#include <dadvalidatorplugin.h>

#include <QtCore/QString>

#include <cstddef>
#include <string>

struct Record;
struct RecordLayout;
struct MarcRecord;
struct IssnSubfield;

// One thing a reader read.
struct Item
{
    enum Kind {
        Text, // a text to answer
        NoAnswer, // a line or record that gets an empty answer without asking
        Header, // a header record: written, not answered
        PassThrough, // written back as read, neither answered nor counted
        // Input bytes that are no record's to answer (between records,
        // records with nothing to ask), for a writer that copies its input
        Verbatim
    };
    Kind kind = Text;
    QString text; // what the plug-in is asked about
    const char *raw = 0; // the bytes as read (--tsv echoes them)
    std::size_t rawSize = 0;
    const QString *input = 0; // its input's name, "standard input", or null for an argument
    unsigned long long line = 0; // where it begins in its input, from 1; 0 for an argument
    // Said about it once it is written ("longer than ... (--max-line); no
    // answer"), unless empty.
    std::string note;
    // What the writer of the reader's kind needs besides.
    const Record *record = 0;
    // A record's columns are handed out one by one, in the order given
    // (cell 0, 1, ...), the record the same until its last cell.
    const RecordLayout *layout = 0;
    std::size_t cell = 0;
    bool lastCell = true;
    const MarcRecord *marcRecord = 0;
    const IssnSubfield *subfield = 0;
    // marc --fix, which copies its input: the input's bytes since the last
    // item's (valid until the next item), and, in a record's first item,
    // the record's own bytes.
    const char *verbatim = 0;
    std::size_t verbatimSize = 0;
    const char *recordBytes = 0;
    std::size_t recordSize = 0;
};

class Reader
{
public:
    virtual ~Reader() { }
    // The next item; false at the end of the input, when it could not be
    // read (error()), or when the run cannot go on (fatal()).
    virtual bool next(Item *item) = 0;
    // errno of a failed read, or 0; what it says of the input, where errno
    // alone does not say it (bytes not of the input's encoding).
    virtual int error() const = 0;
    virtual std::string errorDetail() const { return std::string(); }
    // A usage error found in the input (a --column the header lacks): the
    // run stops with exit status 2.
    virtual bool fatal() const { return false; }
    // The bytes read so far, for progress.
    virtual unsigned long long consumed() const { return 0; }
};

class Writer
{
public:
    virtual ~Writer() { }
    virtual void write(const Item &item, const Answer &answer) = 0;
    // After the last item of the input named so.
    virtual void endInput(const QString &input) { (void)input; }
};

// An answer's text written into a row's room (OutputWriter::reserve()) as
// shownText() shows it; room for answerRoom(answer).
inline std::size_t answerRoom(const Answer &answer)
{
    return utf8Room(answer.text) + 1;
}
inline char *putAnswer(char *out, const Answer &answer)
{
    return answer.hyphenate ? putPrintedIssn(out, answer.text) : putUtf8(out, answer.text);
}

// The exit status: 0 when every input had an answer, 1 when some did not,
// 2 when an input could not be read, a record not read whole, or the output
// not written; 128 + the signal when the run was interrupted.
int runPipeline(const Invocation &invocation, const DADValidatorPlugin &validator);

#endif // ISSN_TOOL_PIPELINE_H
