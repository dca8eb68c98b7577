// A MARCXML record written back with some of its subfields changed, by
// splicing its bytes where the tool's own reader found them
// (MarcxmlRecordReader): every byte but those of the changed subfields is
// kept as read. Edits are gathered first and made at once, from the last
// place to the first, so that none moves a place another is made at.
#ifndef ISSN_TOOL_MARCXMLSPLICE_H
#define ISSN_TOOL_MARCXMLSPLICE_H

#include "marc/marcrecords.h"

#include <string>
#include <vector>

class MarcxmlSplice
{
public:
    // The record's bytes, which must outlive the splice.
    explicit MarcxmlSplice(const std::string &record);

    // Whether the subfield's places lie inside the record. The edits below
    // are only for subfields it holds.
    bool holds(const IssnSubfield &subfield) const;
    // The subfield's text as written, between its tags (references and
    // entities not decoded).
    std::string text(const IssnSubfield &subfield) const;

    // The first count bytes of its text written as value (escaped).
    void replaceText(const IssnSubfield &subfield, std::size_t count, const std::string &value);
    // Its code, written as the one byte from, made to; false when it is
    // written otherwise (a character reference).
    bool recode(const IssnSubfield &subfield, char from, char to);
    // Its element removed whole; false when its start tag is not found.
    bool remove(const IssnSubfield &subfield);
    // A subfield of code and value (escaped) after it, indented as it is;
    // false when its start tag is not found.
    bool addAfter(const IssnSubfield &subfield, char code, const std::string &value);
    // A subfield of code and text as written (a subfield's text, escaped
    // already) right after it.
    void keepAfter(const IssnSubfield &subfield, char code, const std::string &text);
    // Its text written as values[0], and each further value in a field of
    // its own after its field, written as that field is (its start tag,
    // indentation and end tag), with one subfield of code; false when the
    // field is not where it was read.
    bool split(const IssnSubfield &subfield, char code, const std::vector<std::string> &values);

    // The record with every edit made.
    std::string spliced() const;

private:
    struct Edit
    {
        std::size_t at;
        std::size_t length; // of the bytes replaced
        std::string text;
    };

    std::string spaceBefore(std::size_t at) const;
    std::size_t elementBegin(const IssnSubfield &subfield) const;
    std::string element(const IssnSubfield &subfield, char code, const std::string &text) const;

    const std::string &m_record;
    std::vector<Edit> m_edits;
};

#endif // ISSN_TOOL_MARCXMLSPLICE_H
