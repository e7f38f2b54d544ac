// The desk's schema on a server: schema.sql in the server's own types, and the upgrade of a
// server's database to it.
#pragma once

#include <string>
#include <vector>

namespace caldrin {

/// schema.sql in the server's own types: identity auto-numbers, varchar(n) and text in byte
/// order (COLLATE "C", as the embedded file compares), timestamp(3), numeric(19,4), smallint,
/// integer, boolean, bytea; the same tables, columns and indexes; each trigger as a plpgsql
/// function of its body and a trigger running it; the schema version in the table
/// caldrin_versao.
enum class SchemaPart { All, Tables, AfterRows };
/// `part` Tables: the tables and the version only; AfterRows: the indexes and the triggers only
/// (a bulk copy makes them after the rows are in, so that the rows it copies from a table the
/// triggers keep are not counted a second time).
std::string postgresSchemaSql(const std::string &schemaSql, SchemaPart part = SchemaPart::All);

struct PostUpgradeStep;
struct UpgradeReport;
/// Brings the server's database to the schema of schemaSql() in one transaction, as
/// upgradeSqlite does the file: missing tables, columns, indexes and triggers, the steps, the
/// version.
UpgradeReport upgradeServer(const std::string &conninfo, const std::vector<PostUpgradeStep> &steps);

} // namespace caldrin
