/*
 * Parses a small XML document whose root wraps one record element, and copies the leader's size
 * and type, the 001 and the ISSN subfields from the tree into the record. The constructor makes
 * the parser that each read uses again, and the destructor frees it. A read walks the record's
 * children once for the leader and once for the fields, and frees the tree before it returns.
 */
#include "marc/marcxmllibxml2.h"

#include "marc/issnsubfields.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>

namespace {

std::string attribute(xmlNode *node, const char *name)
{
    // Null when the attribute is absent, so an absent attribute and an empty one both give an
    // empty string.
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    const std::string result = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return result;
}

std::string content(xmlNode *node)
{
    xmlChar *value = xmlNodeGetContent(node);
    const std::string result = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return result;
}

// libxml2 keeps a node's prefix apart from its name, so marc:leader and leader both match; the
// namespace itself is not compared.
bool isElement(xmlNode *node, const char *name)
{
    return node->type == XML_ELEMENT_NODE
        && std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

// libxml2's own messages (an encoder's "I/O error : encoder error" on
// standard error, which XML_PARSE_NOERROR does not silence) are not the
// tool's: a record it cannot read is named by the tool.
void silent(void *, const char *, ...) { }

} // namespace

Libxml2RecordReader::Libxml2RecordReader()
    : m_parser(xmlNewParserCtxt())
{
    xmlSetGenericErrorFunc(0, silent);
}

Libxml2RecordReader::~Libxml2RecordReader()
{
    if (m_parser)
        xmlFreeParserCtxt(m_parser);
}

bool Libxml2RecordReader::read(
    const std::string &document, MarcRecord *record, std::string *problem)
{
    xmlDoc *doc = m_parser
        ? xmlCtxtReadMemory(m_parser, document.data(), int(document.size()), 0, 0,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA)
        : 0;
    xmlNode *root = doc ? xmlDocGetRootElement(doc) : 0;
    xmlNode *element = root ? root->children : 0;
    while (element && element->type != XML_ELEMENT_NODE)
        element = element->next;
    // A parser that could not be made, a failed parse and a root without a child element all end
    // here; only the last has a tree to free.
    if (!element) {
        if (doc)
            xmlFreeDoc(doc);
        *problem = "not well-formed XML";
        return false;
    }
    for (xmlNode *child = element->children; child; child = child->next) {
        if (isElement(child, "leader")) {
            const std::string leader = content(child);
            // The type is the leader's seventh byte; a leader of six bytes or fewer gives a space.
            record->type = leader.size() > 6 ? leader[6] : ' ';
            record->leaderSize = leader.size();
        }
    }
    for (xmlNode *child = element->children; child; child = child->next) {
        if (isElement(child, "controlfield")) {
            if (attribute(child, "tag") == "001" && record->controlNumber.empty())
                record->controlNumber = content(child);
            continue;
        }
        if (!isElement(child, "datafield"))
            continue;
        const std::string tag = attribute(child, "tag");
        const std::string indicator1 = attribute(child, "ind1");
        for (xmlNode *sub = child->children; sub; sub = sub->next) {
            if (!isElement(sub, "subfield"))
                continue;
            const std::string code = attribute(sub, "code");
            // The size is tested first, so that an absent code, read as an empty string, gives no
            // role.
            const IssnRole role = code.size() == 1 ? issnRole(tag, code[0], true) : IssnRole::None;
            if (role != IssnRole::None) {
                IssnSubfield issn;
                issn.tag = tag;
                issn.code = code[0];
                issn.role = role;
                issn.value = content(sub);
                if (indicator1.size() == 1)
                    issn.indicator1 = indicator1[0];
                record->subfields.push_back(issn);
            }
        }
    }
    xmlFreeDoc(doc);
    return true;
}
