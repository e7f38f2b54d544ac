// Checks of an SQLite database file against the program's schema: SQLite's integrity check,
// and every table, column and index of schema.sql (name, declared type, not-null and key, read
// with PRAGMA table_info from the file and from an in-memory database made from the same
// schema).
// Used by caldrin-admin check and by the checks of a backup copy.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct sqlite3;

namespace caldrin {

/// How much of the file an integrity check reads through.
enum class IntegrityDepth {
    /// PRAGMA quick_check of each table (the schema's own included) with its indexes, several
    /// tables at once: every page, record and constraint of every table and index, without
    /// matching each index entry to its row (the part that costs a sort per index), nor the
    /// accounting of pages that belong to no table or to two. Linear in the file's size.
    Quick,
    /// PRAGMA integrity_check over the whole file: also every index entry against its row and
    /// every page accounted for.
    Full,
};

/// What the integrity check said other than "ok"; empty when the check passes.
std::vector<std::string> integrityProblems(sqlite3 *db,
                                           IntegrityDepth depth = IntegrityDepth::Full);

struct SchemaComparison
{
    /// Tables, columns, column kinds and indexes of schema.sql that the file lacks or has
    /// otherwise.
    std::vector<std::string> problems;
    /// Tables and columns of the file that schema.sql does not know (a later program's).
    std::vector<std::string> unknown;
    /// How many tables schema.sql has, and how many of them the file lacks.
    std::size_t schemaTables = 0;
    std::size_t missingTables = 0;
};

/// The schema version the file holds (PRAGMA user_version).
int fileSchemaVersion(sqlite3 *db);

/// Compares the tables, columns and indexes of `db` with schema.sql. Throws DataError when the
/// file's structure cannot be read.
SchemaComparison compareWithSchema(sqlite3 *db);

} // namespace caldrin
