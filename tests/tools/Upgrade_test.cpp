// upgrade makes its way back first: a verified copy before anything is written (refused,
// changing nothing, when the copy cannot be made), then the upgrade, then the check. On a
// server the copy needs PostgreSQL's own programs, of the server's version or newer. The keys
// of the server's consultations that repeat from before their unique index are settled by it.
#include "data/Database.h"
#include "data/Table.h"
#include "data/Value.h"
#include "storage/Backup.h"
#include "storage/Connect.h"
#include "storage/PostgresEngine.h"
#include "support/data/AdminRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

using namespace caldrin::test;

namespace {

const std::string oneBefore = std::to_string(caldrin::schemaVersion() - 1);

/// The copies upgrade left in `home`/Backup.
std::vector<fs::path> upgradeCopies(const fs::path &home)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(home / "Backup", ec))
        if (e.path().filename().string().rfind(caldrin::kUpgradeBackupPrefix, 0) == 0)
            found.push_back(e.path());
    return found;
}

/// A folder holding a `pg_dump` and a `pg_restore` that claim PostgreSQL 9.6, for PATH.
fs::path oldClientTools(const fs::path &under)
{
    const fs::path bin = under / "bin-antigo";
    fs::create_directories(bin);
    for (const char *tool : {"pg_dump", "pg_restore"}) {
        std::ofstream(bin / tool) << "#!/bin/sh\necho '" << tool << " (PostgreSQL) 9.6.24'\n";
        fs::permissions(bin / tool, fs::perms(0755));
    }
    return bin;
}

} // namespace

TEST(AdminUpgrade, MakesAVerifiedCopyFirstThenUpgradesThenChecks)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    Sql(file).exec("PRAGMA user_version = " + oneBefore +
                   "; INSERT INTO tblBancos (Banco) VALUES ('DE ANTES')");

    Result up = admin({"upgrade", "--home", tmp.path().string()});
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    const auto copies = upgradeCopies(tmp.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(std::regex_match(copies[0].filename().string(),
                                 std::regex(R"(Caldrin-antes-upgrade-\d{8}-\d{6}\.db)")))
        << copies[0];
    // The order of the report is the order of the work: copy, upgrade, check.
    const auto copied = up.out.find(
        "Cópia de segurança antes da atualização: " + copies[0].string() + " (verificada)");
    const auto upgraded =
        up.out.find(oneBefore + " -> " + std::to_string(caldrin::schemaVersion()));
    const auto checked = up.out.find("Integridade: ok");
    ASSERT_NE(copied, std::string::npos) << up.out;
    ASSERT_NE(upgraded, std::string::npos) << up.out;
    ASSERT_NE(checked, std::string::npos) << up.out;
    EXPECT_LT(copied, upgraded);
    EXPECT_LT(upgraded, checked);
    // The copy is the database as it was before: the old version and the row.
    Sql copy(copies[0]);
    EXPECT_EQ(copy.scalar("PRAGMA user_version"), oneBefore);
    EXPECT_EQ(copy.scalar("SELECT count(*) FROM tblBancos WHERE Banco = 'DE ANTES'"), "1");
    EXPECT_EQ(Sql(file).scalar("PRAGMA user_version"), std::to_string(caldrin::schemaVersion()));

    // backup --keep counts its own copies only: the way back of the upgrade stays.
    ASSERT_EQ(admin({"backup", "--home", tmp.path().string(), "--keep", "1"}).status, 0);
    ASSERT_EQ(admin({"backup", "--home", tmp.path().string(), "--keep", "1"}).status, 0);
    EXPECT_TRUE(fs::is_regular_file(copies[0]));
    EXPECT_EQ(caldrin::backupCopies((tmp.path() / "Backup").string()).size(), 1u);
}

TEST(AdminUpgrade, WithoutAWayBackItRefusesAndChangesNothing)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    Sql(file).exec("PRAGMA user_version = " + oneBefore);
    const std::string before = slurp(file);
    // A file where the Backup folder should be: no copy can be made.
    fs::remove_all(tmp.path() / "Backup");
    std::ofstream(tmp.path() / "Backup") << "não é uma pasta";

    Result up = admin({"upgrade", "--home", tmp.path().string()});
    EXPECT_EQ(up.status, 1);
    EXPECT_NE(up.err.find("Não foi possível fazer a cópia de segurança antes da atualização; "
                          "nada foi alterado"),
              std::string::npos)
        << up.err;
    EXPECT_EQ(Sql(file).scalar("PRAGMA user_version"), oneBefore);
    EXPECT_EQ(slurp(file), before);
}

TEST_F(AdminServer, BackupAndUpgradeNeedTheServersClientProgramsAndSaySoWhenTheyLack)
{
    ServerDatabase server;
    TempDir tmp;
    const fs::path home = tmp.path() / "caldrin";
    ASSERT_EQ(initServerHome(home, server).status, 0);
    server.exec("UPDATE caldrin_versao SET versao = versao - 1");
    struct Case
    {
        const char *name;
        std::string path;
        const char *says;
    };
    const std::vector<Case> cases = {
        {"no client programs", (tmp.path() / "vazio").string(),
         "sudo apt install postgresql-client"},
        {"older than the server", oldClientTools(tmp.path()).string(),
         "9 é mais antigo que o servidor"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *command : {"backup", "upgrade"}) {
            Result r = admin({command, "--home", home.string()}, {{"PATH", c.path}});
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("nada foi"), std::string::npos) << r.err;
        }
        EXPECT_TRUE(upgradeCopies(home).empty());
        EXPECT_TRUE(caldrin::backupCopies((home / "Backup").string()).empty());
        EXPECT_EQ(server.rows("SELECT versao FROM caldrin_versao")[0][0], oneBefore);
    }
    // With the programs on PATH, the same upgrade makes its dump first and goes on.
    Result up = admin({"upgrade", "--home", home.string()});
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    const auto copies = upgradeCopies(home);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].extension(), ".dump");
    EXPECT_EQ(server.rows("SELECT versao FROM caldrin_versao")[0][0],
              std::to_string(caldrin::schemaVersion()));
}

namespace {

// The server's consultations as a version-8 database may hold them: client 1's key "k1" on two
// rows (the race of two requests before the unique index), "k2" on three (a key used again
// after a day), client 2's "k1" once, and the rows without a key, empty and null, repeated.
// `exec` runs SQL on the desk's database, `version8` marks it as of that version.
void keysRepeatedBeforeTheirIndex(const std::function<void(const std::string &)> &exec,
                                  const std::string &version8)
{
    exec("DROP INDEX \"UX_tbl_Consultas_Servidor_Chave\"");
    exec(version8);
    exec("INSERT INTO \"tbl_Consultas_Servidor\" (\"Estatistica\", \"Cliente\", \"Chave\") "
         "VALUES (1, 1, 'k1'), (2, 1, 'k1'), (3, 2, 'k1'), (4, 1, ''), (5, 1, ''), (6, 1, NULL), "
         "(7, 1, NULL), (8, 1, 'k2'), (9, 1, 'k2'), (10, 1, 'k2')");
}

// The newest row of each client's key keeps it, the older ones lose it, the rows without a key
// stay as they were; then the index holds on the engine: a second row of a client's key is
// refused as a repetition, rows without a key are not.
void expectNewestKeptThenIndexed(const fs::path &home,
                                 const std::function<std::string(const std::string &)> &keys)
{
    const Result up = admin({"upgrade", "--home", home.string()});
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    EXPECT_NE(up.out.find("índice UX_tbl_Consultas_Servidor_Chave"), std::string::npos) << up.out;
    EXPECT_NE(up.out.find("Passo: deixar cada chave de idempotência só na consulta mais nova"),
              std::string::npos)
        << up.out;
    EXPECT_EQ(up.out.find("Pendente"), std::string::npos) << up.out;
    EXPECT_EQ(keys("SELECT \"Estatistica\", \"Cliente\", COALESCE(\"Chave\", 'nulo') FROM "
                   "\"tbl_Consultas_Servidor\" ORDER BY \"ID\""),
              "1/1/|2/1/k1|3/2/k1|4/1/|5/1/|6/1/nulo|7/1/nulo|8/1/|9/1/|10/1/k2");

    auto db = caldrin::openHome(home.string());
    caldrin::Table t(*db, "TbConsultasServidor", "tbl_Consultas_Servidor");
    t.open();
    const auto add = [&](std::int64_t client, const std::string &key) {
        t.append();
        t.setValue("Cliente", caldrin::Value::integer(client));
        t.setText("Chave", key);
        t.post();
    };
    for (const auto &[client, key] : {std::pair{1, "k1"}, {1, "k2"}, {2, "k1"}}) {
        try {
            add(client, key);
            ADD_FAILURE() << "a second row of client " << client << "'s key " << key;
        } catch (const caldrin::DataError &e) {
            EXPECT_EQ(e.kind(), caldrin::FailureKind::Duplicate) << e.what();
            t.cancel();
        }
    }
    add(1, "");
    add(1, "");
    add(2, "k2");
    EXPECT_EQ(keys("SELECT count(*) FROM \"tbl_Consultas_Servidor\""), "13");
}

std::string joined(const std::vector<std::vector<std::string>> &rows)
{
    std::string out;
    for (const auto &row : rows) {
        if (!out.empty())
            out += '|';
        for (std::size_t i = 0; i < row.size(); ++i)
            out += (i ? "/" : "") + row[i];
    }
    return out;
}

} // namespace

TEST(AdminUpgrade, KeysOfTheServersConsultationsRepeatedBeforeTheirIndexStayOnTheNewestRow)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    keysRepeatedBeforeTheirIndex([&](const std::string &sql) { Sql(file).exec(sql); },
                                 "PRAGMA user_version = 8");
    expectNewestKeptThenIndexed(
        tmp.path(), [&](const std::string &sql) { return joined(Sql(file).rows(sql)); });
}

TEST_F(AdminServer, KeysOfTheServersConsultationsRepeatedBeforeTheirIndexStayOnTheNewestRow)
{
    ServerDatabase server;
    TempDir tmp;
    ASSERT_EQ(initServerHome(tmp.path(), server).status, 0);
    keysRepeatedBeforeTheirIndex([&](const std::string &sql) { server.exec(sql); },
                                 "UPDATE \"caldrin_versao\" SET \"versao\" = 8");
    expectNewestKeptThenIndexed(tmp.path(),
                                [&](const std::string &sql) { return joined(server.rows(sql)); });
}
