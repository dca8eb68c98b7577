// A MARC 21 record element of a MARCXML document declared in another
// encoding than UTF-8, read with libxml2, which converts it: the same items
// as the tool's own reader of UTF-8 records gives (marcxmlrecord.h), but
// for where each subfield stands, which libxml2 does not say (--fix then
// leaves such records as they are).
#ifndef ISSN_TOOL_MARCXMLLIBXML2_H
#define ISSN_TOOL_MARCXMLLIBXML2_H

#include "marc/marcrecords.h"

#include <libxml/parser.h>

#include <string>

class Libxml2RecordReader
{
public:
    Libxml2RecordReader();
    ~Libxml2RecordReader();
    Libxml2RecordReader(const Libxml2RecordReader &) = delete;
    Libxml2RecordReader &operator=(const Libxml2RecordReader &) = delete;

    // The record in document, an XML document of one element holding the
    // record element (with the namespaces declared around it): its leader's
    // size and record type, its 001 and its ISSN subfields, those that are
    // ISSNs only in bibliographic records among them; false, with problem,
    // when it is not well formed.
    bool read(const std::string &document, MarcRecord *record, std::string *problem);

private:
    // One parser for every record, not a fresh one each time
    // (xmlReadMemory), whose setting up would cost more than a record's
    // parse.
    xmlParserCtxtPtr m_parser;
};

#endif // ISSN_TOOL_MARCXMLLIBXML2_H
