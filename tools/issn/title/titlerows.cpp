/*
 * Turns one title entry into the rows an index stores for a serial: its ISSN texts and digits,
 * display fields, lookup keys and words. The keys and words of the title and its variants are
 * gathered first; the words are then made unique and passed through a tally that lasts from entry
 * to entry. Making the same entry twice therefore counts its words twice.
 */
#include "title/titlerows.h"

#include <algorithm>

namespace {

// Splits at semicolon, comma or bar; pieces that yield no digits are dropped, and repeats keep
// their first place.
void addDigits(const std::string &written, std::vector<std::string> *digits)
{
    std::size_t begin = 0;
    while (begin < written.size()) {
        std::size_t end = written.find_first_of(";,|", begin);
        if (end == std::string::npos)
            end = written.size();
        const std::string one = issnDigits(written.substr(begin, end - begin));
        if (!one.empty() && std::find(digits->begin(), digits->end(), one) == digits->end())
            digits->push_back(one);
        begin = end + 1;
    }
}

} // namespace

void RowMaker::make(const TitleEntry &entry, SerialRows *rows)
{
    std::vector<std::string> digits;
    const std::string *const written[] = { &entry.print, &entry.online, &entry.link };
    for (std::size_t i = 0; i < 3; ++i)
        addDigits(*written[i], &digits);
    rows->print = entry.print;
    rows->online = entry.online;
    rows->variants.clear();
    for (std::size_t i = 0; i < entry.variants.size(); ++i) {
        std::string variant = entry.variants[i];
        // \x1f ends each variant in the joined text, so one inside a variant would split it in
        // two.
        std::replace(variant.begin(), variant.end(), '\x1f', ' ');
        rows->variants += variant + '\x1f';
    }
    // Print "A" and online "B" give "A; B"; the link ISSN goes only into the digits.
    rows->issns = entry.print;
    if (!entry.online.empty())
        rows->issns += (rows->issns.empty() ? "" : "; ") + entry.online;
    rows->digits.clear();
    for (std::size_t i = 0; i < digits.size(); ++i)
        rows->digits += (i ? " " : "") + digits[i];
    const TitleKey key = titleKey(entry.title, entry.skip);
    rows->title = entry.title;
    rows->key = key.full;
    rows->publisher = entry.publisher;
    rows->publisherKey = publisherKey(entry.publisher);
    rows->firstYear = entry.firstYear;
    rows->lastYear = entry.lastYear;
    rows->relation = entry.relation;
    rows->where = entry.where;
    rows->keys.clear();
    m_words.clear();
    addKeys(key, rows);
    // A nonfiling count that is wrong would hide the title as written.
    if (entry.skip > 0)
        addKeys(titleKey(entry.title), rows);
    // A variant's full key is of kind Title too, so the matcher scores a hit on it as the same
    // title.
    for (std::size_t i = 0; i < entry.variants.size(); ++i)
        addKeys(titleKey(entry.variants[i]), rows);
    // Without this, a word in both title and variant would be tallied twice for one serial.
    std::sort(m_words.begin(), m_words.end());
    m_words.erase(std::unique(m_words.begin(), m_words.end()), m_words.end());
    rows->words.clear();
    for (std::size_t i = 0; i < m_words.size(); ++i)
        if (writesWord(m_words[i]))
            rows->words.push_back(m_words[i]);
}

void RowMaker::addKeys(const TitleKey &key, SerialRows *rows)
{
    if (key.full.empty())
        return;
    addKey(key.full, KeyKind::Title, rows);
    if (key.main != key.full)
        addKey(key.main, KeyKind::MainTitle, rows);
    if (key.latin != key.full && !key.latin.empty())
        addKey(key.latin, KeyKind::Latin, rows);
    m_words.insert(m_words.end(), key.words.begin(), key.words.end());
}

// The same text may stay under two kinds; only an equal pair is dropped.
void RowMaker::addKey(const std::string &text, KeyKind kind, SerialRows *rows)
{
    const std::pair<std::string, KeyKind> made(text, kind);
    if (std::find(rows->keys.begin(), rows->keys.end(), made) == rows->keys.end())
        rows->keys.push_back(made);
}

// Whether the word is written with this serial: until more than
// TitleIndex::mostPosted serials are known to carry it (its serials are
// not kept then), and only counted after.
bool RowMaker::writesWord(const std::string &word)
{
    Tally::iterator seen = m_tally.find(word);
    if (seen == m_tally.end() && m_tally.size() < talliedWords)
        seen = m_tally.insert(std::make_pair(word, Count())).first;
    // The tally is full: a word it has no place for is written every time and not counted.
    if (seen == m_tally.end())
        return true;
    // Tested before the increment, so with a limit of 2 three serials get the word and the fourth
    // is only counted.
    if (seen->second.written > TitleIndex::mostPosted) {
        ++seen->second.counted;
        return false;
    }
    ++seen->second.written;
    return true;
}
