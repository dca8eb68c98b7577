/*
 * Gathers changes to a record's bytes as edits (a place, a length to replace and the new text) and
 * makes them all in one go at the end. Each edit's place is counted in the record as it was given,
 * so the methods that add edits leave that text alone and spliced works on a copy. The places come
 * from the subfield, and holds tells whether they lie within the record.
 */
#include "marc/marcxmlsplice.h"

#include <algorithm>
#include <cstring>

namespace {

std::string escapedXml(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += text[i];
        }
    }
    return out;
}

} // namespace

MarcxmlSplice::MarcxmlSplice(const std::string &record)
    : m_record(record)
{
}

// The order of textBegin and textEnd matters because text subtracts them. codeAt must be below the
// size, as recode reads the byte there. The field's own bounds are left to split.
bool MarcxmlSplice::holds(const IssnSubfield &subfield) const
{
    return subfield.textEnd <= m_record.size() && subfield.textBegin <= subfield.textEnd
        && subfield.elementEnd <= m_record.size() && subfield.codeAt < m_record.size();
}

std::string MarcxmlSplice::text(const IssnSubfield &subfield) const
{
    return m_record.substr(subfield.textBegin, subfield.textEnd - subfield.textBegin);
}

// The white space that indents what begins at at.
std::string MarcxmlSplice::spaceBefore(std::size_t at) const
{
    std::size_t begin = std::min(at, m_record.size());
    // strchr also finds the terminating zero of its list, so a zero byte is ruled out separately.
    while (begin > 0 && std::strchr(" \t\r\n", m_record[begin - 1]) && m_record[begin - 1] != '\0')
        --begin;
    return m_record.substr(begin, std::min(at, m_record.size()) - begin);
}

// Where the subfield's start tag begins; npos when it is not found.
std::size_t MarcxmlSplice::elementBegin(const IssnSubfield &subfield) const
{
    return m_record.rfind("<" + subfield.element, subfield.codeAt);
}

// A subfield element named as the subfield's is, of code and text.
std::string MarcxmlSplice::element(
    const IssnSubfield &subfield, char code, const std::string &text) const
{
    return "<" + subfield.element + " code=\"" + std::string(1, code) + "\">" + text + "</"
        + subfield.element + ">";
}

void MarcxmlSplice::replaceText(
    const IssnSubfield &subfield, std::size_t count, const std::string &value)
{
    m_edits.push_back(Edit { subfield.textBegin, count, escapedXml(value) });
}

bool MarcxmlSplice::recode(const IssnSubfield &subfield, char from, char to)
{
    // The byte is compared as written, so a code given as a reference, such as &#97; for a, is
    // refused and no edit is added.
    if (m_record[subfield.codeAt] != from)
        return false;
    m_edits.push_back(Edit { subfield.codeAt, 1, std::string(1, to) });
    return true;
}

bool MarcxmlSplice::remove(const IssnSubfield &subfield)
{
    const std::size_t begin = elementBegin(subfield);
    if (begin == std::string::npos)
        return false;
    m_edits.push_back(Edit { begin, subfield.elementEnd - begin, std::string() });
    return true;
}

bool MarcxmlSplice::addAfter(const IssnSubfield &subfield, char code, const std::string &value)
{
    const std::size_t begin = elementBegin(subfield);
    if (begin == std::string::npos)
        return false;
    m_edits.push_back(Edit {
        subfield.elementEnd, 0, spaceBefore(begin) + element(subfield, code, escapedXml(value)) });
    return true;
}

// Unlike addAfter, this puts text in unescaped, so it must already be written as XML, as what text
// returns is; no white space goes before the element.
void MarcxmlSplice::keepAfter(const IssnSubfield &subfield, char code, const std::string &text)
{
    m_edits.push_back(Edit { subfield.elementEnd, 0, element(subfield, code, text) });
}

bool MarcxmlSplice::split(
    const IssnSubfield &subfield, char code, const std::vector<std::string> &values)
{
    const std::string &raw = m_record;
    const std::size_t begin = subfield.fieldBegin;
    const std::size_t end = subfield.fieldEnd;
    if (end > raw.size() || begin >= end || raw[begin] != '<')
        return false;
    const std::size_t startEnd = raw.find('>', begin);
    const std::size_t endTag = raw.rfind("</", end - 1);
    // An empty field element, <x/>, has no end tag of its own after its start tag and is refused
    // here.
    if (startEnd == std::string::npos || endTag == std::string::npos || endTag <= startEnd)
        return false;
    // Each new field as the field is written: the same start tag (its
    // indicators), end tag and indentation.
    const std::string startTag = raw.substr(begin, startEnd + 1 - begin);
    const std::size_t first = raw.find('<', startEnd + 1);
    const std::string lead = spaceBefore(first);
    // The white space after the start tag is repeated only when nothing else stands before the
    // first element: lead then has the same length as that gap.
    const std::string inside = lead.size() == first - startEnd - 1 ? lead : std::string();
    const std::string close = spaceBefore(endTag) + raw.substr(endTag, end - endTag);
    const std::string indent = spaceBefore(begin);
    std::string fields;
    // The first value stays in the present field, so three values add two fields, each holding
    // just the one subfield.
    for (std::size_t k = 1; k < values.size(); ++k)
        fields
            += indent + startTag + inside + element(subfield, code, escapedXml(values[k])) + close;
    replaceText(subfield, subfield.textEnd - subfield.textBegin,
        values.empty() ? std::string() : values[0]);
    m_edits.push_back(Edit { end, 0, fields });
    return true;
}

std::string MarcxmlSplice::spliced() const
{
    std::vector<Edit> edits = m_edits;
    // The last place goes first: with edits at 10 and 40, changing the text at 10 first could
    // shift what stands at 40. Edits at one place keep the order they were added in.
    std::stable_sort(
        edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.at > b.at; });
    std::string record = m_record;
    for (std::size_t i = 0; i < edits.size(); ++i)
        record.replace(edits[i].at, edits[i].length, edits[i].text);
    return record;
}
