#include "serve/jobs.h"

#include "cli/optiontable.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

void removeFolder(const std::string &folder)
{
    // Clears a flat folder only: unlink() does not remove a subfolder, and rmdir() would then
    // leave the whole in place. A folder that is not there is passed over.
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
    ::rmdir(folder.c_str());
}

bool isOneOf(const std::string &value, const char *const *words)
{
    // The list ends with a null pointer, which every array passed in must have.
    for (; *words; ++words) {
        if (value == *words)
            return true;
    }
    return false;
}

// The file's lines.
std::vector<std::string> linesOf(const std::string &path)
{
    // A file that cannot be opened gives no lines, the same as an empty one.
    std::vector<std::string> lines;
    std::ifstream in(path.c_str());
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// A run's name: 128 random bits from the system, as 32 hexadecimal digits,
// so that no page can guess another run's files. Empty where the system
// gives none.
std::string randomId()
{
    unsigned char bits[16];
    std::size_t got = 0;
    while (got < sizeof bits) {
        const ssize_t read = ::getrandom(bits + got, sizeof bits - got, 0);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return std::string();
        got += std::size_t(read);
    }
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (unsigned char byte : bits) {
        id += digits[byte >> 4];
        id += digits[byte & 15];
    }
    return id;
}

// The commands of a run on lines or records (--csv, --tsv-in), and those
// that read files of their own.
const CommandSet lineCommands = commandBit(CheckCommand) | commandBit(FixCommand)
    | commandBit(ExplainCommand) | commandBit(LinkCommand) | commandBit(TitleCommand);
const CommandSet fileCommands = commandBit(MarcCommand) | commandBit(KbartCommand);

// The kinds of file an option goes with: marc and kbart where it goes with
// those commands alone; lines, csv and tsv where it goes with a command of
// lines, only csv and tsv where it goes with records only.
std::string kindsOf(const OptionRow &row)
{
    std::string kinds;
    for (std::size_t i = 0; i < commandRowCount && row.commands != everyCommand; ++i) {
        if (commandBit(commandRows[i].kind) & row.commands & fileCommands)
            kinds += std::string(kinds.empty() ? "" : " ") + commandRows[i].name;
    }
    if (row.commands & lineCommands)
        kinds += std::string(kinds.empty() ? "" : " ")
            + (needsOption(row, "--csv") ? "csv tsv" : "lines csv tsv");
    return kinds;
}

// The one command of lines an option goes with, or empty for any.
std::string commandOf(const OptionRow &row)
{
    std::string command;
    for (std::size_t i = 0; i < commandRowCount; ++i) {
        if (commandBit(commandRows[i].kind) & lineCommands & row.commands) {
            if (!command.empty())
                return std::string();
            command = commandRows[i].name;
        }
    }
    return command;
}

std::vector<RunOption> makeRunOptions()
{
    static const char *const types[] = { "delimiter", "encoding", "flag", "text" };
    std::vector<RunOption> options;
    for (int control = PageDelimiter; control <= PageText; ++control) {
        for (std::size_t i = 0; i < optionRowCount; ++i) {
            const OptionRow &row = optionRows[i];
            if (row.page != control)
                continue;
            const RunOption option = { row.name + 2, row.name, kindsOf(row), commandOf(row),
                types[control], row.pageLabel, needsOption(row, "--fix"), row.needsTable };
            options.push_back(option);
        }
    }
    return options;
}

bool goesWith(const RunOption &option, const std::string &kind)
{
    const std::string kinds = std::string(" ") + option.kinds + " ";
    return kinds.find(" " + kind + " ") != std::string::npos;
}

// A value given for a delimiter or an encoding: printable ASCII, no more
// than a name's length; the program itself says whether it takes it.
bool isPlainValue(const std::string &value)
{
    if (value.empty() || value.size() > 40)
        return false;
    for (char c : value) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

// A column's name typed for a text option: no control character, no more
// than a long header's name.
bool isColumnName(const std::string &value)
{
    if (value.empty() || value.size() > 200)
        return false;
    for (char c : value) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

bool takesValue(const RunOption &option, const std::string &value)
{
    if (option.type == "flag")
        return value == "1";
    if (option.type == "text")
        return isColumnName(value);
    return isPlainValue(value);
}

// Every mention of the run's folder taken out of its notes: a note names
// a title list by its name alone, as the form gave it.
void withoutFolder(std::string *note, const std::string &folder)
{
    const std::string prefix = folder + "/";
    for (std::size_t at; (at = note->find(prefix)) != std::string::npos;)
        note->erase(at, prefix.size());
}

// The kind of the command so named (a run's command, which check() took).
CommandKind commandNamed(const std::string &name)
{
    for (std::size_t i = 0; i < commandRowCount; ++i) {
        if (name == commandRows[i].name)
            return commandRows[i].kind;
    }
    return CheckCommand;
}

// A run's files in its folder.
struct RunFiles
{
    std::string upload; // its standard input
    std::string output; // its standard output: the answered file or the report
    std::string notes; // its standard error
    std::string counts; // its counts as JSON (ISSN_COUNTS_JSON)
};

// The program started over the run's files; its process, or -1.
pid_t startRun(std::vector<std::string> &arguments, const RunFiles &files)
{
    // Made before the fork: the child only opens, moves and runs.
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(0);
    // The server's environment, and where the run writes its counts.
    std::string countsVariable = "ISSN_COUNTS_JSON=" + files.counts;
    std::vector<char *> environment;
    for (char **variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "ISSN_COUNTS_JSON=", 17) != 0)
            environment.push_back(*variable);
    }
    environment.push_back(&countsVariable[0]);
    environment.push_back(0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open(files.upload.c_str(), O_RDONLY);
        const int out = ::open(files.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(files.notes.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0
            || ::dup2(err, 2) < 0)
            ::_exit(127);
            // Nothing of the server's (its listening socket, its clients')
            // stays open in the run.
#if defined(SYS_close_range)
        if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
            for (int fd = 3; fd < 4096; ++fd)
                ::close(fd);
        // The server's threads wait for SIGINT and SIGTERM; the run takes
        // them as the command line does.
        sigset_t all;
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, 0);
        ::execve(argv[0], argv.data(), environment.data());
        ::_exit(127);
    }
    return child;
}

// Waits for the run, bounded in time as a request is: past the bound it is
// stopped, and said to be (*late). False where it cannot be waited for.
bool waitBounded(pid_t child, int *status, bool *late)
{
    for (long waited = 0;;) {
        const pid_t done = ::waitpid(child, status, WNOHANG);
        if (done == child)
            return true;
        if (done < 0)
            return false;
        if (!*late && waited >= long(Jobs::maxSeconds) * 1000) {
            *late = true;
            ::kill(child, SIGKILL);
        }
        ::usleep(10000);
        waited += 10;
    }
}

// What the run said: its notes without the command's prefix, the last of
// them its summary, and its counts.
void readResult(
    const RunFiles &files, const JobRequest &request, const std::string &folder, JobResult *result)
{
    result->notes = linesOf(files.notes);
    const std::string prefix = "issn " + request.command + ": ";
    for (std::string &note : result->notes) {
        if (note.compare(0, prefix.size(), prefix) == 0)
            note.erase(0, prefix.size());
        withoutFolder(&note, folder);
    }
    result->summary = result->notes.empty() ? std::string() : result->notes.back();
    std::ifstream counts(files.counts.c_str(), std::ios::binary);
    result->counts.assign(std::istreambuf_iterator<char>(counts), std::istreambuf_iterator<char>());
}

} // namespace

const char *const titlesMissing
    = "title needs one or more title lists (KBART, CSV or TSV with a header, MARC serial "
      "records): send a form (multipart/form-data) with each list as a part named titles and "
      "the file to answer as a part named file (curl -F titles=@LIST -F file=@FILE)";

std::string Jobs::titleListName(const std::string &given, const std::vector<std::string> &taken)
{
    static const char *const runFiles[]
        = { "upload", "answered", "report", "mended", "notes", "counts.json", 0 };
    // The name after the last '/' or '\\' (a browser may send a path).
    const std::size_t slash = given.find_last_of("/\\");
    std::string name;
    for (char c : given.substr(slash == std::string::npos ? 0 : slash + 1)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (plain && name.size() < 120)
            name += c;
    }
    // An index is written beside its list as LIST.titleindex: no list is
    // given a name of that form.
    const auto free = [&](const std::string &candidate) {
        if (candidate.empty() || candidate[0] == '.' || isOneOf(candidate, runFiles)
            || candidate.find(".titleindex") != std::string::npos)
            return false;
        for (const std::string &earlier : taken) {
            if (earlier == candidate)
                return false;
        }
        return true;
    };
    if (free(name))
        return name;
    if (name.find(".titleindex") != std::string::npos)
        name.clear();
    for (std::size_t number = taken.size() + 1;; ++number) {
        const std::string numbered
            = "list-" + std::to_string(number) + (name.empty() || name[0] == '.' ? "" : "-") + name;
        if (free(numbered))
            return numbered;
    }
}

const std::vector<RunOption> &runOptions()
{
    static const std::vector<RunOption> options = makeRunOptions();
    return options;
}

const char *const offeredDelimiters[]
    = { ",", "comma (,)", ";", "semicolon (;)", "tab", "tab", "|", "vertical bar (|)", 0, 0 };
const char *const offeredEncodings[]
    = { "UTF-8", "UTF-8", "UTF-16", "UTF-16 (a spreadsheet's Unicode text)", "windows-1252",
          "Windows-1252 (Western European Windows)", "ISO-8859-1", "Latin-1 (ISO-8859-1)",
          "ISO-8859-15", "Latin-9 (ISO-8859-15)", "MACINTOSH", "Mac OS Roman", 0, 0 };

Jobs::Jobs(const std::string &program, const std::string &plugin, const std::string &table,
    const std::vector<std::string> &reading)
    : m_program(program)
    , m_plugin(plugin)
    , m_table(table)
    , m_reading(reading)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/issn-serve-XXXXXX";
    // mkdtemp() writes the chosen name over the X's, so it needs a writable buffer with its
    // terminating null. If it fails, m_root stays empty and begin() turns every job away.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()))
        m_root = name.data();
}

Jobs::~Jobs()
{
    if (m_root.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only jobs that were run are listed here; rmdir() below removes the root only once it is
    // empty, so jobs not run must have gone through forget() before.
    for (const std::string &id : m_done)
        removeFolder(m_root + "/" + id);
    ::rmdir(m_root.c_str());
}

bool Jobs::check(const JobRequest &request, std::string *error)
{
    static const char *const commands[]
        = { "check", "fix", "explain", "link", "title", "marc", "kbart", 0 };
    static const char *const formats[] = { "lines", "csv", "tsv", 0 };
    if (!isOneOf(request.command, commands)) {
        *error = "command must be check, fix, explain, link, title, marc or kbart";
        return false;
    }
    const bool records = request.command == "marc" || request.command == "kbart";
    const std::string format = request.format.empty() ? "lines" : request.format;
    if (!records && !isOneOf(format, formats)) {
        *error = "format must be lines, csv or tsv";
        return false;
    }
    if (!records && format != "lines" && request.columns.empty()) {
        *error = "csv and tsv need a column (column=NAME or column=N, as many as wanted)";
        return false;
    }
    if (request.names.size() > request.columns.size()) {
        *error = "a name (name=NAME) for each column at most";
        return false;
    }
    const std::string kind = records ? request.command : format;
    for (const auto &asked : request.options) {
        const RunOption *found = 0;
        for (const RunOption &option : runOptions()) {
            if (asked.first == option.parameter)
                found = &option;
        }
        if (!found)
            continue; // not an option's parameter
        if (!goesWith(*found, kind)) {
            *error = asked.first + " goes with " + found->kinds + ", not with " + kind;
            return false;
        }
        if (!takesValue(*found, asked.second)) {
            *error = asked.first + "=" + asked.second + " is not a value it takes";
            return false;
        }
        if (!found->command.empty() && request.command != found->command) {
            *error = asked.first + " goes with command=" + found->command;
            return false;
        }
        if (found->needsFix && !request.fix) {
            *error = asked.first + " goes with fix=1";
            return false;
        }
    }
    return true;
}

bool Jobs::take(JobSlot *slot, std::uint64_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_running >= maxRunning) {
            slot->m_refusal
                = "busy: " + std::to_string(maxRunning) + " files are being answered already";
            return false;
        }
        if (m_onDisk + bytes > maxOnDisk) {
            slot->m_refusal = "busy: the files being answered hold "
                + std::to_string(m_onDisk >> 20) + " MiB of the disk already; at most "
                + std::to_string(maxOnDisk >> 20) + " MiB";
            return false;
        }
        ++m_running;
        m_onDisk += bytes;
        slot->m_taken = true;
        slot->m_reserved = bytes;
    }
    slot->m_id = randomId();
    const std::string folder = m_root + "/" + slot->m_id;
    if (m_root.empty() || slot->m_id.empty() || ::mkdir(folder.c_str(), 0700) != 0) {
        slot->m_refusal = "no room for the upload in the temporary folder";
        slot->m_id.clear();
        return false;
    }
    slot->m_file = std::fopen((folder + "/upload").c_str(), "wb");
    if (!slot->m_file) {
        slot->m_refusal = "no room for the upload in the temporary folder";
        return false;
    }
    return true;
}

bool Jobs::busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running >= maxRunning;
}

bool Jobs::grow(JobSlot *slot, std::uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_onDisk + bytes > maxOnDisk)
        return false;
    m_onDisk += bytes;
    slot->m_reserved += bytes;
    return true;
}

void Jobs::release(JobSlot *slot)
{
    if (slot->m_file)
        std::fclose(slot->m_file);
    slot->m_file = 0;
    if (slot->m_taken) {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_running;
        m_onDisk -= slot->m_reserved;
    }
    forget(slot->m_id);
}

std::vector<std::string> Jobs::arguments(const JobRequest &request, const std::string &folder) const
{
    const bool records = request.command == "marc" || request.command == "kbart";
    const std::string format = request.format.empty() ? "lines" : request.format;
    std::vector<std::string> arguments;
    arguments.push_back(m_program);
    arguments.push_back("--plugin");
    arguments.push_back(m_plugin);
    if (!m_table.empty()) {
        arguments.push_back("--table");
        arguments.push_back(m_table);
    }
    // "--titles=FILE": the lists' files are the run's own, named by it.
    for (const std::string &list : request.titles)
        arguments.push_back("--titles=" + folder + "/" + list);
    if (format == "csv" && !records)
        arguments.push_back("--csv");
    if (format == "tsv" && !records)
        arguments.push_back("--tsv-in");
    // A line's title answered with its outcome, never its ISSNs alone:
    // the likeliest candidate's ISSNs are not a match.
    if (format == "lines" && request.command == "title")
        arguments.push_back("--tsv");
    arguments.push_back(request.command);
    // The server's ways of reading, to the commands they go with.
    const CommandSet command = commandBit(commandNamed(request.command));
    for (const std::string &reading : m_reading) {
        if (commandsOfOptions(reading.c_str()) & command)
            arguments.push_back(reading);
    }
    // --column=NAME: a name that begins with '-' is never taken for an option.
    for (const std::string &column : request.columns) {
        if (!records)
            arguments.push_back("--column=" + column);
    }
    for (const std::string &name : request.names) {
        if (!records)
            arguments.push_back("--name=" + name);
    }
    if (records && request.fix) {
        arguments.push_back("--fix");
        arguments.push_back(folder + "/mended");
    }
    // "--delimiter=;": a value that begins with '-' is never taken for an
    // option either.
    for (const RunOption &option : runOptions()) {
        const auto asked = request.options.find(option.parameter);
        if (asked == request.options.end())
            continue;
        arguments.push_back(
            option.type == "flag" ? option.option : option.option + "=" + asked->second);
    }
    arguments.push_back("-");
    return arguments;
}

void Jobs::keep(const std::string &id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done.push_back(id);
    while (m_done.size() > kept) {
        removeFolder(m_root + "/" + m_done.front());
        m_done.erase(m_done.begin());
    }
}

bool Jobs::run(JobSlot &slot, const JobRequest &request, JobResult *result, std::string *error)
{
    if (!check(request, error))
        return false;
    if (request.command == "title" && request.titles.empty()) {
        *error = titlesMissing;
        return false;
    }
    if (!slot.close()) {
        *error = "the upload could not be kept";
        return false;
    }
    const std::string &id = slot.id();
    const bool records = request.command == "marc" || request.command == "kbart";
    const std::string folder = m_root + "/" + id;
    const RunFiles files = { folder + "/upload", folder + (records ? "/report" : "/answered"),
        folder + "/notes", folder + "/counts.json" };
    std::vector<std::string> argv = arguments(request, folder);
    const pid_t child = startRun(argv, files);
    int status = 0;
    bool late = false;
    const bool ran = child > 0 && waitBounded(child, &status, &late);
    keep(id);
    // What was sent goes once it is answered: the upload, the title lists
    // and the indexes built of them.
    ::unlink(files.upload.c_str());
    for (const std::string &list : request.titles) {
        ::unlink((folder + "/" + list).c_str());
        ::unlink((folder + "/" + list + ".titleindex").c_str());
    }
    if (!ran) {
        *error = std::string("the run could not be started: ") + std::strerror(errno);
        return false;
    }
    if (late) {
        *error = "the run took longer than " + std::to_string(maxSeconds) + " s and was stopped";
        return false;
    }
    result->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result->id = id;
    readResult(files, request, folder, result);
    result->files.push_back(records ? "report" : "answered");
    struct stat mended;
    if (records && request.fix && ::stat((folder + "/mended").c_str(), &mended) == 0)
        result->files.push_back("mended");
    return true;
}

std::string Jobs::path(const std::string &id, const std::string &name) const
{
    // Only these names are given out, so the upload and the notes in the same folder cannot be
    // asked for, nor a path leading elsewhere.
    static const char *const names[] = { "answered", "report", "mended", 0 };
    if (!isOneOf(name, names))
        return std::string();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The id must equal one in the list before it becomes part of a path; jobs still running or
    // already removed get an empty string.
    for (const std::string &done : m_done) {
        if (done == id)
            return m_root + "/" + id + "/" + name;
    }
    return std::string();
}

void Jobs::forget(const std::string &id)
{
    if (id.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string &done : m_done) {
        if (done == id)
            return; // run: its files stay to be downloaded
    }
    removeFolder(m_root + "/" + id);
}

JobSlot::JobSlot(Jobs &jobs, std::uint64_t declared)
    : m_jobs(jobs)
{
    m_jobs.take(this, declared);
}

JobSlot::~JobSlot()
{
    m_jobs.release(this);
}

bool JobSlot::write(const char *data, std::size_t size)
{
    if (!m_file || m_full)
        return false;
    m_written += size;
    if (m_written > Jobs::maxUpload
        || (m_written > m_reserved && !m_jobs.grow(this, m_written - m_reserved))) {
        m_full = true;
        return false;
    }
    return std::fwrite(data, 1, size, m_file) == size;
}

bool JobSlot::pastUpload() const
{
    return m_written > Jobs::maxUpload;
}

bool JobSlot::open(const std::string &name)
{
    if (!m_file || std::fclose(m_file) != 0) {
        m_file = 0;
        return false;
    }
    m_file = std::fopen((m_jobs.m_root + "/" + m_id + "/" + name).c_str(), "wb");
    return m_file != 0;
}

bool JobSlot::close()
{
    if (!m_file)
        return false;
    const bool closed = std::fclose(m_file) == 0;
    m_file = 0;
    return closed;
}
