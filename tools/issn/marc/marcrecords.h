// MARC 21 records from ISO 2709 (.mrc) or MARCXML input, and the subfields
// of each that carry ISSNs: 022 $a (ISSN), $y (incorrect), $z (cancelled),
// $l (ISSN-L), $m (cancelled ISSN-L); $x of the series statements 440 and
// 490 and the series added entries 800, 810, 811 and 830; and, in
// bibliographic records, $x of the linking entries 760 to 787. Values come
// as UTF-8 (MARC-8 records converted with YAZ).
#ifndef ISSN_TOOL_MARCRECORDS_H
#define ISSN_TOOL_MARCRECORDS_H

#include "marc/issnsubfields.h"

#include <string>
#include <vector>

struct IssnSubfield
{
    IssnSubfield() = default;
    // Made in its place in a record's list, its strings made at once, not
    // made empty and assigned: one is made for every ISSN subfield read.
    IssnSubfield(const char *tagData, std::size_t tagSize, char subfieldCode, IssnRole holds,
        const char *valueData, std::size_t valueSize, std::size_t fieldAt, std::size_t subfieldAt)
        : tag(tagData, tagSize)
        , code(subfieldCode)
        , role(holds)
        , value(valueData, valueSize)
        , field(fieldAt)
        , subfield(subfieldAt)
    {
    }

    std::string tag; // "022", "490", "776", ...
    char code = 0; // 'a', 'y', 'z', 'l', 'm', 'x'
    IssnRole role = IssnRole::None; // what it holds
    // The field's first indicator, as read (023: '0' an ISSN-L cluster,
    // '1' an ISSN-H one).
    char indicator1 = ' ';
    std::string value; // UTF-8, as written
    // Where it stands, for writing the record back mended. ISO 2709: the
    // field's place in the directory and the subfield's in the field;
    // MARCXML read by the tool's own reader: the field's place in the record.
    std::size_t field = 0;
    std::size_t subfield = 0;
    // MARCXML, from the record's first byte: its text (the content between
    // the subfield's tags), its code attribute's value, the end of its end
    // tag, and the subfield element's name as written ("marc:subfield");
    // its field's start tag begins at fieldBegin, and its end tag ends at
    // fieldEnd.
    std::size_t textBegin = 0;
    std::size_t textEnd = 0;
    std::size_t codeAt = 0;
    std::size_t elementEnd = 0;
    std::size_t fieldBegin = 0;
    std::size_t fieldEnd = 0;
    std::string element;
};

struct MarcRecord
{
    unsigned long long number = 0; // in the input, from 1
    unsigned long long offset = 0; // its first byte's, from 0
    unsigned long long size = 0; // its bytes in the input
    bool marcxml = false; // read from MARCXML (else ISO 2709)
    // Read from MarcEdit's mnemonic text (.mrk): its subfields placed as
    // MARCXML's are, in the record's lines (marc/mrkrecord.h).
    bool mrk = false;
    // MARCXML: read by the tool's own reader, so that the positions of its
    // subfields are known (not so in another encoding than UTF-8).
    bool placed = false;
    unsigned long long line = 0; // MARCXML: the line it begins on, from 1
    std::string controlNumber; // 001, or empty
    std::size_t leaderSize = 0; // its leader's bytes, 0 without one
    char type = ' '; // leader position 6
    // Leader position 6 names a kind that is not bibliographic (authority,
    // holdings, classification, community information): its tags mean other
    // things and it is not checked. A code MARC 21 names nowhere leaves it
    // bibliographic.
    bool notBibliographic = false;
    std::vector<IssnSubfield> subfields;
    // Why it could not be read whole; its subfields are those that could be
    // read safely. Empty when it was read whole.
    std::string damage;
    // What the reading took in its stride (a leader that lies, UTF-8 under a
    // MARC-8 leader): said about the record, not counted against it.
    std::vector<std::string> notes;

    // Empty again, keeping the memory of its lists for the next record.
    void clear()
    {
        std::vector<IssnSubfield> keptSubfields;
        keptSubfields.swap(subfields);
        keptSubfields.clear();
        *this = MarcRecord();
        subfields.swap(keptSubfields);
    }
};

class MarcReader
{
public:
    enum Format { Detect, ISO2709, MARCXML, MRK };
    enum Result { Read, Unreadable, End, InputError };

    // Reads fd, which it does not close.
    MarcReader(int fd, Format format);
    ~MarcReader();
    MarcReader(const MarcReader &) = delete;
    MarcReader &operator=(const MarcReader &) = delete;

    // The next record. Unreadable: record->number, ->offset (and ->line)
    // say which, problem why; the next call goes on with what follows it.
    // Read with record->damage set: read in part.
    Result next(MarcRecord *record, std::string *problem);

    // For a reader that copies its input: nothing from position on is let
    // go until a later call says so.
    void keepFrom(unsigned long long position);
    // The input's bytes [from, to), valid until the next call of next():
    // false unless they are still held (kept, and read).
    bool bytes(
        unsigned long long from, unsigned long long to, const char **data, std::size_t *size) const;
    // Reads what is left of the input (after the last record, at End): the
    // position of its end; false on a read error.
    bool readToEnd(unsigned long long *end);

    // At End: what the input is, when it holds no MARC record ("a picture
    // (PNG)", "an XML document whose root element is <OAI-PMH> ..."); empty
    // when it held records, or nothing at all.
    const std::string &notMarc() const;

    // Bytes between records that belong to none (Ctrl-Z, NUL, extra record
    // terminators), skipped so far.
    unsigned long long strayBytes() const;
    // Whether a UTF-8 byte order mark before the first ISO 2709 record was
    // skipped (counted among the stray bytes).
    bool skippedByteOrderMark() const;

private:
    struct Private;
    Private *d;
};

#endif // ISSN_TOOL_MARCRECORDS_H
