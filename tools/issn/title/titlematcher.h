// Which serial of the sources a title names. A match only where the text
// is a title a serial carries, the same after the normalisations that do
// not change a serial (titlekey.h), and one serial of the sources carries
// it, or the record's other properties (an ISSN, the publisher, a year)
// tell the serials that carry it apart. Everything else is at most a
// candidate, ranked: a title without its subtitle, or with one the source
// lacks, a misspelt word, a title in another script; a title several
// serials carry. ISSNs told apart by their eight characters, and, with the
// register's table, by their ISSN-L, make the serials one: a print and an
// online edition listed apart, one journal in two packages.
#ifndef ISSN_TOOL_TITLEMATCHER_H
#define ISSN_TOOL_TITLEMATCHER_H

#include "title/titleindex.h"

#include <string>
#include <vector>

class IssnLTable;

// What is asked: a title, and what else the record says of its serial.
struct TitleQuery
{
    std::string title;
    std::vector<std::string> issns; // each an ISSN's eight characters
    std::string publisher;
    int year = 0;
};

struct TitleCandidate
{
    TitleSerial serial; // as the first source that names it gives it
    const TitleIndex *source = 0;
    int score = 0; // 100: the same title
    // Why it is a candidate: "the same title", "the title without its
    // subtitle", ...
    std::string basis;
    bool sameTitle = false;
    bool fitsRecord = true; // the record's properties do not speak against it
};

enum class TitleOutcome { Match, Candidates, None };

struct TitleAnswer
{
    TitleOutcome outcome = TitleOutcome::None;
    std::vector<TitleCandidate> candidates; // best first; the match first
    std::string reason;
};

// "match", "candidates", "none".
const char *titleOutcomeWord(TitleOutcome outcome);

class TitleMatcher
{
public:
    // The candidates listed at most.
    static const std::size_t listed = 5;
    // A candidate less alike than this (titleKey's keySimilarity) is none.
    static const int leastScore = 60;

    TitleMatcher(const std::vector<const TitleIndex *> &sources, const IssnLTable *table)
        : m_sources(sources)
        , m_table(table)
    {
    }
    TitleAnswer match(const TitleQuery &query) const;

private:
    std::vector<const TitleIndex *> m_sources;
    const IssnLTable *m_table;
};

#endif // ISSN_TOOL_TITLEMATCHER_H
