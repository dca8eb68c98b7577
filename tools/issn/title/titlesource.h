// The title lists a library already has, read as serials with their
// titles: KBART title lists, CSV or TSV with a header (the title and ISSN
// columns found by their usual names or named), and MARC 21 serial records
// (ISO 2709 or MARCXML, where the tool reads MARC).
#ifndef ISSN_TOOL_TITLESOURCE_H
#define ISSN_TOOL_TITLESOURCE_H

#include <functional>
#include <string>
#include <vector>

// One serial as a source names it.
struct TitleEntry
{
    std::string title; // as the source writes it
    int skip = 0; // MARC's nonfiling characters of title
    std::vector<std::string> variants; // other titles it carries (key, abbreviated, varying)
    std::string print; // ISSNs as written
    std::string online;
    std::string link; // an ISSN-L the source gives
    std::string publisher;
    int firstYear = 0; // 0: not known
    int lastYear = 0; // 0: not known, or still published
    // Of an earlier or later title named in a record's linking entry:
    // "earlier title of ISSN" or "later title of ISSN".
    std::string relation;
    std::string where; // "line 12", "record 3"
};

// Columns named on the command line (--title-column, --issn-column):
// empty for those found by their usual names.
struct TitleColumns
{
    std::string title;
    std::vector<std::string> issns;
};

struct TitleSourceSummary
{
    std::string format; // "KBART", "CSV", "TSV", "MARC 21", "MARCXML"
    unsigned long long entries = 0; // serials handed on
    unsigned long long untitled = 0; // rows or records without a title, passed over
    // A table's rows (its header among them) not UTF-8, read as Windows-1252.
    unsigned long long windows1252 = 0;
};

// Reads the source at path, handing each serial to each. False, with
// *error, when it cannot be read or is no title list (a header without a
// title column says what it holds).
bool readTitleSource(const std::string &path, const TitleColumns &columns,
    const std::function<void(const TitleEntry &)> &each, TitleSourceSummary *summary,
    std::string *error);

// The columns of a record (a row of a reading list) that say more of the
// serial its title names: its ISSNs, publisher and year, by their usual
// names; -1 for those it lacks.
struct TitlePropertyColumns
{
    std::vector<int> issns;
    int publisher = -1;
    int year = -1;
};
TitlePropertyColumns titlePropertyColumns(const std::vector<std::string> &header);
// The year a cell begins with (2019, 2019-05-01); 0 for none.
int yearOf(const std::string &cell);

// An ISSN as written, read as its eight characters (digits and X) for
// telling serials apart; empty where it is not of that shape.
std::string issnDigits(const std::string &written);

#endif // ISSN_TOOL_TITLESOURCE_H
