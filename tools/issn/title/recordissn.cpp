/*
 * Puts a cell through fixAnswer and goes by the outcome: one accepted number is taken from the
 * answer's shown text, several are read again with foundNumbers, and any other outcome adds
 * nothing.
 */
#include "title/recordissn.h"

#include "answer/answers.h"
#include "answer/fixanswer.h"
#include "title/titlesource.h"

// Appends without clearing *issns or checking for duplicates, so an ISSN given twice is held
// twice.
void addNarrowingIssns(const DADValidatorPlugin &validator, const OutputSettings &output,
    const std::string &cell, std::vector<std::string> *issns)
{
    const QString text = QString::fromUtf8(cell.c_str(), int(cell.size()));
    const Answer issn = fixAnswer(validator, output, text);
    if (issn.outcome == Valid || issn.outcome == Cleaned) {
        const std::string digits = issnDigits(shownText(issn).toUtf8().constData());
        if (!digits.empty())
            issns->push_back(digits);
    } else if (issn.outcome == Several) {
        // foundNumbers gives a number's ISSN only where it is valid as
        // written.
        const QList<FoundNumber> found = foundNumbers(validator, output, text);
        // Numbers that yield no digits are skipped one by one; the rest keep their order.
        for (int i = 0; i < found.size(); ++i) {
            const std::string digits = issnDigits(found.at(i).issn.toUtf8().constData());
            if (!digits.empty())
                issns->push_back(digits);
        }
    }
}
