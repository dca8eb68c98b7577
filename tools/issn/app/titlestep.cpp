/*
 * Answers a title with the serial the loaded title sources name by it. load() must succeed before
 * answer() is called, since it opens an index for each source and builds the matcher that answer()
 * uses without a test. For each item query() gathers the title and, from a record, the ISSNs,
 * publisher and year that narrow the match; answer() then turns the match into an outcome, ISSNs,
 * title, score and candidates. Column positions are kept from one record to the next.
 */
#include "app/titlestep.h"

#include "csv/csvrecords.h"
#include "title/recordissn.h"

#include <QtCore/QFile>

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// "ISSNS = TITLE (SCORE)" for each candidate, apart by " | ".
QString candidateList(const TitleAnswer &answer)
{
    std::string list;
    for (std::size_t i = 0; i < answer.candidates.size(); ++i) {
        const TitleCandidate &candidate = answer.candidates[i];
        list += (i ? " | " : "") + candidate.serial.issns + " = " + candidate.serial.title + " ("
            + std::to_string(candidate.score) + ")";
    }
    return fromUtf8(list);
}

} // namespace

bool TitleStep::load(Notes &notes)
{
    TitleColumns columns;
    columns.title = m_invocation.titleColumn.toUtf8().constData();
    for (int i = 0; i < m_invocation.issnColumns.size(); ++i)
        columns.issns.push_back(m_invocation.issnColumns.at(i).toUtf8().constData());
    std::vector<const TitleIndex *> sources;
    for (int i = 0; i < m_invocation.titleSources.size(); ++i) {
        const std::string path = QFile::encodeName(m_invocation.titleSources.at(i)).constData();
        std::unique_ptr<TitleIndex> index(new TitleIndex);
        std::string error;
        if (!index->open(path, columns, &error)) {
            notes.error("cannot use the title list '" + path + "': " + error);
            return false;
        }
        notes.note(sourceSaid(path, *index));
        // The matcher gets plain pointers while m_indexes owns the indexes; moving the unique_ptr
        // below leaves the index where it is, so the pointer stays good.
        sources.push_back(index.get());
        m_indexes.push_back(std::move(index));
    }
    m_matcher.reset(new TitleMatcher(sources, m_invocation.output.table));
    return true;
}

TitleQuery TitleStep::query(const Item &item) const
{
    TitleQuery query;
    query.title = item.text.toUtf8().constData();
    if (!item.record || !item.layout)
        return query;
    // Layouts are told apart by address: the columns are looked up again only when another layout
    // object comes.
    if (m_layout != item.layout) {
        m_layout = item.layout;
        m_columns = titlePropertyColumns(item.layout->names);
    }
    const std::vector<std::string> &fields = item.record->fields;
    // A negative column, or one past a short record's end, reads as empty text.
    const auto field = [&fields](int column) {
        return column >= 0 && std::size_t(column) < fields.size() ? fields[std::size_t(column)]
                                                                  : std::string();
    };
    for (std::size_t i = 0; i < m_columns.issns.size(); ++i)
        addNarrowingIssns(
            m_validator, m_invocation.output, field(m_columns.issns[i]), &query.issns);
    query.publisher = field(m_columns.publisher);
    query.year = yearOf(field(m_columns.year));
    return query;
}

Answer TitleStep::answer(const Item &item) const
{
    const TitleAnswer found = m_matcher->match(query(item));
    const Outcome outcome = found.outcome == TitleOutcome::Match ? Valid
        : found.outcome == TitleOutcome::Candidates              ? Several
                                                                 : NoResult;
    // Without a candidate the answer carries empty ISSNs, an empty title and the score -1.
    const TitleCandidate *first = found.candidates.empty() ? 0 : &found.candidates[0];
    Answer answer(first ? fromUtf8(first->serial.issns) : QString(), outcome);
    answer.setTitle(first ? fromUtf8(first->serial.title) : QString(), first ? first->score : -1,
        candidateList(found));
    answer.setReason(fromUtf8(found.reason));
    return answer;
}
