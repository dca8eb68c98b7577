/*
 * Runs one command over command-line texts, files or standard input, writing answers to standard
 * output and messages, progress and a closing summary to standard error. run() takes the inputs in
 * order: texts go to handleText(), the rest through read() to readFrom() for plain lines or
 * readRecords() for CSV and TSV. Both kinds of path share the writer m_out and the totals in
 * m_counts, from which finish() derives the exit status and printSummary() its figures. An input
 * that cannot be read ends the loop with status 2, but finish() still runs for the answers already
 * given.
 */
#include "batch.h"

#include "linestream.h"
#include "records.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Totals for the whole run, kept across inputs. Whatever adds to lines also adds one outcome, so
// the outcomes sum to lines. The other three count conditions of texts that lines already
// includes.
struct Counts
{
    unsigned long long lines = 0;
    unsigned long long outcomes[OutcomeCount] = {};
    unsigned long long withheld = 0;
    unsigned long long notUtf8 = 0;
    unsigned long long malformed = 0;
};

// Records that are not well formed are named on standard error up to this many.
const unsigned long long namedMalformed = 10;

// Lines that are not UTF-8 are named on standard error up to this many.
const unsigned long long namedNotUtf8 = 3;

// Whether the bytes are well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(const char *data, std::size_t size)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *const end = p + size;
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int more;
        unsigned low = 0x80, high = 0xbf; // the allowed range of the next byte
        // 0xc0 and 0xc1 fall through to the refusal below, as they could only begin an overlong
        // form of an ASCII character; so do stray continuation bytes, 0x80 to 0xbf.
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            // After 0xe0 a byte below 0xa0 would be overlong, and after 0xed one above 0x9f would
            // make a surrogate: ed a0 80, for U+D800, fails because 0xa0 exceeds high.
            low = c == 0xe0 ? 0xa0 : 0x80;
            high = c == 0xed ? 0x9f : 0xbf;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            // After 0xf0 a byte below 0x90 would be overlong; after 0xf4 one above 0x8f would pass
            // U+10FFFF.
            low = c == 0xf0 ? 0x90 : 0x80;
            high = c == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        for (int i = 0; i < more; ++i, ++p) {
            // Testing for the end first means that a sequence cut short is refused without reading
            // past the text.
            if (p == end || *p < low || *p > high)
                return false;
            // The narrowed range holds for the first continuation byte; later ones may be anything
            // from 0x80 to 0xbf.
            low = 0x80;
            high = 0xbf;
        }
    }
    return true;
}

// Holds the state of one run. The invocation and the validator are kept by reference and must
// outlive it, and run() is to be called once, since it ends by finishing the writer.
class Runner
{
public:
    Runner(const Invocation &invocation, const DADValidatorPlugin &validator)
        : m_invocation(invocation)
        , m_validator(validator)
        , m_out(STDOUT_FILENO)
    {
    }

    // One input: its answer, or with --tsv the input as read (raw, the
    // bytes of the line) and its answer.
    Answer handle(const QString &input, const char *raw, std::size_t rawSize)
    {
        // One line can give several rows here or none, so this case leaves the one-row path and
        // does its own counting.
        if (command() == FindCommand && m_invocation.tsv)
            return handleFindRows(input);
        const Answer result = answer(command(), m_validator, m_invocation.output, input);
        ++m_counts.lines;
        ++m_counts.outcomes[result.outcome];
        m_counts.withheld += result.correctionWithheld ? 1 : 0;
        if (m_invocation.tsv) {
            // The first column comes from the raw bytes, not from the decoded text, so bytes that
            // are not UTF-8 reach the output unchanged even though the answer was made from
            // U+FFFD.
            appendField(raw, rawSize);
            m_out.append('\t');
        }
        m_out.appendUtf8(result.text);
        if (m_invocation.tsv && m_invocation.command == FixCommand) {
            m_out.append('\t');
            const char *word = outcomeWord(m_invocation.command, result.outcome);
            m_out.append(word, std::strlen(word));
        }
        if (m_invocation.tsv && m_invocation.command == FromEanCommand) {
            m_out.append('\t');
            m_out.appendUtf8(result.detail);
        }
        m_out.append('\n');
        return result;
    }

    // A line too long to answer: an empty answer, said on standard error.
    void handleTooLong(const QString &source)
    {
        ++m_counts.lines;
        ++m_counts.outcomes[NoResult];
        if (m_invocation.tsv)
            m_out.append('\t');
        // Keeps the number of columns the same as in answered rows: with fix the row is
        // "\t\tnone\n", an empty input, an empty answer and the outcome. The 5 and 1 are the
        // lengths of the two strings.
        if (m_invocation.tsv && (command() == FixCommand || command() == FromEanCommand))
            m_out.append(
                command() == FixCommand ? "\tnone" : "\t", command() == FixCommand ? 5 : 1);
        if (!(command() == FindCommand && m_invocation.tsv))
            m_out.append('\n');
        // Flushing first puts the answers of earlier lines ahead of this message when both streams
        // go to the same terminal.
        m_out.flush();
        std::fprintf(stderr,
            "issn %s: %s, line %llu: longer than %lld bytes (--max-line); no answer\n",
            commandName(command()), source.toUtf8().constData(), m_lineInSource,
            static_cast<long long>(m_invocation.maxLineBytes));
    }

    void handleText(const QString &text)
    {
        // A text from the command line has no bytes as read, so its UTF-8 form serves as the first
        // --tsv column.
        const QByteArray utf8 = text.toUtf8();
        const Answer result = handle(text, utf8.constData(), std::size_t(utf8.size()));
        if (m_invocation.quiet)
            return;
        // A replaced check character may name another serial: say so.
        if (result.outcome == Corrected)
            noteCorrection(text, result.text);
        if (result.correctionWithheld)
            std::fprintf(stderr,
                "issn fix: '%s': wrong check character, not corrected (--no-correct)\n",
                utf8.constData());
    }

    int read(int fd, const QString &source, qint64 size)
    {
        return m_invocation.format == Invocation::Lines ? readFrom(fd, source, size)
                                                        : readRecords(fd, source);
    }

    // --csv, --tsv-in: each record written back whole with its answer (and
    // with fix its outcome) as new last fields.
    int readRecords(int fd, const QString &source)
    {
        const bool quoting = m_invocation.format == Invocation::CSVRecords;
        const char delimiter = quoting ? ',' : '\t';
        LineReader lines(fd, &m_out, std::size_t(m_invocation.maxLineBytes));
        RecordReader records(lines, delimiter, quoting, std::size_t(m_invocation.maxLineBytes));
        bool number = false;
        // The column is given as a number from 1 or as a name: "3" becomes index 2, while "issn"
        // fails to parse, leaves number false and is looked up in the header.
        int column = m_invocation.column.toInt(&number) - 1;
        bool header = !m_invocation.noHeader;
        const bool withOutcome = command() == FixCommand;
        Record record;
        m_recordsRead = true;
        while (!m_out.failed() && records.next(&record)) {
            m_lineInSource = record.line;
            if (header) {
                header = false;
                // A copy, so that dropping the mark affects just the comparison and the new column
                // names; record.raw still carries it to the output.
                std::vector<std::string> names = record.fields;
                // A byte order mark belongs to the file, not to the first name.
                if (!names.empty() && names[0].compare(0, 3, "\xef\xbb\xbf") == 0)
                    names[0].erase(0, 3);
                if (!number) {
                    const std::string wanted = m_invocation.column.toUtf8().constData();
                    column = -1;
                    // Stops at the first match, so of two columns with the same name the left one
                    // is used.
                    for (std::size_t i = 0; i < names.size() && column < 0; ++i) {
                        if (names[i] == wanted)
                            column = int(i);
                    }
                    if (column < 0) {
                        m_out.flush();
                        std::fprintf(stderr, "issn %s: %s: no column '%s' in the header\n",
                            commandName(command()), source.toUtf8().constData(), wanted.c_str());
                        return 2;
                    }
                }
                // With fix, a column "issn" gains "issn_fix" and "issn_outcome". A numbered column
                // beyond the header's end has no name to build on and falls back to "column".
                const std::string name
                    = std::size_t(column) < names.size() ? names[column] : "column";
                writeRecord(record, delimiter, quoting, name + "_" + commandName(command()),
                    withOutcome ? name + "_outcome" : std::string(), withOutcome);
                // The header leaves the loop before any counting, so it is neither in the summary
                // nor in the exit status.
                continue;
            }
            // A negative column turns into a huge std::size_t and fails this test like one past
            // the end, so the field access below stays in bounds for short records too.
            const bool present = record.wellFormed && std::size_t(column) < record.fields.size();
            // The increment sits behind the first test, so well-formed records do not count, while
            // malformed ones go on being counted after the messages have stopped.
            if (!record.wellFormed && m_counts.malformed++ < namedMalformed) {
                m_out.flush();
                std::fprintf(stderr,
                    record.tooLong ? "issn %s: %s, line %llu: record longer than --max-line; "
                                     "written with an empty answer, without its over-long lines\n"
                                   : "issn %s: %s, line %llu: record not well formed; passed "
                                     "through with an empty answer\n",
                    commandName(command()), source.toUtf8().constData(), record.line);
            }
            // A record without the wanted field still gets its answer column, left empty, and
            // counts as NoResult, which makes the exit status 1.
            const Answer counted = present
                ? answer(command(), m_validator, m_invocation.output,
                    decoded(record.fields[column].data(), record.fields[column].size(), source))
                : Answer(QString(), NoResult);
            ++m_counts.lines;
            ++m_counts.outcomes[counted.outcome];
            m_counts.withheld += counted.correctionWithheld ? 1 : 0;
            writeRecord(record, delimiter, quoting, counted.text.toUtf8().constData(),
                outcomeWord(command(), counted.outcome), withOutcome);
        }
        // next() returns false at a read error as well as at the end of the input, so the two are
        // told apart here.
        return lines.error() ? cannotRead(source, lines.error()) : 0;
    }

    void writeRecord(const Record &record, char delimiter, bool quoting, const std::string &answer,
        const std::string &outcome, bool withOutcome)
    {
        m_out.append(record.raw.data(), record.raw.size());
        const std::string field = delimiter + recordField(answer, delimiter, quoting);
        m_out.append(field.data(), field.size());
        if (withOutcome) {
            const std::string second = delimiter + recordField(outcome, delimiter, quoting);
            m_out.append(second.data(), second.size());
        }
        // The record's own line ending; the last record ends as the input does.
        m_out.append(record.ending.data(), record.ending.size());
    }

    // The lines of fd, named source in messages; size, when known (a regular
    // file), lets the progress say how far it is.
    int readFrom(int fd, const QString &source, qint64 size)
    {
        LineReader reader(fd, &m_out, std::size_t(m_invocation.maxLineBytes));
        const bool progress = !m_invocation.quiet && isatty(STDERR_FILENO);
        QElapsedTimer clock;
        clock.start();
        qint64 lastReport = 0;
        // Messages number the lines within their source, whereas m_counts.lines runs on over all
        // inputs.
        m_lineInSource = 0;
        const char *data = 0;
        std::size_t length = 0;
        while (!m_out.failed() && reader.next(&data, &length)) {
            ++m_lineInSource;
            if (reader.lineTooLong()) {
                handleTooLong(source);
                continue;
            }
            handle(decoded(data, length, source), data, length);
            // The mask comes first so that the clock is read once in 65536 lines at most; half a
            // second must then have passed since the last report.
            if (progress && (m_counts.lines & 0xffff) == 0 && clock.elapsed() - lastReport >= 500) {
                lastReport = clock.elapsed();
                reportProgress(source, reader.consumed(), size, lastReport);
            }
        }
        // Wipes the progress line before an error message or the summary is printed, which would
        // otherwise start in the middle of it.
        if (m_reportedProgress) {
            std::fputs("\r\033[K", stderr);
            m_reportedProgress = false;
        }
        return reader.error() ? cannotRead(source, reader.error()) : 0;
    }

    // Says that what (a file's name, "standard input") could not be read; 2.
    int cannotRead(const QString &what, int error)
    {
        // The error number was passed in by value, so this flush cannot change what strerror()
        // reports below.
        m_out.flush();
        std::fprintf(stderr, "issn %s: cannot read %s: %s\n", commandName(command()),
            what.toUtf8().constData(), std::strerror(error));
        return 2;
    }

    void reportProgress(const QString &source, quint64 consumed, qint64 size, qint64 elapsedMs)
    {
        const double rate = double(m_counts.lines) * 1000.0 / double(qMax<qint64>(elapsedMs, 1));
        if (size > 0) {
            const double done = double(consumed) / double(size);
            // Scales the time spent by the share still to read: 4 s for 20 % gives 4 * 0.8 / 0.2 =
            // 16 s. Nothing consumed yet gives 0 instead of a division by zero.
            const double left = done > 0 ? double(elapsedMs) / 1000.0 * (1 - done) / done : 0;
            std::fprintf(stderr, "\rissn %s: %s %.0f%%, %llu lines, %.0f lines/s, %.0f s left ",
                commandName(command()), source.toUtf8().constData(), done * 100, m_counts.lines,
                rate, left);
        } else {
            std::fprintf(stderr, "\rissn %s: %llu lines, %.0f lines/s ", commandName(command()),
                m_counts.lines, rate);
        }
        m_reportedProgress = true;
    }

    // A --tsv field as read, with what would break the columns written out:
    // tab \t, line feed \n, carriage return \r, backslash \\.
    void appendField(const char *data, std::size_t size)
    {
        // Start of the plain bytes not yet written. They go out in one piece before each escape:
        // for a, tab, b the calls write "a", then the two characters \t, then "b".
        std::size_t from = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            const char *escape = c == '\t' ? "\\t"
                : c == '\n'                ? "\\n"
                : c == '\r'                ? "\\r"
                : c == '\\'                ? "\\\\"
                                           : 0;
            if (!escape)
                continue;
            m_out.append(data + from, i - from);
            m_out.append(escape, 2);
            from = i + 1;
        }
        m_out.append(data + from, size - from);
    }

    CommandKind command() const { return m_invocation.command; }

    // find --tsv: a row for every number found, "line, as written, ISSN, valid|invalid".
    Answer handleFindRows(const QString &input)
    {
        ++m_counts.lines;
        const QList<FoundNumber> found = foundNumbers(m_validator, m_invocation.output, input);
        bool any = false;
        const std::string line = std::to_string(m_counts.lines);
        for (int i = 0; i < found.size(); ++i) {
            // A null ISSN marks a number that failed; its row keeps the empty ISSN column and ends
            // in "invalid".
            const bool valid = !found.at(i).issn.isNull();
            any = any || valid;
            m_out.append(line.data(), line.size());
            m_out.append('\t');
            m_out.appendUtf8(found.at(i).written);
            m_out.append('\t');
            m_out.appendUtf8(found.at(i).issn);
            m_out.append('\t');
            m_out.append(valid ? "valid\n" : "invalid\n", valid ? 6 : 8);
        }
        // One valid number is enough for the line to count as Valid; a line with no number writes
        // no row but still counts as NoResult.
        const Answer result(QString(), any ? Valid : NoResult);
        ++m_counts.outcomes[result.outcome];
        return result;
    }

    int run()
    {
        QList<Input> inputs = m_invocation.inputs;
        if (inputs.isEmpty()) {
            const Input standardInput = { Input::StandardInput, QString() };
            inputs << standardInput;
        }
        int status = 0;
        bool readLines = false;
        // Status 2 stops the loop, so inputs after an unreadable one are not opened; the continue
        // statements below rely on this test.
        for (int i = 0; i < inputs.size() && !m_out.failed() && status != 2; ++i) {
            const Input &input = inputs.at(i);
            if (input.kind == Input::Text) {
                handleText(input.value);
                continue;
            }
            readLines = true;
            if (input.kind == Input::StandardInput) {
                status = read(STDIN_FILENO, QString::fromLatin1("standard input"), -1);
                continue;
            }
            const QByteArray name = QFile::encodeName(input.value);
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            struct stat info;
            if (fd < 0 || ::fstat(fd, &info) != 0) {
                status = cannotRead(QLatin1Char('\'') + input.value + QLatin1Char('\''), errno);
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            // For pipes and devices st_size does not tell how much will come, so -1 makes the
            // progress leave out percentage and time left.
            status = read(fd, input.value, S_ISREG(info.st_mode) ? qint64(info.st_size) : -1);
            ::close(fd);
        }
        // Called even after a read error, so that answers already made are still written; a 2 from
        // either side then outranks finish()'s 0 or 1.
        const int finished = finish();
        if (status == 2 || finished == 2)
            return 2;
        if (!m_invocation.quiet && readLines)
            printSummary();
        return finished;
    }

private:
    // "issn fix: 4 lines, 1 valid, 1 cleaned, 1 completed, 0 corrected, 1 none"
    void printSummary() const
    {
        const CommandKind command = m_invocation.command;
        const char *unit = m_recordsRead ? " record" : " line";
        std::string summary = std::string("issn ") + commandName(command) + ": "
            + std::to_string(m_counts.lines) + unit + (m_counts.lines == 1 ? "" : "s");
        for (int outcome = 0; outcome < OutcomeCount; ++outcome) {
            // No word means that the outcome does not apply to this command, and it is left out of
            // the summary.
            const char *word = outcomeWord(command, Outcome(outcome));
            if (word)
                summary += ", " + std::to_string(m_counts.outcomes[outcome]) + " " + word;
        }
        if (m_counts.withheld)
            summary += " (" + std::to_string(m_counts.withheld) + " not corrected: --no-correct)";
        if (m_counts.notUtf8)
            summary += "; " + std::to_string(m_counts.notUtf8) + " not UTF-8";
        if (m_counts.malformed)
            summary += "; " + std::to_string(m_counts.malformed) + " not well formed";
        std::fprintf(stderr, "%s\n", summary.c_str());
    }

    void noteCorrection(const QString &text, const QString &answer) const
    {
        // The last character of the stripped text is the check character as the user wrote it,
        // before it was replaced.
        const QString stripped = m_validator.strip(text);
        std::fprintf(stderr,
            "issn fix: '%s': check character %s replaced, giving %s; the number may name "
            "another serial (--no-correct refuses)\n",
            text.toUtf8().constData(), QString(stripped.right(1)).toUtf8().constData(),
            answer.toUtf8().constData());
    }

    // The line as text. An ASCII line, the common case, is copied into a
    // string kept from line to line, which spares an allocation per line
    // (nothing of the last line's answers holds on to it by now); any other
    // goes through Qt's UTF-8 decoder, where bytes that are not UTF-8 become
    // U+FFFD: such lines are counted, and the first few named. NUL bytes stay.
    const QString &decoded(const char *data, std::size_t size, const QString &source)
    {
        std::size_t i = 0;
        while (i < size && static_cast<unsigned char>(data[i]) < 0x80)
            ++i;
        if (i < size) {
            // The check can start at the first byte outside ASCII, since everything before it is
            // complete characters. Counting comes before the quiet test, so the total is right in
            // a quiet run as well. The count has already gone up when the message is made, so the
            // third one carries the closing remark.
            if (!isUtf8(data + i, size - i) && m_counts.notUtf8++ < namedNotUtf8
                && !m_invocation.quiet) {
                m_out.flush();
                std::fprintf(stderr,
                    "issn %s: %s, line %llu: not UTF-8; answered with U+FFFD for "
                    "the bytes that are not%s\n",
                    commandName(command()), source.toUtf8().constData(), m_lineInSource,
                    m_counts.notUtf8 == namedNotUtf8 ? " (further such lines are only counted)"
                                                     : "");
            }
            m_line = QString::fromUtf8(data, int(size));
            return m_line;
        }
        m_line.resize(int(size));
        QChar *out = m_line.data();
        for (i = 0; i < size; ++i)
            out[i] = QLatin1Char(data[i]);
        return m_line;
    }

    int finish()
    {
        // The writer must be finished before the status is known, because a late write error turns
        // any result into 2.
        if (!m_out.finish("issn"))
            return 2;
        return m_counts.outcomes[NoResult] ? 1 : 0;
    }

    const Invocation &m_invocation;
    const DADValidatorPlugin &m_validator;
    OutputWriter m_out;
    Counts m_counts;
    bool m_reportedProgress = false;
    // decoded() returns a reference to this string, so its result holds only until the next call.
    QString m_line;
    unsigned long long m_lineInSource = 0;
    bool m_recordsRead = false;
};

} // namespace

int runBatch(const Invocation &invocation, const DADValidatorPlugin &validator)
{
    Runner runner(invocation, validator);
    return runner.run();
}
