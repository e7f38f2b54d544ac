// The clients' own web pages on caldrin-server: "Entrar", "Consultar" and its answer with
// "Baixar relatório (PDF)", "Minhas consultas" and "Sair", the public check of authenticity
// codes ("Verificar autenticidade", HTML or JSON), with the style sheet, the script and the
// desk's logo, all served from the server itself; the server's own refusals of pages (an
// address over its rate, a page that does not exist) wear the same look. They call the same service
// as the API (its login lock, rate limits, logged consultations and reports) and keep their own
// browser sessions (cookie and form token, WebSessions).
#pragma once

namespace caldrin::server {
class HttpServer;
class Service;
} // namespace caldrin::server

namespace caldrin::web {

/// The session cookie's name.
inline constexpr const char *sessionCookie = "caldrin_sessao";
/// How far back "Minhas consultas" goes.
inline constexpr int historyDays = 90;

/// Adds the pages' routes to `http`; `service` outlives the server.
void registerClientPages(server::HttpServer &http, server::Service &service);

} // namespace caldrin::web
