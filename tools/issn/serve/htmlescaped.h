// Text written into the preview cards' HTML: its markup characters as
// references, so that a title or an ISSN cell's text is shown, never read
// as markup.
#ifndef ISSN_TOOL_HTMLESCAPED_H
#define ISSN_TOOL_HTMLESCAPED_H

#include <string>

inline std::string htmlEscaped(const std::string &raw)
{
    std::string out;
    for (char c : raw) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

#endif // ISSN_TOOL_HTMLESCAPED_H
