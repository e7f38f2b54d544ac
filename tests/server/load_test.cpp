// caldrin-server with many clients consulting at once through real HTTP, on both engines: every
// answer is a success, every registered consultation is logged whole and once, and on SQLite the
// server's log of the file (the WAL) stays bounded while it serves and its checkpoint thread
// stops with it on SIGTERM; a workstation posting meanwhile is let in each time.
#include "support/data/LogCounts.h"
#include "support/server/ServerFixture.h"

#include "data/DataError.h"
#include "data/Database.h"
#include "data/Value.h"
#include "storage/Connect.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace caldrin::test {
namespace {

std::uintmax_t walSize(const std::string &home)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(databasePath(home) + "-wal", ec);
    return ec ? 0 : size;
}

TEST_P(ServerTest, ManyClientsConsultingAtOnceAreAllAnsweredAndLoggedOnceAndTheLogStaysBounded)
{
    ASSERT_TRUE(start("consultas_por_minuto = 100000\npedidos_por_minuto = 100000\n"
                      "conexoes_banco = 6\nthreads = 24\n"));
    auto session = http->Post("/api/v1/sessoes", basic(codeA, passwordA), "", json);
    ASSERT_TRUE(session);
    const std::string token = object(session)["token"].toString().toStdString();
    constexpr int clients = 16, each = 60;
    std::atomic<int> registered = 0, unregistered = 0, failed = 0;
    std::atomic<std::uintmax_t> largestWal = 0;
    std::vector<std::thread> load;
    for (int t = 0; t < clients; ++t)
        load.emplace_back([&, t] {
            auto c = server->client();
            for (int i = 0; i < each; ++i) {
                const bool party = (i + t) % 4 != 0;
                auto r = c->Post("/api/v1/consultas", {{"Authorization", "Bearer " + token}},
                                 body(party ? cpfP : cpfFree), json);
                if (!r || r->status != 200) {
                    ++failed;
                    ADD_FAILURE() << (r ? std::to_string(r->status) + " " + r->body
                                        : httplib::to_string(r.error()));
                } else if (object(r)["cadastrado"].toBool())
                    ++registered;
                else
                    ++unregistered;
                largestWal = std::max(largestWal.load(), walSize(home.home()));
            }
        });
    // A workstation posting meanwhile (another process to the server: SQLite's busy wait
    // between them) is let in each time.
    std::atomic<bool> loading = true;
    int posted = 0, refused = 0;
    std::thread workstation([&] {
        auto db = home.connect();
        Engine &e = db->engine();
        const std::vector<ColumnDef> bank = {{"Codigo", FieldKind::AutoNumber, 0, true},
                                             {"Banco", FieldKind::Text, 50}};
        while (loading) {
            try {
                e.transaction([&] {
                    e.insert("tblBancos", bank, {Value(), Value::text("ESTACAO")});
                });
                ++posted;
            } catch (const DataError &error) {
                ++refused;
                ADD_FAILURE() << error.what();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (std::thread &t : load)
        t.join();
    loading = false;
    workstation.join();
    EXPECT_EQ(refused, 0);
    EXPECT_GT(posted, 0);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM \"tblBancos\" WHERE \"Banco\" = 'ESTACAO'"),
              std::to_string(posted));

    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(registered.load(), clients * each * 3 / 4);
    EXPECT_EQ(unregistered.load(), clients * each / 4);
    const std::string answered = std::to_string(registered.load());
    EXPECT_EQ(count("tbl_Estatisticas02"), answered);
    EXPECT_EQ(count("tbl_Estatisticas03"), answered);
    EXPECT_EQ(count("tbl_Consultas_Servidor"), answered);
    EXPECT_EQ(home.scalar("SELECT count(DISTINCT \"Estatistica\") FROM \"tbl_Consultas_Servidor\""),
              answered);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM \"tbl_Estatisticas02\" e WHERE NOT EXISTS "
                          "(SELECT 1 FROM \"tbl_Consultas_Servidor\" s WHERE s.\"Estatistica\" = "
                          "e.\"ID\")"),
              "0");
    expectCountedAsLogged(home);
    if (GetParam() == TestEngine::Sqlite) {
        // Each logged consultation adds pages to the log; kept whole, the 720 of this run would
        // make it tens of megabytes. The server checkpoints it at a thousand pages and starts it
        // over; a few thousand pages more may come while that runs.
        EXPECT_LT(largestWal.load(), 4000u * 4096) << largestWal.load();
        EXPECT_LT(walSize(home.home()), 4000u * 4096);
    }
    // Its checkpoint thread stops with it: the stop is graceful, not a kill after the wait.
    EXPECT_EQ(server->stop(), 0) << server->errors();
    EXPECT_EQ(count("tbl_Estatisticas02"), answered);
    if (GetParam() == TestEngine::Sqlite) {
        EXPECT_EQ(home.scalar("PRAGMA integrity_check"), "ok");
    }
}

INSTANTIATE_TEST_SUITE_P(Server, ServerTest, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });

} // namespace
} // namespace caldrin::test
