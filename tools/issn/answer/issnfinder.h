// Where text may hold an ISSN as people write one: four digits (of any
// script), a hyphen or dash, a space or nothing, three digits and a check
// character (a digit, X or x), standing apart from the letters and digits
// around it and not joined to more digits by a hyphen, dash, slash or point
// (a telephone number, an ISBN), but for a slash between two whole numbers.
// A number after another identifier's label ("OCLC", "(OCoLC)", "LCCN",
// "PMID", ...: answer/identifiers.h) is that identifier, not an ISSN.
//
// In a cell of an ISSN column or a MARC subfield every such number is an
// ISSN, and the numbers without their check character are found too. In
// running text a range of four and four digits is what the text calls it:
// a page range after "p.", "pp.", "page", "pages"; a span of years
// (1000-2099, the second after the first) in parentheses or after a word of
// years or volumes ("vol.", "published", "since", ...); an ISSN wherever
// the word ISSN stands before it, and wherever nothing says otherwise.
// Finding the places is text handling; whether each is a valid ISSN is the
// plug-in's answer.
#ifndef ISSN_TOOL_ISSNFINDER_H
#define ISSN_TOOL_ISSNFINDER_H

#include <QtCore/QList>
#include <QtCore/QString>

enum class NumberReading {
    Cell, // an ISSN column's cell, a MARC subfield
    RunningText // find
};

struct WrittenNumber
{
    int position; // of its first character in the text, from 0
    QString written; // as it stands in the text
    // Seven places, no check character: found in a cell only.
    bool complete;
    // What the number is read as instead of an ISSN ("a span of years (in
    // parentheses)", "an OCLC number"), or null for a number that may be
    // an ISSN.
    QString passedAs;
};

// In the order they stand, the numbers passed over among them. "ISSN
// 0028-9604 (print), 2163-0275 (online)" gives 0028-9604 and 2163-0275;
// "Vol. 12 0028-9604" gives 0028-9604; "(OCoLC)00289604" an OCLC number.
QList<WrittenNumber> writtenNumbers(const QString &text, NumberReading reading);

#endif // ISSN_TOOL_ISSNFINDER_H
