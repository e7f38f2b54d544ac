// Many connections of one process writing to one SQLite file, as caldrin-server's do: they take
// turns without refusals, the served file's log is checkpointed by its own thread and stays
// bounded, a workstation's reader keeps its snapshot meanwhile, and a thread that writes on a
// second connection inside its first one's transaction is refused as before, never stuck.
#include "data/DataError.h"
#include "data/Database.h"
#include "data/Value.h"
#include "storage/Connect.h"
#include "storage/SqliteShare.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

using namespace caldrin;
namespace fs = std::filesystem;

namespace {

const std::vector<ColumnDef> bankColumns = {{"Codigo", FieldKind::AutoNumber, 0, true},
                                            {"Banco", FieldKind::Text, 50}};

std::uintmax_t walSize(const test::TempHome &home)
{
    std::error_code ec;
    const auto size = fs::file_size(home.dbPath() + "-wal", ec);
    return ec ? 0 : size;
}

} // namespace

TEST(SqliteShare, ManyWritersOfOneServedFileLoseNothingAndItsLogStaysBounded)
{
    test::TempHome home;
    constexpr int pages = 40;
    SqliteServing serving(home.dbPath(), pages, 64);

    // A workstation's reader (another connection, SQLite's own settings) holding its snapshot
    // while the writers go on.
    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open(home.dbPath().c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM tblBancos", nullptr, nullptr, nullptr),
        SQLITE_OK);

    constexpr int threads = 12, each = 40;
    std::atomic<int> failures = 0;
    const auto writeRound = [&](int round) {
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t)
            writers.emplace_back([&, t] {
                auto db = home.connect();
                Engine &e = db->engine();
                for (int i = 0; i < each; ++i) {
                    const std::string bank = "B" + std::to_string((round * threads + t) * each + i);
                    try {
                        e.transaction([&] {
                            e.insert("tblBancos", bankColumns, {Value(), Value::text(bank)});
                            e.insert("tblBancos", bankColumns, {Value(), Value::text("PAR")});
                        });
                    } catch (const DataError &) {
                        ++failures;
                    }
                }
            });
        for (std::thread &w : writers)
            w.join();
    };
    writeRound(0);
    // SQLite cannot start the log over under a reader: it grew, and nobody was refused.
    EXPECT_GT(walSize(home), 8u * pages * 4096);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    std::atomic<bool> writing = true;
    std::atomic<std::uintmax_t> largest = 0;
    std::thread watcher([&] {
        // From the first time the log is cut back.
        while (writing) {
            if (largest > 0 || walSize(home) < 2u * pages * 4096)
                largest = std::max(largest.load(), walSize(home));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    writeRound(1);
    writing = false;
    watcher.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos"), std::to_string(4 * threads * each));
    EXPECT_EQ(home.scalar("SELECT count(DISTINCT Banco) FROM tblBancos"),
              std::to_string(2 * threads * each + 1));
    EXPECT_GT(serving.checkpoints(), 0u);
    // Written whole, the log would hold every page of the 480 commits after the reader went
    // (megabytes); checkpointed, it is cut back to the bound.
    const std::uintmax_t bound = 8u * pages * 4096;
    EXPECT_LT(largest.load(), bound) << largest.load();
    EXPECT_LT(walSize(home), bound);
    EXPECT_EQ(home.scalar("PRAGMA integrity_check"), "ok");
}

TEST(SqliteShare, TheReaderKeepsItsSnapshotWhileTheServedFileIsCheckpointed)
{
    test::TempHome home;
    SqliteServing serving(home.dbPath(), 10, 64);
    auto writer = home.connect();
    Engine &e = writer->engine();
    e.transaction([&] { e.insert("tblBancos", bankColumns, {Value(), Value::text("ANTES")}); });

    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open(home.dbPath().c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto count = [&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(reader, "SELECT count(*) FROM tblBancos", -1, &st, nullptr);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    EXPECT_EQ(count(), 1);
    const auto before = serving.checkpoints();
    for (int i = 0; i < 200; ++i)
        e.transaction([&] { e.insert("tblBancos", bankColumns, {Value(), Value::text("X")}); });
    for (int wait = 0; wait < 200 && serving.checkpoints() == before; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(serving.checkpoints(), before);
    EXPECT_EQ(count(), 1); // its snapshot, checkpoints or not
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    EXPECT_EQ(count(), 201);
    sqlite3_close(reader);
}

TEST(SqliteShare, ASecondConnectionWrittenInsideTheFirstsTransactionIsRefusedNotStuck)
{
    test::TempHome home;
    auto first = home.connect(), second = home.connect();
    std::string refusal;
    first->engine().transaction([&] {
        first->engine().insert("tblBancos", bankColumns, {Value(), Value::text("PRIMEIRO")});
        try {
            second->engine().insert("tblBancos", bankColumns, {Value(), Value::text("SEGUNDO")});
        } catch (const DataError &e) {
            EXPECT_EQ(e.kind(), FailureKind::Busy);
            refusal = e.what();
        }
    });
    EXPECT_NE(refusal.find("ocupado"), std::string::npos) << refusal;
    EXPECT_EQ(home.scalar("SELECT group_concat(Banco) FROM tblBancos"), "PRIMEIRO");
}
