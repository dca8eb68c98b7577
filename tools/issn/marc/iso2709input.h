// The ISO 2709 framing of an input: where each record's bytes begin and
// end (the leader's record length where it lands on a record terminator,
// else the terminator itself), the stray bytes between records, and each
// record read (Iso2709::parse) into a MarcRecord's ISSN subfields, its
// MARC-8 values converted to UTF-8.
#ifndef ISSN_TOOL_ISO2709INPUT_H
#define ISSN_TOOL_ISO2709INPUT_H

#include "marc/iso2709.h"
#include "marc/marcrecords.h"
#include "marc/marcscan.h"

#include <string>

class Marc8Converter;

class Iso2709Input
{
public:
    explicit Iso2709Input(MarcScan &scan);

    // The next record, as MarcReader::next says. At End of an input that
    // holds no ISO 2709 record, notMarc() says what it holds.
    MarcReader::Result next(MarcRecord *record, std::string *problem);

    const std::string &notMarc() const { return m_notMarc; }
    unsigned long long strayBytes() const { return m_strays; }
    bool skippedByteOrderMark() const { return m_byteOrderMark; }

private:
    bool skipBetweenRecords(MarcReader::Result *ended);
    bool holdsNone();
    MarcReader::Result frame(MarcRecord *record, std::string *problem);
    MarcReader::Result frameToTerminator(
        unsigned long long start, long length, MarcRecord *record, std::string *problem);
    MarcReader::Result read(unsigned long long start, std::size_t size, MarcRecord *record);
    void readSubfields(bool utf8, MarcRecord *record);
    void text(const Iso2709::Bytes &value, bool utf8, std::string *into);
    std::string text(const std::string &value, bool utf8);

    MarcScan &m_scan;
    unsigned long long m_strays = 0;
    bool m_byteOrderMark = false; // skipped before the first record
    bool m_utf8UnderMarc8Said = false;
    std::string m_notMarc;
    Iso2709::Framing m_framing; // the last record's, its memory used again
    // The MARC-8 converter, asked for at the first value in MARC-8; null
    // when it cannot be loaded.
    const Marc8Converter *m_marc8 = 0;
    bool m_marc8Asked = false;
};

#endif // ISSN_TOOL_ISO2709INPUT_H
