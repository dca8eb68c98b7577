// The document scanner of MARCXML input: it walks the XML document's
// markup (comments, CDATA, declarations, tags and the namespaces they
// declare) to each MARC 21 record element, in a collection, alone, or
// inside an SRU or OAI-PMH answer, and hands the record's bytes to the
// tool's own reader (UTF-8) or libxml2 (another declared encoding). It
// keeps what the document holds besides (its root element, other
// namespaces' records, an OAI-PMH error or deleted records), to say what a
// document of no MARC record is.
#ifndef ISSN_TOOL_MARCXMLDOCUMENT_H
#define ISSN_TOOL_MARCXMLDOCUMENT_H

#include "marc/marcrecords.h"
#include "marc/marcscan.h"
#include "marc/marcxmllibxml2.h"
#include "marc/marcxmlrecord.h"

#include <string>
#include <utility>
#include <vector>

class MarcxmlDocument
{
public:
    explicit MarcxmlDocument(MarcScan &scan);

    // The next record, as MarcReader::next says.
    MarcReader::Result next(MarcRecord *record, std::string *problem);

    // What the document held, at its end, when it held no MARC record
    // (firstBytes: the input's first bytes); empty for a MARC 21
    // collection of no records.
    std::string whatHeld(const std::string &firstBytes) const;

    // A start tag's or end tag's name and attributes, as written.
    struct Tag
    {
        std::string name; // qualified, as written
        std::vector<std::pair<std::string, std::string>> attributes; // name, raw value
        bool end = false;
        bool empty = false; // <x/>
    };

private:
    // An open element and the namespaces it declares (prefix, URI).
    struct Element
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> namespaces;
    };

    char byte(unsigned long long position) const { return m_scan.byte(position); }
    const char *bytes(unsigned long long position) const { return m_scan.bytes(position); }
    unsigned long long end() const { return m_scan.end(); }
    bool fill(unsigned long long until) { return m_scan.fill(until); }
    void release(unsigned long long keep) { m_scan.release(keep); }

    bool skipText(unsigned long long *p);
    bool readMarkup(unsigned long long p, unsigned long long markup, Tag *tag);
    void openElement(const Tag &tag, unsigned long long p, std::size_t markupSize);
    bool isMarcRecord(const Tag &tag);
    void closeElement(const Tag &tag);
    std::string namespaceOf(const std::string &prefix) const;
    unsigned long long markupEnd(unsigned long long p);
    void countLines(unsigned long long from, unsigned long long to);
    unsigned long long find(unsigned long long from, const std::string &needle, const char *after);
    MarcReader::Result wholeRecord(const std::string &name, MarcRecord *record,
        std::string *problem, unsigned long long start, unsigned long long startLine,
        std::size_t depth);
    MarcReader::Result cutShort(MarcRecord *record, std::string *problem, unsigned long long start,
        unsigned long long startLine);
    void noteEncoding(unsigned long long p, unsigned long long markup);
    MarcReader::Result readMarcxml(unsigned long long start, unsigned long long finish,
        unsigned long long startLine, std::size_t depth, MarcRecord *record, std::string *problem);
    static bool isUtf8Name(const std::string &name);
    MarcReader::Result readMarcxmlWithLibxml2(unsigned long long start, unsigned long long finish,
        std::size_t depth, MarcRecord *record, std::string *problem);

    MarcScan &m_scan;
    // The document's root element and its namespace, the first record
    // element in another namespace than MARC 21's, and an OAI-PMH error's
    // code.
    std::string rootName;
    std::string rootNamespace;
    std::string foreignRecordNamespace;
    bool otherRecords = false; // record elements not MARC 21's (SRU's, OAI-PMH's)
    // OAI-PMH records of that namespace, and those among them whose header
    // says they were deleted (a harvest's page of deletions has no metadata).
    unsigned long long oaiRecords = 0;
    unsigned long long oaiDeleted = 0;
    std::string errorCode;
    // The open elements, the document's declared encoding, and the line at
    // the scan's place.
    std::vector<Element> open;
    MarcxmlRecordReader marcxml; // of the records in UTF-8
    std::string encoding;
    unsigned long long line = 1;
    Libxml2RecordReader libxml2; // of the records in other encodings
};

#endif // ISSN_TOOL_MARCXMLDOCUMENT_H
