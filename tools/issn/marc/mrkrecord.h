// One record of MarcEdit's mnemonic text (.mrk): a line for each field,
// "=LDR  " and the leader, "=001  " and a control field's data, "=022  "
// and a data field's two indicators (a backslash for a blank) and its
// subfields, each '$' and its code. Where each ISSN subfield's text stands
// in the lines is kept, so that --fix can write it back changed.
#ifndef ISSN_TOOL_MRKRECORD_H
#define ISSN_TOOL_MRKRECORD_H

#include "marc/marcrecords.h"

#include <set>
#include <string>

class Marc8Converter;

class MrkRecordReader
{
public:
    // The record in [data, data + size), whose first line is line firstLine
    // of the input: its leader, its 001 and its ISSN subfields, read as a
    // bibliographic record's. A line that is not a field as the format has
    // it makes the record damaged, named with its line number: the fields
    // before it are read, none from it on.
    void read(const char *data, std::size_t size, unsigned long long firstLine, MarcRecord *record);

private:
    // The field on line [begin, end) of the record's bytes; false, with
    // record->damage set, when it is not one.
    bool readLine(const char *data, std::size_t begin, std::size_t end, unsigned long long line,
        MarcRecord *record);
    bool readDataField(const char *data, std::size_t begin, std::size_t end,
        unsigned long long line, MarcRecord *record);
    void readLeader(const char *data, std::size_t begin, std::size_t end, MarcRecord *record);
    // A subfield's or control field's text decoded into m_value as UTF-8.
    void decode(const char *p, std::size_t size, unsigned long long line, MarcRecord *record);
    // The mnemonics of a text not otherwise decoded, looked at for one not
    // known.
    void noteUnknown(const char *p, std::size_t size, unsigned long long line, MarcRecord *record);
    void sayUnknown(unsigned long long line, MarcRecord *record);

    bool m_utf8 = false; // the record's mnemonics stand for Unicode, not MARC-8
    std::size_t m_field = 0; // the place of the field being read
    std::string m_value;
    std::string m_leader;
    std::string m_unknown;
    std::string m_marc8;
    // Said once for the input: each mnemonic not known, UTF-8 under MARC-8.
    std::set<std::string> m_unknownSaid;
    bool m_utf8UnderMarc8Said = false;
    const Marc8Converter *m_converter = 0;
    bool m_converterAsked = false;
};

// Whether the record's mnemonics in [data, data + size) stand for Unicode
// (UTF-8): leader position 09 'a', or UTF-8 text under a MARC-8 leader (or
// none).
bool mrkIsUtf8(const char *data, std::size_t size);

#endif // ISSN_TOOL_MRKRECORD_H
