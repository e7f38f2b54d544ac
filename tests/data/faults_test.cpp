// Faults a tester found: numbers beyond 64 bits in filters and currency columns, and the
// engine's failures (busy, damaged, read-only, not a CALDRIN file) as the operator reads them.
#include "data/Database.h"
#include "data/Filter.h"
#include "data/UntModuloDados.h"
#include "storage/Connect.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace caldrin;
namespace fs = std::filesystem;

namespace {

// Runs op and returns a copy of the DataError it throws, or nothing when it completes, so a test
// can check text, kind and technical detail together. Other exception types pass through and fail
// the test. Callers assert the result before reading from it.
std::optional<DataError> failureOf(const std::function<void()> &op)
{
    try {
        op();
    } catch (const DataError &e) {
        return e;
    }
    return std::nullopt;
}

// Binary mode keeps the bytes as they are on disk, so two reads can be compared exactly. An empty
// file gives an empty string.
std::string bytesOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Read as a currency amount, a count of ten-thousandths, kMax is 922337203685477,5807.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

} // namespace

// Filter values carry up to four decimals, and a stored integer brought to that scale can
// overflow: 1'000'000'000'000'000 times 10000 is 10^19, above the 9.22 * 10^18 that 64 bits hold.
// A wrapped product would turn these comparisons round, so the cases pair huge values with small
// bounds.
TEST(Limits, FilterComparesStoredIntegersBeyondTheCurrencyRangeExactly)
{
    struct Case
    {
        std::int64_t stored;
        const char *expression;
        bool passes;
    };
    // The last rows guard the other side: a fraction must not be rounded away to make the types
    // meet. 5 is less than 5,0001 and not equal to it, and -5 is greater than -5,0001.
    const Case cases[] = {
        {1'000'000'000'000'000, "Codigo>'0'", true},
        {1'000'000'000'000'000, "Codigo<'0'", false},
        {1'000'000'000'000'000, "Codigo>'99999999999999'", true},
        {-1'000'000'000'000'000, "Codigo<'0'", true},
        {-1'000'000'000'000'000, "Codigo>'-99999999999999'", false},
        {kMax, "Codigo>'1'", true},
        {kMin, "Codigo<'-1'", true},
        {kMin, "Codigo<>'0'", true},
        {5, "Codigo<'5,0001'", true},
        {5, "Codigo='5,0001'", false},
        {5, "Codigo='5'", true},
        {-5, "Codigo>'-5,0001'", true},
        {0, "Codigo>'-0,0001'", true},
    };
    for (const auto &c : cases) {
        // The filter is prepared once with one kind for its single clause. The year plays no part
        // here, as no clause holds a date.
        Filter f = Filter::parse(c.expression, "CadBanco");
        f.prepare({FieldKind::AutoNumber}, 2026);
        EXPECT_EQ(f.matches([&](std::size_t) { return Value::integer(c.stored); }), c.passes)
            << c.stored << " " << c.expression;
    }
}

// The column counts ten-thousandths in 64 bits, so whole amounts end at 922337203685477. 10^15 is
// a valid integer but no longer fits once scaled, and must be refused on both ways in: setValue
// with an integer and setText with typed text.
TEST(Limits, AnAmountBeyondTheCurrencyColumnIsAnErrorNamingTheColumnNeverAWrappedNumber)
{
    test::TempHome home;
    TModuloDados m(openSqlite(home.dbPath()));
    Table &t = m.TbCadChequesIrregulares;
    t.open();
    t.append();
    const std::string refused = "TbCadChequesIrregulares: O valor %s está fora dos limites do "
                                "campo 'Valor'";
    // The message repeats the refused amount as it was given, thousands points included, not a
    // normalised form of it.
    auto expected = [&](const std::string &v) {
        std::string s = refused;
        return s.replace(s.find("%s"), 2, v);
    };
    for (const std::int64_t v : {std::int64_t(1'000'000'000'000'000), kMax, kMin}) {
        const auto e = failureOf([&] { t.setValue("Valor", Value::integer(v)); });
        ASSERT_TRUE(e) << v;
        EXPECT_EQ(e->what(), expected(std::to_string(v)));
    }
    // The second text is one ten-thousandth above the limit. The last has too many digits for 64
    // bits even before scaling, so reading the digits has to notice the overflow too.
    for (const char *typed : {"1000000000000000", "922337203685477,5808", "-1.000.000.000.000.000",
                              "99999999999999999999999"}) {
        const auto e = failureOf([&] { t.setText("Valor", typed); });
        ASSERT_TRUE(e) << typed;
        EXPECT_EQ(e->what(), expected(typed));
    }
    // The largest amount the column holds, typed.
    t.setText("Valor", "922337203685477,5807");
    EXPECT_EQ(t.value("Valor").asCurrency().tenThousandths, kMax);
    t.setText("Valor", "-922.337.203.685.477,5807");
    // This is kMin + 1: the same magnitude as the positive limit, with thousands points accepted
    // in the typed text.
    EXPECT_EQ(t.value("Valor").asCurrency().tenThousandths, -kMax);
    t.setValue("Valor", Value());
    // Nothing was written by the refusals; the largest whole amount and padded texts go in.
    EXPECT_TRUE(t.value("Valor").isNull());
    // Scaled, this is 9223372036854770000, which leaves 5807 ten-thousandths of room below kMax.
    t.setValue("Valor", Value::integer(922'337'203'685'477));
    EXPECT_EQ(t.text("Valor"), "922337203685477,00");
    // The length of the text does not decide: leading zeros are skipped, and 12,5 becomes 125000
    // ten-thousandths.
    t.setText("Valor", "000000000000000012,5");
    EXPECT_EQ(t.value("Valor").asCurrency().tenThousandths, 125000);
    t.post();
    // Read straight from the database, the column holds the scaled integer, not 12.5.
    EXPECT_EQ(home.scalar("SELECT Valor FROM tbl_Cheques_Irregulares"), "125000");

    // An integer column refuses a 20-digit text as out of its range, not as "not a number".
    Table &e = m.TbEstatistica;
    e.open();
    e.append();
    const auto big = failureOf([&] { e.setText("Qtd", "99999999999999999999"); });
    ASSERT_TRUE(big);
    EXPECT_EQ(std::string(big->what()),
              "TbEstatistica: O valor 99999999999999999999 está fora dos limites do campo 'Qtd'");
    // The conversion refuses by itself, so code that uses it without going through a table column
    // also gets an error and not a wrapped amount.
    EXPECT_THROW(Value::integer(kMax).asCurrency(), DataError);
}

// SQLite allows one writer at a time. A second connection holds the write lock for the whole of
// the first post, which must fail without losing the typed row; once the lock is gone, the same
// post must succeed.
TEST(EngineFailures, ABusyDatabaseSaysSoInPortugueseAndTheChangeStaysPending)
{
    test::TempHome home;
    TModuloDados m(openSqlite(home.dbPath()));
    Table &t = m.CadBanco;
    t.open();
    t.append();
    t.setText("Banco", "ITAU");

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(home.dbPath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, before the post below starts.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO tblBancos (Banco) VALUES ('X')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto e = failureOf([&] { t.post(); }); // after the busy wait
    // The lock is released before any assertion on the result, since a failing ASSERT leaves the
    // test and would otherwise keep the other connection open.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::string(e->what()),
              "CadBanco: O banco de dados está ocupado por outra estação. Tente novamente.");
    EXPECT_EQ(e->kind(), FailureKind::Busy);
    EXPECT_NE(e->technical().find("database is locked"), std::string::npos) << e->technical();
    // The technical text carries the engine's message but not the SQL statement that failed.
    EXPECT_EQ(e->technical().find("INSERT"), std::string::npos) << e->technical();
    // Still in Insert, the row keeps its typed values, so the next post writes it without
    // retyping. The other connection's X was rolled back, which leaves ITAU alone in the table.
    EXPECT_EQ(t.state(), TableState::Insert);
    t.post();
    EXPECT_EQ(home.scalar("SELECT group_concat(Banco) FROM tblBancos"), "ITAU");
}

// A writer kept waiting by another goes on once that one commits, well within the busy wait.
TEST(EngineFailures, AWriterWaitsForAnotherToCommitThenWrites)
{
    test::TempHome home;
    TModuloDados m(openSqlite(home.dbPath()));
    Table &t = m.CadBanco;
    t.open();
    t.append();
    t.setText("Banco", "ITAU");

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(home.dbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO tblBancos (Banco) VALUES ('X')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The commit comes from a second thread because post blocks this one while it waits for the
    // lock. Until the join, only that thread uses the other connection.
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    const auto e = failureOf([&] { t.post(); });
    // The join must come before the close: the thread still needs the connection for its COMMIT,
    // and a joinable std::thread that is destroyed ends the program.
    commit.join();
    sqlite3_close(other);
    // The streamed message is evaluated only when the check fails, so an empty e is not
    // dereferenced.
    EXPECT_FALSE(e) << e->what();
    EXPECT_EQ(t.state(), TableState::Browse);
    // Ordered by Codigo, X comes first: the waiting insert got its number after the other writer's
    // row was committed.
    EXPECT_EQ(home.scalar("SELECT group_concat(Banco) FROM (SELECT Banco FROM tblBancos ORDER BY "
                          "Codigo)"),
              "X,ITAU");
}

// The first page stays intact, so the file is still recognised as a database and the damage shows
// when later pages are read. It must surface while the module is being set up, not at some later
// query.
TEST(EngineFailures, ADamagedFileIsReportedAsDamagedWithWhatToDo)
{
    test::TempHome home;
    home.exec("INSERT INTO tblBancos (Banco) VALUES ('A'), ('B')");
    {
        // Every page after the first (the schema) overwritten.
        std::fstream f(home.dbPath(), std::ios::binary | std::ios::in | std::ios::out);
        // Opening for both reading and writing does not truncate, so the first 4096 bytes survive
        // and the file keeps its length. The inner block closes the stream, which flushes the
        // bytes before the database is opened.
        const auto size = fs::file_size(home.dbPath());
        f.seekp(4096);
        f << std::string(size - 4096, '\xA5');
    }
    const auto e = failureOf([&] { TModuloDados m(openSqlite(home.dbPath())); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind(), FailureKind::Corrupt);
    EXPECT_NE(std::string(e->what()).find("O banco de dados está danificado: " + home.dbPath() +
                                          "; restaure uma cópia de segurança."),
              std::string::npos)
        << e->what();
    EXPECT_NE(e->technical().find("malformed"), std::string::npos) << e->technical();
}

// SQLite takes a zero-length file for a new, empty database, and the foreign file is a valid
// database with other tables, so neither fails to open by itself. The refusal has to come from
// checking the contents, ahead of any statement that writes.
TEST(EngineFailures, AnEmptyOrForeignFileIsRefusedBeforeAnythingIsWrittenToIt)
{
    test::TempHome home;
    const std::string empty = home.home() + "/BD/Vazio.db";
    std::ofstream(empty, std::ios::binary).close();
    const std::string foreign = home.home() + "/BD/Outro.db";
    {
        sqlite3 *db = nullptr;
        sqlite3_open(foreign.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE notas (texto TEXT); INSERT INTO notas VALUES ('x')", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
    }
    for (const std::string &path : {empty, foreign}) {
        const std::string before = bytesOf(path);
        const auto e = failureOf([&] { TModuloDados m(openSqlite(path)); });
        ASSERT_TRUE(e) << path;
        EXPECT_EQ(e->kind(), FailureKind::NotDatabase);
        EXPECT_EQ(std::string(e->what()),
                  "CALDRIN: O arquivo " + path +
                      " não é um banco de dados do CALDRIN; restaure uma cópia de segurança ou "
                      "crie um banco novo com caldrin-admin init.");
        EXPECT_EQ(bytesOf(path), before) << path;
        // The byte comparison covers the main file; a write-ahead log beside it would also be a
        // trace of the attempt.
        EXPECT_FALSE(fs::exists(path + "-wal")) << path;
    }
}

// Permission bits do not stop root, so the connection is tried in a child process that gives up
// root first. The child sends the error text back through a pipe, and the parent compares it.
TEST(EngineFailures, ADatabaseTheAccountCannotWriteIsRefusedAtConnection)
{
    test::TempHome home;
    // Readable by every account, writable by none but its owner.
    fs::permissions(home.home(), fs::perms(0755));
    // As root the files belong to root, and owner-only write is enough to keep the child out.
    // Otherwise the child is the owner itself, so the owner's write bits must go as well.
    fs::permissions(home.home() + "/BD", fs::perms(geteuid() == 0 ? 0755 : 0555));
    fs::permissions(home.dbPath(), fs::perms(geteuid() == 0 ? 0644 : 0444));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // The order matters: groups first, then the group id, then the user id, because after
        // setuid the process may no longer change its groups.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        // This text arrives if the connection is accepted, and then shows up in the failed
        // comparison.
        std::string text = "no error";
        try {
            TModuloDados m(openSqlite(home.dbPath()));
        } catch (const DataError &e) {
            text = e.what();
        }
        if (write(fds[1], text.data(), text.size()) < 0)
            _exit(3);
        // _exit ends the child without running destructors of this test's objects or the rest of
        // the test program, which belong to the parent.
        _exit(0);
    }
    // While the parent holds a write end, read would not report the end of the data and the loop
    // below would hang after the child exits.
    close(fds[1]);
    std::string text;
    char buf[512];
    // Reading to the end before waitpid means the child cannot stay blocked on a full pipe while
    // the parent waits for it.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Write access to the directory is given back before the assertions, so it is restored even
    // when one of them ends the test.
    fs::permissions(home.home() + "/BD", fs::perms(0770));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(text, "CALDRIN: Sem permissão para gravar em " + home.dbPath() +
                        "; peça ao administrador acesso de gravação ao banco de dados.");
}
