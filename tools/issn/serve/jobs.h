// Whole files answered for the page and for scripts: an upload is written
// to a folder of its own and run through the issn program itself, as the
// command line would run it (issn --csv fix --column issn < upload), its
// output, report and mended file kept there to be downloaded. A run in a
// process of its own shares nothing with the server's threads, and answers
// byte for byte what the command line answers.
#ifndef ISSN_TOOL_JOBS_H
#define ISSN_TOOL_JOBS_H

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// What is asked of an upload, as the request's parameters say it.
struct JobRequest
{
    std::string command; // check, fix, explain, link, marc or kbart
    std::string format; // lines, csv or tsv (marc and kbart read their own)
    std::vector<std::string> columns; // --column, for csv and tsv
    bool fix = false; // marc and kbart: --fix, the mended file kept
    bool fixComplete = false;
    bool fixCorrect = false;
};

struct JobResult
{
    int status = 2; // the program's exit status
    std::vector<std::string> notes; // what it said on standard error
    std::string summary; // its last note: the summary
    std::string id; // the folder's name, for the downloads
    std::vector<std::string> files; // "answered" or "report", and "mended"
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

    // The upload's folder, where the body is to be written ("upload"),
    // or empty where none can be made; *id its run's name, which cannot
    // be guessed.
    std::string begin(std::string *id);
    // Runs the program over the upload. False, with *error, for a request
    // that names no command, format or column the program takes, or when
    // too many runs are going already.
    bool run(
        const std::string &id, const JobRequest &request, JobResult *result, std::string *error);
    // A file of a run ("answered", "report", "mended"), or empty.
    std::string path(const std::string &id, const std::string &name) const;
    // The upload's folder and files, once the answer is sent or refused.
    void forget(const std::string &id);

    static const std::size_t maxRunning = 4;
    static const std::size_t kept = 16; // runs whose files stay to be downloaded
    static const unsigned maxSeconds = 600; // a run past this is stopped

private:
    std::string m_program;
    std::string m_plugin;
    std::string m_table;
    std::vector<std::string> m_reading;
    std::string m_root; // a folder of this server's own in the temporary folder
    mutable std::mutex m_mutex;
    std::vector<std::string> m_done; // oldest first
    std::size_t m_running = 0;
};

#endif // ISSN_TOOL_JOBS_H
