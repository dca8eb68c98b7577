// What the readers of MARC's two formats share of one input: its bytes as
// read, the place of the next byte to look at, the records counted so far,
// and what is said of records once for the input (their kinds, a missing
// leader). Each format's framing (Iso2709Input, MarcxmlDocument) reads
// records from it.
#ifndef ISSN_TOOL_MARCSCAN_H
#define ISSN_TOOL_MARCSCAN_H

#include "io/inputbuffer.h"
#include "marc/marcrecords.h"

#include <cstddef>
#include <string>

struct MarcScan
{
    explicit MarcScan(int fd)
        : input(fd)
    {
    }

    InputBuffer input; // what has been read of the input
    unsigned long long at = 0; // the next byte to look at
    unsigned long long number = 0; // of the last record begun, from 1

    char byte(unsigned long long position) const { return input.byte(position); }
    const char *bytes(unsigned long long position) const { return input.bytes(position); }
    unsigned long long end() const { return input.end(); }
    bool fill(unsigned long long until) { return input.fill(until); }
    void release(unsigned long long keep) { input.release(keep); }

    // Whether the record is bibliographic, from its leader's position 6,
    // and the notes a leader that says nothing of it calls for, each said
    // once for the input.
    void readKind(MarcRecord *record);
    // readKind(), and of a record of another kind only the subfields that
    // are ISSNs in it too kept; Read.
    MarcReader::Result bibliographicOrNot(MarcRecord *record);

private:
    void noLeader(MarcRecord *record);

    bool noLeaderSaid = false;
    bool shortLeaderSaid = false;
    bool unnamedKindSaid[256] = {}; // by leader position 6's byte
};

// What the bytes at an input's start are, said of an input that holds no
// MARC record: a picture, an archive, a text file, ...
std::string whatBytesAre(const char *p, std::size_t size);
// What a file of another kind that begins so is, from its first bytes
// (a picture, an archive), or null.
const char *fileKind(const char *p, std::size_t size);

#endif // ISSN_TOOL_MARCSCAN_H
