#include "title/titlematcher.h"
#include "title/titlekey.h"

#include "answer/issnltable.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// What a record's property says of a serial.
enum class Fit { Unknown, Yes, No };

struct Found
{
    std::size_t source;
    long long id;
    int score;
    std::string basis;
    bool same;
};

// A word carried by more serials than this brings no candidates: it is
// too common ("journal", "of") to tell titles apart, and reading its
// serials would take the time of many queries.
const long long commonWord = TitleIndex::mostPosted;
// The rarest words of a text that bring candidates, and how many of the
// serials they bring are compared with it.
const std::size_t rareWords = 3;
const std::size_t comparedSerials = 30;

// keySimilarity(), or 0 at once where the lengths alone keep it under the
// least score of a candidate.
int alike(const std::string &a, const std::string &b)
{
    const std::size_t longest = std::max(a.size(), b.size());
    const std::size_t shortest = std::min(a.size(), b.size());
    if ((longest - shortest) * 100 > longest * std::size_t(100 - TitleMatcher::leastScore))
        return 0;
    return keySimilarity(a, b);
}

// Whether a key shares at least half the words of the two (Dice's
// coefficient): a title that shares fewer is no other form of this one, and
// is not compared letter by letter.
bool sharesWords(const std::vector<std::string> &words, const std::string &key)
{
    std::size_t keyWords = 0;
    std::size_t shared = 0;
    std::size_t begin = 0;
    while (begin <= key.size()) {
        std::size_t end = key.find(' ', begin);
        if (end == std::string::npos)
            end = key.size();
        ++keyWords;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i].size() == end - begin && key.compare(begin, end - begin, words[i]) == 0) {
                ++shared;
                break;
            }
        }
        begin = end + 1;
    }
    return 4 * shared >= words.size() + keyWords;
}

class Search
{
public:
    Search(const std::vector<const TitleIndex *> &sources, const TitleKey &key)
        : m_sources(sources)
        , m_key(key)
    {
    }

    std::vector<Found> run()
    {
        for (std::size_t s = 0; s < m_sources.size(); ++s) {
            const TitleIndex &index = *m_sources[s];
            const std::vector<KeyHit> hits = index.keyHits(m_key.full);
            for (std::size_t i = 0; i < hits.size(); ++i) {
                if (hits[i].kind == KeyKind::Title)
                    add(s, hits[i].serial, 100, "the same title", true);
                else if (hits[i].kind == KeyKind::MainTitle)
                    add(s, hits[i].serial, 90, "the source's title has a subtitle the text lacks");
                else
                    add(s, hits[i].serial, 95, "the same title in Latin letters");
            }
            if (m_key.main != m_key.full) {
                const std::vector<KeyHit> mainHits = index.keyHits(m_key.main);
                for (std::size_t i = 0; i < mainHits.size(); ++i)
                    if (mainHits[i].kind == KeyKind::Title)
                        add(s, mainHits[i].serial, 90,
                            "the text has a subtitle the source's title lacks");
            }
            if (m_key.latin != m_key.full) {
                const std::vector<KeyHit> latinHits = index.keyHits(m_key.latin);
                for (std::size_t i = 0; i < latinHits.size(); ++i)
                    if (latinHits[i].kind != KeyKind::MainTitle)
                        add(s, latinHits[i].serial, 95, "the same title in Latin letters");
            }
            addAlike(s, index);
        }
        return m_found;
    }

    // The serials found so far, and each loaded.
    std::map<std::pair<std::size_t, long long>, TitleSerial> serials;

private:
    void add(
        std::size_t source, long long id, int score, const std::string &basis, bool same = false)
    {
        for (std::size_t i = 0; i < m_found.size(); ++i) {
            Found &found = m_found[i];
            if (found.source == source && found.id == id) {
                if (score > found.score) {
                    found.score = score;
                    found.basis = basis;
                    found.same = same;
                }
                return;
            }
        }
        const Found found = { source, id, score, basis, same };
        m_found.push_back(found);
    }

    // Serials whose titles share the text's rarest words, those alike
    // enough kept.
    void addAlike(std::size_t source, const TitleIndex &index)
    {
        std::vector<std::pair<long long, std::string>> counted;
        std::vector<std::string> words = m_key.words;
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        for (std::size_t i = 0; i < words.size(); ++i) {
            const long long count = index.wordCount(words[i]);
            if (count > 0 && count <= commonWord)
                counted.push_back(std::make_pair(count, words[i]));
        }
        std::sort(counted.begin(), counted.end());
        // Each serial with how many of the rare words it shares; the keys
        // of those that share the most read and compared.
        std::map<long long, int> shared;
        for (std::size_t i = 0; i < counted.size() && i < rareWords; ++i) {
            const std::vector<long long> ids
                = index.serialsWithWord(counted[i].second, int(commonWord));
            for (std::size_t j = 0; j < ids.size(); ++j)
                ++shared[ids[j]];
        }
        std::vector<std::pair<int, long long>> byShared;
        for (std::map<long long, int>::const_iterator it = shared.begin(); it != shared.end(); ++it)
            byShared.push_back(std::make_pair(-it->second, it->first));
        std::sort(byShared.begin(), byShared.end());
        for (std::size_t i = 0; i < byShared.size() && i < comparedSerials; ++i) {
            const long long id = byShared[i].second;
            const std::string key = index.serialKey(id);
            if (!sharesWords(m_key.words, key))
                continue;
            const int score = std::min(99,
                std::max(alike(m_key.full, key),
                    m_key.latin == m_key.full ? 0 : alike(m_key.latin, key)));
            if (score < TitleMatcher::leastScore)
                continue;
            TitleSerial serial;
            if (!index.serial(id, &serial))
                continue;
            serials[std::make_pair(source, id)] = serial;
            add(source, id, score, "a title alike, not the same");
        }
    }

    const std::vector<const TitleIndex *> &m_sources;
    const TitleKey &m_key;
    std::vector<Found> m_found;
};

// What a serial's ISSNs are told by: their ISSN-L where the register's
// table names one, else their eight characters.
std::vector<std::string> identities(const TitleSerial &serial, const IssnLTable *table)
{
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < serial.digits.size(); ++i) {
        const std::string &digits = serial.digits[i];
        ids.push_back(digits);
        if (table) {
            const int link = table->linkOf(std::atoi(digits.substr(0, 7).c_str()));
            if (link >= 0)
                ids.push_back("L" + std::to_string(link));
        }
    }
    return ids;
}

bool shareAny(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::find(b.begin(), b.end(), a[i]) != b.end())
            return true;
    return false;
}

// One serial of the sources: the found entries whose ISSNs are one.
struct Group
{
    std::vector<std::size_t> members; // into the found list
    std::vector<std::string> ids;
    TitleCandidate best;
    Fit issn = Fit::Unknown;
    Fit publisher = Fit::Unknown;
    Fit year = Fit::Unknown;
    bool fits() const { return issn != Fit::No && publisher != Fit::No && year != Fit::No; }
    bool toldApart() const
    {
        return fits() && (issn == Fit::Yes || publisher == Fit::Yes || year == Fit::Yes);
    }
};

Fit combine(Fit so, bool yes)
{
    return yes ? Fit::Yes : so == Fit::Yes ? Fit::Yes : Fit::No;
}

void judge(Group *group, const TitleSerial &serial, const TitleQuery &query,
    const std::vector<std::string> &queryIds)
{
    if (!queryIds.empty() && !serial.digits.empty())
        group->issn = combine(group->issn, shareAny(queryIds, group->ids));
    const std::string publisher = publisherKey(query.publisher);
    if (!publisher.empty() && !serial.publisherKey.empty())
        group->publisher = combine(group->publisher,
            serial.publisherKey.find(publisher) != std::string::npos
                || publisher.find(serial.publisherKey) != std::string::npos);
    if (query.year && (serial.firstYear || serial.lastYear))
        group->year = combine(group->year,
            (!serial.firstYear || serial.firstYear <= query.year)
                && (!serial.lastYear || query.year <= serial.lastYear));
}

std::string against(const Group &group)
{
    std::string what;
    const auto say = [&what](const char *property) {
        what += (what.empty() ? "" : ", ") + std::string(property);
    };
    if (group.issn == Fit::No)
        say("ISSN");
    if (group.publisher == Fit::No)
        say("publisher");
    if (group.year == Fit::No)
        say("year");
    return what;
}

std::string toldBy(const Group &group)
{
    return group.issn == Fit::Yes ? "ISSN" : group.publisher == Fit::Yes ? "publisher" : "year";
}

} // namespace

const char *titleOutcomeWord(TitleOutcome outcome)
{
    return outcome == TitleOutcome::Match     ? "match"
        : outcome == TitleOutcome::Candidates ? "candidates"
                                              : "none";
}

namespace {

// Entries whose ISSNs are one serial's (directly or through another
// entry) are one group.
std::vector<Group> groupsOf(const std::vector<TitleSerial> &serials, const IssnLTable *table)
{
    std::vector<Group> groups;
    for (std::size_t i = 0; i < serials.size(); ++i) {
        const std::vector<std::string> ids = identities(serials[i], table);
        std::size_t into = groups.size();
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (!shareAny(ids, groups[g].ids))
                continue;
            if (into == groups.size()) {
                into = g;
                continue;
            }
            // A second group it joins: the two are one.
            Group &kept = groups[into];
            kept.members.insert(
                kept.members.end(), groups[g].members.begin(), groups[g].members.end());
            kept.ids.insert(kept.ids.end(), groups[g].ids.begin(), groups[g].ids.end());
            groups.erase(groups.begin() + std::ptrdiff_t(g));
            --g;
        }
        if (into == groups.size())
            groups.push_back(Group());
        groups[into].members.push_back(i);
        groups[into].ids.insert(groups[into].ids.end(), ids.begin(), ids.end());
    }
    return groups;
}

// The identities of the ISSNs the record gives beside its title.
std::vector<std::string> queryIdentities(const TitleQuery &query, const IssnLTable *table)
{
    std::vector<std::string> queryIds;
    for (std::size_t i = 0; i < query.issns.size(); ++i) {
        TitleSerial asked;
        asked.digits.push_back(query.issns[i]);
        const std::vector<std::string> ids = identities(asked, table);
        queryIds.insert(queryIds.end(), ids.begin(), ids.end());
    }
    return queryIds;
}

// Which group carries the title itself, as the sources write it: the one
// group that does and fits the record, or the one the record's properties
// tell apart from the others; groups.size() for none, with why.
std::size_t matchedGroup(
    const std::vector<Group> &groups, const std::vector<std::size_t> &same, std::string *reason)
{
    if (same.size() == 1 && groups[same[0]].fits()) {
        *reason = "the same title as the source's, one serial of the sources carries it";
        return same[0];
    }
    if (same.size() == 1) {
        *reason = "the same title as the source's, but the record's " + against(groups[same[0]])
            + " is not this serial's";
        return groups.size();
    }
    if (same.empty())
        return groups.size();
    std::vector<std::size_t> told;
    for (std::size_t i = 0; i < same.size(); ++i)
        if (groups[same[i]].toldApart())
            told.push_back(same[i]);
    if (told.size() == 1) {
        *reason = std::to_string(same.size())
            + " serials of the sources carry this title; the record's " + toldBy(groups[told[0]])
            + " names one";
        return told[0];
    }
    *reason = std::to_string(same.size())
        + " serials of the sources carry this title; nothing in the record tells them apart";
    return groups.size();
}

// The groups in the order they are offered: the match first, then those
// the record fits, those it tells apart, the best scores.
std::vector<std::size_t> rankedGroups(const std::vector<Group> &groups, std::size_t matched)
{
    std::vector<std::size_t> order;
    for (std::size_t g = 0; g < groups.size(); ++g)
        order.push_back(g);
    std::stable_sort(order.begin(), order.end(), [&groups, matched](std::size_t a, std::size_t b) {
        if ((a == matched) != (b == matched))
            return a == matched;
        if (groups[a].fits() != groups[b].fits())
            return groups[a].fits();
        if (groups[a].toldApart() != groups[b].toldApart())
            return groups[a].toldApart();
        return groups[a].best.score > groups[b].best.score;
    });
    return order;
}

// The serials of what the search found, from what it read already or
// from their sources.
std::vector<TitleSerial> serialsFound(
    const std::vector<const TitleIndex *> &sources, Search &search, const std::vector<Found> &found)
{
    std::vector<TitleSerial> serials(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::pair<std::size_t, long long> at(found[i].source, found[i].id);
        if (search.serials.count(at))
            serials[i] = search.serials[at];
        else
            sources[found[i].source]->serial(found[i].id, &serials[i]);
    }
    return serials;
}

// Each group judged against the record, its best entry its candidate; the
// groups whose best entry carries the title itself.
std::vector<std::size_t> judgeGroups(std::vector<Group> *groups, const std::vector<Found> &found,
    const std::vector<TitleSerial> &serials, const TitleQuery &query,
    const std::vector<const TitleIndex *> &sources, const IssnLTable *table)
{
    const std::vector<std::string> queryIds = queryIdentities(query, table);
    std::vector<std::size_t> same;
    for (std::size_t g = 0; g < groups->size(); ++g) {
        Group &group = (*groups)[g];
        std::size_t best = group.members[0];
        for (std::size_t m = 0; m < group.members.size(); ++m) {
            const std::size_t i = group.members[m];
            if (found[i].score > found[best].score)
                best = i;
            judge(&group, serials[i], query, queryIds);
        }
        group.best.serial = serials[best];
        group.best.source = sources[found[best].source];
        group.best.score = found[best].score;
        group.best.basis = found[best].basis;
        group.best.sameTitle = found[best].same;
        group.best.fitsRecord = group.fits();
        if (group.best.sameTitle)
            same.push_back(g);
    }
    return same;
}

} // namespace

TitleAnswer TitleMatcher::match(const TitleQuery &query) const
{
    TitleAnswer answer;
    const TitleKey key = titleKey(query.title);
    if (key.full.empty()) {
        answer.reason = "no words to look for";
        return answer;
    }
    Search search(m_sources, key);
    const std::vector<Found> found = search.run();
    const std::vector<TitleSerial> serials = serialsFound(m_sources, search, found);
    std::vector<Group> groups = groupsOf(serials, m_table);
    const std::vector<std::size_t> same
        = judgeGroups(&groups, found, serials, query, m_sources, m_table);
    const std::size_t matched = matchedGroup(groups, same, &answer.reason);
    const std::vector<std::size_t> order = rankedGroups(groups, matched);
    for (std::size_t i = 0; i < order.size() && i < listed; ++i)
        answer.candidates.push_back(groups[order[i]].best);
    if (matched < groups.size())
        answer.outcome = TitleOutcome::Match;
    else if (!answer.candidates.empty())
        answer.outcome = TitleOutcome::Candidates;
    if (answer.outcome == TitleOutcome::Candidates && answer.reason.empty())
        answer.reason = answer.candidates[0].basis;
    if (answer.outcome == TitleOutcome::None)
        answer.reason = "no title of the sources is like it";
    return answer;
}
