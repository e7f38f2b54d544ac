// Several connections and processes over one database, on both engines: optimistic concurrency
// between two workstations and two processes, two processes appending at once, and a writer
// killed in the middle of its posts.
#include "data/Database.h"
#include "data/UntModuloDados.h"
#include "data/Value.h"
#include "support/data/Errors.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace caldrin;

namespace {

// In Portuguese, saying what happened and what to do; the engine's words go to the log only.
const std::string kRowChanged =
    "O registro foi alterado por outra estação depois de lido; esta alteração não foi gravada. "
    "Cancele, abra a tela de novo para ver os dados atuais e grave de novo.";

using test::errorOf;

// Runs `work` in a child process; the child's exit status is 0 when `work` returned.
pid_t spawn(const std::function<void()> &work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 0;
        try {
            work();
        } catch (...) {
            // An exception must not travel up into the child's copy of the test runner. It becomes
            // a status other than 0, which the parent's check then reports.
            status = 3;
        }
        // _exit skips the exit handlers and the destructors of everything copied from the parent,
        // so the child cannot tear down objects the parent still uses.
        _exit(status);
    }
    return pid;
}

// A child ended by a signal gives -1, which no exit status can be, so it is never taken for
// success.
int waitExit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test runs once for each engine, on a home made for that engine. Every home.connect() stands
// for one more workstation.
class Concurrency : public ::testing::TestWithParam<test::TestEngine>
{
protected:
    test::TempHome home{GetParam()};
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running against a server that is not there.
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
    }
    void addBanks()
    {
        // The names are quoted because PostgreSQL would fold them to lower case. In the new table
        // ITAU gets Codigo 1 and CAIXA 2.
        home.exec("INSERT INTO \"tblBancos\" (\"Banco\") VALUES ('ITAU'), ('CAIXA')");
    }
    // This reads the database itself, so it shows what was stored and not what a table object
    // holds.
    std::string bank1()
    {
        return home.scalar("SELECT \"Banco\" FROM \"tblBancos\" WHERE \"Codigo\" = 1");
    }
    std::string banks() { return home.scalar("SELECT COUNT(*) FROM \"tblBancos\""); }
};

} // namespace

TEST_P(Concurrency, EditOfARowChangedByAnotherWorkstationFailsAndStaysPending)
{
    addBanks();
    TModuloDados a(home.connect()), b(home.connect());
    Table &ta = a.CadBanco, &tb = b.CadBanco;
    // Both tables must read the row before either changes it; that makes the copy in ta out of
    // date once tb posts.
    ta.open();
    tb.open();

    tb.edit();
    tb.setText("Banco", "ITAU DE B");
    tb.post();

    ta.edit();
    ta.setText("Banco", "ITAU DE A");
    // ta read ITAU but the row now says ITAU DE B, so the post is refused and B's value stays.
    EXPECT_EQ(errorOf([&] { ta.post(); }), "CadBanco: " + kRowChanged);
    EXPECT_EQ(ta.state(), TableState::Edit);
    EXPECT_EQ(ta.text("Banco"), "ITAU DE A");
    EXPECT_EQ(bank1(), "ITAU DE B");
    // No update is lost: after cancel and a fresh read, A works on B's value.
    ta.cancel();
    // The cancel only drops the pending text. Without the refresh ta would still hold the old
    // copy, and its next post would be refused again.
    ta.refresh();
    EXPECT_EQ(ta.text("Banco"), "ITAU DE B");
    ta.edit();
    ta.setText("Banco", "ITAU DE A");
    ta.post();
    EXPECT_EQ(bank1(), "ITAU DE A");
}

TEST_P(Concurrency, DeleteOfAChangedOrRemovedRowFails)
{
    addBanks();
    TModuloDados a(home.connect()), b(home.connect());
    Table &ta = a.CadBanco, &tb = b.CadBanco;
    ta.open();
    tb.open();
    // B changes row 1: A's delete of its old copy is refused and the row stays.
    tb.edit();
    tb.setText("Banco", "ITAU NOVO");
    tb.post();
    EXPECT_EQ(errorOf([&] { ta.remove(); }), "CadBanco: " + kRowChanged);
    // The refused delete must leave the row in the table object as well as in the database.
    EXPECT_EQ(ta.recordCount(), 2);
    EXPECT_EQ(banks(), "2");
    // B deletes row 2: A's edit of it is refused, its change stays pending.
    tb.last();
    // This removes CAIXA, while ta still lists it and can start an edit on it.
    tb.remove();
    ta.last();
    ta.edit();
    ta.setText("Banco", "CAIXA FEDERAL");
    EXPECT_EQ(errorOf([&] { ta.post(); }), "CadBanco: " + kRowChanged);
    EXPECT_EQ(ta.state(), TableState::Edit);
    EXPECT_EQ(banks(), "1");
}

TEST_P(Concurrency, TwoProcessesAppendingKeepEveryRowWithDistinctNumbers)
{
    const int perProcess = 150;
    auto writer = [&](const std::string &who) {
        // The name is copied because the parameter of the outer lambda is gone when the inner one
        // runs; the rest lives in the test until both children have ended.
        return [&, who] {
            // The connection is opened after the fork, as neither SQLite nor PostgreSQL allows one
            // to be carried into a child process.
            TModuloDados m(home.connect());
            Table &t = m.TbEstatistica;
            t.open();
            for (int i = 0; i < perProcess; ++i) {
                t.append();
                t.setText("Usuario", who);
                // Each writer numbers its rows from 0 to 149, so the distinct count below would
                // show a row lost or written twice.
                t.setValue("Qtd", Value::integer(i));
                t.post();
            }
        };
    };
    const pid_t p1 = spawn(writer("P1"));
    // The second process starts before the first is waited for, so that their appends can overlap.
    const pid_t p2 = spawn(writer("P2"));
    EXPECT_EQ(waitExit(p1), 0);
    EXPECT_EQ(waitExit(p2), 0);
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM \"tbl_Estatisticas\""),
              std::to_string(2 * perProcess));
    // 300 distinct numbers in 300 rows mean that the two never got the same ID.
    EXPECT_EQ(home.scalar("SELECT COUNT(DISTINCT \"ID\") FROM \"tbl_Estatisticas\""),
              std::to_string(2 * perProcess));
    for (const char *who : {"P1", "P2"}) {
        EXPECT_EQ(home.scalar(std::string("SELECT COUNT(DISTINCT \"Qtd\") FROM "
                                          "\"tbl_Estatisticas\" WHERE \"Usuario\" = '") +
                              who + "'"),
                  std::to_string(perProcess));
    }
    auto db = home.connect();
    EXPECT_EQ(db->engine().integrityCheck(), "");
}

TEST_P(Concurrency, AnotherProcessesPostMakesThisOnesEditFail)
{
    addBanks();
    TModuloDados a(home.connect());
    Table &t = a.CadBanco;
    t.open();
    // The child works through a module and connection of its own and leaves the inherited copies
    // of a and t alone.
    const pid_t other = spawn([&] {
        TModuloDados m(home.connect());
        m.CadBanco.open();
        m.CadBanco.edit();
        m.CadBanco.setText("Banco", "ITAU DO OUTRO");
        m.CadBanco.post();
    });
    // The other post must be finished before this edit goes on, or the order of the two would be
    // left to chance.
    ASSERT_EQ(waitExit(other), 0);
    t.edit();
    t.setText("Banco", "ITAU DESTE");
    EXPECT_EQ(errorOf([&] { t.post(); }), "CadBanco: " + kRowChanged);
    EXPECT_EQ(t.state(), TableState::Edit);
    EXPECT_EQ(t.text("Banco"), "ITAU DESTE");
    EXPECT_EQ(bank1(), "ITAU DO OUTRO");
}

TEST_P(Concurrency, AWriterKilledMidRunLosesNoReturnedPost)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        try {
            TModuloDados m(home.connect());
            Table &t = m.TbEstatistica02;
            t.open();
            // The loop has no end of its own: the writer stops only when it is killed or when
            // something fails.
            for (int i = 0;; ++i) {
                t.append();
                t.setText("Usuario", "ESCRITOR");
                t.setText("Numero", std::to_string(i));
                t.post();
                // Only a post that returned is reported.
                const std::int64_t id = t.value("ID").asInteger();
                // A write this small to a pipe is never split, so the parent reads whole numbers
                // even if the kill comes at this point.
                if (write(fds[1], &id, sizeof id) != sizeof id)
                    _exit(4);
            }
        } catch (...) {
            // A writer that fails exits normally, and the check for a signal below then fails the
            // test.
            _exit(3);
        }
    }
    // The parent must give up its own write end, or the pipe would never report its end and the
    // second read loop would hang.
    close(fds[1]);
    std::vector<std::int64_t> ids;
    std::int64_t id;
    // Sixty reported posts show that the writer is well under way. A writer that dies early ends
    // the loop through the closed pipe.
    while (ids.size() < 60 && read(fds[0], &id, sizeof id) == sizeof id)
        ids.push_back(id);
    kill(child, SIGKILL);
    // Numbers still in the pipe belong to posts that returned before the kill, so they have to be
    // checked too.
    while (read(fds[0], &id, sizeof id) == sizeof id)
        ids.push_back(id);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
    ASSERT_GE(ids.size(), 60u);

    auto db = home.connect();
    EXPECT_EQ(db->engine().integrityCheck(), "");
    Table t(*db, "TbEstatistica02", "tbl_Estatisticas02");
    t.open();
    std::set<std::int64_t> stored;
    for (int i = 0; i < t.recordCount(); ++i)
        stored.insert(t.rowValue(i, "ID").asInteger());
    for (std::int64_t returned : ids)
        EXPECT_TRUE(stored.count(returned)) << "post " << returned << " was lost";
    // The kill can fall between a post and its report, so the table may hold a row more than was
    // reported, but never fewer.
    EXPECT_GE(stored.size(), ids.size());
}

// The engine's name becomes part of the test's name, so a failure tells which engine it came from.
INSTANTIATE_TEST_SUITE_P(Engines, Concurrency, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });
