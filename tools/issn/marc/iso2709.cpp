#include "marc/iso2709.h"

#include <cstring>

namespace Iso2709 {

namespace {

// The number written in digits at p, count of them; -1 when any is not one.
long digits(const char *p, std::size_t count)
{
    long value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

std::string printable(char c)
{
    return c >= 0x20 && c < 0x7f ? std::string(1, c)
                                 : "0x" + std::to_string(int(static_cast<unsigned char>(c)));
}

// A data field's bytes (its terminator dropped): two indicators, then
// subfields, each a delimiter, a one-byte code and its data.
// False when bytes stand between the indicators and the first subfield;
// *high set when an indicator or a subfield code is not ASCII.
bool readDataField(const char *p, std::size_t size, Field *field, bool *high)
{
    unsigned char codes = 0; // every indicator and code, or'ed
    std::size_t count = 0; // subfields, each kept in its place from the last record
    field->indicators = Bytes(p, size < 2 ? size : 2);
    std::size_t at = size < 2 ? size : 2;
    const bool clean = at == size || p[at] == subfieldDelimiter;
    // Bytes before the first delimiter belong to no subfield.
    const auto next = [p, size](std::size_t from) {
        const void *found = from < size ? std::memchr(p + from, subfieldDelimiter, size - from) : 0;
        return found ? std::size_t(static_cast<const char *>(found) - p) : size;
    };
    at = next(at);
    while (at < size) {
        const std::size_t begin = at + 1;
        const std::size_t end = next(begin);
        if (end > begin) {
            if (count == field->subfields.size())
                field->subfields.emplace_back();
            Subfield &subfield = field->subfields[count++];
            subfield.code = p[begin];
            codes |= static_cast<unsigned char>(p[begin]);
            subfield.value = Bytes(p + begin + 1, end - begin - 1);
        }
        at = end;
    }
    field->subfields.resize(count);
    for (std::size_t i = 0; i < field->indicators.size; ++i)
        codes |= static_cast<unsigned char>(field->indicators[i]);
    *high = codes >= 0x80;
    return clean;
}

} // namespace

Record parse(const char *data, std::size_t size, TagFilter wanted)
{
    Record record;
    parse(data, size, &record, wanted);
    return record;
}

void parse(const char *data, std::size_t size, Record *into, TagFilter wanted)
{
    Record &record = *into;
    record.leader = Bytes();
    record.damage.clear();
    record.notes.clear();
    std::size_t used = 0; // fields, each kept in its place from the last record
    if (size > 0 && data[size - 1] == recordTerminator)
        --size;
    if (size < leaderLength) {
        record.damage = "shorter than its 24-byte leader";
        record.fields.clear();
        return;
    }
    record.leader = Bytes(data, leaderLength);
    if (data[10] != '2' || data[11] != '2')
        record.notes.push_back("the leader gives an indicator count of " + printable(data[10])
            + " and a subfield code length of " + printable(data[11])
            + "; read as MARC 21's 2 and 2");

    if (std::memcmp(data + 20, "450", 3) != 0)
        record.notes.push_back("the leader's entry map " + std::string(data + 20, 4)
            + " is not MARC 21's 4500; read as 4500");

    // The directory ends at the first field terminator after the leader,
    // as MARC libraries read it: an entry holds a tag and digits, never a
    // terminator. The data begins right after it, at the base address.
    const void *terminator = std::memchr(data + leaderLength, fieldTerminator, size - leaderLength);
    if (!terminator) {
        record.damage = "its directory has no end";
        record.fields.clear();
        return;
    }
    const std::size_t directoryEnd = std::size_t(static_cast<const char *>(terminator) - data);
    // Where the leader's base address says otherwise, the directory's own
    // end is taken: it is the structure, the number is only a number.
    const std::size_t base = directoryEnd + 1;
    if (digits(data + 12, 5) != long(base))
        record.notes.push_back("the leader's base address " + std::string(data + 12, 5)
            + " is not where the directory ends; read from " + std::to_string(base));
    // A directory that is not a whole number of entries (lengths that
    // overflowed their digits, a leader one byte longer) no longer lines
    // up with its entries somewhere: its entries are read up to the first
    // that is not sound, and no field from there on, whose entry could be
    // a slice of two.
    const std::size_t directorySize = directoryEnd - leaderLength;
    if (directorySize % 12 != 0)
        record.damage = "its directory, " + std::to_string(directorySize)
            + " bytes to its terminator, is not a whole number of 12-byte entries";
    const auto unsound = [&record](const char *entry, const char *why) {
        record.damage += (record.damage.empty() ? "" : "; ")
            + std::string("the directory entry for ") + std::string(entry, 3) + " " + why;
    };
    std::size_t fieldsEnd = 0; // where the field of the entry before ends
    for (std::size_t entry = leaderLength; entry + 12 <= directoryEnd; entry += 12) {
        const char *p = data + entry;
        const long length = digits(p + 3, 4);
        const long start = digits(p + 7, 5);
        if (length < 1 || start < 0 || base + std::size_t(start) + std::size_t(length) > size) {
            unsound(p, "points outside the record");
            break;
        }
        // A field begins where the data does, after a field terminator, or
        // where the field before it ends (one written without its
        // terminator); an entry pointing elsewhere points into a field.
        const std::size_t at = base + std::size_t(start);
        if (start > 0 && data[at - 1] != fieldTerminator && at != fieldsEnd) {
            unsound(p, "points into the middle of a field");
            break;
        }
        fieldsEnd = at + std::size_t(length);
        if (used == record.fields.size())
            record.fields.emplace_back();
        Field &field = record.fields[used++];
        field.tag = Bytes(p, 3);
        field.offset = base + std::size_t(start);
        field.length = std::size_t(length);
        const char *bytes = data + field.offset;
        // The field ends at its terminator, which no data may hold: one
        // before the end of the length the directory gives ends it early.
        std::size_t count = field.length;
        const void *fieldEnd = std::memchr(bytes, fieldTerminator, field.length);
        if (fieldEnd)
            count = std::size_t(static_cast<const char *>(fieldEnd) - bytes);
        if (const void *end = std::memchr(bytes, recordTerminator, count))
            count = std::size_t(static_cast<const char *>(end) - bytes);
        if (count < field.length) {
            if (count + 1 != field.length)
                record.notes.push_back("field " + field.tag.str()
                    + " has a terminator before the end of its length; read to it");
        } else {
            record.notes.push_back(
                "field " + field.tag.str() + " does not end with a field terminator");
        }
        if (count == 0)
            record.notes.push_back("field " + field.tag.str() + " is empty");
        field.control = p[0] == '0' && p[1] == '0';
        bool high = false; // an indicator or subfield code not ASCII
        field.data = Bytes();
        field.indicators = Bytes();
        if (field.control) {
            // With a filter, only the 001 of the control fields is kept.
            if (!wanted || (p[0] == '0' && p[1] == '0' && p[2] == '1'))
                field.data = Bytes(bytes, count);
            if (std::memchr(bytes, subfieldDelimiter, count))
                record.notes.push_back(
                    "control field " + field.tag.str() + " holds subfield delimiters");
        }
        // Into the subfields this field of the last record had.
        if (!field.control && (!wanted || wanted(p))) {
            if (!readDataField(bytes, count, &field, &high))
                record.notes.push_back("field " + field.tag.str()
                    + " has bytes between its indicators and its first subfield, which belong to "
                      "none");
        } else {
            field.subfields.clear();
        }
        if (high)
            record.notes.push_back("field " + field.tag.str()
                + " has an indicator or subfield code that is not "
                  "ASCII; read as one byte");
    }
    record.fields.resize(used);
}

} // namespace Iso2709
