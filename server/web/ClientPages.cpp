/*
 * Serves the client's pages: login, consultation, answers, PDF reports, history, logout and the
 * public check of a code. One Pages object stands behind the routes, and a wrapper around its
 * methods turns an exception into a 503 page. A method usually reads the cookie into a Visit,
 * checks the form's token on a POST, then the login and the client's rate, before it asks the
 * Service and writes the answer through html() or redirect(). What must outlast a request is kept
 * in m_sessions and found again by the cookie. The Service is held by reference and must outlive
 * the handlers.
 */
#include "server/web/ClientPages.h"

#include "platform/ErrorLog.h"
#include "reports/Authenticate.h"
#include "server/HttpServer.h"
#include "server/Service.h"
#include "server/web/Html.h"
#include "server/web/Pages.h"
#include "server/web/WebSessions.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>

#include <httplib.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace caldrin::web {

namespace {

// What every page asks of the browser: its own script and style only, no framing, no
// referrer, no copy kept in the cache (the back button asks the server again).
const char *const contentPolicy = "default-src 'none'; script-src 'self'; style-src 'self'; "
                                  "img-src 'self'; connect-src 'self'; form-action 'self'; "
                                  "frame-ancestors 'none'; base-uri 'none'";

// Shown by refuseForm() with status 403, in a message page for a logged-in client and in the login
// page for others.
const char *const expiredForm = "Este formulário expirou ou não veio desta página. Abra a "
                                "página de novo e tente outra vez.";
// Becomes the new session's notice when the browser sent a cookie that yields no session; a
// visitor without a cookie gets no notice.
const char *const sessionEnded = "Sua sessão terminou. Entre de novo com o código e a senha.";
const char *const loggedOut = "Você saiu. Para consultar de novo, entre com o código e a senha.";

QString u8(const std::string &s)
{
    return QString::fromStdString(s);
}

QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

// Rounds up, so a wait is not announced shorter than it is: 61 seconds give (61 + 59) / 60 = 2
// minutes, 60 give 119 / 60 = 1, and 0 gives "0 minutos".
QString minutesText(int seconds)
{
    const int minutes = (seconds + 59) / 60;
    return minutes == 1 ? QStringLiteral("1 minuto") : QStringLiteral("%1 minutos").arg(minutes);
}

// Whatever is not CPF is written as CNPJ, so a further kind added to DocKind would need its own
// case here.
const char *kindName(consultation::DocKind kind)
{
    return kind == consultation::DocKind::CPF ? "CPF" : "CNPJ";
}

/// The service's answer as the page shows it, each value written as the reports write it.
ShownAnswer shown(const server::Answer &a)
{
    ShownAnswer s;
    s.id = a.consultation;
    s.partyName = u8(a.party);
    s.documentKind = u8(kindName(a.kind));
    s.number = u8(a.number);
    s.when = QString::fromStdString(a.when.toFullDate() + " às " + a.when.toTimeOfDay());
    for (const server::RegistryAnswer &r : a.registries) {
        AnswerSection section;
        section.caption = u8(r.label);
        for (const std::string &t : r.titles)
            section.headings << u8(t);
        // One flag for each heading, false until a currency cell turns up in that column.
        for (std::size_t i = 0; i < r.titles.size(); ++i)
            section.money << false;
        for (const server::Record &record : r.records) {
            QStringList row;
            for (std::size_t i = 0; i < record.size(); ++i) {
                row << reports::cellText(record[i]);
                // A single currency cell marks the whole column, and later cells do not unmark it.
                // A record may have more cells than there are titles: with three titles, a fourth
                // cell (i = 3) still goes into the row but must not index money, which has only 0
                // to 2.
                if (record[i].isCurrency() && i < std::size_t(section.money.size()))
                    section.money[qsizetype(i)] = true;
            }
            section.rows << row;
        }
        s.sections.push_back(std::move(section));
    }
    return s;
}

// One object serves the requests of the server's threads, so state that belongs to one client goes
// into m_sessions, and the members written after construction that are kept here directly are
// guarded by m_lookMutex.
class Pages
{
public:
    // The session length and the use of TLS are taken from the settings once, here; a later change
    // of either does not reach these pages.
    explicit Pages(server::Service &service)
        : m_service(service), m_sessions(std::chrono::minutes(service.settings().sessionMinutes)),
          m_secure(service.settings().tls())
    {
    }

    /// The routes, each holding on to the pages for as long as the server keeps it, and the
    /// look of the server's own refusals of pages.
    static void add(server::HttpServer &server, const std::shared_ptr<Pages> &pages)
    {
        httplib::Server &http = server.routes();
        // Turns a member function into a handler. The inner lambda copies the shared pointer,
        // which is what keeps the Pages alive after registerClientPages() returns; get() is needed
        // because shared_ptr has no ->* operator.
        const auto route = [pages](auto method) {
            return [pages, method](const httplib::Request &req, httplib::Response &res) {
                try {
                    (pages.get()->*method)(req, res);
                } catch (const std::exception &e) {
                    // The clerk reads a page in Portuguese; the technical text goes to the log.
                    platform::logFailure(e);
                    // The method may have set a cookie, Retry-After or Location before it threw;
                    // without this the 503 page would carry them too.
                    res.headers.clear();
                    Frame f;
                    f.tradeName = QStringLiteral("CALDRIN");
                    html(res, 503,
                         messagePage(f, QStringLiteral("Serviço indisponível"),
                                     QStringLiteral("O serviço não pôde responder agora. Tente "
                                                    "de novo em instantes.")));
                }
            };
        };
        http.Get("/", route(&Pages::root));
        http.Get("/entrar", route(&Pages::loginForm));
        http.Post("/entrar", route(&Pages::logIn));
        http.Get("/consultar", route(&Pages::consultForm));
        http.Post("/consultar", route(&Pages::consult));
        // At most 18 digits, because consultationOf() reads them into a std::int64_t:
        // 999999999999999999 fits, while 19 digits could overflow. A longer number matches neither
        // this route nor the report's.
        http.Get(R"(/consultas/(\d{1,18}))", route(&Pages::answer));
        http.Get(R"(/consultas/(\d{1,18})/relatorio)", route(&Pages::report));
        http.Get("/minhas-consultas", route(&Pages::history));
        http.Post("/sair", route(&Pages::logOut));
        http.Get("/static/caldrin.css", route(&Pages::style));
        http.Get("/static/caldrin.js", route(&Pages::script));
        http.Get("/logo", route(&Pages::logo));
        http.Get("/verificar", route(&Pages::checkForm));
        // The group takes whatever follows, further slashes included, so answerCheck() has to
        // bound the length itself.
        http.Get(R"(/verificar/(.+))", route(&Pages::check));
        server.exemptFromAddressRate("/static/");
        server.exemptFromAddressRate("/logo");
        // This callback holds the pages as the routes do. It does not pass through the wrapper
        // above, so its exceptions are not turned into the 503 page here.
        server.setPageMaker(
            [pages](const httplib::Request &req, httplib::Response &res, const std::string &title,
                    const std::string &text) { pages->refusal(req, res, title, text); });
    }

private:
    /// The request's session as the cookie names it; none when it has none or it ended.
    struct Visit
    {
        std::optional<WebSession> session;
        // True with no session means that the cookie's session is gone, which loginForm() and
        // loggedIn() tell apart from a first visit in order to choose the notice.
        bool hadCookie = false;
    };

    // The session in the result is the request's own copy, so a method that needs it twice should
    // pass the Visit on instead of calling this again.
    Visit visit(const httplib::Request &req)
    {
        Visit v;
        const std::string id = cookie(req);
        v.hadCookie = !id.empty();
        if (v.hadCookie)
            v.session = m_sessions.use(id);
        return v;
    }

    // Gives the value of the first cookie with the session's name, or an empty string when there
    // is none, which visit() takes as no cookie sent.
    static std::string cookie(const httplib::Request &req)
    {
        const std::string header = req.get_header_value("Cookie");
        const std::string name = std::string(sessionCookie) + '=';
        std::size_t at = 0;
        while (at < header.size()) {
            while (at < header.size() && (header[at] == ' ' || header[at] == ';'))
                ++at;
            // find() gives npos for the last cookie, and min() turns that into the end of the
            // header.
            const std::size_t end = std::min(header.find(';', at), header.size());
            // The name is compared with its '=', so a cookie whose name merely begins the same way
            // does not match. For a name N, the header "a=1; N=xyz" is skipped up to "N=" and
            // gives "xyz".
            if (header.compare(at, name.size(), name) == 0)
                return header.substr(at + name.size(), end - at - name.size());
            at = end;
        }
        return {};
    }

    // No Expires or Max-Age is sent, so the browser keeps the cookie for its own session only; how
    // long the login lasts is decided on the server.
    void setCookie(httplib::Response &res, const WebSession &s) const
    {
        std::string c =
            std::string(sessionCookie) + '=' + s.id + "; Path=/; HttpOnly; SameSite=Strict";
        // A browser does not send a Secure cookie over plain http, so adding it without TLS would
        // lose the session at each request.
        if (m_secure)
            c += "; Secure";
        res.set_header("Set-Cookie", c);
    }

    static void protect(httplib::Response &res)
    {
        res.set_header("Content-Security-Policy", contentPolicy);
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Cache-Control", "no-store");
    }

    // Retry-After and Set-Cookie are set by the callers beforehand; this leaves them in place.
    // toStdString() gives UTF-8, as the content type declares.
    static void html(httplib::Response &res, int status, const QString &page)
    {
        protect(res);
        res.status = status;
        res.set_content(page.toStdString(), "text/html; charset=utf-8");
    }

    // 303 makes the browser fetch the target with GET even after a POST, so reloading the page it
    // lands on does not send the form again.
    static void redirect(httplib::Response &res, const char *to)
    {
        protect(res);
        res.status = 303;
        res.set_header("Location", to);
    }

    // The token is filled in for a session without a client as well, because the login form has to
    // send it back; the client's name appears only after login.
    static Frame frameOf(const server::DeskInfo &desk, const WebSession *s, MenuEntry here)
    {
        Frame f;
        f.tradeName = desk.tradeName.empty() ? QStringLiteral("CALDRIN") : u8(desk.tradeName);
        f.logo = !desk.logo.isEmpty();
        if (s) {
            f.csrf = u8(s->csrf);
            if (s->client)
                f.clientName = u8(s->client->name);
        }
        f.here = here;
        return f;
    }

    // Asks the service for the desk at each call; visitorFrame() takes the desk from its caller
    // instead, so that refusals can use the one from recentLook().
    Frame frame(const WebSession &s, MenuEntry here) { return frameOf(m_service.desk(), &s, here); }

    /// The frame of a page anyone may open: the client's menu when one is in, else "Entrar".
    Frame visitorFrame(const Visit &v, const server::DeskInfo &desk)
    {
        // A session without a client is passed as none, so its token does not go into a public
        // page. The pointer refers into the Visit, which outlives the call.
        return frameOf(desk, v.session && v.session->client ? &*v.session : nullptr,
                       MenuEntry::None);
    }

    /// The desk's name and logo (as PNG, which every browser shows; the desk stores a BMP) as
    /// read at most a minute ago: a refusal made before any route (an address over its rate) and
    /// the logo, which no rate limits, read no table for each request.
    struct Look
    {
        server::DeskInfo desk;
        // Empty when the desk has no logo or its bytes could not be read as a picture; logo() then
        // answers 404.
        QByteArray png;
    };

    // Returns a copy, made while the lock is still held, so the caller can use it while another
    // thread refreshes the original.
    Look recentLook()
    {
        // Held through the reading and the conversion as well: requests that arrive together at an
        // expired look wait for one refresh instead of each making its own.
        const std::lock_guard lock(m_lookMutex);
        const auto now = std::chrono::steady_clock::now();
        // The first call always reads. After that, a look read at second 0 still serves a request
        // at second 59, and one at second 61 reads again. The steady clock keeps this apart from
        // changes of the machine's time.
        if (!m_lookRead || now - *m_lookRead > std::chrono::minutes(1)) {
            try {
                m_look.desk = m_service.desk();
                // Cleared first, so a logo that was removed or can no longer be read does not
                // leave the former picture behind.
                m_look.png.clear();
                QImage picture;
                if (!m_look.desk.logo.isEmpty() && picture.loadFromData(m_look.desk.logo)) {
                    QBuffer out(&m_look.png);
                    out.open(QIODevice::WriteOnly);
                    picture.save(&out, "PNG");
                }
            } catch (const std::exception &e) {
                // If desk() threw, the former look stays in use, or the default one when none was
                // ever read. The exception goes no further, so a refusal can still be painted.
                platform::logFailure(e);
            }
            // Set after a failure too, so a database that is down is tried about once a minute and
            // not at each refused request.
            m_lookRead = now;
        }
        return m_look;
    }

    /// The session of a request that needs a client logged in; otherwise the answer is the way
    /// to "Entrar" (with a notice when a session ended) and none is returned.
    std::optional<WebSession> loggedIn(const httplib::Request &req, httplib::Response &res)
    {
        return loggedIn(visit(req), res);
    }

    // When this returns none the response is already complete, and the caller must return without
    // writing to it.
    std::optional<WebSession> loggedIn(const Visit &v, httplib::Response &res)
    {
        if (v.session && v.session->client)
            return v.session;
        // A session that exists without a client is left as it is and only redirected; a new one,
        // with its cookie, is opened just when there is none.
        if (!v.session) {
            const WebSession fresh = m_sessions.open(v.hadCookie ? u8(sessionEnded) : QString());
            setCookie(res, fresh);
        }
        redirect(res, "/entrar");
        return std::nullopt;
    }

    // A form without the "csrf" field gives an empty string here, which is compared like any other
    // value.
    static bool tokenSent(const httplib::Request &req, const WebSession &s)
    {
        return WebSessions::tokenMatches(s, req.get_param_value("csrf"));
    }

    /// A form that did not come with its session's token: refused, and nothing done.
    void refuseForm(httplib::Response &res, const std::optional<WebSession> &s)
    {
        // A logged-in client stays logged in: the refusal neither ends the session nor changes its
        // cookie.
        if (s && s->client) {
            html(res, 403,
                 messagePage(frame(*s, MenuEntry::None), QStringLiteral("Formulário recusado"),
                             u8(expiredForm)));
            return;
        }
        // The login page needs a session whose token it can carry, so that sending this form again
        // can succeed. The cookie is set only when the session was opened here.
        const WebSession fresh = s ? *s : m_sessions.open();
        if (!s)
            setCookie(res, fresh);
        html(res, 403, loginPage(frame(fresh, MenuEntry::Entrar), {}, u8(expiredForm)));
    }

    // consult() and report() ask this before their work. On false the 429 page has been written,
    // and the caller just returns.
    bool allowed(const server::Client &client, const WebSession &s, httplib::Response &res)
    {
        const server::RateDecision rate = m_service.allowClient(client);
        if (rate.allowed)
            return true;
        res.set_header("Retry-After", std::to_string(rate.retryAfter));
        html(res, 429,
             messagePage(
                 frame(s, MenuEntry::None), QStringLiteral("Muitas consultas"),
                 u8(server::retryText("Muitas consultas em pouco tempo.", rate.retryAfter))));
        return false;
    }

    void root(const httplib::Request &req, httplib::Response &res)
    {
        const Visit v = visit(req);
        redirect(res, v.session && v.session->client ? "/consultar" : "/entrar");
    }

    void loginForm(const httplib::Request &req, httplib::Response &res)
    {
        Visit v = visit(req);
        if (v.session && v.session->client) {
            redirect(res, "/consultar");
            return;
        }
        if (!v.session) {
            v.session = m_sessions.open(v.hadCookie ? u8(sessionEnded) : QString());
            setCookie(res, *v.session);
        }
        // Fetched by the session's id, so it finds both a notice given to open() just above and
        // one left by an earlier request, such as logOut() before its redirect.
        const QString notice = m_sessions.takeNotice(v.session->id);
        html(res, 200, loginPage(frame(*v.session, MenuEntry::Entrar), {}, {}, notice));
    }

    void logIn(const httplib::Request &req, httplib::Response &res)
    {
        const Visit v = visit(req);
        // Checked before the password is looked at: a login sent without the form's session and
        // token never reaches authenticate() and gets a new form instead.
        if (!v.session || !tokenSent(req, *v.session)) {
            refuseForm(res, v.session);
            return;
        }
        const std::string code = req.get_param_value("codigo");
        const server::LoginResult r = m_service.authenticate(code, req.get_param_value("senha"));
        // Built from the session as it was before the login. The Wrong and Locked pages keep using
        // that session, so the form they show carries its token.
        const Frame f = frame(*v.session, MenuEntry::Entrar);
        switch (r.status) {
        case server::LoginStatus::Ok:
            // The cookie is written from the session that logIn() returns, not from the one the
            // request came with. When it returns none, the client gets a 403 login page with a new
            // session, although the password was right.
            if (const auto in = m_sessions.logIn(v.session->id, r.client)) {
                setCookie(res, *in);
                redirect(res, "/consultar");
            } else {
                refuseForm(res, std::nullopt);
            }
            return;
        case server::LoginStatus::Wrong:
            html(res, 401, loginPage(f, u8(code), u8(server::wrongLoginText)));
            return;
        case server::LoginStatus::Locked:
            res.set_header("Retry-After", std::to_string(r.retryAfter));
            html(res, 429,
                 loginPage(f, u8(code),
                           QStringLiteral("Este código está bloqueado por tentativas erradas. "
                                          "Tente de novo em %1.")
                               .arg(minutesText(r.retryAfter))));
            return;
        }
    }

    void consultForm(const httplib::Request &req, httplib::Response &res)
    {
        if (const auto s = loggedIn(req, res))
            html(res, 200, consultPage(frame(*s, MenuEntry::Consultar), {}, {}));
    }

    void consult(const httplib::Request &req, httplib::Response &res)
    {
        const Visit v = visit(req);
        // The token comes first, then the login, both judged on the same Visit. A session with a
        // good token but no client passes here and is sent to "Entrar" by loggedIn().
        if (!v.session || !tokenSent(req, *v.session)) {
            refuseForm(res, v.session);
            return;
        }
        const auto s = loggedIn(v, res);
        if (!s || !allowed(*s->client, *s, res))
            return;
        const std::string typed = req.get_param_value("documento");
        const server::Answer a = m_service.consult(*s->client, typed);
        Outcome outcome;
        outcome.message = u8(a.message);
        const Frame f = frame(*s, MenuEntry::Consultar);
        switch (a.outcome) {
        // The typed text goes back into the field so that the client can correct it; an
        // unregistered document, below, leaves the field empty.
        case server::Answer::Outcome::Invalid:
            outcome.kind = Outcome::Kind::Refused;
            html(res, 422, consultPage(f, u8(typed), outcome));
            return;
        case server::Answer::Outcome::Unregistered:
            outcome.kind = Outcome::Kind::NotRegistered;
            html(res, 200, consultPage(f, {}, outcome));
            return;
        case server::Answer::Outcome::Registered:
            // Kept before the redirect, because answer() reads this copy from the session and does
            // not consult again. Reloading the answer's page therefore makes no second
            // consultation.
            m_sessions.keepAnswer(s->id, shown(a));
            res.set_header("Location", "/consultas/" + std::to_string(a.consultation));
            protect(res);
            res.status = 303;
            return;
        }
    }

    // Meant for the routes whose first group is 1 to 18 digits; on other text stoll() would throw.
    static std::int64_t consultationOf(const httplib::Request &req)
    {
        return std::stoll(req.matches[1].str());
    }

    void answer(const httplib::Request &req, httplib::Response &res)
    {
        const auto s = loggedIn(req, res);
        if (!s)
            return;
        // Looked up under this session's id, so the same address opened in another session finds
        // nothing unless the answer was kept there too. No rate is asked, since the service is not
        // consulted again.
        const auto kept = m_sessions.answer(s->id, consultationOf(req));
        if (!kept) {
            html(res, 404,
                 messagePage(frame(*s, MenuEntry::None), QStringLiteral("Consulta não encontrada"),
                             QStringLiteral("Esta consulta não está mais aberta nesta sessão. O "
                                            "relatório dela está em Minhas consultas.")));
            return;
        }
        Outcome outcome;
        outcome.kind = Outcome::Kind::Registered;
        outcome.answer = *kept;
        html(res, 200, consultPage(frame(*s, MenuEntry::Consultar), {}, outcome));
    }

    void report(const httplib::Request &req, httplib::Response &res)
    {
        const auto s = loggedIn(req, res);
        if (!s || !allowed(*s->client, *s, res))
            return;
        const std::int64_t id = consultationOf(req);
        // The number comes from the address, so the logged-in client is passed with it; an empty
        // result becomes the 404 page.
        const auto pdf = m_service.report(*s->client, id);
        if (!pdf) {
            html(res, 404,
                 messagePage(frame(*s, MenuEntry::None), QStringLiteral("Relatório não encontrado"),
                             QStringLiteral("Não há consulta sua com este número.")));
            return;
        }
        protect(res);
        res.status = 200;
        res.set_header("Content-Disposition", "attachment; filename=\"relatorio-consulta-" +
                                                  std::to_string(id) + ".pdf\"");
        res.set_content(pdf->toStdString(), "application/pdf");
    }

    void history(const httplib::Request &req, httplib::Response &res)
    {
        const auto s = loggedIn(req, res);
        if (!s)
            return;
        std::vector<PastConsultation> past;
        // historyDays goes both to this query and to the page, so the period the page states is
        // the one that was asked for.
        for (const server::ConsultationEntry &e :
             m_service.consultations(*s->client, historyDays)) {
            PastConsultation p;
            p.id = e.consultation;
            p.date = QString::fromStdString(e.when.toFullDate());
            p.time = QString::fromStdString(e.when.toTimeOfDay());
            p.partyName = u8(e.party);
            p.documentKind = u8(kindName(e.kind));
            p.number = u8(e.number);
            past.push_back(std::move(p));
        }
        html(res, 200, historyPage(frame(*s, MenuEntry::MinhasConsultas), past, historyDays));
    }

    void logOut(const httplib::Request &req, httplib::Response &res)
    {
        const Visit v = visit(req);
        if (!v.session || !tokenSent(req, *v.session)) {
            refuseForm(res, v.session);
            return;
        }
        // The old session is ended before another is opened to carry the farewell notice; the new
        // cookie then replaces the old one in the browser.
        m_sessions.end(v.session->id);
        setCookie(res, m_sessions.open(u8(loggedOut)));
        redirect(res, "/entrar");
    }

    /// A refusal the server made before any route, in the pages' look.
    void refusal(const httplib::Request &req, httplib::Response &res, const std::string &title,
                 const std::string &text)
    {
        // The server has already set the status, which is passed through unchanged. The desk comes
        // from recentLook(), so a flood of refusals does not ask the service each time.
        html(res, res.status,
             messagePage(visitorFrame(visit(req), recentLook().desk), u8(title), u8(text)));
    }

    void checkForm(const httplib::Request &req, httplib::Response &res)
    {
        // "/verificar?codigo=X" and "/verificar/X" end in the same answerCheck(). A field sent
        // empty is checked as well, since only its presence counts here.
        if (req.has_param("codigo"))
            answerCheck(req, res, req.get_param_value("codigo"));
        else
            html(res, 200, checkPage(visitorFrame(visit(req), m_service.desk()), {}, {}));
    }

    void check(const httplib::Request &req, httplib::Response &res)
    {
        answerCheck(req, res, req.matches[1].str());
    }

    /// The public check of a code: HTML, or JSON when asked with "Accept: application/json".
    void answerCheck(const httplib::Request &req, httplib::Response &res, const std::string &typed)
    {
        // Decided before the rate is asked, because the 429 too is written as HTML or JSON.
        const bool page = server::wantsPage(req);
        CheckOutcome outcome;
        if (const server::RateDecision d =
                m_service.allowCheck(server::remoteAddress(m_service, req));
            !d.allowed) {
            res.set_header("Retry-After", std::to_string(d.retryAfter));
            if (!page) {
                server::sendError(res, 429, "Muitas conferências. Tente novamente em instantes.");
                return;
            }
            outcome.kind = CheckOutcome::Kind::Refused;
            outcome.message =
                u8(server::retryText("Muitas conferências em pouco tempo.", d.retryAfter));
            // The typed code stays in the field, and the desk comes from recentLook(), so that a
            // refused check stays cheap.
            html(res, 429,
                 checkPage(visitorFrame(visit(req), recentLook().desk), u8(typed), outcome));
            return;
        }
        // No code is longer than its groups with blanks; a longer text is no code at all.
        const server::CodeCheck checked =
            typed.size() <= 64 ? m_service.verify(typed) : server::CodeCheck{};
        if (!page) {
            QJsonArray lines;
            for (const auto &[label, value] : checked.lines)
                lines.append(QJsonObject{{"rotulo", u8(label)}, {"valor", u8(value)}});
            // A code that does not match is still a 200: the check itself succeeded, and "confere"
            // holds the result. "documento" is present only when it is true, so a reader of the
            // JSON must not count on it.
            QJsonObject body{{"confere", checked.valid},
                             {"mensagem", checked.valid ? QStringLiteral("Código confere")
                                                        : QStringLiteral("Código não confere")}};
            if (checked.valid)
                body["documento"] = lines;
            server::sendJson(res, 200, body);
            return;
        }
        outcome.kind = checked.valid ? CheckOutcome::Kind::Valid : CheckOutcome::Kind::Mismatch;
        for (const auto &[label, value] : checked.lines)
            outcome.lines.append({u8(label), u8(value)});
        html(res, 200, checkPage(visitorFrame(visit(req), m_service.desk()), u8(typed), outcome));
    }

    // The name is a literal from style() or script(), never a part of the request's path.
    static void file(httplib::Response &res, const char *name)
    {
        const Asset a = asset(name);
        res.set_header("X-Content-Type-Options", "nosniff");
        // The browser may store the file but must ask again before using it, unlike the pages,
        // which protect() marks no-store.
        res.set_header("Cache-Control", "no-cache");
        res.set_content(std::string(a.bytes), a.contentType);
    }

    void style(const httplib::Request &, httplib::Response &res) { file(res, "caldrin.css"); }
    void script(const httplib::Request &, httplib::Response &res) { file(res, "caldrin.js"); }

    // Served from recentLook(), so a new logo can take up to a minute to appear here.
    void logo(const httplib::Request &, httplib::Response &res)
    {
        const QByteArray png = recentLook().png;
        protect(res);
        if (png.isEmpty()) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", "no-cache");
        res.set_content(png.toStdString(), "image/png");
    }

    server::Service &m_service;
    WebSessions m_sessions;
    const bool m_secure;
    // Guards m_look and m_lookRead, which recentLook() reads and writes together.
    std::mutex m_lookMutex;
    Look m_look;
    // Empty until the first read; from then on, the time of the last attempt, failed ones
    // included.
    std::optional<std::chrono::steady_clock::time_point> m_lookRead;
};

} // namespace

// The pointer made here is a temporary; the copies held by the routes and the page maker keep the
// object alive. main() calls this before it binds the port, and declares the service before the
// server so that the service is destroyed after it.
void registerClientPages(server::HttpServer &http, server::Service &service)
{
    Pages::add(http, std::make_shared<Pages>(service));
}

} // namespace caldrin::web
