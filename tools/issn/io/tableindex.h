// The index file of the register's ISSN-L table (answer/issnltable.h),
// written beside the table (TABLE.index) or in the cache folder on a first
// run, read and checked on later ones: a header of 64-bit little-endian
// words, then two bitmaps of a bit for every ISSN body (registered; its own
// ISSN-L) and an entry of 32 bits for every body (its ISSN-L's body + 1, or
// 0 where it is not registered). Its checksum covers every byte (the
// checksum word read as 0): a damaged count in the header, or an entry
// changed to another ISSN-L that the entries' own checks cannot tell from a
// right one, is found so.
#ifndef ISSN_TOOL_TABLEINDEX_H
#define ISSN_TOOL_TABLEINDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ISSN bodies: the seven digits before the check character, as a number.
const int tableIndexBodies = 10000000;
const std::size_t tableIndexBitmapBytes = std::size_t(tableIndexBodies) / 8;
// Rows that are not ISSN pairs, and conflicts, named by line up to this many.
const std::size_t tableIndexNamedLines = 5;

// What the index says of its table beside the entries.
struct TableIndexFacts
{
    unsigned long long pairs = 0;
    unsigned long long notPairs = 0;
    unsigned long long conflicts = 0;
    std::vector<unsigned long long> notPairLines; // up to tableIndexNamedLines
    std::vector<unsigned long long> conflictLines; // up to tableIndexNamedLines
    std::string member; // of a .zip, the member read (up to 255 bytes kept)
};

// Reads the index at path whole into *bytes (read, not mapped: a mapped
// file that anyone truncates kills the process with SIGBUS, and an index
// may be rewritten or removed while a run uses it) and checks every entry.
// False where there is none, or it is another table's or this one's
// before it changed (a table of tableSize bytes last modified at
// tableModified, in nanoseconds); false with *damage saying what is wrong
// where it is damaged.
bool readTableIndex(const std::string &path, unsigned long long tableSize, long long tableModified,
    std::vector<unsigned char> *bytes, TableIndexFacts *facts, std::string *damage);
// Of an index read so: its two bitmaps, one after the other, and its entries.
const unsigned char *tableIndexBitmaps(const std::vector<unsigned char> &bytes);
const std::uint32_t *tableIndexEntries(const std::vector<unsigned char> &bytes);

// Writes the index of the table whole under a name of its own beside path,
// then puts it in place. bitmaps: 2 * tableIndexBitmapBytes; entries: one
// for every body. False where it cannot be written.
bool writeTableIndex(const std::string &path, unsigned long long tableSize, long long tableModified,
    const TableIndexFacts &facts, const std::vector<unsigned char> &bitmaps,
    const std::vector<std::uint32_t> &entries);

// Where the index of the table at path may be: beside it, then in the
// cache folder.
std::vector<std::string> tableIndexPlaces(const std::string &path);

#endif // ISSN_TOOL_TABLEINDEX_H
