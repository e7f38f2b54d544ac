// What the SQLite engine and caldrin-admin share about a database file: SQLite's result codes
// mapped into the data layer's kinds of failure, recognising a CALDRIN file before anything
// writes to it, and opening a file for reading only without writing anything.
#pragma once

#include "data/DataError.h"

#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace caldrin {

/// Closes a connection, finalizes a statement.
struct SqliteCloser
{
    void operator()(sqlite3 *db) const;
    void operator()(sqlite3_stmt *st) const;
};
using DbHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, SqliteCloser>;

/// The kind of failure of an SQLite result code (primary or extended); `systemErrno` is the
/// operating system's error of the failed call, 0 when unknown.
FailureKind sqliteFailureKind(int rc, int systemErrno = 0);
/// The error for a failed call on `db` (null when the open itself failed) with result `rc`,
/// about the file `where`: the Portuguese message, the kind, and SQLite's text for the log.
DataError sqliteError(sqlite3 *db, int rc, const std::string &where);
/// DataError (NotDatabase) unless the file open in `db` holds the CALDRIN tables: an empty file
/// and any other SQLite file are recognised here, by reading only.
void requireCaldrinTables(sqlite3 *db, const std::string &where);
/// Opens an existing file read-only. When the shared-memory file a WAL database needs cannot be
/// made or opened (a folder or -shm the account cannot write) and the -wal file holds nothing
/// (absent or empty), the file alone is read, as immutable. The caller closes the handle
/// (sqlite3_close_v2).
sqlite3 *openSqliteReadOnly(const std::string &path);

} // namespace caldrin
