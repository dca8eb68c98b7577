/*
 * Checks the parts of a KBART title list against the practice: its header, file name, coverage
 * dates, publication types and identifiers. The header is matched against one table of column
 * names, giving the positions of the columns that are used and findings for what was misspelt,
 * repeated or left out. The other functions each take a single value, and keep nothing between
 * calls. Departures in case or blanks are mostly read as what they stand for and reported, rather
 * than refused.
 */
#include "kbart/kbart.h"

#include "answer/textshape.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The practice's columns in its order: the sixteen of 2010, then those
// KBART Phase II (2014) added, which a list of 2010 lacks.
enum PracticeColumn {
    PublicationTitle,
    PrintIdentifier,
    OnlineIdentifier,
    DateFirstIssueOnline,
    NumFirstVolOnline,
    NumFirstIssueOnline,
    DateLastIssueOnline,
    NumLastVolOnline,
    NumLastIssueOnline,
    TitleUrl,
    FirstAuthor,
    TitleId,
    EmbargoInfo,
    CoverageDepth,
    Notes,
    PublisherName,
    // Its value, 16, is also the count of the columns before it, which is how requiredCount gets
    // its number. A column put in above this one becomes a required one.
    PublicationType, // the first of Phase II's
    DateMonographPublishedPrint,
    DateMonographPublishedOnline,
    MonographVolume,
    MonographEdition,
    FirstEditor,
    ParentPublicationTitleId,
    PrecedingPublicationTitleId,
    AccessType,
    // Not a column: the count of those above, which sizes practiceNames and ends the check of its
    // order.
    PracticeColumnCount
};
struct PracticeName
{
    PracticeColumn column;
    const char *name;
};
constexpr PracticeName practiceNames[PracticeColumnCount] = {
    { PublicationTitle, "publication_title" },
    { PrintIdentifier, "print_identifier" },
    { OnlineIdentifier, "online_identifier" },
    { DateFirstIssueOnline, "date_first_issue_online" },
    { NumFirstVolOnline, "num_first_vol_online" },
    { NumFirstIssueOnline, "num_first_issue_online" },
    { DateLastIssueOnline, "date_last_issue_online" },
    { NumLastVolOnline, "num_last_vol_online" },
    { NumLastIssueOnline, "num_last_issue_online" },
    { TitleUrl, "title_url" },
    { FirstAuthor, "first_author" },
    { TitleId, "title_id" },
    { EmbargoInfo, "embargo_info" },
    { CoverageDepth, "coverage_depth" },
    { Notes, "notes" },
    { PublisherName, "publisher_name" },
    { PublicationType, "publication_type" },
    { DateMonographPublishedPrint, "date_monograph_published_print" },
    { DateMonographPublishedOnline, "date_monograph_published_online" },
    { MonographVolume, "monograph_volume" },
    { MonographEdition, "monograph_edition" },
    { FirstEditor, "first_editor" },
    { ParentPublicationTitleId, "parent_publication_title_id" },
    { PrecedingPublicationTitleId, "preceding_publication_title_id" },
    { AccessType, "access_type" },
};
// Recursive, since a C++11 constexpr function may hold no loop. The check matters because at[] and
// taken[] in readKbartHeader() are filled by row of practiceNames and read by enum value: two rows
// swapped would give one column's position to another.
constexpr bool practiceInEnumOrder(int row)
{
    return row == PracticeColumnCount
        || (practiceNames[row].column == PracticeColumn(row) && practiceInEnumOrder(row + 1));
}
static_assert(practiceInEnumOrder(0), "practiceNames has a row for each, in the enum's order");
const std::size_t practiceCount = PracticeColumnCount;
// The columns of 2010, which every list has.
const std::size_t requiredCount = PublicationType;
const std::size_t notesColumn = Notes;
const char oldNotesName[] = "coverage_notes";

// The name in the form headers are compared in: " Publication-Title " becomes
// "_publication_title_" and then "publication_title". A name of nothing but blanks, hyphens and
// underscores comes out empty.
std::string lowered(const std::string &name)
{
    std::string low = name;
    for (std::size_t i = 0; i < low.size(); ++i) {
        // std::tolower is undefined for negative values, which a plain char from 0x80 on may have.
        const unsigned char c = static_cast<unsigned char>(low[i]);
        low[i] = c == ' ' || c == '-' ? '_' : char(std::tolower(c));
    }
    const std::size_t begin = low.find_first_not_of('_');
    const std::size_t end = low.find_last_not_of('_');
    return begin == std::string::npos ? std::string() : low.substr(begin, end - begin + 1);
}

// Edits (a character added, dropped, replaced, or two side by side
// swapped) from a to b, counted up to limit + 1.
std::size_t editsBetween(const std::string &a, const std::string &b, std::size_t limit)
{
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // Each edit changes the length by one at most, so a greater difference settles it without the
    // table.
    if ((n > m ? n - m : m - n) > limit)
        return limit + 1;
    // Three rows of the edit table: current for the first i characters of a, previous for i - 1
    // and before for i - 2, which only the swap needs.
    std::vector<std::size_t> before(m + 1), previous(m + 1), current(m + 1);
    for (std::size_t j = 0; j <= m; ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            std::size_t best
                = std::min(std::min(previous[j] + 1, current[j - 1] + 1), previous[j - 1] + cost);
            // Two neighbours swapped count as one edit on top of what came before both: "titel" to
            // "title" is 1, not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, before[j - 2] + 1);
            current[j] = best;
        }
        // Moves the rows on by one: the row just filled becomes previous, the old previous becomes
        // before, and the oldest is left in current to be written over.
        before.swap(previous);
        previous.swap(current);
    }
    return std::min(previous[m], limit + 1);
}

// The practice's column a header's name that is none of them stands for:
// the same but for case, blanks or hyphens for underscores, or two edits
// away from a name of eight characters or more; -1 for none.
int resembled(const std::string &name, const std::vector<bool> &taken)
{
    const std::string low = lowered(name);
    int best = -1;
    // One more than the two edits allowed, so the 3 given below to names too short to compare
    // never wins. As only a smaller count replaces the best, the earlier column wins a tie.
    std::size_t fewest = 3;
    for (std::size_t i = 0; i < practiceCount; ++i) {
        if (taken[i])
            continue;
        const std::string practice = practiceNames[i].name;
        // "print_identifer" is one edit from "print_identifier" and is taken for it. Short names
        // must match once lowered: "note" is not read as "notes", since two edits in five letters
        // could make it another word.
        const std::size_t edits = low == practice     ? 0
            : practice.size() >= 8 && low.size() >= 6 ? editsBetween(low, practice, 2)
                                                      : 3;
        if (edits < fewest) {
            fewest = edits;
            best = int(i);
        }
    }
    // The older name of the notes column is not in practiceNames, so its variants, such as
    // "Coverage-Notes", are looked for here, and without allowing edits.
    if (best < 0 && !taken[notesColumn] && lowered(name) == oldNotesName)
        best = int(notesColumn);
    return best;
}

// The count digits at at, as a number; false where they are not all digits.
bool digitsAt(const char *text, std::size_t size, std::size_t at, std::size_t count, int *value)
{
    *value = 0;
    // Checked before any byte is read, as the text need not end in a NUL.
    if (at + count > size)
        return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

// YYYY, YYYY-MM or YYYY-MM-DD, a real month and day (0 where not given).
bool readDate(const char *text, std::size_t size, int *year, int *month, int *day)
{
    *month = 0;
    *day = 0;
    // The length is tested first and picks the form, so text[4] and text[7] are read only where
    // they exist. A month or day of 00 is refused, which leaves 0 to mean not given.
    return (size == 4 || size == 7 || size == 10) && digitsAt(text, size, 0, 4, year)
        && (size < 7
            || (text[4] == '-' && digitsAt(text, size, 5, 2, month) && *month >= 1 && *month <= 12))
        && (size < 10
            || (text[7] == '-' && digitsAt(text, size, 8, 2, day) && *day >= 1 && *day <= 31));
}

// "2026-11-01".
bool isDate(const std::string &text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    // readDate() takes a year or a month alone as well; the length keeps those out.
    return text.size() == 10 && readDate(text.data(), text.size(), &year, &month, &day);
}

} // namespace

const char kbartFileNameForm[] = "ProviderName_Region-or-Consortium_PackageName_YYYY-MM-DD.txt";

// How many fields from the start of a row cover the columns that are used: with publicationType
// the furthest at 16, 17. A column not found is -1, so with none found the result is 0.
int KbartColumns::fieldsUsed() const
{
    return std::max(std::max(std::max(title, print), std::max(online, firstDate)),
               std::max(lastDate, publicationType))
        + 1;
}

KbartColumns readKbartHeader(
    const std::vector<std::string> &names, std::vector<KbartHeaderFinding> *findings)
{
    // Where each practice column stands: by its own name first, so that a
    // misspelling is never read for a column the header also names rightly.
    std::vector<int> at(practiceCount, -1);
    std::vector<bool> taken(practiceCount, false);
    // Goes by the header's columns, where taken goes by the practice's. A column still unnamed
    // after the first pass is a repeat, a misspelling or the provider's own.
    std::vector<bool> named(names.size(), false);
    for (std::size_t c = 0; c < names.size(); ++c) {
        for (std::size_t i = 0; i < practiceCount; ++i) {
            // The older name counts as the notes column without a finding.
            const bool same = names[c] == practiceNames[i].name
                || (i == notesColumn && names[c] == oldNotesName);
            // The first column of a name keeps it; a later one stays unnamed, for the next pass to
            // report.
            if (same && !taken[i]) {
                at[i] = int(c);
                taken[i] = true;
                named[c] = true;
                break;
            }
        }
    }
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (named[c])
            continue;
        // A practice's name given twice: the first column is read.
        for (std::size_t i = 0; i < practiceCount; ++i) {
            if (taken[i] && at[i] >= 0 && at[i] < int(c)
                && (names[c] == practiceNames[i].name
                    || (i == notesColumn && names[c] == oldNotesName))) {
                KbartHeaderFinding finding;
                finding.written = names[c];
                // Columns are counted from 1 in messages: "title_url" at indexes 0 and 3 gives
                // "column 4 'title_url' names column 1's name again; column 1 is read".
                finding.reason = "column " + std::to_string(c + 1) + " '" + names[c]
                    + "' names column " + std::to_string(at[i] + 1) + "'s name again; column "
                    + std::to_string(at[i] + 1) + " is read";
                findings->push_back(finding);
                named[c] = true;
            }
        }
        if (named[c])
            continue;
        const int i = resembled(names[c], taken);
        if (i < 0)
            continue; // a provider's own column, kept as it is
        // Marked at once, so that a second misspelling further on cannot claim the same column.
        at[std::size_t(i)] = int(c);
        taken[std::size_t(i)] = true;
        KbartHeaderFinding finding;
        finding.written = names[c];
        finding.suggestion = practiceNames[i].name;
        finding.reason = "column " + std::to_string(c + 1) + " '" + names[c]
            + "' read as the practice's '" + practiceNames[i].name + "': write it so";
        findings->push_back(finding);
    }
    // Comes after the misspellings, so a column read under a wrong name is not also reported as
    // absent. Those of Phase II may be absent without a finding.
    for (std::size_t i = 0; i < requiredCount; ++i) {
        if (at[i] >= 0)
            continue;
        KbartHeaderFinding finding;
        finding.written = practiceNames[i].name;
        finding.reason = std::string("no column '") + practiceNames[i].name
            + "': the practice's lists have it, empty where nothing is known";
        findings->push_back(finding);
    }
    KbartColumns columns;
    columns.title = at[PublicationTitle];
    columns.print = at[PrintIdentifier];
    columns.online = at[OnlineIdentifier];
    columns.firstDate = at[DateFirstIssueOnline];
    columns.lastDate = at[DateLastIssueOnline];
    columns.publicationType = at[PublicationType];
    return columns;
}

bool isKbartFileName(const std::string &name)
{
    static const char extension[] = ".txt";
    const std::size_t extensionSize = sizeof extension - 1;
    // With "<=", a name that is only ".txt" is refused too.
    if (name.size() <= extensionSize
        || name.compare(name.size() - extensionSize, extensionSize, extension) != 0)
        return false;
    const std::string stem = name.substr(0, name.size() - extensionSize);
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t underscore = stem.find('_', from);
        // At the last part underscore is npos, and substr() cuts the huge count down to what is
        // left. Two underscores in a row give an empty part, refused below.
        parts.push_back(stem.substr(from, underscore - from));
        if (underscore == std::string::npos)
            break;
        from = underscore + 1;
    }
    // Exactly four parts, so no part can hold an underscore of its own: "A_B_C_2026-11-01.txt"
    // passes, "A_B_C_D_2026-11-01.txt" does not.
    if (parts.size() != 4 || !isDate(parts[3]))
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (parts[i].empty() || parts[i].find(' ') != std::string::npos)
            return false;
    }
    return true;
}

// Packs a date into one number that sorts as dates do. Months run from 0 to 12 and days from 0 to
// 31, hence 13 and 32: 2026-11-01 is (2026 * 13 + 11) * 32 + 1 = 843169, and 1 more, 843170. A
// year alone, 2026, gives 842817 and comes before all its months. The 1 added keeps 0 for a blank
// field, which is accepted. On false, *packed is left as it was.
bool packedCoverageDate(const char *text, std::size_t size, std::uint64_t *packed)
{
    while (size && text[0] == ' ') {
        ++text;
        --size;
    }
    while (size && text[size - 1] == ' ')
        --size;
    int year = 0;
    int month = 0;
    int day = 0;
    if (size == 0) {
        *packed = 0;
        return true;
    }
    if (!readDate(text, size, &year, &month, &day))
        return false;
    *packed = std::uint64_t((year * 13 + month) * 32 + day) + 1;
    return true;
}

KbartPublication kbartPublication(const char *type, std::size_t size)
{
    // As the practice writes them, told without a copy.
    if (size == 0 || (size == 6 && std::memcmp(type, "serial", 6) == 0))
        return KbartPublication::Serial;
    if (size == 9 && std::memcmp(type, "monograph", 9) == 0)
        return KbartPublication::Monograph;
    // Only other spellings pay for the copy: "Monograph" or "serial " is still recognised. A field
    // of blanks alone lowers to nothing and counts as a serial, like an empty one.
    const std::string low = lowered(std::string(type, size));
    if (low.empty() || low == "serial")
        return KbartPublication::Serial;
    if (low == "monograph")
        return KbartPublication::Monograph;
    return KbartPublication::Other;
}

// Empty where there is nothing to report, as for an empty field, which kbartPublication() takes
// for a serial.
std::string kbartPublicationFinding(const char *type, std::size_t size)
{
    if (size == 0)
        return std::string();
    switch (kbartPublication(type, size)) {
    case KbartPublication::Other: return "neither serial nor monograph: checked as a serial";
    case KbartPublication::Serial:
    case KbartPublication::Monograph: break;
    }
    const std::string written(type, size);
    const std::string low = lowered(written);
    if (written == low)
        return std::string();
    // Lowers the case and nothing else, to tell which departure to name: "Serial" then equals low
    // and gets "in lower case", while " Serial" still differs and gets "without blanks".
    std::string caseOnly = written;
    for (std::size_t i = 0; i < caseOnly.size(); ++i)
        caseOnly[i] = char(std::tolower(static_cast<unsigned char>(caseOnly[i])));
    return "the practice writes " + low + (caseOnly == low ? " in lower case" : " without blanks")
        + ": read as " + low;
}

// The validator is asked once, with the fix command, and its outcome is then judged by the row's
// kind. In a serial's row only a valid ISSN in its printed form comes back without being made a
// problem.
Answer answerKbartIdentifier(const DADValidatorPlugin &validator, const OutputSettings &settings,
    const Explainer &explainer, const QString &value, bool monograph)
{
    Answer fixed = answer(FixCommand, validator, explainer, settings, value);
    if (monograph) {
        // An ISBN never makes an ISSN as written or cleaned (ten or
        // thirteen digits, its groups joined by hyphens): what does is a
        // serial's number in a monograph's row. Nothing else is asked.
        if (fixed.outcome != Valid && fixed.outcome != Cleaned)
            return Answer(QString(), NoResult);
        // A problem even when the number is valid, since it stands in the wrong kind of row.
        fixed.setProblem(true);
        return fixed;
    }
    if (fixed.outcome == Valid) {
        if (printedForm(value))
            return fixed;
        fixed.setProblem(true);
        fixed.setReason(QLatin1String("not as the practice writes an ISSN: NNNN-NNNC, nine "
                                      "characters, the hyphen in the middle, a capital X"));
        return fixed;
    }
    // What reaches here was not valid as written; a number that could be cleaned is a problem too,
    // because the list itself still holds the wrong form.
    fixed.setProblem(true);
    fixed.setReason(fixReason(fixed, explainer, value));
    return fixed;
}
