// caldrin-admin run as a process, and plain SQL on the files it makes.
#include "support/data/AdminRun.h"

#include "storage/PostgresEngine.h"
#include "storage/PrivateFiles.h"
#include "support/data/TempDatabase.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace caldrin::test {

// Runs caldrin-admin as a child process and gives tests direct SQL access to the SQLite files and
// PostgreSQL databases it works on. The init helpers build an argument list and go through admin,
// which hands it to run; that forks, redirects the output to files, waits and returns the exit
// status with both texts. Scratch folders and server databases belong to objects that remove them
// when destroyed. The server helpers depend on the test server's connection text, which the
// fixture checks before its tests start.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    // A file that could not be opened inserts nothing, so the result is then an empty string.
    s << in.rdbuf();
    return s.str();
}

TempDir::TempDir() : m_path(createTemporaryFolder("caldrin-admin-")) {}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string adminExecutable()
{
    const char *buildDir = std::getenv("CALDRIN_BUILD_DIR");
    if (!buildDir)
        throw std::runtime_error("CALDRIN_BUILD_DIR is not set");
    return std::string(buildDir) + "/caldrin-admin";
}

namespace {

// Output goes to files instead of pipes, so a child that writes a lot never blocks on an unread
// pipe while the parent waits. Status 126 means the account change failed, 127 that the program
// could not be started, and -1 that a signal ended it.
Result run(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
           const Account *as)
{
    const std::string exe = adminExecutable();
    TempDir io;
    const fs::path outFile = io.path() / "out", errFile = io.path() / "err";
    pid_t pid = fork();
    if (pid == 0) {
        // Opened before the account change: the folder is private to its creator, so another
        // account could not create files in it, but descriptors already open stay usable.
        int in = open("/dev/null", O_RDONLY);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The timer survives execv, and its signal ends the child, which run reports as -1.
        alarm(120); // a caldrin-admin that hangs fails the test instead of stalling it
        if (as) {
            std::vector<gid_t> groups(as->groups.begin(), as->groups.end());
            // The user id must change last, because a process that has given up root may no longer
            // set its groups. An empty list also drops the supplementary groups inherited from
            // root.
            if (setgroups(groups.size(), groups.data()) != 0 || setgid(as->gid) != 0 ||
                setuid(as->uid) != 0)
                _exit(126);
        }
        // Cleared first, so the child sees a password only when env supplies one.
        unsetenv("CALDRIN_ADMIN_PASSWORD");
        for (const auto &[k, v] : env) {
            // An empty value removes the variable, which lets a test hide one that the caller's
            // environment has set.
            if (v.empty())
                unsetenv(k.c_str());
            else
                setenv(k.c_str(), v.c_str(), 1);
        }
        std::vector<char *> argv{const_cast<char *>(exe.c_str())};
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // _exit skips destructors, so the child's copy of io does not delete the folder the parent
        // is about to read.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    return r;
}

} // namespace

Result admin(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
             bool asNobody)
{
    const Account nobody{kNobody, kNobody, {}};
    // Only root can change account, so without root the command runs as the current user even when
    // asNobody is set.
    return run(args, env, asNobody && geteuid() == 0 ? &nobody : nullptr);
}

Result adminAs(const Account &account, const std::vector<std::string> &args,
               const std::map<std::string, std::string> &env)
{
    if (geteuid() != 0)
        throw std::runtime_error("adminAs needs root");
    return run(args, env, &account);
}

ServerDatabase::ServerDatabase()
{
    static int n = 0;
    // The process id separates test programs running at once, the counter the databases within
    // one: process 4711 gets caldrin_admin_4711_1, then caldrin_admin_4711_2.
    m_name = "caldrin_admin_" + std::to_string(getpid()) + "_" + std::to_string(++n);
    // Copying template0 gives a database without local additions to template1, and works while
    // other sessions are connected to template1.
    PostgresEngine::connect(testServer())
        ->execute("CREATE DATABASE \"" + m_name + "\" TEMPLATE template0");
}

ServerDatabase::~ServerDatabase()
{
    // A destructor must not throw, so a failed drop is ignored. FORCE ends sessions still
    // connected, which would otherwise block the drop.
    try {
        PostgresEngine::connect(testServer())
            ->execute("DROP DATABASE IF EXISTS \"" + m_name + "\" WITH (FORCE)");
    } catch (const std::exception &) {
    }
}

std::string ServerDatabase::conninfo() const
{
    return withDatabase(testServer(), m_name);
}

std::vector<std::vector<std::string>> ServerDatabase::rows(const std::string &sql) const
{
    // Each call opens its own connection, so session settings and temporary tables do not carry
    // over to the next.
    return PostgresEngine::connect(conninfo())->query(sql);
}

void ServerDatabase::exec(const std::string &sql) const
{
    PostgresEngine::connect(conninfo())->execute(sql);
}

const std::map<std::string, std::string> password{{"CALDRIN_ADMIN_PASSWORD", "segredo1"}};

Result initHome(const fs::path &home)
{
    return admin({"init", "--home", home.string(), "--login", "ADMIN", "--name", "Maria Souza",
                  "--department", "TI"},
                 password);
}

Result initServerHome(const fs::path &home, const ServerDatabase &server)
{
    return admin({"init", "--home", home.string(), "--login", "ADMIN", "--name", "N",
                  "--department", "TI", "--server", server.conninfo()},
                 password);
}

Sql::Sql(const fs::path &file)
{
    // Without the create flag a missing file is an error, so a test cannot mistake a new empty
    // database for one caldrin-admin made.
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    sqlite3_busy_timeout(m_db, 5000);
}

Sql::~Sql()
{
    sqlite3_close(m_db);
}

std::vector<std::vector<std::string>> Sql::rows(const std::string &sql) const
{
    sqlite3_stmt *st = nullptr;
    // Prepares just the first statement in the text; use exec for several.
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db) + (": " + sql));
    std::vector<std::vector<std::string>> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            auto t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            // NULL and empty text both come back as an empty string.
            row.push_back(t ? t : "");
        }
        out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return out;
}

std::string Sql::scalar(const std::string &sql) const
{
    auto r = rows(sql);
    // No rows also gives an empty string, so count(*) is the clearer query where absence matters.
    return r.empty() || r[0].empty() ? "" : r[0][0];
}

long long Sql::count(const std::string &table) const
{
    // The name goes into the SQL as it stands, so one that needs quotes must arrive quoted.
    return std::stoll(scalar("SELECT count(*) FROM " + table));
}

void Sql::exec(const std::string &sql) const
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // Copied before the free, since SQLite owns the buffer behind err.
        std::string e = err ? err : "";
        sqlite3_free(err);
        throw std::runtime_error(e);
    }
}

void AdminServer::SetUp()
{
    // Without a server the tests are skipped, unless one is required: then the assertion below
    // fails them.
    if (testServer().empty() && !testServerRequired())
        GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
    ASSERT_FALSE(testServer().empty()) << "CALDRIN_TEST_PG_REQUIRED without CALDRIN_TEST_PG";
}

} // namespace caldrin::test
