// Where running text may hold an ISSN as people write one: four digits, a
// hyphen, a blank or nothing, three digits and a check character (a digit, X
// or x), standing apart from the letters and digits around it. Finding the
// places is text handling; whether each is a valid ISSN is the plug-in's
// answer.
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
// gives 0028-9604 and 2163-0275; "Vol. 12 0028-9604" gives 0028-9604.
QList<WrittenNumber> writtenNumbers(const QString &text);

#endif // ISSN_TOOL_ISSNFINDER_H
