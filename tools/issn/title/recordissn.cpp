#include "title/recordissn.h"

#include "answer/fixanswer.h"
#include "title/titlesource.h"

std::string narrowingIssn(
    const DADValidatorPlugin &validator, const OutputSettings &output, const std::string &cell)
{
    const Answer issn
        = fixAnswer(validator, output, QString::fromUtf8(cell.c_str(), int(cell.size())));
    if (issn.outcome != Valid && issn.outcome != Cleaned)
        return std::string();
    return issnDigits(shownText(issn).toUtf8().constData());
}
