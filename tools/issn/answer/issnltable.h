// The ISSN register's table of linking ISSNs (ISSN-L), as the international
// ISSN centre publishes it in issnltables.zip: YYYYMMDD.ISSN-to-ISSN-L.txt
// (a header ISSN<TAB>ISSN-L, then a row for every registered ISSN) and
// YYYYMMDD.ISSN-L-to-ISSN.txt (a header ISSN-L<TAB>ISSN, then an ISSN-L and
// every ISSN it links). Either file alone, or the .zip, is enough.
//
// ISSNs are held by their body, the seven digits before the check
// character, as a number: a valid ISSN is told by its body alone, and the
// check character the tool prints is the plug-in's. The table is a direct
// index from body to ISSN-L body (10,000,000 entries of 4 bytes): one look
// per answer, whatever the table's size. Read once, the index of a table
// of 4 MB or more (the register's own is 50 MB) is written beside it
// (TABLE.index; where that folder cannot be written, in
// $XDG_CACHE_HOME/issn/) and read on later runs, every entry and its
// checksum checked (a damaged index is built again), which then start at
// once rather than parse the full table.
#ifndef ISSN_TOOL_ISSNLTABLE_H
#define ISSN_TOOL_ISSNLTABLE_H

#include <QtCore/QString>

#include <cstdint>
#include <string>
#include <vector>

class IssnLTable
{
public:
    static const int bodies = 10000000;

    // Loads the table from path: a .zip as published (its member named like
    // *ISSN-to-ISSN-L*, else *ISSN-L-to-ISSN*, whatever its date and case)
    // or either .txt. False, with *error, for one that cannot be read or
    // whose header is neither form's.
    bool load(const QString &path, std::string *error);

    // Whether the ISSN with this body is registered. Asked of two bitmaps
    // of 1.25 MB, which stay in the processor's cache, before the index of
    // 40 MB, where every look is a miss.
    bool isRegistered(int body) const
    {
        return body >= 0 && body < bodies && m_registered
            && (m_registered[body >> 3] >> (body & 7) & 1);
    }
    // The ISSN-L body of the registered ISSN with this body, or -1.
    int linkOf(int body) const
    {
        if (!isRegistered(body))
            return -1;
        if (m_ownLink[body >> 3] >> (body & 7) & 1)
            return body; // most ISSNs are their own ISSN-L
        return int(m_index[body]) - 1;
    }
    // Every ISSN body the ISSN-L links (itself among them), in order.
    std::vector<int> members(int linkBody) const;

    // What the reading met.
    unsigned long long pairs = 0; // ISSN and ISSN-L pairs read
    unsigned long long notPairs = 0; // rows that are not ISSN pairs
    std::vector<unsigned long long> notPairLines; // the first few of them
    unsigned long long conflicts = 0; // ISSNs given a second, other ISSN-L (the first kept)
    std::vector<unsigned long long> conflictLines;
    std::string member; // of the .zip, the member read
    std::string indexPath; // the index read, or written, or empty
    bool fromIndex = false; // read from the index written on an earlier run
    // An index found damaged (and built again): its name and what is wrong.
    std::string damagedIndex;

    IssnLTable() = default;
    IssnLTable(const IssnLTable &) = delete;
    IssnLTable &operator=(const IssnLTable &) = delete;
    ~IssnLTable();

private:
    friend class TableReader;
    void link(int issn, int issnL, unsigned long long line);
    bool parse(const QString &path, std::string *error);
    bool readIndex(
        const std::string &path, unsigned long long size, long long modified, std::string *damage);
    bool writeIndex(const std::string &path, unsigned long long size, long long modified) const;

    std::vector<std::uint32_t> m_link; // as parsed: ISSN-L body + 1 by body; 0: not registered
    const std::uint32_t *m_index = 0; // m_link's data, or the index's as read
    // A bit for every body: registered; its own ISSN-L.
    std::vector<unsigned char> m_bits;
    const unsigned char *m_registered = 0;
    const unsigned char *m_ownLink = 0;
    void makeBits();
    std::vector<unsigned char> m_indexBytes; // the index as read, or none
    mutable std::vector<std::uint64_t> m_members; // ISSN-L body << 32 | body, sorted
};

// The body of an ISSN as the plug-in gives it (eight characters, or printed
// with a hyphen), or -1.
int issnBody(const QString &issn);

#endif // ISSN_TOOL_ISSNLTABLE_H
