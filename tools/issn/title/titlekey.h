// A serial's title made into the keys it is found by. The normalisations
// that do not change which serial a title names are made with ICU: case
// folded, compatibility decomposition (NFKD), marks removed, '&' read as
// "and", punctuation and spacing ignored (so ':' and ' - ' are one), an
// initial article dropped. A second key transliterates other scripts to
// Latin (ICU's Any-Latin) for a title written in two scripts.
#ifndef ISSN_TOOL_TITLEKEY_H
#define ISSN_TOOL_TITLEKEY_H

#include <string>
#include <vector>

struct TitleKey
{
    // The words of the whole title, apart by one space: equal keys are
    // the same title as far as the serial goes.
    std::string full;
    // The title without its subtitle or parallel title (what follows the
    // first ':', ' - ', ' = ' or ' / '); equal to full where there is none.
    std::string main;
    // full transliterated to Latin; equal to full for a Latin title.
    std::string latin;
    std::vector<std::string> words; // of full, in order
};

// The keys of a title written in UTF-8. skip: the characters MARC's
// nonfiling indicator says are an article (0: an initial article is
// found by its word).
TitleKey titleKey(const std::string &title, int skip = 0);

// A publisher's name as a key: the same normalisations, and the words that
// name a kind of company (Inc, Ltd, GmbH, ...) left out.
std::string publisherKey(const std::string &publisher);

// How alike two keys are, 0 to 100: one less for each character to be
// changed, added or removed, against the longer key's length.
int keySimilarity(const std::string &a, const std::string &b);

#endif // ISSN_TOOL_TITLEKEY_H
