#include "serve/reconciliation.h"

#include "answer/ean13.h"
#include "answer/explanation.h"
#include "answer/issnltable.h"
#include "io/utf8.h"
#include "serve/htmlescaped.h"
#include "serve/serialtitles.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

namespace {

const char issnType[] = "issn";

// A list of one type object, shared by the candidates and the manifest. Its id is what reconcile
// and proposeProperties compare a request's type with.
nlohmann::json issnTypes()
{
    return nlohmann::json::array({ { { "id", issnType }, { "name", "ISSN" } } });
}

// How sure a candidate is, by how fix made it: as written or cleaned is the
// text's own number; the others are readings of a number that is not valid
// as it stands, the likelier first.
int scoreOf(Outcome outcome)
{
    // Ambiguous and Several have no case of their own: their readings take the default, 40.
    // candidatesFor gives other editions 30, below all of these, so appending them after the
    // answer keeps the list best first without a sort.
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

// Of an ambiguous cell's two readings, the lost leading zero is the likelier:
// spreadsheets drop it far more often than a check character is left off.
const int lostZeroScore = 45;
const int otherEditionScore = 30;

nlohmann::json candidate(const std::string &issn, const std::string &reading, int score, bool match,
    const std::string &why)
{
    // OpenRefine shows a candidate's name and score alone: the reading is
    // said in the name, the reasons in full in the description.
    const std::string name = reading.empty() ? issn : issn + " (" + reading + ")";
    nlohmann::json found = { { "id", issn }, { "name", name }, { "score", score },
        { "match", match }, { "type", issnTypes() } };
    if (!why.empty())
        found["description"] = why;
    return found;
}

// The characters of text that may be an ISSN's (digits and X), upper case.
std::string issnCharacters(const QString &text)
{
    std::string out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128)
            out += char(c.unicode());
        else if (c == QLatin1Char('x') || c == QLatin1Char('X'))
            out += 'X';
    }
    return out;
}

// The ISSN as the cell wrote it (its seven digits, then the check character
// that follows them there), hyphenated; empty where the cell does not show it.
std::string writtenIssn(const std::string &issn, const QString &text)
{
    const std::string digits = issnCharacters(text);
    const std::string seven = issn.substr(0, 4) + issn.substr(5, 3);
    const std::size_t at = digits.find(seven);
    if (issn.size() != 9 || at == std::string::npos || at + 7 >= digits.size())
        return std::string();
    return issn.substr(0, 8) + digits[at + 7];
}

// Whether the ISSN is the cell's seven digits with a leading zero put back.
bool restoresZero(const std::string &issn, const QString &text)
{
    return issn.size() == 9 && issn[0] == '0'
        && issnCharacters(text) == issn.substr(1, 3) + issn.substr(5, 4);
}

// How the candidate was read from the cell, in a few words.
std::string readingOf(Outcome outcome, const std::string &issn, const QString &text)
{
    switch (outcome) {
    case Completed: return "check character added";
    case Corrected: {
        const std::string written = writtenIssn(issn, text);
        return written.empty() ? std::string("check character corrected")
                               : "check character corrected from " + written;
    }
    case FromRegister:
        return restoresZero(issn, text) ? "a leading zero restored; the register holds it"
                                        : "check character added; the register holds it";
    case Restored: return "a leading zero restored";
    case Misread: return "letters read as the digits they look like";
    case Ambiguous:
        return restoresZero(issn, text) ? "if a leading zero was lost"
                                        : "if the check character was left off";
    case Several: return "one of several ISSNs in the cell";
    default: return std::string();
    }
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
        result.push_back(candidate(
            issn, readingOf(answer.outcome, issn, text), scoreOf(answer.outcome), match, said));
        // The other editions under its ISSN-L: likely what a cell of the
        // other medium's number meant.
        const IssnLTable *table = service.output.table;
        const int body = issnBody(answer.text);
        const int link = table ? table->linkOf(body) : -1;
        if (link >= 0) {
            const std::vector<int> members = table->members(link);
            const std::string linkIssn = utf8(issnOfBody(validator, link, service.output));
            const std::string edition
                = members.size() == 2 ? "the other edition of " : "another edition of ";
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i] != body)
                    result.push_back(
                        candidate(utf8(issnOfBody(validator, members[i], service.output)),
                            edition + issn, otherEditionScore, false,
                            "another ISSN of ISSN-L " + linkIssn + " (another edition)"));
            }
        }
    } else {
        const QStringList readings = answer.detail().split(QLatin1Char(' '));
        for (int i = 0; i < readings.size(); ++i) {
            if (readings.at(i).isEmpty())
                continue;
            const std::string issn = utf8(readings.at(i));
            const bool likelier = answer.outcome == Ambiguous && restoresZero(issn, text);
            nlohmann::json found = candidate(issn, readingOf(answer.outcome, issn, text),
                likelier ? lostZeroScore : scoreOf(answer.outcome), false, said);
            if (likelier)
                result.insert(result.begin(), found);
            else
                result.push_back(found);
        }
    }
    if (result.size() > limit)
        result.erase(result.begin() + std::ptrdiff_t(limit), result.end());
    return result;
}

// Whether a query property's id names an ISSN: this service's own, or
// Wikidata's ISSN and ISSN-L, as a project reconciled elsewhere sends them.
bool isIssnProperty(const std::string &pid)
{
    const QString id = QString::fromUtf8(pid.data(), int(pid.size())).toLower();
    return id == QLatin1String("issn") || id == QLatin1String("issn-l")
        || id == QLatin1String("p236") || id == QLatin1String("p7363");
}

// A property value's text: a string, a number's digits, an entity's id.
void addValueText(const nlohmann::json &value, std::vector<std::string> *texts)
{
    if (value.is_string())
        texts->push_back(value.get<std::string>());
    else if (value.is_number_integer() || value.is_number_unsigned())
        texts->push_back(value.dump());
    else if (value.is_object() && value.count("id") && value["id"].is_string())
        texts->push_back(value["id"].get<std::string>());
    else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_array())
                addValueText(value[i], texts);
        }
    }
}

// The text a query asks about: its query text, or where it has none (or a
// blank one), the values of its ISSN properties, "; " between several.
std::string queryText(const nlohmann::json &asked)
{
    const auto text = asked.find("query");
    if (text != asked.end() && text->is_string()
        && text->get_ref<const std::string &>().find_first_not_of(" \t\r\n") != std::string::npos)
        return text->get<std::string>();
    std::vector<std::string> texts;
    const auto properties = asked.find("properties");
    if (properties != asked.end() && properties->is_array()) {
        for (std::size_t i = 0; i < properties->size(); ++i) {
            const nlohmann::json &property = (*properties)[i];
            if (property.is_object() && property.count("pid") && property["pid"].is_string()
                && property.count("v") && isIssnProperty(property["pid"].get<std::string>()))
                addValueText(property["v"], &texts);
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i)
        joined += (i ? "; " : "") + texts[i];
    return joined;
}

// What a title query asks: its text, and what its properties say of the
// serial; the ids of the properties a title is not matched by go to
// *setAside, each once.
SerialQuery serialQueryOf(const nlohmann::json &asked, std::vector<std::string> *setAside)
{
    SerialQuery query;
    const auto text = asked.find("query");
    if (text != asked.end() && text->is_string())
        query.title = text->get<std::string>();
    const auto properties = asked.find("properties");
    if (properties == asked.end() || !properties->is_array())
        return query;
    for (std::size_t i = 0; i < properties->size(); ++i) {
        const nlohmann::json &property = (*properties)[i];
        if (!property.is_object() || !property.count("pid") || !property["pid"].is_string()
            || !property.count("v"))
            continue;
        const std::string pid = property["pid"].get<std::string>();
        const std::string name
            = QString::fromUtf8(pid.data(), int(pid.size())).toLower().toUtf8().constData();
        std::vector<std::string> values;
        addValueText(property["v"], &values);
        if (isIssnProperty(pid))
            query.issns.insert(query.issns.end(), values.begin(), values.end());
        else if (name == "publisher" && !values.empty())
            query.publisher = values[0];
        else if (name == "year" && !values.empty())
            query.year = values[0];
        else if (name != "publisher" && name != "year"
            && std::find(setAside->begin(), setAside->end(), pid) == setAside->end())
            setAside->push_back(pid);
    }
    return query;
}

// A query's limit: false where it is not a whole number; 0 for none.
bool limitOf(const nlohmann::json &asked, long long *most)
{
    *most = 0;
    const auto limit = asked.find("limit");
    if (limit == asked.end())
        return true;
    if (limit->is_number_integer() || limit->is_number_unsigned()) {
        *most = limit->get<long long>();
        return true;
    }
    // The schema's limit is a number: 3.0 is as good as 3.
    const double value = limit->is_number_float() ? limit->get<double>() : 0.5;
    if (!(value == std::floor(value)) || std::fabs(value) > 1e15)
        return false;
    *most = static_cast<long long>(value);
    return true;
}

// The queries named in a line of the log ("query q5 is", "queries q5, q8
// have"), no more than ten of a batch's by name.
std::string queryList(const std::vector<std::string> &keys, const char *one, const char *many)
{
    std::string list = keys.size() == 1 ? "query " : "queries ";
    const std::size_t named = std::min<std::size_t>(keys.size(), 10);
    for (std::size_t i = 0; i < named; ++i)
        list += (i ? ", " : "") + keys[i];
    if (keys.size() > named)
        list += " and " + std::to_string(keys.size() - named) + " more";
    return list + " " + (keys.size() == 1 ? one : many);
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
    if (service.titles) {
        manifest["defaultTypes"].push_back(serialTypes()[0]);
        // A serial's card has a few lines more than an ISSN's.
        manifest["preview"]["height"] = 150;
    }
    return manifest;
}

bool reconcile(const Service &service, const nlohmann::json &queries, nlohmann::json *results,
    std::vector<std::string> *notes, std::string *error)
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
        const bool hasText = asked.is_object() && text != asked.end() && text->is_string();
        const bool hasProperties
            = asked.is_object() && asked.count("properties") && asked["properties"].is_array();
        if (!hasText && !hasProperties) {
            *error = "query " + query.key() + " has no \"query\" text and no \"properties\"";
            return false;
        }
    }
    // A query the service cannot answer as asked gets no candidate, and the
    // others of its batch their own: OpenRefine takes a refused batch for
    // an error on every one of its cells.
    const Explainer explainer(*service.validator);
    std::vector<std::string> tooLong;
    std::vector<std::string> badLimit;
    std::vector<std::string> withOthers; // title queries with properties set aside
    std::vector<std::string> setAside;
    *results = nlohmann::json::object();
    for (auto query = queries.begin(); query != queries.end(); ++query) {
        const nlohmann::json &asked = query.value();
        const auto type = asked.find("type");
        const bool untyped = type == asked.end() || !type->is_string();
        const bool ours = untyped || type->get<std::string>() == issnType;
        const bool serial = !untyped && service.titles && type->get<std::string>() == serialType;
        const std::string text = queryText(asked);
        long long most = 0;
        nlohmann::json candidates = nlohmann::json::array();
        if (text.size() > maxQueryBytes)
            tooLong.push_back(query.key());
        else if (!limitOf(asked, &most))
            badLimit.push_back(query.key());
        else {
            const std::size_t limit = most <= 0 ? std::size_t(-1) : std::size_t(most);
            if (ours)
                candidates = candidatesFor(
                    service, explainer, QString::fromUtf8(text.data(), int(text.size())), limit);
            // A text of no type that fix reads no ISSN in is a title.
            if (serial || (untyped && service.titles && candidates.empty())) {
                std::vector<std::string> aside;
                candidates = service.titles->candidates(serialQueryOf(asked, &aside), limit);
                if (!aside.empty())
                    withOthers.push_back(query.key());
                for (const std::string &pid : aside) {
                    if (std::find(setAside.begin(), setAside.end(), pid) == setAside.end())
                        setAside.push_back(pid);
                }
            }
        }
        (*results)[query.key()] = { { "result", candidates } };
    }
    if (!tooLong.empty())
        notes->push_back(queryList(tooLong, "is", "are") + " longer than "
            + std::to_string(maxQueryBytes) + " bytes: answered with no candidate");
    if (!badLimit.empty())
        notes->push_back(queryList(badLimit, "has", "have")
            + " a limit that is not a whole number: answered with no candidate");
    if (!withOthers.empty()) {
        std::string ids;
        for (std::size_t i = 0; i < setAside.size(); ++i)
            ids += (i ? ", " : "") + setAside[i];
        notes->push_back(queryList(withOthers, "has", "have") + " properties a title is not "
            + "narrowed by (" + ids + "; only issn, publisher and year): set aside");
    }
    return true;
}

nlohmann::json proposeProperties(const Service &service, const std::string &type, std::size_t limit)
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
    } else if (type == serialType && service.titles) {
        properties = service.titles->properties();
    }
    if (limit > 0 && properties.size() > limit)
        properties.erase(properties.begin() + std::ptrdiff_t(limit), properties.end());
    return { { "type", type.empty() ? std::string(issnType) : type },
        { "properties", properties } };
}

namespace {

// The ids of the properties offered: "ean13, issn-l and registered".
std::string offeredList(const nlohmann::json &offered)
{
    std::string list;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const std::string id = offered[i]["id"].get<std::string>();
        list += (i == 0 ? "" : i + 1 == offered.size() ? " and " : ", ") + id;
    }
    return list;
}

} // namespace

bool extend(const Service &service, const nlohmann::json &query, nlohmann::json *response,
    std::vector<std::string> *notes, std::string *error)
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
    nlohmann::json offered = proposeProperties(service, issnType, 0)["properties"];
    // With title lists, a serial's properties too (ISSN-L is both's).
    std::vector<std::string> serialProperties;
    if (service.titles) {
        const nlohmann::json more = service.titles->properties();
        for (std::size_t i = 0; i < more.size(); ++i) {
            serialProperties.push_back(more[i]["id"].get<std::string>());
            bool listed = false;
            for (std::size_t k = 0; k < offered.size(); ++k)
                listed = listed || offered[k]["id"] == more[i]["id"];
            if (!listed)
                offered.push_back(more[i]);
        }
    }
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
        // A property the service lacks (a saved operation re-applied to
        // another service, or ISSN-L without the register's table) gets no
        // value for any id; its column's name says what there is.
        if (!known) {
            const std::string lacking = id->get<std::string>();
            const bool needsTable = lacking == "issn-l" || lacking == "registered";
            const std::string why = needsTable
                ? "no value: issn serve was started without --table"
                : "no such property; this service has " + offeredList(offered);
            meta.push_back({ { "id", lacking }, { "name", lacking + " (" + why + ")" } });
            notes->push_back("extend: property \"" + lacking + "\": " + why);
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
            // What the ISSN has no value of, the serial of that id may.
            if (values.empty() && service.titles
                && std::find(serialProperties.begin(), serialProperties.end(), properties[p])
                    != serialProperties.end())
                service.titles->values(id, properties[p], &values);
            row[properties[p]] = values;
        }
        rows[id] = row;
    }
    *response = { { "meta", meta }, { "rows", rows } };
    return true;
}

std::string previewCard(const Service &service, const std::string &id)
{
    std::string serialCard;
    if (service.titles && service.titles->card(id, &serialCard))
        return serialCard;
    const DADValidatorPlugin &validator = *service.validator;
    const QString text = QString::fromUtf8(id.data(), int(id.size()));
    const Explainer explainer(validator);
    // A candidate's id is an ISSN valid as it stands: any other id is said
    // not to be one, not shown as the ISSN it may be read as.
    QString shown = text;
    QString facts;
    if (!validator.isValid(text)) {
        shown += QString::fromLatin1(": not a valid ISSN");
        facts = explainer.explain(text);
    } else {
        const Answer answer = ::answer(FixCommand, validator, explainer, service.output, text);
        shown = shownText(answer);
        facts = QString::fromLatin1("a valid ISSN");
        const IssnLTable *table = service.output.table;
        if (table) {
            const int link = table->linkOf(issnBody(answer.text));
            facts += link < 0
                ? QString::fromLatin1("; not in the register's table")
                : QString::fromLatin1("; ISSN-L ") + issnOfBody(validator, link, service.output);
        }
    }
    const auto escaped = [](const QString &raw) { return htmlEscaped(utf8(raw)); };
    return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>ISSN "
        + escaped(shown)
        + "</title></head><body style=\"font: 14px sans-serif; margin: 8px\"><strong>ISSN "
        + escaped(shown) + "</strong><br>" + escaped(facts) + "</body></html>";
}
