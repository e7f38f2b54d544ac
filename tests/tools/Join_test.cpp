// Workstations of a server desk: join brings one to an existing desk; join and init --server
// refuse a server that does not suit them and leave nothing behind.
#include "data/Database.h"
#include "storage/Connect.h"
#include "support/data/AdminRun.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace caldrin::test;

namespace {

// Every desk these tests make on a server gets this same first operator, so a refused init cannot
// be blamed on missing operator arguments.
const std::vector<std::string> firstOperator = {"--login",     "ADMIN",        "--name",
                                                "Maria Souza", "--department", "TI"};

// Hands back the Result unasserted because the same call serves both as setup, where callers
// expect status 0, and as the refusal under test, where they expect 1. The password travels in the
// environment map, not on the command line.
Result initServer(const fs::path &home, const std::string &conninfo)
{
    std::vector<std::string> args{"init", "--home", home.string(), "--server", conninfo};
    args.insert(args.end(), firstOperator.begin(), firstOperator.end());
    return admin(args, password);
}

} // namespace

TEST_F(AdminServer, JoinBringsASecondWorkstationToTheSameDesk)
{
    ServerDatabase server;
    TempDir tmp;
    const fs::path first = tmp.path() / "estacao1", second = tmp.path() / "estacao2";
    ASSERT_EQ(initServer(first, server.conninfo()).status, 0);

    // Unlike init, join is given neither operator arguments nor a password: the desk it joins
    // already has its first operator.
    Result join = admin({"join", "--server", server.conninfo(), "--home", second.string()});
    ASSERT_EQ(join.status, 0) << join.err;
    EXPECT_NE(join.out.find("Configuração de conexão gravada: " +
                            (second / "BD" / "conexao.conf").string()),
              std::string::npos)
        << join.out;
    EXPECT_NE(join.out.find("versão " + std::to_string(caldrin::schemaVersion())),
              std::string::npos)
        << join.out;
    // The desk's data stays on the server, so a joined home must hold the connection file but no
    // SQLite database.
    EXPECT_FALSE(fs::exists(second / "BD" / "Caldrin.db"));
    for (const char *f : {"CALDRIN.wmv", "Lumetra.wmv", "Creditos.wmv", "Fundo.png"})
        EXPECT_EQ(slurp(second / "Medias" / f), slurp(first / "Medias" / f)) << f;
    // The empty name checks the home folder itself. The mask keeps only the 0777 bits, so a folder
    // with mode 02770 compares as 0770 and a set-group-ID bit does not fail the test.
    for (const char *sub : {"", "BD", "Medias", "Backup", "Logs"})
        EXPECT_EQ(fs::status(second / sub).permissions() & fs::perms::all, fs::perms(0770)) << sub;

    // Both homes open the one database: what one workstation changes, the other reads.
    ASSERT_EQ(admin({"legal", "--home", first.string(), "--prazo", "12"}).status, 0);
    // Without --prazo, legal only reports. The 12 was written through the first home, so finding
    // it through the second shows that both reach the same database.
    Result legal = admin({"legal", "--home", second.string()});
    EXPECT_EQ(legal.status, 0) << legal.err;
    EXPECT_NE(legal.out.find("12"), std::string::npos) << legal.out;
    Result check = admin({"check", "--home", second.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    // Joined once, the home is left alone; so is a home with its own SQLite database.
    Result again = admin({"join", "--server", server.conninfo(), "--home", second.string()});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("já está ligada a um servidor"), std::string::npos) << again.err;
    const fs::path local = tmp.path() / "local";
    ASSERT_EQ(initHome(local).status, 0);
    // The whole file is kept as bytes, so that any change made by the refused join shows, not just
    // a change in the rows.
    const std::string before = slurp(local / "BD" / "Caldrin.db");
    Result overLocal = admin({"join", "--server", server.conninfo(), "--home", local.string()});
    EXPECT_EQ(overLocal.status, 1);
    EXPECT_NE(overLocal.err.find("O banco de dados já existe e não será alterado"),
              std::string::npos)
        << overLocal.err;
    EXPECT_FALSE(fs::exists(local / "BD" / "conexao.conf"));
    EXPECT_EQ(slurp(local / "BD" / "Caldrin.db"), before);
}

TEST_F(AdminServer, JoinRefusesAServerThatHoldsNoDeskOfThisVersionAndMakesNothing)
{
    struct Case
    {
        const char *name;
        // Puts the server in the state join must refuse. The path is a home for the cases that
        // first need a real desk made by init; the others ignore it. Returning void is what allows
        // ASSERT_EQ inside the lambdas.
        std::function<void(const ServerDatabase &, const fs::path &)> prepare;
        const char *says;
    };
    const std::vector<Case> cases = {
        {"empty", [](const ServerDatabase &, const fs::path &) {}, "está vazio"},
        {"foreign",
         [](const ServerDatabase &s, const fs::path &) {
             s.exec("CREATE TABLE pedidos (id integer)");
         },
         "não é um banco do CALDRIN"},
        {"older",
         [](const ServerDatabase &s, const fs::path &home) {
             ASSERT_EQ(initServer(home, s.conninfo()).status, 0);
             // The shift is relative to the version init has just stored, so the case holds as the
             // schema moves on: with a current version of 9, this leaves 8 and the next case
             // leaves 10.
             s.exec("UPDATE caldrin_versao SET versao = versao - 1");
         },
         "mais antiga"},
        {"newer",
         [](const ServerDatabase &s, const fs::path &home) {
             ASSERT_EQ(initServer(home, s.conninfo()).status, 0);
             s.exec("UPDATE caldrin_versao SET versao = versao + 1");
         },
         "mais nova"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database and folder for each case, so one case's tables or version cannot decide
        // the next one's refusal.
        ServerDatabase server;
        TempDir tmp;
        c.prepare(server, tmp.path() / "primeira");
        // The home's parent does not exist either, so checking for "pasta" afterwards also catches
        // a parent folder made before the refusal.
        const fs::path home = tmp.path() / "pasta" / "caldrin";
        Result r = admin({"join", "--server", server.conninfo(), "--home", home.string()});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Nada foi criado"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(tmp.path() / "pasta"));
    }
    // An unreachable server is refused the same way.
    TempDir tmp;
    // A host that starts with a slash is a Unix socket directory to libpq, so this fails without
    // any name lookup or network.
    Result r = admin({"join", "--server", "host=/nonexistent port=1 dbname=x user=x", "--home",
                      (tmp.path() / "c").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Não foi possível conectar"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(tmp.path() / "c"));
    Result noServer = admin({"join", "--home", (tmp.path() / "c").string()});
    // A missing required option is a usage error, status 2; status 1 is for a well-formed command
    // that was refused.
    EXPECT_EQ(noServer.status, 2);
}

TEST_F(AdminServer, InitOnAServerThatHoldsADeskRefusesBeforeMakingAFolder)
{
    ServerDatabase server;
    TempDir tmp;
    ASSERT_EQ(initServer(tmp.path() / "primeira", server.conninfo()).status, 0);
    const auto before = server.rows("SELECT count(*) FROM \"TbUsu\"");

    const fs::path home = tmp.path() / "segunda";
    // Only the home differs from the init that succeeded, so the refusal can come only from what
    // the server already holds.
    Result r = initServer(home, server.conninfo());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("já tem as tabelas do CALDRIN"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("caldrin-admin join --server"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(home));
    // An operator inserted before the refusal would raise this count.
    EXPECT_EQ(server.rows("SELECT count(*) FROM \"TbUsu\""), before);

    // A database of another program: refused the same way, nothing made.
    ServerDatabase foreign;
    // One unrelated table is enough for init to refuse, while an empty database is what it
    // accepts; join refuses both.
    foreign.exec("CREATE TABLE pedidos (id integer)");
    Result other = initServer(home, foreign.conninfo());
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("não são do CALDRIN"), std::string::npos) << other.err;
    EXPECT_FALSE(fs::exists(home));
}
