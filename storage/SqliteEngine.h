// The embedded engine: an SQLite file through the C API (WAL, busy timeout, synchronous=FULL).
// Connect.h opens the desk's database on it; these are its engine-level openers.
#pragma once

#include "data/Database.h"

#include <memory>
#include <string>

struct sqlite3;

namespace caldrin {

/// An existing file for reading and writing; DataError (with the connection's message) when it
/// is missing, not a CALDRIN file, or cannot be written.
std::unique_ptr<Engine> connectSqlite(const std::string &path);
/// An existing file for reading only (see openSqliteForReading).
std::unique_ptr<Engine> connectSqliteForReading(const std::string &path);
/// A new file made from the schema text, private to the desk's group; DataError when it exists.
void createSqliteFile(const std::string &path, const std::string &schemaSql);
/// The SQLite connection under an engine of connectSqlite, for the upgrade, which reads and
/// changes the file's schema through it; DataError for another engine.
sqlite3 *sqliteConnection(Engine &engine);

} // namespace caldrin
