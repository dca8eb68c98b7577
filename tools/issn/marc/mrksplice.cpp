#include "marc/mrksplice.h"

#include "marc/mrkmnemonics.h"

#include <algorithm>

MrkSplice::MrkSplice(const std::string &raw)
    : m_raw(raw)
    , m_utf8(mrkIsUtf8(raw.data(), raw.size()))
{
}

bool MrkSplice::holds(const IssnSubfield &subfield) const
{
    return subfield.fieldBegin + 8 <= subfield.codeAt && subfield.codeAt < subfield.textBegin
        && subfield.textBegin <= subfield.textEnd && subfield.textEnd <= subfield.fieldEnd
        && subfield.fieldEnd <= m_raw.size() && m_raw[subfield.codeAt - 1] == '$'
        && m_raw[subfield.codeAt] == subfield.code && m_raw[subfield.fieldBegin] == '=';
}

std::string MrkSplice::text(const IssnSubfield &subfield) const
{
    return m_raw.substr(subfield.textBegin, subfield.textEnd - subfield.textBegin);
}

bool MrkSplice::replace(const IssnSubfield &subfield, std::size_t length, const std::string &value)
{
    std::string written;
    if (!encodeMrk(value, m_utf8, &written))
        return false;
    replaceWritten(subfield, length, written);
    return true;
}

void MrkSplice::replaceWritten(
    const IssnSubfield &subfield, std::size_t length, const std::string &text)
{
    m_edits.push_back(Edit { subfield.textBegin, length, text });
}

void MrkSplice::recode(const IssnSubfield &subfield, char code)
{
    m_edits.push_back(Edit { subfield.codeAt, 1, std::string(1, code) });
}

void MrkSplice::remove(const IssnSubfield &subfield)
{
    m_edits.push_back(
        Edit { subfield.codeAt - 1, subfield.textEnd - subfield.codeAt + 1, std::string() });
}

bool MrkSplice::addAfter(const IssnSubfield &subfield, char code, const std::string &value)
{
    std::string written;
    if (!encodeMrk(value, m_utf8, &written))
        return false;
    addWrittenAfter(subfield, code, written);
    return true;
}

void MrkSplice::addWrittenAfter(const IssnSubfield &subfield, char code, const std::string &text)
{
    m_edits.push_back(Edit { subfield.textEnd, 0, std::string("$") + code + text });
}

// The line end the record writes after the subfield's field: its own, or,
// for a last line without one, the record's first line's.
std::string MrkSplice::lineEndOf(const IssnSubfield &subfield) const
{
    std::size_t end = subfield.fieldEnd;
    if (end == m_raw.size()) {
        end = m_raw.find('\n');
        if (end == std::string::npos)
            return "\n";
        return end > 0 && m_raw[end - 1] == '\r' ? "\r\n" : "\n";
    }
    return m_raw[end] == '\r' ? "\r\n" : "\n";
}

void MrkSplice::fieldsAfter(
    const IssnSubfield &subfield, char code, const std::vector<std::string> &texts)
{
    const std::string lineEnd = lineEndOf(subfield);
    // "=022  " and the indicators, as written.
    const std::string start = m_raw.substr(subfield.fieldBegin, 8);
    std::string lines;
    for (const std::string &text : texts)
        lines += start + "$" + code + text + lineEnd;
    std::size_t at = subfield.fieldEnd;
    if (at == m_raw.size()) {
        // The last line, without its line end: the new ones come after a
        // line end, the last of them again without.
        lines = lineEnd + lines.substr(0, lines.size() - lineEnd.size());
    } else {
        at += lineEnd.size();
    }
    m_edits.push_back(Edit { at, 0, lines });
}

std::string MrkSplice::mended() const
{
    // From the last place to the first, so that no change moves the place
    // of one still to be made; changes at one place made in the order
    // asked, each before those made there already.
    std::vector<Edit> edits = m_edits;
    std::stable_sort(
        edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.at > b.at; });
    std::string mended = m_raw;
    for (const Edit &edit : edits)
        mended.replace(edit.at, edit.length, edit.text);
    return mended;
}
