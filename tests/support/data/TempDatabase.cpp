// A throw-away home folder with a fresh database made from the compiled-in schema.
#include "support/data/TempDatabase.h"
#include "storage/Connect.h"

#include "data/Table.h"
#include "storage/PostgresEngine.h"
#include "storage/PrivateFiles.h"

#include <sqlite3.h>
#ifndef _WIN32
#include <unistd.h> // getuid: the cluster runs as the postgres user when the tests run as root
#endif

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>

namespace caldrin::test {

namespace {

// Makes a home folder with its own database on SQLite or on the test server, and runs a private
// PostgreSQL cluster for tests that stop it. TempHome settles the engine in its constructor:
// m_server is set for a server database only, and exec and rows branch on it. scalar and list go
// through rows, so both engines hand back text. PrivateServer drives initdb and pg_ctl through the
// shell; its constructor leaves the server running, but createDatabase must come before a
// connection through conninfo().
struct Conn
{
    explicit Conn(const std::string &path)
    {
        // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database that
        // would hide a wrong path.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        // Waits up to five seconds for a lock held by another connection instead of failing at
        // once.
        sqlite3_busy_timeout(db, 5000);
    }
    ~Conn() { sqlite3_close_v2(db); }
    sqlite3 *db = nullptr;
};

std::string uniqueDatabaseName()
{
    // Tests run as parallel processes against one server: a random part per process, a count
    // within it.
    static const std::string run = [] {
        std::mt19937_64 random{std::random_device{}()};
        return std::to_string(random() % 1000000000000ULL);
    }();
    static std::atomic<int> counter{0};
    // With 123 as the random part the names run caldrin_t123_1, caldrin_t123_2. They hold no
    // blanks or quotes, so withDatabase can append them as they are.
    return "caldrin_t" + run + "_" + std::to_string(++counter);
}

} // namespace

std::string engineName(TestEngine engine)
{
    return engine == TestEngine::Sqlite ? "Sqlite" : "Postgres";
}

void PrintTo(TestEngine engine, std::ostream *os)
{
    *os << engineName(engine);
}

std::vector<TestEngine> bothEngines()
{
    return {TestEngine::Sqlite, TestEngine::Postgres};
}

std::string testServer()
{
    const char *s = std::getenv("CALDRIN_TEST_PG");
    return s ? s : "";
}

bool testServerRequired()
{
    const char *r = std::getenv("CALDRIN_TEST_PG_REQUIRED");
    // Unset, empty and "0" mean not required; other texts, even "false", mean required.
    return r && *r && std::string(r) != "0";
}

std::string withDatabase(const std::string &base, const std::string &dbname)
{
    return base + " dbname=" + dbname;
}

TempHome::TempHome(TestEngine engine) : m_engine(engine)
{
    // Returning here leaves the folder and database names empty, which is how the destructor knows
    // there is nothing to remove.
    if (engine == TestEngine::Postgres && testServer().empty()) {
        if (testServerRequired())
            throw std::runtime_error("CALDRIN_TEST_PG_REQUIRED is set but CALDRIN_TEST_PG is not");
        m_available = false;
        return;
    }
    m_home = createTemporaryFolder("caldrin-").string();
    std::filesystem::create_directories(m_home + "/BD");
    if (engine == TestEngine::Sqlite) {
        m_db = databasePath(m_home);
        createSqlite(m_db, schemaSql());
        return;
    }
    // A constructor that throws gets no destructor call, so the folder has to be removed here.
    try {
        m_serverDb = uniqueDatabaseName();
        auto admin = PostgresEngine::connect(testServer());
        // template0 holds only the standard objects, so nothing a server's owner added to
        // template1 gets into the test's database.
        admin->execute("CREATE DATABASE \"" + m_serverDb + "\" TEMPLATE template0");
        m_conninfo = withDatabase(testServer(), m_serverDb);
        createOnServer(m_conninfo, schemaSql());
        m_server = PostgresEngine::connect(m_conninfo);
        // The unnamed stream closes at the end of this statement, so the setting is on disk before
        // connect() can need it.
        std::ofstream(connectionSettingPath(m_home)) << "# test server\n" << m_conninfo << "\n";
    } catch (...) {
        std::error_code ec;
        // The error_code form does not throw for a failed removal, so the first exception is the
        // one passed on.
        std::filesystem::remove_all(m_home, ec);
        throw;
    }
}

TempHome::~TempHome()
{
    // The home's own connection goes first, and the DROP runs from the test server's own database,
    // as a session cannot drop the database it is in. FORCE ends sessions a test left open.
    m_server.reset();
    if (!m_serverDb.empty()) {
        try {
            PostgresEngine::connect(testServer())
                ->execute("DROP DATABASE IF EXISTS \"" + m_serverDb + "\" WITH (FORCE)");
        } catch (const std::exception &) {
            // The server may be stopped by the test itself; the cluster goes away at the end.
        }
    }
    if (!m_home.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }
}

std::unique_ptr<Database> TempHome::connect() const
{
    return openHome(m_home);
}

void TempHome::exec(const std::string &sql) const
{
    if (m_server) {
        m_server->execute(sql);
        return;
    }
    Conn c(m_db);
    char *err = nullptr;
    // Runs every statement in the text, stopping at the first that fails. SQLite allocates the
    // message, so it is copied before being freed.
    if (sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("SQL failed: " + msg + " in: " + sql);
    }
}

std::vector<std::vector<std::string>> TempHome::rows(const std::string &sql) const
{
    if (m_server)
        return m_server->query(sql);
    Conn c(m_db);
    sqlite3_stmt *st = nullptr;
    // Compiles only the first statement of the text; on SQLite anything after its semicolon is
    // ignored.
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQL failed: ") + sqlite3_errmsg(c.db));
    // Declared after the connection, so the statement is finalized before the close, also when a
    // throw leaves the function.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(st, sqlite3_finalize);
    std::vector<std::vector<std::string>> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // SQLite's text pointer lasts only until the next step, hence the copy; a null column
            // gives a null pointer.
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            row.emplace_back(t ? t : "");
        }
        out.push_back(std::move(row));
    }
    // The loop also ends on an error, which would otherwise pass for a short result.
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("SQL failed: ") + sqlite3_errmsg(c.db));
    return out;
}

std::string TempHome::scalar(const std::string &sql) const
{
    const auto r = rows(sql);
    return r.empty() || r[0].empty() ? "" : r[0][0];
}

std::string TempHome::list(const std::string &sql) const
{
    std::string out;
    for (const auto &row : rows(sql)) {
        if (!out.empty())
            out += ',';
        out += row.empty() ? "" : row[0];
    }
    return out;
}

} // namespace caldrin::test

namespace caldrin::test {

namespace {

std::string postgresBin()
{
    if (const char *b = std::getenv("CALDRIN_TEST_PG_BIN"); b && *b)
        return b;
    std::string best;
    std::error_code ec;
    // With the error_code a missing folder gives an empty loop, and the throw below reports it.
    for (const auto &e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string bin = e.path().string() + "/bin";
        if (std::filesystem::exists(bin + "/initdb") && bin > best)
            best = bin;
    }
    if (best.empty())
        throw std::runtime_error("PostgreSQL binaries not found (CALDRIN_TEST_PG_BIN)");
    return best;
}

} // namespace

PrivateServer::PrivateServer() : m_bin(postgresBin())
{
    // Short and fixed: the server's socket lies in this folder, and a socket's path is short.
    m_dir = createTemporaryFolder("caldrin-pgp-", "/tmp").string();
#ifndef _WIN32
    // initdb and the server refuse to run as root. The prefix goes before their commands, while
    // chown runs without it, since only root may give the folder away.
    if (getuid() == 0) {
        m_as = "runuser -u postgres -- ";
        run("chown postgres: " + m_dir);
    }
#endif
    // With trust no password is asked, and caldrin becomes the superuser that conninfo() names.
    run(m_as + m_bin + "/initdb -D " + m_dir +
        "/data -A trust -U caldrin -E UTF8 "
        "--locale=C.UTF-8 >" +
        m_dir + "/initdb.log 2>&1");
    start();
}

PrivateServer::~PrivateServer()
{
    // The server must be down before its folder goes, and a destructor must not let the failure
    // out.
    try {
        stop();
    } catch (const std::exception &) {
    }
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void PrivateServer::run(const std::string &command) const
{
    // The command goes to the shell unquoted, so paths in it must hold no blanks.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

void PrivateServer::start()
{
    if (m_running)
        return;
    // The -w makes pg_ctl wait until the server is ready, so callers can connect at once. The port
    // only names the socket file, so clusters in different folders can share 5432.
    run(m_as + m_bin + "/pg_ctl -D " + m_dir + "/data -l " + m_dir +
        "/server.log -w start -o \"-k " + m_dir +
        " -c listen_addresses='' -p 5432 -c fsync=off\" >/dev/null");
    m_running = true;
}

void PrivateServer::stop()
{
    if (!m_running)
        return;
    // Fast mode cuts off open sessions instead of waiting for them to end.
    run(m_as + m_bin + "/pg_ctl -D " + m_dir + "/data -w stop -m fast >/dev/null");
    m_running = false;
}

std::string PrivateServer::conninfo() const
{
    return "host=" + m_dir + " port=5432 user=caldrin dbname=caldrin";
}

void PrivateServer::createDatabase(bool withSchema)
{
    // Connects to the postgres database that initdb makes, as caldrin does not exist yet.
    PostgresEngine::connect("host=" + m_dir + " port=5432 user=caldrin dbname=postgres")
        ->execute("CREATE DATABASE caldrin");
    if (withSchema)
        createOnServer(conninfo(), schemaSql());
}

} // namespace caldrin::test
