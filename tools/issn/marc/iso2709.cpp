#include "marc/iso2709.h"

#include <algorithm>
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
    std::size_t at = size < indicatorCount ? size : indicatorCount;
    field->indicators = Bytes(p, at);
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

// The leader's departures from MARC 21 that the reading takes in its
// stride: indicator count and subfield code length, and entry map.
void noteLeader(const char *data, Framing *framing)
{
    const char indicators = data[indicatorCountAt];
    const char codeLength = data[subfieldCodeLengthAt];
    if (indicators != '2' || codeLength != '2')
        framing->notes.push_back("the leader gives an indicator count of " + printable(indicators)
            + " and a subfield code length of " + printable(codeLength)
            + "; read as MARC 21's 2 and 2");
    if (std::memcmp(data + entryMapAt, entryMap, entryMapRead) != 0)
        framing->notes.push_back("the leader's entry map " + std::string(data + entryMapAt, 4)
            + " is not MARC 21's 4500; read as 4500");
}

void addDamage(Framing *framing, const std::string &damage)
{
    framing->damage += (framing->damage.empty() ? "" : "; ") + damage;
}

// The field's bytes up to its terminator (or an early record terminator),
// and the notes its ending calls for.
std::size_t fieldData(const char *bytes, const Field &field, Framing *framing)
{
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
            framing->notes.push_back("field " + field.tag.str()
                + " has a terminator before the end of its length; read to it");
    } else {
        framing->notes.push_back(
            "field " + field.tag.str() + " does not end with a field terminator");
    }
    if (count == 0)
        framing->notes.push_back("field " + field.tag.str() + " is empty");
    return count;
}

// The field's content, count bytes at bytes: a control field's data, or a
// data field's indicators and subfields (those wanted read into subfields).
void readContent(
    const char *bytes, std::size_t count, TagFilter wanted, Field *field, Framing *framing)
{
    const char *tag = field->tag.data;
    field->control = tag[0] == '0' && tag[1] == '0';
    bool high = false; // an indicator or subfield code not ASCII
    field->data = Bytes();
    field->indicators = Bytes();
    if (field->control) {
        // With a filter, only the 001 of the control fields is kept.
        if (!wanted || tag[2] == '1')
            field->data = Bytes(bytes, count);
        if (std::memchr(bytes, subfieldDelimiter, count))
            framing->notes.push_back(
                "control field " + field->tag.str() + " holds subfield delimiters");
    }
    // Into the subfields this field of the last record had.
    if (!field->control && (!wanted || wanted(tag))) {
        if (!readDataField(bytes, count, field, &high))
            framing->notes.push_back("field " + field->tag.str()
                + " has bytes between its indicators and its first subfield, which belong to "
                  "none");
    } else {
        field->subfields.clear();
    }
    if (high)
        framing->notes.push_back("field " + field->tag.str()
            + " has an indicator or subfield code that is not "
              "ASCII; read as one byte");
}

// The fields of the directory's entries, from the base address on, up to
// the first entry that is not sound: how many were read into record.
std::size_t readFields(const char *data, std::size_t size, std::size_t directoryEnd,
    TagFilter wanted, Framing *framing)
{
    const std::size_t base = directoryEnd + 1;
    std::size_t used = 0; // fields, each kept in its place from the last record
    std::size_t fieldsEnd = 0; // where the field of the entry before ends
    for (std::size_t entry = leaderLength; entry + entryLength <= directoryEnd;
         entry += entryLength) {
        const char *p = data + entry;
        const long length = digits(p + fieldLengthAt, fieldLengthDigits);
        const long start = digits(p + fieldStartAt, fieldStartDigits);
        if (length < 1 || start < 0 || base + std::size_t(start) + std::size_t(length) > size) {
            addDamage(framing,
                "the directory entry for " + std::string(p, tagLength)
                    + " points outside the record");
            break;
        }
        // A field begins where the data does, after a field terminator, or
        // where the field before it ends (one written without its
        // terminator); an entry pointing elsewhere points into a field.
        const std::size_t at = base + std::size_t(start);
        if (start > 0 && data[at - 1] != fieldTerminator && at != fieldsEnd) {
            addDamage(framing,
                "the directory entry for " + std::string(p, tagLength)
                    + " points into the middle of a field");
            break;
        }
        fieldsEnd = at + std::size_t(length);
        if (used == framing->fields.size())
            framing->fields.emplace_back();
        Field &field = framing->fields[used++];
        field.tag = Bytes(p, tagLength);
        field.offset = at;
        field.length = std::size_t(length);
        const char *bytes = data + field.offset;
        readContent(bytes, fieldData(bytes, field, framing), wanted, &field, framing);
    }
    return used;
}

} // namespace

Framing parse(const char *data, std::size_t size, TagFilter wanted)
{
    Framing framing;
    parse(data, size, &framing, wanted);
    return framing;
}

void parse(const char *data, std::size_t size, Framing *into, TagFilter wanted)
{
    Framing &framing = *into;
    framing.leader = Bytes();
    framing.damage.clear();
    framing.notes.clear();
    if (size > 0 && data[size - 1] == recordTerminator)
        --size;
    if (size < leaderLength) {
        framing.damage = "shorter than its 24-byte leader";
        framing.fields.clear();
        return;
    }
    framing.leader = Bytes(data, leaderLength);
    noteLeader(data, &framing);

    // The directory ends at the first field terminator after the leader,
    // as MARC libraries read it: an entry holds a tag and digits, never a
    // terminator. The data begins right after it, at the base address.
    const void *terminator = std::memchr(data + leaderLength, fieldTerminator, size - leaderLength);
    if (!terminator) {
        framing.damage = "its directory has no end";
        framing.fields.clear();
        return;
    }
    const std::size_t directoryEnd = std::size_t(static_cast<const char *>(terminator) - data);
    // Where the leader's base address says otherwise, the directory's own
    // end is taken: it is the structure, the number is only a number.
    const std::size_t base = directoryEnd + 1;
    if (digits(data + baseAddressAt, baseAddressDigits) != long(base))
        framing.notes.push_back("the leader's base address "
            + std::string(data + baseAddressAt, baseAddressDigits)
            + " is not where the directory ends; read from " + std::to_string(base));
    // A directory that is not a whole number of entries (lengths that
    // overflowed their digits, a leader one byte longer) no longer lines
    // up with its entries somewhere: its entries are read up to the first
    // that is not sound, and no field from there on, whose entry could be
    // a slice of two.
    const std::size_t directorySize = directoryEnd - leaderLength;
    if (directorySize % entryLength != 0)
        framing.damage = "its directory, " + std::to_string(directorySize)
            + " bytes to its terminator, is not a whole number of 12-byte entries";
    framing.fields.resize(readFields(data, size, directoryEnd, wanted, &framing));
}

namespace {

// value in count digits, zeros before it.
void writeNumber(std::size_t value, std::size_t count, std::string *into)
{
    const std::string written = std::to_string(value);
    into->append(count - std::min(written.size(), count), '0');
    into->append(written);
}

} // namespace

bool serialise(const Bytes &leader, const std::vector<FieldBytes> &fields,
    const std::vector<std::size_t> &dataOrder, std::string *record, std::string *why)
{
    if (leader.size != leaderLength) {
        *why = "it has no leader";
        return false;
    }
    std::vector<std::size_t> start(fields.size());
    std::size_t dataSize = 0;
    for (std::size_t i = 0; i < dataOrder.size(); ++i) {
        start[dataOrder[i]] = dataSize;
        dataSize += fields[dataOrder[i]].bytes.size();
    }
    std::string directory;
    directory.reserve(fields.size() * entryLength + 1);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t length = fields[i].bytes.size();
        if (length > largestIn(fieldLengthDigits) || start[i] > largestIn(fieldStartDigits)) {
            *why = "a field would be longer than ISO 2709 can say";
            return false;
        }
        directory += fields[i].tag;
        writeNumber(length, fieldLengthDigits, &directory);
        writeNumber(start[i], fieldStartDigits, &directory);
    }
    directory += fieldTerminator;
    const std::size_t base = leaderLength + directory.size();
    const std::size_t length = base + dataSize + 1;
    if (length > largestIn(recordLengthDigits)) {
        *why = "the record would be longer than ISO 2709 can say";
        return false;
    }
    // The leader as given, but for the numbers that say where things are.
    // Its other departures from MARC 21 (an entry map of a file's own) are
    // kept as read: the tool reads the record as 4500 whatever they say.
    std::string written;
    writeNumber(length, recordLengthDigits, &written);
    written.append(leader.data + recordLengthDigits, baseAddressAt - recordLengthDigits);
    writeNumber(base, baseAddressDigits, &written);
    written.append(leader.data + baseAddressAt + baseAddressDigits,
        leaderLength - baseAddressAt - baseAddressDigits);
    written.reserve(length);
    written += directory;
    for (std::size_t i = 0; i < dataOrder.size(); ++i)
        written += fields[dataOrder[i]].bytes;
    written += recordTerminator;
    record->swap(written);
    return true;
}

std::string dataField(const Bytes &indicators, const SubfieldValues &subfields)
{
    std::string field = indicators.str();
    for (std::size_t k = 0; k < subfields.size(); ++k) {
        field += subfieldDelimiter;
        field += subfields[k].first;
        field += subfields[k].second;
    }
    return field + fieldTerminator;
}

} // namespace Iso2709
