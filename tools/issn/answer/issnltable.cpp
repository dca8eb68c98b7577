#include "answer/issnltable.h"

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
#include "answer/ziparchive.h"

#include <memory>
#endif

namespace {

// Rows that are not ISSN pairs, and conflicts, named by line up to this many.
const std::size_t namedLines = 5;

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
    while (size && (unitOf(p[size - 1]) == ' ' || unitOf(p[size - 1]) == '\t'))
        --size;
    const bool hyphen = size == 9 && unitOf(p[4]) == '-';
    if (size != 8 && !hyphen)
        return -1;
    int body = 0;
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

bool endsWithNoCase(const std::string &text, const char *end)
{
    const std::size_t length = std::strlen(end);
    if (text.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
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
        std::size_t at = 0;
        while (at < size) {
            const void *newline = std::memchr(data + at, '\n', size - at);
            const std::size_t end
                = newline ? std::size_t(static_cast<const char *>(newline) - data) : size;
            if (!newline) {
                m_partial.append(data + at, end - at);
                return true;
            }
            bool ok;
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
    enum Kind { Unknown, IssnToLink, LinkToIssns };

    bool line(const char *p, std::size_t size)
    {
        ++m_line;
        if (size && p[size - 1] == '\r')
            --size;
        if (m_line == 1 && size >= 3 && std::memcmp(p, "\xef\xbb\xbf", 3) == 0) {
            p += 3;
            size -= 3;
        }
        // Fields between tabs: each an ISSN's body, -1 for what is not one,
        // -2 for an empty field.
        std::vector<int> &bodies = m_bodies;
        bodies.clear();
        std::size_t count = 0;
        const char *fieldStart = p;
        bool blank = true;
        for (std::size_t i = 0; i <= size; ++i) {
            if (i < size && p[i] != '\t') {
                blank = blank && (p[i] == ' ');
                continue;
            }
            const std::size_t length = std::size_t(p + i - fieldStart);
            if (m_kind == Unknown) {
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
        if (pair && m_kind == LinkToIssns) {
            for (std::size_t i = 2; i < bodies.size(); ++i)
                pair = pair && bodies[i] != -1;
        }
        if (!pair) {
            ++m_table.notPairs;
            if (m_table.notPairLines.size() < namedLines)
                m_table.notPairLines.push_back(m_line);
            return true;
        }
        if (m_kind == IssnToLink) {
            m_table.link(bodies[0], bodies[1], m_line);
        } else {
            for (std::size_t i = 1; i < bodies.size(); ++i) {
                if (bodies[i] >= 0)
                    m_table.link(bodies[i], bodies[0], m_line);
            }
            m_table.link(bodies[0], bodies[0], m_line);
        }
        return true;
    }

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
    std::string m_partial;
    std::string m_error;
    std::vector<int> m_bodies;
    unsigned long long m_line = 0;
};

void IssnLTable::link(int issn, int issnL, unsigned long long line)
{
    std::uint32_t &entry = m_link[std::size_t(issn)];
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
        m_members.reserve(std::size_t(pairs));
        for (std::size_t body = 0; body < std::size_t(bodies); ++body) {
            if (m_index[body])
                m_members.push_back(std::uint64_t(m_index[body] - 1) << 32 | body);
        }
        std::sort(m_members.begin(), m_members.end());
    }
    std::vector<int> found;
    auto at = std::lower_bound(m_members.begin(), m_members.end(), std::uint64_t(linkBody) << 32);
    for (; at != m_members.end() && int(*at >> 32) == linkBody; ++at)
        found.push_back(int(*at & 0xffffffffu));
    return found;
}

namespace {

// The index file: a header of 64-bit little-endian words, then the
// 10,000,000 entries of 32 bits. Its checksum covers every byte (the
// checksum word read as 0): a damaged count in the header, or an entry
// changed to another ISSN-L that the entries' own checks cannot tell from
// a right one, is found so.
const std::uint64_t indexMagic = 0x32584c4e5353494eULL; // "NISSNLX2"
enum HeaderWord {
    Magic,
    TableSize,
    TableModified,
    Pairs,
    NotPairs,
    Conflicts,
    Checksum,
    NamedNotPairs, // then namedLines words
    NamedConflicts = NamedNotPairs + 1 + namedLines, // then namedLines words
    MemberLength = NamedConflicts + 1 + namedLines, // then 32 words of its name
    HeaderWords = MemberLength + 1 + 32
};
const std::size_t headerBytes = HeaderWords * 8;
const unsigned long long indexedTableBytes = 4ULL << 20;
const std::size_t bitmapBytes = std::size_t(IssnLTable::bodies) / 8;
// The header, the two bitmaps, the index.
const std::size_t indexBytes = headerBytes + 2 * bitmapBytes + std::size_t(IssnLTable::bodies) * 4;

// The checksum of bytes (a multiple of 8 long, as every part of the index
// is) after sum: each word mixed in, so that a change anywhere changes it.
std::uint64_t indexChecksum(std::uint64_t sum, const void *bytes, std::size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + at, 8);
        sum = (sum ^ word) * 0x100000001b3ULL;
        sum ^= sum >> 29;
    }
    return sum;
}

// Where the index of the table at path may be: beside it, then in the
// cache folder.
std::vector<std::string> indexPlaces(const std::string &path)
{
    std::vector<std::string> places(1, path + ".index");
    const char *cache = std::getenv("XDG_CACHE_HOME");
    const char *home = std::getenv("HOME");
    std::string folder = cache && *cache ? std::string(cache)
        : home && *home                  ? std::string(home) + "/.cache"
                                         : std::string();
    if (!folder.empty()) {
        const std::size_t slash = path.rfind('/');
        places.push_back(folder + "/issn/"
            + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".index");
    }
    return places;
}

} // namespace

void IssnLTable::makeBits()
{
    m_bits.assign(2 * bitmapBytes, 0);
    for (std::size_t body = 0; body < m_link.size(); ++body) {
        if (!m_link[body])
            continue;
        m_bits[body >> 3] |= (unsigned char)(1u << (body & 7));
        if (m_link[body] - 1 == body)
            m_bits[bitmapBytes + (body >> 3)] |= (unsigned char)(1u << (body & 7));
    }
    m_registered = m_bits.data();
    m_ownLink = m_registered + bitmapBytes;
}

IssnLTable::~IssnLTable() { }

// Read whole into memory rather than mapped: a mapped file that anyone
// truncates kills the process that maps it with SIGBUS, and an index may be
// rewritten or removed while a run uses it. Every entry is checked before
// use: an index that is not what this program wrote is built again.
bool IssnLTable::readIndex(
    const std::string &path, unsigned long long size, long long modified, std::string *damage)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    std::vector<unsigned char> bytes;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    bool whole = std::size_t(info.st_size) == indexBytes;
    if (!whole)
        *damage = std::to_string(info.st_size) + " bytes, not " + std::to_string(indexBytes);
    if (whole) {
        bytes.resize(indexBytes);
        std::size_t done = 0;
        while (done < indexBytes) {
            const ssize_t got = ::read(fd, bytes.data() + done, indexBytes - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += std::size_t(got);
        }
        whole = done == indexBytes;
    }
    ::close(fd);
    if (!whole) {
        if (damage->empty())
            *damage = "cut short while read";
        return false;
    }
    std::uint64_t header[HeaderWords];
    std::memcpy(header, bytes.data(), headerBytes);
    if (header[Magic] != indexMagic || header[TableSize] != size
        || std::int64_t(header[TableModified]) != modified)
        return false; // another table's, or this one's before it changed
    const unsigned char *registered = bytes.data() + headerBytes;
    const unsigned char *ownLink = registered + bitmapBytes;
    const std::uint32_t *index = reinterpret_cast<const std::uint32_t *>(ownLink + bitmapBytes);
    // Each entry an ISSN-L's body + 1 or 0, its two bits saying the same.
    std::uint64_t counted = 0;
    for (std::size_t body = 0; body < std::size_t(bodies); ++body) {
        const std::uint32_t entry = index[body];
        const bool isRegistered = registered[body >> 3] >> (body & 7) & 1;
        const bool isOwnLink = ownLink[body >> 3] >> (body & 7) & 1;
        if (entry > std::uint32_t(bodies) || isRegistered != (entry != 0)
            || isOwnLink != (entry == body + 1)) {
            *damage = "entry " + std::to_string(body) + " is not an ISSN-L";
            return false;
        }
        counted += entry != 0;
    }
    if (counted != header[Pairs] || header[MemberLength] > 255 || header[NamedNotPairs] > namedLines
        || header[NamedConflicts] > namedLines) {
        *damage = "its header does not match its entries";
        return false;
    }
    const std::uint64_t written = header[Checksum];
    header[Checksum] = 0;
    if (indexChecksum(indexChecksum(0, header, headerBytes), bytes.data() + headerBytes,
            indexBytes - headerBytes)
        != written) {
        *damage = "its checksum does not match its contents";
        return false;
    }
    m_indexBytes.swap(bytes);
    m_registered = m_indexBytes.data() + headerBytes;
    m_ownLink = m_registered + bitmapBytes;
    m_index = reinterpret_cast<const std::uint32_t *>(m_ownLink + bitmapBytes);
    pairs = header[Pairs];
    notPairs = header[NotPairs];
    conflicts = header[Conflicts];
    for (std::uint64_t i = 0; i < header[NamedNotPairs]; ++i)
        notPairLines.push_back(header[NamedNotPairs + 1 + i]);
    for (std::uint64_t i = 0; i < header[NamedConflicts]; ++i)
        conflictLines.push_back(header[NamedConflicts + 1 + i]);
    member.assign(reinterpret_cast<const char *>(&header[MemberLength + 1]),
        std::size_t(header[MemberLength]));
    indexPath = path;
    fromIndex = true;
    return true;
}

bool IssnLTable::writeIndex(
    const std::string &path, unsigned long long size, long long modified) const
{
    std::uint64_t header[HeaderWords] = {};
    header[Magic] = indexMagic;
    header[TableSize] = size;
    header[TableModified] = std::uint64_t(modified);
    header[Pairs] = pairs;
    header[NotPairs] = notPairs;
    header[Conflicts] = conflicts;
    header[NamedNotPairs] = notPairLines.size();
    for (std::size_t i = 0; i < notPairLines.size(); ++i)
        header[NamedNotPairs + 1 + i] = notPairLines[i];
    header[NamedConflicts] = conflictLines.size();
    for (std::size_t i = 0; i < conflictLines.size(); ++i)
        header[NamedConflicts + 1 + i] = conflictLines[i];
    const std::size_t length = std::min<std::size_t>(member.size(), 255);
    header[MemberLength] = length;
    std::memcpy(&header[MemberLength + 1], member.data(), length);
    header[Checksum] = indexChecksum(
        indexChecksum(indexChecksum(0, header, headerBytes), m_bits.data(), m_bits.size()),
        m_link.data(), m_link.size() * 4);
    // Written whole under a name of its own in the same folder, then put in
    // place: a reader never reads half an index, and two first runs at once
    // each write their own (the last rename wins, and both are whole).
    std::string name = path + ".XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    if (fd < 0)
        return false;
    const std::string temporary = name;
    ::fchmod(fd, 0644);
    const auto put = [fd](const void *data, std::size_t bytes) {
        const char *p = static_cast<const char *>(data);
        while (bytes) {
            const ssize_t done = ::write(fd, p, bytes);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            p += done;
            bytes -= std::size_t(done);
        }
        return true;
    };
    const bool written = put(header, headerBytes) && put(m_bits.data(), m_bits.size())
        && put(m_link.data(), m_link.size() * 4);
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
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
    const long long modified = (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    const bool regular = S_ISREG(info.st_mode);
    const std::vector<std::string> places = indexPlaces(name);
    for (std::size_t i = 0; regular && i < places.size(); ++i) {
        std::string damage;
        if (readIndex(places[i], size, modified, &damage))
            return true;
        if (!damage.empty())
            damagedIndex = "'" + places[i] + "' (" + damage + ")";
    }
    if (!parse(path, error))
        return false;
    m_index = m_link.data();
    makeBits();
    // A small table is read faster than its index (of a fixed 40 MB) is
    // written: only the register's own, of millions of rows, gets one.
    const bool worthAnIndex = size >= indexedTableBytes;
    for (std::size_t i = 0; regular && worthAnIndex && i < places.size(); ++i) {
        if (i > 0) {
            const std::size_t slash = places[i].rfind('/');
            const std::string folder = places[i].substr(0, slash);
            ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0755);
            ::mkdir(folder.c_str(), 0755);
        }
        if (writeIndex(places[i], size, modified)) {
            indexPath = places[i];
            break;
        }
    }
    return true;
}

bool IssnLTable::parse(const QString &path, std::string *error)
{
    m_link.assign(bodies, 0);
    m_members.clear();
    const QByteArray file = QFile::encodeName(path);
    TableReader reader(*this);
    std::vector<char> chunk(std::size_t(1) << 20);
    const std::string name(file.constData());
    bool zipped = endsWithNoCase(name, ".zip");
    if (!zipped) {
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = std::strerror(errno);
            return false;
        }
        char magic[4] = {};
        const bool isZip = ::read(fd, magic, 4) == 4 && std::memcmp(magic, "PK\x03\x04", 4) == 0;
        ::lseek(fd, 0, SEEK_SET);
        if (isZip) {
            zipped = true;
        } else {
            for (;;) {
                const ssize_t got = ::read(fd, chunk.data(), chunk.size());
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0) {
                    *error = std::strerror(errno);
                    ::close(fd);
                    return false;
                }
                if (got == 0)
                    break;
                if (!reader.feed(chunk.data(), std::size_t(got))) {
                    *error = reader.error();
                    ::close(fd);
                    return false;
                }
            }
            ::close(fd);
        }
    }
    if (zipped) {
#if defined(ISSN_HAVE_LIBZIP)
        const std::unique_ptr<ZipArchive> archive(openZipArchive(file.constData(), error));
        if (!archive)
            return false;
        // The member by its name, whatever its date and case: the
        // ISSN-to-ISSN-L table, else the ISSN-L-to-ISSN one.
        const std::vector<std::string> names = archive->names();
        std::size_t chosen = names.size();
        for (int pass = 0; pass < 2 && chosen == names.size(); ++pass) {
            const std::string wanted = pass == 0 ? "issn-to-issn-l" : "issn-l-to-issn";
            for (std::size_t i = 0; i < names.size() && chosen == names.size(); ++i) {
                const std::string lowered = lower(names[i]);
                if (lowered.find(wanted) != std::string::npos && endsWithNoCase(lowered, ".txt")) {
                    chosen = i;
                    member = names[i];
                }
            }
        }
        if (chosen == names.size()) {
            *error = "the zip file holds no member named like *ISSN-to-ISSN-L*.txt or "
                     "*ISSN-L-to-ISSN*.txt";
            return false;
        }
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
        if (feeding.refused) {
            *error = member + ": " + reader.error();
            return false;
        }
#else
        *error = "this issn was built without libzip: unzip the table and give its "
                 "ISSN-to-ISSN-L .txt";
        return false;
#endif
    }
    if (!reader.finish()) {
        *error = (member.empty() ? std::string() : member + ": ") + reader.error();
        return false;
    }
    return true;
}

int issnBody(const QString &issn)
{
    // Read from the characters: toLatin1() would allocate for every answer.
    return bodyOf(issn.constData(), std::size_t(issn.size()));
}
