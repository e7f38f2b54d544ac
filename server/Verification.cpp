// The public check of authenticity codes: /verificar, a form in Portuguese that works without
// JavaScript, and /verificar/{codigo} (or the form's ?codigo=), answered in HTML or, asked with
// "Accept: application/json", in JSON. Rate-limited per address; what it shows comes from
// Service::verify, the same check as caldrin-admin verify.
#include "server/HttpServer.h"

#include <QJsonArray>

namespace caldrin::server {

namespace {

// Shared by the JSON and HTML answers so that both give the same wording. It also answers a text
// too long to be a code, so the visitor isn't told why a check failed.
constexpr const char *mismatchText = "Código não confere";

const char *const styleSheet = R"(body{font-family:"DejaVu Sans",Arial,sans-serif;margin:0;
background:#f4f6f8;color:#1b1f24}main{max-width:40rem;margin:2rem auto;padding:1.5rem;
background:#fff;border:1px solid #c8d0d8;border-radius:6px}h1{font-size:1.5rem;margin-top:0}
label{display:block;font-weight:bold;margin-bottom:.3rem}input{font-size:1.1rem;padding:.4rem;
width:100%;box-sizing:border-box;border:1px solid #5a6570;border-radius:4px}
button{margin-top:.8rem;font-size:1rem;padding:.5rem 1.2rem;background:#0b4f8a;color:#fff;
border:0;border-radius:4px;cursor:pointer}
input:focus,button:focus{outline:3px solid #f0a000;outline-offset:2px}
.confere{border-left:6px solid #1d7a35;padding:.2rem 1rem;margin-top:1.5rem}
.nao-confere{border-left:6px solid #a3161a;padding:.6rem 1rem;margin-top:1.5rem;
font-weight:bold;color:#a3161a}dt{font-weight:bold;margin-top:.5rem}dd{margin-left:0}
)";

// Looks for the type anywhere in the header, so "text/html, application/json" gives JSON. Without
// an Accept header the value is empty and the answer is HTML.
bool wantsJson(const httplib::Request &req)
{
    return req.get_header_value("Accept").find("application/json") != std::string::npos;
}

// Escapes `typed` itself because it lands inside an attribute, but inserts `result` as it stands.
// Whoever builds `result` must therefore escape all variable text in it. Two empty arguments give
// the blank form.
std::string page(const std::string &typed, const std::string &result)
{
    return "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>Verificar autenticidade - CALDRIN</title>"
           "<link rel=\"stylesheet\" href=\"/verificar.css\"></head><body><main>"
           "<h1>Verificar autenticidade</h1>"
           "<p>Informe o código de autenticidade impresso no rodapé do documento emitido pelo "
           "balcão.</p>"
           "<form method=\"get\" action=\"/verificar\">"
           "<label for=\"codigo\">Código de autenticidade</label>"
           "<input id=\"codigo\" name=\"codigo\" type=\"text\" autocomplete=\"off\" "
           "spellcheck=\"false\" maxlength=\"40\" required autofocus "
           "aria-describedby=\"formato\" value=\"" +
           htmlEscape(typed) +
           "\"><p id=\"formato\">Vinte letras e números, por exemplo ABCD-EFGH-JKLM-NPQR-STUV."
           "</p><button type=\"submit\">Conferir</button></form>" +
           result + "</main></body></html>\n";
}

// Both ways of giving a code end here. The address's allowance is spent first, so a refused
// request never reaches Service::verify, while an overlong text still costs one check.
void answer(Service &service, const httplib::Request &req, httplib::Response &res,
            const std::string &typed)
{
    if (const RateDecision d = service.allowCheck(remoteAddress(req)); !d.allowed) {
        res.set_header("Retry-After", std::to_string(d.retryAfter));
        if (wantsJson(req)) {
            sendError(res, 429, "Muitas conferências. Tente novamente em instantes.");
        } else {
            res.status = 429;
            // The typed code goes back into the field, so the visitor can send it again after the
            // wait without retyping it.
            res.set_content(page(typed, "<p class=\"nao-confere\" role=\"alert\">Muitas "
                                        "conferências. Tente novamente em instantes.</p>"),
                            "text/html; charset=utf-8");
        }
        return;
    }
    // No code is longer than its groups with blanks; a longer text is no code at all.
    const CodeCheck check = typed.size() <= 64 ? service.verify(typed) : CodeCheck{};
    // From here `check` is either verify's answer or, for a text over 64 bytes, a default
    // CodeCheck: not valid and without lines. Both take the same path below.
    if (wantsJson(req)) {
        // An array of label and value pairs, because QJsonObject sorts its keys and would lose the
        // order of the lines.
        QJsonArray lines;
        for (const auto &[label, value] : check.lines)
            lines.append(QJsonObject{{"rotulo", QString::fromStdString(label)},
                                     {"valor", QString::fromStdString(value)}});
        QJsonObject body{{"confere", check.valid},
                         {"mensagem", check.valid ? QStringLiteral("Código confere")
                                                  : QString::fromUtf8(mismatchText)}};
        // "documento" is present only when "confere" is true; a client must test that first.
        if (check.valid)
            body["documento"] = lines;
        // A code that does not match is still a completed check, so it is answered with 200 and
        // told apart by "confere".
        sendJson(res, 200, body);
        return;
    }
    std::string result;
    if (check.valid) {
        result = "<section class=\"confere\" aria-labelledby=\"resultado\">"
                 "<h2 id=\"resultado\" role=\"status\">Código confere</h2><dl>";
        // Labels and values are escaped here because page() inserts the result unchanged.
        for (const auto &[label, value] : check.lines)
            result += "<dt>" + htmlEscape(label) + "</dt><dd>" + htmlEscape(value) + "</dd>";
        result += "</dl></section>";
    } else {
        result = std::string("<p class=\"nao-confere\" role=\"alert\" id=\"resultado\">") +
                 mismatchText + "</p>";
    }
    res.status = 200;
    res.set_content(page(typed, result), "text/html; charset=utf-8");
}

} // namespace

// The handlers keep a reference to `service`, so it must outlive `http`'s serving of requests.
void registerVerification(httplib::Server &http, Service &service)
{
    http.Get("/verificar.css", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(styleSheet, "text/css; charset=utf-8");
    });
    http.Get("/verificar", [&service](const httplib::Request &req, httplib::Response &res) {
        // Opening the blank form spends no check. An empty "?codigo=" does count as given and goes
        // through answer().
        if (!req.has_param("codigo")) {
            res.set_content(page({}, {}), "text/html; charset=utf-8");
            return;
        }
        answer(service, req, res, req.get_param_value("codigo"));
    });
    // The group needs at least one character and takes the whole rest of the path:
    // "/verificar/ABCD-EFGH" passes on "ABCD-EFGH".
    http.Get(R"(/verificar/(.+))", [&service](const httplib::Request &req, httplib::Response &res) {
        answer(service, req, res, req.matches[1]);
    });
}

} // namespace caldrin::server
