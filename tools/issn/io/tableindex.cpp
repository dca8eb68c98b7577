/*
 * Keeps an ISSN-L table in a ready-made binary form and hands it back only after checking it.
 * Writing fills a header, sums header, bitmaps and entries, and renames a finished temporary file
 * into place. Reading checks the exact size, then which table the header names, then every entry,
 * then the checksum. Both directions share the layout constants and indexChecksum(), so they must
 * change together. A refusal that leaves *damage alone means there is no index for this table; one
 * that fills it means a broken file.
 */
#include "io/tableindex.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::uint64_t indexMagic = 0x32584c4e5353494eULL; // "NISSNLX2"
// Positions count 64-bit words, not bytes. With tableIndexNamedLines at 5, NamedNotPairs is word 7
// with its lines in 8 to 12, NamedConflicts is 13 with 14 to 18, and MemberLength is 19 with the
// name in 20 to 51: 52 words, or 416 bytes.
enum HeaderWord {
    Magic,
    TableSize,
    TableModified,
    Pairs,
    NotPairs,
    Conflicts,
    Checksum,
    NamedNotPairs, // then tableIndexNamedLines words
    NamedConflicts = NamedNotPairs + 1 + tableIndexNamedLines, // then tableIndexNamedLines words
    MemberLength = NamedConflicts + 1 + tableIndexNamedLines, // then 32 words of its name
    HeaderWords = MemberLength + 1 + 32
};
const std::size_t headerBytes = HeaderWords * 8;
const std::size_t bitmapBytes = tableIndexBitmapBytes;
// The header, the two bitmaps, the entries.
const std::size_t indexBytes = headerBytes + 2 * bitmapBytes + std::size_t(tableIndexBodies) * 4;

// The checksum of bytes (a multiple of 8 long, as every part of the index
// is) after sum: each word mixed in, so that a change anywhere changes it.
std::uint64_t indexChecksum(std::uint64_t sum, const void *bytes, std::size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + at, 8);
        // Both steps can be undone (the multiplier is odd), so sums that differ stay different
        // over equal words that follow: a change to one word alone always shows.
        sum = (sum ^ word) * 0x100000001b3ULL;
        sum ^= sum >> 29;
    }
    // The sum is all the state there is, so parts summed in turn, each started from the last
    // result, give the same as one pass over them joined.
    return sum;
}

// The file at path into *bytes, where it is of an index's size; *damage
// says why not where it is there but is not.
bool readWhole(const std::string &path, std::vector<unsigned char> *bytes, std::string *damage)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    // The layout is fixed: 416 bytes of header, two bitmaps of 1,250,000 and 40,000,000 of entries
    // make 42,500,416. Any other size is refused before memory is taken for it.
    bool whole = std::size_t(info.st_size) == indexBytes;
    if (!whole)
        *damage = std::to_string(info.st_size) + " bytes, not " + std::to_string(indexBytes);
    if (whole) {
        bytes->resize(indexBytes);
        std::size_t done = 0;
        while (done < indexBytes) {
            const ssize_t got = ::read(fd, bytes->data() + done, indexBytes - done);
            if (got < 0 && errno == EINTR)
                continue;
            // 0 here means the file shrank after fstat(); done then falls short of indexBytes.
            if (got <= 0)
                break;
            done += std::size_t(got);
        }
        whole = done == indexBytes;
    }
    ::close(fd);
    if (!whole && damage->empty())
        *damage = "cut short while read";
    return whole;
}

// Each entry an ISSN-L's body + 1 or 0, its two bits saying the same, and
// the header's counts those of the entries.
bool entriesAgree(const unsigned char *bytes, const std::uint64_t *header, std::string *damage)
{
    const unsigned char *registered = bytes + headerBytes;
    const unsigned char *ownLink = registered + bitmapBytes;
    const std::uint32_t *index = reinterpret_cast<const std::uint32_t *>(ownLink + bitmapBytes);
    std::uint64_t counted = 0;
    for (std::size_t body = 0; body < std::size_t(tableIndexBodies); ++body) {
        const std::uint32_t entry = index[body];
        // Bits count from the lowest: body 10 is bit 2 of byte 1.
        const bool isRegistered = registered[body >> 3] >> (body & 7) & 1;
        const bool isOwnLink = ownLink[body >> 3] >> (body & 7) & 1;
        // The highest entry is 10,000,000, for body 9,999,999. Body 10 may hold 0 with both bits
        // clear, 11 with both set, or another body + 1 with only the registered bit set.
        if (entry > std::uint32_t(tableIndexBodies) || isRegistered != (entry != 0)
            || isOwnLink != (entry == body + 1)) {
            *damage = "entry " + std::to_string(body) + " is not an ISSN-L";
            return false;
        }
        counted += entry != 0;
    }
    // The three limits keep factsOf() inside the header, so it must run only after this check.
    if (counted != header[Pairs] || header[MemberLength] > 255
        || header[NamedNotPairs] > tableIndexNamedLines
        || header[NamedConflicts] > tableIndexNamedLines) {
        *damage = "its header does not match its entries";
        return false;
    }
    return true;
}

// What the header says of the table.
TableIndexFacts factsOf(const std::uint64_t *header)
{
    TableIndexFacts facts;
    facts.pairs = header[Pairs];
    facts.notPairs = header[NotPairs];
    facts.conflicts = header[Conflicts];
    for (std::uint64_t i = 0; i < header[NamedNotPairs]; ++i)
        facts.notPairLines.push_back(header[NamedNotPairs + 1 + i]);
    for (std::uint64_t i = 0; i < header[NamedConflicts]; ++i)
        facts.conflictLines.push_back(header[NamedConflicts + 1 + i]);
    facts.member.assign(reinterpret_cast<const char *>(&header[MemberLength + 1]),
        std::size_t(header[MemberLength]));
    return facts;
}

// Writes the bytes whole to fd.
bool put(int fd, const void *data, std::size_t bytes)
{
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
}

} // namespace

bool readTableIndex(const std::string &path, unsigned long long tableSize, long long tableModified,
    std::vector<unsigned char> *bytes, TableIndexFacts *facts, std::string *damage)
{
    std::vector<unsigned char> read;
    if (!readWhole(path, &read, damage))
        return false;
    std::uint64_t header[HeaderWords];
    std::memcpy(header, read.data(), headerBytes);
    // Compared before the entries, so that an index of another table costs no scan and is not
    // reported as damage.
    if (header[Magic] != indexMagic || header[TableSize] != tableSize
        || std::int64_t(header[TableModified]) != tableModified)
        return false; // another table's, or this one's before it changed
    if (!entriesAgree(read.data(), header, damage))
        return false;
    const std::uint64_t written = header[Checksum];
    // The writer summed the header while this word was 0. Only the local copy is cleared; the
    // bytes handed back keep the stored sum.
    header[Checksum] = 0;
    if (indexChecksum(indexChecksum(0, header, headerBytes), read.data() + headerBytes,
            indexBytes - headerBytes)
        != written) {
        *damage = "its checksum does not match its contents";
        return false;
    }
    *facts = factsOf(header);
    // The caller's buffer changes only here, once every check has passed, and without copying 42
    // MB.
    bytes->swap(read);
    return true;
}

const unsigned char *tableIndexBitmaps(const std::vector<unsigned char> &bytes)
{
    return bytes.data() + headerBytes;
}

const std::uint32_t *tableIndexEntries(const std::vector<unsigned char> &bytes)
{
    // The offset, 2,500,416, is a multiple of 4, as reading 32-bit entries in place needs. The
    // pointer holds only while bytes is neither resized nor destroyed.
    return reinterpret_cast<const std::uint32_t *>(bytes.data() + headerBytes + 2 * bitmapBytes);
}

bool writeTableIndex(const std::string &path, unsigned long long tableSize, long long tableModified,
    const TableIndexFacts &facts, const std::vector<unsigned char> &bitmaps,
    const std::vector<std::uint32_t> &entries)
{
    // Zeroed because the checksum word must be 0 while it is summed, and so that unused line and
    // name words are the same in every index.
    std::uint64_t header[HeaderWords] = {};
    header[Magic] = indexMagic;
    header[TableSize] = tableSize;
    header[TableModified] = std::uint64_t(tableModified);
    header[Pairs] = facts.pairs;
    header[NotPairs] = facts.notPairs;
    header[Conflicts] = facts.conflicts;
    header[NamedNotPairs] = facts.notPairLines.size();
    for (std::size_t i = 0; i < facts.notPairLines.size(); ++i)
        header[NamedNotPairs + 1 + i] = facts.notPairLines[i];
    header[NamedConflicts] = facts.conflictLines.size();
    for (std::size_t i = 0; i < facts.conflictLines.size(); ++i)
        header[NamedConflicts + 1 + i] = facts.conflictLines[i];
    // A longer name is cut to 255 bytes, the most that entriesAgree() accepts.
    const std::size_t length = std::min<std::size_t>(facts.member.size(), 255);
    header[MemberLength] = length;
    std::memcpy(&header[MemberLength + 1], facts.member.data(), length);
    // Three chained sums match the two of readTableIndex(), since the bitmaps and entries lie next
    // to each other in the file and each part is a multiple of 8 bytes long.
    header[Checksum] = indexChecksum(
        indexChecksum(indexChecksum(0, header, headerBytes), bitmaps.data(), bitmaps.size()),
        entries.data(), entries.size() * 4);
    // Written whole under a name of its own in the same folder, then put in
    // place: a reader never reads half an index, and two first runs at once
    // each write their own (the last rename wins, and both are whole).
    std::string name = path + ".XXXXXX";
    // mkstemp() replaces the X's in name itself and makes the file accessible to its owner alone,
    // hence the fchmod() below. It fails where the folder does not exist.
    const int fd = ::mkstemp(&name[0]);
    if (fd < 0)
        return false;
    const std::string temporary = name;
    ::fchmod(fd, 0644);
    const bool written = put(fd, header, headerBytes) && put(fd, bitmaps.data(), bitmaps.size())
        && put(fd, entries.data(), entries.size() * 4);
    // close() comes first so that the descriptor is released even after a failed write, and
    // because it can report a write error late.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// For /data/t.txt: /data/t.txt.index, then issn/t.txt.index in the cache folder. Tables of one
// name in different folders share that second place; the size and time in the header tell them
// apart.
std::vector<std::string> tableIndexPlaces(const std::string &path)
{
    std::vector<std::string> places(1, path + ".index");
    const char *cache = std::getenv("XDG_CACHE_HOME");
    const char *home = std::getenv("HOME");
    // A variable set but empty counts as unset; with neither, only the place beside the table is
    // given.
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
