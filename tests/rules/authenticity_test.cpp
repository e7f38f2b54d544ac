// Authenticity codes: a fresh code verifies however it is typed and answers with what was logged;
// a code with any one character changed, a code under another desk key, and a code whose logged
// row was altered never verify; the desk key is made once.
#include "data/Database.h"
#include "data/Table.h"
#include "rules/Authenticity.h"
#include "storage/Connect.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using namespace caldrin;
using caldrin::test::TempHome;

namespace {

// Logs reports in an SQLite database, then checks their codes through verifyCode and
// describeReport, sometimes after changing the code, the key or the stored row. Each test starts
// from the sample facts built here and alters the one thing it is about. The code returned by
// logReport is the sole link back to the row, and its check also depends on the desk key held in
// the same database. Tests that change rows do so by SQL, past the logging functions.
ReportFacts consultation()
{
    ReportFacts f;
    f.kind = "CONSULTA";
    f.statistic = 7;
    f.made = DateTime{2026, 12, 20, 14, 3, 5};
    f.operatorLogin = "ADMIN";
    f.client = "MERCADO BOM PREÇO LTDA";
    f.party = "JOSÉ DA SILVA";
    f.doc = "CPF";
    f.number = "123.456.789-09";
    // Fourteen seconds before the time in made, so a test can tell which of the two a description
    // shows: 14:02:51 here, 14:03:05 when this one is empty.
    f.consulted = DateTime{2026, 12, 20, 14, 2, 51};
    f.digest = std::string(64, 'a');
    f.stated = {{"Cheques sem Fundo", "1 registro(s)"},
                {"Cheques sem Fundo nº 4", "01/04/2025 · BANCO DO BRASIL"},
                {"Protestos", "Nada consta"}};
    return f;
}

class AuthenticityTest : public ::testing::Test
{
protected:
    TempHome home;
    // Opened from the path given by home, so it must stay declared after it; it is also closed
    // first, before the folder goes.
    std::unique_ptr<Database> db = openSqlite(home.dbPath());
};

TEST_F(AuthenticityTest, AFreshCodeVerifiesHoweverItIsTypedAndTellsWhatWasLogged)
{
    const LoggedReport r = logReport(*db, consultation());
    // Twenty characters in five groups of four, plus the four dashes counted below, make 24.
    ASSERT_EQ(r.code.size(), 24u);
    EXPECT_EQ(std::count(r.code.begin(), r.code.end(), '-'), 4);
    for (char c : r.code)
        EXPECT_TRUE(std::string("-23456789ABCDEFGHJKLMNPQRSTUVWXYZ").find(c) != std::string::npos)
            << c;

    std::string lower = r.code, spaced;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Builds the code with a blank after every character, the last included, and with no dashes at
    // all.
    for (char c : normalizeCode(r.code))
        spaced += std::string(1, c) + " ";
    for (const std::string &typed : {r.code, lower, spaced, normalizeCode(r.code)}) {
        const Verification v = verifyCode(*db, typed);
        ASSERT_TRUE(v.valid) << typed;
        EXPECT_EQ(v.id, r.id);
        EXPECT_EQ(v.facts.party, "JOSÉ DA SILVA");
    }
    using Line = std::pair<std::string, std::string>;
    // The lines are looked up wherever they stand; the order of the first three is checked in the
    // next test.
    const auto lines = describeReport(verifyCode(*db, r.code));
    for (const Line &expected :
         {Line{"Data", "20/12/2026"}, Line{"Hora", "14:02:51"},
          Line{"Cliente", "MERCADO BOM PREÇO LTDA"}, Line{"Consultado", "JOSÉ DA SILVA"},
          Line{"CPF", "123.456.789-09"}, Line{"Operador", "ADMIN"},
          Line{"Documento", "Relatório de Consulta nº " + std::to_string(r.id)},
          Line{"Cheques sem Fundo", "1 registro(s)"},
          Line{"Cheques sem Fundo nº 4", "01/04/2025 · BANCO DO BRASIL"},
          Line{"Protestos", "Nada consta"}})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected.first;
}

TEST_F(AuthenticityTest, EachKindOfDocumentSaysWhatItIsAndWhoItWentTo)
{
    struct Case
    {
        const char *kind, *title, *clientLine, *partyLine;
    };
    for (const Case &c :
         {Case{kindStatement, "Extrato do Consultado nº ", nullptr, "Consultado"},
          Case{kindNotice, "Comunicado de Inclusão em Cadastro de Proteção ao Crédito nº ", nullptr,
               "Destinatário"},
          Case{kindCorrection, "Comunicação de Correção nº ", "Destinatário", "Consultado"}}) {
        ReportFacts f = consultation();
        f.kind = c.kind;
        // With no consultation time, the date and hour lines must fall back to when the document
        // was made.
        f.consulted = DateTime();
        if (!c.clientLine)
            f.client.clear();
        const LoggedReport r = logReport(*db, f);
        const auto lines = describeReport(verifyCode(*db, r.code));
        ASSERT_FALSE(lines.empty()) << c.kind;
        // The first three lines have fixed places: title with the document's number, date, hour.
        // The rest are found by label.
        EXPECT_EQ(lines[0].second, c.title + std::to_string(r.id));
        EXPECT_EQ(lines[1], (std::pair<std::string, std::string>{"Data", "20/12/2026"}));
        EXPECT_EQ(lines[2], (std::pair<std::string, std::string>{"Hora", "14:03:05"}));
        const auto has = [&](const std::string &label) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const auto &l) { return l.first == label; });
        };
        // The label Cliente belongs to the consultation report. A correction shows its client as
        // Destinatário, and the other two kinds are logged here with no client.
        EXPECT_FALSE(has("Cliente")) << c.kind;
        EXPECT_TRUE(has(c.partyLine)) << c.kind;
        if (c.clientLine) {
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                std::pair<std::string, std::string>{c.clientLine, f.client}),
                      lines.end());
        }
    }
    // A document logged before its content was kept verifies as it did.
    ReportFacts old = consultation();
    old.stated.clear();
    const LoggedReport r = logReport(*db, old);
    EXPECT_TRUE(verifyCode(*db, r.code).valid);
    // Reads the column as empty whether the row holds NULL or an empty text.
    EXPECT_EQ(home.scalar("SELECT ifnull(Conteudo, '') FROM Tbl_Relatorios WHERE ID = " +
                          std::to_string(r.id)),
              "");
}

TEST_F(AuthenticityTest, NoCodeWithOneCharacterChangedEverVerifies)
{
    // Without dashes the code has 20 characters from an alphabet of 32, so the loops below try 20
    // x 31 = 620 altered codes.
    const std::string code = normalizeCode(logReport(*db, consultation()).code);
    const std::string alphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    for (std::size_t i = 0; i < code.size(); ++i)
        for (char c : alphabet) {
            // Putting the same character back would give the true code, which does verify.
            if (c == code[i])
                continue;
            std::string changed = code;
            changed[i] = c;
            EXPECT_FALSE(verifyCode(*db, changed).valid) << changed;
        }
    // Letters outside the alphabet, a short and a long code.
    for (const std::string &bad : {code.substr(0, 19) + "O", code.substr(0, 19) + "1",
                                   code.substr(0, 19), code + "2", std::string()})
        EXPECT_FALSE(verifyCode(*db, bad).valid) << bad;
}

TEST_F(AuthenticityTest, ACodeFromAnotherDeskKeyDoesNotVerify)
{
    const LoggedReport r = logReport(*db, consultation());
    // The same log row in another desk's database, which has a key of its own.
    TempHome other;
    auto otherDb = openSqlite(other.dbPath());
    // True means a key was made now, so the second database has its own before the row arrives.
    ASSERT_TRUE(ensureDeskKey(*otherDb));
    other.exec("ATTACH '" + home.dbPath() +
               "' AS a; INSERT INTO Tbl_Relatorios SELECT * FROM "
               "a.Tbl_Relatorios; DETACH a;");
    // Confirms that the row was copied; otherwise the refusal below could come from a missing row
    // and not from the other key.
    EXPECT_EQ(other.scalar("SELECT count(*) FROM Tbl_Relatorios"), "1");
    EXPECT_FALSE(verifyCode(*otherDb, r.code).valid);
    EXPECT_TRUE(verifyCode(*db, r.code).valid);
    EXPECT_NE(other.scalar("SELECT hex(Chave) FROM Tbl_ChaveBalcao"),
              home.scalar("SELECT hex(Chave) FROM Tbl_ChaveBalcao"));
}

TEST_F(AuthenticityTest, ACodeWhoseLoggedRowWasAlteredDoesNotVerify)
{
    for (const char *change :
         {"Consultado = 'OUTRA PESSOA'", "Numero = '123.456.789-00'", "Usuario = 'MARIA'",
          "Resumo = 'b'", "Estatistica = 8", "Consulta = '2026-12-19 14:02:51'",
          "Conteudo = replace(Conteudo, '1 registro(s)', 'Nada consta')", "Conteudo = NULL"}) {
        // A new report for each change, so that one alteration does not add to the one before.
        // Emptying Conteudo must also fail here, although a report logged without content
        // verifies: what counts is the row as it was when the code was made.
        const LoggedReport r = logReport(*db, consultation());
        ASSERT_TRUE(verifyCode(*db, r.code).valid);
        home.exec(std::string("UPDATE Tbl_Relatorios SET ") + change +
                  " WHERE ID = " + std::to_string(r.id));
        EXPECT_FALSE(verifyCode(*db, r.code).valid) << change;
    }
}

TEST_F(AuthenticityTest, TheDeskKeyIsMadeOnceAndTextsCutToTheirColumnsStillVerify)
{
    EXPECT_TRUE(ensureDeskKey(*db));
    // False on the second call: the existing key is kept, since replacing it would stop earlier
    // codes from verifying.
    EXPECT_FALSE(ensureDeskKey(*db));
    EXPECT_EQ(home.scalar("SELECT count(*) FROM Tbl_ChaveBalcao"), "1");
    EXPECT_EQ(home.scalar("SELECT length(Chave) FROM Tbl_ChaveBalcao"), "32");

    ReportFacts f = consultation();
    f.party = std::string(200, 'X');
    const LoggedReport r = logReport(*db, f);
    const Verification v = verifyCode(*db, r.code);
    ASSERT_TRUE(v.valid);
    // Of 200 letters 120 are stored, and the code still verifies, so it has to be worked out over
    // the text as cut, not as given.
    EXPECT_EQ(v.facts.party, std::string(120, 'X'));
    EXPECT_EQ(home.scalar("SELECT count(*) FROM Tbl_ChaveBalcao"), "1");
}

} // namespace
