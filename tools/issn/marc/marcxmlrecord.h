// A MARC 21 record element of a MARCXML document in UTF-8, read with the
// tool's own small XML reader: elements must nest (an end tag that closes
// another element makes the record not well formed), text and attribute
// values have their character references and the five predefined entities
// decoded, and where each ISSN subfield stands is kept, so that --fix can
// write it back changed. Its own reader, because a fresh libxml2 parse for
// every record would cost more than the rest of the check; libxml2 reads
// the documents in other encodings (marcrecords.cpp).
#ifndef ISSN_TOOL_MARCXMLRECORD_H
#define ISSN_TOOL_MARCXMLRECORD_H

#include "marc/marcrecords.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// A name as written in a record's bytes, which outlive the reading of the
// record: a view, so that the inner reader copies no names, of which every
// element and attribute has one.
struct NameView
{
    const char *data = 0;
    std::size_t size = 0;

    bool operator==(const NameView &other) const
    {
        return size == other.size && std::memcmp(data, other.data, size) == 0;
    }
    bool operator!=(const NameView &other) const { return !(*this == other); }
    std::string str() const { return std::string(data, size); }
    // Whether its local name (what follows a prefix and its colon) is local.
    template <std::size_t N> bool isLocal(const char (&local)[N]) const
    {
        const std::size_t length = N - 1;
        if (size < length || std::memcmp(data + size - length, local, length) != 0)
            return false;
        return size == length || data[size - length - 1] == ':';
    }
};

// The name of the tag at [p, p + size) that starts with '<' and ends with
// '>', whether it is an end tag, and whether it is empty (<x/>).
NameView tagNameView(const char *p, std::size_t size, bool *end, bool *empty);

class MarcxmlRecordReader
{
public:
    // The record element in [data, data + size): its leader's size and
    // record type, its 001, and its ISSN subfields, those that are ISSNs
    // only in bibliographic records among them; false, with problem, when
    // it is not well formed (it then gives no subfields).
    bool read(const char *data, std::size_t size, MarcRecord *record, std::string *problem);

    // What the reading keeps from record to record for its memory: the
    // open elements' names as written, the open field's tag, the open
    // subfield's code, the text gathered, an attribute's value as written,
    // and the leader.
    struct Kept
    {
        std::vector<NameView> names;
        std::string tag;
        std::string code;
        std::string text;
        std::string raw;
        std::string leader;
    };

private:
    bool readElements(const char *data, std::size_t size, MarcRecord *record, std::string *problem);

    Kept m_kept;
};

#endif // ISSN_TOOL_MARCXMLRECORD_H
