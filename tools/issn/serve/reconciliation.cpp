#include "serve/reconciliation.h"

#include "answer/ean13.h"
#include "answer/explanation.h"
#include "answer/issnltable.h"
#include "io/utf8.h"

#include <QtCore/QStringList>

namespace {

const char issnType[] = "issn";

nlohmann::json issnTypes()
{
    return nlohmann::json::array({ { { "id", issnType }, { "name", "ISSN" } } });
}

// How sure a candidate is, by how fix made it: as written or cleaned is the
// text's own number; the others are readings of a number that is not valid
// as it stands, the likelier first.
int scoreOf(Outcome outcome)
{
    switch (outcome) {
    case Valid: return 100;
    case Cleaned: return 95;
    case FromRegister: return 70;
    case Restored: return 65;
    case Completed: return 60;
    case Misread: return 55;
    case Corrected: return 50;
    default: return 40;
    }
}

nlohmann::json candidate(const std::string &issn, int score, bool match, const std::string &why)
{
    nlohmann::json found = { { "id", issn }, { "name", issn }, { "score", score },
        { "match", match }, { "type", issnTypes() } };
    if (!why.empty())
        found["description"] = why;
    return found;
}

// The candidates for one cell's text, best first.
nlohmann::json candidatesFor(
    const Service &service, const Explainer &explainer, const QString &text, std::size_t limit)
{
    const DADValidatorPlugin &validator = *service.validator;
    const Answer answer = ::answer(FixCommand, validator, explainer, service.output, text);
    nlohmann::json result = nlohmann::json::array();
    const bool readings = answer.outcome == Ambiguous || answer.outcome == Several;
    if (answer.text.isEmpty() && !readings)
        return result; // no candidate: nothing to word
    const std::string reason = utf8(fixReason(answer, explainer, text));
    const std::string said = answer.outcome == Valid
        ? std::string("valid as written")
        : std::string(outcomeWord(FixCommand, answer.outcome))
            + (reason.empty() ? std::string() : ": " + reason);
    if (!answer.text.isEmpty()) {
        const std::string issn = utf8(shownText(answer));
        const bool match = answer.outcome == Valid || answer.outcome == Cleaned;
        result.push_back(candidate(issn, scoreOf(answer.outcome), match, said));
        // The other editions under its ISSN-L: likely what a cell of the
        // other medium's number meant.
        const IssnLTable *table = service.output.table;
        const int body = issnBody(answer.text);
        const int link = table ? table->linkOf(body) : -1;
        if (link >= 0) {
            const std::vector<int> members = table->members(link);
            const std::string linkIssn = utf8(issnOfBody(validator, link, service.output));
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i] != body)
                    result.push_back(
                        candidate(utf8(issnOfBody(validator, members[i], service.output)), 30,
                            false, "another ISSN of ISSN-L " + linkIssn + " (another edition)"));
            }
        }
    } else {
        const QStringList readings = answer.detail().split(QLatin1Char(' '));
        for (int i = 0; i < readings.size(); ++i) {
            if (!readings.at(i).isEmpty())
                result.push_back(
                    candidate(utf8(readings.at(i)), scoreOf(answer.outcome), false, said));
        }
    }
    if (result.size() > limit)
        result.erase(result.begin() + std::ptrdiff_t(limit), result.end());
    return result;
}

} // namespace

nlohmann::json manifest(const Service &service)
{
    nlohmann::json manifest = {
        { "versions", { "0.2" } },
        { "name", "ISSN (issn serve)" },
        { "identifierSpace", "urn:ISSN:" },
        { "schemaSpace", "urn:ISSN:" },
        { "defaultTypes", issnTypes() },
        { "batchSize", batchSize },
        { "view", { { "url", service.base + "/reconcile/preview?id={{id}}" } } },
        { "preview",
            { { "url", service.base + "/reconcile/preview?id={{id}}" }, { "width", 320 },
                { "height", 90 } } },
        { "extend",
            { { "propose_properties",
                  { { "service_url", service.base },
                      { "service_path", "/reconcile/properties" } } },
                { "property_settings", nlohmann::json::array() } } },
    };
    return manifest;
}

bool reconcile(const Service &service, const nlohmann::json &queries, nlohmann::json *results,
    std::string *error)
{
    if (!queries.is_object()) {
        *error = "queries is not a JSON object of queries (q0, q1, ...)";
        return false;
    }
    if (queries.size() > maxQueries) {
        *error = std::to_string(queries.size()) + " queries in one batch; at most "
            + std::to_string(maxQueries);
        return false;
    }
    for (auto query = queries.begin(); query != queries.end(); ++query) {
        const nlohmann::json &asked = query.value();
        const auto text = asked.is_object() ? asked.find("query") : asked.end();
        if (!asked.is_object() || text == asked.end() || !text->is_string()) {
            *error = "query " + query.key() + " has no \"query\" text";
            return false;
        }
        if (text->get_ref<const std::string &>().size() > maxQueryBytes) {
            *error = "query " + query.key() + " is longer than " + std::to_string(maxQueryBytes)
                + " bytes";
            return false;
        }
        const auto limit = asked.find("limit");
        if (limit != asked.end() && !(limit->is_number_unsigned() || limit->is_number_integer())) {
            *error = "query " + query.key() + " has a limit that is not a whole number";
            return false;
        }
    }
    const Explainer explainer(*service.validator);
    *results = nlohmann::json::object();
    for (auto query = queries.begin(); query != queries.end(); ++query) {
        const nlohmann::json &asked = query.value();
        const auto type = asked.find("type");
        const auto limit = asked.find("limit");
        const std::size_t most = limit == asked.end() || limit->get<long long>() <= 0
            ? std::size_t(-1)
            : std::size_t(limit->get<long long>());
        const bool ours
            = type == asked.end() || !type->is_string() || type->get<std::string>() == issnType;
        const QString text = QString::fromUtf8(asked["query"].get_ref<const std::string &>().data(),
            int(asked["query"].get_ref<const std::string &>().size()));
        (*results)[query.key()] = { { "result",
            ours ? candidatesFor(service, explainer, text, most) : nlohmann::json::array() } };
    }
    return true;
}

nlohmann::json proposeProperties(const Service &service, const std::string &type)
{
    nlohmann::json properties = nlohmann::json::array();
    if (type.empty() || type == issnType) {
        properties.push_back({ { "id", "ean13" }, { "name", "EAN-13" },
            { "description", "the bar code number of the ISSN (977, sequence variant 00)" } });
        if (service.output.table) {
            properties.push_back({ { "id", "issn-l" }, { "name", "ISSN-L" },
                { "description", "the linking ISSN the register gives it" } });
            properties.push_back({ { "id", "registered" }, { "name", "registered" },
                { "description", "whether the register's table holds it" } });
        }
    }
    return { { "type", type.empty() ? std::string(issnType) : type },
        { "properties", properties } };
}

bool extend(const Service &service, const nlohmann::json &query, nlohmann::json *response,
    std::string *error)
{
    const auto ids = query.is_object() ? query.find("ids") : query.end();
    const auto asked = query.is_object() ? query.find("properties") : query.end();
    if (ids == query.end() || !ids->is_array() || asked == query.end() || !asked->is_array()) {
        *error = "extend needs \"ids\" and \"properties\" arrays";
        return false;
    }
    if (ids->size() > maxQueries) {
        *error = std::to_string(ids->size()) + " ids; at most " + std::to_string(maxQueries);
        return false;
    }
    const nlohmann::json offered = proposeProperties(service, issnType)["properties"];
    nlohmann::json meta = nlohmann::json::array();
    std::vector<std::string> properties;
    for (std::size_t i = 0; i < asked->size(); ++i) {
        const nlohmann::json &property = (*asked)[i];
        const auto id = property.is_object() ? property.find("id") : property.end();
        if (id == property.end() || !id->is_string()) {
            *error = "a property without an \"id\"";
            return false;
        }
        bool known = false;
        for (std::size_t k = 0; k < offered.size() && !known; ++k) {
            if (offered[k]["id"] == *id) {
                known = true;
                meta.push_back({ { "id", *id }, { "name", offered[k]["name"] } });
            }
        }
        if (!known) {
            *error = "no property \"" + id->get<std::string>() + "\" (see /reconcile/properties)";
            return false;
        }
        properties.push_back(id->get<std::string>());
    }
    const DADValidatorPlugin &validator = *service.validator;
    const IssnLTable *table = service.output.table;
    nlohmann::json rows = nlohmann::json::object();
    for (std::size_t i = 0; i < ids->size(); ++i) {
        if (!(*ids)[i].is_string()) {
            *error = "an id that is not a string";
            return false;
        }
        const std::string &id = (*ids)[i].get_ref<const std::string &>();
        const QString text = QString::fromUtf8(id.data(), int(id.size()));
        const bool valid = validator.isValid(text);
        const int body = valid ? issnBody(validator.validate(text)) : -1;
        nlohmann::json row = nlohmann::json::object();
        for (std::size_t p = 0; p < properties.size(); ++p) {
            nlohmann::json values = nlohmann::json::array();
            if (valid && properties[p] == "ean13") {
                const QString prefix = validator.convert(text, QString::fromLatin1("EAN"));
                const QString twelve = Ean13::withVariant(prefix, QString());
                const char check = Ean13::checkDigit(twelve);
                if (check)
                    values.push_back({ { "str", utf8(twelve + QLatin1Char(check)) } });
            } else if (valid && properties[p] == "issn-l" && table && table->linkOf(body) >= 0) {
                const std::string link
                    = utf8(issnOfBody(validator, table->linkOf(body), service.output));
                values.push_back({ { "id", link }, { "name", link } });
            } else if (valid && properties[p] == "registered" && table) {
                // Version 0.2 has no boolean values: a word.
                values.push_back({ { "str", table->isRegistered(body) ? "yes" : "no" } });
            }
            row[properties[p]] = values;
        }
        rows[id] = row;
    }
    *response = { { "meta", meta }, { "rows", rows } };
    return true;
}

std::string previewCard(const Service &service, const std::string &id)
{
    const DADValidatorPlugin &validator = *service.validator;
    const QString text = QString::fromUtf8(id.data(), int(id.size()));
    const Explainer explainer(validator);
    const Answer answer = ::answer(FixCommand, validator, explainer, service.output, text);
    const QString shown = answer.text.isEmpty() ? text : shownText(answer);
    QString facts
        = answer.outcome == Valid ? QString::fromLatin1("a valid ISSN") : explainer.explain(text);
    const IssnLTable *table = service.output.table;
    if (table && !answer.text.isEmpty()) {
        const int link = table->linkOf(issnBody(answer.text));
        facts += link < 0
            ? QString::fromLatin1("; not in the register's table")
            : QString::fromLatin1("; ISSN-L ") + issnOfBody(validator, link, service.output);
    }
    const auto escaped = [](const QString &raw) {
        std::string out;
        const std::string bytes = utf8(raw);
        for (char c : bytes) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
            }
        }
        return out;
    };
    return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>ISSN "
        + escaped(shown)
        + "</title></head><body style=\"font: 14px sans-serif; margin: 8px\"><strong>ISSN "
        + escaped(shown) + "</strong><br>" + escaped(facts) + "</body></html>";
}
