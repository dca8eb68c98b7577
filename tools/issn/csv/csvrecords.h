// Records of CSV (RFC 4180: quoted fields, doubled quotes, delimiters and
// line breaks inside quotes) and of TSV (fields apart by tabs, quoted as a
// spreadsheet's tab-separated text quotes them, or not at all), read
// straight from a file descriptor and written back whole with new fields at
// the end. A record ends with LF, CR LF or a CR alone, as Python's csv
// module and spreadsheets read them.
//
// The reader does the reading, the sniffing of a byte order mark, the
// decoding and the pieces of a record past the limit; CsvMachine
// (io/csvmachine.h) reads the records' fields, keeping its state from read
// to read, so that a quoted field of a million lines costs what a million
// records cost, not a read of the record again from its start for every
// line it gains.
#ifndef ISSN_TOOL_CSVRECORDS_H
#define ISSN_TOOL_CSVRECORDS_H

#include "csv/csvmachine.h"
#include "io/linestream.h"
#include "io/transcoder.h"

#include <memory>
#include <string>
#include <vector>

// A unit of the input (a byte, or a UTF-16 code unit) that its encoding
// does not decode: U+FFFD stands for it in the record's bytes.
struct UndecodedUnit
{
    std::size_t at = 0; // where its U+FFFD stands in CsvRecord::raw
    std::string bytes; // as read
    unsigned long long offset = 0; // of its first byte in the input
};

struct CsvRecord
{
    // Every byte of the record as read, but its last line ending; of a
    // piece (below), the piece's bytes.
    std::string raw;
    std::string ending; // "\r\n", "\n", "\r" or "" at the end of the input
    // Of a last record without an ending: the ending of the input's records
    // before it ("\n" where there were none), with which it is ended when
    // another input's records follow it; "" of any other.
    const char *usualEnding = "";
    // Unquoted, as UTF-8 bytes: the first CsvReader::keepFields() of
    // them, none past the limit. A byte order mark before the input's
    // first field belongs to the file, not to the field.
    std::vector<std::string> fields;
    std::size_t fieldCount = 0; // also where the fields are not kept
    unsigned long long line = 0; // where it begins, from 1
    // A quote inside an unquoted field, or text after a closing quote: read
    // as written ("A"x is Ax), as Python's csv module and xsv read them.
    bool strayQuote = false;
    // Past the limit: no fields are kept, and the record is handed out in
    // pieces of about a chunk, each but the last with piece set and no
    // ending, so that memory stays bounded whatever its length.
    bool tooLong = false;
    bool piece = false;
    // The input ended inside quotes: whatever is appended would stand inside
    // the open field.
    bool unterminated = false;
    // Of an input read through an encoding: the units in raw it does not
    // decode, in order.
    std::vector<UndecodedUnit> undecoded;
};

class CsvReader
{
public:
    // quoting: how quotes are read.
    // flushBeforeWait, when given, is flushed before every read that may
    // block. A record of more than maxRecord bytes is handed out as read,
    // in pieces, without fields. encoding: the input's, which is read as
    // UTF-8 (its bytes converted); empty for UTF-8, or for UTF-16 where a
    // byte order mark says so.
    CsvReader(int fd, OutputWriter *flushBeforeWait, char delimiter, Quoting quoting,
        std::size_t maxRecord, const std::string &encoding = std::string());
    virtual ~CsvReader() { }

    // Only the first count fields of the records read from now on are
    // kept, the others counted: a record of millions of empty fields (a
    // line of commas) would otherwise hold a string for each.
    void keepFields(std::size_t count) { m_keptFields = count; }

    // The next record or piece of one. False at the end of the input, on a
    // read error (error()), or when a signal interrupted the wait.
    bool next(CsvRecord *record);

    // errno of a failed read.
    int error() const { return m_error; }
    // The bytes of input handed out so far (of UTF-8, where converted).
    unsigned long long consumed() const { return m_consumed + m_pos; }
    // The input's encoding once its first bytes are read: as given, or
    // UTF-16LE or UTF-16BE as its byte order mark says; empty for UTF-8.
    const std::string &encoding() const { return m_encoding; }

protected:
    // One read of the input, as readOnce() on the file descriptor (-1
    // having set m_error). The fuzz target cuts its input into reads of its
    // own choosing here.
    virtual long readSome(char *into, std::size_t size);

private:
    bool fill();
    bool readRaw(char *into, std::size_t size, std::size_t *got);
    bool startInput();
    bool decodeMore(std::size_t undecoded);
    void startRecord(CsvRecord *record);
    void startPiece(CsvRecord *record);
    // The fields the machine has ended handed to the record, or counted.
    void takeFields(CsvRecord *record);
    // What is buffered of the record moved into its raw bytes.
    void keepRaw(CsvRecord *record, std::size_t upTo);
    // The undecoded units among the bytes raw holds, from position begin of
    // the input on, handed to the record.
    void takeUndecoded(CsvRecord *record, unsigned long long begin);
    bool endRecord(CsvRecord *record, const CsvMachine::Step &step);
    // All that is buffered is read: the record past the limit is marked so,
    // and true where a piece of it is handed out.
    bool handOutPiece(CsvRecord *record);
    // The field since its opening quote read again, as written.
    void readAsWritten(CsvRecord *record);

    int m_fd;
    OutputWriter *m_flushBeforeWait;
    std::size_t m_maxRecord;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0; // the next byte to parse
    std::size_t m_end = 0; // the end of what is buffered
    std::size_t m_rawStart = 0; // the first byte of the record not yet in its raw
    bool m_eof = false;
    int m_error = 0;
    unsigned long long m_consumed = 0; // before the buffer
    bool m_firstRecord = true;
    std::size_t m_keptFields = std::size_t(-1);
    bool m_started = false; // the first bytes are read and the encoding known
    std::string m_encoding;
    std::unique_ptr<Transcoder> m_decoder;
    std::vector<char> m_undecoded;
    std::string m_decoded;
    // Units not decoded, not yet handed out with a record, each with its
    // U+FFFD's position in the decoded input.
    struct PendingUnit
    {
        unsigned long long position;
        UndecodedUnit unit;
    };
    std::vector<PendingUnit> m_undecodedUnits;
    std::size_t m_unitSize = 1; // of the encoding: 2 for UTF-16
    unsigned long long m_rawBegin = 0; // the input position of the record's raw

    // The record being read, across reads and pieces.
    CsvMachine m_machine;
    bool m_inRecord = false;
    const char *m_usualEnding = "\n"; // the last record's ending
    std::size_t m_rawSize = 0; // the record's bytes so far, all pieces together
    // The machine's output: the fields it has ended, where m_ends says, and
    // then the open field.
    std::string m_output;
    std::vector<std::size_t> m_ends;
};

// What a note says of a unit the encoding does not decode: "byte 0x81 at
// offset 20 is not windows-1252 (...)", "unit 0xd800 at offset 70 is not
// UTF-16LE".
std::string undecodedNote(const UndecodedUnit &unit, const std::string &encoding);

// field written for a record of this kind: quoted where it must be.
std::string recordField(const std::string &field, char delimiter, bool quoting);

#endif // ISSN_TOOL_CSVRECORDS_H
