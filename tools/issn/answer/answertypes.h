// What an answer is, as the answer step hands it to the writers: the
// commands, the settings answers are made with, the outcomes and their
// words, and the answer itself with how its text is shown. Plain types:
// the rules that make answers are in answers.h.
#ifndef ISSN_TOOL_ANSWERTYPES_H
#define ISSN_TOOL_ANSWERTYPES_H

#include <QtCore/QSharedData>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

#include <string>
#include <vector>

enum CommandKind {
    CheckCommand,
    FixCommand,
    MayCommand,
    StripCommand,
    EanCommand,
    FromEanCommand,
    ExplainCommand,
    FindCommand,
    MarcCommand,
    KbartCommand,
    LinkCommand,
    ServeCommand,
    InfoCommand,
    TitleCommand // issn title: answered by the title step (app/titlestep.h), not here
};

class IssnLTable;

struct OutputSettings
{
    OutputSettings()
        : compact(false)
        , prefixOnly(false)
        , eanTarget(QString::fromLatin1("EAN"))
    {
    }
    bool compact; // the plug-in's own form of an ISSN, not 0028-9604
    bool prefixOnly; // ean: the plug-in's twelve characters, no check digit
    bool noCorrect = false; // fix: no answer where a check character would be replaced
    bool ocr = false; // fix: letters that OCR reads for digits read as those digits
    // fix: seven digits whose reading as a lost leading zero is valid too,
    // taken for the ISSN without its check character, or for the zero lost.
    bool assumeComplete = false;
    bool assumeZero = false;
    // The register's ISSN-L table (--table), or none.
    const IssnLTable *table = 0;
    bool members = false; // link: every ISSN of the ISSN-L, not the ISSN-L alone
    QString variant; // ean: two digits in place of "00", or null
    QString eanTarget; // made once, not for every line
};

// How one input fared. Every command answers Valid or NoResult; fix tells
// apart how it made a valid ISSN of the text, and why it made none.
enum Outcome {
    Valid, // the answer, as the text stands (fix: a valid ISSN as written)
    Cleaned, // fix: a valid ISSN once other text is dropped
    Completed, // fix: the missing check character supplied
    Corrected, // fix: a wrong check character replaced
    FromRegister, // fix with a table: the one reading of the text the register holds
    Linked, // link: the ISSN-L of a registered ISSN
    Unregistered, // link: a valid ISSN the table does not hold
    Misread, // fix --ocr: letters read as the digits they were taken for
    Restored, // fix --assume-zero: the leading zero a spreadsheet dropped put back
    Ambiguous, // fix: seven digits, an ISSN without its check character or without its zero
    Placeholder, // fix: a filler written where no ISSN is known (0000-0000)
    Several, // fix: more than one ISSN in the text
    Empty, // fix: nothing to read
    NoResult, // no answer
    OutcomeCount
};

// What each outcome means, one row each in the enum's order: its word in
// fix's, link's and marc's summaries and --tsv column; whether it gives an
// answer (one that does not makes the exit status 1); whether fix's and
// link's summaries count it even when nothing had it.
struct OutcomeMeaning
{
    Outcome outcome;
    const char *word;
    bool answers;
    bool alwaysInFixSummary;
    bool alwaysInLinkSummary;
};
constexpr OutcomeMeaning outcomeMeanings[OutcomeCount] = {
    { Valid, "valid", true, true, false },
    { Cleaned, "cleaned", true, true, false },
    { Completed, "completed", true, true, false },
    { Corrected, "corrected", true, true, false },
    { FromRegister, "register", true, false, false },
    { Linked, "linked", true, false, true },
    { Unregistered, "unregistered", false, false, true },
    { Misread, "misread", true, false, false },
    { Restored, "restored", true, false, false },
    { Ambiguous, "ambiguous", false, false, false },
    { Placeholder, "placeholder", false, false, false },
    { Several, "several", false, false, false },
    { Empty, "empty", false, false, false },
    { NoResult, "none", false, true, true },
};
constexpr bool inEnumOrder(int row)
{
    return row == OutcomeCount
        || (outcomeMeanings[row].outcome == Outcome(row) && inEnumOrder(row + 1));
}
static_assert(inEnumOrder(0), "outcomeMeanings has a row for each outcome, in the enum's order");
// The outcomes that give an answer, a bit each, read from the table: an
// answer's failing is then a shift of a constant, not a load from the
// table, for every answer.
constexpr unsigned answeringFrom(int row)
{
    return row == OutcomeCount
        ? 0u
        : (outcomeMeanings[row].answers ? 1u << row : 0u) | answeringFrom(row + 1);
}
constexpr unsigned answeringOutcomes = answeringFrom(0);

// The word for an outcome in the command's summary and --tsv column:
// "valid"/"invalid" for check, "yes"/"no" for may, ... Null for an outcome
// the command never has.
const char *outcomeWord(CommandKind command, Outcome outcome);

// A number found in running text: as written, and the plug-in's answer for
// it (printed as --compact says), null when it is not a valid ISSN; or
// what the text says it is instead of an ISSN ("a span of years (after
// 'vol')", "an OCLC number"), with no answer asked.
struct FoundNumber
{
    QString written;
    QString issn;
    QString passedAs;
};

// What few answers carry besides their text and outcome: made the first
// time one of them is set, so that the answers of most lines (a valid ISSN,
// one cleaned, completed or corrected, nothing) are made and destroyed
// without them.
struct AnswerDetails : QSharedData
{
    bool correctionWithheld = false;
    QString detail;
    QString reason;
    bool problem = false;
    std::vector<FoundNumber> found;
    int missingLink = -1;
    bool registerProblem = false;
    // title: the serial's title as its source writes it, the score (0 to
    // 100), and the candidates ("ISSNS = TITLE (SCORE)", apart by " | ").
    QString title;
    int score = -1;
    QString candidates;
};

struct Answer
{
    Answer(const QString &t, Outcome o)
        : text(t)
        , outcome(o)
        , failing(((answeringOutcomes >> o) & 1u) == 0)
    {
    }
    // A string just made is swapped in: taken over without a reference
    // count's locked increment and decrement (Qt 4's QString has no move
    // constructor).
    Answer(QString &&t, Outcome o)
        : outcome(o)
        , failing(((answeringOutcomes >> o) & 1u) == 0)
    {
        text.swap(t);
    }
    QString text;
    Outcome outcome;
    // text is an ISSN's eight characters as the plug-in gave them, shown as
    // printedIssn() prints it (shownText()): the writers of lines and of the
    // MARC report print it so as they write it, instead of every answer
    // making a second string (see issnAnswer() in answers.cpp).
    bool hyphenate = false;
    // text is the text asked about, as it stands: a writer that has the
    // bytes it was read from may copy them instead of writing the string.
    bool asRead = false;
    // Whether it makes the exit status 1: no answer; for a MARC subfield, a
    // problem in a subfield that decides the status.
    bool failing;
    // With a table: whether the answer is a registered ISSN. Kept here
    // rather than among the details, which every answer of link and check
    // with a table would otherwise make.
    enum Register : unsigned char { NotAsked, Registered, NotRegistered, RegisterCount };
    Register registered() const { return m_registered; }
    void setRegistered(Register registered) { m_registered = registered; }

    // Whether the answer carries anything of what follows.
    bool hasDetails() const { return m_details.constData() != 0; }

    // fix --no-correct: a correction not given.
    bool correctionWithheld() const { return given().correctionWithheld; }
    void setCorrectionWithheld(bool withheld) { details().correctionWithheld = withheld; }
    // from-ean: the add-on, shown in a third --tsv column; fix: the
    // candidates of an ambiguous text, the ISSNs of one with several.
    const QString &detail() const { return given().detail; }
    void setDetail(const QString &detail) { details().detail = detail; }
    // Why the value is not valid as written, where the outcome alone says
    // it (misread, ambiguous, ...); else left to the explanation.
    const QString &reason() const { return given().reason; }
    void setReason(const QString &reason) { details().reason = reason; }
    // said put before or after the reason there is, "; " between them.
    void sayFirst(const QString &said);
    void sayLast(const QString &said);
    // marc and kbart: a row --only-problems keeps, a problem in the report.
    bool problem() const { return given().problem; }
    void setProblem(bool problem) { details().problem = problem; }
    // find: every number found, valid or not.
    const std::vector<FoundNumber> &found() const { return given().found; }
    void setFound(std::vector<FoundNumber> found) { details().found.swap(found); }
    // marc with a table: the register's ISSN-L (its body) for the record's
    // own 022 $a where the record has no 022 $l, else -1.
    int missingLink() const { return given().missingLink; }
    void setMissingLink(int body) { details().missingLink = body; }
    // marc with a table: a finding that is a problem.
    bool registerProblem() const { return given().registerProblem; }
    void setRegisterProblem(bool problem) { details().registerProblem = problem; }
    // title: what the serial named is called, how sure, and the others.
    const QString &title() const { return given().title; }
    int score() const { return given().score; }
    const QString &candidates() const { return given().candidates; }
    void setTitle(const QString &title, int score, const QString &candidates)
    {
        AnswerDetails &d = details();
        d.title = title;
        d.score = score;
        d.candidates = candidates;
    }

private:
    AnswerDetails &details()
    {
        if (!m_details.constData())
            m_details = new AnswerDetails;
        return *m_details;
    }
    // The details, or those of an answer that has none.
    const AnswerDetails &given() const
    {
        return m_details.constData() ? *m_details.constData() : none();
    }
    static const AnswerDetails &none();

    Register m_registered = NotAsked;
    QSharedDataPointer<AnswerDetails> m_details;
};

// The answer's text as it is shown: the ISSN printed where it is to be
// hyphenated.
QString shownText(const Answer &answer);

// An ISSN as people write it: a hyphen after the fourth character and an
// upper-case X. Texts of any other length are left as they are.
QString printedIssn(const QString &issn);
// The same of an ISSN's eight characters, as UTF-8 (ASCII) bytes.
std::string printedIssnBytes(const QString &issn);

// Where the qualifier begins in text that holds one (a value as written,
// or its bytes in the record, MARC-8 or MARCXML with its entities): at the
// last '(' and the spaces before it; text.size() where there is no '('.
inline std::size_t qualifierStart(const std::string &text)
{
    std::size_t at = text.rfind('(');
    if (at == std::string::npos)
        return text.size();
    while (at > 0 && text[at - 1] == ' ')
        --at;
    return at;
}

#endif // ISSN_TOOL_ANSWERTYPES_H
