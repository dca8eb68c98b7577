/*
 * Reads a title list and hands its serials one by one to a callback as TitleEntry values.
 * readTitleSource() looks at the first 4096 bytes without moving the file offset, sends MARC to
 * readMarcTitles() and treats the rest as a table for readTable(). There the header comes first:
 * findLayout() turns it into column numbers, and the rows after it are read by those numbers.
 * Header names are compared in the reduced form nameKey() makes, so the name lists must be written
 * in that form.
 */
#include "title/titlesource.h"
#include "title/titlemarc.h"

#include "csv/csvrecords.h"
#include "io/utf8.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A header's name as compared: lower case, letters and digits only
// ("Print-ISSN" is "printissn", "publication_title" "publicationtitle").
std::string nameKey(const std::string &name)
{
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::isalnum((unsigned char)name[i]))
            key += char(std::tolower((unsigned char)name[i]));
    return key;
}

// The usual names of each column, in the order preferred: KBART's first,
// then those of reading lists, knowledge bases and citation exports, a few
// in the languages of their headers.
// A serial's own title before a plain "title", which in a reading list or
// a citation export is the article's.
const char *const titleNames[] = { "publicationtitle", "journaltitle", "journal", "sourcetitle",
    "fulljournaltitle", "journalname", "serialtitle", "periodicaltitle", "periodical",
    "publication", "zeitschriftentitel", "zeitschrift", "title", "fulltitle", "titel", "titre" };
// A plain "issn" is taken as the print one, even before "printissn" where a header has both.
const char *const printNames[]
    = { "printidentifier", "issn", "printissn", "pissn", "issnprint", "issnp", "issn1" };
const char *const onlineNames[] = { "onlineidentifier", "eissn", "onlineissn", "electronicissn",
    "issnonline", "issnelectronic", "issne", "issn2" };
const char *const linkNames[] = { "issnl", "linkingissn" };
const char *const publisherNames[] = { "publishername", "publisher" };
const char *const firstYearNames[] = { "datefirstissueonline", "firstyear", "startyear" };
const char *const lastYearNames[] = { "datelastissueonline", "lastyear", "endyear" };
const char *const yearNames[] = { "year", "publicationyear", "pubyear", "publicationdate", "date" };

template <std::size_t N>
int findColumn(const std::vector<std::string> &keys, const char *const (&names)[N])
{
    // The names are the outer loop, so the preferred name wins over the leftmost column: for the
    // keys "title", "journaltitle" the second name in titleNames matches first and 1 is returned,
    // though "title" stands at 0.
    for (std::size_t n = 0; n < N; ++n)
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == names[n])
                return int(i);
    return -1;
}

int namedColumn(const std::vector<std::string> &header, const std::string &name)
{
    // An exact match goes first, so that two columns whose names differ only in case or
    // punctuation can be told apart; the reduced form is tried after it.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name)
            return int(i);
    const std::string key = nameKey(name);
    for (std::size_t i = 0; i < header.size(); ++i)
        if (nameKey(header[i]) == key)
            return int(i);
    return -1;
}

std::string trimmed(const std::string &text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace((unsigned char)text[begin]))
        ++begin;
    while (end > begin && std::isspace((unsigned char)text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string headerList(const std::vector<std::string> &header)
{
    std::string text;
    for (std::size_t i = 0; i < header.size() && i < 12; ++i)
        text += (i ? ", " : "") + header[i];
    if (header.size() > 12)
        text += ", ...";
    return text;
}

struct TableLayout
{
    // A column number of -1 is one the table lacks; cell() reads it as empty, so only title has to
    // be found.
    int title = -1;
    std::vector<int> print; // print first, as the columns are named
    std::vector<int> online;
    int link = -1;
    int publisher = -1;
    int firstYear = -1;
    int lastYear = -1;
};

bool findLayout(const std::vector<std::string> &header, const TitleColumns &columns,
    TableLayout *layout, std::string *error)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < header.size(); ++i)
        keys.push_back(nameKey(header[i]));
    layout->title
        = columns.title.empty() ? findColumn(keys, titleNames) : namedColumn(header, columns.title);
    if (layout->title < 0) {
        *error = (columns.title.empty() ? std::string("no title column")
                                        : "no column '" + columns.title + "'")
            + " in its header (" + headerList(header) + "; --title-column names one)";
        return false;
    }
    // With no columns named, a table that has neither usual ISSN column is still accepted.
    if (columns.issns.empty()) {
        const int print = findColumn(keys, printNames);
        const int online = findColumn(keys, onlineNames);
        if (print >= 0)
            layout->print.push_back(print);
        if (online >= 0)
            layout->online.push_back(online);
    }
    // The first column named is read as print and the others as online: of A, B and C, B and C
    // both go to online, where cells() joins them. Unlike a usual name not found, a named column
    // not found is an error.
    for (std::size_t i = 0; i < columns.issns.size(); ++i) {
        const int column = namedColumn(header, columns.issns[i]);
        if (column < 0) {
            *error
                = "no column '" + columns.issns[i] + "' in its header (" + headerList(header) + ")";
            return false;
        }
        (i == 0 ? layout->print : layout->online).push_back(column);
    }
    layout->link = findColumn(keys, linkNames);
    layout->publisher = findColumn(keys, publisherNames);
    layout->firstYear = findColumn(keys, firstYearNames);
    layout->lastYear = findColumn(keys, lastYearNames);
    return true;
}

std::string cell(const CsvRecord &record, int column)
{
    return column >= 0 && std::size_t(column) < record.fields.size()
        ? trimmed(record.fields[std::size_t(column)])
        : std::string();
}

std::string cells(const CsvRecord &record, const std::vector<int> &columns)
{
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string value = cell(record, columns[i]);
        if (!value.empty())
            text += (text.empty() ? "" : "; ") + value;
    }
    return text;
}

// The delimiter of a table whose header is the first bytes: a tab where it
// has one (TSV, KBART); a semicolon where it has more of them than commas,
// as a spreadsheet saves CSV where the comma is the decimal mark; else a
// comma.
char delimiterOf(const char *header, std::size_t size)
{
    // A tab wins at once; otherwise semicolons must outnumber commas, and a tie gives a comma.
    if (std::memchr(header, '\t', size))
        return '\t';
    const long semicolons = std::count(header, header + size, ';');
    return semicolons > std::count(header, header + size, ',') ? ';' : ',';
}

// A row that is not UTF-8 is of a list saved in Windows-1252 nearly always
// (a spreadsheet's CSV), or of a UTF-8 list with a Windows-1252 byte pasted
// in: the bytes that begin no UTF-8 character are read so, the rest as they
// are, and the row counted.
void readAsWindows1252(CsvRecord *record, TitleSourceSummary *summary)
{
    // The whole row is tested before a field is changed, so a row counts once however many of its
    // fields needed converting.
    bool utf8 = true;
    for (std::size_t i = 0; utf8 && i < record->fields.size(); ++i)
        utf8 = isUtf8(record->fields[i].data(), record->fields[i].size());
    if (utf8)
        return;
    for (std::size_t i = 0; i < record->fields.size(); ++i)
        record->fields[i] = strayBytesAsWindows1252(record->fields[i]);
    ++summary->windows1252;
}

bool readTable(int fd, char delimiter, const TitleColumns &columns,
    const std::function<void(const TitleEntry &)> &each, TitleSourceSummary *summary,
    std::string *error)
{
    const bool tabs = delimiter == '\t';
    CsvReader reader(
        fd, 0, delimiter, tabs ? Quoting::Spreadsheet : Quoting::Csv, std::size_t(1) << 20);
    CsvRecord record;
    TableLayout layout;
    bool header = true;
    TitleEntry entry;
    while (reader.next(&record)) {
        if (record.tooLong)
            continue;
        readAsWindows1252(&record, summary);
        if (header) {
            header = false;
            if (!findLayout(record.fields, columns, &layout, error))
                return false;
            // Told by the name and place of the first column, not by the delimiter, so a
            // comma-separated list that begins with publication_title is KBART too.
            const bool kbart
                = record.fields.size() > 1 && nameKey(record.fields[0]) == "publicationtitle";
            summary->format = kbart ? "KBART" : tabs ? "TSV" : "CSV";
            continue;
        }
        // Only a row of one empty field is passed over here; a row of several empty fields goes on
        // and is counted as untitled.
        if (record.fieldCount <= 1 && record.fields.size() <= 1 && cell(record, 0).empty())
            continue; // a blank line
        entry = TitleEntry();
        entry.title = cell(record, layout.title);
        if (entry.title.empty()) {
            ++summary->untitled;
            continue;
        }
        entry.print = cells(record, layout.print);
        entry.online = cells(record, layout.online);
        entry.link = cell(record, layout.link);
        entry.publisher = cell(record, layout.publisher);
        entry.firstYear = yearOf(cell(record, layout.firstYear));
        entry.lastYear = yearOf(cell(record, layout.lastYear));
        entry.where = "line " + std::to_string(record.line);
        ++summary->entries;
        // The entry is handed on by reference and overwritten by the next row, so the callback has
        // to copy what it keeps.
        each(entry);
    }
    // Asked before the header check, so that a read failing at the start is reported as such and
    // not as an empty list. Entries may have been handed on by then, so false does not mean that
    // there were none.
    if (reader.error()) {
        *error = std::strerror(reader.error());
        return false;
    }
    if (header) {
        *error = "it is empty";
        return false;
    }
    return true;
}

} // namespace

// KBART's dates are YYYY, YYYY-MM or YYYY-MM-DD.
int yearOf(const std::string &cell)
{
    // "2019-05-01" gives 2019; "20190501" gives 0, since a fifth digit means that the number is
    // not a year alone, and so does "999", which is too short.
    const std::string year = trimmed(cell);
    if (year.size() < 4 || (year.size() > 4 && std::isdigit((unsigned char)year[4])))
        return 0;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        if (!std::isdigit((unsigned char)year[std::size_t(i)]))
            return 0;
        value = value * 10 + (year[std::size_t(i)] - '0');
    }
    return value;
}

// Print goes before online in issns, which holds none, one or two columns and does not say which
// kind each is.
TitlePropertyColumns titlePropertyColumns(const std::vector<std::string> &header)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < header.size(); ++i)
        keys.push_back(nameKey(header[i]));
    TitlePropertyColumns columns;
    const int print = findColumn(keys, printNames);
    const int online = findColumn(keys, onlineNames);
    if (print >= 0)
        columns.issns.push_back(print);
    if (online >= 0)
        columns.issns.push_back(online);
    columns.publisher = findColumn(keys, publisherNames);
    columns.year = findColumn(keys, yearNames);
    return columns;
}

// Tests the shape, not the check digit. Hyphens and blanks are skipped wherever they stand, and an
// X counts only after seven digits: "1234-567x" gives "1234567X", while "X234-5678" and nine
// digits give an empty string.
std::string issnDigits(const std::string &written)
{
    std::string digits;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (std::isdigit((unsigned char)c) || ((c == 'X' || c == 'x') && digits.size() == 7))
            digits += char(std::toupper((unsigned char)c));
        else if (c != '-' && c != ' ')
            return std::string();
    }
    return digits.size() == 8 ? digits : std::string();
}

bool readTitleSource(const std::string &path, const TitleColumns &columns,
    const std::function<void(const TitleEntry &)> &each, TitleSourceSummary *summary,
    std::string *error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // What it is, told by its first bytes: MARC (ISO 2709's leader, or
    // XML), else a table, its delimiter told by its header.
    char head[4096];
    // pread() leaves the offset at 0, so the reader chosen below starts at the first byte again. A
    // failed read counts as no bytes and goes the table's way.
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    std::size_t at = got >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (got > 0 && at < std::size_t(got) && std::isspace((unsigned char)head[at]))
        ++at;
    const std::size_t size = got > 0 ? std::size_t(got) : 0;
    // An ISO 2709 leader is 24 bytes long and begins with the record's length in five digits.
    // Asking for 24 bytes first also keeps the loop inside what was read.
    bool digits = size >= at + 24;
    for (std::size_t i = at; digits && i < at + 5; ++i)
        digits = std::isdigit((unsigned char)head[i]) != 0;
    const bool xml = at < size && head[at] == '<';
    bool ok;
    if (digits || xml) {
        ok = readMarcTitles(fd, xml, each, summary, error);
    } else {
        // Only the first line is weighed, as commas or semicolons in the titles below would tip
        // the count; where no line end was read, the bytes at hand stand for it.
        const char *lineEnd = static_cast<const char *>(std::memchr(head, '\n', size));
        const std::size_t firstLine = lineEnd ? std::size_t(lineEnd - head) : size;
        ok = readTable(fd, delimiterOf(head, firstLine), columns, each, summary, error);
    }
    ::close(fd);
    return ok;
}
