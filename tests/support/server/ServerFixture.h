// The fixture of caldrin-server's tests: the screens' fixture (a home on the test's engine, the
// data module, fake platform services, a logged-in operator) with two subscribing clients, a
// registered person with records in four registries and a company with an alphanumeric CNPJ;
// the real server started over that home; requests and what the database holds.
#pragma once

#include "support/gui/ScreenFixture.h"
#include "support/server/ServerProcess.h"

#include "consultation/UntConsBaseDados.h"
#include "data/DocumentRules.h"
#include "shell/Screens.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>
#include <string>
#include <vector>

namespace caldrin::test {

// SetUp registers these two as the subscribing clients, and consult() falls back on the first
// pair, so a request that names no credentials is made by client A.
inline const std::string codeA = "123456", passwordA = "654321", nameA = "LOJA ALFA LTDA";
inline const std::string codeB = "222222", passwordB = "111111", nameB = "BAZAR BETA ME";
inline const std::string cpfP = "123.456.789-09", nameP = "JOSÉ DA SILVA";
inline const std::string cpfFree = "111.444.777-35"; // valid, registered by nobody
inline const std::string nameC = "ALFANUMÉRICA COMÉRCIO LTDA";
inline const char *const json = "application/json";

// The twelve base characters get their two check digits from the program's own document rules and
// are then masked: 12ABC34501DE has the digits 35, so the stored form is 12.ABC.345/01DE-35.
inline std::string alphanumericCnpj()
{
    const std::string base = "12ABC34501DE";
    return documents::masked(documents::Kind::Cnpj,
                             base + documents::checkDigits(documents::Kind::Cnpj, base));
}

// A request that got no response gives an empty object instead of reading through an empty Result.
// A body that is not a JSON object gives the same, so a test that must tell the two apart checks r
// itself.
inline QJsonObject object(const httplib::Result &r)
{
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object() : QJsonObject();
}

// No response, no such field and a field that is not a string all end as an empty string, because
// QJsonValue::toString() falls back to one.
inline std::string erro(const httplib::Result &r)
{
    return object(r).value("erro").toString().toStdString();
}

/// {"documento": "..."}
inline std::string body(const std::string &documento)
{
    return QJsonDocument(QJsonObject{{"documento", QString::fromStdString(documento)}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

/// {"codigo": "...", "senha": "..."}
inline std::string loginBody(const std::string &code, const std::string &password)
{
    return QJsonDocument(QJsonObject{{"codigo", QString::fromStdString(code)},
                                     {"senha", QString::fromStdString(password)}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

/// The authenticity code printed in a document's text.
inline std::string codeIn(const QString &text)
{
    // Five groups of four joined by dashes, 24 characters in all. The first match is taken, and a
    // text without one gives an empty string.
    const QRegularExpression code("[A-Z0-9]{4}(-[A-Z0-9]{4}){4}");
    return code.match(text).captured(0).toStdString();
}

// The engine is the test's parameter. SetUp fills the database but starts nothing: the test calls
// start() itself, after any further rows or settings it needs, and only then has an http client to
// send requests with.
class ServerTest : public ScreenTest, public ::testing::WithParamInterface<TestEngine>
{
protected:
    ServerTest() : ScreenTest(GetParam()) {}

    void SetUp() override
    {
        ScreenTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone. Without this test the
        // lines below would go on to use a data module that may not have been set up.
        if (IsSkipped())
            return;
        addClient(nameB, "", "11.111.111/0001-11", codeB, passwordB);
        addClient(nameA, "", "33.333.333/0001-33", codeA, passwordA);
        addClient(nameP, cpfP, "", "", "");
        addClient(nameC, "", alphanumericCnpj(), "", "");
        // Money as the record screens store it.
        Table &ci = dm->TbCadChequesIrregulares;
        ci.open();
        // One cheque in force and one discontinued, for the same person, so that a test can see
        // whether the discontinued one is left out.
        for (const auto &[cheque, off] : {std::pair{"000101", false}, std::pair{"000102", true}}) {
            ci.append();
            ci.setText("CPF", cpfP);
            ci.setText("Cheque", cheque);
            ci.setText("Banco", "ITAU");
            ci.setValue("Valor", Value::currency(12345000));
            ci.setValue("Descontinuar", Value::boolean(off));
            ci.post();
        }
        ci.close();
        // Table and column names are quoted because PostgreSQL folds unquoted names to lower case.
        // The second row is discontinued and has no debit date, which covers the NULL case too.
        home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Conta\", \"Qtd\", \"Data_Debito\", "
                  "\"Descontinuar\") VALUES ('123.456.789-09', '1111-1', 2, "
                  "'2024-05-17 00:00:00', FALSE), ('123.456.789-09', '3333-3', 1, NULL, TRUE)");
        home.exec("INSERT INTO \"tbl_Bloqueio\" (\"CPF\", \"Tipo\", \"Descontinuar\") VALUES "
                  "('123.456.789-09', 'ROUBADO', FALSE)");
        home.exec("INSERT INTO \"tbl_Restricoes\" (\"CGC\", \"Empr_Negat\", \"Descontinuar\") "
                  "VALUES ('" +
                  alphanumericCnpj() + "', 'EMPRESA NEGATIVADORA', FALSE)");
    }

    void addClient(const std::string &name, const std::string &cpf, const std::string &cgc,
                   const std::string &user, const std::string &password)
    {
        // The row goes through the data module's table object, not through SQL, so it is stored
        // the way the program stores a client. Empty strings stand for what the client does not
        // have.
        Table &t = dm->TbCadCliente;
        t.open();
        t.append();
        t.setText("Razao_Social", name);
        t.setText("CPF", cpf);
        t.setText("CGC", cgc);
        t.setText("User", user);
        t.setText("Senha", password);
        t.post();
        t.close();
    }

    /// The desk's trade name, as the company settings screen stores it.
    void nameTheDesk(const std::string &tradeName)
    {
        // The old row goes first, so that calling this twice leaves a single company row with the
        // latest name.
        home.exec("DELETE FROM \"Tbl_Empresa\"");
        home.exec("INSERT INTO \"Tbl_Empresa\" (\"Nome_Fantasia\") VALUES ('" + tradeName + "')");
    }

    /// A page of the desk's look: its title, the trade name in its band, the pages' own style
    /// and the link to the public check.
    static void expectDeskPage(const httplib::Result &r, const std::string &title,
                               const std::string &tradeName)
    {
        // An ASSERT leaves this helper only, not the test that called it. It has to come first,
        // since the lines below read through r.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
        // The last two parts are wrapped in std::string because a braced list in a range-for needs
        // one element type. The names are looked for byte for byte, so pass them as they stand in
        // the HTML.
        for (const std::string &part :
             {"<title>" + title + " - " + tradeName + "</title>", "<h1>" + title + "</h1>",
              "<span class=\"fantasia\">" + tradeName + "</span>",
              std::string("href=\"/static/caldrin.css\""), std::string("<a href=\"/verificar\">")})
            EXPECT_NE(r->body.find(part), std::string::npos) << part << "\n" << r->body;
        EXPECT_NE(r->get_header_value("Content-Security-Policy").find("script-src 'self'"),
                  std::string::npos);
    }

    bool start(const std::string &settings = {})
    {
        // On a second call the new process is already up when the assignment destroys, and so
        // stops, the earlier one.
        server = std::make_unique<ServerProcess>(home.home(), settings);
        if (!server->running())
            return false;
        // The port is picked anew at each start, so the client has to be made again from the new
        // server's address.
        http = server->client();
        return true;
    }

    // Needs a start() that returned true. An empty key sends no Idempotency-Key header at all,
    // which is not the same request as one with an empty header.
    httplib::Result consult(const std::string &documento, const std::string &code = codeA,
                            const std::string &password = passwordA, const std::string &key = {})
    {
        httplib::Headers h = basic(code, password);
        if (!key.empty())
            h.emplace("Idempotency-Key", key);
        return http->Post("/api/v1/consultas", h, body(documento), json);
    }

    std::string count(const std::string &table)
    {
        return home.scalar("SELECT count(*) FROM \"" + table + "\"");
    }
    /// Rows of a table in ID order, its columns joined by "/", rows by "|".
    std::string rows(const std::string &table, const std::vector<std::string> &columns)
    {
        std::string select;
        for (const std::string &c : columns)
            select += (select.empty() ? "\"" : ", \"") + c + "\"";
        // Two rows of CPF and Conta come out as "cpf1/conta1|cpf2/conta2"; an empty table gives an
        // empty string. ID order makes the text comparable with a literal.
        std::string out;
        for (const auto &row :
             home.rows("SELECT " + select + " FROM \"" + table + "\" ORDER BY \"ID\"")) {
            if (!out.empty())
                out += '|';
            for (std::size_t i = 0; i < row.size(); ++i)
                out += (i ? "/" : "") + row[i];
        }
        return out;
    }

    /// The same consultation made on the consultation screen, by keys.
    void consultOnTheScreen(const std::string &code, const std::string &password,
                            const std::string &cpfDigits)
    {
        auto *s =
            qobject_cast<consultation::TFrmConsBaseDados *>(shell::createScreen("ConsBaseDados"));
        ASSERT_NE(s, nullptr);
        s->showModal();
        s->activateWindow();
        // Keys reach the focused widget of the active window. Typing before the window is active
        // would leave QApplication::focusWidget() null or elsewhere.
        ASSERT_TRUE(QTest::qWaitForWindowActive(s));
        QTest::keyClick(s, Qt::Key_R, Qt::ControlModifier);
        QWidget *codeField = get<QWidget>(s, "TxtCodConsBaseDado");
        codeField->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(codeField, QString::fromStdString(code));
        // Return moves the focus on, so the password is typed into whatever widget has it by then
        // and not into one looked up by name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(password));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget *cpf = get<QWidget>(s, "TxtCPFConsBaseDado");
        cpf->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(cpf, QString::fromStdString(cpfDigits));
        QTest::keyClick(cpf, Qt::Key_Return);
        // A message box here would mean that the screen refused the consultation, and its text is
        // shown in the failure.
        EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
        s->close();
    }

    // Members are destroyed in reverse order: the client goes first, then the server is stopped,
    // and both before the base fixture's own members.
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<httplib::Client> http;
};

} // namespace caldrin::test
