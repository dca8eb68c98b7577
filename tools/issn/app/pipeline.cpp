#include "app/pipeline.h"
#include "stages/stages.h"

#include "answer/fixanswer.h"
#include "answer/issnltable.h"
#include "app/progress.h"
#include "csv/csvsource.h"
#include "csv/csvwriter.h"
#include "io/interruption.h"
#include "io/linestream.h"
#include "kbart/kbart.h"
#include "kbart/kbartcheck.h"
#include "kbart/kbartsource.h"
#include "kbart/kbartwriter.h"
#include "marc/marcrecords.h"
#include "marc/subfieldmeaning.h"
#include "read/linesource.h"
#include "report/notes.h"
#include "report/tally.h"
#include "stages/newcolumns.h"
#include "write/linewriter.h"
#include "write/outputfile.h"
#if defined(ISSN_HAVE_TITLE)
#include "app/titlestep.h"
#endif
#if defined(ISSN_HAVE_MARC)
#include "marc/marc8.h"
#include "marc/marcfixplan.h"
#include "marc/marcfixwriter.h"
#include "marc/marcregister.h"
#include "marc/marcsource.h"
#include "marc/marcwriter.h"
#endif

#include <QtCore/QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace {

// The report goes to standard output, unless a file beside it (--fix -,
// --bad -) is written there: then to standard error.
int reportDescriptor(const Invocation &invocation)
{
    const QString standardOutput = QString::fromLatin1("-");
    return invocation.fixPath == standardOutput || invocation.badPath == standardOutput
        ? STDERR_FILENO
        : STDOUT_FILENO;
}

const char *signalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

LineWriter::Config lineWriterConfig(const Invocation &invocation)
{
    const CommandKind command = invocation.command;
    LineWriter::Config config;
    config.tsv = invocation.tsv;
    config.find = command == FindCommand;
    config.withOutcome = invocation.tsv && (command == FixCommand || command == LinkCommand);
    config.withRegister = invocation.tsv && !invocation.tablePath.isNull()
        && (command == FixCommand || command == CheckCommand);
    config.withDetail = invocation.tsv && (command == FromEanCommand || command == FixCommand);
    if (invocation.tsv && command == TitleCommand)
        config.titleColumns = newColumns(command, invocation.reasons);
    return config;
}

CsvWriter::Config recordWriterConfig(const Invocation &invocation)
{
    CsvWriter::Config config;
    config.command = invocation.command;
    config.delimiter = recordDelimiter(invocation);
    config.quoting = invocation.format == Invocation::CSVRecords && !invocation.noQuotes;
    config.newColumns = newColumns(invocation.command, invocation.reasons);
    return config;
}

KbartWriter::Config kbartWriterConfig(const Invocation &invocation)
{
    KbartWriter::Config config;
    config.withFile = invocation.inputs.size() > 1;
    const Input standardInput = { Input::StandardInput, QString() };
    config.input = invocation.inputs.isEmpty() ? standardInput : invocation.inputs.at(0);
    config.fixPath = invocation.fixPath;
    return config;
}

#if defined(ISSN_HAVE_MARC)
MarcWriter::Config marcWriterConfig(const Invocation &invocation)
{
    MarcWriter::Config config;
    config.onlyProblems = invocation.onlyProblems;
    config.withFile = invocation.inputs.size() > 1;
    return config;
}

MarcFixWriter::Config marcFixWriterConfig(const Invocation &invocation)
{
    MarcFixWriter::Config config;
    config.input = invocation.inputs.at(0);
    config.fixPath = invocation.fixPath;
    config.badPath = invocation.badPath;
    return config;
}
#endif

class Pipeline
{
public:
    Pipeline(const Invocation &invocation, const DADValidatorPlugin &validator)
        : m_invocation(withTable(invocation, &m_table))
        , m_validator(validator)
        , m_out(reportDescriptor(invocation))
        , m_notes(invocation, m_out)
        , m_tally(invocation)
        , m_explainer(validator)
#if defined(ISSN_HAVE_TITLE)
        , m_titles(m_invocation, validator)
#endif
    {
#if defined(ISSN_HAVE_MARC)
        if (invocation.command == MarcCommand && !invocation.fixPath.isNull()) {
            m_writer.reset(new MarcFixWriter(marcFixWriterConfig(invocation), m_out, m_notes));
            m_marcFixing = true;
        } else if (invocation.command == MarcCommand)
            m_writer.reset(new MarcWriter(marcWriterConfig(invocation), m_out));
        m_marcFixRules.validator = &m_validator;
        m_marcFixRules.settings = &m_invocation.output;
        m_marcFixRules.fixComplete = invocation.fixComplete;
        m_marcFixRules.fixCorrect = invocation.fixCorrect;
        m_marcFixRules.fixSplit = invocation.fixSplit;
        m_marcFixRules.fixLink = invocation.fixLink;
#endif
        if (invocation.command == KbartCommand)
            m_writer.reset(new KbartWriter(kbartWriterConfig(invocation), m_out, m_notes));
        m_kbartRules.validator = &m_validator;
        m_kbartRules.settings = &m_invocation.output;
        m_kbartRules.table = m_invocation.output.table;
        m_kbartRules.fixComplete = invocation.fixComplete;
        m_kbartRules.fixCorrect = invocation.fixCorrect;
        m_kbartRules.fixing = !invocation.fixPath.isNull();
        if (!m_writer && invocation.format != Invocation::Lines) {
            m_recordWriter = new CsvWriter(recordWriterConfig(invocation), m_out);
            m_writer.reset(m_recordWriter);
        }
        if (!m_writer) {
            m_lineWriter = new LineWriter(lineWriterConfig(invocation), m_out);
            m_writer.reset(m_lineWriter);
        }
    }

    // The one input loop: every input in the order given, each that cannot
    // be opened or read named and counted, the run going on with the next.
    int run()
    {
        if (!m_invocation.tablePath.isNull() && !loadTable())
            return 2;
#if defined(ISSN_HAVE_TITLE)
        if (m_invocation.command == TitleCommand && !m_titles.load(m_notes))
            return 2;
#endif
        QList<Input> inputs = m_invocation.inputs;
        if (inputs.isEmpty()) {
            const Input standardInput = { Input::StandardInput, QString() };
            inputs << standardInput;
        }
        for (int i = 0; i < inputs.size() && !stopped(); ++i) {
            const Input &input = inputs.at(i);
            if (input.kind == Input::Text) {
                answerArgument(input.value);
                continue;
            }
            m_tally.readInputs = true;
            if (input.kind == Input::StandardInput) {
                read(STDIN_FILENO, QString::fromLatin1("standard input"), -1);
                continue;
            }
            const int fd = ::open(QFile::encodeName(input.value).constData(), O_RDONLY | O_CLOEXEC);
            struct stat info;
            if (fd < 0 || ::fstat(fd, &info) != 0) {
                cannotRead(QLatin1Char('\'') + input.value + QLatin1Char('\''), errno);
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            read(fd, input.value, S_ISREG(info.st_mode) ? qint64(info.st_size) : -1);
            ::close(fd);
        }
        return finish();
    }

private:
    // The invocation, its settings pointing at the table (loaded by run()).
    static Invocation withTable(const Invocation &invocation, const IssnLTable *table)
    {
        Invocation copy = invocation;
        if (!copy.tablePath.isNull())
            copy.output.table = table;
        return copy;
    }

    static std::string lines(const std::vector<unsigned long long> &named, unsigned long long count)
    {
        std::string text;
        for (std::size_t i = 0; i < named.size(); ++i)
            text += (i ? ", " : "") + std::to_string(named[i]);
        if (count > named.size())
            text += " and " + std::to_string(count - named.size()) + " more";
        return text;
    }

    // What the writer did since it was last asked, and what the rows
    // checked since came to.
    WriteCounts takeCounts()
    {
        WriteCounts counts = m_writer->takeCounts();
        counts.kbart.add(m_kbartCounts);
        m_kbartCounts = KbartCounts();
        return counts;
    }

    // The register's table: what was read of it said, one that cannot be
    // used an error.
    bool loadTable()
    {
        const std::string path = QFile::encodeName(m_invocation.tablePath).constData();
        std::string error;
        if (!m_table.load(m_invocation.tablePath, &error)) {
            m_notes.error("cannot use the ISSN-L table '" + path + "': " + error);
            return false;
        }
        std::string said = "ISSN-L table '" + path + "'"
            + (m_table.member.empty() ? std::string() : " (" + m_table.member + ")") + ": "
            + std::to_string(m_table.pairs) + " registered ISSNs"
            + (m_table.indexPath.empty()
                    ? std::string()
                    : std::string(m_table.fromIndex ? " (read from its index '"
                                                    : " (its index written to '")
                        + m_table.indexPath + "')");
        if (!m_table.damagedIndex.empty())
            said += "; the damaged index " + m_table.damagedIndex + " built again";
        if (m_table.notPairs)
            said += "; " + std::to_string(m_table.notPairs)
                + (m_table.notPairs == 1 ? " row that is" : " rows that are")
                + " not an ISSN pair passed over (line "
                + lines(m_table.notPairLines, m_table.notPairs) + ")";
        if (m_table.conflicts)
            said += "; " + std::to_string(m_table.conflicts)
                + (m_table.conflicts == 1 ? " ISSN" : " ISSNs")
                + " listed again with another ISSN-L, the first kept (line "
                + lines(m_table.conflictLines, m_table.conflicts) + ")";
        m_notes.note(said);
        return true;
    }

    bool stopped() const
    {
        return m_tally.fatal || stoppedInInput();
    }

    // What stops a run inside an input: the output gone, a signal. The
    // tally's fatal is set between inputs, never inside one.
    bool stoppedInInput() const
    {
        return m_out.failed() || interruption();
    }

    void read(int fd, const QString &input, qint64 size)
    {
        m_lastInput = input;
        const Tally before = m_tally;
        bool whole = true;
        if (m_lineWriter && m_invocation.command != TitleCommand) {
            LineSource reader(fd, input, m_invocation, m_out, m_tally, m_notes);
            whole = readItems(reader, *m_lineWriter, input, size);
        } else if (m_lineWriter) {
            // title's lines through the loop of the general writer, so that
            // the one over lines, line after line, never asks about titles.
            LineSource reader(fd, input, m_invocation, m_out, m_tally, m_notes);
            whole = readItems(reader, *m_writer, input, size);
        } else if (m_recordWriter) {
            std::unique_ptr<Reader> reader(makeReader(fd, input));
            whole = readItems(*reader, *m_recordWriter, input, size);
        } else {
            std::unique_ptr<Reader> reader(makeReader(fd, input));
            whole = readItems(*reader, *m_writer, input, size);
        }
        // An input not read (no MARC record in it, no title list's header)
        // leaves OUT as it was, as one not read to its end does: a copy of
        // it would stand where the mended records were asked for.
        if (!whole || m_tally.unreadableInputs > before.unreadableInputs)
            m_writer->inputNotWhole();
        m_writer->finish(input);
        // The duplicate check is of one list: its memory goes with it.
        m_kbartSeen.clear();
        m_tally.add(takeCounts());
        // A report over several files sums up each, then all.
        if ((m_invocation.command == MarcCommand || m_invocation.command == KbartCommand)
            && m_invocation.inputs.size() > 1)
            m_notes.note(Notes::place(input, 0) + ": " + m_tally.since(before).summary());
    }

    // The items of one input, answered and written. Of the reader's and the
    // writer's own class: with LineSource and LineWriter, or CsvWriter,
    // which are final, their calls are made directly (and inline where they
    // are), as they are made for every line or cell.
    // False where the input could not be read to its end.
    template <class Source, class Sink>
    bool readItems(Source &reader, Sink &writer, const QString &input, qint64 size)
    {
        Progress progress(commandName(m_invocation.command),
            !m_invocation.quiet && m_invocation.format == Invocation::Lines, input, size);
        Item item;
        item.input = &input;
        writer.begin(input);
        while (!stoppedInInput() && reader.next(&item)) {
            answer(item, writer);
            // A record answered cell by cell is written at its last cell.
            if (item.lastCell)
                m_lastLine = item.line;
            if (item.marcRecord)
                m_lastRecord = item.marcRecord->number;
            if (!item.note.empty()) {
                m_notes.note(Notes::place(input, item.line) + ": " + item.note);
                item.note.clear();
            }
            if (progress.due(m_tally.answered()))
                progress.show(m_tally.answered(), reader.consumed());
        }
        if (reader.fatal())
            m_tally.fatal = true;
        else if (reader.error())
            cannotRead(input, reader.error(), reader.errorDetail());
        return !reader.fatal() && !reader.error();
    }

    Reader *makeReader(int fd, const QString &input)
    {
#if defined(ISSN_HAVE_MARC)
        if (m_invocation.command == MarcCommand)
            return new MarcSource(fd, input, m_invocation, m_tally, m_notes);
#endif
        if (m_invocation.command == KbartCommand)
            return new KbartSource(fd, input, m_invocation, m_out, m_tally, m_notes);
        return new CsvSource(fd, input, m_invocation, m_out, m_tally, m_notes, m_layout);
    }

    // The answer step for one item, its answer written and counted, and the
    // writer told where its record begins and ends. Inline in the input
    // loop, the one caller that runs for every item.
    template <class Sink>
    __attribute__((always_inline)) inline void answer(const Item &item, Sink &writer)
    {
        // Lines are texts to answer or too long to: each a record of its
        // own, no header, nothing to pass through, which the loop over
        // lines then never asks about, line after line.
        const bool records = !std::is_same<Sink, LineWriter>::value;
        if (!records) {
            answerText(item, writer);
            return;
        }
        if (item.firstCell) {
            if (item.marcRecord && m_marcFixing)
                beginMarcRecord(item);
            writer.beginRecord(item);
        }
        // A header, a record passed through and the bytes between records
        // have nothing to answer.
        if (item.kind != Item::Header && item.kind != Item::PassThrough
            && item.kind != Item::Verbatim)
            answerText(item, writer);
        if (item.lastCell && item.kbartRow)
            endKbartRow(item, writer);
        else if (item.lastCell && item.marcRecord && m_marcFixing)
            endMarcRecord(item, writer);
        else if (item.lastCell)
            writer.endRecord(item, RecordEnd());
    }

#if defined(ISSN_HAVE_MARC)
    // marc --fix: the plan of what to mend in a record, made of each
    // subfield's answer as it comes and completed at the record's end; a
    // record not read whole is mended not at all.
    __attribute__((noinline)) void beginMarcRecord(const Item &item)
    {
        m_marcFixPlan.changes.clear();
        m_marcFixPlan.linksMissing = 0;
        m_recordNotWhole = item.kind == Item::PassThrough;
        if (m_marcFixRules.fixSplit && item.recordBytes)
            m_recordBytes.assign(item.recordBytes, item.recordSize);
        else if (item.recordBytes)
            m_recordBytes.clear();
    }

    __attribute__((noinline)) void endMarcRecord(const Item &item, Writer &writer)
    {
        RecordEnd end;
        if (!m_recordNotWhole) {
            completeMarcFixPlan(*item.marcRecord, m_marcFixRules.fixSplit ? &m_recordBytes : 0,
                m_marcFixRules, &m_marcFixPlan);
            end.marcFix = &m_marcFixPlan;
        }
        writer.endRecord(item, end);
    }

    __attribute__((noinline)) void planSubfield(const Item &item, const Answer &answer)
    {
        if (!m_recordNotWhole)
            planSubfieldFix(*item.subfield, answer, m_marcFixRules, &m_marcFixPlan);
    }
#else
    void beginMarcRecord(const Item &) { }
    void planSubfield(const Item &, const Answer &) { }
    void endMarcRecord(const Item &item, Writer &writer)
    {
        writer.endRecord(item, RecordEnd());
    }
#endif

    // A title list's header begins a list, whose rows the duplicate check
    // compares; at a row's end, its check.
    __attribute__((noinline)) void endKbartRow(const Item &item, Writer &writer)
    {
        RecordEnd end;
        if (item.kind == Item::Header) {
            m_kbartSeen.clear();
        } else if (item.kind == Item::Text || item.kind == Item::NoAnswer) {
            checkKbartRow(*item.kbartRow, item.line, m_rowAnswers, m_rowAsked, m_kbartRules,
                &m_kbartSeen, &m_kbartCounts, &m_kbartCheck);
            end.kbart = &m_kbartCheck;
        }
        writer.endRecord(item, end);
    }

    template <class Sink>
    __attribute__((always_inline)) inline void answerText(const Item &item, Sink &writer)
    {
        const bool records = !std::is_same<Sink, LineWriter>::value;
        Answer result = item.kind == Item::NoAnswer           ? Answer(QString(), NoResult)
            : records && (item.subfield || item.kbartRow)     ? answerInRecord(item)
            : records && m_invocation.command == TitleCommand ? answerTitle(item)
            : m_invocation.command != FixCommand              ? ::answer(
                               m_invocation.command, m_validator, m_explainer, m_invocation.output, item.text)
            : records ? fixCell(item.text)
                      : fixAnswer(m_validator, m_invocation.output, item.text);
#if defined(ISSN_HAVE_MARC)
        if (records && item.subfield && m_invocation.output.table)
            addRegisterFindings(
                m_validator, m_invocation.output, *item.marcRecord, *item.subfield, &result);
#endif
        // --reasons: explain's words for the cell beside the answer. explain
        // words what fix made of the text, so fix's own answer is worded
        // rather than made again; the explainer keeps what it asked.
        if (m_invocation.reasons && item.kind == Item::Text
            && m_invocation.command != TitleCommand) {
            if (m_invocation.command != FixCommand)
                result.setReason(::answer(
                    ExplainCommand, m_validator, m_explainer, m_invocation.output, item.text)
                                     .text);
            else if (result.reason().isEmpty())
                result.setReason(m_explainer.explain(item.text));
        }
        writer.answer(item, result);
        if (records && item.kbartRow) {
            m_rowAnswers[item.cell] = result;
            m_rowAsked[item.cell] = item.kind == Item::Text;
        } else if (records && item.subfield && m_marcFixing) {
            planSubfield(item, result);
        }
        m_tally.count(result, item.cell);
        if (!item.input) {
            sayAboutArgument(item.text, result);
            return;
        }
        // A correction may name another serial: in a file of lines the
        // first few are named where they happen, the rest counted.
        if (result.outcome == Corrected && item.line && m_invocation.format == Invocation::Lines
            && !item.kbartRow && m_correctionsNamed < namedCorrections)
            nameCorrection(item, result);
    }

    // Out of the input loop, as the note's words are made only for the
    // first few corrections: the compiler's room for inlining is kept for
    // what runs for every item.
    __attribute__((noinline)) void nameCorrection(const Item &item, const Answer &result)
    {
        ++m_correctionsNamed;
        m_notes.note(Notes::place(*item.input, item.line) + ": '" + item.text.toUtf8().constData()
            + "': check character replaced, giving " + shownText(result).toUtf8().constData()
            + (m_correctionsNamed == namedCorrections ? " (further corrections are only counted)"
                                                      : ""));
    }

    // fix's answer for a record's cell, out of the loops over records, so
    // that fixAnswer() is made inline in the one loop over lines.
    __attribute__((noinline)) Answer fixCell(const QString &text) const
    {
        return fixAnswer(m_validator, m_invocation.output, text);
    }

    // A MARC subfield's or a KBART identifier's answer: what the field means
    // adds to fix's. Out of the input loop, which answers lines and cells
    // without it and stays small.
    __attribute__((noinline)) Answer answerInRecord(const Item &item) const
    {
        if (item.subfield)
            return answerSubfield(m_validator, m_invocation.output, m_explainer,
                subfieldMeaning(item.subfield->role), item.text);
        return answerKbartIdentifier(m_validator, m_invocation.output, m_explainer, item.text,
            item.kbartRow->publication == KbartPublication::Monograph);
    }

    // title's answer, which gives its own reasons. Out of the input loop,
    // as answerInRecord() is.
    __attribute__((noinline)) Answer answerTitle(const Item &item) const
    {
#if defined(ISSN_HAVE_TITLE)
        return m_titles.answer(item);
#else
        (void)item;
        return Answer(QString(), NoResult);
#endif
    }

    // A text given on the command line.
    void answerArgument(const QString &text)
    {
        Item item;
        item.text = text;
        answer(item, *m_writer);
    }

    // What is said of a text given on the command line: a correction, since
    // the answer alone does not show it; why link has no answer.
    void sayAboutArgument(const QString &text, const Answer &result)
    {
        const std::string written = text.toUtf8().constData();
        // link answers only an ISSN valid as written or cleaned: it says
        // why a number it would have had to complete or correct has none.
        if (m_invocation.command == LinkCommand && result.text.isEmpty()
            && result.outcome != NoResult && result.outcome != Unregistered) {
            m_notes.note("'" + written + "': "
                + ::answer(ExplainCommand, m_validator, m_explainer, m_invocation.output, text)
                      .text.toUtf8()
                      .constData()
                + "; link gives the ISSN-L of an ISSN valid as written or cleaned only");
            return;
        }
        if (result.outcome == Corrected)
            m_notes.note("'" + written + "': check character "
                + QString(m_validator.strip(text).right(1)).toUtf8().constData()
                + " replaced, giving " + shownText(result).toUtf8().constData()
                + "; the number may name another serial (--no-correct refuses)");
        if (result.correctionWithheld())
            m_notes.note("'" + written + "': "
                + (result.reason().isEmpty() ? std::string("wrong check character")
                                             : std::string(result.reason().toUtf8().constData()))
                + ", not corrected (--no-correct)");
    }

    // what (a file's name in quotes, "standard input") could not be read.
    void cannotRead(const QString &what, int error, const std::string &detail = std::string())
    {
        ++m_tally.unreadableInputs;
        m_notes.error(std::string("cannot read ") + what.toUtf8().constData() + ": "
            + (detail.empty() ? std::string(std::strerror(error)) : detail));
    }

    int finish()
    {
        // A reader that went away (issn fix < big | head -1) is no error to
        // report, and there is nothing to sum up for it.
        m_tally.add(takeCounts());
        if (!m_out.finish("issn") || m_tally.fatal)
            return 2;
        const int signal = interruption();
        if (signal)
            m_notes.error(std::string("interrupted by ") + signalName(signal) + lastWritten()
                + leftAsTheyWere());
        if (m_tally.readInputs || m_invocation.command == MarcCommand
            || m_invocation.command == KbartCommand) {
            m_notes.note(m_tally.summary());
            writeCountsJson();
        }
        return signal ? 128 + signal : m_tally.status();
    }

    // issn serve runs this program over an upload and reads the counts
    // of its summary as JSON from the file ISSN_COUNTS_JSON names, rather
    // than from the summary's words.
    void writeCountsJson() const
    {
        const char *path = std::getenv("ISSN_COUNTS_JSON");
        if (!path || !*path)
            return;
        std::FILE *file = std::fopen(path, "wb");
        if (!file)
            return;
        const std::string json = m_tally.countsJson();
        std::fwrite(json.data(), 1, json.size(), file);
        std::fclose(file);
    }

    // "; the output ends with FILE, line N": the last line or record
    // written whole. marc's report is written a subfield at a time, its
    // --fix a record at a time (the one being read when the signal came
    // not at all).
    std::string lastWritten() const
    {
        if (m_invocation.command == MarcCommand) {
            const unsigned long long record
                = m_invocation.fixPath.isNull() ? m_lastRecord : m_tally.written.lastRecord;
            return record ? "; the output ends with " + Notes::place(m_lastInput, 0) + ", record "
                    + std::to_string(record)
                          : std::string("; no record written");
        }
        return m_lastLine ? "; the output ends with " + Notes::place(m_lastInput, m_lastLine)
                          : std::string("; nothing read");
    }

    // "; 'OUT' left as it was" (and BAD), for an interrupted --fix; empty
    // for another run.
    std::string leftAsTheyWere() const
    {
        const std::string files = !m_tally.written.discarded
            ? std::string()
            : ::leftAsTheyWere(m_invocation.fixPath, m_invocation.badPath);
        return files.empty() ? files : "; " + files;
    }

    IssnLTable m_table; // before m_invocation, which points at it
    const Invocation m_invocation;
    const DADValidatorPlugin &m_validator;
    OutputWriter m_out;
    Notes m_notes;
    Tally m_tally;
    Explainer m_explainer;
#if defined(ISSN_HAVE_TITLE)
    TitleStep m_titles;
#endif
    std::unique_ptr<Writer> m_writer;
    // m_writer, where lines are read and written, or CSV and TSV records:
    // of a final class, its calls are made directly, for every line or cell.
    LineWriter *m_lineWriter = 0;
    CsvWriter *m_recordWriter = 0;
    CsvLayout m_layout; // the header all the record inputs share
    // kbart: the answers of the row's identifiers, kept until its end; the
    // rules of its check, its list's rows so far, and what it found.
    Answer m_rowAnswers[KbartCellCount]
        = { Answer(QString(), NoResult), Answer(QString(), NoResult) };
    bool m_rowAsked[KbartCellCount] = {};
    KbartCheckRules m_kbartRules;
    KbartSeenRows m_kbartSeen;
    KbartRowCheck m_kbartCheck;
    KbartCounts m_kbartCounts; // of the rows checked since the writer's counts were taken
    // marc --fix: the record's bytes (with --fix-split), whether it was
    // read whole; the plan's rules and the plan.
    bool m_marcFixing = false;
#if defined(ISSN_HAVE_MARC)
    std::string m_recordBytes;
    bool m_recordNotWhole = false;
    MarcFixRules m_marcFixRules;
    MarcFixPlan m_marcFixPlan;
#endif
    // The last line written whole and the last input read, for an
    // interrupted run's message.
    QString m_lastInput;
    unsigned long long m_lastLine = 0;
    unsigned long long m_lastRecord = 0; // marc: of the last subfield answered
    static const int namedCorrections = 3;
    int m_correctionsNamed = 0;
};

} // namespace

int runPipeline(const Invocation &invocation, const DADValidatorPlugin &validator)
{
#if defined(ISSN_HAVE_MARC)
    // Without its MARC-8 converter, a record that is not in UTF-8 could
    // not be read as it stands: that is told before anything is written.
    std::string marc8Error;
    if (invocation.command == MarcCommand && !marc8Converter(&marc8Error)) {
        std::fprintf(stderr, "issn %s: cannot read MARC-8 records: %s\n",
            commandName(invocation.command), marc8Error.c_str());
        return 2;
    }
#endif
    catchInterruptions();
    Pipeline pipeline(invocation, validator);
    return pipeline.run();
}
