// The reconciliation service's second type, serial: a cell's title
// matched in the title lists issn serve was started with (--titles), as
// issn title matches it. The service sees this interface only, so that it
// is built the same with or without the title libraries (ICU, SQLite).
// Every function may be called from many threads at once.
#ifndef ISSN_TOOL_SERIALTITLES_H
#define ISSN_TOOL_SERIALTITLES_H

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

const char serialType[] = "serial";

inline nlohmann::json serialTypes()
{
    return nlohmann::json::array({ { { "id", serialType }, { "name", "serial (by its title)" } } });
}

// A title query: its text, and what its properties say of the serial.
struct SerialQuery
{
    std::string title;
    std::vector<std::string> issns; // each read as fix reads a cell
    std::string publisher;
    std::string year; // a year, or a date that begins with one
};

class SerialTitles
{
public:
    virtual ~SerialTitles() { }
    // The candidates for a title, best first, at most limit of them.
    virtual nlohmann::json candidates(const SerialQuery &query, std::size_t limit) const = 0;
    // A card about the serial of an id, for the preview; false where no
    // serial of the sources has that id.
    virtual bool card(const std::string &id, std::string *html) const = 0;
    // The properties data extension offers for serials.
    virtual nlohmann::json properties() const = 0;
    // The values of a serial property for the serial of an id; false where
    // no serial of the sources has that id.
    virtual bool values(
        const std::string &id, const std::string &property, nlohmann::json *values) const = 0;
};

#endif // ISSN_TOOL_SERIALTITLES_H
