#include "serve/server.h"

#include "answer/issnltable.h"
#include "cli/optiontable.h"
#include "serve/access.h"
#include "serve/connection.h"
#include "serve/jobs.h"
#include "serve/jsonapi.h"
#include "serve/jsondepth.h"
#include "serve/reconciliation.h"
#ifdef ISSN_HAVE_TITLE
#include "serve/titleservice.h"
#endif

#include <httplib.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// A request's body past this is refused (413) before it is read whole; an
// upload of a whole file (/api/run), which goes to a file, past
// Jobs::maxUpload.
const std::size_t maxBody = maxBodyBytes;

void say(const std::string &text)
{
    std::fprintf(stderr, "issn serve: %s\n", text.c_str());
    std::fflush(stderr);
}

void sendJson(httplib::Response &response, const nlohmann::json &body, int status = 200)
{
    response.status = status;
    // Bytes that are not UTF-8 (a note naming a header of a binary file)
    // are sent as U+FFFD, not refused.
    response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
        "application/json; charset=utf-8");
}

void sendError(httplib::Response &response, int status, const std::string &message)
{
    sendJson(response, { { "error", message }, { "status", status } }, status);
}

// How a request's body came: whole, past the bound (the rest not read),
// or cut short (the client stopped sending, or was too slow).
enum class Body { Whole, TooLarge, Cut };

// The body, read by the route rather than by the library (which holds a
// URL-encoded form to 8 KiB), up to most bytes.
Body readBody(const httplib::ContentReader &reader, std::string *body, std::size_t most)
{
    bool fits = true;
    const bool whole = reader([&](const char *data, std::size_t size) {
        fits = body->size() + size <= most;
        if (fits)
            body->append(data, size);
        return fits;
    });
    return !fits ? Body::TooLarge : whole ? Body::Whole : Body::Cut;
}

// A request not answered as asked, its body (or what is left of it) not
// read: the connection is closed once the answer is out.
void refuse(httplib::Response &response, int status, const std::string &message)
{
    sendError(response, status, message);
    Listener::closeAfterAnswer();
}

void tooLarge(httplib::Response &response, std::uint64_t most)
{
    refuse(
        response, 413, "the request's body is larger than " + std::to_string(most >> 20) + " MiB");
}

// The answer to a body not received as it should be; true where it was.
bool received(Body body, httplib::Response &response, std::size_t most)
{
    if (body == Body::TooLarge)
        tooLarge(response, most);
    else if (body == Body::Cut)
        refuse(response, 400, "the request's body was not received whole");
    return body == Body::Whole;
}

// A JSONP callback's name: a JavaScript identifier path (jQuery's
// "jQuery3600123_456", "cb.done"), nothing a page could be tricked with.
bool isCallbackName(const std::string &name)
{
    if (name.empty() || name.size() > 128)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter
            = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || (i > 0 && (digit || c == '.'))))
            return false;
    }
    return true;
}

// A request's form fields: those of its query string, and of its body
// where that is a form (URL-encoded or multipart), the body's last.
typedef std::map<std::string, std::string> Fields;

Fields queryFields(const httplib::Request &request)
{
    Fields fields;
    for (auto param = request.params.begin(); param != request.params.end(); ++param)
        fields[param->first] = param->second;
    return fields;
}

std::string percentDecoded(const std::string &text)
{
    return QUrl::fromPercentEncoding(QByteArray(text.data(), int(text.size())))
        .toUtf8()
        .constData();
}

// An application/x-www-form-urlencoded body's fields: apart by '&', a
// '+' for a blank, percent-encoded bytes decoded by Qt.
void addUrlEncoded(const std::string &body, Fields *fields)
{
    std::size_t from = 0;
    while (from < body.size()) {
        std::size_t end = body.find('&', from);
        if (end == std::string::npos)
            end = body.size();
        std::string pair = body.substr(from, end - from);
        for (std::size_t i = 0; i < pair.size(); ++i) {
            if (pair[i] == '+')
                pair[i] = ' ';
        }
        const std::size_t equals = pair.find('=');
        if (!pair.empty())
            (*fields)[percentDecoded(pair.substr(0, equals))] = equals == std::string::npos
                ? std::string()
                : percentDecoded(pair.substr(equals + 1));
        from = end + 1;
    }
}

// The answer as JSON, or wrapped in the callback (JSONP) the fields name.
void answerJson(const Fields &fields, httplib::Response &response, const nlohmann::json &body)
{
    const auto callback = fields.find("callback");
    if (callback == fields.end()) {
        sendJson(response, body);
        return;
    }
    if (!isCallbackName(callback->second)) {
        sendError(response, 400, "callback is not a JavaScript function's name");
        return;
    }
    response.status = 200;
    response.set_content("/**/" + callback->second + "("
            + body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");",
        "application/javascript; charset=utf-8");
}

// An error of a reconciliation request: wrapped as its answer would be
// where it asks for JSONP, and then sent as 200, since a browser runs no
// script that comes with an error status and its page would hear nothing.
void answerError(
    const Fields &fields, httplib::Response &response, int status, const std::string &message)
{
    if (!fields.count("callback"))
        return sendError(response, status, message);
    answerJson(fields, response, { { "error", message }, { "status", status } });
}

// Whether the request's body is a URL-encoded form: its media type, which
// is case-insensitive, before any parameter.
bool isUrlEncodedForm(const httplib::Request &request)
{
    std::string type = request.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    const std::size_t end = type.find_last_not_of(" \t");
    type = end == std::string::npos ? std::string() : type.substr(0, end + 1);
    std::transform(type.begin(), type.end(), type.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    return type == "application/x-www-form-urlencoded";
}

// A field's value as JSON: false, with the 400 sent, where it is not.
bool jsonField(const Fields &fields, httplib::Response &response, const std::string &field,
    nlohmann::json *value)
{
    const std::string &text = fields.at(field);
    if (nestsDeeper(text, maxJsonDepth)) {
        answerError(fields, response, 400,
            field + " nests arrays and objects deeper than " + std::to_string(maxJsonDepth));
        return false;
    }
    *value = nlohmann::json::parse(text, nullptr, false);
    if (value->is_discarded()) {
        answerError(fields, response, 400, field + " is not JSON");
        return false;
    }
    return true;
}

// Where the service is reached, as the client reached it.
std::string baseOf(const httplib::Request &request, const std::string &fallback)
{
    const std::string host = request.get_header_value("Host");
    for (std::size_t i = 0; i < host.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(host[i]);
        if (!(std::isalnum(c) || c == '.' || c == ':' || c == '-' || c == '[' || c == ']'))
            return fallback;
    }
    return host.empty() ? fallback : "http://" + host;
}

// The server's way of reading numbers, as the options of a run, in the
// option table's order.
std::vector<std::string> readingOptions(const Invocation &invocation)
{
    std::vector<std::string> options;
    for (std::size_t i = 0; i < optionRowCount; ++i) {
        const OptionRow &row = optionRows[i];
        if (row.page == ServerReading
            && invocation.optionsGiven.contains(QString::fromLatin1(row.name)))
            options.push_back(row.name);
    }
    return options;
}

// The routes that take a body, and the most each takes.
std::uint64_t mostBodyOf(const std::string &path)
{
    if (path == "/api/run")
        return Jobs::maxUpload;
    if (path == "/reconcile" || path == "/api/fix" || path == "/api/check"
        || path == "/api/explain")
        return maxBody;
    return 0;
}

// A number of at most digits decimal digits and nothing else: false for
// any other text.
bool decimalNumber(const std::string &text, std::size_t digits, std::uint64_t *number)
{
    *number = 0;
    if (text.empty() || text.size() > digits)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        *number = *number * 10 + std::uint64_t(c - '0');
    }
    return true;
}

// A body's declared length: false for a Content-Length that is no number.
bool declaredLength(const httplib::Request &request, std::uint64_t *length)
{
    *length = 0;
    return !request.has_header("Content-Length")
        || decimalNumber(request.get_header_value("Content-Length"), 19, length);
}

// A parameter's whole number of at most nine digits: false for another.
bool wholeNumber(const std::string &text, std::size_t *number)
{
    std::uint64_t value = 0;
    const bool whole = decimalNumber(text, 9, &value);
    *number = std::size_t(value);
    return whole;
}

class Server
{
public:
    Server(const Invocation &invocation, const DADValidatorPlugin &validator,
        const std::string &program, const std::string &plugin)
        : m_invocation(invocation)
        , m_jobs(program, plugin,
              invocation.tablePath.isNull() ? std::string()
                                            : std::string(QFile::encodeName(
                                                QFileInfo(invocation.tablePath).absoluteFilePath())
                                                              .constData()),
              readingOptions(invocation))
    {
        m_service.validator = &validator;
        m_service.output = invocation.output;
    }

    int run()
    {
        if (!m_invocation.tablePath.isNull() && !loadTable())
            return 2;
        if (!m_invocation.titleSources.isEmpty() && !loadTitles())
            return 2;
        route();
        const std::string address = m_invocation.listenAddress.toUtf8().constData();
        // Said before anything is reached there.
        if (!isLoopback(address))
            say("warning: listening on " + address + ", which "
                + (address == "0.0.0.0" || address == "::"
                        ? std::string("is every address of this machine")
                        : std::string("is not loopback"))
                + ": every machine that can reach it on "
                + (m_invocation.port ? "port " + std::to_string(m_invocation.port)
                                     : std::string("the port chosen"))
                + " can use the reconciliation service, and send files to the page and the API "
                  "and download their answers; only 127.0.0.1 keeps them to this machine");
        const int port = m_invocation.port == 0
            ? m_server.bind_to_any_port(address)
            : (m_server.bind_to_port(address, m_invocation.port) ? m_invocation.port : -1);
        if (port <= 0 || !m_server.widenBacklog()) {
            say("cannot listen on " + address + " port " + std::to_string(m_invocation.port)
                + " (in use, or not an address of this machine)");
            return 2;
        }
        const bool ipv6 = address.find(':') != std::string::npos;
        m_base = "http://" + (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
        m_access.reset(new Access(address, port));
        // SIGINT and SIGTERM wait for this thread alone, which stops the
        // server: a signal handler may not. SIGUSR2 ends it where the
        // server stopped of itself.
        sigset_t stopping;
        sigemptyset(&stopping);
        sigaddset(&stopping, SIGINT);
        sigaddset(&stopping, SIGTERM);
        sigaddset(&stopping, SIGUSR2);
        pthread_sigmask(SIG_BLOCK, &stopping, 0);
        std::atomic<int> signal(0);
        std::thread watcher([this, &stopping, &signal]() {
            int caught = 0;
            sigwait(&stopping, &caught);
            signal = caught;
            if (caught != SIGUSR2)
                m_server.stop();
        });
        say("serving " + m_base + "/ (reconciliation service: " + m_base
            + "/reconcile; Ctrl-C stops)");
        const bool listened = m_server.listen_after_bind();
        if (!signal)
            pthread_kill(watcher.native_handle(), SIGUSR2);
        watcher.join();
        if (signal == SIGINT || signal == SIGTERM) {
            say(std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
            return 0;
        }
        return listened ? 0 : 2;
    }

private:
    bool loadTable()
    {
        std::string error;
        if (!m_table.load(m_invocation.tablePath, &error)) {
            say("cannot use the ISSN-L table '"
                + std::string(QFile::encodeName(m_invocation.tablePath).constData())
                + "': " + error);
            return false;
        }
        // Its members are listed once, here, not by the first of many
        // threads that asks.
        m_table.members(0);
        m_service.output.table = &m_table;
        say("ISSN-L table '" + std::string(QFile::encodeName(m_invocation.tablePath).constData())
            + "': " + std::to_string(m_table.pairs) + " registered ISSNs");
        return true;
    }

    // The title lists, their indexes read or built before anything is
    // served.
    bool loadTitles()
    {
#ifdef ISSN_HAVE_TITLE
        TitleColumns columns;
        columns.title = m_invocation.titleColumn.toUtf8().constData();
        for (int i = 0; i < m_invocation.issnColumns.size(); ++i)
            columns.issns.push_back(m_invocation.issnColumns.at(i).toUtf8().constData());
        std::vector<std::string> paths;
        for (int i = 0; i < m_invocation.titleSources.size(); ++i)
            paths.push_back(QFile::encodeName(m_invocation.titleSources.at(i)).constData());
        m_titles.reset(new TitleService(*m_service.validator, m_service.output));
        std::vector<std::string> said;
        std::string error;
        const bool loaded = m_titles->load(paths, columns, &said, &error);
        for (const std::string &line : said)
            say(line);
        if (!loaded) {
            say(error);
            return false;
        }
        m_service.titles = m_titles.get();
        return true;
#else
        say("this issn was built without title (it needs ICU and SQLite): it takes no --titles");
        return false;
#endif
    }

    Service serviceFor(const httplib::Request &request) const
    {
        Service service = m_service;
        // The manifest is answered whatever Host a request names (OpenRefine
        // may reach the server by any name), but its addresses name this
        // server only: another Host is not echoed into them.
        service.base = m_access->isOurHost(request.get_header_value("Host"))
            ? baseOf(request, m_base)
            : m_base;
        return service;
    }

    void route()
    {
        // Bodies are read, and bounded, by the routes that take them.
        m_server.set_payload_max_length(Jobs::maxUpload);
        refuseEarly();
        m_server.set_read_timeout(10, 0);
        m_server.set_write_timeout(10, 0);
        m_server.set_keep_alive_max_count(1000);
        m_server.set_tcp_nodelay(true);
        answerOtherOrigins();
        answerFailures();
        routeReconciliation();
        routeTexts();
        routePage();
        routeFiles();
    }

    // What is refused before any route reads it: a request the access
    // rules refuse, a body where none belongs or larger than the route
    // takes, a whole file while the runs are busy.
    void refuseEarly()
    {
        m_server.set_pre_routing_handler(
            [this](const httplib::Request &request, httplib::Response &response) {
                const std::string refused = m_access->refusal(request.path,
                    request.get_header_value("Host"), request.get_header_value("Origin"));
                if (!refused.empty()) {
                    refuse(response, 403, refused);
                    return httplib::Server::HandlerResponse::Handled;
                }
                Listener::bodyFollows();
                std::uint64_t length = 0;
                if (!declaredLength(request, &length)) {
                    refuse(response, 400, "the Content-Length is not a number");
                    return httplib::Server::HandlerResponse::Handled;
                }
                const bool body = length > 0 || request.has_header("Transfer-Encoding");
                if (request.method != "POST" && body) {
                    refuse(response, 400, request.method + " takes no body");
                    return httplib::Server::HandlerResponse::Handled;
                }
                const std::uint64_t most = mostBodyOf(request.path);
                if (request.method == "POST" && most == 0) {
                    refuse(response, 405, "POST is not answered at " + request.path);
                    return httplib::Server::HandlerResponse::Handled;
                }
                if (length > most && request.method == "POST") {
                    tooLarge(response, most);
                    return httplib::Server::HandlerResponse::Handled;
                }
                return httplib::Server::HandlerResponse::Unhandled;
            });
        // A client that asks before it sends a body hears at once that it
        // would be refused.
        m_server.set_expect_100_continue_handler(
            [this](const httplib::Request &request, httplib::Response &response) {
                std::uint64_t length = 0;
                const std::uint64_t most = mostBodyOf(request.path);
                if (declaredLength(request, &length) && most > 0 && length > most) {
                    tooLarge(response, most);
                    return 413;
                }
                if (request.path == "/api/run" && m_jobs.busy()) {
                    refuse(response, 503,
                        "busy: " + std::to_string(Jobs::maxRunning)
                            + " files are being answered already");
                    return 503;
                }
                return 100;
            });
    }

    // The reconciliation service's answers may be read by a page of
    // another origin (OpenRefine's, the testbench's); no other route's.
    void answerOtherOrigins()
    {
        m_server.set_post_routing_handler(
            [](const httplib::Request &request, httplib::Response &response) {
                if (!isReconciliation(request.path))
                    return;
                response.set_header("Access-Control-Allow-Origin", "*");
                response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
                // What OpenRefine's and the testbench's requests carry.
                response.set_header(
                    "Access-Control-Allow-Headers", "Content-Type, X-Requested-With, Accept");
            });
    }

    // An error's answer, and a request a route did not foresee.
    void answerFailures()
    {
        m_server.set_error_handler([](const httplib::Request &request,
                                       httplib::Response &response) {
            if (!response.body.empty())
                return;
            const int status = response.status;
            sendError(response, status,
                status == 404 ? "no such page: " + request.path
                    : status == 413
                    ? "the request's body is larger than " + std::to_string(maxBody >> 20) + " MiB"
                    : "the request cannot be answered (HTTP " + std::to_string(status) + ")");
        });
        // What a route did not foresee is the request's failure, not the
        // server's.
        m_server.set_exception_handler(
            [](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
                refuse(response, 500, "the request could not be answered");
            });
    }

    void routeReconciliation()
    {
        m_server.Options(".*",
            [](const httplib::Request &, httplib::Response &response) { response.status = 204; });
        m_server.Get(
            "/reconcile", [this](const httplib::Request &request, httplib::Response &response) {
                reconcile(request, queryFields(request), response);
            });
        // A batch of a hundred queries is past the library's bound: read
        // by readBody().
        m_server.Post("/reconcile",
            [this](const httplib::Request &request, httplib::Response &response,
                const httplib::ContentReader &reader) {
                Fields fields = queryFields(request);
                if (request.is_multipart_form_data()) {
                    std::string name;
                    std::size_t read = 0;
                    const bool whole = reader(
                        [&](const httplib::MultipartFormData &part) {
                            name = part.name;
                            fields[name].clear();
                            return true;
                        },
                        [&](const char *data, std::size_t size) {
                            read += size;
                            fields[name].append(data, size);
                            return read <= maxBody;
                        });
                    if (!received(read > maxBody ? Body::TooLarge
                                : whole          ? Body::Whole
                                                 : Body::Cut,
                            response, maxBody))
                        return;
                } else {
                    std::string body;
                    if (!received(readBody(reader, &body, maxBody), response, maxBody))
                        return;
                    if (isUrlEncodedForm(request))
                        addUrlEncoded(body, &fields);
                }
                reconcile(request, fields, response);
            });
        m_server.Get("/reconcile/properties",
            [this](const httplib::Request &request, httplib::Response &response) {
                const Fields fields = queryFields(request);
                std::size_t limit = 0;
                if (request.has_param("limit")
                    && !wholeNumber(request.get_param_value("limit"), &limit))
                    return answerError(fields, response, 400, "limit is not a whole number");
                answerJson(fields, response,
                    proposeProperties(serviceFor(request), request.get_param_value("type"), limit));
            });
        m_server.Get("/reconcile/preview",
            [this](const httplib::Request &request, httplib::Response &response) {
                if (!request.has_param("id"))
                    return sendError(response, 400, "preview needs ?id=ISSN");
                const std::string id = request.get_param_value("id");
                if (id.size() > maxQueryBytes)
                    return sendError(response, 400, "the id is too long");
                response.set_content(
                    previewCard(serviceFor(request), id), "text/html; charset=utf-8");
            });
    }

    // /api/fix, /api/check, /api/explain: texts answered as JSON.
    void routeTexts()
    {
        const struct
        {
            const char *path;
            CommandKind command;
        } api[] = { { "/api/fix", FixCommand }, { "/api/check", CheckCommand },
            { "/api/explain", ExplainCommand } };
        for (const auto &entry : api) {
            const CommandKind command = entry.command;
            m_server.Post(entry.path,
                [this, command](const httplib::Request &request, httplib::Response &response,
                    const httplib::ContentReader &reader) {
                    std::string text;
                    if (!received(readBody(reader, &text, maxBody), response, maxBody))
                        return;
                    if (nestsDeeper(text, maxJsonDepth))
                        return sendError(response, 400,
                            "the body nests arrays and objects deeper than "
                                + std::to_string(maxJsonDepth));
                    const nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
                    if (body.is_discarded())
                        return sendError(response, 400, "the body is not JSON");
                    nlohmann::json answers;
                    std::string error;
                    if (!answerTexts(serviceFor(request), command, body, &answers, &error))
                        return sendError(response, 400, error);
                    sendJson(response, answers);
                });
        }
    }

    void routePage()
    {
        // The page, compiled in: no network, no other server.
        const struct
        {
            const char *path;
            const char *resource;
            const char *type;
        } assets[] = { { "/", ":/serve/index.html", "text/html; charset=utf-8" },
            { "/page.css", ":/serve/page.css", "text/css; charset=utf-8" },
            { "/page.js", ":/serve/page.js", "text/javascript; charset=utf-8" } };
        for (const auto &asset : assets) {
            QFile file(QString::fromLatin1(asset.resource));
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            const std::string content(bytes.constData(), std::size_t(bytes.size()));
            const std::string type = asset.type;
            m_server.Get(
                asset.path, [content, type](const httplib::Request &, httplib::Response &response) {
                    response.set_header("Cache-Control", "no-cache");
                    response.set_header("Content-Security-Policy",
                        "default-src 'self'; style-src 'self'; script-src 'self'");
                    response.set_content(content, type.c_str());
                });
        }
    }

    // The options a run may be given, a run, and its files.
    void routeFiles()
    {
        m_server.Get("/api/options", [this](const httplib::Request &, httplib::Response &response) {
            sendJson(response, optionsJson());
        });
        m_server.Post("/api/run",
            [this](const httplib::Request &request, httplib::Response &response,
                const httplib::ContentReader &reader) { runJob(request, response, reader); });
        m_server.Get(R"(/api/files/([0-9a-f]{32})/(answered|report|mended))",
            [this](const httplib::Request &request, httplib::Response &response) {
                const std::string path = m_jobs.path(request.matches[1], request.matches[2]);
                struct stat file;
                if (path.empty() || ::stat(path.c_str(), &file) != 0)
                    return sendError(response, 404, "no such file: it may have been left");
                sendFile(response, path, std::size_t(file.st_size), request.matches[2]);
            });
    }

    // A whole file answered: what is asked checked and a place for the run
    // taken before the body is read, the body written to the run's folder
    // as it comes, then the program run over it, once it came whole.
    void runJob(const httplib::Request &request, httplib::Response &response,
        const httplib::ContentReader &reader)
    {
        JobRequest job;
        job.command = request.get_param_value("command");
        // title's lists come with the file, as the parts of a form; any
        // other file is the body itself.
        const bool title = job.command == "title";
        if (title && !request.is_multipart_form_data())
            return refuse(response, 400, titlesMissing);
        if (!title && request.is_multipart_form_data())
            return refuse(response, 415,
                "send the file as the request's body itself (curl --data-binary @FILE), "
                "not as a form");
        job.format = request.get_param_value("format");
        for (std::size_t i = 0; i < request.get_param_value_count("column"); ++i)
            job.columns.push_back(request.get_param_value("column", i));
        for (std::size_t i = 0; i < request.get_param_value_count("name"); ++i)
            job.names.push_back(request.get_param_value("name", i));
        job.fix = request.get_param_value("fix") == "1";
        for (const RunOption &option : runOptions()) {
            if (!request.has_param(option.parameter))
                continue;
            const std::string value = request.get_param_value(option.parameter);
            // A flag's "0" (a box left unticked) asks for nothing.
            if (!(option.type == "flag" && value == "0"))
                job.options[option.parameter] = value;
            if (option.needsTable && !m_jobs.hasTable())
                return refuse(response, 400,
                    option.parameter
                        + " needs the register's ISSN-L table: start issn serve with --table FILE");
        }
        const std::string other = optionNotOnPage(request);
        if (!other.empty())
            return refuse(response, 400, other);
        std::string error;
        if (!Jobs::check(job, &error))
            return refuse(response, 400, error);
        std::uint64_t declared = 0;
        declaredLength(request, &declared);
        JobSlot slot(m_jobs, declared);
        if (!slot.refusal().empty())
            return refuse(response, slot.isBusy() ? 503 : 500, slot.refusal());
        std::string formError;
        const auto write
            = [&](const char *data, std::size_t size) { return slot.write(data, size); };
        const bool whole = title ? readForm(reader, slot, &job, &formError) : reader(write);
        if (!formError.empty())
            return refuse(response, 400, formError);
        if (slot.pastUpload())
            return tooLarge(response, Jobs::maxUpload);
        if (slot.full())
            return refuse(response, 503,
                "busy: the files being answered hold " + std::to_string(Jobs::maxOnDisk >> 20)
                    + " MiB of the disk, as much as uploads may");
        if (!whole)
            return refuse(response, 400, "the file was not received whole");
        if (title && job.titles.empty())
            return refuse(response, 400, titlesMissing);
        JobResult result;
        if (!m_jobs.run(slot, job, &result, &error))
            return sendError(
                response, error.find("longer than") != std::string::npos ? 504 : 500, error);
        nlohmann::json files = nlohmann::json::object();
        for (const std::string &name : result.files)
            files[name] = "/api/files/" + result.id + "/" + name;
        nlohmann::json counts = nlohmann::json::parse(result.counts, nullptr, false);
        if (counts.is_discarded())
            counts = nullptr; // the run stopped before its summary
        sendJson(response,
            { { "status", result.status }, { "statusWords", statusWords(result.status) },
                { "summary", result.summary }, { "notes", result.notes }, { "counts", counts },
                { "files", files } });
    }

    // Why the request's first parameter that names an option of the
    // command line which the page does not offer (titles=FILE, table=FILE,
    // plugin=...) is refused, or empty: such a parameter is never passed
    // over. The server's own way of reading (ocr=1) is taken where the
    // server reads so, since every run is given it.
    std::string optionNotOnPage(const httplib::Request &request) const
    {
        static const char *const ownFields[] = { "command", "format", "column", "name", "fix" };
        for (auto param = request.params.begin(); param != request.params.end(); ++param) {
            const std::string &name = param->first;
            if (std::find(std::begin(ownFields), std::end(ownFields), name) != std::end(ownFields)
                || !optionNamed(("--" + name).c_str()))
                continue;
            bool offered = false;
            for (const RunOption &option : runOptions())
                offered = offered || option.parameter == name;
            const std::vector<std::string> reading = readingOptions(m_invocation);
            const bool read
                = std::find(reading.begin(), reading.end(), "--" + name) != reading.end();
            if (offered || read)
                continue;
            if (optionNamed(("--" + name).c_str())->page == ServerReading)
                return name
                    + " is the server's way of reading numbers, given to every run it "
                      "goes with: start issn serve with --"
                    + name;
            return name
                + " is an option of the command line that a run is not given: GET /api/options "
                  "lists those it is";
        }
        return std::string();
    }

    // A title run's form, its parts written to the run's folder as they
    // come: each part named titles a title list, the one named file the
    // file to answer. False where it was not read whole or a part is not
    // taken (*error then says why).
    static bool readForm(
        const httplib::ContentReader &reader, JobSlot &slot, JobRequest *job, std::string *error)
    {
        bool file = false;
        const bool whole = reader(
            [&](const httplib::MultipartFormData &part) {
                if (part.name == "file" && !file) {
                    file = true;
                    return slot.open("upload");
                }
                if (part.name == "titles" && job->titles.size() < Jobs::maxTitleLists) {
                    job->titles.push_back(Jobs::titleListName(part.filename, job->titles));
                    return slot.open(job->titles.back());
                }
                *error = part.name == "file" ? "the form holds one file to answer, not two"
                    : part.name == "titles"
                    ? "at most " + std::to_string(Jobs::maxTitleLists) + " title lists a run"
                    : "the form's parts are titles (a title list, one or more) and file (the "
                      "file to answer), not '"
                        + part.name.substr(0, 64) + "'";
                return false;
            },
            [&](const char *data, std::size_t size) { return slot.write(data, size); });
        if (whole && error->empty() && !file)
            *error = "the form has no part named file: the file whose titles are to be answered";
        return whole && error->empty();
    }

    // The exit status as the man page says it.
    static std::string statusWords(int status)
    {
        if (status == 0)
            return "every text had an answer (valid, fixed, converted)";
        if (status == 1)
            return "some text had none: the problems below";
        if (status == 2)
            return "the file, or a record of it, was not read whole, or the run was refused: the "
                   "notes say why";
        if (status == 130 || status == 143)
            return "the run was interrupted";
        return "the run was stopped (status " + std::to_string(status) + ")";
    }

    // The options a run may be given, for the page's controls.
    nlohmann::json optionsJson() const
    {
        nlohmann::json options = nlohmann::json::array();
        for (const RunOption &option : runOptions()) {
            if (option.needsTable && !m_jobs.hasTable())
                continue;
            options.push_back({ { "parameter", option.parameter }, { "option", option.option },
                { "kinds", option.kinds },
                { "command",
                    option.command.empty() ? nlohmann::json() : nlohmann::json(option.command) },
                { "type", option.type }, { "label", option.label },
                { "needsFix", option.needsFix } });
        }
        const auto choices = [](const char *const *pairs) {
            nlohmann::json list = nlohmann::json::array();
            for (; *pairs; pairs += 2)
                list.push_back({ { "value", pairs[0] }, { "words", pairs[1] } });
            return list;
        };
        nlohmann::json table = nullptr;
        if (!m_invocation.tablePath.isNull())
            table = { { "name",
                          std::string(
                              QFileInfo(m_invocation.tablePath).fileName().toUtf8().constData()) },
                { "registered", m_table.pairs } };
        return { { "options", options }, { "delimiters", choices(offeredDelimiters) },
            { "encodings", choices(offeredEncodings) }, { "table", table },
            { "reading", readingOptions(m_invocation) }, { "title", haveTitle() } };
    }

    // A run's file, sent as it is read from the disk, not held whole: opened
    // once, so that a download outlives the run's files being removed (the
    // oldest runs' go as new ones come).
    static void sendFile(httplib::Response &response, const std::string &path, std::size_t size,
        const std::string &name)
    {
        const std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), [](std::FILE *f) {
            if (f)
                std::fclose(f);
        });
        if (!file)
            return sendError(response, 404, "no such file: it may have been left");
        response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
        response.set_content_provider(size, "application/octet-stream",
            [file](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                char chunk[1 << 16];
                if (std::ftell(file.get()) != long(offset)
                    && std::fseek(file.get(), long(offset), SEEK_SET) != 0)
                    return false;
                const std::size_t got
                    = std::fread(chunk, 1, std::min<std::size_t>(length, sizeof chunk), file.get());
                return got > 0 && sink.write(chunk, got);
            });
    }

    // A reconciliation request: a query batch, an extension query, or
    // neither, for the manifest.
    void reconcile(
        const httplib::Request &request, const Fields &fields, httplib::Response &response) const
    {
        const Service service = serviceFor(request);
        nlohmann::json query;
        nlohmann::json answer;
        std::string error;
        std::vector<std::string> notes;
        if (fields.count("queries")) {
            if (!jsonField(fields, response, "queries", &query))
                return;
            if (!::reconcile(service, query, &answer, &notes, &error))
                return answerError(fields, response, 400, error);
        } else if (fields.count("extend")) {
            if (!jsonField(fields, response, "extend", &query))
                return;
            if (!::extend(service, query, &answer, &notes, &error))
                return answerError(fields, response, 400, error);
        } else {
            answer = manifest(service);
        }
        for (const std::string &note : notes)
            say(note);
        answerJson(fields, response, answer);
    }

    const Invocation &m_invocation;
    IssnLTable m_table;
    Jobs m_jobs;
    Service m_service;
#ifdef ISSN_HAVE_TITLE
    std::unique_ptr<TitleService> m_titles;
#endif
    std::string m_base;
    std::unique_ptr<Access> m_access; // once the port is known
    Listener m_server;
};

} // namespace

// The page's files are Qt resources of this library (serve.qrc), which a
// static library's program must ask for by name.
static void useServeResources()
{
    Q_INIT_RESOURCE(serve);
}

int runServer(const Invocation &invocation, const DADValidatorPlugin &validator,
    const std::string &program, const std::string &plugin)
{
    useServeResources();
    Server server(invocation, validator, program, plugin);
    return server.run();
}
