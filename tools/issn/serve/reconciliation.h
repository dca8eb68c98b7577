// The ISSN reconciliation service: version 0.2 of the Reconciliation
// Service API (the W3C Entity Reconciliation Community Group's, which
// OpenRefine speaks), made of the tool's answers. A cell's text is matched
// as fix answers it; with the register's table, an ISSN's ISSN-L and
// whether the register holds it are properties of data extension. Pure
// functions of their arguments: the server calls them from many threads.
#ifndef ISSN_TOOL_RECONCILIATION_H
#define ISSN_TOOL_RECONCILIATION_H

#include "answer/answers.h"

#include <dadvalidatorplugin.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class IssnLTable;
class SerialTitles;

struct Service
{
    const DADValidatorPlugin *validator = 0;
    OutputSettings output; // as fix's; output.table the register's table, or none
    // The title lists' serials (--titles), or none: the type serial.
    const SerialTitles *titles = 0;
    // Where the service is reached ("http://127.0.0.1:8765"), for the
    // manifest's preview and property proposal addresses.
    std::string base;
};

// The most queries a batch may hold (beyond it a batch is refused whole),
// and the longest query text (in bytes; a longer query gets no candidate).
const std::size_t maxQueries = 50000;
const std::size_t maxQueryBytes = 4096;
// The most bytes a request's body may hold: a batch is sent in one.
const std::size_t maxBodyBytes = std::size_t(16) << 20;
// The queries a batch the manifest asks for may hold, so that one of
// queries of the longest texts still fits a body: each text's bytes as
// JSON escapes (\u0000, six each), with its key and type, percent-encoded
// in a form (three bytes each).
const std::size_t batchSize = maxBodyBytes / ((maxQueryBytes * 6 + 128) * 3);

// The service manifest.
nlohmann::json manifest(const Service &service);

// The results of a query batch ({"q0": {"query": "0028-9604"}, ...}), keyed
// as the queries are; a query without text is asked of its ISSN properties
// ({"pid": "issn", "v": "0028-9604"}). With title lists, a query of the type
// serial, or of no type whose text fix reads no ISSN in, is matched by its
// title, its properties issn, publisher and year narrowing it (others set
// aside, *notes saying which). A query that cannot be answered as asked
// (too long, a limit that is no whole number) gets no candidate, and
// *notes a line saying why. False, with *error, for a batch that is not one.
bool reconcile(const Service &service, const nlohmann::json &queries, nlohmann::json *results,
    std::vector<std::string> *notes, std::string *error);

// The properties data extension offers for the type (the ISSN type's, and
// with title lists the serial type's), the first limit of them (0: all).
nlohmann::json proposeProperties(
    const Service &service, const std::string &type, std::size_t limit);

// The values of the properties asked for the ids asked for
// ({"ids": [...], "properties": [{"id": "issn-l"}, ...]}). A property the
// service lacks gets no value for any id, its name in the metadata saying
// what there is, and *notes a line. False, with *error, for a query that is
// not one.
bool extend(const Service &service, const nlohmann::json &query, nlohmann::json *response,
    std::vector<std::string> *notes, std::string *error);

// A small HTML card about one ISSN, for OpenRefine's preview; with title
// lists, about the serial of the lists whose id it is, where there is one.
std::string previewCard(const Service &service, const std::string &id);

#endif // ISSN_TOOL_RECONCILIATION_H
