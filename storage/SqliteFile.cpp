// SQLite's codes as kinds of failure, and the read-only open (see SqliteFile.h).
#include "storage/SqliteFile.h"

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>

namespace caldrin {

// Turns failed SQLite calls into DataError and opens or checks database files by reading alone. An
// error passes through one path: the result code and the system errno choose a FailureKind, and
// sqliteError builds the operator's message and the log text around it. The read-only opener runs
// a probe query after each open, because opening alone does not prove the file readable, and may
// try a second time in immutable mode. Errors must be built while the connection is still open,
// since their details are read from it.
void SqliteCloser::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

void SqliteCloser::operator()(sqlite3_stmt *st) const
{
    sqlite3_finalize(st);
}

// Extended codes that need their own kind are matched whole first; the rest fall back to the
// primary code in the low byte. For example, 778 (SQLITE_IOERR_WRITE) & 0xff is 10, SQLITE_IOERR.
// Other constraint failures, such as foreign keys, end as General.
FailureKind sqliteFailureKind(int rc, int systemErrno)
{
    // Tested before the code, because a full disk can also surface as a plain I/O error.
    if (systemErrno == ENOSPC)
        return FailureKind::DiskFull;
    switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return FailureKind::Duplicate;
    case SQLITE_CONSTRAINT_NOTNULL:
    case SQLITE_CONSTRAINT_CHECK:
        return FailureKind::Invalid;
    default:
        break;
    }
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FailureKind::Busy;
    case SQLITE_FULL:
        return FailureKind::DiskFull;
    case SQLITE_CORRUPT:
        return FailureKind::Corrupt;
    case SQLITE_NOTADB:
        return FailureKind::NotDatabase;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return FailureKind::ReadOnly;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        // The same two codes cover both denied access and real I/O trouble; only errno tells them
        // apart, so with errno 0 the result is Io.
        if (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS)
            return FailureKind::ReadOnly;
        return FailureKind::Io;
    default:
        return FailureKind::General;
    }
}

DataError sqliteError(sqlite3 *db, int rc, const std::string &where)
{
    const int sys = db ? sqlite3_system_errno(db) : 0;
    const FailureKind kind = sqliteFailureKind(rc, sys);
    // sqlite3_errmsg never holds the statement's text, only what went wrong.
    std::string technical = "SQLite " + std::to_string(rc) + " (" + sqlite3_errstr(rc) + ")";
    if (db) {
        const std::string msg = sqlite3_errmsg(db);
        // The connection's message is added only when it says more than the code's generic text,
        // as "UNIQUE constraint failed: ..." does over "constraint failed".
        if (msg != sqlite3_errstr(rc))
            technical += ": " + msg;
    }
    if (sys)
        technical += "; errno " + std::to_string(sys);
    technical += "; " + where;
    // A trigger's RAISE() text is the database's own message for the operator.
    if (db && rc == SQLITE_CONSTRAINT_TRIGGER)
        return DataError(sqlite3_errmsg(db), kind, technical);
    return DataError(failureMessage(kind, where), kind, technical);
}

void requireCaldrinTables(sqlite3 *db, const std::string &where)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT count(*), sum(name = 'TbUsu' COLLATE NOCASE) "
                                "FROM sqlite_master WHERE type = 'table'",
                                -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        throw sqliteError(db, rc, where);
    }
    rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(st);
        throw sqliteError(db, rc, where);
    }
    // Both columns are read before the finalize, which ends the row's life.
    const long long tables = sqlite3_column_int64(st, 0);
    // In a file without tables sum() yields NULL, which reads as 0, so an empty file is refused
    // too.
    const bool hasUsers = sqlite3_column_int64(st, 1) > 0;
    sqlite3_finalize(st);
    if (!hasUsers)
        throw DataError(failureMessage(FailureKind::NotDatabase, where), FailureKind::NotDatabase,
                        "no table TbUsu among the file's " + std::to_string(tables) + " tables; " +
                            where);
}

namespace {

// file: URI of a path, every byte outside the unreserved set percent-encoded.
std::string fileUri(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // Unsigned, so that bytes from 128 up give table indexes of 0 to 15: 0xC3 becomes %C3. A '?'
    // in the path becomes %3F and cannot start the URI's parameters.
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Reads the schema once, so a file SQLite cannot read shows now and not at the first query.
int probe(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // An aggregate without GROUP BY gives one row, so SQLITE_ROW is the success case and is handed
    // back as SQLITE_OK.
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

} // namespace

sqlite3 *openSqliteReadOnly(const std::string &path)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);
        rc = probe(db);
    }
    if (rc == SQLITE_OK)
        return db;
    // Immutable only when the -wal file holds nothing the file itself lacks (absent or empty,
    // as the last connection to close leaves it).
    std::error_code ec;
    // Extended codes are on by now, so the comparison below needs the low byte.
    const int primary = rc & 0xff;
    const auto walSize = std::filesystem::file_size(path + "-wal", ec);
    if ((primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN) && (ec || walSize == 0)) {
        sqlite3_close_v2(db);
        db = nullptr;
        // Immutable makes SQLite skip locking and the shared-memory file, so no busy timeout is
        // set on this connection.
        rc = sqlite3_open_v2((fileUri(path) + "?immutable=1").c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            rc = probe(db);
        }
        if (rc == SQLITE_OK)
            return db;
    }
    // Built before the close, as it reads the message and errno from `db`; after a failed retry,
    // both `rc` and `db` are the retry's.
    DataError e = sqliteError(db, rc, path);
    sqlite3_close_v2(db);
    throw e;
}

} // namespace caldrin
