// The state machine of CSV and TSV records, apart from any reading: handed
// bytes, it tells how far it got, where fields end and whether a record
// ended, and keeps its state (inside quotes, a CR that may begin CR LF, the
// line) from one call to the next, so that a record may be cut across
// buffers anywhere. It does no I/O and holds no bytes of the input.
//
// A record ends with LF, CR LF or a CR alone, as Python's csv module and
// spreadsheets read them.
#ifndef ISSN_TOOL_CSVMACHINE_H
#define ISSN_TOOL_CSVMACHINE_H

#include <cstddef>
#include <string>
#include <vector>

// How quotes are read.
enum class Quoting {
    // None: fields are split at every delimiter, a quote is data.
    None,
    // CSV's (RFC 4180): a field that begins with a quote is quoted; text
    // after its closing quote, or a quote inside an unquoted field, is read
    // as written and marked (CsvRecord::strayQuote).
    Csv,
    // A spreadsheet's tab-separated text (Excel's tab dialect): a field is
    // quoted only where it begins with a quote and its closing quote,
    // doubled quotes aside, is followed by the delimiter or the line end;
    // any other quote is data, so that "Mad" magazine stays as it is. A
    // quoted field that does not close so, or not within the record limit,
    // is read as written.
    Spreadsheet,
};

class CsvMachine
{
public:
    enum class Stop {
        // All the bytes handed over are read; the record goes on.
        InputEmpty,
        // A record ended (its ending read, but of a CR alone, whose next
        // byte is not read).
        RecordEnd,
        // Quoting::Spreadsheet: the open field is not quoted after all. Its
        // bytes are dropped from the output, and the machine stands again
        // at its opening quote (recordBytes() into the record), in the
        // field read as written: the caller hands the bytes from there on
        // again.
        ReadAsWritten,
        // finish() with no record begun.
        End,
    };
    struct Step
    {
        Stop stop = Stop::InputEmpty;
        std::size_t read = 0; // of the bytes handed over
        // Of RecordEnd: "\r\n", "\n", "\r", or "" at the end of the input.
        const char *ending = "";
        // A quote inside an unquoted field, or text after a closing quote,
        // read in this step (Quoting::Csv).
        bool strayQuote = false;
        // Of RecordEnd: the input ended inside quotes.
        bool unterminated = false;
    };

    // maxQuoted: of Quoting::Spreadsheet, the most bytes a quoted field may
    // span from its opening quote before it is read as written.
    CsvMachine(char delimiter, Quoting quoting, std::size_t maxQuoted);

    // Reads input up to the end of a record or of the input. The unquoted
    // bytes of the record's fields are appended to output, and where each
    // field ends in output to ends (a record's last field too, once it
    // ends). Between calls the caller may take the fields that ends has and
    // drop them from output with their ends: output is to hold the bytes of
    // the fields in ends and then those of the open field.
    Step readRecord(
        const char *input, std::size_t size, std::string *output, std::vector<std::size_t> *ends);
    // The end of the input: the last record's end (End where none has
    // begun), or ReadAsWritten.
    Step finish(std::string *output, std::vector<std::size_t> *ends);

    // The line of the next byte, from 1.
    unsigned long long line() const { return m_line; }
    // The bytes of the record read so far, all calls together.
    std::size_t recordBytes() const { return m_recordBytes; }
    // The last byte read is a CR outside quotes: the record ends with it,
    // or with the LF after it.
    bool pendingCR() const { return m_pendingCR; }
    // A field of Quoting::Spreadsheet is open since its opening quote: it
    // may yet be read as written.
    bool mayBeQuoted() const
    {
        return m_quoting == Quoting::Spreadsheet && (m_state == Quoted || m_state == QuoteInQuoted);
    }

private:
    enum State { FieldStart, Unquoted, Quoted, QuoteInQuoted };

    Step endRecord(Step step, std::size_t read, const char *ending, std::string *output,
        std::vector<std::size_t> *ends);
    Step readAsWritten(
        Step step, std::size_t read, std::string *output, const std::vector<std::size_t> &ends);
    // Of a quoted field: the bytes from *at up to its next quote (or the
    // input's end) appended to output, *at past the quote. False, reading
    // nothing, where a field of Quoting::Spreadsheet would pass its limit.
    bool readQuoted(const char *input, std::size_t size, std::size_t *at, std::string *output);
    // Outside quotes: the end of the run of ordinary bytes from from on, at
    // the next delimiter, line end, or (Quoting::Csv) quote.
    std::size_t unquotedRunEnd(const char *input, std::size_t from, std::size_t size) const;

    char m_delimiter;
    Quoting m_quoting;
    std::size_t m_maxQuoted;
    State m_state = FieldStart;
    bool m_pendingCR = false;
    unsigned long long m_line = 1;
    std::size_t m_recordBytes = 0; // before the bytes of the current call
    // Of a field that may be quoted: where its opening quote stands in the
    // record, and the line it is on.
    std::size_t m_quoteAt = 0;
    unsigned long long m_quoteLine = 0;
};

#endif // ISSN_TOOL_CSVMACHINE_H
