// caldrin-server's HTTP side, on cpp-httplib (plain HTTP on loopback, or HTTPS with the
// settings' certificate): one httplib::Server whose routes the server's modules register, with
// what every request goes through first (the per-address rate, the 16 KiB body limit, the
// timeouts) and what every answer gets (errors as {"erro": "..."} in Portuguese, never an
// engine's text; security headers).
//
// How a module adds its pages (the clients' web pages, for example): write a function
//   void registerRoutes(HttpServer &http, Service &service);
// that adds its handlers with http.routes().Get/Post (patterns are regular expressions;
// cpp-httplib 0.11), and call it from server/main/main.cpp next to registerApi(), before
// HttpServer::bind(). The module that gives people's pages their look sets setPageMaker(). A
// handler calls the Service's functions and may use the helpers below: remoteAddress(), clientOf()
// (Basic or a session token, with the lock and the per-client rate), sendError(), sendJson(),
// htmlEscape(). A handler that sets its own Content-Security- Policy or other security header keeps
// it; the defaults are added only where none is set.
#pragma once

#include "server/Service.h"

#include <httplib.h>

#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caldrin::server {

/// The largest request body taken; a longer one is refused with 413.
inline constexpr std::size_t maxBodyBytes = 16 * 1024;

/// Writes into `res` (body, type and headers; the status and Retry-After are set already) the
/// page a person's browser gets for a refusal the server makes before any route: over the
/// address's rate, an address that does not exist, a body too large.
using PageMaker = std::function<void(const httplib::Request &req, httplib::Response &res,
                                     const std::string &title, const std::string &text)>;

class HttpServer
{
public:
    /// HTTPS when the settings name a certificate, else plain HTTP; std::runtime_error
    /// (Portuguese) when the certificate or key cannot be loaded.
    explicit HttpServer(Service &service);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    httplib::Server &routes() { return *m_http; }
    /// Binds the listening socket (port 0: any free one) and returns the port;
    /// std::runtime_error (Portuguese) when it cannot.
    int bind(const std::string &address, int port);
    /// Serves until stop(); requests in flight and already accepted are answered first.
    void run();
    /// Stops accepting; safe from another thread.
    void stop();
    bool tls() const { return m_tls; }
    /// Gives the refusals of requests for pages their look; until it is set they are JSON.
    void setPageMaker(PageMaker maker) { m_pageMaker = std::move(maker); }
    /// Leaves the paths starting with `prefix` out of the per-address rate: files served from
    /// memory that a refusal's page itself needs (its style sheet), so that it keeps its look.
    void exemptFromAddressRate(std::string prefix) { m_unlimited.push_back(std::move(prefix)); }

private:
    /// The refusal whose status `res` holds: the page maker's page with `pageText` for a
    /// person's browser, else {"erro": ...}.
    void refuse(const httplib::Request &req, httplib::Response &res,
                const std::string &pageText) const;

    Service &m_service;
    std::unique_ptr<httplib::Server> m_http;
    bool m_tls = false;
    int m_listening = -1; // the socket bound, while it is being bound
    PageMaker m_pageMaker;
    std::vector<std::string> m_unlimited;
};

/// The routes of API v1 (/api/v1/...) and the health check (/saude).
void registerApi(httplib::Server &http, Service &service);

/// Whether a request wants a page for a person rather than JSON: anything outside /api/ not
/// asked for with "Accept: application/json".
bool wantsPage(const httplib::Request &req);
/// "Muitos pedidos em pouco tempo. Tente de novo em 12 segundos." and the like.
std::string retryText(const std::string &what, int seconds);

/// The address a request comes from, as the per-address limits count it: the peer's, or, when
/// the peer is the settings' trusted proxy, the last address of its X-Forwarded-For (the one the
/// proxy itself added; those before it are the client's to write).
std::string remoteAddress(const Service &service, const httplib::Request &req);
/// The client of a request: HTTP Basic (consultation code and password) or
/// "Authorization: Bearer <token>" of a session. When it answers none, `res` already holds the
/// refusal (401 with the same message for a wrong code and a wrong password; 429 with
/// Retry-After for a locked code or a client over its rate).
std::optional<Client> clientOf(Service &service, const httplib::Request &req,
                               httplib::Response &res);
/// {"erro": message} with `status`.
void sendError(httplib::Response &res, int status, const std::string &message);
/// A JSON object, UTF-8, with `status`.
void sendJson(httplib::Response &res, int status, const QJsonObject &body);
/// Text made safe inside HTML elements and quoted attributes.
std::string htmlEscape(std::string_view text);
/// A value as the API gives it: ISO 8601 dates (YYYY-MM-DD, HH:MM:SS, or both joined by T),
/// money as a decimal string ("1234.56"), yes/no as true/false, null as null.
QJsonValue jsonValue(const Value &v);
/// "2026-12-20T14:03:05".
QString isoDateTime(const DateTime &d);

} // namespace caldrin::server
