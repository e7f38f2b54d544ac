// How the server's failures reach the operator: every SQLSTATE becomes one of the data layer's
// kinds, so the table object's message is the same Portuguese sentence SQLite gives, the
// server's own words staying in the technical text for the log; and a row another connection
// holds is given up after the busy wait instead of hanging the workstation.
#include "data/UntModuloDados.h"
#include "storage/Connect.h"
#include "storage/PostgresEngine.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <random>

#include <unistd.h>

using namespace caldrin;

namespace {

struct Refusal
{
    std::string message, technical;
    FailureKind kind = FailureKind::General;
};

Refusal refusalOf(const std::function<void()> &op)
{
    try {
        op();
    } catch (const DataError &e) {
        return {e.what(), e.technical(), e.kind()};
    }
    return {};
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class ServerFailures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
        home.exec("INSERT INTO \"tblBancos\" (\"Banco\") VALUES ('ITAU')");
    }
    std::string where() const { return "'" + describeConnection(home.conninfo()) + "'"; }

    test::TempHome home{test::TestEngine::Postgres};
};

} // namespace

TEST(PostgresFailureKinds, EachSqlStateHasTheKindWhoseMessageSaysWhatToDo)
{
    const std::pair<const char *, FailureKind> cases[] = {
        {"53100", FailureKind::DiskFull}, {"42501", FailureKind::Denied},
        {"55P03", FailureKind::Busy},     {"57014", FailureKind::Busy},
        {"40001", FailureKind::Busy},     {"40P01", FailureKind::Busy},
        {"08006", FailureKind::Lost},     {"08003", FailureKind::Lost},
        {"57P01", FailureKind::Lost},     {"23505", FailureKind::Duplicate},
        {"23502", FailureKind::Invalid},  {"23514", FailureKind::Invalid},
        {"22001", FailureKind::Invalid},  {"25006", FailureKind::ReadOnly},
        {"XX001", FailureKind::Corrupt},  {"58030", FailureKind::Io},
        {"28P01", FailureKind::Denied},   {"42P01", FailureKind::General},
        {"", FailureKind::General},
    };
    for (const auto &[state, kind] : cases)
        EXPECT_EQ(postgresFailureKind(state), kind) << state;
}

TEST_F(ServerFailures, ADiskFullAndAMissingPermissionAreToldInPortugueseAndThePostStaysPending)
{
    // The server's full disk, as its storage layer reports it.
    home.exec("CREATE FUNCTION cheio() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
              "EXCEPTION 'could not extend file \"base/1/2\": No space left on device' USING "
              "ERRCODE = 'disk_full'; END $$; CREATE TRIGGER cheio BEFORE INSERT ON "
              "\"tblBancos\" FOR EACH ROW WHEN (NEW.\"Banco\" = 'CHEIO') EXECUTE FUNCTION cheio()");
    TModuloDados dm(home.connect());
    Table &t = dm.CadBanco;
    t.open();
    t.append();
    t.setText("Banco", "CHEIO");
    const Refusal full = refusalOf([&] { t.post(); });
    EXPECT_EQ(full.message, "CadBanco: " + failureMessage(FailureKind::DiskFull, where()));
    EXPECT_EQ(full.kind, FailureKind::DiskFull);
    EXPECT_TRUE(contains(full.technical, "53100")) << full.technical;
    EXPECT_TRUE(contains(full.technical, "No space left on device")) << full.technical;
    EXPECT_FALSE(contains(full.message, "No space")) << full.message;
    EXPECT_EQ(t.state(), TableState::Insert);
    t.setText("Banco", "SAFRA");
    t.post();

    // An account that may only read: its write is refused as a permission, not in English.
    const std::string role = "leitor_" + std::to_string(std::random_device{}() % 1000000);
    home.exec("CREATE ROLE " + role + " NOLOGIN; GRANT SELECT ON ALL TABLES IN SCHEMA public TO " +
              role);
    {
        TModuloDados reader(openServer(home.conninfo() + " options='-c role=" + role + "'"));
        Table &r = reader.CadBanco;
        r.open();
        EXPECT_EQ(r.recordCount(), 2);
        r.append();
        r.setText("Banco", "SEM PERMISSAO");
        const Refusal denied = refusalOf([&] { r.post(); });
        EXPECT_EQ(denied.kind, FailureKind::Denied);
        EXPECT_EQ(denied.message, "CadBanco: " + failureMessage(FailureKind::Denied, where()));
        EXPECT_TRUE(contains(denied.technical, "42501")) << denied.technical;
        EXPECT_TRUE(contains(denied.technical, "permission denied")) << denied.technical;
        EXPECT_EQ(r.state(), TableState::Insert);
        r.cancel();
    }
    home.exec("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role + "; DROP ROLE " + role);
    EXPECT_EQ(home.scalar("SELECT string_agg(\"Banco\", ',' ORDER BY \"Codigo\") FROM "
                          "\"tblBancos\""),
              "ITAU,SAFRA");
}

TEST_F(ServerFailures, ARowAnotherConnectionHoldsIsGivenUpAfterTheBusyWaitWithTheChangePending)
{
    TModuloDados dm(home.connect());
    Table &t = dm.CadBanco;
    t.open();
    // Another workstation is in the middle of changing the same row.
    std::unique_ptr<PGconn, void (*)(PGconn *)> other(PQconnectdb(home.conninfo().c_str()),
                                                      PQfinish);
    ASSERT_EQ(PQstatus(other.get()), CONNECTION_OK);
    PQclear(PQexec(other.get(), "BEGIN"));
    PGresult *held = PQexec(other.get(), "SELECT * FROM \"tblBancos\" FOR UPDATE");
    ASSERT_EQ(PQresultStatus(held), PGRES_TUPLES_OK);
    PQclear(held);

    t.edit();
    t.setText("Banco", "ITAU NOVO");
    const auto start = std::chrono::steady_clock::now();
    const Refusal busy = refusalOf([&] { t.post(); });
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(busy.kind, FailureKind::Busy);
    EXPECT_EQ(busy.message,
              "CadBanco: O banco de dados está ocupado por outra estação. Tente novamente.");
    EXPECT_TRUE(contains(busy.technical, "55P03")) << busy.technical;
    // The busy wait of SQLite, not the 39 s of an unbounded lock wait.
    EXPECT_GE(waited, 4.5);
    EXPECT_LT(waited, 10.0);
    EXPECT_EQ(t.state(), TableState::Edit);
    EXPECT_EQ(t.text("Banco"), "ITAU NOVO");

    PQclear(PQexec(other.get(), "ROLLBACK"));
    t.post();
    EXPECT_EQ(home.scalar("SELECT \"Banco\" FROM \"tblBancos\""), "ITAU NOVO");
}

namespace {

// Ends the table object's server session from another connection, as an administrator's
// pg_terminate_backend does, and waits until it is gone.
void killSession(const test::TempHome &home, TModuloDados &dm)
{
    auto &engine = static_cast<PostgresEngine &>(dm.CALDRIN().engine());
    const std::string pid = engine.query("SELECT pg_backend_pid()")[0][0];
    home.exec("SELECT pg_terminate_backend(" + pid + ")");
    for (int i = 0;
         i < 200 && home.scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) != "0";
         ++i)
        usleep(10000);
}

} // namespace

TEST_F(ServerFailures, AKilledSessionIsTakenUpAgainByTheNextReadAndTheNextWrite)
{
    TModuloDados dm(home.connect());
    Table &t = dm.CadBanco;
    // A read after the kill: answered on a new connection, without a word to the operator.
    killSession(home, dm);
    EXPECT_NO_THROW(t.open());
    EXPECT_EQ(t.recordCount(), 1);
    // A write after the kill never reached the old session: sent on the new one, stored once.
    killSession(home, dm);
    t.append();
    t.setText("Banco", "DEPOIS");
    EXPECT_NO_THROW(t.post());
    killSession(home, dm);
    t.first();
    t.edit();
    t.setText("Banco", "ITAU DE NOVO");
    EXPECT_NO_THROW(t.post());
    killSession(home, dm);
    EXPECT_NO_THROW(t.refresh());
    EXPECT_EQ(home.scalar("SELECT string_agg(\"Banco\", ',' ORDER BY \"Codigo\") FROM "
                          "\"tblBancos\""),
              "ITAU DE NOVO,DEPOIS");
}

TEST(ServerRestart, ARestartWhileTheWorkstationWasIdleTroublesNoOne)
{
    if (test::testServer().empty() && !test::testServerRequired())
        GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
    test::PrivateServer pg;
    pg.createDatabase(true);
    TModuloDados dm(openServer(pg.conninfo()));
    Table &t = dm.CadBanco;
    t.open();
    pg.stop();
    pg.start();
    t.append();
    t.setText("Banco", "DEPOIS DO REINICIO");
    EXPECT_NO_THROW(t.post());
    pg.stop();
    pg.start();
    t.close();
    EXPECT_NO_THROW(t.open());
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.text("Banco"), "DEPOIS DO REINICIO");
}
