// Thin RAII handles over the SQLite C API for the bulk work of seed and check, which go
// straight to the file for speed instead of through the table objects.
#pragma once

#include "tools/Admin.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace caldrin::admin {

class Db
{
public:
    Db(const std::string &path, int flags)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            std::string why = m_db ? sqlite3_errmsg(m_db) : "sem memória";
            sqlite3_close(m_db);
            throw Failure("Não foi possível abrir " + path + ": " + why);
        }
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Db() { sqlite3_close(m_db); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    sqlite3 *get() const { return m_db; }
    void exec(const std::string &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string why = err ? err : sqlite3_errmsg(m_db);
            sqlite3_free(err);
            throw Failure("SQLite: " + why);
        }
    }
    std::string error() const { return sqlite3_errmsg(m_db); }

private:
    sqlite3 *m_db = nullptr;
};

class Stmt
{
public:
    Stmt(Db &db, const std::string &sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &m_st, nullptr) != SQLITE_OK)
            throw Failure("SQLite: " + db.error() + " (" + sql + ")");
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
            throw Failure("SQLite: " + m_db.error());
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
