// The titles of MARC 21 serial records: 245 $a $b $n $p (its second
// indicator's nonfiling characters left out), 222 key title, 210
// abbreviated title, 246 and 130 as variants, 022 $a and 776 $x as ISSNs
// (022 $l the ISSN-L), 260/264 $b the publisher, 008's dates the years;
// 780 and 785 as earlier and later titles with their $x.
#ifndef ISSN_TOOL_TITLEMARC_H
#define ISSN_TOOL_TITLEMARC_H

#include "title/titlesource.h"

// The records of fd, ISO 2709 or (xml) MARCXML. False, with *error, when
// this build reads no MARC (it was built without YAZ) or the input holds
// no record.
bool readMarcTitles(int fd, bool xml, const std::function<void(const TitleEntry &)> &each,
    TitleSourceSummary *summary, std::string *error);

#endif // ISSN_TOOL_TITLEMARC_H
