// libFuzzer target for issn serve's reconciliation service: the input, after
// a first byte that chooses the service's settings, is the JSON of a query
// batch, of an extension query and an id to preview, as a client sends
// them. Beside no crash, leak or hang, what OpenRefine relies on holds for
// every batch the service answers:
// - the results are keyed exactly as the queries, each a list of candidates;
// - every candidate's id is a valid ISSN, its name that ISSN (and how it was
//   read), its score at most 100, matched only as written or cleaned (95 or
//   more), the candidates best first and none twice;
// - with title lists (a bit of the first byte), a title's candidates are
//   serials: each id an ISSN's shape or a serial's number, none twice, a
//   score of 0 to 100, a match only first;
// - an extension answers every id asked, with a list of values for every
//   property asked, and its metadata names each property once.
#include "answer/issnltable.h"
#include "fuzzedvalidator.h"
#include "serve/jsondepth.h"
#include "serve/reconciliation.h"

#ifdef ISSN_HAVE_TITLE
#include "serve/titleservice.h"

#include <QtCore/QDir>
#include <ftw.h>
#include <unistd.h>
#endif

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
// The serials of a small KBART list, with the table and without.
const SerialTitles *titles[2] = { 0, 0 };

void fail(const char *what, const nlohmann::json &about)
{
    std::fprintf(stderr, "%s: %s\n", what,
        about.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    std::abort();
}

// A serial's id: NNNN-NNNC or serial:S:N.
bool serialId(const std::string &id)
{
    if (id.compare(0, 7, "serial:") == 0)
        return id.find_first_not_of("0123456789:", 7) == std::string::npos;
    return id.size() == 9 && id[4] == '-'
        && id.find_first_not_of("0123456789-X") == std::string::npos;
}

void checkSerials(const nlohmann::json &candidates)
{
    std::set<std::string> ids;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const nlohmann::json &candidate = candidates[i];
        const std::string id = candidate.at("id").get<std::string>();
        const int score = candidate.at("score").get<int>();
        if (candidate.at("type").at(0).at("id") != "serial")
            fail("a title's candidate that is no serial", candidates);
        if (!serialId(id))
            fail("a serial's id of neither shape", candidate);
        if (score > 100 || score < 0)
            fail("a serial's score past 0 to 100", candidate);
        if (candidate.at("match").get<bool>() && i > 0)
            fail("a match after another candidate", candidates);
        if (!ids.insert(id).second)
            fail("a serial twice", candidates);
    }
}

void checkCandidates(const nlohmann::json &candidates)
{
    if (!candidates.is_array())
        fail("a result that is no list", candidates);
    if (!candidates.empty() && candidates[0].at("type").at(0).at("id") == "serial")
        return checkSerials(candidates);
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

#ifdef ISSN_HAVE_TITLE
std::string folder;

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return std::remove(path);
}

// The process's folder and all in it (the list, its index, the cache).
void removeFolder()
{
    nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A provider's list: a title two serials carry, editions listed apart, a
// serial without an ISSN.
void makeTitles()
{
    folder = QDir::tempPath().toUtf8().constData() + std::string("/issn-fuzz-reconcile-")
        + std::to_string(getpid());
    QDir().mkpath(QString::fromUtf8(folder.c_str()));
    std::atexit(removeFolder);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    const std::string path = folder + "/Provider_Global_AllJournals_2027-01-01.txt";
    const char list[] = "publication_title\tprint_identifier\tonline_identifier\t"
                        "date_first_issue_online\tpublisher_name\n"
                        "Nature\t0028-0836\t1476-4687\t1997-01-01\tSpringer Nature\n"
                        "Meta\t0026-0452\t1492-1421\t1955-01-01\tPresses de Montréal\n"
                        "Meta\t1866-9085\t\t2009-01-01\tUniversität Hamburg\n"
                        "The Lancet\t0140-6736\t\t1823-10-05\tElsevier\n"
                        "The Lancet\t\t1474-547X\t1996-01-01\tElsevier\n"
                        "Вестник Московского университета\t0201-7385\t\t1946\t\n"
                        "Friends of the Library Newsletter\t\t\t\t\n";
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(list, 1, sizeof list - 1, file) != sizeof list - 1
        || std::fclose(file) != 0)
        std::abort();
    for (int withTable = 0; withTable < 2; ++withTable) {
        OutputSettings output;
        output.table = withTable ? table : 0;
        TitleService *service = new TitleService(*validator, output);
        std::vector<std::string> said;
        std::string error;
        if (!service->load(std::vector<std::string>(1, path), TitleColumns(), &said, &error)) {
            std::fprintf(stderr, "cannot load the title list: %s\n", error.c_str());
            std::exit(2);
        }
        titles[withTable] = service;
    }
}
#endif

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
#ifdef ISSN_HAVE_TITLE
    makeTitles();
#endif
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
    // The title lists' own settings are fix's defaults, with the same table.
    if (data[0] & 16)
        service.titles = titles[service.output.table ? 1 : 0];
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
