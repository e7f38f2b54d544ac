// caldrin-admin backup and restore run as processes: a copy taken while another process posts,
// a backup killed half-way, restores refused while a program holds the home and for files that
// are not sound copies, and --keep.
#include "data/Database.h"
#include "data/Value.h"
#include "storage/Connect.h"
#include "storage/HomeLock.h"
#include "support/data/AdminRun.h"
#include "support/data/LogCounts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace caldrin::test;
using caldrin::HomeLock;

namespace {

// Runs caldrin-admin as child processes on temporary homes and judges each run by its exit status,
// its messages and the files it leaves. The helpers fill a home, find the copies in a folder, read
// the reported path back from the output and dump a database as comparable text. Two classes own
// child processes, one posting rows and one running the program, and kill them with SIGKILL in
// their destructors at the latest. The tests share no state: each builds its homes in its own
// TempDir, and the order of steps inside a test is what gives its checks their meaning.
const std::regex backupName(R"(Caldrin-\d{8}-\d{6}(-\d+)?\.db)");

fs::path database(const fs::path &home)
{
    return home / "BD" / "Caldrin.db";
}

/// Adds `rows` protest records of about 200 bytes each, so that a copy takes many steps.
void fill(const fs::path &home, int rows)
{
    // One INSERT fed by a recursive query, so all rows go in as a single transaction. Each
    // hex(randomblob(40)) gives 80 characters from 0-9 and A-F, so no filler row can match the
    // 'POST %' filter that picks out a Poster's rows.
    Sql(database(home))
        .exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
              std::to_string(rows) +
              ") INSERT INTO tbl_Protesto (CPF, Natureza, Cidade_uf, Descontinuar) "
              "SELECT '111.444.777-35', hex(randomblob(40)), hex(randomblob(40)), 0 FROM n");
}

/// The files of `folder` whose names look like backups.
std::vector<std::string> backupsIn(const fs::path &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code overload a missing folder gives an empty list instead of an exception.
    // The whole name has to match, so "Caldrin-manual.db" or a name with something after ".db"
    // does not count.
    for (const auto &e : fs::directory_iterator(folder, ec))
        if (std::regex_match(e.path().filename().string(), backupName))
            names.push_back(e.path().filename().string());
    // Directory order is unspecified, and callers compare the result with whole vectors.
    std::sort(names.begin(), names.end());
    return names;
}

/// The path caldrin-admin backup reported.
fs::path reportedCopy(const Result &r)
{
    // The path is whatever stands between "gravada em " and " (verificada". If the line is absent
    // the result is an empty path, which fails the callers' file checks instead of throwing here.
    std::smatch m;
    static const std::regex line("Cópia de segurança gravada em (.*) \\(verificada[^)]*\\)");
    return std::regex_search(r.out, m, line) ? fs::path(m[1].str()) : fs::path();
}

/// A child process that posts protest records one by one through the data layer, as a
/// workstation does, and reports the ID of each post on a pipe once the post has returned.
class Poster
{
public:
    // The child never returns from this constructor: it loops or leaves through _exit, so it
    // cannot run the rest of the test or its destructors a second time. The reader thread starts
    // only after the fork, so the child holds no copy of it or of a mutex it had locked.
    explicit Poster(const fs::path &db)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            // With this end closed in the child, writing fails or raises SIGPIPE once the parent
            // is gone, so the poster does not go on alone.
            close(fds[0]);
            // SIGALRM ends the child after 60 seconds should nobody stop it.
            alarm(60);
            try {
                // Opened after the fork, since an SQLite connection must not be carried from a
                // parent into its child.
                auto conn = caldrin::openSqlite(db.string());
                auto &engine = conn->engine();
                const auto cols = engine.columns("tbl_Protesto");
                for (int n = 0;; ++n) {
                    // Cells go by position, one for each entry of `cols`; those not set below stay
                    // default-constructed.
                    std::vector<caldrin::Value> row(cols.size());
                    for (size_t i = 0; i < cols.size(); ++i) {
                        if (cols[i].name == "Natureza")
                            row[i] = caldrin::Value::text("POST " + std::to_string(n));
                        else if (cols[i].name == "Descontinuar")
                            row[i] = caldrin::Value::boolean(false);
                    }
                    const std::int64_t id = engine.insert("tbl_Protesto", cols, row);
                    // Sent only after insert has returned, so a kill between the two loses a
                    // report but never reports a post that did not return. Eight bytes are below
                    // PIPE_BUF, so the write is atomic and the reader sees no half ID.
                    if (write(fds[1], &id, sizeof id) != sizeof id)
                        _exit(0);
                }
            } catch (...) {
                // An exception must not unwind into the child's copy of the test.
                _exit(3);
            }
        }
        // While the parent kept its own write end open, the reader would never see end of file and
        // stop() would hang in join.
        close(fds[1]);
        m_pipe = fds[0];
        // Empties the pipe all the time, because a full pipe would block the poster in write. The
        // loop ends at end of file, that is, once the child is dead and the pipe is drained.
        m_reader = std::thread([this] {
            std::int64_t id = 0;
            while (read(m_pipe, &id, sizeof id) == sizeof id) {
                std::lock_guard<std::mutex> hold(m_mutex);
                m_returned.push_back(id);
            }
        });
    }
    ~Poster() { stop(); }

    // Returns a copy made under the lock, as the reader thread may be appending. The IDs are in
    // the order of posting.
    std::vector<std::int64_t> returned()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_returned;
    }
    // Gives up silently after 2000 waits of 5 ms, about 10 seconds, so callers check the number of
    // posts themselves.
    void waitFor(size_t posts)
    {
        for (int i = 0; i < 2000 && returned().size() < posts; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    /// Kills the poster mid-post, as a crash would.
    void stop()
    {
        // Tests call stop() and the destructor calls it again; the -1 set below makes the second
        // call do nothing.
        if (m_pid <= 0)
            return;
        // The order matters: the child's death closes the last write end, join then waits until
        // the reader has taken the IDs still in the pipe, and only after that may the descriptor
        // it reads from be closed. After stop(), returned() is therefore complete.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_reader.join();
        close(m_pipe);
    }

private:
    pid_t m_pid = -1;
    int m_pipe = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    // Guarded by m_mutex while the reader thread runs.
    std::vector<std::int64_t> m_returned;
};

/// Every row of every table of a database file, as text, in key order.
std::vector<std::vector<std::string>> everything(const fs::path &file)
{
    // SQLite's own tables, such as sqlite_sequence, are left out. Rows are ordered by their first
    // column, so two files with the same content compare equal however their pages are laid out.
    Sql db(file);
    std::vector<std::vector<std::string>> all;
    for (const auto &t : db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                 "name NOT LIKE 'sqlite%' ORDER BY name")) {
        // A heading row for each table, so that an empty table still shows and rows cannot pass
        // for those of a neighbouring table.
        all.push_back({"table " + t[0]});
        for (auto &r : db.rows("SELECT * FROM \"" + t[0] + "\" ORDER BY 1"))
            all.push_back(std::move(r));
    }
    return all;
}

/// The program itself, started against `home` on no display.
class Program
{
public:
    // Needs CALDRIN_BUILD_DIR in the environment, naming the folder that holds the caldrin
    // executable. Returns right after the fork, so callers have to wait for a sign that the
    // program is up, with homeHeld() or appears().
    explicit Program(const fs::path &home)
    {
        const std::string exe = std::string(std::getenv("CALDRIN_BUILD_DIR")) + "/caldrin";
        m_pid = fork();
        if (m_pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            const std::string err = (home / "program.err").string();
            // Messages go to program.err in the home, where the tests read them. O_APPEND lets two
            // programs on one home share the file without overwriting each other.
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(errFd, 2);
            // A pending alarm survives execl, so the program itself is ended after 120 seconds if
            // the test never gets to kill it.
            alarm(120);
            setenv("CALDRIN_HOME", home.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(exe.c_str(), exe.c_str(), nullptr);
            // Reached only if execl failed; running() then finds the child ended.
            _exit(127);
        }
    }
    ~Program() { kill(); }
    /// Still running (not ended of its own accord).
    bool running() { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    // SIGKILL gives the program no chance to tidy up. Waiting for it means that the process, and
    // with it its file locks, is gone when this returns. The name hides the system call, hence the
    // :: below.
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

/// True once some process holds a lock on the home's lock file. Asks without locking, since a
/// probe that locked would itself turn a starting program away.
bool homeHeld(const fs::path &home, int seconds)
{
    const std::string file = HomeLock::lockFileFor(database(home).string());
    // Fifty tries of 20 ms to the second, so 30 seconds are 1500 tries. The lock file may not
    // exist yet, in which case open fails and the next try looks again.
    for (int i = 0; i < seconds * 50; ++i) {
        const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            struct flock lk
            {
            };
            // Asks about a write lock on byte 0, which conflicts with shared and exclusive locks
            // alike, so either kind of holder shows. The kernel sets l_type to F_UNLCK when
            // nothing is in the way. F_OFD_GETLK wants l_pid to be 0, which the empty braces see
            // to.
            lk.l_type = F_WRLCK;
            lk.l_whence = SEEK_SET;
            lk.l_len = 1;
            const bool held = fcntl(fd, F_OFD_GETLK, &lk) == 0 && lk.l_type != F_UNLCK;
            close(fd);
            if (held)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

/// Waits up to `seconds` for `text` to appear in `file`.
bool appears(const fs::path &file, const std::string &text, int seconds)
{
    // Reads the whole file again on each try, so text written in several pieces is still found.
    for (int i = 0; i < seconds * 50; ++i) {
        if (slurp(file).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TEST(AdminBackup, CopyTakenWhileAnotherProcessPostsHoldsEveryReturnedPostAndRestoresExactly)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao", other = tmp.path() / "outro";
    ASSERT_EQ(initHome(home).status, 0);
    ASSERT_EQ(initHome(other).status, 0);
    fill(home, 30000); // about 6 MB: the copy takes several steps while the posts go on

    Poster poster(database(home));
    poster.waitFor(50);
    // Only posts that returned before the backup starts are certain to belong in the copy; later
    // ones may fall on either side of the snapshot.
    const std::vector<std::int64_t> before = poster.returned();
    ASSERT_GE(before.size(), 50u) << "the poster did not post";
    Result backup = admin({"backup", "--home", home.string()});
    // Counted before stop(), so that it covers only what had returned by about the time the backup
    // ended.
    const size_t afterBackup = poster.returned().size();
    poster.stop();
    ASSERT_EQ(backup.status, 0) << backup.err;
    // The workstation was not held up: its posts went on returning while the copy ran.
    EXPECT_GT(afterBackup, before.size());

    const fs::path copy = reportedCopy(backup);
    ASSERT_TRUE(fs::is_regular_file(copy)) << backup.out;
    EXPECT_EQ(copy.parent_path(), home / "Backup");
    EXPECT_TRUE(std::regex_match(copy.filename().string(), backupName)) << copy;
    // Private to the desk's group, as everything under the home folder.
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms(0660));
    EXPECT_EQ(fs::status(copy.parent_path()).permissions() & fs::perms::all, fs::perms(0770));
    Sql copied(copy);
    EXPECT_EQ(copied.scalar("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(copied.scalar("PRAGMA journal_mode"), "delete"); // one self-contained file
    for (std::int64_t id : before)
        ASSERT_EQ(
            copied.scalar("SELECT count(*) FROM tbl_Protesto WHERE ID = " + std::to_string(id)),
            "1")
            << "post " << id << " returned before the backup started and is missing";
    // With 50 posts in `before` the copy holds at least 30050 rows; posts made while the backup
    // started may add more.
    EXPECT_GE(copied.count("tbl_Protesto"), 30000 + (long long)before.size());
    // The copy is one snapshot: its posts are a gapless run of the poster's.
    const long long lastCopied =
        std::stoll(copied.scalar("SELECT max(ID) FROM tbl_Protesto WHERE Natureza LIKE 'POST %'"));
    // before.front() is the poster's first ID. If that is 30001 and the highest copied ID is
    // 30120, exactly 30120 - 30001 + 1 = 120 posts must be there; a smaller count would mean a
    // hole in the snapshot.
    EXPECT_EQ(copied.scalar("SELECT count(*) FROM tbl_Protesto WHERE Natureza LIKE 'POST %'"),
              std::to_string(lastCopied - before.front() + 1));

    // Both dumps are taken before the restore: one is what the other home must hold afterwards,
    // the other what the file put aside must still hold.
    const auto copiedRows = everything(copy);
    const auto otherRows = everything(database(other));
    Result restore = admin({"restore", copy.string(), "--home", other.string()});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(everything(database(other)), copiedRows);
    EXPECT_EQ(admin({"check", "--home", other.string()}).status, 0);
    // The database it replaced is kept in BD/ under a dated name, whole.
    std::vector<fs::path> aside;
    for (const auto &e : fs::directory_iterator(other / "BD"))
        if (std::regex_match(e.path().filename().string(),
                             std::regex(R"(Caldrin-anterior-\d{8}-\d{6}\.db)")))
            aside.push_back(e.path());
    // An ASSERT, since the lines below use aside[0].
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(restore.out.find(aside[0].string()), std::string::npos) << restore.out;
    EXPECT_EQ(everything(aside[0]), otherRows);
}

TEST(AdminBackup, KilledHalfWayLeavesNoFileThatLooksLikeABackup)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao";
    ASSERT_EQ(initHome(home).status, 0);
    fill(home, 200000); // about 40 MB: many steps of progress before the copy is done

    // On a terminal the backup shows its progress line; it is killed at the first one.
    int master = -1;
    const std::string exe = adminExecutable();
    // forkpty makes a pseudo-terminal the child's standard input, output and error; the parent
    // reads what it shows through `master`.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        alarm(60);
        execl(exe.c_str(), exe.c_str(), "backup", "--home", home.c_str(), nullptr);
        _exit(127);
    }
    std::string shown;
    // Collects the output piece by piece, since one read may end in the middle of the line or of
    // the two-byte "á".
    while (shown.find(" páginas)") == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        char buf[256];
        ssize_t n = 0;
        // Stops waiting after 20 seconds of silence. On Linux read fails with EIO once the child
        // has closed the terminal, which also ends the loop; the checks below then fail with the
        // collected text.
        if (poll(&p, 1, 20000) <= 0 || (n = read(master, buf, sizeof buf)) <= 0)
            break;
        shown.append(buf, size_t(n));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(std::regex_search(shown, std::regex(R"(Copiando: \d+% \(\d+ de \d+ páginas\))")))
        << shown;
    // A backup that had already ended would show an exit status here, and the checks on what a
    // killed one leaves would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the backup ended before it was killed";

    EXPECT_TRUE(backupsIn(home / "Backup").empty());
    // What the killed copy left does not count as a copy: --keep 1 keeps the next one only.
    Result next = admin({"backup", "--home", home.string(), "--keep", "1"});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(backupsIn(home / "Backup"),
              std::vector<std::string>{reportedCopy(next).filename().string()});
}

TEST(AdminRestore, RefusedWhileAProgramHoldsTheHomeAndDoneOnceItHasEnded)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao";
    ASSERT_EQ(initHome(home).status, 0);
    Result backup = admin({"backup", "--home", home.string()});
    ASSERT_EQ(backup.status, 0) << backup.err;
    // Added after the copy was taken, so this row tells the two states apart: a count of 1 means
    // the database is untouched, 0 that the copy has replaced it.
    Sql(database(home)).exec("INSERT INTO tblBancos (Banco) VALUES ('DEPOIS DA COPIA')");
    const std::string current = slurp(database(home));

    // Two workstations on one home: both run, and a restore is refused while either does.
    Program first(home), second(home);
    ASSERT_TRUE(homeHeld(home, 30)) << slurp(home / "program.err");
    // homeHeld() is true as soon as one of the two programs has its lock; the pause gives the
    // other time to start, or to end if it was turned away.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(first.running()) << slurp(home / "program.err");
    EXPECT_TRUE(second.running()) << slurp(home / "program.err");
    Result refused = admin({"restore", reportedCopy(backup).string(), "--home", home.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("O CALDRIN está aberto com esta pasta"), std::string::npos)
        << refused.err;
    // The second program's lock must be enough by itself to refuse the restore.
    first.kill();
    refused = admin({"restore", reportedCopy(backup).string(), "--home", home.string()});
    EXPECT_EQ(refused.status, 1) << "one workstation still runs";
    EXPECT_EQ(slurp(database(home)), current);
    EXPECT_EQ(Sql(database(home)).count("tblBancos WHERE Banco = 'DEPOIS DA COPIA'"), 1);

    // A program killed mid-run leaves no lock behind.
    second.kill();
    Result done = admin({"restore", reportedCopy(backup).string(), "--home", home.string()});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(Sql(database(home)).count("tblBancos WHERE Banco = 'DEPOIS DA COPIA'"), 0);
}

TEST(AdminRestore, AProgramStartedDuringARestoreStopsWithAMessage)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao";
    ASSERT_EQ(initHome(home).status, 0);
    // The test plays the running restore by holding the exclusive lock itself. Being declared
    // before `program`, the lock is released only after that process has been killed, so the
    // program never finds the home free.
    HomeLock restoring;
    ASSERT_EQ(restoring.tryLock(database(home).string(), HomeLock::Mode::Exclusive),
              HomeLock::Result::Taken);
    // It says so on its error box (and on stderr) instead of opening the database.
    Program program(home);
    EXPECT_TRUE(appears(home / "program.err", "O banco de dados está sendo restaurado", 30))
        << slurp(home / "program.err");
    // Nobody can close the error box on the offscreen platform, so the process is expected to be
    // still there.
    EXPECT_TRUE(program.running());
    Result backup = admin({"backup", "--home", home.string()});
    EXPECT_EQ(backup.status, 1);
    EXPECT_NE(backup.err.find("sendo restaurado"), std::string::npos) << backup.err;
}

TEST(AdminRestore, RefusesFilesThatAreNotSoundCopiesAndChangesNothing)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao";
    ASSERT_EQ(initHome(home).status, 0);
    fill(home, 2000);
    Result backup = admin({"backup", "--home", home.string()});
    ASSERT_EQ(backup.status, 0) << backup.err;
    const fs::path good = reportedCopy(backup);
    const std::string goodBytes = slurp(good);

    // The temporary stream is closed at the end of its statement, so the bytes are on file before
    // the path is used.
    auto write = [&](const std::string &name, const std::string &bytes) {
        const fs::path p = tmp.path() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    };
    // Starts from the good copy and changes it through SQL, so the file stays a readable SQLite
    // database and differs only in what the case is about. Names must be distinct, as copy_file
    // throws if the target exists.
    auto sqliteFile = [&](const std::string &name, const std::string &sql) {
        const fs::path p = tmp.path() / name;
        fs::copy_file(good, p);
        Sql(p).exec(sql);
        return p;
    };
    auto otherProgram = [&](const std::string &name) {
        const fs::path p = write(name, ""); // SQLite takes an empty file as an empty database
        Sql(p).exec("CREATE TABLE notas (texto TEXT)");
        return p;
    };
    struct Case
    {
        fs::path file;
        std::string says;
    };
    // Cases run from damaged bytes to readable databases with the wrong schema. Half a file still
    // has its header, and so gets a different message from the 60-byte piece, which is shorter
    // than SQLite's 100-byte header.
    const std::vector<Case> cases = {
        {write("metade.db", goodBytes.substr(0, goodBytes.size() / 2)), "incompleto"},
        {write("cabecalho.db", goodBytes.substr(0, 60)), "não é um banco de dados SQLite"},
        {write("vazio.db", ""), "não é um banco de dados SQLite"},
        {write("texto.db", "Caldrin backup\n"), "não é um banco de dados SQLite"},
        {sqliteFile("alheio.db", "DROP TABLE tbl_CSF; DROP TABLE TbUsu"), "falta a tabela"},
        {sqliteFile("coluna.db", "ALTER TABLE tblBancos DROP COLUMN Banco"), "falta a coluna"},
        {sqliteFile("nova.db", "CREATE TABLE tbl_Futura (ID INTEGER PRIMARY KEY)"),
         "versão mais nova"},
        {sqliteFile("novacoluna.db", "ALTER TABLE tblBancos ADD COLUMN Pais VARCHAR(20)"),
         "versão mais nova"},
        {sqliteFile("versao.db", "PRAGMA user_version = 99"), "versão mais nova"},
        {otherProgram("outro.db"), "não tem as tabelas do CALDRIN"},
    };
    const std::string before = slurp(database(home));
    for (const auto &c : cases) {
        Result r = admin({"restore", c.file.string(), "--home", home.string()});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.file << ": " << r.err;
        EXPECT_NE(r.err.find("nada foi alterado"), std::string::npos) << r.err;
    }
    EXPECT_EQ(slurp(database(home)), before);
    // Apart from the database and its lock file nothing may remain: no database put aside, no
    // half-written copy, no WAL file.
    for (const auto &e : fs::directory_iterator(home / "BD"))
        EXPECT_TRUE(e.path().filename() == "Caldrin.db" || e.path().filename() == "Caldrin.db.lock")
            << "left behind: " << e.path();
}

// The copy is read through with the quick check: a damaged page fails it and leaves no copy.
// An index that no longer matches its table passes it; the full check, asked for with
// --verificar-tudo (and run by check), finds that too.
TEST(AdminBackup, QuickCheckRefusesADamagedPageAndTheFullCheckAlsoAMismatchedIndex)
{
    TempDir tmp;
    const fs::path damaged = tmp.path() / "danificado", mismatched = tmp.path() / "indice";
    for (const fs::path &home : {damaged, mismatched}) {
        ASSERT_EQ(initHome(home).status, 0);
        fill(home, 3000);
        // Moves all pages from the WAL into the main file. Otherwise a newer version of the page
        // overwritten below could still be read from the WAL and hide the damage.
        Sql(database(home)).exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }

    // A page of the protest records overwritten, as a failing disk leaves it.
    {
        const long long pageSize = std::stoll(Sql(database(damaged)).scalar("PRAGMA page_size"));
        const long long root = std::stoll(Sql(database(damaged))
                                              .scalar("SELECT rootpage FROM sqlite_master "
                                                      "WHERE name = 'tbl_Protesto'"));
        std::fstream f(database(damaged), std::ios::in | std::ios::out | std::ios::binary);
        // SQLite numbers pages from 1, so root page 5 with pages of 4096 bytes starts at byte
        // 16384. Overwriting the root cuts off the whole table, not just some rows.
        f.seekp((root - 1) * pageSize);
        const std::string junk(static_cast<std::size_t>(pageSize), '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // The CPF index declared over another column: its entries no longer match the rows.
    Sql(database(mismatched))
        .exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE INDEX "
              "\"IX_tbl_Protesto_CPF\" ON \"tbl_Protesto\" (\"Natureza\")' WHERE name = "
              "'IX_tbl_Protesto_CPF'; PRAGMA writable_schema = OFF");

    struct Case
    {
        fs::path home;
        bool full;
        int status;
    };
    // Only the mismatched index with the quick check is expected to succeed, which shows what the
    // full check adds.
    for (const Case &c : std::vector<Case>{{damaged, false, 1},
                                           {damaged, true, 1},
                                           {mismatched, false, 0},
                                           {mismatched, true, 1}}) {
        std::vector<std::string> args{"backup", "--home", c.home.string()};
        if (c.full)
            args.push_back("--verificar-tudo");
        // The homes are used twice, and the quick run on the mismatched one leaves a copy. The
        // refused full run is therefore compared with the list before it, not with an empty
        // folder.
        const auto copiesBefore = backupsIn(c.home / "Backup");
        Result r = admin(args);
        EXPECT_EQ(r.status, c.status) << c.home << (c.full ? " full: " : " quick: ") << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err.find("não passou na verificação: integridade"), std::string::npos)
                << r.err;
            EXPECT_EQ(backupsIn(c.home / "Backup"), copiesBefore);
        }
    }
    EXPECT_EQ(admin({"check", "--home", mismatched.string()}).status, 1);
}

TEST(AdminBackup, KeepTwoAfterFourBackupsLeavesTheTwoNewestAndNothingElseIsTouched)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao";
    ASSERT_EQ(initHome(home).status, 0);
    fs::create_directories(home / "Backup");
    // Neither name has the date and time of a backup's name, so --keep must neither count nor
    // delete these files.
    std::ofstream(home / "Backup" / "notas.txt") << "cópias de fora";
    std::ofstream(home / "Backup" / "Caldrin-manual.db") << "outra";

    std::vector<std::string> made;
    // Only the fourth run passes --keep, so all four copies exist when the old ones are removed.
    // `made` holds the names in order of creation.
    for (int i = 0; i < 4; ++i) {
        // Four copies in one second get the same stamp and a sequence number.
        Result r = admin(
            i == 3 ? std::vector<std::string>{"backup", "--home", home.string(), "--keep", "2"}
                   : std::vector<std::string>{"backup", "--home", home.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        made.push_back(reportedCopy(r).filename().string());
    }
    EXPECT_EQ(std::set<std::string>(made.begin(), made.end()).size(), 4u);
    std::vector<std::string> newest{made[2], made[3]};
    // Order of creation need not be order of name: '-' sorts before '.', so a stamp followed by
    // "-2.db" comes before the same stamp followed by ".db". backupsIn() sorts by name, so the
    // expected list has to as well.
    std::sort(newest.begin(), newest.end());
    EXPECT_EQ(backupsIn(home / "Backup"), newest);
    EXPECT_TRUE(fs::exists(home / "Backup" / "notas.txt"));
    EXPECT_TRUE(fs::exists(home / "Backup" / "Caldrin-manual.db"));
}

TEST(AdminBackup, BadRequestsAreRefusedAndWriteNothing)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao";
    ASSERT_EQ(initHome(home).status, 0);
    const fs::path existing = tmp.path() / "existente.db";
    std::ofstream(existing) << "não mexa";
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // Status 2 is expected where the command line itself is wrong, such as a bad number, options
    // that exclude each other or a missing argument. Status 1 is for well-formed requests that the
    // files on disk rule out.
    const std::vector<Case> cases = {
        {{"backup", "--home", home.string(), "--keep", "0"}, 2, "--keep"},
        {{"backup", "--home", home.string(), "--keep", "x"}, 2, "--keep"},
        {{"backup", "--home", home.string(), "--keep", "2", "--to", "a.db"}, 2, "--to"},
        {{"backup", "--home", home.string(), "--to", existing.string()}, 1, "já existe"},
        {{"backup", "--home", home.string(), "--to", (tmp.path() / "nao" / "a.db").string()},
         1,
         "não existe"},
        {{"backup", "--home", (tmp.path() / "nada").string()}, 1, "Pasta não encontrada"},
        {{"restore", "--home", home.string()}, 2, "Falta o arquivo"},
        {{"restore", "a.db", "b.db", "--home", home.string()}, 2, "Argumento inesperado"},
        {{"restore", (tmp.path() / "sumiu.db").string(), "--home", home.string()},
         1,
         "Arquivo não encontrado"},
        {{"restore", database(home).string(), "--home", home.string()}, 1, "próprio banco"},
    };
    for (const auto &c : cases) {
        Result r = admin(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(slurp(existing), "não mexa");
    // Either outcome will do: the folder was never made, or it was made and left empty.
    EXPECT_TRUE(!fs::exists(home / "Backup") || fs::is_empty(home / "Backup"));
    EXPECT_EQ(admin({"check", "--home", home.string()}).status, 0);
}

TEST(AdminRestore, KeepsAsideEveryPostOfADatabaseThatAWorkstationLeftByCrashing)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao";
    ASSERT_EQ(initHome(home).status, 0);
    // Taken while tbl_Protesto is still empty, so after the restore a count of 0 shows that the
    // copy is in place.
    Result backup = admin({"backup", "--home", home.string()});
    ASSERT_EQ(backup.status, 0) << backup.err;

    // Killed mid-post: its last posts are only in the WAL file.
    Poster poster(database(home));
    poster.waitFor(100);
    poster.stop();
    // Read after stop(), when the reader has drained the pipe, so the list has every ID the poster
    // managed to report.
    const std::vector<std::int64_t> posted = poster.returned();
    ASSERT_GE(posted.size(), 100u);
    // Makes sure that there is something in the WAL; without it the test would pass even if a
    // restore ignored that file.
    ASSERT_GT(fs::file_size(database(home).string() + "-wal"), 0u);

    Result restore = admin({"restore", reportedCopy(backup).string(), "--home", home.string()});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(Sql(database(home)).count("tbl_Protesto"), 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(restore.out, m, std::regex("guardado em (.*)\n"))) << restore.out;
    const fs::path aside = m[1].str();
    // Opened through the path the restore reported, so the posts have to be reachable from there,
    // including those that were only in the WAL.
    Sql kept(aside);
    EXPECT_EQ(kept.scalar("PRAGMA integrity_check"), "ok");
    for (std::int64_t id : posted)
        ASSERT_EQ(kept.scalar("SELECT count(*) FROM tbl_Protesto WHERE ID = " + std::to_string(id)),
                  "1")
            << "post " << id << " was lost when the database was put aside";
    // SQLite finds a WAL by the database's name alone, so one left here would belong to the
    // replaced database but be taken for the restored one's.
    EXPECT_FALSE(fs::exists(database(home).string() + "-wal"));
}

TEST(AdminRestore, ACopyOfAnOlderSchemaIsRestoredAndUpgradeBringsItUp)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao";
    ASSERT_EQ(initHome(home).status, 0);
    // Goes in before the copy, so it must come through both the restore and the upgrade.
    Sql(database(home)).exec("INSERT INTO tblBancos (Banco) VALUES ('BANCO ANTIGO')");
    Result backup = admin({"backup", "--home", home.string()});
    ASSERT_EQ(backup.status, 0) << backup.err;
    // As a copy made before the schema had its version, one of its indexes and the per-day
    // counter, with a log that was never counted.
    const fs::path old = reportedCopy(backup);
    // The triggers are dropped before the two log rows go in, so nothing counts them. Both rows
    // have the same user and day, and the upgrade has to bring the counter into line with them.
    Sql(old).exec(
        "PRAGMA user_version = 0; DROP INDEX IX_Tbl_Clientes_CPF; "
        "DROP TABLE tbl_Estatisticas03_Dia; DROP TRIGGER TR_tbl_Estatisticas03_Conta; "
        "DROP TRIGGER TR_tbl_Estatisticas03_Desconta; "
        "DROP TRIGGER TR_tbl_Estatisticas03_Muda; INSERT INTO tbl_Estatisticas03 (Usuario, "
        "Data) VALUES ('ADMIN', '2026-12-20 00:00:00'), ('ADMIN', '2026-12-20 00:00:00')");

    Result restore = admin({"restore", old.string(), "--home", home.string()});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_NE(restore.out.find("rode \"caldrin-admin upgrade\""), std::string::npos) << restore.out;
    // The restore leaves the old schema as it is, so check has to fail until upgrade has run.
    EXPECT_EQ(admin({"check", "--home", home.string()}).status, 1);
    ASSERT_EQ(admin({"upgrade", "--home", home.string()}).status, 0);
    Result check = admin({"check", "--home", home.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(Sql(database(home)).count("tblBancos WHERE Banco = 'BANCO ANTIGO'"), 1);
    expectCountedAsLogged(Sql(database(home)));
}
