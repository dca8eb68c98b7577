#include "iso2709.h"

#include <cstring>
#include <utility>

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
// False when bytes stand between the indicators and the first subfield.
bool readDataField(const char *p, std::size_t size, Field *field)
{
    field->indicators.assign(p, size < 2 ? size : 2);
    std::size_t at = size < 2 ? size : 2;
    const bool clean = at == size || p[at] == subfieldDelimiter;
    // Bytes before the first delimiter belong to no subfield.
    while (at < size && p[at] != subfieldDelimiter)
        ++at;
    while (at < size) {
        const std::size_t begin = at + 1;
        std::size_t end = begin;
        while (end < size && p[end] != subfieldDelimiter)
            ++end;
        if (end > begin) {
            Subfield subfield;
            subfield.code = p[begin];
            subfield.value.assign(p + begin + 1, end - begin - 1);
            field->subfields.push_back(subfield);
        }
        at = end;
    }
    return clean;
}

} // namespace

Record parse(const char *data, std::size_t size, TagFilter wanted)
{
    Record record;
    if (size > 0 && data[size - 1] == recordTerminator)
        --size;
    if (size < leaderLength) {
        record.damage = "shorter than its 24-byte leader";
        return record;
    }
    record.leader.assign(data, leaderLength);
    if (data[10] != '2' || data[11] != '2')
        record.notes.push_back("the leader gives an indicator count of " + printable(data[10])
            + " and a subfield code length of " + printable(data[11])
            + "; read as MARC 21's 2 and 2");

    if (std::memcmp(data + 20, "450", 3) != 0)
        record.notes.push_back("the leader's entry map " + std::string(data + 20, 4)
            + " is not MARC 21's 4500; read as 4500");

    // The directory ends at the first field terminator where an entry would
    // begin; the data begins right after it, at the base address.
    std::size_t directoryEnd = 0;
    for (std::size_t at = leaderLength; at < size; at += 12) {
        if (data[at] == fieldTerminator) {
            directoryEnd = at;
            break;
        }
    }
    if (!directoryEnd) {
        record.damage = "its directory has no end";
        return record;
    }
    // Where the leader's base address says otherwise, the directory's own
    // end is taken: it is the structure, the number is only a number.
    const std::size_t base = directoryEnd + 1;
    if (digits(data + 12, 5) != long(base))
        record.notes.push_back("the leader's base address " + std::string(data + 12, 5)
            + " is not where the directory ends; read from " + std::to_string(base));

    record.fields.reserve((directoryEnd - leaderLength) / 12);
    for (std::size_t entry = leaderLength; entry + 12 <= directoryEnd; entry += 12) {
        const char *p = data + entry;
        const long length = digits(p + 3, 4);
        const long start = digits(p + 7, 5);
        const std::string tag(p, 3);
        if (length < 1 || start < 0 || base + std::size_t(start) + std::size_t(length) > size) {
            if (record.damage.empty())
                record.damage = "the directory entry for " + tag + " points outside the record";
            continue;
        }
        Field field;
        field.tag = tag;
        field.offset = base + std::size_t(start);
        field.length = std::size_t(length);
        const char *bytes = data + field.offset;
        // The field ends at its terminator, which no data may hold: one
        // before the end of the length the directory gives ends it early.
        std::size_t count = 0;
        while (count < field.length && bytes[count] != fieldTerminator
            && bytes[count] != recordTerminator)
            ++count;
        if (count < field.length) {
            if (count + 1 != field.length)
                record.notes.push_back(
                    "field " + tag + " has a terminator before the end of its length; read to it");
        } else {
            record.notes.push_back("field " + tag + " does not end with a field terminator");
        }
        field.control = tag.compare(0, 2, "00") == 0;
        if (field.control) {
            field.data.assign(bytes, count);
            if (field.data.find(subfieldDelimiter) != std::string::npos)
                record.notes.push_back("control field " + tag + " holds subfield delimiters");
        } else if ((!wanted || wanted(p)) && !readDataField(bytes, count, &field))
            record.notes.push_back("field " + tag
                + " has bytes between its indicators and its first subfield, which belong to none");
        bool ascii = true;
        for (std::size_t i = 0; i < field.indicators.size(); ++i)
            ascii = ascii && static_cast<unsigned char>(field.indicators[i]) < 0x80;
        for (std::size_t i = 0; i < field.subfields.size(); ++i)
            ascii = ascii && static_cast<unsigned char>(field.subfields[i].code) < 0x80;
        if (!ascii)
            record.notes.push_back("field " + tag
                + " has an indicator or subfield code that is not "
                  "ASCII; read as one byte");
        record.fields.push_back(std::move(field));
    }
    return record;
}

} // namespace Iso2709
