// The index of one title source, kept in SQLite: the serials as the
// source names them, and B-tree tables of their normalised title keys and
// of their words (how many serials carry each, and which, for the words
// few serials carry): every candidate comes from a key looked up or from a
// title's rarest words, each a B-tree range, so no full-text index (FTS5)
// is kept. It is built the first time the
// source is used, beside it (SOURCE.titleindex)
// or, where that folder cannot be written, in $XDG_CACHE_HOME/issn/:
// written whole under a name of its own and renamed into place, so that
// no reader sees half of one. It is built again when the source's size or
// time of change is not what the index was built from, and when it is
// damaged (not a database, or not one this program finished writing).
#ifndef ISSN_TOOL_TITLEINDEX_H
#define ISSN_TOOL_TITLEINDEX_H

#include "title/titlesource.h"

#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One serial of the source.
struct TitleSerial
{
    long long id = 0;
    std::string title; // as the source writes it
    std::string key; // titleKey(title).full
    std::string issns; // as written, print first, then online, apart by "; "
    std::string print; // as written
    std::string online;
    std::vector<std::string> variants; // its other titles as written (MARC's 246, ...)
    std::vector<std::string> digits; // each ISSN's eight characters, the ISSN-L's too
    std::string publisher;
    std::string publisherKey;
    int firstYear = 0;
    int lastYear = 0;
    std::string relation; // "earlier title of ...", or empty
    std::string where; // "line 12", "record 3"
};

// How a key of the index names its serial.
enum class KeyKind {
    Title = 0, // a title the serial carries (its own, key, abbreviated or varying)
    MainTitle = 1, // that title without its subtitle, where it has one
    Latin = 2 // that title transliterated to Latin, where it is in another script
};

struct KeyHit
{
    long long serial;
    KeyKind kind;
};

class TitleIndex
{
public:
    TitleIndex() = default;
    TitleIndex(const TitleIndex &) = delete;
    TitleIndex &operator=(const TitleIndex &) = delete;
    ~TitleIndex();

    // The index of the source at path, read or built. False, with *error,
    // when the source cannot be read, or no index can be written anywhere.
    bool open(const std::string &path, const TitleColumns &columns, std::string *error);

    std::vector<KeyHit> keyHits(const std::string &key) const;
    // The most serials a word is read for: the serials of a word that
    // more carry are not kept, only how many they are (a word as common
    // as that tells no serial apart).
    static const int mostPosted = 200;
    // How many serials carry the word (0 for none).
    long long wordCount(const std::string &word) const;
    // The serials that carry the word, in the order of the source, at most
    // limit of them; none where more than mostPosted carry it.
    std::vector<long long> serialsWithWord(const std::string &word, int limit) const;
    // The key of the serial's title (titleKey().full), empty for none.
    std::string serialKey(long long id) const;
    bool serial(long long id, TitleSerial *serial) const;
    // Each serial in the order of the source; false where the index could
    // not be read to its end.
    bool eachSerial(const std::function<void(const TitleSerial &)> &each) const;

    // A second reader of the index another opened, for another thread (a
    // connection and its prepared statements serve one thread at a time):
    // its file opened again as it is, not checked against the source nor
    // built. False, with *error, where it cannot be opened.
    bool reopen(const TitleIndex &opened, std::string *error);

    const std::string &source() const { return m_source; }
    const std::string &indexPath() const { return m_indexPath; }
    bool built() const { return m_built; } // on this run (else read)
    // An index found damaged and built again: its name and what is wrong.
    const std::string &damaged() const { return m_damaged; }
    const TitleSourceSummary &summary() const { return m_summary; }

private:
    bool openExisting(const std::string &place, long long size, long long modified,
        const std::string &columns, std::string *damage);
    bool build(const std::string &place, long long size, long long modified,
        const std::string &columns, std::string *error);
    bool prepare();

    sqlite3 *m_db = 0;
    sqlite3_stmt *m_keyHits = 0;
    sqlite3_stmt *m_wordCount = 0;
    sqlite3_stmt *m_wordSerials = 0;
    sqlite3_stmt *m_serial = 0;
    sqlite3_stmt *m_serialKey = 0;
    sqlite3_stmt *m_serials = 0;
    std::string m_source;
    TitleColumns m_columns;
    std::string m_indexPath;
    bool m_built = false;
    std::string m_damaged;
    TitleSourceSummary m_summary;
};

// What is said of the source at path once its index is open: what it is,
// its serials, whether its index was written or read, and what was passed
// over or built again.
std::string sourceSaid(const std::string &path, const TitleIndex &index);

#endif // ISSN_TOOL_TITLEINDEX_H
