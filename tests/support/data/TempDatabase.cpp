// A throw-away home folder with a fresh database made from the compiled-in schema.
#include "support/data/TempDatabase.h"

#include "data/Database.h"
#include "data/Table.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace caldrin::test {

namespace {

struct Conn
{
    explicit Conn(const std::string &path)
    {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        sqlite3_busy_timeout(db, 5000);
    }
    ~Conn() { sqlite3_close_v2(db); }
    sqlite3 *db = nullptr;
};

} // namespace

TempHome::TempHome()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/caldrin-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_home = pattern;
    std::filesystem::create_directories(m_home + "/BD");
    m_db = databasePath(m_home);
    Database::createSqlite(m_db, schemaSql());
}

TempHome::~TempHome()
{
    std::error_code ec;
    std::filesystem::remove_all(m_home, ec);
}

void TempHome::exec(const std::string &sql) const
{
    Conn c(m_db);
    char *err = nullptr;
    if (sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("SQL failed: " + msg + " in: " + sql);
    }
}

std::string TempHome::scalar(const std::string &sql) const
{
    Conn c(m_db);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQL failed: ") + sqlite3_errmsg(c.db));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(st, sqlite3_finalize);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        return t ? t : "";
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("SQL failed: ") + sqlite3_errmsg(c.db));
    return "";
}

} // namespace caldrin::test
