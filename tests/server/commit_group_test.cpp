// The server's group commit on an SQLite file: works of many threads committed together on one
// another's connections, each whole or not at all, a failed one back alone with its thread told,
// and a failed commit telling every thread of its group.
#include "server/CommitGroup.h"

#include "data/DataError.h"
#include "data/Value.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace caldrin::test {
namespace {

const std::vector<ColumnDef> bankColumns = {{"Codigo", FieldKind::AutoNumber, 0, true},
                                            {"Banco", FieldKind::Text, 50}};

struct Connection
{
    explicit Connection(std::unique_ptr<Database> database) : db(std::move(database)) {}
    std::unique_ptr<Database> db;
    std::atomic<int> dropped = 0;
    Engine &engine() { return db->engine(); }
    void dropPending() { ++dropped; }
};

void insertBank(Connection &c, const std::string &name)
{
    c.engine().insert("tblBancos", bankColumns, {Value(), Value::text(name)});
}

TEST(CommitGroup, WorksOfManyThreadsAreCommittedTogetherEachWholeAFailedOneAlone)
{
    TempHome home;
    server::CommitGroup<Connection> group(true);
    constexpr int threads = 8, each = 12;
    std::vector<std::unique_ptr<Connection>> connections;
    for (int t = 0; t < threads; ++t)
        connections.push_back(std::make_unique<Connection>(home.connect()));
    std::atomic<int> onAnother = 0, refused = 0, wrongRefusal = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            Connection &own = *connections[static_cast<std::size_t>(t)];
            for (int i = 0; i < each; ++i) {
                const std::string name = "B" + std::to_string(t) + "-" + std::to_string(i);
                // Every third work of a thread fails after its first row.
                const bool fails = i % 3 == 2;
                try {
                    group.commit(own, [&](Connection &c) {
                        if (&c != &own)
                            ++onAnother;
                        insertBank(c, name);
                        // Long enough for the other threads to queue behind it.
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        if (fails)
                            throw DataError("recusado");
                        insertBank(c, name + "-par");
                    });
                    if (fails)
                        ++wrongRefusal;
                } catch (const DataError &e) {
                    if (fails && std::string(e.what()) == "recusado")
                        ++refused;
                    else
                        ++wrongRefusal;
                }
            }
        });
    for (std::thread &w : workers)
        w.join();

    EXPECT_GT(onAnother.load(), 0) << "no work was committed in another thread's group";
    EXPECT_EQ(wrongRefusal.load(), 0);
    EXPECT_EQ(refused.load(), threads * each / 3);
    int dropped = 0;
    for (const auto &c : connections)
        dropped += c->dropped;
    EXPECT_EQ(dropped, threads * each / 3);
    // The good works whole, the failed ones not at all.
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos"),
              std::to_string(2 * threads * each * 2 / 3));
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos WHERE Banco LIKE 'B%-2' OR Banco LIKE "
                          "'B%-5' OR Banco LIKE 'B%-8' OR Banco LIKE 'B%-11'"),
              "0");
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos a WHERE Banco NOT LIKE '%-par' AND NOT "
                          "EXISTS (SELECT 1 FROM tblBancos b WHERE b.Banco = a.Banco || '-par')"),
              "0");
}

TEST(CommitGroup, AFailedCommitFailsEveryWorkOfItsGroup)
{
    TempHome home;
    server::CommitGroup<Connection> group(true);
    // A workstation holding the file's write lock past the busy wait: no group can begin.
    sqlite3 *station = nullptr;
    ASSERT_EQ(sqlite3_open(home.dbPath().c_str(), &station), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(station, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    constexpr int threads = 4;
    std::vector<std::unique_ptr<Connection>> connections;
    for (int t = 0; t < threads; ++t)
        connections.push_back(std::make_unique<Connection>(home.connect()));
    std::atomic<int> busy = 0, ran = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            try {
                group.commit(*connections[static_cast<std::size_t>(t)], [&](Connection &c) {
                    ++ran;
                    insertBank(c, "B" + std::to_string(t));
                });
            } catch (const DataError &e) {
                if (e.kind() == FailureKind::Busy)
                    ++busy;
            }
        });
        // The first alone in its group; the others queue behind it, to go in one group next.
        if (t == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (std::thread &w : workers)
        w.join();
    sqlite3_exec(station, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(station);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(busy.load(), threads);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos"), "0");
}

} // namespace
} // namespace caldrin::test
