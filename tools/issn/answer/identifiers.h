// Numbers of other identifiers that catalogues write beside an ISSN: the
// labels that say a number is one of them, and the ISBN, which a cell of an
// ISSN column holds where a monograph was entered. What is read here is
// text; whether a number is a valid ISSN is the plug-in's answer.
#ifndef ISSN_TOOL_IDENTIFIERS_H
#define ISSN_TOOL_IDENTIFIERS_H

#include <QtCore/QString>

// A label, its identifier's name in a reason ("an OCLC number"), and
// whether it is written joined to the digits ("ocm00289604") rather than
// before them ("OCLC 00289604", "PMID: 00289604").
struct IdentifierLabel
{
    const char *label;
    const char *name;
    bool joined;
};

// The identifier whose label stands just before position at (white space
// and ':', '#', '.', '=' between, and a "no."/"nr." after the label
// allowed), or 0. A label joined to the digits is not asked for here.
const IdentifierLabel *labelBefore(const QString &text, int at);

// The identifier whose joined label begins the word [begin, end) that
// goes on in seven digits or more alone, with *digitsAt where they begin;
// else 0.
const IdentifierLabel *joinedLabel(const QString &text, int begin, int end, int *digitsAt);

// The cell's text as an ISBN, where it is one: ten digits (the last may be
// X) or thirteen beginning 978 or 979, in one run or in groups apart by
// hyphens or spaces, "ISBN" before them allowed, with a right check digit.
// A null string when it is not.
QString isbnIn(const QString &text);

#endif // ISSN_TOOL_IDENTIFIERS_H
