// A fresh temporary home folder with a database made from schema.sql, removed at the end: the
// SQLite file BD/Caldrin.db, or a new database on the test's PostgreSQL server (named by
// CALDRIN_TEST_PG) with the home's connection setting pointing at it.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace caldrin {
class Database;
class PostgresEngine;
}

namespace caldrin::test {

enum class TestEngine { Sqlite, Postgres };

/// Readable names for parameterised tests ("Sqlite", "Postgres").
std::string engineName(TestEngine engine);
/// The engine's name where GoogleTest prints a parameter (the CTest listing).
void PrintTo(TestEngine engine, std::ostream *os);
/// Both engines, for INSTANTIATE_TEST_SUITE_P.
std::vector<TestEngine> bothEngines();

/// The test server's connection string (CALDRIN_TEST_PG), "" when none is set.
std::string testServer();
/// True when scripts/test started a server: a test that needs it then fails instead of skipping.
bool testServerRequired();
/// `base` with its dbname replaced (libpq takes the last setting of a keyword).
std::string withDatabase(const std::string &base, const std::string &dbname);

class TempHome
{
public:
    /// Creates <tmp>/caldrin-XXXXXX/BD/ and the database. For Postgres without a configured
    /// server the home is not available (the test skips), unless the server is required, when
    /// this throws, as it does for a server it cannot reach.
    explicit TempHome(TestEngine engine = TestEngine::Sqlite);
    ~TempHome(); // removes the folder (and drops the server database)
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    TestEngine engine() const { return m_engine; }
    bool available() const { return m_available; }
    const std::string &home() const { return m_home; }
    /// The SQLite file (SQLite homes only).
    const std::string &dbPath() const { return m_db; }
    /// The server database's connection string (Postgres homes only).
    const std::string &conninfo() const { return m_conninfo; }
    /// A new connection to the home's database, as the program makes it.
    std::unique_ptr<Database> connect() const;
    /// Runs SQL straight on the database (fixtures and checks), outside the data layer.
    void exec(const std::string &sql) const;
    /// First column of the first row of a query, as text ("" for none / null).
    std::string scalar(const std::string &sql) const;
    /// First column of every row, joined with ",".
    std::string list(const std::string &sql) const;
    /// Every row of a query as text (null as the empty text).
    std::vector<std::vector<std::string>> rows(const std::string &sql) const;

private:
    TestEngine m_engine;
    bool m_available = true;
    std::string m_home, m_db, m_conninfo, m_serverDb;
    std::unique_ptr<PostgresEngine> m_server;
};

} // namespace caldrin::test

namespace caldrin::test {

/// A PostgreSQL cluster of the test's own (initdb into a temporary folder, a Unix socket there,
/// no network address), for tests that stop and start the server. The binaries come from
/// CALDRIN_TEST_PG_BIN, else the newest /usr/lib/postgresql/*/bin; as root they run as the
/// postgres user. Throws when the cluster cannot be made.
class PrivateServer
{
public:
    PrivateServer();
    ~PrivateServer(); // stops the server and removes the folder
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    void start();
    void stop();
    /// Connection string of its database "caldrin" (made with the schema when `withSchema`).
    std::string conninfo() const;
    void createDatabase(bool withSchema);

private:
    void run(const std::string &command) const;
    std::string m_dir, m_bin, m_as;
    bool m_running = false;
};

} // namespace caldrin::test
