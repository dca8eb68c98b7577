// Whole files answered for the page and for scripts: an upload is written
// to a folder of its own and run through the issn program itself, as the
// command line would run it (issn --csv fix --column issn < upload), its
// output, report and mended file kept there to be downloaded. A run in a
// process of its own shares nothing with the server's threads, and answers
// byte for byte what the command line answers.
#ifndef ISSN_TOOL_JOBS_H
#define ISSN_TOOL_JOBS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// An option of the command line a run may be given: the request's
// parameter that asks for it, the option, what it goes with, and how the
// page offers it. Made from the command line's option table
// (run/optiontable.h); the page's controls are made from these (GET
// /api/options), and a run's arguments.
struct RunOption
{
    std::string parameter; // delimiter=;  reasons=1
    std::string option; // --delimiter
    std::string kinds; // what it goes with: "csv tsv", "marc kbart", "marc"
    std::string command; // the command of lines and records it goes with, or empty for any
    std::string type; // "flag", "delimiter", "encoding" or "text"
    std::string label; // the page's words for it
    bool needsFix; // goes with --fix only
    bool needsTable; // goes with the server's register table only
};

const std::vector<RunOption> &runOptions();
// Why a title run without a title list is refused.
extern const char *const titlesMissing;
// The delimiters and encodings the page offers (any other is taken too,
// where the program takes it): [value, words] pairs, ending in two nulls.
extern const char *const offeredDelimiters[];
extern const char *const offeredEncodings[];

// What is asked of an upload, as the request's parameters say it.
struct JobRequest
{
    std::string command; // check, fix, explain, link, title, marc or kbart
    std::string format; // lines, csv or tsv (marc and kbart read their own)
    std::vector<std::string> columns; // --column, for csv and tsv
    std::vector<std::string> names; // --name, the new columns' names, column by column
    bool fix = false; // marc and kbart: --fix, the mended file kept
    // title: the title lists' files in the run's folder (JobSlot::open),
    // each given as --titles.
    std::vector<std::string> titles;
    // The runOptions asked for, by parameter: "1" for a flag.
    std::map<std::string, std::string> options;
};

struct JobResult
{
    int status = 2; // the program's exit status
    std::vector<std::string> notes; // what it said on standard error
    std::string summary; // its last note: the summary
    std::string id; // the folder's name, for the downloads
    std::vector<std::string> files; // "answered" or "report", and "mended"
    std::string counts; // the program's counts as JSON (Tally::countsJson), or empty
};

class Jobs;

// One run's place, taken before its upload is read, so that a file the
// server would not run is refused before it comes: one of the runs at a
// time, the upload's share of what uploads may hold on the disk, its
// folder and its file. All of it is given back when the slot goes,
// however the request ends; the folder stays only when the run was made
// (its files are to be downloaded).
class JobSlot
{
public:
    // declared: the upload's length where the request says it, else 0
    // (the share then grows as it comes).
    JobSlot(Jobs &jobs, std::uint64_t declared);
    ~JobSlot();
    JobSlot(const JobSlot &) = delete;
    JobSlot &operator=(const JobSlot &) = delete;

    // Why no place was given ("busy: ..."), or empty where one was.
    const std::string &refusal() const { return m_refusal; }
    bool isBusy() const { return m_refusal.compare(0, 5, "busy:") == 0; }
    // Appends to the upload: false past Jobs::maxUpload or the disk's
    // share (full()), or where the file cannot be written.
    bool write(const char *data, std::size_t size);
    bool full() const { return m_full; }
    bool pastUpload() const; // full, past Jobs::maxUpload
    // The upload's file closed: false where it was not written whole.
    bool close();
    // A form's part: what follows is written to the file so named in the
    // run's folder, the file before it closed. False where it cannot be
    // opened, or was not written whole.
    bool open(const std::string &name);
    const std::string &id() const { return m_id; }

private:
    friend class Jobs;
    Jobs &m_jobs;
    std::string m_refusal;
    std::string m_id;
    std::FILE *m_file = 0;
    bool m_taken = false;
    bool m_full = false;
    std::uint64_t m_reserved = 0; // of the disk's share
    std::uint64_t m_written = 0;
};

class Jobs
{
public:
    // program: the issn program; plugin: the plug-in the server answers
    // with, which the runs load too; table: the register's table, or
    // empty; reading: the server's --ocr, --assume-complete or
    // --assume-zero, given to the commands that take them.
    Jobs(const std::string &program, const std::string &plugin, const std::string &table,
        const std::vector<std::string> &reading);
    ~Jobs();

    // False, with *error, for a request that names no command, format or
    // column the program takes.
    static bool check(const JobRequest &request, std::string *error);
    // Whether the server was started with a register table.
    bool hasTable() const { return !m_table.empty(); }
    // Runs the program over the slot's upload, whole. False, with *error,
    // for a request check() refuses or an upload not kept whole.
    bool run(JobSlot &slot, const JobRequest &request, JobResult *result, std::string *error);
    // Whether every slot is taken: a new upload would be refused.
    bool busy() const;
    // A file of a run ("answered", "report", "mended"), or empty.
    std::string path(const std::string &id, const std::string &name) const;

    static const std::size_t maxRunning = 4; // uploads read or runs made at a time
    static const std::uint64_t maxUpload = std::uint64_t(1) << 30;
    static const std::uint64_t maxOnDisk = std::uint64_t(2) << 30; // all uploads at a time
    static const std::size_t kept = 16; // runs whose files stay to be downloaded
    static const unsigned maxSeconds = 600; // a run past this is stopped
    static const std::size_t maxTitleLists = 32; // title lists of one run

    // A title list's file name in the run's folder, from the name the form
    // gives it: its own letters, digits, '.', '-' and '_' (what a note
    // names it by), numbered where it would be another file of the run or
    // an earlier list's, or where nothing of it is left.
    static std::string titleListName(
        const std::string &given, const std::vector<std::string> &taken);

private:
    friend class JobSlot;
    bool take(JobSlot *slot, std::uint64_t bytes);
    bool grow(JobSlot *slot, std::uint64_t bytes);
    void release(JobSlot *slot);
    // A run's folder and files, unless the run was made.
    void forget(const std::string &id);
    // The program's arguments for the request, its files in the folder.
    std::vector<std::string> arguments(const JobRequest &request, const std::string &folder) const;
    // The run's folder kept for its downloads, the oldest past `kept` removed.
    void keep(const std::string &id);

    std::string m_program;
    std::string m_plugin;
    std::string m_table;
    std::vector<std::string> m_reading;
    std::string m_root; // a folder of this server's own in the temporary folder
    mutable std::mutex m_mutex;
    std::vector<std::string> m_done; // oldest first
    std::size_t m_running = 0;
    std::uint64_t m_onDisk = 0; // shares of the uploads held
};

#endif // ISSN_TOOL_JOBS_H
