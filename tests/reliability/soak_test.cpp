// Several processes appending to one table and editing shared counters in another for a
// bounded time, on the SQLite file and on a server: afterwards no row is lost, no number is
// given twice, and every counter holds exactly the increments that returned (a change that
// lost a race is refused, never silently overwritten, and the refusal is the Portuguese
// message of its kind).
#include "data/Database.h"
#include "data/UntModuloDados.h"
#include "data/Value.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace caldrin;

namespace {

struct Tally
{
    long long appends = 0, increments = 0, conflicts = 0, busy = 0;
    long long foreign = 0; // refusals whose message is not their kind's Portuguese text
};

int envInt(const char *name, int fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Enough counters that a long run (8 processes for a minute on a server: some 400 000
// increments) stays within Qtd's small-integer range, few enough that they are contended.
constexpr int kCounters = 48;

[[noreturn]] void worker(const test::TempHome &home, int who, double seconds, int out)
{
    Tally tally;
    try {
        std::mt19937 rnd(unsigned(who) * 7919u);
        TModuloDados m(home.connect());
        Table &log = m.TbEstatistica02;
        Table &counters = m.TbEstatistica;
        log.open();
        counters.setFilter("Usuario='CONTADOR'");
        counters.setFiltered(true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            try {
                if (rnd() % 2) {
                    log.append();
                    log.setText("Usuario", "P" + std::to_string(who));
                    log.setText("Numero", std::to_string(tally.appends));
                    log.post();
                    ++tally.appends;
                } else {
                    // Read, then change: another process may change the row in between.
                    counters.close();
                    counters.open();
                    counters.moveTo(int(rnd() % kCounters));
                    const std::int64_t qtd = counters.value("Qtd").asInteger();
                    counters.edit();
                    counters.setValue("Qtd", Value::integer(qtd + 1));
                    counters.post();
                    ++tally.increments;
                }
            } catch (const DataError &e) {
                (e.kind() == FailureKind::Busy ? tally.busy : tally.conflicts)++;
                const std::string what = e.what();
                const std::string expected = failureMessage(e.kind(), "");
                if (e.kind() != FailureKind::Busy && e.kind() != FailureKind::Conflict)
                    ++tally.foreign;
                else if (what.size() < expected.size() ||
                         what.compare(what.size() - expected.size(), expected.size(), expected))
                    ++tally.foreign;
                log.cancel();
                counters.cancel();
            }
        }
    } catch (...) {
        _exit(3);
    }
    if (write(out, &tally, sizeof tally) != sizeof tally)
        _exit(4);
    _exit(0);
}

} // namespace

class Soak : public ::testing::TestWithParam<test::TestEngine>
{
};

TEST_P(Soak, ProcessesAppendingAndEditingOneDatabaseLoseNothingAndNeverOverwriteSilently)
{
    test::TempHome home(GetParam());
    if (!home.available())
        GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
    const int processes = envInt("CALDRIN_SOAK_PROCESSES", 4);
    const int seconds = envInt("CALDRIN_SOAK_SECONDS", 6);
    for (int i = 0; i < kCounters; ++i)
        home.exec("INSERT INTO \"tbl_Estatisticas\" (\"Usuario\", \"Qtd\") VALUES "
                  "('CONTADOR', 0)");

    std::vector<pid_t> children;
    std::vector<int> pipes;
    for (int p = 0; p < processes; ++p) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            worker(home, p, seconds, fds[1]);
        }
        close(fds[1]);
        children.push_back(pid);
        pipes.push_back(fds[0]);
    }
    Tally total;
    for (int p = 0; p < processes; ++p) {
        Tally t;
        const bool reported = read(pipes[p], &t, sizeof t) == sizeof t;
        close(pipes[p]);
        int status = 0;
        waitpid(children[p], &status, 0);
        ASSERT_TRUE(reported && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << p;
        total.appends += t.appends;
        total.increments += t.increments;
        total.conflicts += t.conflicts;
        total.busy += t.busy;
        total.foreign += t.foreign;
        // Every number a process gave is there once.
        EXPECT_EQ(home.scalar("SELECT count(DISTINCT \"Numero\") FROM \"tbl_Estatisticas02\" "
                              "WHERE \"Usuario\" = 'P" +
                              std::to_string(p) + "'"),
                  std::to_string(t.appends));
    }
    const long long rows = std::stoll(home.scalar("SELECT count(*) FROM \"tbl_Estatisticas02\""));
    const long long ids =
        std::stoll(home.scalar("SELECT count(DISTINCT \"ID\") FROM \"tbl_Estatisticas02\""));
    const long long counted = std::stoll(home.scalar(
        "SELECT sum(\"Qtd\") FROM \"tbl_Estatisticas\" WHERE \"Usuario\" = 'CONTADOR'"));
    EXPECT_EQ(rows, total.appends);
    EXPECT_EQ(ids, rows);
    EXPECT_EQ(counted, total.increments);
    EXPECT_GT(total.appends, 0);
    EXPECT_GT(total.increments, 0);
    EXPECT_EQ(total.foreign, 0);
    auto db = home.connect();
    EXPECT_EQ(db->engine().integrityCheck(), "");
    std::cout << "soak (" << test::engineName(GetParam()) << "): " << processes << " processes x "
              << seconds << " s; " << total.appends << " appends (" << total.appends - rows
              << " rows lost, " << rows - ids << " duplicate numbers), " << total.increments
              << " increments (" << total.increments - counted << " silently lost), "
              << total.conflicts << " conflicts and " << total.busy << " busy refusals reported, "
              << total.foreign << " not in their Portuguese words\n";
}

INSTANTIATE_TEST_SUITE_P(Engines, Soak, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });
