/*
 * Checks one ISSN subfield of a MARC record against the register's ISSN-L table and adds what it
 * finds to that subfield's answer. Each call scans the record's subfields again for its first
 * valid 022 $a, whose ISSN-L is the yardstick for the other roles. Nothing is kept between calls,
 * and the answer must already hold its text, since the ISSN is taken from there.
 */
#include "marc/marcregister.h"

#include "answer/issnltable.h"

namespace {

// The body of the ISSN a value is as written (ISBD punctuation and a
// qualifier after it aside: "0028-9604 (Print)"), or -1.
int validBody(const DADValidatorPlugin &validator, const std::string &value)
{
    const std::size_t qualifier = qualifierAt(value);
    QString text = QString::fromUtf8(
        value.data(), int(qualifier == std::string::npos ? value.size() : qualifier));
    text.chop(isbdPunctuation(text).size());
    return validator.isValid(text) ? issnBody(validator.validate(text)) : -1;
}

// The findings name ISSNs hyphenated, as catalogues print them.
QString printedBody(const DADValidatorPlugin &validator, const OutputSettings &settings, int body)
{
    return printedIssn(issnOfBody(validator, body, settings));
}

// With problem false only the sentence is added; flags set earlier on the answer stay as they are.
void add(Answer *answer, const QString &finding, bool problem)
{
    answer->sayLast(finding);
    if (problem) {
        answer->setProblem(true);
        answer->setRegisterProblem(true);
    }
}

} // namespace

void addRegisterFindings(const DADValidatorPlugin &validator, const OutputSettings &settings,
    const MarcRecord &record, const IssnSubfield &subfield, Answer *answer)
{
    // The table is dereferenced unchecked, so settings must carry one.
    const IssnLTable &table = *settings.table;
    const int body = answer->text.isEmpty() ? -1 : issnBody(answer->text);
    // The record's own ISSN: its first 022 $a valid as written.
    int recordBody = -1;
    bool hasL = false;
    // The scan goes on past the first valid 022 $a because an $l may follow it.
    for (std::size_t i = 0; i < record.subfields.size(); ++i) {
        const IssnSubfield &other = record.subfields[i];
        if (other.role == IssnRole::Issn && recordBody < 0)
            recordBody = validBody(validator, other.value);
        // The role alone counts: an $l with an invalid value still keeps the "no 022 $l" finding
        // away.
        hasL = hasL || other.role == IssnRole::Link;
    }
    const int recordLink = table.linkOf(recordBody);
    const bool own = subfield.role == IssnRole::Issn;
    if (own && body >= 0) {
        if (!table.isRegistered(body))
            add(answer, QLatin1String("unregistered: the register does not hold it"), true);
        else if (!hasL && body == recordBody) {
            answer->setMissingLink(table.linkOf(body));
            add(answer,
                QLatin1String("no 022 $l; the register's ISSN-L is ")
                    + printedBody(validator, settings, answer->missingLink()),
                false);
        }
        return;
    }
    // Without an ISSN here, or an ISSN-L for the record, there is nothing to compare.
    if (body < 0 || recordLink < 0)
        return;
    const int link = table.linkOf(body);
    // 023 with first indicator 0 gives the cluster's ISSN-L (1: an ISSN-H,
    // which the ISSN-L table does not hold).
    const bool clusterLink = subfield.role == IssnRole::Cluster && subfield.indicator1 == '0';
    // The ISSN itself is compared, not its link, so another member of the same cluster is still
    // reported.
    if ((subfield.role == IssnRole::Link || clusterLink) && body != recordLink) {
        add(answer,
            QLatin1String("not the register's ISSN-L of 022 $a, which is ")
                + printedBody(validator, settings, recordLink),
            true);
    } else if (subfield.role == IssnRole::OtherForm && link >= 0 && link != recordLink) {
        // A link below 0 gives no finding: the table then names no ISSN-L to disagree with.
        add(answer,
            QLatin1String("another physical form under another ISSN-L (")
                + printedBody(validator, settings, link) + QLatin1String(", the record's ")
                + printedBody(validator, settings, recordLink) + QLatin1Char(')'),
            true);
    } else if ((subfield.role == IssnRole::EarlierTitle || subfield.role == IssnRole::LaterTitle)
        && link == recordLink) {
        // recordLink is at least 0 here, so an ISSN without a link cannot match it by accident.
        add(answer,
            QLatin1String("an earlier or later title under the record's own ISSN-L ")
                + printedBody(validator, settings, recordLink)
                + QLatin1String(": a mis-linked title?"),
            true);
    }
}
