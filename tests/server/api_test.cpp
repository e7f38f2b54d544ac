// caldrin-server driven through real HTTP on a free loopback port, on both engines: the
// consultation as the screen answers and logs it, the refusals, the login lock, the sessions and
// the rates, the idempotency key, the report and the public check of its code, HTTPS, the
// settings check, a stop under load, and the health check while the database fails. What the
// database holds is read straight from it.
#include "support/data/AdminRun.h"
#include "support/data/LogCounts.h"
#include "support/gui/PdfText.h"
#include "support/server/ServerFixture.h"

#include "controls/DBGrid.h"
#include "data/DocumentRules.h"
#include "storage/Connect.h"
#include "storage/HomeLock.h"

#include <QJsonArray>
#include <QPushButton>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <latch>
#include <map>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace caldrin::test {
namespace {

// Starts the server as a process of its own for each test, sends it requests and compares status,
// headers and body with literal answers, then looks in the database for what was logged. Most
// tests use the ServerTest fixture, which holds the sample clients, the database and an HTTP
// client; start must come before any request, and its argument adds lines to the settings.
// Stopping the server matters to several tests, because its closing record is written then. The
// last tests manage their own homes and processes, to take the database away or to compete for the
// home's lock.
std::vector<std::string> column(const QJsonObject &answer, int registry, const char *name)
{
    std::vector<std::string> out;
    // The index follows the order of the six labels checked in the first test: 0 is Cheques
    // Irregulares, 1 Cheques sem Fundo, 5 Tele Bloqueio. Values are turned into text, so a number
    // and a string with the same digits compare alike here.
    const QJsonArray records =
        answer["cadastros"].toArray()[registry].toObject()["registros"].toArray();
    for (const QJsonValue &r : records)
        out.push_back(r.toObject()[name].toVariant().toString().toStdString());
    return out;
}

TEST_P(ServerTest, ARegisteredCpfIsAnsweredUnderTheScreensRulesAndLoggedAsTheScreenLogsIt)
{
    ASSERT_TRUE(start());
    auto saude = http->Get("/saude");
    ASSERT_TRUE(saude);
    EXPECT_EQ(saude->status, 200);
    EXPECT_EQ(object(saude)["estado"].toString(), "ok");

    // Typed bare; answered with the party's name and the six grids' records in force.
    auto r = consult("12345678909");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const QJsonObject a = object(r);
    EXPECT_TRUE(a["cadastrado"].toBool());
    EXPECT_EQ(a["nome"].toString().toStdString(), nameP);
    EXPECT_EQ(a["tipo"].toString(), "CPF");
    EXPECT_EQ(a["documento"].toString().toStdString(), cpfP);
    QStringList labels;
    for (const QJsonValue &g : a["cadastros"].toArray())
        labels << g.toObject()["cadastro"].toString();
    EXPECT_EQ(labels.join(","), QString::fromUtf8("Cheques Irregulares,Cheques sem Fundo,"
                                                  "Falência/Concordata,Protestos,"
                                                  "Restrições Comerciais,Tele Bloqueio"));
    // Comparing the whole list also proves absence: the discontinued cheque 000102 would appear as
    // a second element.
    EXPECT_EQ(column(a, 0, "Cheque"), std::vector<std::string>{"000101"});
    EXPECT_EQ(column(a, 0, "Valor"), std::vector<std::string>{"1234.50"});
    EXPECT_EQ(column(a, 1, "Conta"), std::vector<std::string>{"1111-1"});
    EXPECT_EQ(column(a, 1, "Data_Debito"), std::vector<std::string>{"2024-05-17"});
    // Compared as a JSON value, so the quantity must be the number 2 and not the text "2", a
    // difference the column helper would hide.
    EXPECT_EQ(a["cadastros"].toArray()[1].toObject()["registros"].toArray()[0].toObject()["Qtd"],
              QJsonValue(2));
    // A registry with no record in force stays in the answer with an empty list, which keeps the
    // positions of the others fixed.
    EXPECT_EQ(column(a, 2, "Vara"), std::vector<std::string>{});
    EXPECT_EQ(column(a, 5, "Tipo"), std::vector<std::string>{"ROUBADO"});
    const QJsonArray csfColumns = a["cadastros"].toArray()[1].toObject()["colunas"].toArray();
    EXPECT_EQ(csfColumns[0].toObject()["titulo"].toString(), QString::fromUtf8("Dt. Débito"));
    EXPECT_EQ(csfColumns.size(), 7);
    const std::string id = std::to_string(a["consulta"].toInteger());
    // The number given to the client is the ID of the log row; the report and the repeated answers
    // refer to it.
    EXPECT_EQ(rows("tbl_Estatisticas02", {"ID"}), id);

    // The same consultation at the screen: the rows say the same but for the operator and the
    // moment.
    fake.nowValue = QDateTime::currentDateTime();
    consultOnTheScreen(codeA, passwordA, "12345678909");
    const std::vector<std::string> said02 = {"Data", "Empresa", "Consultado", "Doc", "Numero"};
    const std::vector<std::string> said03 = {"Data", "Codigo", "Empresa"};
    const std::string api02 = rows("tbl_Estatisticas02", said02);
    const std::string api03 = rows("tbl_Estatisticas03", said03);
    // Rows are joined by a bar. The first and last bar being the same one means there are no more
    // than two rows, and the text on either side can then be compared as the server's and the
    // screen's.
    ASSERT_EQ(api02.find('|'), api02.rfind('|')) << api02;
    EXPECT_EQ(api02.substr(0, api02.find('|')), api02.substr(api02.find('|') + 1));
    EXPECT_EQ(api03.substr(0, api03.find('|')), api03.substr(api03.find('|') + 1));
    EXPECT_EQ(rows("tbl_Estatisticas02", {"Usuario"}), "SERVIDOR|ADMIN");
    EXPECT_EQ(rows("tbl_Estatisticas03", {"Usuario"}), "SERVIDOR|ADMIN");
    // Both in the engine's per-day counts, each under its operator.
    expectCountedAsLogged(home);
    EXPECT_NE(api02.find("/LOJA ALFA LTDA/" + nameP + "/CPF/" + cpfP), std::string::npos);
    EXPECT_NE(api03.find("/123456/LOJA ALFA LTDA"), std::string::npos);

    // An unregistered CPF and CNPJ: "Nada consta", nothing logged; an alphanumeric CNPJ in small
    // letters is the registered company.
    r = consult(cpfFree);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_FALSE(object(r)["cadastrado"].toBool());
    EXPECT_EQ(object(r)["mensagem"].toString(), "Nada consta para este CPF consultado!!!");
    r = consult("11.222.333/0001-81");
    ASSERT_TRUE(r);
    EXPECT_EQ(object(r)["mensagem"].toString(), "Nada consta para este CGC/CNPJ consultado!!!");
    // Still the two rows of the registered CPF, one from the server and one from the screen: the
    // two unregistered numbers added none.
    EXPECT_EQ(count("tbl_Estatisticas02"), "2");
    std::string lower = alphanumericCnpj();
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r = consult(lower);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(object(r)["tipo"].toString(), "CNPJ");
    EXPECT_EQ(object(r)["nome"].toString().toStdString(), nameC);
    EXPECT_EQ(column(object(r), 4, "Empr_Negat"), std::vector<std::string>{"EMPRESA NEGATIVADORA"});
    EXPECT_EQ(rows("tbl_Estatisticas02", {"Doc", "Numero"}).substr(api02.size() * 0),
              "CPF/" + cpfP + "|CPF/" + cpfP + "|CGC/" + alphanumericCnpj());

    // The service's count of consultations is its closing record, written on stopping.
    EXPECT_EQ(server->stop(), 0) << server->errors();
    // Two for SERVIDOR: the CPF and the alphanumeric CNPJ. The screen's consultation belongs to
    // ADMIN, and the two answers of "Nada consta" are not counted.
    EXPECT_EQ(
        home.scalar("SELECT \"Qtd\" FROM \"tbl_Estatisticas\" WHERE \"Usuario\" = 'SERVIDOR'"), "2")
        << server->errors();
}

// One request and the refusal it must get; an empty key means that the Idempotency-Key header is
// not sent.
struct Refusal
{
    const char *name;
    std::string contentType, body, key;
    int status;
    std::string erro;
};

TEST_P(ServerTest, RefusalsAreInPortugueseLogNothingAndLeakNoEngineText)
{
    ASSERT_TRUE(start());
    const std::string cpfBad = documents::invalidMessage(documents::Kind::Cpf);
    // Each case has a single thing wrong, so the status tells which check answered. The oversized
    // body carries 20 x 1024 = 20480 digits against a limit of 16384 bytes, and the document given
    // as a number is refused although its digits are a valid CPF.
    const std::vector<Refusal> cases = {
        {"wrong check digits", json, body("123.456.789-00"), "", 422, cpfBad},
        {"CNPJ check digits", json, body("12.345.678/0001-00"), "", 422,
         documents::invalidMessage(documents::Kind::Cnpj)},
        {"SQL-looking document", json, body("123'; DROP TABLE tbl_CSF; --"), "", 422,
         documents::invalidMessage(documents::Kind::Cnpj)},
        {"quote in a valid number", json, body("123.456.789-09'"), "", 422, cpfBad},
        {"malformed JSON", json, "{\"documento\": ", "", 400, "Corpo JSON inválido."},
        {"JSON not an object", json, "[\"12345678909\"]", "", 400, "Corpo JSON inválido."},
        {"wrong content type", "text/plain", body(cpfP), "", 415,
         "O corpo deve ser JSON (Content-Type: application/json)."},
        {"no document", json, "{}", "", 422,
         "Informe o \"documento\": o CPF ou o CNPJ consultado."},
        {"document as a number", json, "{\"documento\": 12345678909}", "", 422,
         "Informe o \"documento\": o CPF ou o CNPJ consultado."},
        {"oversized body", json, body(std::string(20 * 1024, '1')), "", 413,
         "O corpo do pedido passa de 16 KiB."},
        {"key with a blank", json, body(cpfP), "a b", 400,
         "Idempotency-Key: até 100 caracteres ASCII visíveis, sem espaços."},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers h = basic(codeA, passwordA);
        if (!c.key.empty())
            h.emplace("Idempotency-Key", c.key);
        auto r = http->Post("/api/v1/consultas", h, c.body, c.contentType);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        EXPECT_EQ(erro(r), c.erro) << r->body;
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
        // Words an engine or library message would carry; their absence shows that the text sent
        // is the server's own.
        for (const char *leak : {"SQL", "sqlite", "syntax", "ERROR", "exception", "what()"})
            EXPECT_EQ(r->body.find(leak), std::string::npos) << leak;
    }
    auto unknown = http->Get("/api/v1/nada");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(erro(unknown), "Endereço não encontrado.");
    // An address that is no page, asked by a browser: a page, in the desk's look.
    auto noPage = http->Get("/nada-aqui");
    ASSERT_TRUE(noPage);
    EXPECT_EQ(noPage->status, 404);
    expectDeskPage(noPage, "Página não encontrada", "CALDRIN");
    EXPECT_NE(noPage->body.find("Endereço não encontrado."), std::string::npos);
    // The two sample records are still there, so the document holding a DROP TABLE was treated as
    // plain text. The two counts below show that no refusal reached the consultation log.
    EXPECT_EQ(count("tbl_CSF"), "2");
    EXPECT_EQ(count("tbl_Estatisticas02"), "0");
    EXPECT_EQ(count("tbl_Estatisticas03"), "0");
}

TEST_P(ServerTest, WrongCodeOrPasswordAlikeFiveFailuresLockTheCodeSessionsAndRates)
{
    // The limit of four is for the second half of the test; the failed logins before it must not
    // use any of it up.
    ASSERT_TRUE(start("consultas_por_minuto = 4\n"));
    auto wrongCode = consult(cpfP, "999999", passwordA);
    auto wrongPassword = consult(cpfP, codeA, "000000");
    auto none = http->Post("/api/v1/consultas", body(cpfP), json);
    // A wrong code, a wrong password and no credentials at all must give identical bodies, so that
    // the answer does not tell whether a code exists.
    for (const auto *r : {&wrongCode, &wrongPassword, &none}) {
        ASSERT_TRUE(*r);
        EXPECT_EQ((*r)->status, 401);
        EXPECT_EQ((*r)->body, wrongCode->body);
        EXPECT_EQ((*r)->get_header_value("WWW-Authenticate"),
                  "Basic realm=\"CALDRIN\", charset=\"UTF-8\"");
    }
    EXPECT_EQ(erro(wrongCode), "Senha e código informados não conferem!!!");

    // Five failures of one code lock it, the right password included, for 15 minutes.
    for (int i = 0; i < 4; ++i) {
        auto r = consult(cpfP, codeB, "00000" + std::to_string(i));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 401);
    }
    // The fifth wrong password is itself answered with 429, not 401, and the right password sent
    // next gets the same. Four failures in the loop plus this one make five.
    auto locking = consult(cpfP, codeB, "000009");
    auto locked = consult(cpfP, codeB, passwordB);
    for (const auto *r : {&locking, &locked}) {
        ASSERT_TRUE(*r);
        EXPECT_EQ((*r)->status, 429);
        const int retry = std::atoi((*r)->get_header_value("Retry-After").c_str());
        // The wait is given in seconds: more than 840 and at most 900, which leaves a minute for a
        // slow run.
        EXPECT_GT(retry, 14 * 60);
        EXPECT_LE(retry, 15 * 60);
        EXPECT_EQ(erro(*r),
                  "Código bloqueado por excesso de tentativas. Tente novamente mais tarde.");
    }
    EXPECT_EQ(count("tbl_Estatisticas02"), "0");
    std::ifstream logFile(home.home() + "/Logs/caldrin-server.log");
    std::stringstream log;
    log << logFile.rdbuf();
    EXPECT_NE(log.str().find("Código de consulta 222222 bloqueado"), std::string::npos)
        << log.str();
    // The log names the locked code but must hold neither the passwords tried nor the document
    // consulted.
    for (const std::string &secret : {passwordB, std::string("000009"), passwordA, cpfP})
        EXPECT_EQ(log.str().find(secret), std::string::npos) << secret;

    // A session token instead of the password; the other client is not locked.
    auto opened =
        http->Post("/api/v1/sessoes",
                   "{\"codigo\": \"" + codeA + "\", \"senha\": \"" + passwordA + "\"}", json);
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->status, 201) << opened->body;
    const std::string token = object(opened)["token"].toString().toStdString();
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(object(opened)["expira_apos_segundos"].toInt(), 900);
    const httplib::Headers bearer = {{"Authorization", "Bearer " + token}};
    // First of the four requests allowed in the minute. The two listings in the loop and the one
    // after it are the second to fourth, so the next is refused; opening a session and failing a
    // login do not count.
    auto viaToken = http->Post("/api/v1/consultas", bearer, body(cpfP), json);
    ASSERT_TRUE(viaToken);
    EXPECT_EQ(viaToken->status, 200);
    auto badJsonLogin =
        http->Post("/api/v1/sessoes", "{\"codigo\": \"123456\", \"senha\": \"1\"}", json);
    ASSERT_TRUE(badJsonLogin);
    EXPECT_EQ(badJsonLogin->status, 401);
    EXPECT_EQ(badJsonLogin->body, wrongCode->body);

    // Four a minute for this client: the fourth request of the minute passes, the fifth not.
    for (int i = 0; i < 2; ++i) {
        auto r = http->Get("/api/v1/consultas", bearer);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << i;
    }
    auto list = http->Get("/api/v1/consultas", bearer);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    // One consultation listed: the one made with the token, since the earlier attempts were
    // refused before anything was logged.
    EXPECT_EQ(object(list)["consultas"].toArray().size(), 1);
    auto over = http->Get("/api/v1/consultas", bearer);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 429);
    EXPECT_GE(std::atoi(over->get_header_value("Retry-After").c_str()), 1);
    EXPECT_EQ(erro(over), "Limite de consultas por minuto excedido. Tente novamente em instantes.");

    // Ending the session ends the token.
    auto closed = http->Delete("/api/v1/sessoes", bearer);
    // Ending the session works although the rate is used up, and the listing that follows gets 401
    // and not 429.
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->status, 204);
    auto after = http->Get("/api/v1/consultas", bearer);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 401);
    EXPECT_EQ(erro(after), "Sessão inválida ou expirada. Entre de novo.");
}

TEST_P(ServerTest, TheRateOfOneAddressIsLimitedWithAPageForBrowsersAndJsonForTheApi)
{
    nameTheDesk("BALCÃO CENTRAL");
    // The limit on code checks is set far above the eight requests sent, so the limit per address
    // is the one that acts.
    ASSERT_TRUE(start("pedidos_por_minuto = 5\nverificacoes_por_minuto = 100\n"));
    int answered = 0, lastStatus = 0;
    std::string retryAfter;
    for (int i = 0; i < 8; ++i) {
        auto r = http->Get("/verificar/ABCD-EFGH-JKLM-NPQR-STUV", {{"Accept", json}});
        ASSERT_TRUE(r);
        // Adds one for each 200. A code that matches nothing is still answered with 200, so five
        // of the eight count and the last status is 429.
        answered += r->status == 200;
        lastStatus = r->status;
        retryAfter = r->get_header_value("Retry-After");
    }
    EXPECT_EQ(answered, 5);
    EXPECT_EQ(lastStatus, 429);
    EXPECT_GE(std::atoi(retryAfter.c_str()), 1);

    // Over the rate, a browser gets a page in the desk's look; the API and a client asking for
    // JSON get JSON.
    struct Ask
    {
        const char *path;
        bool page;
        httplib::Headers headers;
    };
    // The path decides first: under /api the refusal is JSON even if HTML is asked for. Elsewhere
    // it is a page unless the client asks for JSON, also when the test names no Accept header. All
    // six come from the address already over its limit.
    for (const Ask &a :
         {Ask{"/entrar", true, {{"Accept", "text/html,*/*"}}}, Ask{"/", true, {}},
          Ask{"/verificar?codigo=ABCD", true, {}}, Ask{"/minhas-consultas", true, {}},
          Ask{"/verificar/ABCD", false, {{"Accept", json}}},
          Ask{"/api/v1/consultas", false, {{"Accept", "text/html"}}}}) {
        SCOPED_TRACE(a.path);
        auto r = http->Get(a.path, a.headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 429);
        EXPECT_GE(std::atoi(r->get_header_value("Retry-After").c_str()), 1);
        if (a.page) {
            // The page repeats the wait of the Retry-After header in its text, so the two must be
            // the same number of seconds.
            expectDeskPage(r, "Muitos pedidos", "BALCÃO CENTRAL");
            EXPECT_NE(
                r->body.find("Muitos pedidos deste endereço em pouco tempo. Tente de novo em " +
                             r->get_header_value("Retry-After") + " segundo"),
                std::string::npos)
                << r->body;
        } else {
            EXPECT_EQ(erro(r), "Muitos pedidos. Tente novamente em instantes.");
        }
    }
    // Neither the health check nor the pages' style sheet is counted: the refusal keeps its look.
    auto saude = http->Get("/saude");
    ASSERT_TRUE(saude);
    EXPECT_EQ(saude->status, 200);
    auto style = http->Get("/static/caldrin.css");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->status, 200);
    EXPECT_EQ(style->get_header_value("Content-Type"), "text/css; charset=utf-8");
}

TEST_P(ServerTest, BehindTheTrustedProxyTheRateCountsTheAddressTheProxyForwards)
{
    // The statuses of three requests from each forwarded address in turn, the limit being two.
    const auto statuses = [&](const std::vector<std::string> &forwarded) {
        std::string out;
        for (const std::string &f : forwarded)
            for (int i = 0; i < 3; ++i) {
                // JSON is asked for so that the refusals are short; the header naming the
                // forwarded address is left out when the entry is empty.
                httplib::Headers h{{"Accept", json}};
                if (!f.empty())
                    h.emplace("X-Forwarded-For", f);
                auto r = http->Get("/verificar/ABCD-EFGH-JKLM-NPQR-STUV", h);
                // A blank separates the statuses of one address and a bar ends its group, so a new
                // address under the limit of two reads "200 200 429|".
                out += r ? std::to_string(r->status) + (i < 2 ? " " : "|") : "none|";
            }
        return out;
    };
    const std::string limits = "pedidos_por_minuto = 2\nverificacoes_por_minuto = 100\n";
    ASSERT_TRUE(start(limits + "proxy_confiavel = 127.0.0.1\n"));
    // Each forwarded address has its own count; the entries before the last one are the
    // client's to write and change nothing; without the header the proxy itself is counted.
    EXPECT_EQ(statuses({"203.0.113.5", "198.51.100.7, 203.0.113.6", "198.51.100.8,203.0.113.6", "",
                        "203.0.113.5"}),
              "200 200 429|200 200 429|429 429 429|200 200 429|429 429 429|");
    // Not named as trusted, the header is the client's word and counts for nothing.
    ASSERT_EQ(server->stop(), 0);
    ASSERT_TRUE(start(limits));
    // Both groups now share the count of the connecting address: the first uses up the two
    // requests and the second is refused from its start.
    EXPECT_EQ(statuses({"203.0.113.5", "203.0.113.6"}), "200 200 429|429 429 429|");
}

TEST_P(ServerTest, ARepeatWithTheSameIdempotencyKeyAnswersTheSameConsultation)
{
    ASSERT_TRUE(start());
    auto first = consult(cpfP, codeA, passwordA, "pedido-1");
    // The same CPF typed bare where the first request had it masked: a repetition is recognised by
    // the number, not by how it was written.
    auto again = consult("12345678909", codeA, passwordA, "pedido-1");
    ASSERT_TRUE(first);
    ASSERT_TRUE(again);
    ASSERT_EQ(first->status, 200);
    ASSERT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(object(again)["consulta"], object(first)["consulta"]);
    // The answer keeps the time of the first consultation, so a client that retries sees the
    // moment that was logged.
    EXPECT_EQ(object(again)["data_hora"], object(first)["data_hora"]);
    EXPECT_FALSE(object(first)["repetida"].toBool());
    EXPECT_TRUE(object(again)["repetida"].toBool());
    EXPECT_EQ(column(object(again), 0, "Cheque"), std::vector<std::string>{"000101"});
    EXPECT_EQ(count("tbl_Estatisticas02"), "1");
    EXPECT_EQ(count("tbl_Estatisticas03"), "1");

    // The key of another client is its own; with another document it is refused.
    auto other = consult(cpfP, codeB, passwordB, "pedido-1");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    EXPECT_NE(object(other)["consulta"], object(first)["consulta"]);
    auto reused = consult(alphanumericCnpj(), codeA, passwordA, "pedido-1");
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->status, 422);
    EXPECT_EQ(erro(reused), "A chave de idempotência já foi usada com outro documento.");
    EXPECT_EQ(count("tbl_Estatisticas02"), "2");

    // Six retries at once with a new key: one consultation logged.
    auto session = http->Post("/api/v1/sessoes", basic(codeA, passwordA), "", json);
    ASSERT_TRUE(session);
    const std::string token = object(session)["token"].toString().toStdString();
    std::vector<std::thread> retries;
    // One place per thread, sized before they start, so each writes its own element and no lock is
    // needed. A request that fails leaves its place empty.
    std::vector<std::string> ids(6);
    for (std::size_t i = 0; i < ids.size(); ++i)
        retries.emplace_back([&, i] {
            auto c = server->client();
            auto r =
                c->Post("/api/v1/consultas",
                        {{"Authorization", "Bearer " + token}, {"Idempotency-Key", "pedido-2"}},
                        body(cpfP), json);
            if (r && r->status == 200)
                ids[i] = std::to_string(object(r)["consulta"].toInteger());
        });
    for (std::thread &t : retries)
        t.join();
    for (const std::string &id : ids)
        EXPECT_EQ(id, ids[0]);
    // Without this, six failed requests would pass the comparison above as six equal empty texts.
    EXPECT_FALSE(ids[0].empty());
    EXPECT_EQ(count("tbl_Estatisticas02"), "3");
    EXPECT_EQ(count("tbl_Estatisticas03"), "3");
    // Three consultations: pedido-1 of the first client, pedido-1 of the second, and pedido-2. The
    // refused reuse and the repetitions add none.
    EXPECT_EQ(count("tbl_Consultas_Servidor"), "3");
}

TEST_P(ServerTest, AKeyNamesItsConsultationForADayAndAfterThatANewOne)
{
    ASSERT_TRUE(start());
    // Sends the same request each time and returns the consultation's number with whether it was a
    // repetition, so each step below compares both at once.
    const auto answer = [&] {
        auto r = consult(cpfP, codeA, passwordA, "pedido-antigo");
        EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "sem resposta");
        return std::pair{object(r)["consulta"].toInteger(), object(r)["repetida"].toBool()};
    };
    const auto [first, firstRepeated] = answer();
    EXPECT_FALSE(firstRepeated);
    // The first consultation made hours ago, as the database holds its time.
    const auto madeHoursAgo = [&](int hours) {
        // Moves the stored time back instead of waiting. The row is chosen by its consultation
        // number, and the format is the one the column is written in, so that the server can still
        // read it.
        home.exec("UPDATE \"tbl_Consultas_Servidor\" SET \"Data\" = '" +
                  QDateTime::currentDateTime()
                      .addSecs(-hours * 3600)
                      .toString("yyyy-MM-dd HH:mm:ss")
                      .toStdString() +
                  "' WHERE \"Estatistica\" = " + std::to_string(first));
    };
    // One hour short of a day: the key still gives the first consultation, and nothing new is
    // logged.
    madeHoursAgo(23);
    EXPECT_EQ(answer(), std::pair(first, true));
    EXPECT_EQ(count("tbl_Estatisticas02"), "1");

    // One hour past the day: the same request is now a new consultation with its own log rows.
    madeHoursAgo(25);
    const auto [second, secondRepeated] = answer();
    EXPECT_NE(second, first);
    EXPECT_FALSE(secondRepeated);
    // The old row gave its key up to the new one, which the key names from now on.
    EXPECT_EQ(rows("tbl_Consultas_Servidor", {"Estatistica", "Chave"}),
              std::to_string(first) + "/|" + std::to_string(second) + "/pedido-antigo");
    EXPECT_EQ(answer(), std::pair(second, true));
    EXPECT_EQ(count("tbl_Estatisticas02"), "2");
    EXPECT_EQ(count("tbl_Estatisticas03"), "2");
}

/// Two servers on one PostgreSQL database, as behind a proxy: the fixture's, and one over a home
/// of its own whose connection setting names the same database.
class TwoServersTest : public ServerTest
{
};

TEST_P(TwoServersTest, OneKeySentToBothAtOnceIsLoggedOnceAndBothAnswerTheSameConsultation)
{
    ASSERT_TRUE(start());
    TempDir otherHome;
    fs::create_directories(otherHome.path() / "BD");
    // The stream is a temporary, closed at the end of this statement, so the setting is on disk
    // before the second server reads it.
    std::ofstream(connectionSettingPath(otherHome.path().string())) << home.conninfo() << "\n";
    ServerProcess other(otherHome.path().string());
    ASSERT_TRUE(other.running()) << other.errors();
    const ServerProcess *servers[] = {server.get(), &other};
    std::string tokens[2];
    for (int s = 0; s < 2; ++s) {
        // One session opened on each server, and each thread uses the token of the server it talks
        // to.
        auto session =
            servers[s]->client()->Post("/api/v1/sessoes", basic(codeA, passwordA), "", json);
        ASSERT_TRUE(session && session->status == 201) << (session ? session->body : "");
        tokens[s] = object(session)["token"].toString().toStdString();
    }
    // A key that named a consultation two days ago: both servers take it off that row at once.
    ASSERT_EQ(consult(cpfP, codeA, passwordA, "vencida")->status, 200);
    // Applies to every row, which here is the one just logged, so the key "vencida" is long past
    // its day when both servers receive it.
    home.exec("UPDATE \"tbl_Consultas_Servidor\" SET \"Data\" = '2026-01-01 10:00:00'");

    std::vector<std::string> keys = {"vencida"};
    for (int round = 1; round <= 8; ++round)
        keys.push_back("corrida-" + std::to_string(round));
    std::map<std::string, std::int64_t> answered;
    for (const std::string &key : keys) {
        SCOPED_TRACE(key);
        constexpr int requests = 4; // two on each server
        // Holds the four threads until each has its client and headers ready, so the requests
        // leave together and the servers really compete for the key.
        std::latch go(requests);
        // A failed request keeps number 0 and counts as a repetition, so it fails the comparison
        // of numbers instead of passing for the one new consultation.
        std::vector<std::pair<std::int64_t, bool>> answers(requests, {0, true});
        std::vector<std::thread> clients;
        for (int i = 0; i < requests; ++i)
            clients.emplace_back([&, i] {
                auto c = servers[i % 2]->client();
                const httplib::Headers h = {{"Authorization", "Bearer " + tokens[i % 2]},
                                            {"Idempotency-Key", key}};
                go.arrive_and_wait();
                auto r = c->Post("/api/v1/consultas", h, body(cpfP), json);
                if (r && r->status == 200)
                    answers[i] = {object(r)["consulta"].toInteger(),
                                  object(r)["repetida"].toBool()};
            });
        for (std::thread &t : clients)
            t.join();
        EXPECT_NE(answers[0].first, 0);
        for (const auto &a : answers)
            EXPECT_EQ(a.first, answers[0].first);
        // Of the four answers exactly one made the consultation; the other three must say they
        // repeat it, whichever server they came from.
        EXPECT_EQ(
            std::count_if(answers.begin(), answers.end(), [](const auto &a) { return !a.second; }),
            1);
        answered[key] = answers[0].first;
    }
    // One log row each, and the key on the row of the consultation both servers answered.
    EXPECT_EQ(count("tbl_Estatisticas02"), std::to_string(keys.size() + 1));
    EXPECT_EQ(count("tbl_Estatisticas03"), std::to_string(keys.size() + 1));
    EXPECT_EQ(count("tbl_Consultas_Servidor"), std::to_string(keys.size() + 1));
    // The losers' counts of the day went back with their logs.
    expectCountedAsLogged(home);
    // The expired key must now stand on the new row alone: if the old one had kept it, the list
    // would hold two numbers.
    for (const std::string &key : keys)
        EXPECT_EQ(home.list("SELECT \"Estatistica\" FROM \"tbl_Consultas_Servidor\" WHERE "
                            "\"Chave\" = '" +
                            key + "'"),
                  std::to_string(answered[key]))
            << key;
    // Looks for log rows with no matching server row, which is what a request that lost the race
    // would leave if its transaction were kept in part.
    EXPECT_EQ(
        home.scalar("SELECT count(*) FROM \"tbl_Estatisticas02\" e WHERE NOT EXISTS (SELECT "
                    "1 FROM \"tbl_Consultas_Servidor\" s WHERE s.\"Estatistica\" = e.\"ID\")"),
        "0");
    EXPECT_EQ(other.stop(), 0);
}

TEST_P(ServerTest, TheReportIsTheClientsAndItsCodeChecksOnThePublicPage)
{
    // The setting ends in a slash on purpose; the address printed on the report must still have a
    // single one before "verificar".
    ASSERT_TRUE(start("endereco_publico = https://balcao.example.com.br/\n"));
    auto made = consult(cpfP);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 200);
    const std::string id = std::to_string(object(made)["consulta"].toInteger());
    const std::string path = "/api/v1/consultas/" + id + "/relatorio";

    // Only the client who made it fetches it; another one is told it does not exist.
    auto foreign = http->Get(path, basic(codeB, passwordB));
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 404);
    EXPECT_EQ(erro(foreign), "Consulta não encontrada.");
    auto missing = http->Get("/api/v1/consultas/999999/relatorio", basic(codeA, passwordA));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    auto anonymous = http->Get(path);
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 401);
    // None of the three refused requests made a report or logged a code.
    EXPECT_EQ(count("Tbl_Relatorios"), "0");

    auto pdf = http->Get(path, basic(codeA, passwordA));
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->status, 200) << pdf->body;
    EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
    const QString text = pdfText(QByteArray::fromStdString(pdf->body));
    for (const char *said : {"Relatório de Consulta", "JOSÉ DA SILVA", "123.456.789-09",
                             "LOJA ALFA LTDA", "SERVIDOR", "000101", "1111-1", "ROUBADO"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(said))) << said << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("000102")); // discontinued
    // Text taken from a PDF breaks where the page does, so runs of white space are reduced to one
    // blank before the search.
    EXPECT_TRUE(text.simplified().contains("Confira em https://balcao.example.com.br/verificar"))
        << text.toStdString();
    const std::string code = codeIn(text);
    ASSERT_FALSE(code.empty()) << text.toStdString();
    // The report row points back to the consultation through Estatistica and names SERVIDOR as its
    // operator, as the consultation log does.
    EXPECT_EQ(rows("Tbl_Relatorios", {"Tipo", "Estatistica", "Usuario", "Cliente", "Numero"}),
              "CONSULTA/" + id + "/SERVIDOR/" + nameA + "/" + cpfP);

    // The public check: the document, its date and client, the number masked, never the
    // consulted party's name.
    auto checked = http->Get("/verificar/" + code, {{"Accept", json}});
    ASSERT_TRUE(checked);
    ASSERT_EQ(checked->status, 200);
    const QJsonObject c = object(checked);
    // Turns the labelled lines into a map, so the order of the public answer does not matter and
    // an absent label can be tested by count.
    EXPECT_TRUE(c["confere"].toBool());
    std::map<std::string, std::string> lines;
    for (const QJsonValue &l : c["documento"].toArray())
        lines[l.toObject()["rotulo"].toString().toStdString()] =
            l.toObject()["valor"].toString().toStdString();
    // The three digits at the start and the two at the end are hidden, so 123.456.789-09 shows its
    // middle six.
    EXPECT_EQ(lines["CPF"], "***.456.789-**");
    EXPECT_EQ(lines["Cliente"], nameA);
    EXPECT_EQ(lines["Documento"].rfind("Relatório de Consulta nº ", 0), 0u);
    EXPECT_EQ(lines.count("Consultado"), 0u);
    EXPECT_EQ(checked->body.find("SILVA"), std::string::npos);
    // What the report stated, registry by registry, as the desk's screen answers it.
    EXPECT_EQ(lines["Cheques Irregulares"], "1 registro(s)");
    EXPECT_EQ(lines["Cheques Irregulares nº 1"], "R$ 1.234,50 · ITAU");
    EXPECT_EQ(lines["Cheques sem Fundo"], "1 registro(s)");
    EXPECT_EQ(lines["Cheques sem Fundo nº 1"], "17/05/2024");
    EXPECT_EQ(lines["Protestos"], "Nada consta");
    auto page = http->Get("/verificar?codigo=" + code);
    ASSERT_TRUE(page);
    expectDeskPage(page, "Verificar autenticidade", "CALDRIN");
    EXPECT_NE(page->body.find("Código confere"), std::string::npos);
    EXPECT_NE(page->body.find("***.456.789-**"), std::string::npos);
    EXPECT_EQ(page->body.find("SILVA"), std::string::npos);

    // caldrin-admin verify reads the same code the same way (it reads the SQLite file).
    if (GetParam() == TestEngine::Sqlite) {
        // The name ends in an underscore because a variable called admin would already hide the
        // function within its own initialiser.
        const Result admin_ = admin({"verify", code, "--home", home.home()});
        EXPECT_EQ(admin_.status, 0) << admin_.out << admin_.err;
        for (const auto &[label, value] : lines) {
            // The CPF is left out of the comparison because the map holds it in its masked form.
            if (label != "CPF") {
                EXPECT_NE(admin_.out.find(label + ": " + value), std::string::npos) << label << "\n"
                                                                                    << admin_.out;
            }
        }
    }

    // Forged codes, traversal and SQL in the address: "Código não confere", nothing else.
    std::string forged = code;
    // Replaced by another letter of the code's alphabet, so the code keeps its form and fails on
    // its content.
    forged[0] = forged[0] == 'A' ? 'B' : 'A';
    for (const std::string &bad :
         {forged, std::string("..%2F..%2F..%2Fetc%2Fpasswd"), std::string("../../etc/passwd"),
          std::string("%27%20OR%20%271%27%3D%271"), std::string(200, 'A')}) {
        SCOPED_TRACE(bad);
        auto r = http->Get("/verificar/" + bad);
        ASSERT_TRUE(r);
        // Depending on the slashes in it, an address may or may not reach the checking page. Both
        // outcomes are accepted: the page saying that the code does not match, or a 404.
        if (r->status == 200)
            EXPECT_NE(r->body.find("Código não confere"), std::string::npos) << r->body;
        else
            EXPECT_EQ(r->status, 404);
        EXPECT_EQ(r->body.find("root:"), std::string::npos);
        auto j = http->Get("/verificar/" + bad, {{"Accept", json}});
        ASSERT_TRUE(j);
        if (j->status == 200) {
            EXPECT_FALSE(object(j)["confere"].toBool());
            EXPECT_EQ(object(j)["mensagem"].toString(), QString::fromUtf8("Código não confere"));
        }
    }
    // Still the one report fetched by its client: checking codes, right or wrong, logs nothing.
    EXPECT_EQ(count("Tbl_Relatorios"), "1");
}

TEST_P(ServerTest, SettingsAreCheckedAndHttpsServesWithACertificate)
{
    struct Case
    {
        std::string settings;
        int status;
        std::string said;
    };
    // The first case has no settings and shows the defaults; each of the others has one line that
    // must be refused, with a message naming the setting or the rule it breaks.
    const std::vector<Case> cases = {
        {"", 0, "Configuração válida: http://127.0.0.1:8080"},
        {"endereco = 0.0.0.0\n", 1, "sem certificado o servidor só escuta em endereço local"},
        {"certificado = /nao/existe.pem\n", 1, "\"certificado\" e \"chave_privada\" vão juntos"},
        {"porta = oito\n", 1, "\"porta\" precisa ser um número inteiro"},
        {"porta = 70000\n", 1, "\"porta\" deve estar entre 0 e 65535"},
        {"senha = 1\n", 1, "chave desconhecida \"senha\""},
        {"endereco_publico = ftp://balcao\n", 1, "\"endereco_publico\" deve ser um endereço"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        // Opening the file this way empties it, so no case inherits the line of the one before.
        std::ofstream(home.home() + "/servidor.conf") << "# servidor\n" << c.settings;
        const ServerRun r = runServer({"--check", "--home", home.home()});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
    }

    ASSERT_TRUE(makeCertificate(home.home()));
    // The same listening address that was refused without a certificate is accepted once both
    // files are given.
    ASSERT_TRUE(start("endereco = 0.0.0.0\ncertificado = " + home.home() +
                      "/cert.pem\nchave_privada = " + home.home() + "/key.pem\n"));
    EXPECT_EQ(server->address().rfind("https://127.0.0.1:", 0), 0u) << server->address();
    httplib::Client verified(server->address());
    // The generated certificate is given as its own authority, so the client can keep verification
    // turned on.
    verified.set_ca_cert_path((home.home() + "/cert.pem").c_str());
    verified.enable_server_certificate_verification(true);
    auto saude = verified.Get("/saude");
    ASSERT_TRUE(saude) << httplib::to_string(saude.error());
    EXPECT_EQ(saude->status, 200);
    auto answered = verified.Post("/api/v1/consultas", basic(codeA, passwordA), body(cpfP), json);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
    // Plain HTTP on the same port gets no answer.
    httplib::Client plain("http://127.0.0.1:" + std::to_string(server->port()));
    plain.set_read_timeout(3);
    auto refused = plain.Get("/saude");
    // Either no reply or an error status will do; what must not happen is a 200 over an
    // unencrypted connection.
    EXPECT_TRUE(!refused || refused->status != 200);

    // A second server on the same address is refused, not let in to share the port.
    TempHome other(GetParam());
    // It has a home of its own, so the home's lock cannot be the cause and the refusal has to come
    // from the port. The first server listens on all addresses and this one on loopback alone,
    // which must still clash.
    const ServerRun second = runServer(
        {"--home", other.home(), "--listen", "127.0.0.1:" + std::to_string(server->port())});
    EXPECT_EQ(second.status, 1) << second.out << second.err;
    EXPECT_NE(second.err.find("porta em uso"), std::string::npos) << second.err;
    EXPECT_EQ(second.out.find("escutando"), std::string::npos) << second.out;
}

TEST_P(ServerTest, SigtermUnderLoadAnswersWhatItTookAndLeavesNoHalfWrittenLog)
{
    // Both limits are raised far beyond what six threads can send, so that no request is refused
    // for its rate.
    ASSERT_TRUE(start("consultas_por_minuto = 100000\npedidos_por_minuto = 100000\n"));
    auto session = http->Post("/api/v1/sessoes", basic(codeA, passwordA), "", json);
    ASSERT_TRUE(session);
    const std::string token = object(session)["token"].toString().toStdString();
    std::atomic<int> registered = 0, unregistered = 0, failed = 0;
    std::atomic<bool> stopping = false;
    std::vector<std::thread> load;
    for (int t = 0; t < 6; ++t)
        load.emplace_back([&, t] {
            auto c = server->client();
            // Once stopping is set, each thread goes on until its count is a multiple of 50, so
            // requests keep arriving while the server shuts down.
            for (int i = 0; !stopping || i % 50 != 0; ++i) {
                // Alternates the registered and the free CPF, with the threads out of step, so
                // both kinds are in progress at any moment of the stop.
                const bool party = (i + t) % 2 == 0;
                auto r = c->Post("/api/v1/consultas", {{"Authorization", "Bearer " + token}},
                                 body(party ? cpfP : cpfFree), json);
                if (!r) {
                    ++failed;
                    if (stopping)
                        return; // the server is gone: nothing more is answered
                    continue;
                }
                if (r->status != 200)
                    ++failed;
                else if (object(r)["cadastrado"].toBool())
                    ++registered;
                else
                    ++unregistered;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Set before the signal, so a thread whose connection then fails knows the server is going and
    // leaves the loop.
    stopping = true;
    EXPECT_EQ(server->stop(), 0) << server->errors();
    for (std::thread &t : load)
        t.join();
    // A lower bound for each kind: without it, a run that answered nothing would satisfy the equal
    // counts below.
    EXPECT_GT(registered.load(), 10);
    EXPECT_GT(unregistered.load(), 10);
    // Every answered consultation is logged whole, and nothing else is.
    const std::string answered = std::to_string(registered.load());
    EXPECT_EQ(count("tbl_Estatisticas02"), answered);
    EXPECT_EQ(count("tbl_Estatisticas03"), answered);
    EXPECT_EQ(count("tbl_Consultas_Servidor"), answered);
    // The closing record must include the consultations finished during the stop, so it has to be
    // written after the last of them.
    EXPECT_EQ(home.scalar("SELECT sum(\"Qtd\") FROM \"tbl_Estatisticas\""), answered);
    // Six sessions counting into the same day's row at once lose no count.
    EXPECT_EQ(home.scalar("SELECT sum(\"Qtd\") FROM \"tbl_Estatisticas03_Dia\" WHERE \"Usuario\" = "
                          "'SERVIDOR'"),
              answered);
    expectCountedAsLogged(home);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM \"tbl_Estatisticas02\" e WHERE NOT EXISTS "
                          "(SELECT 1 FROM \"tbl_Consultas_Servidor\" s WHERE s.\"Estatistica\" = "
                          "e.\"ID\")"),
              "0");
}

TEST_P(ServerTest, ASlowClientIsCutOffAndOthersAreServedMeanwhile)
{
    ASSERT_TRUE(start("tempo_limite_segundos = 1\n"));
    // Headers promising a body that never comes, then silence.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(server->port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    const std::string partial = "POST /api/v1/consultas HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{";
    ASSERT_EQ(send(s, partial.data(), partial.size(), 0), static_cast<ssize_t>(partial.size()));
    const auto sent = std::chrono::steady_clock::now();
    // Sent while the first connection is still waiting for its body, which shows that one stalled
    // client does not hold up another.
    auto other = consult(cpfP);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    // Limits the wait to ten seconds, so a server that does not give up fails the test instead of
    // hanging it.
    timeval wait{10, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // The server gives up on the body after its timeout: it answers and closes, or closes.
    char buf[512];
    const ssize_t n = recv(s, buf, sizeof buf, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    close(s);
    // recv gives -1 when the ten seconds run out, 0 when the server closed, and a positive count
    // when it answered first, in which case the status must be in the 400s.
    EXPECT_GE(n, 0) << "no answer and no close within 10 s";
    const std::string answer(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    EXPECT_TRUE(n == 0 || answer.rfind("HTTP/1.1 4", 0) == 0) << answer;
    // The limit is one second. The lower bound allows for the clock starting after the send, the
    // upper one for a busy machine.
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 4.0);
    EXPECT_EQ(count("tbl_Estatisticas02"), "1");
}

TEST_P(ServerTest, TheServersConsultationsShowOnTheThreeStatisticsScreens)
{
    ASSERT_TRUE(start());
    auto r = consult(cpfP);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    // The operator's screen shows the quantity from the closing record, so the server has to stop
    // before the screen opens.
    ASSERT_EQ(server->stop(), 0);
    // As the workstation finds the log: its objects opened afresh.
    dm->TbEstatistica03.close();
    const auto column = [](QWidget *s, const char *name) {
        // If the grid is not found the loop does not run and the text is empty, so the comparison
        // fails without a null pointer being used.
        auto *g = get<controls::DBGrid>(s, "DBGridEstatisticas");
        QStringList out;
        for (int row = 0; g && row < g->rowCountShown(); ++row)
            out << g->cellText(row, name);
        return out.join('|').toStdString();
    };
    QWidget *byOperator = shell::openScreen("Estatisticas");
    ASSERT_NE(byOperator, nullptr);
    QApplication::setActiveWindow(byOperator);
    ASSERT_TRUE(QTest::qWaitForWindowActive(byOperator));
    EXPECT_EQ(column(byOperator, "Usuario"), "SERVIDOR");
    EXPECT_EQ(column(byOperator, "Qtd"), "1");
    // Both screens are opened by a button on the first one, so it stays open until the loop ends.
    for (const auto &[button, screen] : {std::pair{"BdcConsCliente", "FrmEstatisticasCliente"},
                                         std::pair{"ConsCPFCGC", "FrmEstatisticasAcessi"}}) {
        SCOPED_TRACE(screen);
        QTest::mouseClick(get<QPushButton>(byOperator, button), Qt::LeftButton);
        QWidget *s = topLevel(screen);
        ASSERT_NE(s, nullptr);
        QApplication::setActiveWindow(s);
        ASSERT_TRUE(QTest::qWaitForWindowActive(s));
        EXPECT_EQ(column(s, "Usuario"), "SERVIDOR");
        EXPECT_EQ(column(s, "Empresa"), nameA);
        s->close();
    }
    byOperator->close();
}

/// The bytes of a file, and the file overwritten with as many zeros in place (the same file, as
/// the server holds it open), as a failing disk or a bad copy over it would leave it.
std::string zeroed(const std::string &path)
{
    // Reads the whole file before overwriting it; the returned bytes are the one copy the caller
    // can restore from.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Opening for reading and writing together keeps the file and its length. Opening for writing
    // alone would empty it first, which is a different failure from the one wanted.
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
        .write(std::string(bytes.size(), '\0').data(), std::streamsize(bytes.size()));
    return bytes;
}

void putBack(const std::string &path, const std::string &bytes)
{
    // Needs the file to exist still, since this mode does not create it. The bytes go into the
    // same file, so the server's open connections see them.
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

/// The database stops answering under a running server and comes back: the server's own
/// PostgreSQL stopped and started again, or the SQLite file made unreadable and then restored.
class HealthTest : public ::testing::TestWithParam<TestEngine>
{
};

TEST_P(HealthTest, TheHealthCheckSaysWhenTheDatabaseStopsAnsweringAndWhenItIsBack)
{
    // One of the two is filled, and which one it is decides every later branch: how the database
    // is stopped, how it comes back and whether the file is moved.
    std::unique_ptr<PrivateServer> pg;
    std::unique_ptr<TempHome> sqlite;
    TempDir folder;
    std::string home;
    if (GetParam() == TestEngine::Postgres) {
        // Skipped when no server is configured, unless the run requires one; it then goes on and
        // fails if PostgreSQL cannot be started.
        if (testServer().empty() && !testServerRequired())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
        pg = std::make_unique<PrivateServer>();
        pg->createDatabase(true);
        home = folder.path().string();
        fs::create_directories(folder.path() / "BD");
        std::ofstream(connectionSettingPath(home)) << pg->conninfo() << "\n";
    } else {
        sqlite = std::make_unique<TempHome>(TestEngine::Sqlite);
        home = sqlite->home();
    }
    ServerProcess server(home);
    ASSERT_TRUE(server.running()) << server.errors();
    const auto http = server.client();
    const auto health = [&](int status, const std::string &body) {
        const auto r = http->Get("/saude");
        // Being inside a lambda, this stops the lambda alone, so a missing answer is reported and
        // the test goes on.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, status);
        EXPECT_EQ(r->body, body);
    };
    health(200, R"({"estado":"ok"})");

    std::vector<std::pair<std::string, std::string>> kept;
    if (pg) {
        pg->stop();
    } else {
        // The main file, the write-ahead log and its shared index: the server could still answer
        // from the log if the main file alone were overwritten.
        for (const char *end : {"", "-wal", "-shm"})
            if (fs::exists(sqlite->dbPath() + end))
                kept.emplace_back(sqlite->dbPath() + end, zeroed(sqlite->dbPath() + end));
    }
    health(503, R"({"erro":"O banco de dados não responde."})");
    // The API says so in Portuguese too, never in the engine's words.
    const auto login = http->Post("/api/v1/consultas", basic(codeA, passwordA), body(cpfP), json);
    ASSERT_TRUE(login);
    // The database cannot be read, so the login can be neither accepted nor refused. It must be
    // 503, not the 401 that would blame the password.
    EXPECT_EQ(login->status, 503);
    EXPECT_EQ(erro(login), "O banco de dados não pôde atender o pedido. Tente novamente.");

    if (pg) {
        pg->start();
    } else {
        // The shared index is zeroed again rather than put back: the connections then read the
        // files anew, as after a restart.
        for (const auto &[path, bytes] : kept)
            if (path.ends_with("-shm"))
                zeroed(path);
            else
                putBack(path, bytes);
    }
    health(200, R"({"estado":"ok"})");
    const auto after = http->Post("/api/v1/consultas", basic(codeA, passwordA), body(cpfP), json);
    ASSERT_TRUE(after);
    // This database has no such client, so 401 is the expected answer: it shows that the tables
    // were read again, where the same request had given 503.
    EXPECT_EQ(after->status, 401) << after->body;

    // A SQLite file moved away by hand still answers through the connections that hold it, but
    // it is no longer the desk's database: the health check says so until it is back.
    if (sqlite) {
        // A rename in the same folder keeps the file itself, so the open connections go on working
        // while the path no longer leads to it.
        const std::string aside = sqlite->dbPath() + ".fora";
        fs::rename(sqlite->dbPath(), aside);
        health(503, R"({"erro":"O banco de dados não responde."})");
        fs::rename(aside, sqlite->dbPath());
        health(200, R"({"estado":"ok"})");
    }
    EXPECT_EQ(server.stop(), 0);
}

TEST(ServerHomeLock, TheServerHoldsTheHomeAsAWorkstationDoesSoARestoreWaitsForItsStop)
{
    TempHome home(TestEngine::Sqlite);
    TempDir tmp;
    const std::string copy = (tmp.path() / "copia.db").string();
    const Result backup =
        admin({"backup", "--home", home.home(), "--to", copy, "--sem-criptografia"});
    ASSERT_EQ(backup.status, 0) << backup.out << backup.err;
    // Added after the copy was made, so the restore can be seen as a change in the number of
    // banks.
    home.exec("INSERT INTO \"tblBancos\" (\"Banco\") VALUES ('DEPOIS DA COPIA')");
    const auto banks = [&] { return home.scalar("SELECT count(*) FROM \"tblBancos\""); };
    const std::string before = banks();
    {
        // The inner scope keeps the server's life apart from the restore that follows, which needs
        // the home released.
        ServerProcess server(home.home());
        ASSERT_TRUE(server.running()) << server.errors();
        const Result refused = admin({"restore", copy, "--home", home.home()});
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.err.find("Feche o programa em todas as estações antes de restaurar"),
                  std::string::npos)
            << refused.err;
        // The refused restore must leave the data as it was, and the server must still answer
        // afterwards.
        EXPECT_EQ(banks(), before);
        auto saude = server.client()->Get("/saude");
        ASSERT_TRUE(saude);
        EXPECT_EQ(saude->status, 200);
        EXPECT_EQ(server.stop(), 0);
    }
    const Result restored = admin({"restore", copy, "--home", home.home()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    // The bank added after the copy is gone, so the restore really replaced the data.
    EXPECT_NE(banks(), before);

    // While a restore holds the home alone, the server does not start over it.
    HomeLock restoring;
    // Takes the lock alone in the test's own process, as a restore does, and holds it until the
    // end of the test.
    ASSERT_EQ(restoring.tryLock(databasePath(home.home()), HomeLock::Mode::Exclusive),
              HomeLock::Result::Taken);
    // Port 0 lets the system choose a free one, so a port in use cannot be the reason the start is
    // refused.
    const ServerRun run = runServer({"--home", home.home(), "--listen", "127.0.0.1:0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("sendo restaurado ou atualizado pelo caldrin-admin"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("escutando"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Server, HealthTest, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });

// Every ServerTest body runs once per engine, with the engine's name at the end of the test name.
INSTANTIATE_TEST_SUITE_P(Server, ServerTest, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });

// Two servers cannot share an SQLite home: the server holds its lock.
INSTANTIATE_TEST_SUITE_P(Server, TwoServersTest, ::testing::Values(TestEngine::Postgres),
                         [](const auto &info) { return engineName(info.param); });

} // namespace
} // namespace caldrin::test
