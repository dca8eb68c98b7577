// The MARC 21 subfields that carry ISSNs, and what each one means: which
// tags and codes, in which kinds of records, which hold numbers known to be
// wrong, and which decide the exit status. The one place that knows them.
#ifndef ISSN_TOOL_ISSNSUBFIELDS_H
#define ISSN_TOOL_ISSNSUBFIELDS_H

#include <string>

enum class IssnRole : unsigned char {
    None, // no ISSN
    Issn, // 022 $a
    IncorrectIssn, // 022 $y
    CancelledIssn, // 022 $z
    Link, // 022 $l, the ISSN-L
    CancelledLink, // 022 $m
    Cluster, // 023 $a, the cluster ISSN (first indicator 0: ISSN-L, 1: ISSN-H)
    IncorrectCluster, // 023 $y
    CancelledCluster, // 023 $z
    SeriesStatement, // 490 $x, the series as transcribed from the piece
    SeriesEntry, // $x of the series' controlled forms: 440, 800, 810, 811, 830
    OtherForm, // 776 $x, another physical form (bibliographic records)
    EarlierTitle, // 780 $x (bibliographic records)
    LaterTitle, // 785 $x (bibliographic records)
    Linking // $x of the other linking entries 760 to 787 (bibliographic records)
};

// What the subfield code of the field tag (three characters) holds, in a
// bibliographic record or in another kind (authority, holdings, ...), where
// the linking entries' tags mean other things.
IssnRole issnRole(const char *tag, char code, bool bibliographic);
IssnRole issnRole(const std::string &tag, char code, bool bibliographic);

// The code of the subfield that holds role in its field ('a' for 022 $a and
// 023 $a, 'x' for the series' and linking entries'); 0 for None.
char subfieldCode(IssnRole role);

// Whether the field tag may hold an ISSN subfield: the others need not be
// read past their directory entry.
bool mayHoldIssn(const char *tag);

// The two below are inline: the answer step asks them of every subfield it
// answers, and a call apart cost each such answer the saving and restoring
// of the registers of its caller (bench/instruction_figures.py, marc ISO
// 2709).

// Whether a problem in it makes the exit status 1: 022 $a and $l, 023 $a,
// the series entries' and linking entries' $x; not 490 $x, transcribed as
// printed, nor the numbers known to be wrong.
inline bool decidesStatus(IssnRole role)
{
    switch (role) {
    case IssnRole::Issn:
    case IssnRole::Link:
    case IssnRole::Cluster:
    case IssnRole::SeriesEntry:
    case IssnRole::OtherForm:
    case IssnRole::EarlierTitle:
    case IssnRole::LaterTitle:
    case IssnRole::Linking: return true;
    default: return false;
    }
}

// For $y, $z and $m, which hold numbers known to be wrong or cancelled:
// what the row says of it ("cancelled ISSN (022 $z)"); else null.
inline const char *knownWrong(IssnRole role)
{
    switch (role) {
    case IssnRole::IncorrectIssn: return "incorrect ISSN (022 $y), recorded as wrong";
    case IssnRole::CancelledIssn: return "cancelled ISSN (022 $z)";
    case IssnRole::CancelledLink: return "cancelled ISSN-L (022 $m)";
    case IssnRole::IncorrectCluster: return "incorrect cluster ISSN (023 $y), recorded as wrong";
    case IssnRole::CancelledCluster: return "cancelled cluster ISSN (023 $z)";
    default: return 0;
    }
}

#endif // ISSN_TOOL_ISSNSUBFIELDS_H
