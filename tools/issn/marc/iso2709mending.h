// An ISO 2709 record read from its bytes and written again with some of
// its data fields' subfields changed, or fields added after them: every
// field not changed keeps its bytes, in the data's order; the changed
// fields, the directory and the leader's numbers are written anew
// (Iso2709::serialise).
#ifndef ISSN_TOOL_ISO2709MENDING_H
#define ISSN_TOOL_ISO2709MENDING_H

#include "marc/iso2709.h"

#include <string>
#include <vector>

namespace Iso2709 {

class Mending
{
public:
    // The record in data[0, size), which must outlive the mending.
    Mending(const char *data, std::size_t size);

    const Framing &framing() const { return m_framing; }

    // Why the record is not to be written mended with fields of these tags
    // changed: its damage, or the first note about such a field (one that
    // departs from ISO 2709, whose bytes outside its subfields would be
    // lost). Departures elsewhere are kept as read. Empty when it may be.
    std::string departure(const std::vector<std::string> &changedTags) const;

    // Whether the record was read with this field and subfield (the
    // directory's index, the subfield's in the field).
    bool holds(std::size_t field, std::size_t subfield) const;
    // The subfields field is to be written with: those read until changed
    // here. The field must be one held.
    SubfieldValues &subfields(std::size_t field);
    // A new field after field (and the fields added after it before), with
    // its tag and indicators and these subfields.
    void addFieldAfter(std::size_t field, const SubfieldValues &subfields);

    // The record as mended; false, with why, when it cannot be written.
    bool write(std::string *record, std::string *why) const;

private:
    const char *m_data;
    Framing m_framing;
    std::vector<bool> m_changed; // by field: written from m_subfields
    std::vector<SubfieldValues> m_subfields;
    std::vector<std::vector<std::string>> m_added; // by field: the bytes of those after it
};

} // namespace Iso2709

#endif // ISSN_TOOL_ISO2709MENDING_H
