// The embedded engine: SQLite through the C API. Every identifier that reaches SQL text is a
// table or column name from the schema, quoted; every value is a bound parameter.
#include "storage/SqliteEngine.h"

#include "data/CellCodec.h"
#include "data/DataError.h"
#include "data/RowStore.h"
#include "data/SqlNames.h"
#include "data/TextRules.h"
#include "data/WhereRules.h"
#include "storage/Connect.h"
#include "storage/SchemaUpgrade.h"
#include "storage/SqliteFile.h"
#include "storage/SqliteShare.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <thread>
#include <unordered_map>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace caldrin {

namespace {

// Writers take turns on the file: those of this process in its queue (SqliteShare), those of
// other processes (the workstations sharing the file) here. One kept waiting tries again after a
// short sleep, so that it goes on as soon as the writer before it commits (a log write takes well
// under a millisecond), not after SQLite's own waits, which grow to 100 ms; it gives up after
// the same 5 s.
int shortBusyWait(void *, int count)
{
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point since;
    if (count == 0)
        since = Clock::now();
    if (Clock::now() - since >= std::chrono::seconds(5))
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(count < 20 ? 50 : 500));
    return 1;
}

// Declared type -> kind and width, as schema.sql writes them.
void mapDeclaredType(const std::string &declared, bool pk, ColumnDef &def)
{
    std::string t;
    for (char c : declared)
        t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto starts = [&](const char *p) { return t.rfind(p, 0) == 0; };
    def.width = 0;
    if (starts("INT") || starts("LONG") || starts("COUNTER") || starts("AUTOINCREMENT")) {
        def.kind = pk ? FieldKind::AutoNumber : FieldKind::Integer;
        def.autoNumber = pk;
    } else if (starts("MEMO") || starts("LONGTEXT")) {
        def.kind = FieldKind::Memo;
    } else if (starts("VARCHAR") || starts("NVARCHAR") || starts("CHAR") || starts("TEXT")) {
        def.kind = FieldKind::Text;
        const auto open = t.find('(');
        def.width = open == std::string::npos ? 20 : std::atoi(t.c_str() + open + 1);
        if (def.width <= 0)
            def.width = 20;
    } else if (starts("DATETIME") || starts("DATE") || starts("TIME")) {
        def.kind = FieldKind::DateTime;
    } else if (starts("CURRENCY") || starts("MONEY")) {
        def.kind = FieldKind::Currency;
    } else if (starts("SMALLINT")) {
        def.kind = FieldKind::SmallInt;
    } else if (starts("BOOLEAN") || starts("BIT") || starts("YESNO")) {
        def.kind = FieldKind::Boolean;
    } else if (starts("BLOB") || starts("LONGBINARY") || t.empty()) {
        def.kind = FieldKind::Bytes;
    } else {
        def.kind = FieldKind::Text;
        def.width = 20;
    }
}

// Resets a cached statement when its use ends, so no read transaction stays open; counts the
// uses in progress so the cache is never emptied under one.
class StmtUse
{
public:
    StmtUse(sqlite3_stmt *s, int &active) : m_s(s), m_active(active) { ++m_active; }
    ~StmtUse()
    {
        sqlite3_reset(m_s);
        sqlite3_clear_bindings(m_s);
        --m_active;
    }
    StmtUse(const StmtUse &) = delete;
    StmtUse &operator=(const StmtUse &) = delete;
    sqlite3_stmt *get() const { return m_s; }

private:
    sqlite3_stmt *m_s;
    int &m_active;
};

Cell columnCell(sqlite3_stmt *st, int i)
{
    Cell c;
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        c.type = Cell::Null;
        break;
    case SQLITE_INTEGER:
        c.type = Cell::Integer;
        c.i = sqlite3_column_int64(st, i);
        break;
    case SQLITE_BLOB:
        c.type = Cell::Blob;
        c.data = static_cast<const char *>(sqlite3_column_blob(st, i));
        c.size = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
        break;
    default: // text, and any real number read back as its text
        c.type = Cell::Text;
        c.data = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        c.size = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
        break;
    }
    return c;
}

// Plain markers; text columns and a column cast to text compare in the default BINARY collation,
// which is byte order.
const SqlDialect kDialect{
    .numberedMarkers = false, .byteCollation = "", .listAsArray = false, .nullSafeEquals = " IS "};

class SqliteEngine final : public Engine
{
public:
    /// `share`: the process's writers on the file, null for a connection that only reads.
    SqliteEngine(DbHandle db, std::string path, std::shared_ptr<SqliteFileShare> share = {})
        : m_share(std::move(share)), m_db(std::move(db)), m_path(std::move(path))
    {
        sqlite3_trace_v2(m_db.get(), SQLITE_TRACE_STMT, &SqliteEngine::started, this);
    }
    ~SqliteEngine() override
    {
        m_cache.clear(); // statements before the connection
    }

    std::vector<ColumnDef> columns(const std::string &table) override
    {
        StmtUse st(prepare("SELECT name, type, pk FROM pragma_table_info(?1)"), m_active);
        bindText(st.get(), 1, table);
        std::vector<ColumnDef> out;
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            ColumnDef def;
            def.name = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0));
            const auto *type = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 1));
            mapDeclaredType(type ? type : "", sqlite3_column_int(st.get(), 2) == 1, def);
            out.push_back(std::move(def));
        }
        check(rc);
        if (out.empty())
            throw DataError("Tabela '" + table + "' não encontrada no banco de dados '" + m_path +
                            "'");
        return out;
    }

    void readRows(const std::string &table, const std::vector<ColumnDef> &cols,
                  const std::function<void(std::vector<Value> &&row)> &sink) override
    {
        scanRows(table, cols, [&](const Cell *cells) {
            std::vector<Value> row;
            row.reserve(cols.size());
            for (std::size_t i = 0; i < cols.size(); ++i)
                row.push_back(cellToValue(cells[i], cols[i].kind));
            sink(std::move(row));
        });
    }

    // Steps a prepared query to its end, handing each row's cells to `sink`.
    void handRows(sqlite3_stmt *st, std::size_t columns, const CellSink &sink)
    {
        std::vector<Cell> cells(columns);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (std::size_t i = 0; i < columns; ++i)
                cells[i] = columnCell(st, static_cast<int>(i));
            sink(cells.data());
        }
        check(rc);
    }

    void scanRows(const std::string &table, const std::vector<ColumnDef> &cols,
                  const CellSink &sink) override
    {
        StmtUse st(prepare("SELECT " + columnList(cols) + " FROM " + quoteId(table)), m_active);
        handRows(st.get(), cols.size(), sink);
    }

    // Binds the values of a statement's conditions to its markers, from the first.
    void bindWhere(sqlite3_stmt *st, const SqlWhere &where)
    {
        for (std::size_t i = 0; i < where.values.size(); ++i)
            bind(st, static_cast<int>(i + 1), where.values[i].value);
    }

    std::size_t countRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                               const std::vector<RowMatch> &where) override
    {
        // Counted in the index that answers the conditions, no row handed out.
        const SqlWhere w = whereSql(kDialect, table, cols, where);
        StmtUse st(prepare("SELECT count(*) FROM " + quoteId(table) + w.text), m_active);
        bindWhere(st.get(), w);
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW)
            check(rc);
        return static_cast<std::size_t>(sqlite3_column_int64(st.get(), 0));
    }

    std::vector<RowGroup>
    countGroupsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                     const std::vector<RowMatch> &where, const std::string &groupColumn,
                     const std::string &sumColumn, std::size_t largest) override
    {
        // One grouped query over the rows the conditions' index finds, in the order of the
        // grouping column, so that its index (when the conditions leave it free) gives the
        // groups in order without sorting. Only the groups are handed out.
        const ColumnDef &key = cols[columnAt(table, cols, groupColumn)];
        const std::string sum =
            sumColumn.empty()
                ? std::string("count(*)")
                : "coalesce(sum(" + quoteId(cols[columnAt(table, cols, sumColumn)].name) + "), 0)";
        const SqlWhere w = whereSql(kDialect, table, cols, where);
        const std::string sql = "SELECT " + quoteId(key.name) + ", count(*), " + sum + " FROM " +
                                quoteId(table) + w.text + " GROUP BY 1 ORDER BY 1";
        StmtUse st(prepare(sql), m_active);
        bindWhere(st.get(), w);
        GroupCollector groups(key.kind, largest);
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            groups.add(columnCell(st.get(), 0), sqlite3_column_int64(st.get(), 1),
                       sqlite3_column_int64(st.get(), 2));
        check(rc);
        return groups.take();
    }

    void scanRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                       const std::vector<RowMatch> &where, std::size_t limit,
                       const CellSink &sink) override
    {
        // The query text holds only quoted schema names and parameter markers; the values are
        // bound below, in the same order as the markers.
        const SqlWhere w = whereSql(kDialect, table, cols, where);
        std::string sql = "SELECT " + columnList(cols) + " FROM " + quoteId(table) + w.text;
        for (const auto &c : cols) {
            if (c.autoNumber) {
                sql += " ORDER BY " + quoteId(c.name);
                break;
            }
        }
        if (limit)
            sql += " LIMIT " + std::to_string(limit);
        StmtUse st(prepare(sql), m_active);
        bindWhere(st.get(), w);
        handRows(st.get(), cols.size(), sink);
    }

    void scanRowsAfter(const std::string &table, const std::vector<ColumnDef> &cols,
                       const std::string &keyColumn, std::int64_t after, std::size_t limit,
                       const CellSink &sink) override
    {
        // The auto-number is the table's row key: the batch is a range of the table's own order.
        const bool fromStart = after == std::numeric_limits<std::int64_t>::min();
        std::string sql = "SELECT " + columnList(cols) + " FROM " + quoteId(table);
        if (!fromStart)
            sql += " WHERE " + quoteId(keyColumn) + " > ?1";
        sql += " ORDER BY " + quoteId(keyColumn);
        if (limit)
            sql += " LIMIT " + std::to_string(limit);
        StmtUse st(prepare(sql), m_active);
        if (!fromStart)
            sqlite3_bind_int64(st.get(), 1, after);
        handRows(st.get(), cols.size(), sink);
    }

    void scanRowsByPrefix(const std::string &table, const std::vector<ColumnDef> &cols,
                          const std::string &column, const std::string &prefix, std::size_t limit,
                          const CellSink &sink) override
    {
        if (std::none_of(cols.begin(), cols.end(),
                         [&](const ColumnDef &c) { return c.name == column; }))
            throw DataError("Coluna '" + column + "' fora das colunas lidas de '" + table + "'");
        // A range of the column's index (BINARY, so byte order), read in the index's order:
        // rows of equal text follow the rowid the index keeps, which is the auto-number.
        const SqlWhere w = prefixRangeSql(kDialect, column, prefix);
        std::string sql = "SELECT " + columnList(cols) + " FROM " + quoteId(table) + w.text +
                          " ORDER BY " + quoteId(column);
        for (const auto &c : cols) {
            if (c.autoNumber) {
                sql += ", " + quoteId(c.name);
                break;
            }
        }
        if (limit)
            sql += " LIMIT " + std::to_string(limit);
        StmtUse st(prepare(sql), m_active);
        bindWhere(st.get(), w);
        handRows(st.get(), cols.size(), sink);
    }

    int schemaVersion() override
    {
        StmtUse st(prepare("PRAGMA user_version"), m_active);
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_ROW)
            return sqlite3_column_int(st.get(), 0);
        check(rc);
        return 0;
    }

    bool scanRow(const std::string &table, const std::vector<ColumnDef> &cols,
                 const std::string &keyColumn, std::int64_t key, const CellSink &sink) override
    {
        StmtUse st(prepare("SELECT " + columnList(cols) + " FROM " + quoteId(table) + " WHERE " +
                           quoteId(keyColumn) + " = ?1"),
                   m_active);
        sqlite3_bind_int64(st.get(), 1, key);
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_ROW) {
            std::vector<Cell> cells(cols.size());
            for (std::size_t i = 0; i < cols.size(); ++i)
                cells[i] = columnCell(st.get(), static_cast<int>(i));
            sink(cells.data());
            return true;
        }
        check(rc);
        return false;
    }

    bool readRow(const std::string &table, const std::vector<ColumnDef> &cols,
                 const std::string &keyColumn, std::int64_t key, std::vector<Value> &row) override
    {
        return scanRow(table, cols, keyColumn, key, [&](const Cell *cells) {
            row.clear();
            for (std::size_t i = 0; i < cols.size(); ++i)
                row.push_back(cellToValue(cells[i], cols[i].kind));
        });
    }

    std::int64_t insert(const std::string &table, const std::vector<ColumnDef> &cols,
                        const std::vector<Value> &row) override
    {
        // Null columns are left out so the schema's defaults (yes/no false) apply.
        std::string names, params;
        std::vector<const Value *> bound;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (cols[i].autoNumber || row[i].isNull())
                continue;
            if (!bound.empty()) {
                names += ',';
                params += ',';
            }
            names += quoteId(cols[i].name);
            params += '?';
            bound.push_back(&row[i]);
        }
        const std::string sql = bound.empty() ? "INSERT INTO " + quoteId(table) + " DEFAULT VALUES"
                                              : "INSERT INTO " + quoteId(table) + " (" + names +
                                                    ") VALUES (" + params + ")";
        const WriterTurn turn(ownTurn());
        StmtUse st(prepare(sql), m_active);
        for (std::size_t i = 0; i < bound.size(); ++i)
            bind(st.get(), static_cast<int>(i + 1), *bound[i]);
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_DONE)
            check(rc);
        return sqlite3_last_insert_rowid(m_db.get());
    }

    bool updateWhereUnchanged(const std::string &table, const std::vector<ColumnDef> &cols,
                              const std::vector<Value> &before,
                              const std::vector<Value> &after) override
    {
        std::string set;
        for (const auto &c : cols) {
            if (c.autoNumber)
                continue;
            if (!set.empty())
                set += ',';
            set += quoteId(c.name) + "=?";
        }
        if (set.empty())
            return rowExists(table, cols, before);
        const WriterTurn turn(ownTurn());
        StmtUse st(prepare("UPDATE " + quoteId(table) + " SET " + set + " WHERE " +
                           unchangedSql(kDialect, cols)),
                   m_active);
        int p = 1;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (!cols[i].autoNumber)
                bind(st.get(), p++, after[i]);
        }
        for (std::size_t i = 0; i < cols.size(); ++i)
            bind(st.get(), p++, before[i]);
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_DONE)
            check(rc);
        return sqlite3_changes(m_db.get()) > 0;
    }

    bool deleteWhereUnchanged(const std::string &table, const std::vector<ColumnDef> &cols,
                              const std::vector<Value> &before) override
    {
        const WriterTurn turn(ownTurn());
        StmtUse st(
            prepare("DELETE FROM " + quoteId(table) + " WHERE " + unchangedSql(kDialect, cols)),
            m_active);
        for (std::size_t i = 0; i < cols.size(); ++i)
            bind(st.get(), static_cast<int>(i + 1), before[i]);
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_DONE)
            check(rc);
        return sqlite3_changes(m_db.get()) > 0;
    }

    void transaction(const std::function<void()> &work) override
    {
        // Nested calls become savepoints of the outer transaction.
        const bool outer = m_depth == 0;
        const WriterTurn turn(ownTurn());
        exec(outer ? "BEGIN IMMEDIATE" : "SAVEPOINT nested");
        ++m_depth;
        try {
            work();
        } catch (...) {
            --m_depth;
            sqlite3_exec(m_db.get(), outer ? "ROLLBACK" : "ROLLBACK TO nested; RELEASE nested",
                         nullptr, nullptr, nullptr);
            throw;
        }
        --m_depth;
        try {
            exec(outer ? "COMMIT" : "RELEASE nested");
        } catch (...) {
            if (outer)
                sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::uint64_t statements() const override { return m_statements; }

    std::string integrityCheck() override
    {
        StmtUse st(prepare("PRAGMA integrity_check"), m_active);
        std::string out;
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0));
            const std::string line = t ? t : "";
            if (line == "ok")
                continue;
            if (!out.empty())
                out += '\n';
            out += line;
        }
        check(rc);
        return out;
    }

    sqlite3 *handle() const { return m_db.get(); }

    void exec(const std::string &sql)
    {
        const int rc = sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw sqliteError(m_db.get(), rc, m_path);
    }

private:
    // A write outside a transaction, or a transaction's start, waits for its turn among the
    // process's writers; inside a transaction the turn is held already.
    SqliteFileShare *ownTurn() const { return m_depth == 0 ? m_share.get() : nullptr; }

    bool rowExists(const std::string &table, const std::vector<ColumnDef> &cols,
                   const std::vector<Value> &before)
    {
        StmtUse st(
            prepare("SELECT 1 FROM " + quoteId(table) + " WHERE " + unchangedSql(kDialect, cols)),
            m_active);
        for (std::size_t i = 0; i < cols.size(); ++i)
            bind(st.get(), static_cast<int>(i + 1), before[i]);
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_ROW)
            return true;
        check(rc);
        return false;
    }

    // SQLite tells each statement as it starts; a trigger's own steps (their text begins with
    // "--") are part of the statement that fired it.
    static int started(unsigned, void *self, void *, void *sql)
    {
        const char *text = static_cast<const char *>(sql);
        if (!text || text[0] != '-' || text[1] != '-')
            ++static_cast<SqliteEngine *>(self)->m_statements;
        return 0;
    }

    sqlite3_stmt *prepare(const std::string &sql)
    {
        auto it = m_cache.find(sql);
        if (it != m_cache.end())
            return it->second.get();
        if (m_cache.size() > 256 && m_active == 0)
            m_cache.clear(); // insert column sets vary; keep the cache bounded
        sqlite3_stmt *raw = nullptr;
        const int rc = sqlite3_prepare_v3(m_db.get(), sql.c_str(), static_cast<int>(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            check(rc);
        }
        return m_cache.emplace(sql, StmtHandle(raw)).first->second.get();
    }

    void check(int rc)
    {
        if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
            return;
        throw sqliteError(m_db.get(), rc, m_path);
    }

    static void bindText(sqlite3_stmt *st, int i, const std::string &s)
    {
        sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }

    void bind(sqlite3_stmt *st, int i, const Value &v)
    {
        if (v.isNull()) {
            sqlite3_bind_null(st, i);
        } else if (v.isText()) {
            bindText(st, i, v.asText());
        } else if (v.isInteger()) {
            sqlite3_bind_int64(st, i, v.asInteger());
        } else if (v.isCurrency()) {
            sqlite3_bind_int64(st, i, v.asCurrency().tenThousandths);
        } else if (v.isBoolean()) {
            sqlite3_bind_int(st, i, v.asBoolean() ? 1 : 0);
        } else if (v.isDateTime()) {
            bindText(st, i, v.asDateTime().toIso());
        } else if (v.isBytes()) {
            const auto &b = v.asBytes();
            if (b.empty())
                sqlite3_bind_zeroblob(st, i, 0); // a null pointer would bind NULL
            else
                sqlite3_bind_blob(st, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        }
    }

    std::shared_ptr<SqliteFileShare> m_share; // outlives the connection, which points to it
    DbHandle m_db;
    std::string m_path;
    std::uint64_t m_statements = 0;
    std::unordered_map<std::string, StmtHandle> m_cache;
    int m_active = 0; // statements in use
    int m_depth = 0;
};

// An engine failure while connecting: its own message when it has a kind, else the general
// connection text; the technical text either way.
DataError connectionFailure(const DataError &e, const std::string &path)
{
    if (e.kind() == FailureKind::General)
        return e.withMessage(connectionError(path, "tente novamente e, se o erro continuar, "
                                                   "avise o administrador (detalhes em "
                                                   "Logs/caldrin.log)"));
    return e.withMessage("CALDRIN: " + std::string(e.what()));
}

#ifndef _WIN32
// Made before SQLite opens it, so the database and the -wal/-shm files SQLite gives the same
// mode are private to the desk's group whatever the creator's umask.
void createPrivateFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0)
        throw DataError("CALDRIN: Não foi possível criar o banco de dados '" + path +
                        "': " + std::strerror(errno));
    ::fchmod(fd, 0660);
    ::close(fd);
}
#endif
} // namespace

sqlite3 *sqliteConnection(Engine &engine)
{
    auto *sqlite = dynamic_cast<SqliteEngine *>(&engine);
    if (!sqlite)
        throw DataError("CALDRIN: o banco de dados não é um arquivo SQLite");
    return sqlite->handle();
}

std::unique_ptr<Engine> connectSqlite(const std::string &path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw DataError(connectionError(path, "o arquivo não existe"));
    sqlite3 *raw = nullptr;
    // READWRITE without CREATE: the data layer never makes a database file.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK)
        throw connectionFailure(sqliteError(raw, rc, path), path);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_handler(raw, &shortBusyWait, nullptr);
    try {
        // Recognised before the first write: an empty or foreign file stays as it was.
        requireCaldrinTables(raw, path);
        if (sqlite3_db_readonly(raw, "main") == 1)
            throw DataError(failureMessage(FailureKind::ReadOnly, path), FailureKind::ReadOnly,
                            "SQLite opened the file read-only; " + path);
    } catch (const DataError &e) {
        throw connectionFailure(e, path);
    }
    auto share = sqliteFileShare(path);
    SqliteFileShare &joined = *share;
    auto engine = std::make_unique<SqliteEngine>(std::move(db), path, std::move(share));
    try {
        // Several instances share the file: WAL, and a post that returned survives a crash.
        engine->exec("PRAGMA journal_mode=WAL");
        engine->exec("PRAGMA synchronous=FULL");
        engine->exec("PRAGMA foreign_keys=OFF");
        if (const int joinRc = joinSqliteShare(joined, engine->handle()); joinRc != SQLITE_OK)
            throw sqliteError(engine->handle(), joinRc, path);
    } catch (const DataError &e) {
        throw connectionFailure(e, path);
    }
    return engine;
}

std::unique_ptr<Engine> connectSqliteForReading(const std::string &path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw DataError(connectionError(path, "o arquivo não existe"));
    sqlite3 *raw = nullptr;
    try {
        raw = openSqliteReadOnly(path);
    } catch (const DataError &e) {
        throw connectionFailure(e, path);
    }
    DbHandle db(raw);
    try {
        requireCaldrinTables(raw, path);
    } catch (const DataError &e) {
        throw connectionFailure(e, path);
    }
    return std::make_unique<SqliteEngine>(std::move(db), path);
}

void createSqliteFile(const std::string &path, const std::string &schemaSql)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        throw DataError("CALDRIN: O banco de dados '" + path + "' já existe; nada foi alterado");
#ifndef _WIN32
    createPrivateFile(path);
#endif
    sqlite3 *raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbHandle db(raw);
    auto fail = [&](const std::string &why) {
        db.reset();
        std::filesystem::remove(path, ec);
        std::filesystem::remove(path + "-wal", ec);
        std::filesystem::remove(path + "-shm", ec);
        throw DataError("CALDRIN: Não foi possível criar o banco de dados '" + path + "': " + why);
    };
    if (rc != SQLITE_OK)
        fail(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    const std::string script = "PRAGMA journal_mode=WAL; BEGIN; " + schemaSql + "\n; COMMIT;";
    char *err = nullptr;
    if (sqlite3_exec(raw, script.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string why = err ? err : sqlite3_errmsg(raw);
        sqlite3_free(err);
        fail(why);
    }
}

} // namespace caldrin
