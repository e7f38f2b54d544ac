// Bringing a database to the program's schema version, and the named steps that every new or
// upgraded database runs after its tables are in place.
//
// How a feature adds a step: write a function `void step(Database &db)` in data/ (no Qt: the
// steps run inside caldrin-admin, which links only the data layer) that does its work only
// when it is missing (it runs on every init and every upgrade, also a second time), and add
// one line {"what it does", step} to the list in SchemaUpgrade.cpp. A step works through the
// Database (table objects or the Engine), never through an engine's own SQL, so it runs the
// same on every engine. It runs inside the upgrade's transaction: a step that throws rolls the
// whole upgrade back and leaves the database as it was.
//
// How a feature adds a table, column, index or trigger: add it to schema.sql (new tables at
// the end) and raise the version there by one; upgrade finds what the database lacks by itself
// and makes the triggers after the indexes, before the steps. A new unique index over rows the
// program may already have repeated gets a step of the same form in the list of the steps
// before the indexes, which settles the repetitions the program's own way.
#pragma once

#include <string>
#include <vector>

namespace caldrin {

class Database;

struct PostUpgradeStep
{
    const char *name;
    void (*run)(Database &db);
};

/// The program's steps, in the order they run.
const std::vector<PostUpgradeStep> &postUpgradeSteps();
/// The steps every upgrade runs after the tables and columns, before the indexes: they settle
/// the rows a new unique index would refuse.
const std::vector<PostUpgradeStep> &stepsBeforeIndexes();
/// Runs `steps` in order on `db`; a failure is DataError naming the step.
void runPostUpgradeSteps(Database &db,
                         const std::vector<PostUpgradeStep> &steps = postUpgradeSteps());

/// What an upgrade found and did.
struct UpgradeReport
{
    int fromVersion = 0;
    int toVersion = 0;
    std::vector<std::string> created; // "tabela X", "índice Y", "coluna T.C"
    std::vector<std::string> steps;   // the steps run
    /// Unique indexes left out because rows already repeat their values: one line each,
    /// naming the index and the repeated values; upgrade creates them once those are resolved.
    std::vector<std::string> deferred;
};

/// Runs stepsBeforeIndexes() on `db` and names them in `report`.
void runBeforeIndexes(Database &db, UpgradeReport &report);

/// For a schema statement creating a unique index: the repeated values (non-empty, in byte
/// order) its column holds now, which would make the index fail; empty otherwise. Read through
/// the engine, so it is the same on every engine.
std::vector<std::string> repeatedUniqueValues(Database &db, const std::string &createIndexSql);
/// For a unique index of schema.sql named `index` that `db` lacks because its column repeats
/// values: the report line deferredIndexLine gives; empty for any other index or when nothing
/// repeats (then the index is simply missing).
std::string deferredUniqueIndex(Database &db, const std::string &index);
/// True when schema.sql declares `index` as a unique index (one upgrade may leave for later).
bool isSchemaUniqueIndex(const std::string &index);
/// Takes out of `problems` (a schema comparison's, "falta o índice X") the unique indexes that
/// are missing only because their column repeats values, and returns their report lines: what
/// upgrade left for later is the desk's to resolve, not a fault of the database.
std::vector<std::string> setAsideDeferredIndexes(Database &db, std::vector<std::string> &problems);
/// The report line for a unique index left out over `repeated`.
std::string deferredIndexLine(const std::string &index, const std::string &createIndexSql,
                              const std::vector<std::string> &repeated);

/// Brings the SQLite file at `path` to the schema of schemaSql(), in one transaction: creates
/// every table, index and trigger the file lacks, adds missing columns (ALTER TABLE ADD COLUMN),
/// runs stepsBeforeIndexes() before making the indexes, never drops anything, runs `steps`,
/// then sets PRAGMA user_version to the schema's version. Safe to run again. A database newer
/// than the program is refused (DataError), and so is any failure, with nothing changed.
UpgradeReport upgradeSqlite(const std::string &path,
                            const std::vector<PostUpgradeStep> &steps = postUpgradeSteps());

} // namespace caldrin
