#include "marc/marcfixplan.h"

#include "answer/answers.h"
#include "answer/issnfinder.h"
#include "io/utf8.h"
#include "marc/iso2709.h"
#include "marc/mrksplice.h"

#include <algorithm>

namespace {

typedef MarcFixChange Change;

// What is to be done with one subfield, given its answer, in the steps of
// what its outcome and its place call for.
class SubfieldPlan
{
public:
    SubfieldPlan(const IssnSubfield &subfield, const Answer &answer, const MarcFixRules &rules)
        : m_subfield(subfield)
        , m_answer(answer)
        , m_rules(rules)
    {
    }

    // False for nothing to do.
    bool make(Change *change)
    {
        // Most subfields are valid and written as printed: they are let go
        // before any text is made.
        const std::size_t qualifier = qualifierAt(m_subfield.value);
        const std::string printed
            = (m_answer.text.size() == 8 ? printedIssnBytes(m_answer.text) : utf8(m_answer.text))
            + (qualifier == std::string::npos ? isbdPunctuationOf(m_subfield.value)
                                              : std::string());
        if (m_answer.outcome == Valid && !m_answer.problem() && !m_answer.registerProblem()
            && printed == m_subfield.value)
            return false;
        m_reason = utf8(m_answer.reason());
        change->after = printed;
        if (qualifier != std::string::npos)
            change->kept = m_subfield.value.substr(qualifier);
        const Outcome outcome = m_answer.outcome;
        const bool is022a = m_subfield.role == IssnRole::Issn;
        if (outcome == Several && is022a) {
            several(change);
        } else if ((outcome == Valid || outcome == Cleaned)
            && printed + change->kept == m_subfield.value) {
            if (!m_answer.registerProblem() && !m_answer.problem())
                return false;
            writtenAsItShouldBe(change);
        } else if (outcome == Valid) {
            // Valid, but not as ISSNs are printed (no hyphen, a lower-case x).
            change->why = "written as ISSNs are printed"
                + (m_answer.reason().isEmpty() ? std::string() : ": " + m_reason);
        } else if (outcome == Cleaned) {
            change->why = "cleaned: " + m_reason;
        } else if (is022a) {
            notValidIn022a(change);
        } else if (m_answer.problem()) {
            leftOutside022a(change);
        } else {
            return false;
        }
        if (!change->kept.empty() && change->action != Change::Leave
            && change->action != Change::MoveToY)
            change->why
                += "; the qualifier '" + change->kept.substr(change->kept.find('(')) + "' kept";
        return true;
    }

private:
    // Two right numbers are not one wrong one: split with --fix-split, else
    // left.
    void several(Change *change) const
    {
        if (m_rules.fixSplit)
            change->parts = splitIssnValue(*m_rules.validator, m_subfield.value);
        change->kept.clear();
        if (!change->parts.empty()) {
            change->action = Change::Split;
            change->after = change->parts[0];
            change->why = "split: each ISSN in an 022 of its own, "
                + std::to_string(change->parts.size() - 1) + " new after this one: " + m_reason;
            return;
        }
        change->action = Change::Leave;
        change->after.clear();
        change->why = "several ISSNs in one $a: left as is"
            + std::string(m_rules.fixSplit
                    ? " (not every number in it a valid ISSN written apart, which --fix-split "
                      "needs)"
                    : "")
            + ": " + m_reason;
    }

    // Written as it should be (a number as printed, its qualifier after
    // it): the qualifier stays by design, but the report still counts it a
    // problem, as it does what the register says of the number: each is
    // named as a problem left in place, so that the mended file's report
    // holds nothing this run did not name.
    void writtenAsItShouldBe(Change *change) const
    {
        change->action = Change::Leave;
        change->after.clear();
        change->why = m_answer.outcome == Cleaned && !change->kept.empty()
            ? "left as is: a valid ISSN, the qualifier '"
                + change->kept.substr(change->kept.find('(')) + "' after it kept: " + m_reason
            : "left as is: " + m_reason;
        change->kept.clear();
    }

    // An 022 $a that is no valid ISSN: completed or corrected where asked,
    // else moved to $y, no ISSN guessed in its place.
    void notValidIn022a(Change *change) const
    {
        const Outcome outcome = m_answer.outcome;
        if ((outcome == Completed && m_rules.fixComplete)
            || (outcome == Corrected && m_rules.fixCorrect)) {
            change->action = Change::ReplaceKeepingY;
            change->why = std::string(outcome == Completed ? "completed" : "corrected")
                + ", the old text kept in $y: " + m_reason;
            return;
        }
        change->action = Change::MoveToY;
        change->after.clear();
        change->why = outcome == Completed
            ? "moved to $y: completing it would be a guess (--fix-complete asks for it): "
                + m_reason
            : outcome == Corrected
            ? "moved to $y: correcting it may name another serial (--fix-correct asks for it): "
                + m_reason
            : outcome == NoResult ? "moved to $y: no ISSN can be made of it: " + m_reason
                                  : std::string("moved to $y: ") + outcomeWord(FixCommand, outcome)
                + ", no ISSN is written in its place: " + m_reason;
    }

    // Outside 022 $a nothing is completed, corrected or moved.
    void leftOutside022a(Change *change) const
    {
        change->action = Change::Leave;
        change->after.clear();
        change->why = std::string("left as is: ") + outcomeWord(FixCommand, m_answer.outcome)
            + (m_answer.text.isEmpty() ? std::string() : " " + utf8(shownText(m_answer)))
            + (m_reason.empty() ? std::string() : ": " + m_reason);
    }

    const IssnSubfield &m_subfield;
    const Answer &m_answer;
    const MarcFixRules &m_rules;
    std::string m_reason; // the answer's, made once a change is to be made
};

// Whether the field of an 022 $a holds a $y of the same text.
bool inYAlready(const MarcRecord &record, const IssnSubfield &subfield)
{
    for (std::size_t i = 0; i < record.subfields.size(); ++i) {
        const IssnSubfield &other = record.subfields[i];
        if (other.role == IssnRole::IncorrectIssn && other.field == subfield.field
            && other.value == subfield.value)
            return true;
    }
    return false;
}

// The wrong text is in $y already: the $a goes, no $y is added.
void keepOneY(const MarcRecord &record, Change *change)
{
    if ((change->action != Change::MoveToY && change->action != Change::ReplaceKeepingY)
        || !inYAlready(record, *change->subfield))
        return;
    change->why = change->action == Change::MoveToY
        ? "removed, its text already in $y: " + change->why.substr(change->why.find(": ") + 2)
        : change->why + " (already in $y: none added)";
    change->action = change->action == Change::MoveToY ? Change::Remove : Change::Replace;
}

// The parts of an 022 $a split from its bytes as written, where they keep a
// qualifier wherever the parts of its value do; else none, and the record
// is left as read: a qualifier the split cannot read in the bytes (a .mrk
// mnemonic, "{acute}") would be lost from the record while its row shows
// it kept.
std::vector<std::string> keepingQualifiers(
    const std::vector<std::string> &parts, const std::vector<std::string> &byteParts)
{
    if (byteParts.size() != parts.size())
        return std::vector<std::string>();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if ((parts[k].find('(') == std::string::npos)
            != (byteParts[k].find('(') == std::string::npos))
            return std::vector<std::string>();
    }
    return byteParts;
}

// A split 022 $a of an ISO 2709 record whose bytes are other than its value
// (MARC-8): its bytes split anew, the qualifiers kept as the record holds
// them.
void splitBytes(const MarcFixRules &rules, const Iso2709::Framing &parsed, Change *change)
{
    const IssnSubfield &subfield = *change->subfield;
    if (subfield.field >= parsed.fields.size()
        || subfield.subfield >= parsed.fields[subfield.field].subfields.size())
        return;
    change->bytes = parsed.fields[subfield.field].subfields[subfield.subfield].value.str();
    if (change->bytes != subfield.value)
        change->byteParts
            = keepingQualifiers(change->parts, splitIssnValue(*rules.validator, change->bytes));
}

// The same in MarcEdit's text (.mrk), whose subfields are written with
// mnemonics ("{dollar}", or a MARC-8 record's "{acute}"): the text as
// written split anew, the qualifiers kept as the record writes them.
void splitWritten(const MarcFixRules &rules, const MrkSplice &splice, Change *change)
{
    const IssnSubfield &subfield = *change->subfield;
    if (!splice.holds(subfield))
        return;
    change->bytes = splice.text(subfield);
    if (change->bytes == subfield.value)
        return;
    // Split where the mnemonics stand as letters, so that a qualifier
    // holding one ("(Impr{acute}e)") is read as one; its parts are then
    // cut from the text as written.
    std::string masked = change->bytes;
    for (std::size_t open = masked.find('{'); open != std::string::npos;
         open = masked.find('{', open + 1)) {
        const std::size_t close = masked.find('}', open);
        if (close == std::string::npos)
            break;
        masked.replace(open, close + 1 - open, close + 1 - open, 'm');
    }
    change->byteParts = keepingQualifiers(
        change->parts, splitIssnValue(*rules.validator, masked, &change->bytes));
}

} // namespace

void planSubfieldFix(const IssnSubfield &subfield, const Answer &answer, const MarcFixRules &rules,
    MarcFixPlan *plan)
{
    Change change = { &subfield, Change::Replace, std::string(), std::string(), std::string(),
        std::vector<std::string>(), std::string(), std::vector<std::string>() };
    if (SubfieldPlan(subfield, answer, rules).make(&change))
        plan->changes.push_back(std::move(change));
    if (answer.missingLink() < 0 || subfield.role != IssnRole::Issn)
        return;
    if (!rules.fixLink) {
        ++plan->linksMissing;
        return;
    }
    const std::string link
        = utf8(printedIssn(issnOfBody(*rules.validator, answer.missingLink(), *rules.settings)));
    Change added = { &subfield, Change::AddLink, link,
        "added from the register: the ISSN-L of 022 $a " + subfield.value, std::string(),
        std::vector<std::string>(), std::string(), std::vector<std::string>() };
    plan->changes.push_back(std::move(added));
}

void completeMarcFixPlan(const MarcRecord &record, const std::string *bytes,
    const MarcFixRules &rules, MarcFixPlan *plan)
{
    bool splits = false;
    for (std::size_t i = 0; i < plan->changes.size(); ++i) {
        keepOneY(record, &plan->changes[i]);
        splits = splits || plan->changes[i].action == Change::Split;
    }
    if (!splits || !bytes || record.marcxml)
        return;
    if (record.mrk) {
        const MrkSplice splice(*bytes);
        for (std::size_t i = 0; i < plan->changes.size(); ++i) {
            if (plan->changes[i].action == Change::Split)
                splitWritten(rules, splice, &plan->changes[i]);
        }
        return;
    }
    const Iso2709::Framing parsed = Iso2709::parse(bytes->data(), bytes->size());
    for (std::size_t i = 0; i < plan->changes.size(); ++i) {
        if (plan->changes[i].action == Change::Split)
            splitBytes(rules, parsed, &plan->changes[i]);
    }
}

void planMarcFix(const MarcRecord &record, const std::vector<Answer> &answers,
    const std::string *bytes, const MarcFixRules &rules, MarcFixPlan *plan)
{
    plan->changes.clear();
    plan->linksMissing = 0;
    const std::size_t count = std::min(answers.size(), record.subfields.size());
    for (std::size_t i = 0; i < count; ++i)
        planSubfieldFix(record.subfields[i], answers[i], rules, plan);
    completeMarcFixPlan(record, bytes, rules, plan);
}

// The values an 022 $a of several ISSNs is split into, as the report shows
// them: each ISSN printed, with the qualifier written after it kept
// ("0028-0836 (print) = 1476-4687 (online)" gives "0028-0836 (print)" and
// "1476-4687 (online)"); the same ISSN again is one. Empty unless every
// number in it is a valid ISSN and there are two or more, and unless a digit
// stands outside them ("0028-0836 = 1476-4687 = 0028-08366": the split would
// drop the number that is no ISSN). The bytes are read one character each
// (as Latin-1), so that positions are byte offsets whatever the encoding:
// the number's characters are ASCII in MARC-8 and UTF-8 alike.
std::vector<std::string> splitIssnValue(
    const DADValidatorPlugin &validator, const std::string &value, const std::string *text)
{
    const QList<WrittenNumber> numbers
        = writtenNumbers(QString::fromLatin1(value.data(), int(value.size())), NumberReading::Cell);
    std::vector<bool> inNumber(value.size(), false);
    for (int i = 0; i < numbers.size(); ++i) {
        const std::size_t begin = std::size_t(numbers.at(i).position);
        const std::size_t end = begin + std::size_t(numbers.at(i).written.size());
        for (std::size_t at = begin; at < end && at < value.size(); ++at)
            inNumber[at] = true;
    }
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (!inNumber[at] && value[at] >= '0' && value[at] <= '9')
            return std::vector<std::string>();
    }
    std::vector<std::string> parts;
    std::vector<std::string> issns;
    for (int i = 0; i < numbers.size(); ++i) {
        const QString &written = numbers.at(i).written;
        if (!numbers.at(i).passedAs.isNull() || !validator.isValid(validator.strip(written)))
            return std::vector<std::string>();
        const std::string issn = utf8(printedIssn(validator.validate(written)));
        if (std::find(issns.begin(), issns.end(), issn) != issns.end())
            continue;
        issns.push_back(issn);
        // The qualifier right after the number, before the next one, whatever
        // joins the two (" = ", ", ISSN ", " & ").
        const std::size_t begin = std::size_t(numbers.at(i).position);
        const std::size_t next
            = i + 1 < numbers.size() ? std::size_t(numbers.at(i + 1).position) : value.size();
        const std::size_t close = value.find(')', begin + std::size_t(written.size()));
        std::string kept;
        if (close < next) {
            const std::string numbered = value.substr(begin, close + 1 - begin);
            if (qualifierAt(numbered) == std::size_t(written.size()))
                kept = (text ? *text : value)
                           .substr(begin + std::size_t(written.size()),
                               close + 1 - begin - std::size_t(written.size()));
        }
        parts.push_back(issn + kept);
    }
    return parts.size() > 1 ? parts : std::vector<std::string>();
}
