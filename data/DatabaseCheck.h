// Checks of an SQLite database file against the program's schema: SQLite's integrity check,
// and every table and column of schema.sql (name, declared type, not-null and key, read with
// PRAGMA table_info from the file and from an in-memory database made from the same schema).
// Used by caldrin-admin check and by the checks of a backup copy.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct sqlite3;

namespace caldrin {

/// What PRAGMA integrity_check said other than "ok"; empty when the check passes.
std::vector<std::string> integrityProblems(sqlite3 *db);

struct SchemaComparison
{
    /// Tables, columns and column kinds of schema.sql that the file lacks or has otherwise.
    std::vector<std::string> problems;
    /// Tables and columns of the file that schema.sql does not know (a later program's).
    std::vector<std::string> unknown;
    /// How many tables schema.sql has.
    std::size_t schemaTables = 0;
};

/// Compares the tables and columns of `db` with schema.sql. Throws DataError when the file's
/// structure cannot be read.
SchemaComparison compareWithSchema(sqlite3 *db);

} // namespace caldrin
