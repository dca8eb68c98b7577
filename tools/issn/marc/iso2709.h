// One ISO 2709 record read from its own structure: the 24-byte leader, the
// directory's 12-byte entries (tag, field length, starting position), and
// the fields they point to at the base address, with MARC 21's field and
// subfield delimiters. Nothing is trusted that would read outside the
// record: a damaged record gives what can be read safely and says what is
// wrong. MARC 21's indicator count and subfield code length (2 and 2) and
// its entry map (4500) are taken whatever the leader says. A record is
// written again (serialise) with the same structure, from the same
// constants: the parser and the serialiser know ISO 2709 once.
#ifndef ISSN_TOOL_ISO2709_H
#define ISSN_TOOL_ISO2709_H

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Iso2709 {

const char recordTerminator = '\x1d';
const char fieldTerminator = '\x1e';
const char subfieldDelimiter = '\x1f';

// The leader: its length, and where its numbers stand, in digits.
const std::size_t leaderLength = 24;
const std::size_t recordLengthAt = 0;
const std::size_t recordLengthDigits = 5;
const std::size_t indicatorCountAt = 10;
const std::size_t subfieldCodeLengthAt = 11;
const std::size_t baseAddressAt = 12;
const std::size_t baseAddressDigits = 5;
// The entry map says how long a directory entry's numbers are: MARC 21's
// "4500", a field length of 4 digits and a starting position of 5, then
// the length of an implementation-defined part (0) and an undefined byte.
const std::size_t entryMapAt = 20;
const char entryMap[] = "4500";
// The part of the entry map a reader goes by (the last byte is undefined).
const std::size_t entryMapRead = 3;

// A directory entry: the field's tag, its length (its terminator included)
// and where it starts from the base address, each in digits.
const std::size_t tagLength = 3;
const std::size_t fieldLengthAt = 3;
const std::size_t fieldLengthDigits = 4;
const std::size_t fieldStartAt = 7;
const std::size_t fieldStartDigits = 5;
const std::size_t entryLength = 12;

// A data field begins with its indicators, MARC 21's two.
const std::size_t indicatorCount = 2;

// The largest number that count digits can write: 9999 for 4.
inline std::size_t largestIn(std::size_t count)
{
    std::size_t largest = 0;
    for (std::size_t i = 0; i < count; ++i)
        largest = largest * 10 + 9;
    return largest;
}

// Bytes of the record as read, in its encoding: a view, valid while the
// record's bytes are. Read into views instead of strings, so that reading
// a record copies none of its fields.
struct Bytes
{
    const char *data = 0;
    std::size_t size = 0;

    Bytes() = default;
    Bytes(const char *at, std::size_t count)
        : data(at)
        , size(count)
    {
    }
    std::string str() const { return std::string(data, size); }
    bool empty() const { return size == 0; }
    char operator[](std::size_t i) const { return data[i]; }
    bool operator==(const Bytes &other) const
    {
        return size == other.size && (size == 0 || std::memcmp(data, other.data, size) == 0);
    }
    bool operator!=(const Bytes &other) const { return !(*this == other); }
    // Whether they are these characters: is("001").
    template <std::size_t N> bool is(const char (&text)[N]) const
    {
        return size == N - 1 && std::memcmp(data, text, N - 1) == 0;
    }
};

struct Subfield
{
    char code = 0;
    Bytes value;
};

struct Field
{
    Bytes tag;
    bool control = false; // 001 to 009: data without indicators or subfields
    Bytes data; // a control field's bytes
    Bytes indicators; // a data field's two
    std::vector<Subfield> subfields;
    std::size_t offset = 0; // of its first byte in the record
    std::size_t length = 0; // its bytes, the field terminator included
};

// One record's ISO 2709 framing as read: its leader and the fields its
// directory frames (a MarcRecord is what the tool reads from them). Views
// into the bytes it was read from, which must outlive it.
struct Framing
{
    Bytes leader;
    std::vector<Field> fields; // in the directory's order
    // Why the record could not be read whole (a directory entry pointing
    // outside it, a directory that does not end, ...): empty when it was.
    std::string damage;
    // Departures the reading took in its stride (a leader's indicator count
    // other than 2, a field without its terminator): notes, not damage.
    std::vector<std::string> notes;
};

// Which data fields to read into subfields, by tag; the others keep their
// place and bytes only.
typedef bool (*TagFilter)(const char *tag);

// The record in data[0, size), its record terminator included or not;
// wanted, when given, says which data fields are split into subfields
// (most fields of a record hold no ISSN, and need not be).
Framing parse(const char *data, std::size_t size, TagFilter wanted = 0);
// The same into a record read before, whose memory is used again, so that
// a file of records is read without allocating anew for each.
void parse(const char *data, std::size_t size, Framing *into, TagFilter wanted = 0);

// Writing a record: a field as it is to be written, its tag and its bytes
// (the field terminator included).
struct FieldBytes
{
    std::string tag;
    std::string bytes;
};

// The record of leader and fields, the fields in the directory's order
// and their data laid out in dataOrder (each field's index, once): the
// directory made for them, the leader's record length and base address
// written to fit, its other bytes kept as given. False, with
// why, when a field's length or start, or the record's length, is more
// than its digits can say.
bool serialise(const Bytes &leader, const std::vector<FieldBytes> &fields,
    const std::vector<std::size_t> &dataOrder, std::string *record, std::string *why);

// The bytes of a data field: its indicators, then each subfield's
// delimiter, code and value, then the field terminator.
typedef std::vector<std::pair<char, std::string>> SubfieldValues;
std::string dataField(const Bytes &indicators, const SubfieldValues &subfields);

} // namespace Iso2709

#endif // ISSN_TOOL_ISO2709_H
