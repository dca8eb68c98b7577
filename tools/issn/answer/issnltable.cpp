/*
 * Builds the in-memory lookup from ISSN body to ISSN-L body out of a text table, a zipped one or
 * an index file. load() tries the index places first; when none is accepted, parse() pushes the
 * table's bytes through TableReader, which cuts them into lines and hands the pairs to link().
 * makeBits() then derives the two bitmaps from the finished array, so it has to follow parse() and
 * precede writeIndex(). After an accepted index m_link stays unfilled, and lookups go through
 * pointers into m_indexBytes instead.
 */
#include "answer/issnltable.h"

#include "io/tableindex.h"

#include <QtCore/QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(ISSN_HAVE_LIBZIP)
#include "io/ziparchive.h"

#include <memory>
#endif

namespace {

// Rows that are not ISSN pairs, and conflicts, named by line up to this many.
const std::size_t namedLines = 5;

// The two overloads let bodyOf() read bytes and UTF-16 alike. Where char is signed, the cast keeps
// byte 0xE9 at 233; without it the value would be 65513.
ushort unitOf(char c)
{
    return static_cast<unsigned char>(c);
}

ushort unitOf(QChar c)
{
    return c.unicode();
}

// The body of "dddd-dddC" or "ddddddddC" (C a digit, X or x), in bytes or
// in UTF-16, spaces and tabs around it allowed; -1 for anything else.
template <typename Char> int bodyOf(const Char *p, std::size_t size)
{
    while (size && (unitOf(*p) == ' ' || unitOf(*p) == '\t')) {
        ++p;
        --size;
    }
    // Size is tested before the character, so text of blanks alone ends at size 0 and is refused
    // by the length test below.
    while (size && (unitOf(p[size - 1]) == ' ' || unitOf(p[size - 1]) == '\t'))
        --size;
    const bool hyphen = size == 9 && unitOf(p[4]) == '-';
    if (size != 8 && !hyphen)
        return -1;
    int body = 0;
    // place counts digits, i also the hyphen. "0028-9604" gives 0, 0, 2, 28, skips the hyphen,
    // then 289, 2896, 28960; the 4 stands at place 7 and ends the loop with 28960. The check
    // character is tested for its kind, not against the digits. Seven digits give at most 9999999,
    // so a result that is not -1 can index m_link directly.
    for (std::size_t i = 0, place = 0; i < size; ++i) {
        if (hyphen && i == 4)
            continue;
        const ushort u = unitOf(p[i]);
        if (place++ == 7)
            return (u >= '0' && u <= '9') || u == 'X' || u == 'x' ? body : -1;
        if (u < '0' || u > '9')
            return -1;
        body = body * 10 + (u - '0');
    }
    return -1;
}

// end has to be given in lower case, since only the characters of text are lowered.
bool endsWithNoCase(const std::string &text, const char *end)
{
    const std::size_t length = std::strlen(end);
    if (text.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        // tolower() is undefined for a negative char other than EOF, hence the cast, here and in
        // lower().
        if (std::tolower(static_cast<unsigned char>(text[text.size() - length + i])) != end[i])
            return false;
    }
    return true;
}

std::string lower(const std::string &text)
{
    std::string lowered = text;
    for (std::size_t i = 0; i < lowered.size(); ++i)
        lowered[i] = char(std::tolower(static_cast<unsigned char>(lowered[i])));
    return lowered;
}

} // namespace

// Lines of the table as its bytes come, each read into the index.
class TableReader
{
public:
    explicit TableReader(IssnLTable &table)
        : m_table(table)
    {
    }

    // Bytes as they come; false once the header is refused.
    bool feed(const char *data, std::size_t size)
    {
        // Chunks may end anywhere in a line. "0028-96" at the end of one call waits in m_partial
        // until a later call brings the rest and its newline.
        std::size_t at = 0;
        while (at < size) {
            const void *newline = std::memchr(data + at, '\n', size - at);
            const std::size_t end
                = newline ? std::size_t(static_cast<const char *>(newline) - data) : size;
            // Appending, not assigning, lets one line span more than two chunks.
            if (!newline) {
                m_partial.append(data + at, end - at);
                return true;
            }
            bool ok;
            // A line begun in an earlier chunk is joined first; one that lies whole in this chunk
            // is read in place, without a copy.
            if (!m_partial.empty()) {
                m_partial.append(data + at, end - at);
                ok = line(m_partial.data(), m_partial.size());
                m_partial.clear();
            } else {
                ok = line(data + at, end - at);
            }
            if (!ok)
                return false;
            at = end + 1;
        }
        return true;
    }

    // To be called once, after the last byte: a last line without a newline is still in m_partial
    // and would otherwise be lost. Input of nothing but blank lines also leaves m_kind Unknown and
    // is reported as empty.
    bool finish()
    {
        if (!m_partial.empty()) {
            const bool ok = line(m_partial.data(), m_partial.size());
            m_partial.clear();
            if (!ok)
                return false;
        }
        if (m_kind == Unknown) {
            m_error = "it is empty: no header ISSN<TAB>ISSN-L or ISSN-L<TAB>ISSN";
            return false;
        }
        return true;
    }

    const std::string &error() const { return m_error; }

private:
    // Unknown until the first line that is not blank, which must be the header; the other two tell
    // which column holds the ISSN-L.
    enum Kind { Unknown, IssnToLink, LinkToIssns };

    // False only for a refused header. A bad row is counted and the reading goes on.
    bool line(const char *p, std::size_t size)
    {
        // Counted before anything is skipped, so the line numbers kept start at 1 and include the
        // header and blank lines.
        ++m_line;
        if (size && p[size - 1] == '\r')
            --size;
        // With a UTF-8 byte order mark left on, the first column's name would not compare equal to
        // "issn" or "issn-l".
        if (m_line == 1 && size >= 3 && std::memcmp(p, "\xef\xbb\xbf", 3) == 0) {
            p += 3;
            size -= 3;
        }
        // Fields between tabs: each an ISSN's body, -1 for what is not one,
        // -2 for an empty field.
        std::vector<int> &bodies = m_bodies;
        // clear() keeps the capacity, so rows share one allocation instead of making their own.
        bodies.clear();
        std::size_t count = 0;
        const char *fieldStart = p;
        bool blank = true;
        // Runs one step past the last byte, so that the end of the line closes the last field as a
        // tab would; p[i] is not read there.
        for (std::size_t i = 0; i <= size; ++i) {
            if (i < size && p[i] != '\t') {
                // Tabs do not reach this test, so a line of tabs and spaces still counts as blank.
                blank = blank && (p[i] == ' ');
                continue;
            }
            const std::size_t length = std::size_t(p + i - fieldStart);
            if (m_kind == Unknown) {
                // Further header columns are counted but not kept, as header() compares the first
                // two.
                if (count < 2)
                    m_header[count] = std::string(fieldStart, length);
            } else {
                bool empty = true;
                for (std::size_t k = 0; k < length && empty; ++k)
                    empty = fieldStart[k] == ' ';
                bodies.push_back(empty ? -2 : bodyOf(fieldStart, length));
            }
            ++count;
            fieldStart = p + i + 1;
        }
        if (blank)
            return true; // a blank line, after the header or anywhere
        if (m_kind == Unknown)
            return header(std::string(p, size), count);
        // An ISSN and its ISSN-L (a third column is passed over), or an
        // ISSN-L and the ISSNs it links (empty fields after them passed over).
        bool pair = count >= 2 && bodies[0] >= 0 && bodies[1] >= 0;
        // In this form one malformed field refuses the row before anything is linked, so no part
        // of it is stored. Fields 28960, 28960, -2 make a pair; 28960, 28960, -1 do not.
        if (pair && m_kind == LinkToIssns) {
            for (std::size_t i = 2; i < bodies.size(); ++i)
                pair = pair && bodies[i] != -1;
        }
        if (!pair) {
            ++m_table.notPairs;
            // The count goes on after the list of line numbers is full.
            if (m_table.notPairLines.size() < namedLines)
                m_table.notPairLines.push_back(m_line);
            return true;
        }
        if (m_kind == IssnToLink) {
            m_table.link(bodies[0], bodies[1], m_line);
        } else {
            // Here the ISSN-L comes first, so the arguments are swapped: each later field is an
            // ISSN linked to bodies[0].
            for (std::size_t i = 1; i < bodies.size(); ++i) {
                if (bodies[i] >= 0)
                    m_table.link(bodies[i], bodies[0], m_line);
            }
            // The ISSN-L is registered as its own link even where the row does not list it. Where
            // it does, link() meets the same value again and counts nothing.
            m_table.link(bodies[0], bodies[0], m_line);
        }
        return true;
    }

    // Settles m_kind from the first two names, blanks and case aside; columns after them are
    // allowed. Otherwise m_error quotes up to 80 bytes of the line.
    bool header(const std::string &text, std::size_t count)
    {
        const auto field = [this](int i) {
            std::string f = m_header[i];
            while (!f.empty() && f[f.size() - 1] == ' ')
                f.erase(f.size() - 1);
            while (!f.empty() && f[0] == ' ')
                f.erase(0, 1);
            return lower(f);
        };
        if (count >= 2 && field(0) == "issn" && field(1) == "issn-l") {
            m_kind = IssnToLink;
        } else if (count >= 2 && field(0) == "issn-l" && field(1) == "issn") {
            m_kind = LinkToIssns;
        } else {
            std::string shown = text.substr(0, 80);
            // The size is read anew each turn because the text grows; the inserted "<TAB>" holds
            // no tab, so the loop ends.
            for (std::size_t i = 0; i < shown.size(); ++i)
                if (shown[i] == '\t')
                    shown.replace(i, 1, "<TAB>");
            m_error = "its header is '" + shown
                + "', not ISSN<TAB>ISSN-L or ISSN-L<TAB>ISSN (the register's ISSN-to-ISSN-L or "
                  "ISSN-L-to-ISSN table)";
            return false;
        }
        return true;
    }

    IssnLTable &m_table;
    Kind m_kind = Unknown;
    std::string m_header[2];
    // The start of a line whose newline has not come yet; empty between whole lines.
    std::string m_partial;
    std::string m_error;
    std::vector<int> m_bodies;
    unsigned long long m_line = 0;
};

namespace {

// A file whose first bytes are a zip file's, whatever its name; read from
// its start again after.
bool startsAsZip(int fd)
{
    char magic[4] = {};
    const bool isZip = ::read(fd, magic, 4) == 4 && std::memcmp(magic, "PK\x03\x04", 4) == 0;
    ::lseek(fd, 0, SEEK_SET);
    return isZip;
}

// The text file fd handed to reader whole.
bool feedFile(int fd, TableReader &reader, std::string *error)
{
    std::vector<char> chunk(std::size_t(1) << 20);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        // A read interrupted by a signal has failed at nothing and is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = std::strerror(errno);
            return false;
        }
        // The end of the file does not end the last line; parse() calls finish() for that, for
        // text and zip alike.
        if (got == 0)
            return true;
        if (!reader.feed(chunk.data(), std::size_t(got))) {
            *error = reader.error();
            return false;
        }
    }
}

#if defined(ISSN_HAVE_LIBZIP)
// Of the archive's members, the one by its name, whatever its date and
// case: the ISSN-to-ISSN-L table, else the ISSN-L-to-ISSN one; names.size()
// where there is none.
std::size_t tableMember(const std::vector<std::string> &names)
{
    // Two passes make the preference hold whatever the members' order: with the ISSN-L-to-ISSN
    // table at 0 and the ISSN-to-ISSN-L one at 1, the first pass returns 1. Neither wanted name
    // contains the other.
    for (int pass = 0; pass < 2; ++pass) {
        const std::string wanted = pass == 0 ? "issn-to-issn-l" : "issn-l-to-issn";
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string lowered = lower(names[i]);
            if (lowered.find(wanted) != std::string::npos && endsWithNoCase(lowered, ".txt"))
                return i;
        }
    }
    return names.size();
}
#endif

// The table's member of the zip file handed to reader whole, *member its
// name.
bool feedZipMember(const char *file, TableReader &reader, std::string *member, std::string *error)
{
#if defined(ISSN_HAVE_LIBZIP)
    const std::unique_ptr<ZipArchive> archive(openZipArchive(file, error));
    if (!archive)
        return false;
    const std::vector<std::string> names = archive->names();
    const std::size_t chosen = tableMember(names);
    if (chosen == names.size()) {
        *error = "the zip file holds no member named like *ISSN-to-ISSN-L*.txt or "
                 "*ISSN-L-to-ISSN*.txt";
        return false;
    }
    *member = names[chosen];
    // The callback captures nothing, so the reader and the refusal travel through its context
    // pointer.
    struct Feeding
    {
        TableReader &reader;
        bool refused;
    } feeding = { reader, false };
    const ZipArchive::Feed feed = [](void *context, const char *data, std::size_t size) {
        Feeding &to = *static_cast<Feeding *>(context);
        to.refused = !to.reader.feed(data, size);
        return !to.refused;
    };
    if (!archive->read(chosen, feed, &feeding, error))
        return false;
    // Asked even after read() succeeded, so that a refused header is reported in the reader's own
    // words, with the member's name before them.
    if (feeding.refused) {
        *error = *member + ": " + reader.error();
        return false;
    }
    return true;
#else
    (void)file;
    (void)reader;
    (void)member;
    *error = "this issn was built without libzip: unzip the table and give its "
             "ISSN-to-ISSN-L .txt";
    return false;
#endif
}

} // namespace

// Both bodies must lie in 0 to bodies - 1, as bodyOf() gives them, and m_link must have its full
// size; neither is checked here. The first ISSN-L stays, and a repeated equal pair changes
// nothing, so pairs counts distinct ISSNs, not rows.
void IssnLTable::link(int issn, int issnL, unsigned long long line)
{
    std::uint32_t &entry = m_link[std::size_t(issn)];
    // Stored plus one, because body 0 is possible and 0 marks a free entry: ISSN-L body 28960 is
    // kept as 28961.
    const std::uint32_t value = std::uint32_t(issnL) + 1;
    if (entry == 0) {
        entry = value;
        ++pairs;
    } else if (entry != value) {
        ++conflicts;
        if (conflictLines.size() < namedLines)
            conflictLines.push_back(line);
    }
}

std::vector<int> IssnLTable::members(int linkBody) const
{
    // Made on the first question: a run that only looks up links does
    // without it (it is a fifth of the table's memory).
    if (m_members.empty() && m_index) {
        // pairs is the number of filled entries after a parse, so the list is allocated once.
        m_members.reserve(std::size_t(pairs));
        for (std::size_t body = 0; body < std::size_t(bodies); ++body) {
            // The key holds the ISSN-L body in its high 32 bits and the ISSN body in its low ones.
            // Sorting therefore puts the ISSNs of one ISSN-L side by side, in order of body.
            if (m_index[body])
                m_members.push_back(std::uint64_t(m_index[body] - 1) << 32 | body);
        }
        std::sort(m_members.begin(), m_members.end());
    }
    std::vector<int> found;
    // The smallest key this ISSN-L could have; the walk stops when the high half changes. A body
    // that links nothing, or -1, gives an empty list.
    auto at = std::lower_bound(m_members.begin(), m_members.end(), std::uint64_t(linkBody) << 32);
    for (; at != m_members.end() && int(*at >> 32) == linkBody; ++at)
        found.push_back(int(*at & 0xffffffffu));
    return found;
}

namespace {

// A table of this size or more gets an index.
const unsigned long long indexedTableBytes = 4ULL << 20;
const std::size_t bitmapBytes = tableIndexBitmapBytes;
// Parsed array and index file are both read by body through m_index, so their entry counts must
// agree.
static_assert(IssnLTable::bodies == tableIndexBodies, "the index holds an entry for every body");

} // namespace

void IssnLTable::makeBits()
{
    // One buffer holds both bitmaps, the registered bits first, the own-link bits from bitmapBytes
    // on. Body 28961 is bit 1 of byte 3620 in either half.
    m_bits.assign(2 * bitmapBytes, 0);
    for (std::size_t body = 0; body < m_link.size(); ++body) {
        if (!m_link[body])
            continue;
        m_bits[body >> 3] |= (unsigned char)(1u << (body & 7));
        // With this bit set, linkOf() answers without touching the large array.
        if (m_link[body] - 1 == body)
            m_bits[bitmapBytes + (body >> 3)] |= (unsigned char)(1u << (body & 7));
    }
    // These point into m_bits, so it must not be resized afterwards.
    m_registered = m_bits.data();
    m_ownLink = m_registered + bitmapBytes;
}

IssnLTable::~IssnLTable() { }

// Every entry is checked before use: an index that is not what this
// program wrote is built again.
bool IssnLTable::readIndex(
    const std::string &path, unsigned long long size, long long modified, std::string *damage)
{
    TableIndexFacts facts;
    // Counts and pointers are set only once the index is accepted, so a refusal leaves them
    // untouched for the parse that follows.
    if (!readTableIndex(path, size, modified, &m_indexBytes, &facts, damage))
        return false;
    // The pointers reach into m_indexBytes, which has to stay unchanged as long as the table is in
    // use.
    m_registered = tableIndexBitmaps(m_indexBytes);
    m_ownLink = m_registered + bitmapBytes;
    m_index = tableIndexEntries(m_indexBytes);
    pairs = facts.pairs;
    notPairs = facts.notPairs;
    conflicts = facts.conflicts;
    notPairLines.insert(notPairLines.end(), facts.notPairLines.begin(), facts.notPairLines.end());
    conflictLines.insert(
        conflictLines.end(), facts.conflictLines.begin(), facts.conflictLines.end());
    member = facts.member;
    indexPath = path;
    fromIndex = true;
    return true;
}

// Needs m_bits and m_link filled by parse() and makeBits(); readIndex() fills neither.
bool IssnLTable::writeIndex(
    const std::string &path, unsigned long long size, long long modified) const
{
    TableIndexFacts facts;
    facts.pairs = pairs;
    facts.notPairs = notPairs;
    facts.conflicts = conflicts;
    facts.notPairLines = notPairLines;
    facts.conflictLines = conflictLines;
    facts.member = member;
    return writeTableIndex(path, size, modified, facts, m_bits, m_link);
}

bool IssnLTable::load(const QString &path, std::string *error)
{
    const std::string name = QFile::encodeName(path).constData();
    struct stat info;
    if (::stat(name.c_str(), &info) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    const unsigned long long size = (unsigned long long)info.st_size;
    // Whole nanoseconds, so two changes within one second can be told apart: 5 s and 7 ns give
    // 5000000007.
    const long long modified = (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    // A pipe or device can still be parsed, but no index is looked for or written.
    const bool regular = S_ISREG(info.st_mode);
    const std::vector<std::string> places = tableIndexPlaces(name);
    for (std::size_t i = 0; regular && i < places.size(); ++i) {
        std::string damage;
        if (readIndex(places[i], size, modified, &damage))
            return true;
        // An index refused without a stated damage is passed over silently; of several damaged
        // ones the last is named.
        if (!damage.empty())
            damagedIndex = "'" + places[i] + "' (" + damage + ")";
    }
    if (!parse(path, error))
        return false;
    // parse() gave m_link its full size, so this pointer holds; members() and linkOf() read
    // through it from here on.
    m_index = m_link.data();
    makeBits();
    // A small table is read faster than its index (of a fixed 40 MB) is
    // written: only the register's own, of millions of rows, gets one.
    const bool worthAnIndex = size >= indexedTableBytes;
    for (std::size_t i = 0; regular && worthAnIndex && i < places.size(); ++i) {
        // The first place needs no new folder; for a later one its last two folder levels are
        // made. Results of mkdir() are ignored, since an existing folder fails too and
        // writeIndex() shows whether the place works.
        if (i > 0) {
            const std::size_t slash = places[i].rfind('/');
            const std::string folder = places[i].substr(0, slash);
            ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0755);
            ::mkdir(folder.c_str(), 0755);
        }
        // The first place written ends the search. If none can be written, load() still succeeds
        // with the table in memory.
        if (writeIndex(places[i], size, modified)) {
            indexPath = places[i];
            break;
        }
    }
    return true;
}

bool IssnLTable::parse(const QString &path, std::string *error)
{
    // Must come before any line is read, as link() writes into the array without checking its
    // size.
    m_link.assign(bodies, 0);
    m_members.clear();
    const QByteArray file = QFile::encodeName(path);
    TableReader reader(*this);
    bool zipped = endsWithNoCase(std::string(file.constData()), ".zip");
    if (!zipped) {
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = std::strerror(errno);
            return false;
        }
        zipped = startsAsZip(fd);
        // A zip counts as fed here, so the descriptor is closed on every path before the archive
        // is opened by name.
        const bool fed = zipped || feedFile(fd, reader, error);
        ::close(fd);
        if (!fed)
            return false;
    }
    if (zipped && !feedZipMember(file.constData(), reader, &member, error))
        return false;
    // member is empty for a plain text file, so only errors from a zip name a member.
    if (!reader.finish()) {
        *error = (member.empty() ? std::string() : member + ": ") + reader.error();
        return false;
    }
    return true;
}

// A null or empty string gives -1, as do digits of other scripts, since bodyOf() accepts only 0 to
// 9.
int issnBody(const QString &issn)
{
    // Read from the characters: toLatin1() would allocate for every answer.
    return bodyOf(issn.constData(), std::size_t(issn.size()));
}
