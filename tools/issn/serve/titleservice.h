// The serial type's answers, from the title lists issn serve was started
// with: their indexes read or built once, at start-up, as issn title reads
// or builds them. A connection to an index (and its prepared statements)
// serves one thread at a time, so each source is opened by a few readers,
// and a request borrows one reader of every source for as long as it asks,
// waiting while all are lent.
//
// A serial's id is its first ISSN as the source gives it (the print ISSN,
// else the online one, else the ISSN-L it names), written NNNN-NNNC: the
// same id for the same serial in every list and on every start, and an id
// an ISSN cell's candidate shares. A serial without an ISSN of that shape
// is "serial:S:N", the Nth serial of the Sth list, an id only while the
// lists are the same.
#ifndef ISSN_TOOL_TITLESERVICE_H
#define ISSN_TOOL_TITLESERVICE_H

#include "answer/answers.h"
#include "serve/serialtitles.h"
#include "title/titlematcher.h"

#include <dadvalidatorplugin.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

class TitleService : public SerialTitles
{
public:
    // The readers of each source: as many title requests are answered at
    // once, the others wait for one. Each holds its own page cache.
    static const std::size_t readerCount = 4;

    TitleService(const DADValidatorPlugin &validator, const OutputSettings &output)
        : m_validator(validator)
        , m_output(output)
    {
    }
    // Every source read or its index built, then opened by each reader, and
    // its serials listed by id; a line for the log about each in *said.
    // False, with *error naming the source, where one cannot be used.
    bool load(const std::vector<std::string> &paths, const TitleColumns &columns,
        std::vector<std::string> *said, std::string *error);

    nlohmann::json candidates(const SerialQuery &query, std::size_t limit) const override;
    bool card(const std::string &id, std::string *html) const override;
    nlohmann::json properties() const override;
    bool values(
        const std::string &id, const std::string &property, nlohmann::json *values) const override;

private:
    struct Reader
    {
        std::vector<std::unique_ptr<TitleIndex>> indexes; // one for each source
        std::unique_ptr<TitleMatcher> matcher;
    };
    class Borrowed;
    // A serial of a source: the source's position and the serial's id in
    // its index.
    struct Place
    {
        std::size_t source;
        long long serial;
    };
    struct Entry
    {
        Place place;
        TitleSerial serial;
    };

    bool listSerials(std::string *error);
    std::string idOf(std::size_t source, const TitleSerial &serial) const;
    // The serials of an id: those whose id it is first, then those that
    // carry it as another of their ISSNs, then (with the register's table)
    // those of the other ISSNs of its ISSN-L.
    std::vector<Entry> entriesOf(const std::string &id) const;
    // The serials that carry the ISSN of these eight characters added to
    // *places, those not there already.
    void addPlaces(const std::string &digits, std::vector<Place> *places) const;
    std::string linkOf(const TitleSerial &serial) const;
    std::string sourceName(std::size_t source) const;

    const DADValidatorPlugin &m_validator;
    OutputSettings m_output;
    std::vector<std::unique_ptr<Reader>> m_readers;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_returned;
    mutable std::vector<Reader *> m_idle;
    // Each ISSN's eight characters: the serials that carry it, those whose
    // id it is first.
    std::unordered_map<std::string, std::vector<Place>> m_byIssn;
};

#endif // ISSN_TOOL_TITLESERVICE_H
