/*
 * Answers title queries and serial ids from a set of opened title lists. load() has to succeed
 * before a serial is looked up: it fills m_readers, the map m_byIssn and the pool m_idle, and
 * after it only m_idle changes, under m_mutex. candidates() borrows a reader for the match and
 * gives each result an id made by idOf(). card() and values() take an id back through entriesOf(),
 * which turns it into places, reads the serials there with a borrowed reader and returns them with
 * the best entry first. Both build their answers from those entries once the reader is back in the
 * pool.
 */
#include "serve/titleservice.h"

#include "answer/answers.h"
#include "answer/issnltable.h"
#include "io/utf8.h"
#include "serve/htmlescaped.h"
#include "title/recordissn.h"

#include <algorithm>
#include <cstdlib>

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// "12345679" becomes "1234-5679". The text must have at least four characters, since substr(4)
// throws on a shorter one; callers test for empty first.
std::string hyphenated(const std::string &digits)
{
    return digits.substr(0, 4) + "-" + digits.substr(4);
}

// A path without a slash is returned whole.
std::string fileNameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "serial:S:N" read as the Sth source's Nth serial; false for another id.
bool serialNumber(const std::string &id, std::size_t *source, long long *serial)
{
    const std::string prefix = "serial:";
    if (id.compare(0, prefix.size(), prefix) != 0)
        return false;
    // In "serial:2:17" this is the colon at 8, so first is "2" and second "17". A further colon
    // would stay in second and be refused as no digit.
    const std::size_t colon = id.find(':', prefix.size());
    if (colon == std::string::npos)
        return false;
    const std::string first = id.substr(prefix.size(), colon - prefix.size());
    const std::string second = id.substr(colon + 1);
    // At most 15 digits, so that atoll cannot overflow, and digits alone, since atoll would also
    // take a sign or leading blanks. Zero is refused because both numbers count from 1.
    const auto number = [](const std::string &text, long long *value) {
        if (text.empty() || text.size() > 15
            || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *value = std::atoll(text.c_str());
        return *value > 0;
    };
    // S is written from 1 and handed back as a position from 0: "serial:2:17" gives source 1 and
    // serial 17. N is the index's own id and is not shifted.
    long long s = 0;
    if (!number(first, &s) || !number(second, serial))
        return false;
    *source = std::size_t(s - 1);
    return true;
}

} // namespace

// A reader lent to one request: every source's index and a matcher over
// them, given back when the request is done.
class TitleService::Borrowed
{
public:
    // Sleeps until a reader is idle; the condition is tested again on each wake-up, as another
    // thread may have taken the reader first. A thread must not borrow a second reader while it
    // holds one: if every holder did so, all would wait for ever.
    explicit Borrowed(const TitleService &service)
        : m_service(service)
    {
        std::unique_lock<std::mutex> lock(service.m_mutex);
        service.m_returned.wait(lock, [&service]() { return !service.m_idle.empty(); });
        m_reader = service.m_idle.back();
        service.m_idle.pop_back();
    }
    ~Borrowed()
    {
        {
            // The inner block releases the mutex before the notification, so the woken thread need
            // not wait for it. One reader returned can serve one waiter, hence notify_one.
            std::lock_guard<std::mutex> lock(m_service.m_mutex);
            m_service.m_idle.push_back(m_reader);
        }
        m_service.m_returned.notify_one();
    }
    // Not copyable: two copies would put the same reader back twice, and two threads could then
    // use one connection at once.
    Borrowed(const Borrowed &) = delete;
    Borrowed &operator=(const Borrowed &) = delete;

    const Reader &reader() const { return *m_reader; }

private:
    const TitleService &m_service;
    // Not owned: m_readers keeps the reader alive, and this pointer only travels between here and
    // m_idle.
    Reader *m_reader;
};

// To be called once, before requests are served: it fills the shared members without taking
// m_mutex, and a second call would append more readers. After false the service must not be asked,
// as the pool may still be empty and a borrower would then wait without end.
bool TitleService::load(const std::vector<std::string> &paths, const TitleColumns &columns,
    std::vector<std::string> *said, std::string *error)
{
    for (std::size_t r = 0; r < readerCount; ++r)
        m_readers.push_back(std::unique_ptr<Reader>(new Reader));
    for (std::size_t s = 0; s < paths.size(); ++s) {
        const std::string &path = paths[s];
        std::unique_ptr<TitleIndex> index(new TitleIndex);
        std::string why;
        if (!index->open(path, columns, &why)) {
            *error = "cannot use the title list '" + path + "': " + why;
            return false;
        }
        said->push_back(sourceSaid(path, *index));
        // Reader 0 gets the index opened above, and the others reopen that one. Each reader
        // receives its indexes in the order of paths, so a source's position means the same list
        // in every reader.
        for (std::size_t r = 1; r < readerCount; ++r) {
            std::unique_ptr<TitleIndex> again(new TitleIndex);
            if (!again->reopen(*index, &why)) {
                *error = "cannot read the index '" + index->indexPath() + "' of the title list '"
                    + path + "': " + why;
                return false;
            }
            m_readers[r]->indexes.push_back(std::move(again));
        }
        // Moved last, because the reopening and its error message still use *index.
        m_readers[0]->indexes.push_back(std::move(index));
    }
    // The matchers are made only now, when each reader holds all its indexes. The pointers stay
    // good because the indexes live on the heap, owned by the same reader as the matcher.
    for (std::size_t r = 0; r < readerCount; ++r) {
        Reader &reader = *m_readers[r];
        std::vector<const TitleIndex *> sources;
        for (std::size_t s = 0; s < reader.indexes.size(); ++s)
            sources.push_back(reader.indexes[s].get());
        reader.matcher.reset(new TitleMatcher(sources, m_output.table));
        m_idle.push_back(&reader);
    }
    return listSerials(error);
}

bool TitleService::listSerials(std::string *error)
{
    // Each ISSN's serials: those whose id it is, then the others.
    std::unordered_map<std::string, std::vector<Place>> others;
    // Reader 0 is used without borrowing it, which holds only because load() runs before any
    // request.
    const Reader &reader = *m_readers[0];
    for (std::size_t s = 0; s < reader.indexes.size(); ++s) {
        // A serial's first ISSN goes straight into m_byIssn and its further ones into others. If
        // serial 5 of source 0 has ISSNs A and B, and serial 9 of source 1 has B first, B ends up
        // with serial 9 and then serial 5, although serial 5 was read earlier.
        const bool read = reader.indexes[s]->eachSerial([&](const TitleSerial &serial) {
            const Place place = { s, serial.id };
            for (std::size_t d = 0; d < serial.digits.size(); ++d)
                (d == 0 ? m_byIssn : others)[serial.digits[d]].push_back(place);
        });
        if (!read) {
            *error = "cannot read the index '" + reader.indexes[s]->indexPath() + "'";
            return false;
        }
    }
    for (auto other = others.begin(); other != others.end(); ++other) {
        // Creates the entry where an ISSN is no serial's first, so that it can still be looked up.
        std::vector<Place> &places = m_byIssn[other->first];
        places.insert(places.end(), other->second.begin(), other->second.end());
    }
    return true;
}

// The inverse of serialNumber(): serial 17 of source 1, without an ISSN, is "serial:2:17".
std::string TitleService::idOf(std::size_t source, const TitleSerial &serial) const
{
    if (!serial.digits.empty())
        return hyphenated(serial.digits[0]);
    return "serial:" + std::to_string(source + 1) + ":" + std::to_string(serial.id);
}

std::vector<TitleService::Entry> TitleService::entriesOf(const std::string &id) const
{
    std::vector<Entry> entries;
    std::vector<Place> places;
    std::size_t source = 0;
    long long number = 0;
    const bool numbered = serialNumber(id, &source, &number);
    if (numbered) {
        // A list number beyond those loaded adds no place, so the id is answered as unknown.
        if (source < m_readers[0]->indexes.size())
            places.push_back({ source, number });
    } else {
        const std::string digits = issnDigits(id);
        addPlaces(digits, &places);
        // With the register's table, the serials of the other ISSNs of its
        // ISSN-L are the same serial: an edition listed apart. Only of a
        // valid ISSN: the register knows a number by its seven digits alone.
        const IssnLTable *table = m_output.table;
        const bool valid = !digits.empty() && m_validator.isValid(fromUtf8(hyphenated(digits)));
        // The seven digits without the check character, as a number: "03178471" asks for 317847. A
        // negative link means there are no members to add.
        const int link
            = table && valid ? table->linkOf(std::atoi(digits.substr(0, 7).c_str())) : -1;
        const std::vector<int> members = link >= 0 ? table->members(link) : std::vector<int>();
        for (std::size_t i = 0; i < members.size(); ++i)
            addPlaces(issnDigits(utf8(issnOfBody(m_validator, members[i], m_output))), &places);
    }
    // An unknown id returns here without waiting for a reader.
    if (places.empty())
        return entries;
    const Borrowed borrowed(*this);
    // A place whose serial cannot be read is dropped, so there may be fewer entries than places,
    // or none.
    for (std::size_t i = 0; i < places.size(); ++i) {
        Entry entry;
        entry.place = places[i];
        // A serial with an ISSN is named by it, not by its number.
        if (borrowed.reader().indexes[places[i].source]->serial(places[i].serial, &entry.serial)
            && (!numbered || entry.serial.digits.empty()))
            entries.push_back(entry);
    }
    return entries;
}

// New places go at the end, which keeps the order of preference: callers take the first entry as
// the serial itself. The check for known places matters because the members of an ISSN-L can lead
// to the same serial by several ISSNs.
void TitleService::addPlaces(const std::string &digits, std::vector<Place> *places) const
{
    const auto found = digits.empty() ? m_byIssn.end() : m_byIssn.find(digits);
    if (found == m_byIssn.end())
        return;
    for (const Place &place : found->second) {
        bool listed = false;
        for (const Place &known : *places)
            listed = listed || (known.source == place.source && known.serial == place.serial);
        if (!listed)
            places->push_back(place);
    }
}

// The first of the serial's ISSNs that the register links decides; empty without the table or when
// none is linked.
std::string TitleService::linkOf(const TitleSerial &serial) const
{
    const IssnLTable *table = m_output.table;
    for (std::size_t d = 0; table && d < serial.digits.size(); ++d) {
        const int link = table->linkOf(std::atoi(serial.digits[d].substr(0, 7).c_str()));
        if (link >= 0)
            return utf8(issnOfBody(m_validator, link, m_output));
    }
    return std::string();
}

std::string TitleService::sourceName(std::size_t source) const
{
    return fileNameOf(m_readers[0]->indexes[source]->source());
}

nlohmann::json TitleService::candidates(const SerialQuery &query, std::size_t limit) const
{
    TitleQuery asked;
    asked.title = query.title;
    for (std::size_t i = 0; i < query.issns.size(); ++i)
        addNarrowingIssns(m_validator, m_output, query.issns[i], &asked.issns);
    asked.publisher = query.publisher;
    asked.year = yearOf(query.year);
    TitleAnswer found;
    std::vector<std::size_t> sources;
    {
        // The sources are worked out while the reader is still borrowed, since a candidate points
        // at an index of this very reader and the other readers have index objects of their own.
        // The block then gives the reader back before the JSON is built.
        const Borrowed borrowed(*this);
        const Reader &reader = borrowed.reader();
        found = reader.matcher->match(asked);
        for (std::size_t i = 0; i < found.candidates.size(); ++i) {
            std::size_t s = 0;
            // Stops at the last index without comparing it, so s stays a valid position.
            while (s + 1 < reader.indexes.size()
                && reader.indexes[s].get() != found.candidates[i].source)
                ++s;
            sources.push_back(s);
        }
    }
    nlohmann::json result = nlohmann::json::array();
    for (std::size_t i = 0; i < found.candidates.size() && i < limit; ++i) {
        const TitleCandidate &candidate = found.candidates[i];
        const TitleSerial &serial = candidate.serial;
        // At most one result is marked as the match, the first, and only when the outcome says so.
        const bool match = found.outcome == TitleOutcome::Match && i == 0;
        // The first candidate's reason is the answer's (why it is the
        // match, or why there is none); each candidate's basis its own.
        std::string why = match ? found.reason : candidate.basis;
        if (i == 0 && !match && found.reason != candidate.basis)
            why += "; " + found.reason;
        if (!candidate.fitsRecord)
            why += "; the query's properties are not this serial's";
        result.push_back({ { "id", idOf(sources[i], serial) },
            { "name",
                serial.issns.empty() ? serial.title : serial.title + " (" + serial.issns + ")" },
            { "score", candidate.score }, { "match", match }, { "type", serialTypes() },
            { "description", sourceName(sources[i]) + ", " + serial.where + ": " + why } });
    }
    return result;
}

bool TitleService::card(const std::string &id, std::string *html) const
{
    const std::vector<Entry> entries = entriesOf(id);
    if (entries.empty())
        return false;
    // The first entry gives the heading, the publisher and the ISSN-L; the later ones add only
    // titles, ISSNs and where they were found.
    const TitleSerial &serial = entries[0].serial;
    // The other titles: the serial's own variants, then the titles the
    // other lists' entries of it write, each once.
    std::vector<std::string> titles(1, serial.title);
    std::vector<std::string> variants = serial.variants;
    for (std::size_t i = 1; i < entries.size(); ++i)
        variants.push_back(entries[i].serial.title);
    std::string other;
    // Titles are compared exactly, so two spellings that differ in case are both listed. The list
    // starts with the heading's title, which is therefore not repeated.
    for (const std::string &title : variants) {
        if (std::find(titles.begin(), titles.end(), title) != titles.end())
            continue;
        titles.push_back(title);
        other += (other.empty() ? "" : "; ") + title;
    }
    // Its ISSNs as the lists write them, each once.
    std::vector<std::string> written;
    std::string issns;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::pair<const std::string *, const char *> media[]
            = { { &entries[i].serial.print, " (print)" },
                  { &entries[i].serial.online, " (online)" } };
        // An ISSN that one list calls print and a later one online is shown once, with the first
        // label. The comparison is of the text as written, so "12345679" and "1234-5679" would
        // both appear.
        for (const auto &medium : media) {
            const std::string &issn = *medium.first;
            if (issn.empty() || std::find(written.begin(), written.end(), issn) != written.end())
                continue;
            written.push_back(issn);
            issns += (issns.empty() ? "" : "; ") + issn + medium.second;
        }
    }
    const std::string link = linkOf(serial);
    if (!link.empty())
        issns += (issns.empty() ? "ISSN-L " : "; ISSN-L ") + link;
    std::string from;
    for (std::size_t i = 0; i < entries.size(); ++i)
        from += (i ? "; " : "") + sourceName(entries[i].place.source) + ", "
            + entries[i].serial.where;
    std::string facts;
    // Escapes the whole line, so what is passed in must be plain text without markup. An empty
    // line, such as a missing publisher, leaves no blank row.
    const auto add = [&facts](const std::string &line) {
        if (!line.empty())
            facts += "<br>" + htmlEscaped(line);
    };
    add(other.empty() ? std::string() : "also: " + other);
    add(issns.empty() ? std::string("no ISSN") : "ISSN " + issns);
    add(serial.publisher);
    add("from " + from);
    *html = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>"
        + htmlEscaped(serial.title)
        + "</title></head><body style=\"font: 14px sans-serif; margin: 8px\"><strong>"
        + htmlEscaped(serial.title) + "</strong>" + facts + "</body></html>";
    return true;
}

// The ids here must be the ones values() compares with. The ISSN-L is offered only with the
// register's table, without which linkOf() has nothing to give.
nlohmann::json TitleService::properties() const
{
    nlohmann::json properties = nlohmann::json::array();
    properties.push_back(
        { { "id", "title" }, { "name", "title" }, { "description", "the title the list gives" } });
    properties.push_back({ { "id", "print-issn" }, { "name", "print ISSN" },
        { "description", "the print ISSN as the list writes it" } });
    properties.push_back({ { "id", "online-issn" }, { "name", "online ISSN" },
        { "description", "the online ISSN as the list writes it" } });
    if (m_output.table)
        properties.push_back({ { "id", "issn-l" }, { "name", "ISSN-L" },
            { "description", "the linking ISSN the register gives its ISSNs" } });
    properties.push_back({ { "id", "publisher" }, { "name", "publisher" },
        { "description", "the publisher the list names" } });
    return properties;
}

// False means that the id is unknown, and *values is then left alone. A known id gives true even
// when the property is unknown or has no value, with an empty array.
bool TitleService::values(
    const std::string &id, const std::string &property, nlohmann::json *values) const
{
    const std::vector<Entry> entries = entriesOf(id);
    if (entries.empty())
        return false;
    const TitleSerial &serial = entries[0].serial;
    *values = nlohmann::json::array();
    // The id's own serial's, else the first the serial's other entries
    // give (an edition listed apart).
    const auto add = [values, &entries](std::string TitleSerial::*field) {
        for (const Entry &entry : entries) {
            if (!(entry.serial.*field).empty()) {
                values->push_back({ { "str", entry.serial.*field } });
                return;
            }
        }
    };
    if (property == "title")
        add(&TitleSerial::title);
    else if (property == "print-issn")
        add(&TitleSerial::print);
    else if (property == "online-issn")
        add(&TitleSerial::online);
    else if (property == "publisher")
        add(&TitleSerial::publisher);
    else if (property == "issn-l") {
        const std::string link = linkOf(serial);
        if (!link.empty())
            values->push_back({ { "id", link }, { "name", link } });
    }
    return true;
}
