/*
 * Parses a record once and keeps edits beside the parsed framing, in vectors indexed by field,
 * until write() assembles the result. An edited field is rebuilt from its subfield list, while an
 * untouched one is copied from the caller's buffer by offset and length. Directory order and data
 * order are worked out separately, because a record may lay out its data in another order than its
 * directory lists it.
 */
#include "marc/iso2709mending.h"

#include <algorithm>

namespace Iso2709 {

Mending::Mending(const char *data, std::size_t size)
    : m_data(data)
    , m_framing(parse(data, size))
    , m_changed(m_framing.fields.size(), false)
    , m_subfields(m_framing.fields.size())
    , m_added(m_framing.fields.size())
{
}

std::string Mending::departure(const std::vector<std::string> &changedTags) const
{
    if (!m_framing.damage.empty())
        return m_framing.damage;
    for (const std::string &note : m_framing.notes) {
        for (const std::string &tag : changedTags) {
            const std::string field = "field " + tag + " ";
            // The match relies on how the parser words its notes: they must begin with "field",
            // the tag and a space.
            if (note.compare(0, field.size(), field) == 0)
                return note;
        }
    }
    return std::string();
}

bool Mending::holds(std::size_t field, std::size_t subfield) const
{
    return field < m_framing.fields.size() && subfield < m_framing.fields[field].subfields.size();
}

SubfieldValues &Mending::subfields(std::size_t field)
{
    // The first call copies the subfields read; later calls return the same list, so edits add up.
    // Asking for the list is enough to have the field rebuilt. The index is not checked here.
    if (!m_changed[field]) {
        for (const Subfield &read : m_framing.fields[field].subfields)
            m_subfields[field].push_back(std::make_pair(read.code, read.value.str()));
        m_changed[field] = true;
    }
    return m_subfields[field];
}

void Mending::addFieldAfter(std::size_t field, const SubfieldValues &subfields)
{
    m_added[field].push_back(dataField(m_framing.fields[field].indicators, subfields));
}

bool Mending::write(std::string *record, std::string *why) const
{
    const std::vector<Field> &read = m_framing.fields;
    // In the directory: each field read, then those added after it.
    std::vector<FieldBytes> fields;
    std::vector<std::size_t> first(read.size()); // field i's place in fields
    for (std::size_t i = 0; i < read.size(); ++i) {
        // With one field added after field 0, first becomes {0, 2}: the added field takes place 1.
        first[i] = fields.size();
        const std::string tag = read[i].tag.str();
        fields.push_back(FieldBytes { tag,
            m_changed[i] ? dataField(read[i].indicators, m_subfields[i])
                         : std::string(m_data + read[i].offset, read[i].length) });
        for (const std::string &added : m_added[i])
            fields.push_back(FieldBytes { tag, added });
    }
    // In the data: the fields read in the order they had, each followed by
    // those added after it.
    std::vector<std::size_t> byOffset(read.size());
    for (std::size_t i = 0; i < byOffset.size(); ++i)
        byOffset[i] = i;
    std::sort(byOffset.begin(), byOffset.end(),
        [&read](std::size_t a, std::size_t b) { return read[a].offset < read[b].offset; });
    std::vector<std::size_t> dataOrder;
    dataOrder.reserve(fields.size());
    for (std::size_t i = 0; i < byOffset.size(); ++i) {
        // k = 0 is the field read itself, hence the <=.
        for (std::size_t k = 0; k <= m_added[byOffset[i]].size(); ++k)
            dataOrder.push_back(first[byOffset[i]] + k);
    }
    return serialise(m_framing.leader, fields, dataOrder, record, why);
}

} // namespace Iso2709
