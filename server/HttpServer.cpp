/*
 * Serves consultations over HTTP as a JSON API and sets the rules common to all answers. The
 * constructor prepares the library's server: address limit before routing, texts for bare errors,
 * logging of exceptions, and default headers last. Routes come from registerApi, whose
 * consultation handlers first pass through clientOf. Helpers that return an optional client or a
 * bool have already written the refusal when they come back empty or false, so the handler just
 * returns. The order of use is construct, register routes, bind, then run.
 */
#include "server/HttpServer.h"

#include "data/DataError.h"
#include "data/Registries.h"
#include "platform/ErrorLog.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sodium.h>

#include <stdexcept>

namespace caldrin::server {

namespace {

std::string statusText(int status)
{
    switch (status) {
    case 400:
        return "Pedido inválido.";
    case 401:
        return wrongLoginText;
    case 404:
        return "Endereço não encontrado.";
    case 405:
        return "Método não permitido neste endereço.";
    case 408:
        return "O pedido demorou demais para chegar.";
    case 413:
        // The size is written out in the text, so it has to be changed together with maxBodyBytes,
        // the limit given to the library.
        return "O corpo do pedido passa de 16 KiB.";
    case 414:
        return "O endereço pedido é longo demais.";
    case 415:
        return "O corpo deve ser JSON (Content-Type: application/json).";
    case 429:
        return "Muitos pedidos. Tente novamente em instantes.";
    case 503:
        return "O serviço está indisponível no momento.";
    default:
        return status >= 500 ? "Erro interno do servidor. Tente novamente mais tarde."
                             : "Pedido não atendido.";
    }
}

void setDefault(httplib::Response &res, const char *name, const char *value)
{
    // Keeps a header that the route has set itself, so a handler can depart from the common value.
    if (!res.has_header(name))
        res.set_header(name, value);
}

/// The heading of a refusal's page.
std::string pageTitle(int status)
{
    switch (status) {
    case 404:
        return "Página não encontrada";
    case 413:
    case 414:
        return "Pedido grande demais";
    case 429:
        return "Muitos pedidos";
    default:
        return status >= 500 ? "Serviço indisponível" : "Pedido não atendido";
    }
}

void sendRetry(httplib::Response &res, int seconds, const std::string &message)
{
    res.set_header("Retry-After", std::to_string(seconds));
    sendError(res, 429, message);
}

// Gives the code and password of a Basic header, or nothing when the scheme differs, the base64 is
// malformed or the decoded text has no colon. "Basic YTpi" decodes to "a:b" and gives "a" and "b".
std::optional<std::pair<std::string, std::string>> basicCredentials(const std::string &header)
{
    const std::string prefix = "Basic ";
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string encoded = header.substr(prefix.size());
    // Decoded base64 is shorter than its encoded form, so a buffer of the encoded length is large
    // enough; it is cut to the real length afterwards. With no end pointer passed, sodium reports
    // leftover characters as an error.
    std::string decoded(encoded.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(decoded.data()), decoded.size(),
                          encoded.data(), encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    decoded.resize(length);
    // Splits at the first colon, so a password may hold colons itself: "a:b:c" gives "a" and
    // "b:c".
    const std::size_t colon = decoded.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    return std::make_pair(decoded.substr(0, colon), decoded.substr(colon + 1));
}

void refuseLogin(httplib::Response &res)
{
    // The challenge header makes a browser ask for a login; HTTP requires one with a 401.
    res.set_header("WWW-Authenticate", "Basic realm=\"CALDRIN\", charset=\"UTF-8\"");
    sendError(res, 401, wrongLoginText);
}

/// The answer to a login, as both the sessions and Basic give it.
std::optional<Client> loginAnswer(const LoginResult &r, httplib::Response &res)
{
    // An empty result means the answer is already written: 429 with the waiting time for a locked
    // code, 401 for other failures.
    if (r.status == LoginStatus::Ok)
        return r.client;
    if (r.status == LoginStatus::Locked)
        sendRetry(res, r.retryAfter,
                  "Código bloqueado por excesso de tentativas. Tente novamente mais tarde.");
    else
        refuseLogin(res);
    return std::nullopt;
}

bool jsonBody(const httplib::Request &req, httplib::Response &res, QJsonObject &body)
{
    const std::string type = req.get_header_value("Content-Type");
    // Tests the start of the header, so "application/json; charset=utf-8" passes too. The
    // comparison is case-sensitive.
    if (type.rfind("application/json", 0) != 0) {
        sendError(res, 415, statusText(415));
        return false;
    }
    QJsonParseError error;
    // fromRawData wraps the request's bytes without copying them, which holds because the request
    // outlives the parsing.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(req.body.data(), static_cast<qsizetype>(req.body.size())), &error);
    // Valid JSON that is not an object, such as an array, is refused as well, since handlers look
    // fields up by name. On failure `body` is left untouched.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        sendError(res, 400, "Corpo JSON inválido.");
        return false;
    }
    body = doc.object();
    return true;
}

QJsonObject clientJson(const Client &c)
{
    return {{"codigo", QString::fromStdString(c.code)}, {"nome", QString::fromStdString(c.name)}};
}

QString docName(consultation::DocKind kind)
{
    return kind == consultation::DocKind::CPF ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
}

// A registry's "colunas" and its records' keys: the same for every answer, made once.
struct RegistryJson
{
    std::string table;
    QJsonArray columns;
    std::vector<QString> keys;
};

// Relies on `titles` having an entry for each of `columns`, in the same order. The keys keep that
// order too, and answerJson uses it to pair them with the values.
RegistryJson registryJson(const RegistryAnswer &r)
{
    RegistryJson j{r.table, {}, {}};
    for (std::size_t i = 0; i < r.columns.size(); ++i) {
        j.keys.push_back(QString::fromStdString(r.columns[i]));
        j.columns.append(
            QJsonObject{{"nome", j.keys.back()}, {"titulo", QString::fromStdString(r.titles[i])}});
    }
    return j;
}

// The catalogue's shape of the answer's registry; null when it has another.
const RegistryJson *catalogueJson(const RegistryAnswer &r)
{
    // A local static is initialised once even when several threads arrive together, and it is
    // const afterwards. The pointers returned into it therefore stay valid for the life of the
    // program.
    static const std::vector<RegistryJson> catalogue = [] {
        std::vector<RegistryJson> all;
        for (const RegistryEntry &g : registries()) {
            RegistryAnswer shape;
            shape.table = g.table;
            for (const GridColumn &c : g.grid) {
                shape.columns.emplace_back(c.column);
                shape.titles.emplace_back(c.shownTitle());
            }
            all.push_back(registryJson(shape));
        }
        return all;
    }();
    for (const RegistryJson &j : catalogue)
        if (j.table == r.table && j.keys.size() == r.columns.size())
            return &j;
    return nullptr;
}

QJsonObject answerJson(const Answer &a)
{
    QJsonObject o;
    o["tipo"] = docName(a.kind);
    o["documento"] = QString::fromStdString(a.number);
    // An unregistered document gets a short object without consultation number, report path or
    // registries, so clients must look at "cadastrado" before reading the rest.
    if (a.outcome == Answer::Outcome::Unregistered) {
        o["cadastrado"] = false;
        o["mensagem"] = QString::fromStdString(a.message);
        return o;
    }
    o["cadastrado"] = true;
    o["consulta"] = static_cast<qint64>(a.consultation);
    o["data_hora"] = isoDateTime(a.when);
    o["repetida"] = a.repeated;
    o["nome"] = QString::fromStdString(a.party);
    o["relatorio"] = QStringLiteral("/api/v1/consultas/%1/relatorio").arg(a.consultation);
    QJsonArray registries;
    for (const RegistryAnswer &r : a.registries) {
        const RegistryJson *known = catalogueJson(r);
        // Kept in a named variable because `shape` may refer to it throughout the loop body. It
        // stays empty when the catalogue has the shape.
        const RegistryJson made = known ? RegistryJson{} : registryJson(r);
        const RegistryJson &shape = known ? *known : made;
        QJsonArray records;
        for (const Record &rec : r.records) {
            QJsonObject row;
            // Values are paired with keys by position, so each record must hold at least as many
            // values as the registry has columns.
            for (std::size_t i = 0; i < shape.keys.size(); ++i)
                row.insert(shape.keys[i], jsonValue(rec[i]));
            records.append(row);
        }
        registries.append(QJsonObject{{"cadastro", QString::fromStdString(r.label)},
                                      {"tabela", QString::fromStdString(r.table)},
                                      {"colunas", shape.columns},
                                      {"registros", records}});
    }
    o["cadastros"] = registries;
    return o;
}

// An idempotency key: printable ASCII, at most as long as its column.
bool validKey(const std::string &key)
{
    // The same 100 as the width of the Chave column in the key table. An empty key passes: it
    // stands for a request without the header.
    if (key.size() > 100)
        return false;
    for (const char c : key)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

} // namespace

std::string remoteAddress(const Service &service, const httplib::Request &req)
{
    const std::string &proxy = service.settings().trustedProxy;
    // The forwarded header counts only when the connection comes from the configured proxy. Other
    // clients could write whatever they like in it and so escape the limit per address.
    if (proxy.empty() || req.remote_addr != proxy)
        return req.remote_addr;
    const std::string forwarded = req.get_header_value("X-Forwarded-For");
    const std::size_t comma = forwarded.rfind(',');
    // Takes the entry after the last comma, the one appended by the nearest proxy: "a, b" gives
    // "b". Earlier entries may come from the client.
    std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
    // For an empty or all-space entry both searches find nothing, and the two erasures still leave
    // an empty string; the connection's own address is then used.
    last.erase(0, last.find_first_not_of(' '));
    last.erase(last.find_last_not_of(' ') + 1);
    return last.empty() ? req.remote_addr : last;
}

bool wantsPage(const httplib::Request &req)
{
    // Paths under /api/ get JSON whatever they accept; elsewhere a client gets a page unless its
    // Accept header names application/json.
    return req.path.rfind("/api/", 0) != 0 &&
           req.get_header_value("Accept").find("application/json") == std::string::npos;
}

std::string retryText(const std::string &what, int seconds)
{
    return what + " Tente de novo em " + std::to_string(seconds) +
           (seconds == 1 ? " segundo." : " segundos.");
}

void sendJson(httplib::Response &res, int status, const QJsonObject &body)
{
    res.status = status;
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    res.set_content(bytes.constData(), static_cast<std::size_t>(bytes.size()),
                    "application/json; charset=utf-8");
}

void sendError(httplib::Response &res, int status, const std::string &message)
{
    sendJson(res, status, QJsonObject{{"erro", QString::fromStdString(message)}});
}

std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the source, so the ampersands it writes are not escaped again. Bytes of
    // multi-byte UTF-8 characters fall into the default case and pass unchanged.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString isoDateTime(const DateTime &d)
{
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                             d.minute, d.second);
}

QJsonValue jsonValue(const Value &v)
{
    if (v.isNull() || v.isBytes())
        return QJsonValue::Null;
    if (v.isBoolean())
        return v.asBoolean();
    if (v.isInteger())
        return static_cast<qint64>(v.asInteger());
    if (v.isCurrency()) {
        // Works on the whole number of ten-thousandths and sends text, so no amount is rounded
        // through a double. The sign is written apart because a whole part of 0 cannot carry it:
        // -5000 becomes "-0.5000" and then "-0.50", while 12345 stays "1.2345".
        const std::int64_t t = v.asCurrency().tenThousandths;
        const std::int64_t whole = (t < 0 ? -t : t) / 10000;
        const std::int64_t fraction = (t < 0 ? -t : t) % 10000;
        QString s =
            QString::asprintf("%s%lld.%04lld", t < 0 ? "-" : "", static_cast<long long>(whole),
                              static_cast<long long>(fraction));
        // Cents as money is written; the two further places only when they hold something.
        if (fraction % 100 == 0)
            s.chop(2);
        return s;
    }
    if (v.isDateTime()) {
        const DateTime d = v.asDateTime();
        // Tested before the date forms, since a value holding just a time has no calendar day
        // worth sending.
        if (d.isTimeOnly())
            return QString::fromStdString(d.toTimeOfDay());
        if (!d.hasTime())
            return QString::asprintf("%04d-%02d-%02d", d.year, d.month, d.day);
        return isoDateTime(d);
    }
    return QString::fromStdString(v.asText());
}

// Accepts a session token or a Basic login and then counts the request against the client's own
// limit. Failed logins return before that count. When it returns nothing, the refusal is already
// in `res` and the handler must not write another.
std::optional<Client> clientOf(Service &service, const httplib::Request &req,
                               httplib::Response &res)
{
    const std::string authorization = req.get_header_value("Authorization");
    std::optional<Client> client;
    if (authorization.rfind("Bearer ", 0) == 0) {
        // 7 is the length of "Bearer " with its space; the rest is the token.
        client = service.sessions().use(authorization.substr(7));
        if (!client) {
            res.set_header("WWW-Authenticate", "Bearer realm=\"CALDRIN\"");
            sendError(res, 401, "Sessão inválida ou expirada. Entre de novo.");
            return std::nullopt;
        }
    } else if (const auto credentials = basicCredentials(authorization)) {
        client = loginAnswer(service.authenticate(credentials->first, credentials->second), res);
        if (!client)
            return std::nullopt;
    } else {
        refuseLogin(res);
        return std::nullopt;
    }
    if (const RateDecision d = service.allowClient(*client); !d.allowed) {
        sendRetry(res, d.retryAfter,
                  "Limite de consultas por minuto excedido. Tente novamente em instantes.");
        return std::nullopt;
    }
    return client;
}

HttpServer::HttpServer(Service &service) : m_service(service)
{
    const ServerSettings &s = service.settings();
    if (s.tls()) {
        auto tls = std::make_unique<httplib::SSLServer>(s.certificate.c_str(), s.key.c_str());
        // The library reports a bad certificate or key through is_valid() instead of throwing, so
        // it is checked here to stop the start with a clear message.
        if (!tls->is_valid())
            throw std::runtime_error("não foi possível carregar o certificado \"" + s.certificate +
                                     "\" com a chave \"" + s.key + "\"");
        m_http = std::move(tls);
        m_tls = true;
    } else {
        m_http = std::make_unique<httplib::Server>();
    }
    httplib::Server &http = *m_http;
    // Address reuse, so that a restart binds at once; not port sharing (the library's default),
    // which would let a second server start on the same address and take its share of the
    // connections unseen.
    http.set_socket_options([this](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The library does not hand out its listening socket, so it is noted here for bind(),
        // which lengthens its queue.
        m_listening = sock;
    });
    const std::size_t threads = static_cast<std::size_t>(s.threads);
    // The library takes over the pool and deletes it when it stops listening.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_payload_max_length(maxBodyBytes);
    http.set_read_timeout(s.timeoutSeconds, 0);
    http.set_write_timeout(s.timeoutSeconds, 0);
    // Headers and body go out in separate writes: without this, Nagle's wait against the
    // peer's delayed acknowledgement adds 40 ms to every answer.
    http.set_tcp_nodelay(true);
    http.set_keep_alive_timeout(5);
    // A keep-alive connection holds one of the threads: it is handed back after this many
    // requests, so that waiting connections get their turn.
    http.set_keep_alive_max_count(100);

    // Runs before any route is looked up, so requests for unknown paths count against the address
    // too. Unhandled lets the request go on to its route; Handled ends it with the answer written
    // here.
    http.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        // The health check answers the desk's monitoring at any rate.
        if (req.path == "/saude")
            return httplib::Server::HandlerResponse::Unhandled;
        for (const std::string &prefix : m_unlimited)
            if (req.path.rfind(prefix, 0) == 0)
                return httplib::Server::HandlerResponse::Unhandled;
        if (const RateDecision d = m_service.allowAddress(remoteAddress(m_service, req));
            !d.allowed) {
            res.set_header("Retry-After", std::to_string(d.retryAfter));
            // Must be set before refuse(), which chooses the heading and the JSON text by
            // res.status.
            res.status = 429;
            refuse(req, res,
                   retryText("Muitos pedidos deste endereço em pouco tempo.", d.retryAfter));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([this](const httplib::Request &req, httplib::Response &res) {
        // The library also calls this for errors that a route has already worded. A body present
        // means sendError or a page has spoken, and it must not be overwritten.
        if (!res.body.empty())
            return;
        refuse(req, res, statusText(res.status));
    });
    http.set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
            // The client reads Portuguese; the engine's words go to the log only.
            try {
                // Rethrown to sort the failure by type: database errors become 503 with an
                // invitation to try again, everything else a general 500.
                std::rethrow_exception(ep);
            } catch (const DataError &e) {
                platform::logFailure(e);
                sendError(res, 503, "O banco de dados não pôde atender o pedido. Tente novamente.");
            } catch (const std::exception &e) {
                platform::logFailure(e);
                sendError(res, 500, statusText(500));
            } catch (...) {
                platform::logFailure(QStringLiteral("exceção desconhecida"));
                sendError(res, 500, statusText(500));
            }
        });
    // Runs after the route and the handlers above, so refusals carry these headers as well.
    // no-store keeps answers with people's data out of caches.
    http.set_post_routing_handler([](const httplib::Request &, httplib::Response &res) {
        setDefault(res, "X-Content-Type-Options", "nosniff");
        setDefault(res, "X-Frame-Options", "DENY");
        setDefault(res, "Referrer-Policy", "no-referrer");
        setDefault(res, "Cache-Control", "no-store");
        setDefault(res, "Content-Security-Policy",
                   "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                   "frame-ancestors 'none'; base-uri 'none'");
    });
}

HttpServer::~HttpServer() = default;

void HttpServer::refuse(const httplib::Request &req, httplib::Response &res,
                        const std::string &pageText) const
{
    // `pageText` reaches the page alone; a JSON client gets the fixed text of the status. Without
    // a page maker, browsers get JSON too.
    if (m_pageMaker && wantsPage(req))
        m_pageMaker(req, res, pageTitle(res.status), pageText);
    else
        sendError(res, res.status, statusText(res.status));
}

int HttpServer::bind(const std::string &address, int port)
{
    const std::string where = address + ":" + std::to_string(port);
    int bound = port;
    if (port == 0) {
        // Port 0 lets the system choose a free port, and the one chosen is returned so that the
        // caller can announce it.
        bound = m_http->bind_to_any_port(address);
        if (bound <= 0)
            throw std::runtime_error("não foi possível escutar em " + where);
    } else if (!m_http->bind_to_port(address, port)) {
        throw std::runtime_error("não foi possível escutar em " + where +
                                 " (endereço inválido ou porta em uso)");
    }
    // The library listens with a queue of five connections not yet accepted: clients that
    // connect at once beyond it are dropped and reset. A listening socket takes a new length.
    if (m_listening >= 0)
        ::listen(m_listening, SOMAXCONN);
    return bound;
}

// Blocks the calling thread until stop() is called from another one; bind() must have succeeded
// before.
void HttpServer::run()
{
    m_http->listen_after_bind();
}

void HttpServer::stop()
{
    m_http->stop();
}

void registerApi(httplib::Server &http, Service &service)
{
    http.Get("/saude", [&service](const httplib::Request &, httplib::Response &res) {
        if (service.healthy())
            sendJson(res, 200, QJsonObject{{"estado", "ok"}});
        else
            sendError(res, 503, "O banco de dados não responde.");
    });

    http.Post("/api/v1/sessoes", [&service](const httplib::Request &req, httplib::Response &res) {
        std::optional<Client> client;
        // With an Authorization header the body is not read, and either a Basic login or a live
        // token opens a new session. Without it, code and password come from the JSON body.
        if (req.has_header("Authorization")) {
            client = clientOf(service, req, res);
        } else {
            QJsonObject body;
            if (!jsonBody(req, res, body))
                return;
            // 422 marks JSON that parsed but lacks a field or has it in the wrong type; jsonBody
            // answers 400 when it does not parse.
            if (!body.value("codigo").isString() || !body.value("senha").isString()) {
                sendError(res, 422, "Informe \"codigo\" e \"senha\" do cliente.");
                return;
            }
            client = loginAnswer(service.authenticate(body.value("codigo").toString().toStdString(),
                                                      body.value("senha").toString().toStdString()),
                                 res);
        }
        if (!client)
            return;
        const std::string token = service.sessions().open(*client);
        sendJson(res, 201,
                 QJsonObject{{"token", QString::fromStdString(token)},
                             {"expira_apos_segundos",
                              static_cast<qint64>(service.sessions().idle().count())},
                             {"cliente", clientJson(*client)}});
    });

    // A session ends at once when its client says so.
    http.Delete("/api/v1/sessoes", [&service](const httplib::Request &req, httplib::Response &res) {
        const std::string authorization = req.get_header_value("Authorization");
        // The token must still be live to be closed, so closing the same session twice gives 401
        // the second time.
        if (authorization.rfind("Bearer ", 0) != 0 ||
            !service.sessions().use(authorization.substr(7))) {
            sendError(res, 401, "Sessão inválida ou expirada. Entre de novo.");
            return;
        }
        service.sessions().close(authorization.substr(7));
        res.status = 204;
    });

    http.Post("/api/v1/consultas", [&service](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Client> client = clientOf(service, req, res);
        if (!client)
            return;
        QJsonObject body;
        if (!jsonBody(req, res, body))
            return;
        if (!body.value("documento").isString()) {
            sendError(res, 422, "Informe o \"documento\": o CPF ou o CNPJ consultado.");
            return;
        }
        // A missing header reads as an empty string, which validKey lets through. The key is
        // checked before consult() runs, so a malformed one is refused without a consultation
        // being made.
        const std::string key = req.get_header_value("Idempotency-Key");
        if (!validKey(key)) {
            sendError(res, 400, "Idempotency-Key: até 100 caracteres ASCII visíveis, sem espaços.");
            return;
        }
        Answer a;
        try {
            a = service.consult(*client, body.value("documento").toString().toStdString(), key);
        } catch (const KeyReused &e) {
            sendError(res, 422, e.what());
            return;
        }
        // An invalid document is an error of the request, 422; a valid one that is not registered
        // is a normal 200 with "cadastrado" false.
        if (a.outcome == Answer::Outcome::Invalid) {
            sendError(res, 422, a.message);
            return;
        }
        sendJson(res, 200, answerJson(a));
    });

    http.Get("/api/v1/consultas", [&service](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Client> client = clientOf(service, req, res);
        if (!client)
            return;
        QJsonArray list;
        for (const ConsultationEntry &e : service.consultations(*client)) {
            list.append(QJsonObject{
                {"consulta", static_cast<qint64>(e.consultation)},
                {"data_hora", isoDateTime(e.when)},
                {"tipo", docName(e.kind)},
                {"documento", QString::fromStdString(e.number)},
                {"nome", QString::fromStdString(e.party)},
                {"relatorio",
                 QStringLiteral("/api/v1/consultas/%1/relatorio").arg(e.consultation)}});
        }
        sendJson(res, 200, QJsonObject{{"consultas", list}});
    });

    // At most 18 digits are matched, and such a number fits in 64 bits, so std::stoll cannot
    // overflow. A longer number matches no route and ends as a 404.
    http.Get(R"(/api/v1/consultas/(\d{1,18})/relatorio)", [&service](const httplib::Request &req,
                                                                     httplib::Response &res) {
        const std::optional<Client> client = clientOf(service, req, res);
        if (!client)
            return;
        const std::int64_t id = std::stoll(req.matches[1]);
        // Another client's consultation is as unknown as one never made.
        const std::optional<QByteArray> pdf = service.report(*client, id);
        if (!pdf) {
            sendError(res, 404, "Consulta não encontrada.");
            return;
        }
        res.status = 200;
        // The name is built from the parsed number, not from the path text: "007" gives
        // Consulta_7.pdf.
        res.set_header("Content-Disposition",
                       "attachment; filename=\"Consulta_" + std::to_string(id) + ".pdf\"");
        res.set_content(pdf->constData(), static_cast<std::size_t>(pdf->size()), "application/pdf");
    });
}

} // namespace caldrin::server
