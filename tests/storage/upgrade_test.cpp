// The schema version on opening, and the post-upgrade steps inside the upgrade's transaction.
#include "data/Database.h"
#include "data/Table.h"
#include "data/UntModuloDados.h"
#include "storage/Connect.h"
#include "storage/SchemaUpgrade.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

using namespace caldrin;

namespace {

// Opens databases whose stored version is equal to, above or below the program's and checks the
// words of each refusal, then runs upgrades whose steps succeed or fail. The version lives in
// SQLite's user_version, which the tests overwrite to make a database look newer or older. The
// upgrade test goes from a damaged database to a failed upgrade and then to two good ones, each
// stage starting from what the one before left behind.
std::string openingError(const std::string &path)
{
    try {
        TModuloDados module(openSqlite(path));
    } catch (const DataError &e) {
        return e.what();
    }
    return "";
}

TEST(SchemaVersion, TheProgramRefusesANewerDatabaseNamingBothVersionsAndAnOlderOneWithTheHint)
{
    test::TempHome home;
    const std::string current = std::to_string(schemaVersion());
    const std::string newer = std::to_string(schemaVersion() + 1);
    ASSERT_GE(schemaVersion(), 1);
    // A fresh home already carries the current version, so the refusals below come from the
    // changed number alone.
    EXPECT_EQ(openingError(home.dbPath()), "");

    home.exec("PRAGMA user_version = " + newer);
    EXPECT_EQ(openingError(home.dbPath()), "CALDRIN: Não foi possível abrir o banco de dados '" +
                                               home.dbPath() +
                                               "': o esquema do banco de dados está na versão " +
                                               newer + ", mais nova que a versão " + current +
                                               " deste programa; use o CALDRIN que o atualizou");

    home.exec("PRAGMA user_version = 0");
    const std::string older = openingError(home.dbPath());
    EXPECT_NE(older.find("está na versão 0, mais antiga que a versão " + current),
              std::string::npos)
        << older;
    EXPECT_NE(older.find("rode \"caldrin-admin upgrade\""), std::string::npos) << older;
}

TEST(SchemaUpgrade, StepsRunInsideTheTransactionAndAFailingOneLeavesTheDatabaseAsItWas)
{
    test::TempHome home;
    // Gives the upgrade one visible thing to rebuild: the missing index is what the first
    // successful run must list as created.
    home.exec("DROP INDEX IX_Tbl_Clientes_User; PRAGMA user_version = 0");

    static const PostUpgradeStep addBank{"banco padrão", [](Database &db) {
                                             Table t(db, "CadBanco", "tblBancos");
                                             t.open();
                                             // Makes the step repeatable. The second successful
                                             // run finds PADRAO and returns; without this the
                                             // table would end with two such rows.
                                             if (t.locate("Banco", "PADRAO"))
                                                 return; // already there
                                             t.append();
                                             t.setText("Banco", "PADRAO");
                                             t.post();
                                         }};
    static const PostUpgradeStep fail{"falha", [](Database &) { throw DataError("sem espaço"); }};
    try {
        // The order matters: addBank posts its row before the second step throws, so the zero
        // count below shows a rollback and not a row that was never written.
        upgradeSqlite(home.dbPath(), {addBank, fail});
        ADD_FAILURE() << "the failing step did not stop the upgrade";
    } catch (const DataError &e) {
        EXPECT_STREQ(e.what(), "Passo \"falha\": sem espaço");
    }
    EXPECT_EQ(home.scalar("PRAGMA user_version"), "0");
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos"), "0");
    EXPECT_EQ(home.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'IX_Tbl_Clientes_User'"),
              "0");

    // Run 0 starts from version 0 and creates the index. Run 1 starts from the current version and
    // creates nothing, yet the steps are still run and reported.
    for (int run = 0; run < 2; ++run) {
        const UpgradeReport r = upgradeSqlite(home.dbPath(), {addBank});
        EXPECT_EQ(r.fromVersion, run == 0 ? 0 : schemaVersion());
        EXPECT_EQ(r.created, run == 0 ? std::vector<std::string>{"índice IX_Tbl_Clientes_User"}
                                      : std::vector<std::string>{});
        // The steps before the indexes are the program's own; then the ones asked for.
        std::vector<std::string> steps;
        for (const auto &step : stepsBeforeIndexes())
            steps.push_back(step.name);
        steps.push_back("banco padrão");
        EXPECT_EQ(r.steps, steps);
    }
    EXPECT_EQ(home.scalar("SELECT group_concat(Banco) FROM tblBancos"), "PADRAO");
    EXPECT_EQ(home.scalar("PRAGMA user_version"), std::to_string(schemaVersion()));
}

} // namespace
