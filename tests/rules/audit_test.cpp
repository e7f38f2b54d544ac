// The audit trail on both engines: what each change of an audited table logs (operator,
// workstation, time, table, record, values before and after, never a password or its hash), a
// change undone leaves no entry, and the chain check names the first entry altered, removed or
// put in afterwards.
#include "data/Secret.h"
#include "data/UntModuloDados.h"
#include "rules/AuditTrail.h"
#include "rules/LegalRules.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

using namespace caldrin;

namespace {

// Puts tables through inserts, edits and deletes and compares the rows gained by the trail with
// literal expectations, once per engine. The fixture opens a database for each test, fixes the
// operator, workstation and clock in SetUp, and resets that writer in TearDown. workOn makes a
// known run of four changes that two tests build on. The tampering test sets the fixture's
// database aside and fills a new one per case, so each change made by SQL starts from the same six
// entries.
class AuditTest : public ::testing::TestWithParam<test::TestEngine>
{
protected:
    test::TempHome home{GetParam()};
    // Declared after home because its initialiser connects through home; destruction runs the
    // other way, so the module goes before the database it uses. It is null when there is no
    // server, and SetUp then skips the test before a body can dereference it.
    std::unique_ptr<TModuloDados> dm;

    AuditTest() : dm(home.available() ? std::make_unique<TModuloDados>(home.connect()) : nullptr) {}
    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
        // The clock is a function returning one fixed moment, so every entry carries 09:30:00 and
        // the tests can compare times exactly.
        setWriter({"MARIA", "ESTACAO-3", [] { return DateTime{2026, 12, 20, 9, 30, 0}; }});
    }
    // The writer is set outside the fixture object, so without this reset MARIA would carry over
    // into whatever runs next.
    void TearDown() override { setWriter({}); }

    /// A record stored, edited, discontinued and deleted through a table object.
    static void workOn(Table &t)
    {
        t.open();
        t.append();
        t.setText("CPF", "123.456.789-09");
        t.setText("Conta", "1111-1");
        // Stored as False explicitly, so that the later discontinuation has a value before to log.
        t.setValue("Descontinuar", Value::boolean(false));
        t.post();
        t.edit();
        t.setText("Conta", "2222-2");
        t.post();
        t.edit();
        t.setValue("Descontinuar", Value::boolean(true));
        t.post();
        t.remove();
        t.close();
    }
    std::vector<audit::Entry> all() { return audit::entries(dm->CALDRIN(), {}); }
    std::string q(const std::string &sql) const { return home.scalar(sql); }
};

TEST_P(AuditTest, EveryChangeIsLoggedWithWhoWhereWhenAndTheValuesBeforeAndAfter)
{
    workOn(dm->TbCadCSF);
    const auto e = all();
    // An assertion that stops the test, because the loop and the lines after it index four
    // entries.
    ASSERT_EQ(e.size(), 4u);
    const char *ops[] = {"INCLUSÃO", "ALTERAÇÃO", "DESCONTINUAÇÃO", "EXCLUSÃO"};
    for (std::size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e[i].operation, ops[i]);
        EXPECT_EQ(e[i].login, "MARIA");
        EXPECT_EQ(e[i].workstation, "ESTACAO-3");
        EXPECT_EQ(e[i].table, "tbl_CSF");
        EXPECT_EQ(e[i].record, 1);
        EXPECT_EQ(e[i].when, (DateTime{2026, 12, 20, 9, 30, 0}));
    }
    EXPECT_EQ(e[0].before, "");
    // The insertion logs several columns in one text, so each is searched for. The line end in the
    // pattern keeps a longer value such as 1111-10 from matching.
    EXPECT_NE(e[0].after.find("CPF=123.456.789-09\n"), std::string::npos) << e[0].after;
    EXPECT_NE(e[0].after.find("Conta=1111-1\n"), std::string::npos);
    // A change logs only what changed.
    EXPECT_EQ(e[1].before, "Conta=1111-1\n");
    EXPECT_EQ(e[1].after, "Conta=2222-2\n");
    EXPECT_EQ(e[2].before, "Descontinuar=False\n");
    EXPECT_EQ(e[2].after, "Descontinuar=True\n");
    // The deletion must log the record as last stored: 2222-2 from the edit, not the 1111-1 it was
    // created with.
    EXPECT_NE(e[3].before.find("Conta=2222-2\n"), std::string::npos);
    EXPECT_EQ(e[3].after, "");

    // Filters: by record, operator and period.
    EXPECT_EQ(audit::entries(dm->CALDRIN(), {"tbl_CSF", 1, "", {}, {}}).size(), 4u);
    EXPECT_EQ(audit::entries(dm->CALDRIN(), {"tbl_CSF", 2, "", {}, {}}).size(), 0u);
    EXPECT_EQ(audit::entries(dm->CALDRIN(), {"", 0, "JOAO", {}, {}}).size(), 0u);
    // Both limits are the same date at midnight while the entries are at 09:30, so finding four
    // shows that the closing date covers its whole day.
    EXPECT_EQ(audit::entries(dm->CALDRIN(),
                             {"", 0, "MARIA", DateTime{2026, 12, 20}, DateTime{2026, 12, 20}})
                  .size(),
              4u);
    EXPECT_EQ(audit::entries(dm->CALDRIN(), {"", 0, "", DateTime{2026, 12, 21}, {}}).size(), 0u);
    EXPECT_TRUE(audit::verifyChain(dm->CALDRIN()).ok);
}

TEST_P(AuditTest, ClientsOperatorsAndLegalSettingsAreLoggedButNeverAPasswordOrItsHash)
{
    Table &u = dm->TbUsu;
    u.open();
    u.append();
    u.setText("Login", "JOAO");
    u.setText("Nome", "JOAO DA SILVA");
    u.setText("Senha", "SEGREDO-99");
    u.setText("Acesso", "MÉDIO");
    u.post();
    u.edit();
    // Password and access level change in the same post, so the entry has to drop one column and
    // still log the other.
    u.setText("Senha", "OUTRO-SEGREDO");
    u.setText("Acesso", "AVANÇADO");
    u.post();
    u.close();
    Table &c = dm->TbCadCliente;
    c.open();
    c.append();
    c.setText("Razao_Social", "LOJA ALFA");
    c.setText("User", "123456");
    c.setText("Senha", "654321");
    c.post();
    c.close();
    legal::saveSettings(dm->CALDRIN(), {true, 10}, "MARIA", DateTime{2026, 12, 20});

    const auto e = all();
    // Two entries for the operator (insertion and edit), one for the client and one for the legal
    // settings.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].table, "TbUsu");
    EXPECT_EQ(e[1].before, "Acesso=MÉDIO\n"); // the password changed too, and is not there
    EXPECT_EQ(e[1].after, "Acesso=AVANÇADO\n");
    EXPECT_EQ(e[2].table, "Tbl_Clientes");
    EXPECT_NE(e[2].after.find("User=123456\n"), std::string::npos);
    EXPECT_EQ(e[3].table, "tbl_Parametros_Legais");
    EXPECT_NE(e[3].after.find("Prazo_Comunicacao=10\n"), std::string::npos) << e[3].after;
    const std::vector<std::string> hashes = {q("SELECT \"Senha\" FROM \"TbUsu\""),
                                             q("SELECT \"Senha\" FROM \"Tbl_Clientes\"")};
    // In SQL, joining NULL to a text gives NULL, so coalesce keeps the text of an entry that has
    // just one side filled.
    const std::string everything =
        home.list("SELECT coalesce(\"Antes\", '') || coalesce(\"Depois\", '') FROM "
                  "\"Tbl_Auditoria\"");
    for (const std::string &secret :
         {std::string("SEGREDO-99"), std::string("OUTRO-SEGREDO"), std::string("654321"),
          std::string("Senha"), hashes[0], hashes[1]}) {
        // Searching for an empty text succeeds at position 0, so a hash that came back empty is
        // reported here and not as a leak below.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
    }
}

TEST_P(AuditTest, AChangeThatFailsLeavesNoEntry)
{
    Table &t = dm->TbCadCSF;
    t.open();
    t.append();
    t.setText("Conta", "1111-1");
    t.post();
    // Another workstation deletes it meanwhile: the edit fails and logs nothing.
    home.exec("DELETE FROM \"tbl_CSF\"");
    t.edit();
    t.setText("Conta", "2222-2");
    EXPECT_THROW(t.post(), DataError);
    t.cancel();
    t.close();
    // The one entry is the insertion: the DELETE went straight to the database, past the table
    // object, and the failed edit was not kept.
    EXPECT_EQ(all().size(), 1u);
    EXPECT_TRUE(audit::verifyChain(dm->CALDRIN()).ok);
}

struct Tampering
{
    const char *name;
    const char *sql;    // run on the trail of six entries (IDs 1..6)
    std::int64_t first; // the entry named; 0: past the last
    const char *says;
};

TEST_P(AuditTest, TheCheckNamesTheFirstEntryAlteredRemovedOrPutIn)
{
    // Removing entry 4 makes entry 5 the first whose link fails, and the message names 3 as the
    // one before it. In the last case entries 4 to 6 become 14 to 16 and a row 5 is put after 3.
    // It carries the right previous hash, but its own hash was copied from entry 3 and does not
    // match its content.
    const Tampering cases[] = {
        {"altered", "UPDATE \"Tbl_Auditoria\" SET \"Depois\" = 'Conta=9999-9' WHERE \"ID\" = 3", 3,
         "alterado"},
        {"operator changed", "UPDATE \"Tbl_Auditoria\" SET \"Usuario\" = 'OUTRO' WHERE \"ID\" = 2",
         2, "alterado"},
        {"removed", "DELETE FROM \"Tbl_Auditoria\" WHERE \"ID\" = 4", 5, "nº 3"},
        {"first removed", "DELETE FROM \"Tbl_Auditoria\" WHERE \"ID\" = 1", 2, "primeira"},
        {"last removed", "DELETE FROM \"Tbl_Auditoria\" WHERE \"ID\" = 6", 0, "topo"},
        {"put in",
         "UPDATE \"Tbl_Auditoria\" SET \"ID\" = \"ID\" + 10 WHERE \"ID\" >= 4; "
         "INSERT INTO \"Tbl_Auditoria\" (\"ID\", \"Data\", \"Usuario\", \"Tabela\", "
         "\"Registro\", \"Operacao\", \"Anterior\", \"Hash\") SELECT 5, \"Data\", 'FORJADO', "
         "\"Tabela\", 9, 'EXCLUSÃO', \"Hash\", \"Hash\" FROM \"Tbl_Auditoria\" WHERE \"ID\" = 3",
         5, "alterado"},
    };
    for (const Tampering &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome fresh(GetParam());
        TModuloDados module(fresh.connect());
        // Four entries come from workOn and two from the insertion and edit below, which gives the
        // IDs 1 to 6 the SQL relies on.
        workOn(module.TbCadCSF);
        Table &t = module.TbCadCSF;
        t.open();
        t.append();
        t.setText("Conta", "3333-3");
        t.post();
        t.edit();
        t.setText("Conta", "4444-4");
        t.post();
        t.close();
        // The chain must hold before the SQL runs, or the failure found afterwards would prove
        // nothing about the change.
        ASSERT_TRUE(audit::verifyChain(module.CALDRIN()).ok);
        fresh.exec(c.sql);
        const audit::ChainCheck check = audit::verifyChain(module.CALDRIN());
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.firstBad, c.first);
        EXPECT_NE(check.problem.find(c.says), std::string::npos) << check.problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AuditTest, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });

} // namespace
