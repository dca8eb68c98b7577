// Where running text may hold an ISSN as people write one: four digits (of
// any script), a hyphen or dash, a space or nothing, three digits and a
// check character (a digit, X or x), standing apart from the letters and
// digits around it and not joined to more digits by a hyphen, dash, slash
// or point (a telephone number, an ISBN), but for a slash between two
// whole numbers. A page range (after "p.", "pp.",
// "page", "pages") and a span of two years (1000-2099, the second after the
// first) are not taken for ISSNs unless the word ISSN stands before them.
// Finding the places is text handling; whether each is a valid ISSN is the
// plug-in's answer.
#ifndef ISSN_TOOL_ISSNFINDER_H
#define ISSN_TOOL_ISSNFINDER_H

#include <QtCore/QList>
#include <QtCore/QString>

struct WrittenNumber
{
    int position; // of its first character in the text, from 0
    QString written; // as it stands in the text
};

// In the order they stand. "ISSN 0028-9604 (print), 2163-0275 (online)"
// gives 0028-9604 and 2163-0275; "Vol. 12 0028-9604" gives 0028-9604. A
// number after "(OCoLC)" is an OCLC number, not an ISSN, however its digits
// fall: it goes to oclc, when given, instead.
QList<WrittenNumber> writtenNumbers(const QString &text, QList<WrittenNumber> *oclc = 0);

#endif // ISSN_TOOL_ISSNFINDER_H
