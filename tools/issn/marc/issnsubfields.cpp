/*
 * Maps a tag and subfield code to an ISSN role, and a role back to its code. For 022 and 023 the
 * code alone decides, whatever the kind of record; elsewhere only $x counts, and the 760 to 787
 * range also needs a bibliographic record. A coarser test on the tag alone lets the ISO 2709
 * reader choose fields before it asks for roles.
 */
#include "marc/issnsubfields.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Reads up to three characters without a length check; the overload for strings checks the size
// first.
IssnRole issnRole(const char *tag, char code, bool bibliographic)
{
    if (tag[0] == '0' && tag[1] == '2' && tag[2] == '2') {
        switch (code) {
        case 'a': return IssnRole::Issn;
        case 'y': return IssnRole::IncorrectIssn;
        case 'z': return IssnRole::CancelledIssn;
        case 'l': return IssnRole::Link;
        case 'm': return IssnRole::CancelledLink;
        default: return IssnRole::None;
        }
    }
    if (tag[0] == '0' && tag[1] == '2' && tag[2] == '3') {
        switch (code) {
        case 'a': return IssnRole::Cluster;
        case 'y': return IssnRole::IncorrectCluster;
        case 'z': return IssnRole::CancelledCluster;
        default: return IssnRole::None;
        }
    }
    // Without the digit test a tag such as "76A" would compute to 700 + 60 + 17 = 777 and pass for
    // a linking entry.
    if (code != 'x' || !isDigit(tag[0]) || !isDigit(tag[1]) || !isDigit(tag[2]))
        return IssnRole::None;
    const int number = (tag[0] - '0') * 100 + (tag[1] - '0') * 10 + (tag[2] - '0');
    switch (number) {
    case 490: return IssnRole::SeriesStatement;
    case 440:
    case 800:
    case 810:
    case 811:
    case 830: return IssnRole::SeriesEntry;
    case 776: return bibliographic ? IssnRole::OtherForm : IssnRole::None;
    case 780: return bibliographic ? IssnRole::EarlierTitle : IssnRole::None;
    case 785: return bibliographic ? IssnRole::LaterTitle : IssnRole::None;
    default:
        // 776, 780 and 785 were taken above, so 773 gives Linking and 788 None.
        return bibliographic && number >= 760 && number <= 787 ? IssnRole::Linking : IssnRole::None;
    }
}

IssnRole issnRole(const std::string &tag, char code, bool bibliographic)
{
    return tag.size() == 3 ? issnRole(tag.data(), code, bibliographic) : IssnRole::None;
}

char subfieldCode(IssnRole role)
{
    switch (role) {
    case IssnRole::None: return 0;
    case IssnRole::Issn:
    case IssnRole::Cluster: return 'a';
    case IssnRole::IncorrectIssn:
    case IssnRole::IncorrectCluster: return 'y';
    case IssnRole::CancelledIssn:
    case IssnRole::CancelledCluster: return 'z';
    case IssnRole::Link: return 'l';
    case IssnRole::CancelledLink: return 'm';
    case IssnRole::SeriesStatement:
    case IssnRole::SeriesEntry:
    case IssnRole::OtherForm:
    case IssnRole::EarlierTitle:
    case IssnRole::LaterTitle:
    case IssnRole::Linking: return 'x';
    }
    return 0;
}

// Must accept every tag that issnRole() gives a role, so a tag added there may need adding here.
// It may accept more: 700 passes, though it has no role.
bool mayHoldIssn(const char *tag)
{
    return (tag[0] == '0' && tag[1] == '2' && (tag[2] == '2' || tag[2] == '3')) || tag[0] == '4'
        || tag[0] == '7' || tag[0] == '8';
}
