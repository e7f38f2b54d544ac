// A disk that fills up. For SQLite without a mount: a small VFS over the default one that
// refuses every write once a budget of bytes is spent, as SQLite's own tests do. For the server:
// the tables moved into a tablespace on a small tmpfs mounted for the test (root only), which
// then fills up for real. A post fails with the data layer's Portuguese error, the record stays
// pending, and once space is freed the same post stores it; nothing returned is lost and the
// database stays sound. The consultation log, two records per consultation, is stored whole or
// not at all.
#include "consultation/ConsultaBase.h"
#include "data/UntModuloDados.h"
#include "storage/Connect.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <pwd.h>
#include <random>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

using namespace caldrin;

namespace {

// Bytes that may still be written; negative means no limit.
std::atomic<long long> g_budget{-1};
// The default VFS as it was before the test's own was registered. SetUp stores it, xOpen hands
// every open on to it, and TearDown makes it the default again.
sqlite3_vfs *g_real = nullptr;

// Header of a file object whose second part is the real VFS's own file object, placed directly
// behind it in the same block. SQLite allocates that block from szOsFile, so SetUp has to announce
// the size of both parts together.
struct LimitedFile
{
    // Has to stay the first member: SQLite knows the object only as a sqlite3_file, and lf() casts
    // that pointer straight back.
    sqlite3_file base;
    // One whole LimitedFile past this, which is where the real VFS's file object begins.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

LimitedFile *lf(sqlite3_file *f)
{
    return reinterpret_cast<LimitedFile *>(f);
}

int xClose(sqlite3_file *f)
{
    return lf(f)->real()->pMethods->xClose(lf(f)->real());
}
int xRead(sqlite3_file *f, void *p, int n, sqlite3_int64 o)
{
    return lf(f)->real()->pMethods->xRead(lf(f)->real(), p, n, o);
}
// Charges each write to the budget before passing it on. A write that does not fit is refused
// whole and costs nothing: with 100 left, a write of 24 bytes passes and leaves 76, then one of
// 4096 gets SQLITE_FULL and 76 remain, so a smaller one could still pass. Overwriting existing
// bytes costs as much as extending the file.
int xWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 o)
{
    long long left = g_budget.load();
    if (left >= 0) {
        if (n > left)
            return SQLITE_FULL; // what the unix VFS answers for ENOSPC
        g_budget.store(left - n);
    }
    return lf(f)->real()->pMethods->xWrite(lf(f)->real(), p, n, o);
}
// Gives nothing back to the budget: only setting g_budget again frees space.
int xTruncate(sqlite3_file *f, sqlite3_int64 s)
{
    return lf(f)->real()->pMethods->xTruncate(lf(f)->real(), s);
}
int xSync(sqlite3_file *f, int fl)
{
    return lf(f)->real()->pMethods->xSync(lf(f)->real(), fl);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *s)
{
    return lf(f)->real()->pMethods->xFileSize(lf(f)->real(), s);
}
int xLock(sqlite3_file *f, int l)
{
    return lf(f)->real()->pMethods->xLock(lf(f)->real(), l);
}
int xUnlock(sqlite3_file *f, int l)
{
    return lf(f)->real()->pMethods->xUnlock(lf(f)->real(), l);
}
int xCheckReservedLock(sqlite3_file *f, int *r)
{
    return lf(f)->real()->pMethods->xCheckReservedLock(lf(f)->real(), r);
}
int xFileControl(sqlite3_file *f, int op, void *a)
{
    return lf(f)->real()->pMethods->xFileControl(lf(f)->real(), op, a);
}
int xSectorSize(sqlite3_file *f)
{
    return lf(f)->real()->pMethods->xSectorSize(lf(f)->real());
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return lf(f)->real()->pMethods->xDeviceCharacteristics(lf(f)->real());
}
// The shared memory of the WAL index goes to the real VFS without being charged to the budget.
int xShmMap(sqlite3_file *f, int i, int sz, int ext, void volatile **pp)
{
    return lf(f)->real()->pMethods->xShmMap(lf(f)->real(), i, sz, ext, pp);
}
int xShmLock(sqlite3_file *f, int o, int n, int fl)
{
    return lf(f)->real()->pMethods->xShmLock(lf(f)->real(), o, n, fl);
}
void xShmBarrier(sqlite3_file *f)
{
    lf(f)->real()->pMethods->xShmBarrier(lf(f)->real());
}
int xShmUnmap(sqlite3_file *f, int d)
{
    return lf(f)->real()->pMethods->xShmUnmap(lf(f)->real(), d);
}
int xFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **pp)
{
    return lf(f)->real()->pMethods->xFetch(lf(f)->real(), o, n, pp);
}
int xUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p)
{
    return lf(f)->real()->pMethods->xUnfetch(lf(f)->real(), o, p);
}

// The entries stand in the order of the sqlite3_io_methods structure. The leading 3 is its
// version: version 2 added the xShm methods, which WAL needs in normal locking mode, and version 3
// added xFetch and xUnfetch.
const sqlite3_io_methods kMethods = {3,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     xShmMap,
                                     xShmLock,
                                     xShmBarrier,
                                     xShmUnmap,
                                     xFetch,
                                     xUnfetch};

// The one VFS method that is replaced. It opens the real file in the rear part of the block and
// puts kMethods in front, so that later calls on the file pass through the forwarding functions
// above.
int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *out)
{
    LimitedFile *l = lf(f);
    // Clears the header only; the part behind it is left for the real VFS to fill in.
    std::memset(l, 0, sizeof *l);
    // Passes g_real instead of the VFS received, because the real method expects its own
    // structure, with its own pAppData, which the copy has cleared.
    const int rc = g_real->xOpen(g_real, name, l->real(), flags, out);
    // Without methods SQLite will not call xClose: none of ours either.
    l->base.pMethods = l->real()->pMethods ? &kMethods : nullptr;
    return rc;
}

// Static because SQLite keeps the pointer, not a copy, for as long as the VFS is registered.
sqlite3_vfs g_limited;

// Installs the limited VFS as the default for the test's lifetime.
class FullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the registration below; afterwards the default would be g_limited
        // itself, and xOpen would call itself without end.
        g_real = sqlite3_vfs_find(nullptr);
        // The copy keeps the real methods for deleting, checking access, time and the rest; only
        // what differs is set below.
        g_limited = *g_real;
        g_limited.zName = "caldrin-full-disk";
        // Room for the header and the real file object behind it. With the real size alone, the
        // real VFS would write past the end of the block.
        g_limited.szOsFile = int(sizeof(LimitedFile)) + g_real->szOsFile;
        g_limited.xOpen = xOpen;
        g_limited.pAppData = nullptr;
        // The 1 makes it the default, so a database opened without naming a VFS goes through the
        // budget.
        ASSERT_EQ(sqlite3_vfs_register(&g_limited, 1), SQLITE_OK);
        g_budget = -1;
    }
    // The databases are locals of the test body, so they are closed by the time this VFS is taken
    // away.
    void TearDown() override
    {
        g_budget = -1;
        sqlite3_vfs_unregister(&g_limited);
        sqlite3_vfs_register(g_real, 1);
    }
};

// Runs `op` and returns the message of its DataError, or an empty string if it succeeded; the
// filling loops go on while the result is empty. Any other exception passes through to the test.
std::string failureOf(const std::function<void()> &op)
{
    try {
        op();
    } catch (const DataError &e) {
        // A wrong kind fails the test but still returns the message, so the caller's comparison
        // shows the text as well.
        EXPECT_EQ(e.kind(), FailureKind::DiskFull) << e.technical();
        return e.what();
    }
    return "";
}

// Only the end of the message: the data layer puts the table's name in front, as in
// "TbEstatistica02: ".
const std::string kFull = "Disco cheio: a gravação não foi feita; libere espaço e grave de novo.";

// The server's tables `tables` in a tablespace on a tmpfs of its own, `kib` KiB large; grow()
// frees space. Skips the test where it cannot mount (not root, no mount permission).
class ServerDisk
{
public:
    // Either everything is set up and m_why stays empty, or m_why holds the reason and m_dir is
    // empty, which tells the destructor there is nothing to undo. `home` is kept by reference and
    // must outlive this object.
    ServerDisk(const test::TempHome &home, std::vector<std::string> tables, int kib)
        : m_home(home), m_tables(std::move(tables))
    {
        const passwd *pg = getpwnam("postgres");
        if (geteuid() != 0 || !pg) {
            m_why = "a tmpfs for the server's tablespace needs root and the postgres user";
            return;
        }
        // An array and not a literal, since mkdtemp writes the final name over the X's.
        char dir[] = "/tmp/caldrin-disk-XXXXXX";
        if (!mkdtemp(dir)) {
            m_why = "no temporary folder";
            return;
        }
        m_dir = dir;
        // PostgreSQL wants a tablespace's directory to belong to the user the server runs as, so
        // the mount gets that owner. The options are kept because grow() has to repeat them.
        m_options =
            "mode=0700,uid=" + std::to_string(pg->pw_uid) + ",gid=" + std::to_string(pg->pw_gid);
        if (mount("tmpfs", dir, "tmpfs", 0,
                  (m_options + ",size=" + std::to_string(kib) + "k").c_str())) {
            // The text is taken before rmdir, which may change errno.
            m_why = std::string("mount refused: ") + std::strerror(errno);
            rmdir(dir);
            m_dir.clear();
            return;
        }
        // Tablespace names are shared by all databases of a server, hence a random number from 0
        // to 999999.
        m_space = "disco_" + std::to_string(std::random_device{}() % 1000000);
        home.exec("CREATE TABLESPACE " + m_space + " LOCATION '" + m_dir + "'");
        // This moves the table's data but not its indexes, which stay in their old tablespace.
        for (const std::string &t : m_tables)
            home.exec("ALTER TABLE \"" + t + "\" SET TABLESPACE " + m_space);
    }
    ~ServerDisk()
    {
        if (m_dir.empty())
            return;
        try {
            // 64 MiB, far above the 448 KiB the test reaches.
            grow(64 * 1024);
            // A tablespace can be dropped only when it is empty, so the tables go back first.
            for (const std::string &t : m_tables)
                m_home.exec("ALTER TABLE \"" + t + "\" SET TABLESPACE pg_default");
            m_home.exec("DROP TABLESPACE " + m_space);
        } catch (const std::exception &e) {
            // An exception must not leave a destructor, so it is turned into a test failure, and
            // the unmount below still runs.
            ADD_FAILURE() << "tablespace left behind: " << e.what();
        }
        // MNT_DETACH takes the mount out of the tree at once, even if the server still holds files
        // open in it.
        umount2(m_dir.c_str(), MNT_DETACH);
        rmdir(m_dir.c_str());
    }
    // Empty when the disk is ready for use; to be asked before anything else.
    const std::string &unavailable() const { return m_why; }
    void grow(int kib)
    {
        // Remounting changes the limit in place and keeps the contents. `kib` is the new total
        // size, not an increase.
        ASSERT_EQ(mount("tmpfs", m_dir.c_str(), "tmpfs", MS_REMOUNT,
                        (m_options + ",size=" + std::to_string(kib) + "k").c_str()),
                  0)
            << std::strerror(errno);
    }

private:
    const test::TempHome &m_home;
    std::vector<std::string> m_tables;
    std::string m_dir, m_options, m_space, m_why;
};

// The consultation records of one consultation, numbered `n`.
consultation::ConsultationLog consultationNumber(int n)
{
    consultation::ConsultationLog log;
    log.codigo = "123456";
    log.empresa = "LOJA ALFA LTDA";
    log.consultado = "JOSÉ DA SILVA";
    log.doc = "CPF";
    // The only field that differs from one consultation to the next.
    log.numero = std::to_string(n);
    log.login = "CHEIO";
    log.data = DateTime{2026, 12, 20};
    log.hora.hour = 10;
    log.horaIni.hour = 10;
    log.horaFim.hour = 10;
    log.horaFim.second = 3;
    return log;
}

// Consultations logged until the disk refuses one: every log that returned is stored whole,
// the refused one not at all, and both table objects are left with nothing pending.
struct LogTally
{
    // `foreign` counts those of the refused whose kind or text is not the expected one. The counts
    // run on over all calls of a test.
    long long returned = 0, refused = 0, foreign = 0;
};
void logUntilFull(TModuloDados &m, const test::TempHome &home, int limit, LogTally &tally,
                  int &next)
{
    for (int i = 0; i < limit; ++i) {
        try {
            // The number is used up even if the log is refused, so no number is tried twice.
            consultation::recordConsultation(m, consultationNumber(next++));
            ++tally.returned;
        } catch (const DataError &e) {
            ++tally.refused;
            const std::string what = e.what();
            // Only the end is compared, so any table name may stand in front.
            if (e.kind() != FailureKind::DiskFull ||
                what.compare(what.size() - kFull.size(), kFull.size(), kFull))
                ++tally.foreign;
            EXPECT_EQ(e.kind(), FailureKind::DiskFull) << e.what() << " / " << e.technical();
            // Ends at the first refusal, so a call adds at most one to `refused`; the tests'
            // expected totals rest on this.
            break;
        }
    }
    EXPECT_FALSE(m.TbEstatistica02.active() || m.TbEstatistica03.active());
    const std::string returned = std::to_string(tally.returned);
    // The tally covers the whole test, so both tables must have started empty and be written by
    // nothing else. If 5 logs returned and the sixth was refused, both must hold 5 rows; a first
    // record left without its second would show here as 6.
    EXPECT_EQ(home.scalar("SELECT count(*) FROM \"tbl_Estatisticas02\""), returned);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM \"tbl_Estatisticas03\""), returned);
}

} // namespace

// For each budget, posts until one is refused, checks that the record is still pending, lifts the
// limit and posts the same record again. An edit then goes through the same steps, and at the end
// a new connection compares the stored rows with the posts that returned.
TEST_F(FullDisk, APostOnAFullDiskFailsStaysPendingAndIsStoredOnceSpaceIsFreed)
{
    test::TempHome home;
    std::set<std::int64_t> returned;
    long long refusals = 0;
    {
        TModuloDados m(openSqlite(home.dbPath()));
        Table &t = m.TbEstatistica02;
        t.open();
        // Budgets that run out in the middle of a WAL frame, at a frame boundary, after
        // several posts, and at once.
        for (const long long budget : {0LL, 1LL, 100LL, 4096LL, 4120LL, 9000LL, 30000LL, 70000LL}) {
            SCOPED_TRACE(budget);
            g_budget = budget;
            std::string error;
            // The 2000 only bounds the loop: if no post was refused by then, `error` is empty and
            // the assertion below fails.
            for (int i = 0; i < 2000 && error.empty(); ++i) {
                t.append();
                t.setText("Usuario", "CHEIO");
                // Unique over the test, such as "4096-3", so the pending record can be counted by
                // it later.
                t.setText("Numero", std::to_string(budget) + "-" + std::to_string(i));
                error = failureOf([&] { t.post(); });
                if (error.empty())
                    returned.insert(t.value("ID").asInteger());
            }
            ASSERT_EQ(error, "TbEstatistica02: " + kFull);
            ++refusals;
            EXPECT_EQ(t.state(), TableState::Insert);
            EXPECT_TRUE(t.modified());
            const std::string pending = t.text("Numero");
            g_budget = -1; // space freed
            // No append and no setText before it: the values must come from the record the refused
            // post left pending.
            t.post();
            returned.insert(t.value("ID").asInteger());
            // Exactly one row: the retry stored the record, and the refused attempt left no second
            // copy.
            EXPECT_EQ(home.scalar("SELECT count(*) FROM tbl_Estatisticas02 WHERE Numero = '" +
                                  pending + "'"),
                      "1");
        }

        // An edit on a full disk: refused, kept, then stored.
        t.first();
        const std::int64_t id = t.value("ID").asInteger();
        t.edit();
        t.setText("Usuario", "EDITADO");
        // With nothing left, even a write of one byte is refused.
        g_budget = 0;
        EXPECT_EQ(failureOf([&] { t.post(); }), "TbEstatistica02: " + kFull);
        EXPECT_EQ(t.state(), TableState::Edit);
        g_budget = -1;
        t.post();
        EXPECT_EQ(
            home.scalar("SELECT Usuario FROM tbl_Estatisticas02 WHERE ID = " + std::to_string(id)),
            "EDITADO");
    }
    auto db = openSqlite(home.dbPath());
    EXPECT_EQ(db->engine().integrityCheck(), "");
    Table t(*db, "TbEstatistica02", "tbl_Estatisticas02");
    t.open();
    std::set<std::int64_t> stored;
    for (int i = 0; i < t.recordCount(); ++i)
        stored.insert(t.rowValue(i, "ID").asInteger());
    // Equal in both directions: no returned post is missing, and no row is there that no post
    // reported.
    EXPECT_EQ(stored, returned);
    std::size_t lost = 0;
    for (std::int64_t id : returned)
        lost += stored.count(id) ? 0 : 1;
    // The 1 added is the refused edit, which `refusals` does not count: 8 budgets and the edit
    // make 9.
    std::cout << "full disk (Sqlite): " << refusals + 1
              << " posts refused on a full disk, all kept and "
              << "stored after space was freed; " << returned.size() << " returned posts, " << lost
              << " lost\n";
}

// Each budget is spent on consultation logs until one is refused, with both tables counted after
// every round, so a half-stored log would show at the budget that caused it.
TEST_F(FullDisk, TheConsultationLogOnAFullDiskIsStoredWholeOrNotAtAll)
{
    test::TempHome home;
    LogTally tally;
    int next = 0;
    {
        TModuloDados m(openSqlite(home.dbPath()));
        for (const long long budget : {0LL, 100LL, 5000LL, 20000LL, 60000LL, 150000LL, 400000LL}) {
            SCOPED_TRACE(budget);
            g_budget = budget;
            logUntilFull(m, home, 2000, tally, next);
            g_budget = -1;
        }
        // Space again: the next consultation stores its own two records only.
        logUntilFull(m, home, 1, tally, next);
    }
    // One refusal for each of the seven budgets and none in the last call, which has no limit.
    EXPECT_EQ(tally.refused, 7);
    EXPECT_EQ(tally.foreign, 0);
    EXPECT_EQ(openSqlite(home.dbPath())->engine().integrityCheck(), "");
    std::cout << "full disk consultation log (Sqlite): " << tally.returned << " logs returned, "
              << tally.refused << " refused, every one whole or absent, " << tally.foreign
              << " refusals not in Portuguese\n";
}

// Leaves SQLite's VFS alone: here the limit is the size of a real mount.
class ServerFullDisk : public ::testing::Test
{
};

TEST_F(ServerFullDisk, PostsAndConsultationLogsOnAServersFullDiskAreRefusedKeptAndStoredLater)
{
    test::TempHome home(test::TestEngine::Postgres);
    if (!home.available())
        GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
    std::set<std::int64_t> returned;
    long long refusals = 0;
    LogTally tally;
    int next = 0;
    {
        // The client record's table alone fills up: the consultation record before it must go.
        ServerDisk disk(home, {"tbl_Estatisticas", "tbl_Estatisticas03"}, 64);
        if (!disk.unavailable().empty())
            GTEST_SKIP() << disk.unavailable();
        // Declared after `disk` and so destroyed before it: the tables are moved back only once
        // this object is gone.
        TModuloDados m(home.connect());
        Table &t = m.TbEstatistica;
        t.open();
        // The current total size, starting at what `disk` was mounted with. Two steps of 64 in
        // each of three rounds bring it to 448.
        int kib = 64;
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            std::string error;
            for (int i = 0; i < 20000 && error.empty(); ++i) {
                t.append();
                t.setText("Usuario", "CHEIO");
                // Shows the round in the value: round 2 with i = 5 writes 20005.
                t.setValue("Qtd", Value::integer(round * 10000 + i % 10000));
                error = failureOf([&] { t.post(); });
                if (error.empty())
                    returned.insert(t.value("ID").asInteger());
            }
            ASSERT_EQ(error, "TbEstatistica: " + kFull);
            ++refusals;
            EXPECT_EQ(t.state(), TableState::Insert);
            // Grows the mount and remembers the new size in one step: 64 becomes 128 in the first
            // round.
            disk.grow(kib += 64); // space freed
            t.post();
            returned.insert(t.value("ID").asInteger());
            // The logs fill what is left, and what is freed next.
            logUntilFull(m, home, 20000, tally, next);
            // The logs have filled the disk again, so the next round needs new room to start with.
            disk.grow(kib += 64);
        }
        t.close();
        logUntilFull(m, home, 1, tally, next);
    }
    // One refusal per round; the single log after the last growth must succeed.
    EXPECT_EQ(tally.refused, 3);
    EXPECT_EQ(tally.foreign, 0);
    std::set<std::int64_t> stored;
    // Read after the block above has ended, when the tables are back in the default tablespace, so
    // the move back is covered too.
    for (const auto &row : home.rows("SELECT \"ID\" FROM \"tbl_Estatisticas\""))
        stored.insert(std::stoll(row[0]));
    EXPECT_EQ(stored, returned);
    EXPECT_EQ(home.connect()->engine().integrityCheck(), "");
    std::size_t lost = 0;
    for (std::int64_t id : returned)
        lost += stored.count(id) ? 0 : 1;
    std::cout << "full disk (Postgres): " << refusals << " posts refused on a full tablespace, "
              << "all kept and stored after space was freed; " << returned.size()
              << " returned posts, " << lost << " lost; consultation log: " << tally.returned
              << " returned, " << tally.refused << " refused, every one whole or absent, "
              << tally.foreign << " refusals not in Portuguese\n";
}
