#include "title/titleindex.h"
#include "title/titlekey.h"
#include "title/titlerows.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

// Changed whenever what is written changes, so that an older index is
// built again rather than read wrongly.
const char *const indexFormat = "issn title index 4";

// The keys and words are B-trees of their own (WITHOUT ROWID), not rows
// beside an index that holds each of them again.
const char *const schema
    = "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;"
      "CREATE TABLE serial(id INTEGER PRIMARY KEY, title TEXT, key TEXT,"
      " issns TEXT, digits TEXT, publisher TEXT, pubkey TEXT, first INTEGER,"
      " last INTEGER, relation TEXT, place TEXT, print TEXT, online TEXT, variants TEXT);"
      "CREATE TABLE titlekey(key TEXT, kind INTEGER, serial INTEGER,"
      " PRIMARY KEY(key, kind, serial)) WITHOUT ROWID;"
      "CREATE TABLE word(word TEXT, serial INTEGER, PRIMARY KEY(word, serial)) WITHOUT ROWID;"
      "CREATE TABLE wordcount(word TEXT PRIMARY KEY, n INTEGER) WITHOUT ROWID;"
      // Rows in the order of the source, in the temporary database (a file
      // of its own, gone when the build ends).
      "CREATE TEMP TABLE newkey(key TEXT, kind INTEGER, serial INTEGER);"
      "CREATE TEMP TABLE newword(word TEXT, serial INTEGER);"
      // Serials of a common word counted, not written in newword.
      "CREATE TEMP TABLE newcount(word TEXT, n INTEGER);";
// Once every row is in: the keys and words sorted (SQLite's sorter, in
// bounded memory and temporary files) and written in order, each B-tree in
// one pass rather than kept in order row by row; a word's serials kept
// only where it is carried by no more than TitleIndex::mostPosted.
std::string sortedRows()
{
    return "INSERT INTO titlekey SELECT key, kind, serial FROM newkey ORDER BY key, kind, serial;"
           "DROP TABLE newkey;"
           "INSERT INTO wordcount SELECT word, sum(n) FROM (SELECT word, 1 AS n FROM newword"
           " UNION ALL SELECT word, n FROM newcount) GROUP BY word;"
           "INSERT INTO word SELECT word, serial FROM newword WHERE (SELECT n FROM wordcount"
           " WHERE wordcount.word = newword.word) <= "
        + std::to_string(TitleIndex::mostPosted)
        + " ORDER BY word, serial;"
          "DROP TABLE newword; DROP TABLE newcount;";
}

// Where the index of the source at path may be: beside it, then in the
// cache folder.
std::vector<std::string> indexPlaces(const std::string &path)
{
    std::vector<std::string> places(1, path + ".titleindex");
    const char *cache = std::getenv("XDG_CACHE_HOME");
    const char *home = std::getenv("HOME");
    const std::string folder = cache && *cache ? std::string(cache)
        : home && *home                        ? std::string(home) + "/.cache"
                                               : std::string();
    if (!folder.empty()) {
        const std::size_t slash = path.rfind('/');
        places.push_back(folder + "/issn/"
            + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".titleindex");
    }
    return places;
}

// A text column whole, a NUL byte in it (a damaged source's) and all.
std::string columnString(sqlite3_stmt *statement, int column)
{
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(statement, column)))
                : std::string();
}

void bindText(sqlite3_stmt *statement, int at, const std::string &text)
{
    sqlite3_bind_text(statement, at, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// The text bound as it stands, not copied: it must be kept until the
// statement has been stepped.
void bindKept(sqlite3_stmt *statement, int at, const std::string &text)
{
    sqlite3_bind_text(statement, at, text.data(), int(text.size()), SQLITE_STATIC);
}

// The statements of one build, made once and reset after each row.
class RowWriter
{
public:
    explicit RowWriter(sqlite3 *db)
        : m_db(db)
    {
    }
    ~RowWriter()
    {
        sqlite3_finalize(m_serial);
        sqlite3_finalize(m_key);
        sqlite3_finalize(m_word);
        sqlite3_finalize(m_count);
    }
    bool prepare()
    {
        return make("INSERT INTO serial VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)", &m_serial)
            && make("INSERT INTO newkey VALUES(?,?,?)", &m_key)
            && make("INSERT INTO newword VALUES(?,?)", &m_word)
            && make("INSERT INTO newcount VALUES(?,?)", &m_count);
    }
    void write(const SerialRows &rows)
    {
        const long long id = ++m_id;
        sqlite3_bind_int64(m_serial, 1, id);
        bindKept(m_serial, 2, rows.title);
        bindKept(m_serial, 3, rows.key);
        bindKept(m_serial, 4, rows.issns);
        bindKept(m_serial, 5, rows.digits);
        bindKept(m_serial, 6, rows.publisher);
        bindKept(m_serial, 7, rows.publisherKey);
        sqlite3_bind_int(m_serial, 8, rows.firstYear);
        sqlite3_bind_int(m_serial, 9, rows.lastYear);
        bindKept(m_serial, 10, rows.relation);
        bindKept(m_serial, 11, rows.where);
        bindKept(m_serial, 12, rows.print);
        bindKept(m_serial, 13, rows.online);
        bindKept(m_serial, 14, rows.variants);
        step(m_serial);
        for (std::size_t i = 0; i < rows.keys.size(); ++i) {
            bindKept(m_key, 1, rows.keys[i].first);
            sqlite3_bind_int(m_key, 2, int(rows.keys[i].second));
            sqlite3_bind_int64(m_key, 3, id);
            step(m_key);
        }
        for (std::size_t i = 0; i < rows.words.size(); ++i) {
            bindKept(m_word, 1, rows.words[i]);
            sqlite3_bind_int64(m_word, 2, id);
            step(m_word);
        }
    }
    // The serials of common words counted but not written: written as
    // counts once every serial is in. False where a row could not be
    // written.
    bool finish(const RowMaker::Tally &tally)
    {
        for (RowMaker::Tally::const_iterator it = tally.begin(); it != tally.end(); ++it) {
            if (it->second.counted == 0)
                continue;
            bindKept(m_count, 1, it->first);
            sqlite3_bind_int64(m_count, 2, it->second.counted);
            step(m_count);
        }
        return !m_failed;
    }

private:
    bool make(const char *sql, sqlite3_stmt **statement)
    {
        return sqlite3_prepare_v2(m_db, sql, -1, statement, 0) == SQLITE_OK;
    }
    void step(sqlite3_stmt *statement)
    {
        if (sqlite3_step(statement) != SQLITE_DONE)
            m_failed = true;
        sqlite3_reset(statement);
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_serial = 0;
    sqlite3_stmt *m_key = 0;
    sqlite3_stmt *m_word = 0;
    sqlite3_stmt *m_count = 0;
    long long m_id = 0;
    bool m_failed = false;
};

// Serials' rows handed from the thread that reads the source and makes
// them to the one that writes them, in batches, a few at most waiting (so
// that the memory of a build does not grow with its list). A batch written
// is handed back to be filled again, its strings' memory and all, rather
// than made anew on one thread and freed on the other.
class RowQueue
{
public:
    typedef std::vector<SerialRows> Batch;
    static const std::size_t batchSize = 256;

    void push(Batch *batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this]() { return m_batches.size() < mostWaiting; });
        m_batches.push_back(Batch());
        m_batches.back().swap(*batch);
        // A batch written before, to be filled again.
        if (!m_spare.empty()) {
            batch->swap(m_spare.front());
            m_spare.pop_front();
        }
        m_changed.notify_all();
    }
    void close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // The next batch (the one written before handed back); false once
    // every batch is taken and the queue closed.
    bool pop(Batch *batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!batch->empty() && m_spare.empty()) {
            m_spare.push_back(Batch());
            m_spare.back().swap(*batch);
        }
        batch->clear();
        m_changed.wait(lock, [this]() { return !m_batches.empty() || m_closed; });
        if (m_batches.empty())
            return false;
        batch->swap(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return true;
    }

private:
    static const std::size_t mostWaiting = 8;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    std::deque<Batch> m_spare;
    bool m_closed = false;
};

// Reads the source, making each serial's rows, on a thread of its own,
// while the calling thread writes them: false, with *error, where the
// source cannot be read, or a row not written.
bool writeSource(const std::string &path, const TitleColumns &columns, RowWriter *writer,
    TitleSourceSummary *summary, bool *sourceRead, std::string *error)
{
    RowQueue queue;
    RowMaker maker;
    std::thread reader([&]() {
        RowQueue::Batch batch;
        std::size_t filled = 0;
        try {
            *sourceRead = readTitleSource(
                path, columns,
                [&](const TitleEntry &entry) {
                    if (filled == batch.size())
                        batch.push_back(SerialRows());
                    maker.make(entry, &batch[filled++]);
                    if (filled == RowQueue::batchSize) {
                        queue.push(&batch);
                        filled = 0;
                    }
                },
                summary, error);
            batch.resize(filled);
            if (!batch.empty())
                queue.push(&batch);
        } catch (const std::bad_alloc &) {
            // Not let out of this thread, where nothing would catch it.
            *sourceRead = false;
            *error = "out of memory";
        } catch (const std::exception &failure) {
            *sourceRead = false;
            *error = failure.what();
        }
        queue.close();
    });
    RowQueue::Batch batch;
    while (queue.pop(&batch)) {
        for (std::size_t i = 0; i < batch.size(); ++i)
            writer->write(batch[i]);
    }
    reader.join();
    return *sourceRead && writer->finish(maker.tally());
}

std::string metaValue(sqlite3 *db, const char *name, bool *found)
{
    sqlite3_stmt *statement = 0;
    std::string value;
    *found = false;
    if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name = ?", -1, &statement, 0)
        == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            value = columnString(statement, 0);
            *found = true;
        }
    }
    sqlite3_finalize(statement);
    return value;
}

// A serial's columns, in the order readSerial() reads them.
const char *const serialColumns
    = "SELECT id, title, key, issns, digits, publisher, pubkey, first, last, relation, place,"
      " print, online, variants FROM serial";

// Variant titles are kept in one column, each ended by the information
// separator US (0x1F), which no title the readers hand on holds.
const char variantEnd = '\x1f';

void readSerial(sqlite3_stmt *statement, TitleSerial *serial)
{
    serial->id = sqlite3_column_int64(statement, 0);
    serial->title = columnString(statement, 1);
    serial->key = columnString(statement, 2);
    serial->issns = columnString(statement, 3);
    serial->digits.clear();
    const std::string digits = columnString(statement, 4);
    for (std::size_t at = 0; at + 8 <= digits.size(); at += 9)
        serial->digits.push_back(digits.substr(at, 8));
    serial->publisher = columnString(statement, 5);
    serial->publisherKey = columnString(statement, 6);
    serial->firstYear = sqlite3_column_int(statement, 7);
    serial->lastYear = sqlite3_column_int(statement, 8);
    serial->relation = columnString(statement, 9);
    serial->where = columnString(statement, 10);
    serial->print = columnString(statement, 11);
    serial->online = columnString(statement, 12);
    serial->variants.clear();
    const std::string variants = columnString(statement, 13);
    for (std::size_t begin = 0, end; (end = variants.find(variantEnd, begin)) != std::string::npos;
         begin = end + 1)
        serial->variants.push_back(variants.substr(begin, end - begin));
}

void makeFolderOf(const std::string &place)
{
    const std::string folder = place.substr(0, place.rfind('/'));
    ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
}

} // namespace

TitleIndex::~TitleIndex()
{
    sqlite3_finalize(m_keyHits);
    sqlite3_finalize(m_wordCount);
    sqlite3_finalize(m_wordSerials);
    sqlite3_finalize(m_serial);
    sqlite3_finalize(m_serialKey);
    sqlite3_finalize(m_serials);
    sqlite3_close(m_db);
}

bool TitleIndex::open(const std::string &path, const TitleColumns &columns, std::string *error)
{
    m_source = path;
    m_columns = columns;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = "not a file";
        return false;
    }
    const long long size = (long long)info.st_size;
    const long long modified = (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    // The columns named decide what is read: an index built with others is
    // not this one.
    std::string named = "title=" + columns.title;
    for (std::size_t i = 0; i < columns.issns.size(); ++i)
        named += ";issn=" + columns.issns[i];
    const std::vector<std::string> places = indexPlaces(path);
    for (std::size_t i = 0; i < places.size(); ++i) {
        std::string damage;
        if (openExisting(places[i], size, modified, named, &damage))
            return true;
        if (!damage.empty() && m_damaged.empty())
            m_damaged = "'" + places[i] + "' (" + damage + ")";
    }
    std::string buildError;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0)
            makeFolderOf(places[i]);
        buildError.clear();
        if (build(places[i], size, modified, named, &buildError))
            return true;
        // A source that cannot be read is the same wherever the index goes.
        if (buildError.compare(0, 7, "source:") == 0) {
            *error = buildError.substr(8);
            return false;
        }
    }
    *error = "cannot write its index (" + buildError + ")";
    return false;
}

bool TitleIndex::openExisting(const std::string &place, long long size, long long modified,
    const std::string &columns, std::string *damage)
{
    if (::access(place.c_str(), F_OK) != 0)
        return false;
    sqlite3 *db = 0;
    if (sqlite3_open_v2(place.c_str(), &db, SQLITE_OPEN_READONLY, 0) != SQLITE_OK) {
        *damage = sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    bool found = false;
    const std::string format = metaValue(db, "format", &found);
    if (!found || format != indexFormat) {
        const int code = sqlite3_errcode(db);
        *damage = code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? std::string(sqlite3_errmsg(db))
            : found                                               ? "written by another version"
                    : "not an index this program finished writing";
        sqlite3_close(db);
        return false;
    }
    bool sizeFound, modifiedFound, columnsFound;
    const bool same = metaValue(db, "source size", &sizeFound) == std::to_string(size)
        && metaValue(db, "source modified", &modifiedFound) == std::to_string(modified)
        && metaValue(db, "columns", &columnsFound) == columns;
    if (!same) {
        sqlite3_close(db); // of another state of the source: built again, not damaged
        return false;
    }
    m_db = db;
    m_summary.format = metaValue(db, "source format", &found);
    m_summary.entries = std::strtoull(metaValue(db, "entries", &found).c_str(), 0, 10);
    m_summary.untitled = std::strtoull(metaValue(db, "untitled", &found).c_str(), 0, 10);
    m_summary.windows1252 = std::strtoull(metaValue(db, "windows-1252", &found).c_str(), 0, 10);
    if (!prepare()) {
        *damage = sqlite3_errmsg(db);
        sqlite3_close(db);
        m_db = 0;
        return false;
    }
    m_indexPath = place;
    return true;
}

bool TitleIndex::build(const std::string &place, long long size, long long modified,
    const std::string &columns, std::string *error)
{
    std::string name = place + ".XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    ::close(fd);
    const std::string temporary = name;
    sqlite3 *db = 0;
    bool ok
        = sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, 0)
            == SQLITE_OK
        && sqlite3_exec(db,
               // No journal: a build that fails is a temporary file
               // removed, never one renamed into place. The caches are
               // bounded, so that a build's memory is the same for any
               // length of list.
               "PRAGMA page_size=16384; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
               " PRAGMA cache_size=-8192; PRAGMA temp_store=FILE;"
               " PRAGMA temp.journal_mode=OFF; PRAGMA temp.cache_size=-2048; BEGIN;",
               0, 0, 0)
            == SQLITE_OK
        && sqlite3_exec(db, schema, 0, 0, 0) == SQLITE_OK;
    bool sourceRead = true;
    if (ok) {
        RowWriter writer(db);
        ok = writer.prepare();
        TitleSourceSummary summary;
        std::string readError;
        if (ok)
            ok = writeSource(m_source, m_columns, &writer, &summary, &sourceRead, &readError);
        if (!sourceRead)
            *error = "source: " + readError;
        m_summary = summary;
    }
    if (ok) {
        const std::string meta[][2] = { { "source size", std::to_string(size) },
            { "source modified", std::to_string(modified) }, { "columns", columns },
            { "source format", m_summary.format }, { "entries", std::to_string(m_summary.entries) },
            { "untitled", std::to_string(m_summary.untitled) },
            { "windows-1252", std::to_string(m_summary.windows1252) },
            // Written last: an index without it was not finished.
            { "format", indexFormat } };
        sqlite3_stmt *insert = 0;
        ok = sqlite3_exec(db, sortedRows().c_str(), 0, 0, 0) == SQLITE_OK
            && sqlite3_prepare_v2(db, "INSERT INTO meta VALUES(?, ?)", -1, &insert, 0) == SQLITE_OK;
        for (std::size_t i = 0; ok && i < sizeof meta / sizeof meta[0]; ++i) {
            bindText(insert, 1, meta[i][0]);
            bindText(insert, 2, meta[i][1]);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        ok = ok && sqlite3_exec(db, "COMMIT;", 0, 0, 0) == SQLITE_OK;
    }
    if (!ok && sourceRead && error->empty())
        *error = db ? sqlite3_errmsg(db) : "cannot open SQLite";
    sqlite3_close(db);
    if (!ok || ::rename(temporary.c_str(), place.c_str()) != 0) {
        if (ok)
            *error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (sqlite3_open_v2(place.c_str(), &m_db, SQLITE_OPEN_READONLY, 0) != SQLITE_OK || !prepare()) {
        *error = sqlite3_errmsg(m_db);
        return false;
    }
    m_indexPath = place;
    m_built = true;
    return true;
}

bool TitleIndex::prepare()
{
    // The index is only read, and replaced by a rename, never written in
    // place: its shared lock is taken once and kept, rather than taken and
    // given back (and the file's state asked again) at every query; its
    // pages stay in a cache of 64 MiB.
    if (sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-65536;", 0, 0, 0)
        != SQLITE_OK)
        return false;
    const auto make = [this](const char *sql, sqlite3_stmt **statement) {
        return sqlite3_prepare_v2(m_db, sql, -1, statement, 0) == SQLITE_OK;
    };
    return make("SELECT serial, kind FROM titlekey WHERE key = ?", &m_keyHits)
        && make("SELECT n FROM wordcount WHERE word = ?", &m_wordCount)
        && make("SELECT serial FROM word WHERE word = ? LIMIT ?", &m_wordSerials)
        && make("SELECT key FROM serial WHERE id = ?", &m_serialKey)
        && make((std::string(serialColumns) + " WHERE id = ?").c_str(), &m_serial)
        && make(serialColumns, &m_serials);
}

std::vector<KeyHit> TitleIndex::keyHits(const std::string &key) const
{
    std::vector<KeyHit> hits;
    bindText(m_keyHits, 1, key);
    while (sqlite3_step(m_keyHits) == SQLITE_ROW) {
        const KeyHit hit
            = { sqlite3_column_int64(m_keyHits, 0), KeyKind(sqlite3_column_int(m_keyHits, 1)) };
        hits.push_back(hit);
    }
    sqlite3_reset(m_keyHits);
    return hits;
}

long long TitleIndex::wordCount(const std::string &word) const
{
    bindText(m_wordCount, 1, word);
    const long long count
        = sqlite3_step(m_wordCount) == SQLITE_ROW ? sqlite3_column_int64(m_wordCount, 0) : 0;
    sqlite3_reset(m_wordCount);
    return count;
}

std::vector<long long> TitleIndex::serialsWithWord(const std::string &word, int limit) const
{
    std::vector<long long> serials;
    bindText(m_wordSerials, 1, word);
    sqlite3_bind_int(m_wordSerials, 2, limit);
    while (sqlite3_step(m_wordSerials) == SQLITE_ROW)
        serials.push_back(sqlite3_column_int64(m_wordSerials, 0));
    sqlite3_reset(m_wordSerials);
    return serials;
}

std::string TitleIndex::serialKey(long long id) const
{
    sqlite3_bind_int64(m_serialKey, 1, id);
    const std::string key
        = sqlite3_step(m_serialKey) == SQLITE_ROW ? columnString(m_serialKey, 0) : std::string();
    sqlite3_reset(m_serialKey);
    return key;
}

bool TitleIndex::serial(long long id, TitleSerial *serial) const
{
    sqlite3_bind_int64(m_serial, 1, id);
    const bool found = sqlite3_step(m_serial) == SQLITE_ROW;
    if (found)
        readSerial(m_serial, serial);
    sqlite3_reset(m_serial);
    return found;
}

bool TitleIndex::eachSerial(const std::function<void(const TitleSerial &)> &each) const
{
    TitleSerial serial;
    int step;
    while ((step = sqlite3_step(m_serials)) == SQLITE_ROW) {
        readSerial(m_serials, &serial);
        each(serial);
    }
    sqlite3_reset(m_serials);
    return step == SQLITE_DONE;
}

bool TitleIndex::reopen(const TitleIndex &opened, std::string *error)
{
    m_source = opened.m_source;
    m_columns = opened.m_columns;
    m_summary = opened.m_summary;
    if (sqlite3_open_v2(opened.m_indexPath.c_str(), &m_db, SQLITE_OPEN_READONLY, 0) != SQLITE_OK
        || !prepare()) {
        *error = sqlite3_errmsg(m_db);
        return false;
    }
    m_indexPath = opened.m_indexPath;
    return true;
}

std::string sourceSaid(const std::string &path, const TitleIndex &index)
{
    const TitleSourceSummary &summary = index.summary();
    std::string said = "title list '" + path + "' (" + summary.format
        + "): " + std::to_string(summary.entries) + (summary.entries == 1 ? " serial" : " serials")
        + (index.built() ? " (its index written to '" : " (read from its index '")
        + index.indexPath() + "')";
    if (summary.untitled)
        said += "; " + std::to_string(summary.untitled) + " without a title passed over";
    if (summary.windows1252)
        said += "; " + std::to_string(summary.windows1252)
            + (summary.windows1252 == 1 ? " row" : " rows") + " not UTF-8, read as Windows-1252";
    if (!index.damaged().empty())
        said += "; the damaged index " + index.damaged() + " built again";
    return said;
}
