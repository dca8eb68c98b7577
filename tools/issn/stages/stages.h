// What the pipeline's stages hand each other: a reader's items (the texts
// to answer, with their place and what the writer of their kind needs),
// and the interfaces of readers and writers.
#ifndef ISSN_TOOL_STAGES_H
#define ISSN_TOOL_STAGES_H

#include "answer/answertypes.h"
#include "io/linestream.h"
#include "stages/kbartcounts.h"

#include <QtCore/QString>

#include <cstddef>
#include <string>
#include <vector>

struct CsvRecord;
struct MarcRecord;
struct IssnSubfield;
struct KbartRow;
struct KbartRowCheck;
struct MarcFixPlan;

// What the header of a run's first input says; every record item points
// at it.
struct CsvLayout
{
    bool known = false; // the first input's header (or first record) has been read
    std::vector<std::string> names; // the header's, its byte order mark left out
    std::size_t width = 0; // the header's fields; 0 without a header
    std::vector<std::size_t> columns; // the columns answered, from 0, in the order given
    std::vector<std::string> newNames; // of the new columns, in the order written
    std::size_t newPerColumn = 1; // how many new columns each answered column gets
    std::string encoding; // the first input's, in which the output is written; empty for UTF-8
};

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
    const CsvRecord *record = 0;
    // A record's columns are handed out one by one, in the order given
    // (cell 0, 1, ...), the record the same until its last cell.
    const CsvLayout *layout = 0;
    std::size_t cell = 0;
    // The item opens its record, closes it (a record of one item does
    // both): the writer is told where a record begins and ends.
    bool firstCell = true;
    bool lastCell = true;
    const MarcRecord *marcRecord = 0;
    const IssnSubfield *subfield = 0;
    // kbart: the row of the identifier (cell 0 print, 1 online), or of the
    // header.
    const KbartRow *kbartRow = 0;
    // marc --fix, which copies its input: the input's bytes since the last
    // item's (valid until the next item), and, in a record's first item,
    // the record's own bytes.
    const char *verbatim = 0;
    std::size_t verbatimSize = 0;
    const char *recordBytes = 0;
    std::size_t recordSize = 0;
};

// What the answer step made of a record as a whole, told the writer at its
// end.
struct RecordEnd
{
    const KbartRowCheck *kbart = 0; // a title list's row: what its check found
    // marc --fix: what is to be done to the record, its changes the
    // writer's to take.
    MarcFixPlan *marcFix = 0;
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

// What a writer did besides writing the answers (marc --fix: records
// mended and set aside), for the tally, which the pipeline keeps.
struct WriteCounts
{
    unsigned long long mendedRecords = 0; // records rewritten
    unsigned long long changes = 0; // subfields changed
    unsigned long long left = 0; // problems left in place, each with a row
    unsigned long long setAside = 0; // records not read whole, not mended
    unsigned long long linksMissing = 0; // records with no 022 $l the register gives
    KbartCounts kbart; // kbart: what the rows came to
    bool failed = false; // what was to be written could not be
    // The files beside the report (--fix OUT, --bad) left as they were,
    // nothing of the run's written to them: the run was interrupted.
    bool discarded = false;
    // marc --fix: the number of the last record written whole (its bytes
    // and its rows), 0 for none.
    unsigned long long lastRecord = 0;
};

// What the pipeline tells a writer, as a search tells its sink: an input
// begins; each record (a line, a CSV or TSV record, a header, a title
// list's row, a MARC record, the bytes between records) begins, has an
// answer for each of its texts, and ends; the input ends (finish). A record
// without texts (a header, one passed through, bytes between records) gets
// no answer. A writer writes what it is told; it decides nothing.
class Writer
{
public:
    virtual ~Writer() { }
    virtual void begin(const QString &input) { (void)input; }
    // The item that opens the record (Item::firstCell).
    virtual void beginRecord(const Item &item) { (void)item; }
    virtual void answer(const Item &item, const Answer &answer) = 0;
    // The item that closes the record (Item::lastCell), and what the answer
    // step made of the record as a whole.
    virtual void endRecord(const Item &item, const RecordEnd &end)
    {
        (void)item;
        (void)end;
    }
    // Before finish(), where the input could not be read to its end (a
    // read error, bytes not of its encoding, no title list): a file the
    // writer makes of it is not put in place of an older one.
    virtual void inputNotWhole() { }
    // After the last item of the input named so.
    virtual void finish(const QString &input) { (void)input; }
    // What it did since it was last asked.
    virtual WriteCounts takeCounts() { return WriteCounts(); }
};

// An answer's text written into a row's room (OutputWriter::reserve()) as
// shownText() shows it; room for answerRoom(answer).
inline std::size_t answerRoom(const Answer &answer)
{
    return utf8Room(answer.text) + 1;
}
inline char *putAnswer(char *out, const Answer &answer)
{
    // No answer, common in a messy column, writes nothing and is not
    // handed to the encoder.
    if (answer.text.isEmpty())
        return out;
    return answer.hyphenate ? putPrintedIssn(out, answer.text) : putUtf8(out, answer.text);
}

#endif // ISSN_TOOL_STAGES_H
