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

// Whether a problem in it makes the exit status 1: 022 $a and $l, 023 $a,
// the series entries' and linking entries' $x; not 490 $x, transcribed as
// printed, nor the numbers known to be wrong.
bool decidesStatus(IssnRole role);

// For $y, $z and $m, which hold numbers known to be wrong or cancelled:
// what the row says of it ("cancelled ISSN (022 $z)"); else null.
const char *knownWrong(IssnRole role);

#endif // ISSN_TOOL_ISSNSUBFIELDS_H
