// Thin RAII handles over the SQLite C API for the bulk work of seed and check, which go
// straight to the file for speed instead of through the table objects. Failures are the data
// layer's errors (DataError): a Portuguese message by kind, and SQLite's text, never the SQL.
#pragma once

#include "tools/Admin.h"

#include "storage/SqliteFile.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace caldrin::admin {

class Db
{
public:
    /// SQLITE_OPEN_READONLY alone opens without writing anything (see openSqliteReadOnly).
    Db(const std::string &path, int flags) : m_path(path)
    {
        if (flags == SQLITE_OPEN_READONLY) {
            m_db = caldrin::openSqliteReadOnly(path);
            return;
        }
        const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            caldrin::DataError e = caldrin::sqliteError(m_db, rc, path);
            sqlite3_close(m_db);
            throw e;
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Db() { sqlite3_close_v2(m_db); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    sqlite3 *get() const { return m_db; }
    void exec(const std::string &sql)
    {
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw failure(rc);
    }
    caldrin::DataError failure(int rc) const { return caldrin::sqliteError(m_db, rc, m_path); }

private:
    sqlite3 *m_db = nullptr;
    std::string m_path;
};

class Stmt
{
public:
    Stmt(Db &db, const std::string &sql) : m_db(db)
    {
        const int rc = sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &m_st, nullptr);
        if (rc != SQLITE_OK)
            throw db.failure(rc);
    }
    ~Stmt() { sqlite3_finalize(m_st); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    // Binding by 1-based position; SQLITE_TRANSIENT since callers reuse their buffers.
    Stmt &text(int i, std::string_view s)
    {
        sqlite3_bind_text(m_st, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt &integer(int i, std::int64_t v)
    {
        sqlite3_bind_int64(m_st, i, v);
        return *this;
    }
    Stmt &null(int i)
    {
        sqlite3_bind_null(m_st, i);
        return *this;
    }
    /// Steps once; true while a row is available.
    bool step()
    {
        int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw m_db.failure(rc);
        return false;
    }
    /// Steps a statement without result rows and makes it ready for the next binding.
    void run()
    {
        step();
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }
    std::string columnText(int i) const
    {
        auto p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, i));
        return p ? std::string(p, size_t(sqlite3_column_bytes(m_st, i))) : std::string();
    }
    std::int64_t columnInt(int i) const { return sqlite3_column_int64(m_st, i); }
    bool columnNull(int i) const { return sqlite3_column_type(m_st, i) == SQLITE_NULL; }

private:
    Db &m_db;
    sqlite3_stmt *m_st = nullptr;
};

} // namespace caldrin::admin
