// Changes to one record of MarcEdit's mnemonic text (.mrk), at the places
// its reader gave its ISSN subfields (marc/mrkrecord.h): every other byte
// of the record is kept as read, its line ends, its mnemonics, its other
// subfields and fields. New text is written as MarcEdit writes it
// (marc/mrkmnemonics.h), in the record's MARC-8 mnemonics or UTF-8.
#ifndef ISSN_TOOL_MRKSPLICE_H
#define ISSN_TOOL_MRKSPLICE_H

#include "marc/marcrecords.h"
#include "marc/mrkrecord.h"

#include <string>
#include <vector>

class MrkSplice
{
public:
    // The record's bytes as read, which must outlive it.
    explicit MrkSplice(const std::string &raw);

    // Whether the subfield stands in the record where its reader said.
    bool holds(const IssnSubfield &subfield) const;
    // The subfield's text as written.
    std::string text(const IssnSubfield &subfield) const;

    // The first length bytes of the subfield's text replaced by the UTF-8
    // value; false when the record's mnemonics cannot write it (beyond
    // ASCII in a MARC-8 record).
    bool replace(const IssnSubfield &subfield, std::size_t length, const std::string &value);
    // The same with text as written, copied.
    void replaceWritten(const IssnSubfield &subfield, std::size_t length, const std::string &text);
    // The subfield's code made code.
    void recode(const IssnSubfield &subfield, char code);
    // The subfield gone: its '$', its code and its text.
    void remove(const IssnSubfield &subfield);
    // A new subfield right after it, of a UTF-8 value (false as for
    // replace) or of text as written.
    bool addAfter(const IssnSubfield &subfield, char code, const std::string &value);
    void addWrittenAfter(const IssnSubfield &subfield, char code, const std::string &text);
    // New fields right after the subfield's, each of one subfield code of
    // text as written, with its field's tag and indicators as written and
    // the record's line ends.
    void fieldsAfter(
        const IssnSubfield &subfield, char code, const std::vector<std::string> &texts);

    // The record with the changes made.
    std::string mended() const;

private:
    struct Edit
    {
        std::size_t at;
        std::size_t length;
        std::string text;
    };

    std::string lineEndOf(const IssnSubfield &subfield) const;

    const std::string &m_raw;
    bool m_utf8;
    std::vector<Edit> m_edits;
};

#endif // ISSN_TOOL_MRKSPLICE_H
