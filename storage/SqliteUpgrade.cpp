// The upgrade of an SQLite file to the program's schema: the schema as the program declares it is
// made in memory and read back, and what the file lacks of it is added in one transaction.
#include "data/DataError.h"
#include "data/SqlNames.h"
#include "data/TextRules.h"
#include "storage/Connect.h"
#include "storage/SchemaUpgrade.h"
#include "storage/SqliteEngine.h"
#include "storage/SqliteFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace caldrin {

namespace {

struct SchemaColumn
{
    std::string name, type, defaultValue;
    bool notNull = false, hasDefault = false;
};
// A schema entry with the CREATE statement SQLite keeps for it, which can be run as it stands on
// another connection.
struct SchemaObject
{
    std::string type, name, table, sql;
};

// Runs a query on a raw connection and hands each row's texts to `row`.
void eachRow(sqlite3 *db, const std::string &sql,
             const std::function<void(const std::vector<std::string> &, sqlite3_stmt *)> &row)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        // No handle holds the statement on this path yet, so it is finalized by hand; the null
        // that a failed prepare leaves is accepted.
        sqlite3_finalize(raw);
        throw DataError(sqlite3_errmsg(db));
    }
    StmtHandle st(raw);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        std::vector<std::string> texts;
        for (int i = 0; i < sqlite3_column_count(raw); ++i) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(raw, i));
            // A NULL column comes back as a null pointer, which std::string must not be given, so
            // it turns into an empty text. A caller that must tell the two apart asks the
            // statement, which is why `row` gets it too.
            texts.emplace_back(t ? t : "");
        }
        // The statement still stands on this row, so the callback may query its columns but must
        // not step it.
        row(texts, raw);
    }
    // An error ends the loop as well. Without this test a half-read schema would pass for a whole
    // one, and objects the file has would be taken as missing.
    if (rc != SQLITE_DONE)
        throw DataError(sqlite3_errmsg(db));
}

// Tables, indexes and triggers of a connection's schema, in the order they were made.
std::vector<SchemaObject> schemaObjects(sqlite3 *db)
{
    std::vector<SchemaObject> out;
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have no SQL, and names beginning
    // with sqlite_ are reserved, so neither could be created by a statement. The underscore is
    // escaped because LIKE takes it for any character.
    eachRow(db,
            "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('table', "
            "'index', 'trigger') AND sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
            "ORDER BY rowid",
            [&](const std::vector<std::string> &r, sqlite3_stmt *) {
                out.push_back({r[0], r[1], r[2], r[3]});
            });
    return out;
}

std::vector<SchemaColumn> schemaColumns(sqlite3 *db, const std::string &table)
{
    std::vector<SchemaColumn> out;
    eachRow(
        db,
        "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(" +
            [&] {
                // The table name goes in as a string literal, so a quote within it is doubled: a'b
                // becomes 'a''b'.
                std::string q = "'";
                for (char c : table)
                    q += c == '\'' ? std::string("''") : std::string(1, c);
                return q + "'";
            }() +
            ")",
        [&](const std::vector<std::string> &r, sqlite3_stmt *st) {
            SchemaColumn c;
            c.name = r[0];
            c.type = r[1];
            c.notNull = r[2] == "1";
            // eachRow has already turned NULL into an empty text, so whether there is a default is
            // read from the column's type.
            c.hasDefault = sqlite3_column_type(st, 3) != SQLITE_NULL;
            c.defaultValue = r[3];
            out.push_back(std::move(c));
        });
    return out;
}

// Runs schema SQL on the file's connection.
void exec(sqlite3 *db, const std::string &sql, const std::string &path)
{
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(db, rc, path);
}

} // namespace

// Only adds: a table, index or trigger of the file that the program does not declare is left alone
// here. The in-memory schema is compared by name, and the report collects what was done.
UpgradeReport upgradeSqlite(const std::string &path, const std::vector<PostUpgradeStep> &steps)
{
    UpgradeReport report;
    report.toVersion = schemaVersion();

    // The schema as the program declares it, made in memory to be read back.
    sqlite3 *memRaw = nullptr;
    sqlite3_open_v2(":memory:", &memRaw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
    DbHandle mem(memRaw);
    char *err = nullptr;
    if (sqlite3_exec(memRaw, schemaSql().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The text belongs to SQLite and is copied before it is freed, since the exception needs
        // it.
        const std::string why = err ? err : "schema.sql";
        sqlite3_free(err);
        throw DataError("CALDRIN: schema.sql inválido: " + why);
    }
    const auto wanted = schemaObjects(memRaw);

    auto database = openSqlite(path, false);
    Engine &engine = database->engine();
    // The schema statements run on the engine's own connection, which puts them inside its
    // transaction.
    sqlite3 *file = sqliteConnection(engine);
    engine.transaction([&] {
        report.fromVersion = engine.schemaVersion();
        // An equal version goes on, so a file already at this version still gets objects it lacks,
        // such as an index put off by an earlier run.
        if (report.fromVersion > report.toVersion)
            throw DataError("CALDRIN: o esquema do banco de dados '" + path + "' está na versão " +
                            std::to_string(report.fromVersion) + ", mais nova que a versão " +
                            std::to_string(report.toVersion) +
                            " deste programa; nada foi alterado");
        // Taken once, before anything is created, under keys such as "table:tbusu", because SQLite
        // ignores case in names. Objects created further down are not added to it.
        std::vector<std::string> have;
        for (const auto &o : schemaObjects(file))
            have.push_back(lowerCase(o.type + ":" + o.name));
        auto present = [&](const SchemaObject &o) {
            return std::find(have.begin(), have.end(), lowerCase(o.type + ":" + o.name)) !=
                   have.end();
        };
        // Tables first (with their columns), then the indexes over them.
        for (const auto &o : wanted) {
            if (o.type != "table")
                continue;
            if (!present(o)) {
                exec(file, o.sql, path);
                report.created.push_back("tabela " + o.name);
                continue;
            }
            const auto got = schemaColumns(file, o.name);
            for (const auto &c : schemaColumns(memRaw, o.name)) {
                const bool missing =
                    std::none_of(got.begin(), got.end(), [&](const SchemaColumn &g) {
                        return equalsNoCase(g.name, c.name);
                    });
                if (!missing)
                    continue;
                // Gives, for example, a quoted name followed by INTEGER NOT NULL DEFAULT 0. SQLite
                // refuses a NOT NULL column without a non-null default on a table that has rows,
                // so a new one in the schema needs a default.
                std::string def = quoteId(c.name) + " " + c.type;
                if (c.notNull)
                    def += " NOT NULL";
                if (c.hasDefault)
                    def += " DEFAULT " + c.defaultValue;
                exec(file, "ALTER TABLE " + quoteId(o.name) + " ADD COLUMN " + def, path);
                report.created.push_back("coluna " + o.name + "." + c.name);
            }
        }
        // Runs when the missing tables and columns are in place but the missing unique indexes do
        // not yet constrain the rows.
        runBeforeIndexes(*database, report);
        for (const auto &o : wanted) {
            if (o.type != "index" || present(o))
                continue;
            // A unique index over values that already repeat waits until they are resolved.
            const auto repeated = repeatedUniqueValues(*database, o.sql);
            if (!repeated.empty()) {
                // Putting the index off does not stop the upgrade: the version is still written,
                // and the next run finds the index missing and tries again.
                report.deferred.push_back(deferredIndexLine(o.name, o.sql, repeated));
                continue;
            }
            exec(file, o.sql, path);
            report.created.push_back("índice " + o.name);
        }
        // The triggers before the steps, which may fill what they keep.
        for (const auto &o : wanted) {
            if (o.type != "trigger" || present(o))
                continue;
            exec(file, o.sql, path);
            report.created.push_back("gatilho " + o.name);
        }
        runPostUpgradeSteps(*database, steps);
        for (const auto &s : steps)
            report.steps.push_back(s.name);
        // Written last and inside the transaction, so the new version number is committed together
        // with the changes it stands for.
        exec(file, "PRAGMA user_version = " + std::to_string(report.toVersion), path);
    });
    return report;
}

} // namespace caldrin
