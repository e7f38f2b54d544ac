// One answer of every kind the API documents, each checked against docs/api/openapi.yaml by
// tests/server/openapi_check.py; and the public check page in a headless Chromium, by keyboard.
#include "support/gui/PdfText.h"
#include "support/server/ServerFixture.h"

#include <QJsonArray>

#include <cstdlib>
#include <fstream>

namespace caldrin::test {
namespace {

// Collects real server answers into a JSON array and lets a Python script's exit status decide the
// test. In the first test the login gives the token for the bearer calls, the first consultation
// gives the id of the report, and the report's PDF text gives the code for the check page.
// Requests that use up the rate, lock a code or end the session come last, because they would
// change the answers to the others. The second test makes one consultation and hands its code to a
// browser script.
class Answers
{
public:
    void add(const std::string &method, const std::string &path, const httplib::Result &r)
    {
        // ADD_FAILURE does not stop the test: the missing answer is reported and left out of the
        // list, and the caller goes on.
        if (!r) {
            ADD_FAILURE() << method << " " << path << ": no answer";
            return;
        }
        // HTTP header names ignore case but JSON keys do not, hence the lower case. Of a header
        // sent twice, the later value stays.
        QJsonObject headers;
        for (const auto &[name, value] : r->headers)
            headers[QString::fromStdString(name).toLower()] = QString::fromStdString(value);
        // A PDF is binary and would not survive the conversion to QString, so its body is recorded
        // as empty.
        m_list.append(QJsonObject{
            {"method", QString::fromStdString(method)},
            {"path", QString::fromStdString(path)},
            {"status", r->status},
            {"content_type", QString::fromStdString(r->get_header_value("Content-Type"))},
            {"headers", headers},
            {"body", r->get_header_value("Content-Type") == "application/pdf"
                         ? QString()
                         : QString::fromStdString(r->body)}});
    }
    std::string write(const std::string &file) const
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(file) << QJsonDocument(m_list).toJson().toStdString();
        return file;
    }

private:
    QJsonArray m_list;
};

std::string sourceFile(const std::string &relative)
{
    const char *dir = std::getenv("CALDRIN_SOURCE_DIR");
    return std::string(dir ? dir : "..") + "/" + relative;
}

// Returns the command's exit code, or -1 if the pipe cannot be opened or the process did not exit
// normally, as when a signal ends it.
int run(const std::string &command, std::string &output)
{
    output.clear();
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    // Reads to the end before pclose, since closing the pipe early could end a child that is still
    // writing.
    while (std::size_t n = fread(buf, 1, sizeof buf, p))
        output.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(ServerTest, EveryKindOfAnswerMatchesTheOpenApiFile)
{
    ASSERT_TRUE(start("consultas_por_minuto = 12\n"));
    Answers a;
    const std::string consultas = "/api/v1/consultas";
    a.add("GET", "/saude", http->Get("/saude"));
    auto session = http->Post("/api/v1/sessoes", loginBody(codeA, passwordA), json);
    a.add("POST", "/api/v1/sessoes", session);
    a.add("POST", "/api/v1/sessoes", http->Post("/api/v1/sessoes", loginBody(codeA, "0"), json));
    a.add("POST", "/api/v1/sessoes", http->Post("/api/v1/sessoes", "{", json));
    a.add("POST", "/api/v1/sessoes", http->Post("/api/v1/sessoes", "{}", json));
    a.add("POST", "/api/v1/sessoes", http->Post("/api/v1/sessoes", "x", "text/plain"));
    const std::string token = object(session)["token"].toString().toStdString();
    const httplib::Headers bearer = {{"Authorization", "Bearer " + token}};
    auto made = http->Post(consultas, bearer, body(cpfP), json);
    a.add("POST", consultas, made);
    a.add("POST", consultas, http->Post(consultas, bearer, body(alphanumericCnpj()), json));
    a.add("POST", consultas, http->Post(consultas, bearer, body(cpfFree), json));
    a.add("POST", consultas, http->Post(consultas, bearer, body("123"), json));
    a.add("POST", consultas, http->Post(consultas, bearer, "[", json));
    a.add("POST", consultas, http->Post(consultas, bearer, body(cpfP), "text/plain"));
    a.add("POST", consultas, http->Post(consultas, bearer, std::string(17000, ' '), json));
    a.add("POST", consultas, http->Post(consultas, body(cpfP), json));
    a.add("GET", consultas, http->Get(consultas, bearer));
    a.add("GET", consultas, http->Get(consultas));
    const std::string id = std::to_string(object(made)["consulta"].toInteger());
    // Answers are recorded under this template, while the requests carry the real number.
    const std::string report = "/api/v1/consultas/{id}/relatorio";
    auto pdf = http->Get("/api/v1/consultas/" + id + "/relatorio", bearer);
    a.add("GET", report, pdf);
    a.add("GET", report,
          http->Get("/api/v1/consultas/" + id + "/relatorio", basic(codeB, passwordB)));
    a.add("GET", report, http->Get("/api/v1/consultas/" + id + "/relatorio"));
    const std::string code = codeIn(pdfText(QByteArray::fromStdString(pdf->body)));
    a.add("GET", "/verificar", http->Get("/verificar"));
    a.add("GET", "/verificar", http->Get("/verificar?codigo=" + code));
    a.add("GET", "/verificar/{codigo}", http->Get("/verificar/" + code, {{"Accept", json}}));
    a.add("GET", "/verificar/{codigo}", http->Get("/verificar/NAO-CONFERE", {{"Accept", json}}));
    a.add("GET", "/verificar/{codigo}", http->Get("/verificar/" + code));
    // Over the client's rate, then a locked code.
    httplib::Result over = http->Get(consultas, bearer);
    // Stops at the first 429, at a request without an answer, or after 20 more tries, so a server
    // that never limits cannot hang the test.
    for (int i = 0; i < 20 && over && over->status != 429; ++i)
        over = http->Get(consultas, bearer);
    a.add("GET", consultas, over);
    // After five wrong passwords the next request carries the right one, so its answer shows the
    // lock and not a wrong login.
    for (int i = 0; i < 5; ++i)
        http->Post(consultas, basic(codeB, "0"), body(cpfP), json);
    a.add("POST", consultas, http->Post(consultas, basic(codeB, passwordB), body(cpfP), json));
    // The second call repeats the first with a token whose session has already ended.
    a.add("DELETE", "/api/v1/sessoes", http->Delete("/api/v1/sessoes", bearer));
    a.add("DELETE", "/api/v1/sessoes", http->Delete("/api/v1/sessoes", bearer));

    std::string out;
    const std::string samples = a.write(home.home() + "/answers.json");
    EXPECT_EQ(run("/usr/bin/python3 " + sourceFile("tests/server/openapi_check.py") + " " +
                      sourceFile("docs/api/openapi.yaml") + " " + samples,
                  out),
              0)
        << out;
}

TEST_P(ServerTest, ThePublicCheckPageWorksByKeyboardInAHeadlessBrowser)
{
    nameTheDesk("BALCÃO CENTRAL");
    ASSERT_TRUE(start());
    auto made = consult(cpfP);
    ASSERT_TRUE(made);
    const std::string id = std::to_string(object(made)["consulta"].toInteger());
    auto pdf = http->Get("/api/v1/consultas/" + id + "/relatorio", basic(codeA, passwordA));
    ASSERT_TRUE(pdf);
    const std::string code = codeIn(pdfText(QByteArray::fromStdString(pdf->body)));
    // An empty code would vanish from the unquoted command line and shift the script's later
    // arguments.
    ASSERT_FALSE(code.empty());
    std::string out;
    // The single quotes keep the shell from expanding the asterisks and from splitting the desk's
    // name at its space.
    EXPECT_EQ(run("/usr/bin/python3 " + sourceFile("tests/server/verificar_browser.py") + " " +
                      server->address() + " " + code + " '***.456.789-**' 'BALCÃO CENTRAL'",
                  out),
              0)
        << out;
}

INSTANTIATE_TEST_SUITE_P(Server, ServerTest, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });

} // namespace
} // namespace caldrin::test
