// The clients' pages in a real browser, on both engines and with JavaScript on and off: the
// test makes a desk (its trade name and logo, two subscribers, a person and a company with
// records), starts caldrin-server on a free loopback port, runs browser_path.py in headless
// Chromium, and checks what the database holds afterwards: one statistics row per registered
// consultation (none for the unregistered, the invalid and the forged ones) and one logged
// report per download.
#include "data/Field.h"
#include "support/data/TempDatabase.h"
#include "support/server/ServerProcess.h"

#include "data/DocumentRules.h"
#include "data/Table.h"
#include "server/Service.h"
#include "server/web/ClientPages.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>

#include <unistd.h>

namespace caldrin::test {
namespace {

// Seeds a desk in a temporary home and drives the server's pages in two ways: through a browser
// script and by plain HTTP requests. The browser test writes a JSON case of what to type and
// expect, runs the script, then compares the facts it prints with the database. The HTTP tests use
// a Visitor that carries the cookie and form token from one response to the next request. Both
// fixtures build on DeskTest, whose constants serve the seed and the expectations alike; the
// server is started after seeding, on the same home. An unset environment variable reads as an
// empty string.
std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

// Takes the nine digits before the check digits and returns the whole number masked: 529982247
// gets 25 and becomes 529.982.247-25.
std::string cpfWithDigits(const std::string &base)
{
    return documents::masked(documents::Kind::Cpf,
                             base + documents::checkDigits(documents::Kind::Cpf, base));
}

// The base has twelve characters and may hold letters: 12ABC34501DE gets the check digits 35.
std::string cnpjWithDigits(const std::string &base)
{
    return documents::masked(documents::Kind::Cnpj,
                             base + documents::checkDigits(documents::Kind::Cnpj, base));
}

// Midnight of the day that many days back. The serial counts in days, so the subtraction crosses
// month and year ends without calendar arithmetic.
DateTime daysAgo(int days)
{
    DateTime d = DateTime::localNow();
    d.hour = d.minute = d.second = d.msec = 0;
    return DateTime::fromSerial(d.serial() - days);
}

/// One row appended through a table object, as the screens store it.
/// One row appended through a table object, as the screens store it; its first column (the
/// auto-number) back.
std::int64_t addRow(Database &db, const char *table, const std::map<std::string, Value> &values)
{
    Table t(db, "TbFixture", table);
    t.open();
    t.append();
    for (const auto &[column, value] : values)
        t.setValue(column, value);
    t.post();
    // Read after the post, from the table's first field, which must be the auto-number for the
    // result to serve as a key in other rows. A null gives 0.
    const Value id = t.value(t.fields().front().name());
    return id.isNull() ? 0 : id.asInteger();
}

Value text(const std::string &s)
{
    return Value::text(s);
}

/// Numbers as clients type them (masked, bare, small letters), right and with one character
/// changed, each with the desk's verdict: whether its check digits are right.
QJsonArray documentCases()
{
    // The fixed seed and the plain remainder in pick() give the same numbers in each run, so a
    // failure can be repeated.
    std::mt19937 random(2027);
    const std::string digits = "0123456789", alnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const auto pick = [&](const std::string &from, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += from[random() % from.size()];
        return s;
    };
    QJsonArray cases;
    // Records the text as typed beside the verdict on its bare form. The verdict comes from
    // documents::status, not from how the number was made, so a changed number that still fits
    // would count as valid.
    const auto add = [&](documents::Kind kind, const std::string &typed) {
        std::string bare;
        for (char c : typed)
            if (c != '.' && c != '-' && c != '/' && c != ' ')
                bare += char(std::toupper(static_cast<unsigned char>(c)));
        const bool valid = documents::status(kind, bare) == documents::Status::Valid;
        cases.append(QJsonArray{QString::fromStdString(typed), valid});
    };
    for (int i = 0; i < 40; ++i) {
        const bool cpf = i % 2 == 0;
        const auto kind = cpf ? documents::Kind::Cpf : documents::Kind::Cnpj;
        // Even rounds make a CPF; of the odd ones, i = 1, 5, 9 make a CNPJ of digits and i = 3, 7,
        // 11 one that may hold letters. Forty rounds give 20, 10 and 10 numbers, each added in
        // four forms.
        const std::string base = cpf ? pick(digits, 9) : pick(i % 4 == 1 ? digits : alnum, 12);
        const std::string right = base + documents::checkDigits(kind, base);
        std::string lower = right;
        for (char &ch : lower)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        add(kind, right);
        add(kind, documents::masked(kind, right));
        add(kind, lower);
        std::string changed = right;
        const std::size_t at = random() % changed.size();
        // The new character always differs and stays a digit or a capital letter: 9 becomes 0, Z
        // becomes A, and others move up one, as 4 to 5 or B to C. A CPF therefore keeps to digits.
        changed[at] = changed[at] == '9' ? '0' : char(changed[at] == 'Z' ? 'A' : changed[at] + 1);
        add(kind, changed);
    }
    // One repeated digit satisfies the check-digit arithmetic in both numbers, a case the random
    // picks would hardly produce. The verdict is still left to documents::status.
    add(documents::Kind::Cpf, "111.111.111-11");
    add(documents::Kind::Cnpj, "00000000000000");
    return cases;
}

// status is what std::system returned, so 0 means success but another value is not the plain exit
// code. It is -1 until the script has run.
struct ScriptRun
{
    int status = -1;
    std::string out, err;
};

// The two streams go to separate files because the caller parses standard output as JSON, and a
// warning mixed into it would spoil that. std::system waits for the script, so both files are
// complete when read.
ScriptRun runScript(const std::string &script, const std::string &caseFile, const std::string &dir)
{
    const std::string out = dir + "/browser.out", err = dir + "/browser.err";
    const std::string command =
        "/usr/bin/python3 '" + script + "' '" + caseFile + "' >'" + out + "' 2>'" + err + "'";
    ScriptRun r;
    r.status = std::system(command.c_str());
    std::ifstream o(out), e(err);
    r.out.assign(std::istreambuf_iterator<char>(o), {});
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    return r;
}

struct Param
{
    TestEngine engine;
    bool javascript;
};

// GoogleTest finds this by the parameter's namespace and uses it in messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const Param &p, std::ostream *os)
{
    *os << engineName(p.engine) << (p.javascript ? " com JavaScript" : " sem JavaScript");
}

// GoogleTest allows no spaces in a test name, so this joins with underscores where PrintTo uses
// spaces. The names must also differ for each parameter.
std::string paramName(const ::testing::TestParamInfo<Param> &info)
{
    return engineName(info.param.engine) +
           (info.param.javascript ? "_ComJavaScript" : "_SemJavaScript");
}

/// A desk with its trade name and logo, the subscriber who consults (and one whose code the
/// tests lock), a person with an irregular cheque and a company with an alphanumeric CNPJ and a
/// commercial restriction.
class DeskTest : public ::testing::Test
{
protected:
    explicit DeskTest(TestEngine engine) : home(engine) {}

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so nothing is seeded and the test body does not
        // run.
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server";
        seed();
    }

    // Subscribers and consulted parties are rows of the same table: the first two have User and
    // Senha, the other two a CPF or CGC and a registration date.
    void seed()
    {
        auto db = home.connect();
        QImage logo(96, 48, QImage::Format_RGB32);
        logo.fill(QColor(11, 61, 117));
        for (int x = 8; x < 88; ++x)
            for (int y = 20; y < 28; ++y)
                logo.setPixelColor(x, y, QColor(251, 191, 36));
        // The buffer writes into bmp, which then holds a whole BMP file as the bytes for the Logo
        // column.
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "BMP");
        addRow(*db, "Tbl_Empresa",
               {{"Nome_Fantasia", text(tradeName)},
                {"Razao_Social", text("NORVESSA INFORMAÇÕES CADASTRAIS LTDA")},
                {"Logo", Value::bytes(Value::Bytes(bmp.begin(), bmp.end()))}});
        addRow(*db, "Tbl_Clientes",
               {{"Razao_Social", text(clientName)},
                {"PF_PJ", text("PESSOA JURÍDICA")},
                {"User", text(code)},
                {"Senha", text(password)}});
        addRow(*db, "Tbl_Clientes",
               {{"Razao_Social", text("MERCADINHO BETA LTDA")},
                {"PF_PJ", text("PESSOA JURÍDICA")},
                {"User", text(lockedCode)},
                {"Senha", text(lockedPassword)}});
        const DateTime registered = daysAgo(400);
        // The returned id ties the cheque below to this person through Codigo_Cliente; the
        // company's id does the same for the restriction.
        const std::int64_t person = addRow(*db, "Tbl_Clientes",
                                           {{"Razao_Social", text(personName)},
                                            {"PF_PJ", text("PESSOA FÍSICA")},
                                            {"CPF", text(cpf)},
                                            {"Data_Cad", Value::dateTime(registered)}});
        const std::int64_t company = addRow(*db, "Tbl_Clientes",
                                            {{"Razao_Social", text(companyName)},
                                             {"PF_PJ", text("PESSOA JURÍDICA")},
                                             {"CGC", text(cnpj)},
                                             {"Data_Cad", Value::dateTime(registered)}});
        // Valor is given in ten-thousandths: 12345600 is the 1.234,56 that the browser test
        // expects.
        addRow(*db, "tbl_Cheques_Irregulares",
               {{"Codigo_Cliente", Value::integer(person)},
                {"CPF", text(cpf)},
                {"DtCad", Value::dateTime(registered)},
                {"Usuario", text("ADMIN")},
                {"Data", Value::dateTime(chequeDay)},
                {"Banco", text("BANCO DO BRASIL S.A.")},
                {"Agencia", text("1234-5")},
                {"Conta", text("98765-4")},
                {"Cheque", text("000123")},
                {"Alinea", text("12 - SEM FUNDOS NA REAPRESENTAÇÃO")},
                {"Valor", Value::currency(12345600)},
                {"Cidade", text("CAMPINAS/SP")}});
        addRow(*db, "tbl_Restricoes",
               {{"Codigo_Cliente", Value::integer(company)},
                {"CGC", text(cnpj)},
                {"DtCad", Value::dateTime(registered)},
                {"Usuario", text("ADMIN")},
                {"Data_Debito", Value::dateTime(daysAgo(60))},
                {"Data_Inclusao", Value::dateTime(daysAgo(50))},
                {"Empr_Negat", text("LOJA X MATERIAIS")},
                {"Codigo_Empr", text("77")},
                {"Fone", text("(19) 3232-1000")}});
    }

    // Day first, with leading zeros, as in 05/03/2027: ten characters and the closing null fit in
    // the 16.
    std::string dateText(const DateTime &d) const
    {
        char s[16];
        std::snprintf(s, sizeof s, "%02d/%02d/%04d", d.day, d.month, d.year);
        return s;
    }

    TempHome home;
    const std::string tradeName = "Balcão Norvessa";
    const std::string clientName = "LOJA ALFA LTDA", code = "246810", password = "135790";
    // A login of its own, so that locking it leaves the subscriber who consults free to go on.
    const std::string lockedCode = "112233", lockedPassword = "445566";
    const std::string personName = "JOÃO DA SILVA SAURO", companyName = "ALFA DIGITAL LTDA";
    // Kept masked, the form the seeded rows hold; tests that need the bare number strip it
    // themselves.
    const std::string cpf = cpfWithDigits("529982247");
    const std::string cnpj = cnpjWithDigits("12ABC34501DE");
    // Taken once per test object, so the seeded cheque and the date expected on the page agree
    // even if midnight passes during the run.
    const DateTime chequeDay = daysAgo(30);
};

class ClientPagesInBrowser : public DeskTest, public ::testing::WithParamInterface<Param>
{
protected:
    ClientPagesInBrowser() : DeskTest(GetParam().engine) {}

    void SetUp() override
    {
        // A missing tool fails the test instead of skipping it, and does so before the desk is
        // seeded.
        for (const char *tool : {"/usr/bin/chromium", "/usr/bin/chromedriver"})
            ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing (scripts/build installs it)";
        ASSERT_EQ(access(axe().c_str(), R_OK), 0) << axe() << " is missing (scripts/build)";
        DeskTest::SetUp();
    }

    // With CALDRIN_BUILD_DIR unset the path starts at /web-tools, and the check in SetUp reports
    // the file it looked for.
    std::string axe() const
    {
        return env("CALDRIN_BUILD_DIR") + "/web-tools/node_modules/axe-core/axe.min.js";
    }
};

TEST_P(ClientPagesInBrowser, WholePathFromEntrarToSair)
{
    ServerProcess server(home.home());
    ASSERT_TRUE(server.running()) << server.errors();

    // Its check digits are right but no seeded row has this number, so it tests the answer for an
    // unknown party and not the one for a mistyped number.
    const std::string unregistered = cpfWithDigits("987654321");
    std::string invalid = cpf;
    // Changing the last check digit is enough to make the number wrong: 529.982.247-25 becomes
    // 529.982.247-20.
    invalid.back() = invalid.back() == '0' ? '1' : '0';
    // The company's number is typed bare and in small letters, 12abc34501de35, and must still find
    // the row stored masked and in capitals.
    std::string lowerCnpj = documents::bare(documents::Kind::Cnpj, cnpj);
    for (char &c : lowerCnpj)
        c = char(std::tolower(static_cast<unsigned char>(c)));

    QJsonObject c;
    const auto q = [](const std::string &s) { return QString::fromStdString(s); };
    c["base"] = q(server.address());
    c["javascript"] = GetParam().javascript;
    c["axe"] = q(axe());
    c["cookie"] = web::sessionCookie;
    c["tradeName"] = q(tradeName);
    c["clientName"] = q(clientName);
    c["code"] = q(code);
    c["password"] = q(password);
    c["wrongPassword"] = "000000";
    c["lockedCode"] = q(lockedCode);
    c["lockedPassword"] = q(lockedPassword);
    // Taken from the server's own constant, so the expectation follows if the wording changes.
    c["refusedText"] = QString::fromUtf8(server::wrongLoginText);
    c["lockedText"] = QStringLiteral("bloqueado");
    c["verifiedText"] = q(clientName);
    c["registered"] = QJsonObject{
        {"typed", q(cpf)},
        {"hint", QStringLiteral("CPF com dígitos verificadores corretos.")},
        {"shows", QJsonArray{q(personName), "Cheques Irregulares", q(dateText(chequeDay)),
                             "R$ 1.234,56", "BANCO DO BRASIL S.A.", "Nada consta"}},
        {"report", QJsonArray{q(personName), "1.234,56", q(dateText(chequeDay))}}};
    c["company"] = QJsonObject{
        {"typed", q(lowerCnpj)},
        {"hint", QStringLiteral("CNPJ com dígitos verificadores corretos.")},
        {"shows", QJsonArray{q(companyName), "Restrições Comerciais", "LOJA X MATERIAIS"}}};
    c["unregistered"] =
        QJsonObject{{"typed", q(documents::bare(documents::Kind::Cpf, unregistered))},
                    {"message", QStringLiteral("Nada consta para este CPF consultado!!!")}};
    c["invalid"] = QJsonObject{
        {"typed", q(invalid)},
        {"message", QString::fromStdString(documents::invalidMessage(documents::Kind::Cpf))}};
    c["documents"] = documentCases();
    const std::string shots = env("CALDRIN_WEB_SHOTS");
    // One of the four runs at most gets this path, so the runs do not share the place it names.
    // When the variable is unset the key is left out.
    if (!shots.empty() && GetParam().javascript && GetParam().engine == TestEngine::Sqlite)
        c["shots"] = q(shots);

    const std::string caseFile = home.home() + "/browser-case.json";
    {
        // The braces around this stream close the file before the script opens it; otherwise part
        // of the JSON could still be in the buffer.
        std::ofstream f(caseFile);
        f << QJsonDocument(c).toJson().toStdString();
    }
    const ScriptRun run = runScript(env("CALDRIN_SOURCE_DIR") + "/tests/server/web/browser_path.py",
                                    caseFile, home.home());
    ASSERT_EQ(run.status, 0) << run.err << run.out;

    // Output that is not a JSON object parses to an empty one, so the size check below fails and
    // prints what the script wrote.
    const QJsonObject facts = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    const QJsonArray seen = facts["consultations"].toArray();
    ASSERT_EQ(seen.size(), 2) << run.out;
    // Exactly the two registered consultations were logged, under the service's login, with
    // the client and the consulted party; the forged forms and the other numbers left no row.
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM \"tbl_Estatisticas02\""), "2");
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM \"tbl_Estatisticas03\""), "2");
    // Sorted by ID, the rows follow the order of consulting, the person first and then the
    // company, and can be matched one by one with the numbers the script reports.
    const auto rows = home.rows("SELECT \"ID\", \"Usuario\", \"Empresa\", \"Consultado\", "
                                "\"Doc\", \"Numero\" FROM \"tbl_Estatisticas02\" ORDER BY \"ID\"");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{std::to_string(seen[0].toInteger()), server::serviceLogin,
                                        clientName, personName, "CPF", cpf}));
    // The number is logged masked and in capitals although it was typed bare and in small letters.
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{std::to_string(seen[1].toInteger()), server::serviceLogin,
                                        clientName, companyName, "CGC", cnpj}));
    // Each downloaded report was logged with the code printed on it.
    const QJsonArray codes = facts["codes"].toArray();
    ASSERT_EQ(codes.size(), 2);
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM \"Tbl_Relatorios\""), "2");
}

INSTANTIATE_TEST_SUITE_P(Engines, ClientPagesInBrowser,
                         ::testing::Values(Param{TestEngine::Sqlite, true},
                                           Param{TestEngine::Sqlite, false},
                                           Param{TestEngine::Postgres, true},
                                           Param{TestEngine::Postgres, false}),
                         paramName);

} // namespace
} // namespace caldrin::test

namespace caldrin::test {
namespace {

/// A browser's session as plain HTTP sees it: the cookie and the form token of the last page.
struct Visitor
{
    // A reference, so two visitors can share one client while each keeps its own cookie and token.
    // The client must outlive them.
    httplib::Client &http;
    std::string cookie, csrf;

    httplib::Headers headers() const { return {{"Cookie", cookie}}; }

    /// Takes the session cookie a response sets, and the form token its page carries.
    void take(const httplib::Result &r)
    {
        // Without a response the visitor keeps its earlier cookie and token. ASSERT_TRUE needs a
        // function returning void, so the result goes back through get() and post().
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        if (r->has_header("Set-Cookie")) {
            const std::string set = r->get_header_value("Set-Cookie");
            // Only the part before the first semicolon goes back to the server: from "a=1; Path=/"
            // the cookie kept is "a=1".
            cookie = set.substr(0, set.find(';'));
        }
        const std::string mark = "name=\"csrf\" value=\"";
        // A response without a form, such as a redirect, leaves the earlier token in place for the
        // next post.
        if (const auto at = r->body.find(mark); at != std::string::npos)
            csrf = r->body.substr(at + mark.size(), 64);
    }
    httplib::Result get(const std::string &path)
    {
        auto r = http.Get(path, headers());
        take(r);
        return r;
    }
    /// A form's fields, with the session's token unless `token` says another.
    httplib::Result post(const std::string &path, httplib::Params fields,
                         const std::string *token = nullptr)
    {
        // A null pointer sends the visitor's own token, an empty string sends no token field, and
        // any other text is sent as it is. The fields are a copy, so the caller can use the same
        // set again.
        if (!token)
            fields.emplace("csrf", csrf);
        else if (!token->empty())
            fields.emplace("csrf", *token);
        auto r = http.Post(path, headers(), fields);
        take(r);
        return r;
    }
};

class ClientPagesOverHttp : public DeskTest, public ::testing::WithParamInterface<TestEngine>
{
protected:
    ClientPagesOverHttp() : DeskTest(GetParam()) {}

    std::string consultations() const
    {
        return home.scalar("SELECT COUNT(*) FROM \"tbl_Estatisticas02\"");
    }
};

TEST_P(ClientPagesOverHttp, FormsWithoutTheirTokenAreRefusedAndTheClientsRateApplies)
{
    // The limit is just the number of good consultations made below, so if the forged forms sent
    // before them counted against it, the third good one would already be refused.
    ServerProcess server(home.home(), "consultas_por_minuto = 3\n");
    ASSERT_TRUE(server.running()) << server.errors();
    auto http = server.client();
    Visitor v{*http, {}, {}};
    ASSERT_EQ(v.get("/entrar")->status, 200);
    // An empty token here would make the refusals below prove nothing, as the right form would
    // lack its token too.
    ASSERT_EQ(v.csrf.size(), 64u);
    const httplib::Params login{{"codigo", code}, {"senha", password}};
    // Starting without a cookie, this visitor gets a token of its own: well formed, but from a
    // session other than v's.
    Visitor other{*http, {}, {}};
    other.get("/entrar");
    const std::string none, foreign = other.csrf;

    // Logging in: no token, or another visitor's, logs nobody in.
    for (const std::string *token : {&none, &foreign}) {
        EXPECT_EQ(v.post("/entrar", login, token)->status, 403);
        // The redirect instead of the page shows that the refused form did not log the visitor in.
        EXPECT_EQ(v.get("/consultar")->status, 303);
    }
    // The same fields with the right token succeed, so the refusals above were due to the token
    // and not to the login.
    const auto in = v.post("/entrar", login);
    EXPECT_EQ(in->status, 303);
    EXPECT_EQ(in->get_header_value("Location"), "/consultar");
    ASSERT_EQ(v.get("/consultar")->status, 200);

    // Consulting and leaving: refused without the token, and nothing done.
    const httplib::Params asked{{"documento", cpf}};
    for (const std::string *token : {&none, &foreign}) {
        const auto forged = v.post("/consultar", asked, token);
        EXPECT_EQ(forged->status, 403);
        // The refusal must not show the result of the consultation it refused.
        EXPECT_EQ(forged->body.find(personName), std::string::npos);
        EXPECT_EQ(v.post("/sair", {}, token)->status, 403);
        EXPECT_EQ(v.get("/consultar")->status, 200) << "a forged Sair ended the session";
    }
    // Counted before a good form is sent, so a row found here could only come from a forged one.
    EXPECT_EQ(consultations(), "0");

    // The client's rate of the API (three a minute here) holds on the pages too.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v.post("/consultar", asked)->status, 303) << i;
    const auto over = v.post("/consultar", asked);
    EXPECT_EQ(over->status, 429);
    // atoi gives 0 for a missing or non-numeric header, so those fail as well as a zero wait.
    EXPECT_GT(std::atoi(over->get_header_value("Retry-After").c_str()), 0);
    EXPECT_NE(over->body.find("Muitas consultas em pouco tempo"), std::string::npos);
    EXPECT_EQ(consultations(), "3");

    // The numbers consulted never reach the server's log.
    EXPECT_EQ(server.stop(), 0);
    std::ifstream logFile(home.home() + "/Logs/caldrin-server.log");
    const std::string log{std::istreambuf_iterator<char>(logFile), {}};
    // A missing or empty log would pass the search below without proving anything.
    EXPECT_FALSE(log.empty());
    // Both forms are searched for, since finding only the masked number absent would not rule out
    // the bare one.
    for (const std::string &n : {cpf, documents::bare(documents::Kind::Cpf, cpf)})
        EXPECT_EQ(log.find(n), std::string::npos) << log;
}

TEST_P(ClientPagesOverHttp, UnderHttpsTheSessionCookieIsSecure)
{
    // Made before the server starts, because its settings name the two files in the home
    // directory.
    ASSERT_TRUE(makeCertificate(home.home()));
    ServerProcess server(home.home(), "certificado = " + home.home() +
                                          "/cert.pem\nchave_privada = " + home.home() +
                                          "/key.pem\n");
    ASSERT_TRUE(server.running()) << server.errors();
    ASSERT_EQ(server.address().rfind("https://", 0), 0u) << server.address();
    auto http = server.client();
    const auto page = http->Get("/entrar");
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    const std::string set = page->get_header_value("Set-Cookie");
    // Each attribute is looked for with its leading separator, so their order does not matter.
    for (const char *part : {"; Path=/", "; HttpOnly", "; SameSite=Strict", "; Secure"})
        EXPECT_NE(set.find(part), std::string::npos) << part << " missing from " << set;
}

// The prefix is joined to the suite's name, so using Engines again does not clash with the browser
// tests.
INSTANTIATE_TEST_SUITE_P(Engines, ClientPagesOverHttp, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });

} // namespace
} // namespace caldrin::test
