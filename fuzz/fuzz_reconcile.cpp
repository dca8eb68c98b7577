// libFuzzer target for issn serve's reconciliation service: the input, after
// a first byte that chooses the service's settings, is the JSON of a query
// batch, of an extension query and an id to preview, as a client sends
// them. Beside no crash, leak or hang, what OpenRefine relies on holds for
// every batch the service answers:
// - the results are keyed exactly as the queries, each a list of candidates;
// - every candidate's id is a valid ISSN, its name that ISSN (and how it was
//   read), its score at most 100, matched only as written or cleaned (95 or
//   more), the candidates best first and none twice;
// - an extension answers every id asked, with a list of values for every
//   property asked, and its metadata names each property once.
#include "answer/issnltable.h"
#include "fuzzedvalidator.h"
#include "serve/jsondepth.h"
#include "serve/reconciliation.h"

#include <QtCore/QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

const DADValidatorPlugin *validator = 0;
IssnLTable *table = 0;

void fail(const char *what, const nlohmann::json &about)
{
    std::fprintf(stderr, "%s: %s\n", what,
        about.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    std::abort();
}

void checkCandidates(const nlohmann::json &candidates)
{
    if (!candidates.is_array())
        fail("a result that is no list", candidates);
    std::set<std::string> ids;
    int previous = 101;
    for (const nlohmann::json &candidate : candidates) {
        const std::string id = candidate.at("id").get<std::string>();
        const std::string name = candidate.at("name").get<std::string>();
        const int score = candidate.at("score").get<int>();
        const QString issn = QString::fromUtf8(id.data(), int(id.size()));
        if (!validator->isValid(issn))
            fail("a candidate that is not a valid ISSN", candidate);
        if (name.compare(0, id.size(), id) != 0)
            fail("a candidate whose name is not its ISSN", candidate);
        if (score > previous || score > 100 || score < 0)
            fail("candidates not best first", candidates);
        if (candidate.at("match").get<bool>() && score < 95)
            fail("a match that is not the cell's own number", candidate);
        if (!ids.insert(id).second)
            fail("a candidate twice", candidates);
        previous = score;
    }
}

void checkBatch(const Service &service, const nlohmann::json &queries)
{
    nlohmann::json results;
    std::vector<std::string> notes;
    std::string error;
    if (!reconcile(service, queries, &results, &notes, &error))
        return;
    if (results.size() != queries.size())
        fail("results not keyed as the queries", results);
    for (auto query = queries.begin(); query != queries.end(); ++query) {
        if (!results.count(query.key()))
            fail("a query without its result", queries);
        checkCandidates(results[query.key()].at("result"));
    }
}

void checkExtension(const Service &service, const nlohmann::json &query)
{
    nlohmann::json response;
    std::vector<std::string> notes;
    std::string error;
    if (!extend(service, query, &response, &notes, &error))
        return;
    const nlohmann::json &rows = response.at("rows");
    for (const nlohmann::json &id : query.at("ids")) {
        if (!rows.count(id.get<std::string>()))
            fail("an id without its row", query);
        const nlohmann::json &row = rows[id.get<std::string>()];
        for (const nlohmann::json &property : query.at("properties")) {
            const std::string asked = property.at("id").get<std::string>();
            if (!row.count(asked) || !row[asked].is_array())
                fail("a property without its values", response);
        }
    }
    std::set<std::string> named;
    for (const nlohmann::json &property : response.at("meta")) {
        if (!property.at("name").is_string())
            fail("a property without a name", response);
        named.insert(property.at("id").get<std::string>());
    }
    for (const nlohmann::json &property : query.at("properties")) {
        if (!named.count(property.at("id").get<std::string>()))
            fail("a property the metadata does not name", response);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    validator = loadFuzzedValidator();
    table = new IssnLTable;
    std::string error;
    if (!table->load(QString::fromUtf8(ISSN_FUZZ_TABLE), &error)) {
        std::fprintf(stderr, "cannot load the table: %s\n", error.c_str());
        std::exit(2);
    }
    table->members(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    Service service;
    service.validator = validator;
    service.base = "http://127.0.0.1:8765";
    service.output.table = (data[0] & 1) ? table : 0;
    service.output.ocr = (data[0] & 2) != 0;
    service.output.assumeZero = (data[0] & 4) != 0;
    service.output.assumeComplete = !service.output.assumeZero && (data[0] & 8) != 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    if (nestsDeeper(text, maxJsonDepth))
        return 0;
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return 0;
    checkBatch(service, value);
    checkExtension(service, value);
    if (value.is_string())
        previewCard(service, value.get<std::string>());
    return 0;
}
