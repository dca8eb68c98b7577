// The rows a serial of a title source is written as in its index: its
// title's keys and words made (ICU's part, the most of a build's work)
// apart from the SQLite that writes them, so that a build makes one
// serial's rows while the rows made before are written.
#ifndef ISSN_TOOL_TITLEROWS_H
#define ISSN_TOOL_TITLEROWS_H

#include "title/titleindex.h"
#include "title/titlekey.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct SerialRows
{
    std::string title; // as the source writes it
    std::string key; // titleKey(title).full
    std::string issns; // as written, print first, then online, apart by "; "
    std::string print; // as written
    std::string online;
    std::string digits; // each ISSN's eight characters, apart by a space
    // The other titles it carries as written, each ended by 0x1F.
    std::string variants;
    std::string publisher;
    std::string publisherKey;
    int firstYear = 0;
    int lastYear = 0;
    std::string relation;
    std::string where;
    std::vector<std::pair<std::string, KeyKind>> keys; // each once
    // Its words to be written with it, each once: not those already known
    // to be carried by more than TitleIndex::mostPosted serials, which are
    // counted instead (RowMaker::counted()).
    std::vector<std::string> words;
};

class RowMaker
{
public:
    // The rows of the source's next serial.
    void make(const TitleEntry &entry, SerialRows *rows);

    // The serials of a common word counted but not written in words.
    struct Count
    {
        long long written = 0;
        long long counted = 0;
    };
    typedef std::unordered_map<std::string, Count> Tally;
    const Tally &tally() const { return m_tally; }

private:
    void addKeys(const TitleKey &key, SerialRows *rows);
    void addKey(const std::string &text, KeyKind kind, SerialRows *rows);
    bool writesWord(const std::string &word);

    std::vector<std::string> m_words; // of the serial being made
    // The words tallied are the first ones met, at most talliedWords of
    // them, so that a build's memory does not grow with the list: a list's
    // common words are met early, and a word not tallied is written as any
    // other.
    static const std::size_t talliedWords = 65536;
    Tally m_tally;
};

#endif // ISSN_TOOL_TITLEROWS_H
