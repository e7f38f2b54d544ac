// caldrin-admin run as a process, and plain SQL on the files it makes.
#include "support/data/AdminRun.h"

#include "data/PrivateFiles.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace caldrin::test {

// Reading in binary keeps the bytes as the process wrote them. A file that cannot be opened gives
// an empty string, not an error.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TempDir::TempDir() : m_path(createTemporaryFolder("caldrin-admin-")) {}

TempDir::~TempDir()
{
    // With an error code the removal does not throw for a file system error, which would end the
    // test run from inside a destructor.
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

Result admin(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
             bool asNobody)
{
    // Looked up before the fork, so a missing build folder setting throws in the test process and
    // not in the child.
    const std::string exe = adminExecutable();
    TempDir io;
    // The output goes to files, not pipes: the child can write any amount while the parent just
    // waits for it to end.
    const fs::path outFile = io.path() / "out", errFile = io.path() / "err";
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        // Both files are opened before the change of user below. The open descriptors stay
        // writable afterwards, although mode 0600 would keep another account from opening them.
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The alarm survives execv, and its signal ends a process that does not handle it.
        alarm(120); // a caldrin-admin that hangs fails the test instead of stalling it
        // The user id goes last, since a process that has given up root may no longer change its
        // groups. A failed step ends the child with 126, so the program never runs with more
        // rights than the test asked for.
        if (asNobody && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(126);
        // Removed first so that a password inherited from the tester's shell cannot decide a test;
        // the program sees one only when `env` brings it.
        unsetenv("CALDRIN_ADMIN_PASSWORD");
        for (const auto &[k, v] : env) {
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
        // Reached only when execv fails, as it does not return otherwise. _exit leaves without
        // running the test process's own exit handlers and buffers in the child.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    // A process ended by a signal has no exit code and is reported as -1, for example when the
    // alarm stops it.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    return r;
}

const std::map<std::string, std::string> password{{"CALDRIN_ADMIN_PASSWORD", "segredo1"}};

Result initHome(const fs::path &home)
{
    return admin({"init", "--home", home.string(), "--login", "ADMIN", "--name", "Maria Souza",
                  "--department", "TI"},
                 password);
}

Sql::Sql(const fs::path &file)
{
    // Without the create flag a wrong path is an error here instead of a new, empty database.
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    // Waits up to five seconds for a lock held by another connection, such as one of a running
    // caldrin-admin, before reporting the database as busy.
    sqlite3_busy_timeout(m_db, 5000);
}

Sql::~Sql()
{
    sqlite3_close(m_db);
}

std::vector<std::vector<std::string>> Sql::rows(const std::string &sql) const
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db) + (": " + sql));
    std::vector<std::vector<std::string>> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // SQLite hands out a null pointer for an SQL null, so a null and an empty text both
            // come back as "".
            auto t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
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
    return r.empty() || r[0].empty() ? "" : r[0][0];
}

// The table name is joined into the statement as it stands, so it must be a valid SQL name, quoted
// by the caller if need be.
long long Sql::count(const std::string &table) const
{
    return std::stoll(scalar("SELECT count(*) FROM " + table));
}

void Sql::exec(const std::string &sql) const
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message belongs to SQLite's allocator, so it is copied before it is freed and the
        // exception carries the copy.
        std::string e = err ? err : "";
        sqlite3_free(err);
        throw std::runtime_error(e);
    }
}

} // namespace caldrin::test
