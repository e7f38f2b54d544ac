// Writers killed with SIGKILL at random points of their posts, again and again on one database
// (the SQLite file, and a server's database, whose client dies mid-statement): after every kill
// the integrity check passes and every post that returned is there.
#include "data/Database.h"
#include "data/UntModuloDados.h"
#include "data/Value.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace caldrin;

namespace {

// What the writer tells the test, one record per step: an intent before a change, a report
// after the operation returned.
struct Report
{
    char what;          // 'A' appended, 'e' edit intended, 'E' edited, 'd' delete intended, 'D'
    std::int64_t id;    // the row's auto-number
    std::int32_t value; // Qtd written
};

int envInt(const char *name, int fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

[[noreturn]] void writer(const test::TempHome &home, int out, unsigned seed)
{
    std::mt19937 rnd(seed);
    try {
        TModuloDados m(home.connect());
        Table &t = m.TbEstatistica;
        t.open();
        auto say = [&](char what, std::int64_t id, std::int32_t value) {
            const Report r{what, id, value};
            if (write(out, &r, sizeof r) != sizeof r)
                _exit(4);
        };
        for (std::int32_t i = 1;; ++i) {
            const int pick = int(rnd() % 10);
            if (pick < 6 || t.recordCount() < 3) {
                t.append();
                t.setText("Usuario", "CRASH");
                t.setValue("Qtd", Value::integer(i % 30000));
                t.post();
                say('A', t.value("ID").asInteger(), i % 30000);
            } else {
                t.moveTo(int(rnd() % unsigned(t.recordCount())));
                const std::int64_t id = t.value("ID").asInteger();
                if (pick < 9) {
                    say('e', id, i % 30000);
                    t.edit();
                    t.setValue("Qtd", Value::integer(i % 30000));
                    t.post();
                    say('E', id, i % 30000);
                } else {
                    say('d', id, 0);
                    t.remove();
                    say('D', id, 0);
                }
            }
        }
    } catch (...) {
        _exit(3);
    }
}

} // namespace

class Crash : public ::testing::TestWithParam<test::TestEngine>
{
};

TEST_P(Crash, WritersKilledAtRandomPointsLoseNoReturnedPostAndLeaveASoundDatabase)
{
    test::TempHome home(GetParam());
    if (!home.available())
        GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
    const int runs = envInt("CALDRIN_CRASH_RUNS", 40);
    std::mt19937 rnd(20261220);
    // The last reported state of every row, and the values an unreported step may have left.
    std::map<std::int64_t, std::int32_t> rows;
    std::map<std::int64_t, std::set<std::int32_t>> maybe;
    std::set<std::int64_t> deleted, maybeDeleted;
    long long reports = 0, killedMidRun = 0, lost = 0;
    for (int run = 0; run < runs; ++run) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            writer(home, fds[1], unsigned(run));
        }
        close(fds[1]);
        // Kill after a random number of reports plus a random fraction of a post.
        const int wait = int(rnd() % 40);
        auto take = [&](const Report &r) {
            ++reports;
            switch (r.what) {
            case 'A':
                rows[r.id] = r.value;
                maybe.erase(r.id);
                break;
            case 'e':
                maybe[r.id].insert(r.value);
                break;
            case 'E':
                rows[r.id] = r.value;
                maybe.erase(r.id);
                break;
            case 'd':
                maybeDeleted.insert(r.id);
                break;
            case 'D':
                deleted.insert(r.id);
                rows.erase(r.id);
                break;
            }
        };
        Report r{};
        for (int i = 0; i < wait && read(fds[0], &r, sizeof r) == sizeof r; ++i)
            take(r);
        usleep(useconds_t(rnd() % 3000));
        kill(child, SIGKILL);
        while (read(fds[0], &r, sizeof r) == sizeof r)
            take(r);
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << ": the writer ended on its own";
        ++killedMidRun;

        auto db = home.connect();
        ASSERT_EQ(db->engine().integrityCheck(), "") << "run " << run;
        Table t(*db, "TbEstatistica", "tbl_Estatisticas");
        t.open();
        std::map<std::int64_t, std::int32_t> stored;
        for (int i = 0; i < t.recordCount(); ++i)
            stored[t.rowValue(i, "ID").asInteger()] = std::int32_t(t.rowValue(i, "Qtd").asInteger());
        for (const auto &[id, value] : rows) {
            const auto it = stored.find(id);
            if (it == stored.end()) {
                if (!maybeDeleted.count(id)) {
                    ++lost;
                    ADD_FAILURE() << "run " << run << ": row " << id << " lost";
                }
                continue;
            }
            const bool reported = it->second == value;
            const bool unreportedEdit = maybe.count(id) && maybe[id].count(it->second);
            if (!reported && !unreportedEdit) {
                ++lost;
                ADD_FAILURE() << "run " << run << ": row " << id << " holds " << it->second
                              << ", not " << value;
            }
        }
        for (std::int64_t id : deleted)
            EXPECT_FALSE(stored.count(id)) << "run " << run << ": deleted row " << id << " is back";
        // What was checked is the truth for the next run (rows the test never heard of are
        // appends killed before their report).
        rows = stored;
        maybe.clear();
        maybeDeleted.clear();
    }
    std::cout << "crash (" << test::engineName(GetParam()) << "): " << killedMidRun
              << " writers killed, " << reports << " steps reported, " << rows.size()
              << " rows at the end, " << lost
              << " returned posts lost or changed, integrity check passed after every kill\n";
}

INSTANTIATE_TEST_SUITE_P(Engines, Crash, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });
