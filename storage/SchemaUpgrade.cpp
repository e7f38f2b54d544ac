// The post-upgrade steps (see SchemaUpgrade.h for how to add one). upgradeSqlite itself lives
// with the SQLite engine in Database.cpp.
#include "storage/SchemaUpgrade.h"
#include "storage/Connect.h"

#include "data/Database.h"
#include "data/Table.h"
#include "rules/Authenticity.h"
#include "rules/DailyCounts.h"
#include "rules/IdempotencyKeys.h"

#include <map>

namespace caldrin {

// Holds the data steps of a schema upgrade and deals with unique indexes that existing rows would
// break. One list of steps goes through runBeforeIndexes, which also reports the step names; the
// other is handed out for a caller to run with runPostUpgradeSteps. For an index reported missing,
// its statement is cut from the schema text, its table and columns are parsed out, and the table
// is scanned for repeated values. Repeats turn the problem into a pending line for the operator;
// without them it stays a problem.
const std::vector<PostUpgradeStep> &postUpgradeSteps()
{
    // Data that must exist in every database (a desk key, a default setting), one line each.
    static const std::vector<PostUpgradeStep> steps = {
        {"gerar a chave do balcão quando falta", [](Database &db) { ensureDeskKey(db); }},
        {"contar as consultas do registro por operador e dia quando a contagem falta",
         fillDailyCounts},
    };
    return steps;
}

// A unique index cannot be built over rows that already repeat a key, so a step that removes such
// repeats belongs here.
const std::vector<PostUpgradeStep> &stepsBeforeIndexes()
{
    static const std::vector<PostUpgradeStep> steps = {
        {"deixar cada chave de idempotência só na consulta mais nova do cliente", keepNewestKeys},
    };
    return steps;
}

// Steps run in list order and the first failure stops the rest. A DataError goes on with the
// step's name in front of its message; other exceptions pass unchanged.
void runPostUpgradeSteps(Database &db, const std::vector<PostUpgradeStep> &steps)
{
    for (const auto &s : steps) {
        try {
            s.run(db);
        } catch (const DataError &e) {
            throw DataError(std::string("Passo \"") + s.name + "\": " + e.what());
        }
    }
}

void runBeforeIndexes(Database &db, UpgradeReport &report)
{
    runPostUpgradeSteps(db, stepsBeforeIndexes());
    // Names are added only after the whole list has run, so a step that throws leaves the report
    // without any of them.
    for (const auto &s : stepsBeforeIndexes())
        report.steps.push_back(s.name);
}

namespace {

// The table and the columns of `CREATE UNIQUE INDEX "N" ON "T" ("C", ...) ...`; empty names for
// any other statement.
std::pair<std::string, std::vector<std::string>> uniqueIndexTarget(const std::string &sql)
{
    if (sql.find("UNIQUE") == std::string::npos)
        return {};
    // Gives the next quoted name from a position and the place just after its closing quote, or
    // npos when no complete pair is left.
    auto quoted = [&](std::size_t from) -> std::pair<std::string, std::size_t> {
        const std::size_t open = sql.find('"', from);
        const std::size_t close = open == std::string::npos ? open : sql.find('"', open + 1);
        if (close == std::string::npos)
            return {"", std::string::npos};
        return {sql.substr(open + 1, close - open - 1), close + 1};
    };
    // Starting at ON skips the index's own quoted name, so the first name found is the table.
    const std::size_t on = sql.find(" ON ");
    if (on == std::string::npos)
        return {};
    const auto [table, afterTable] = quoted(on);
    const std::size_t open =
        afterTable == std::string::npos ? afterTable : sql.find('(', afterTable);
    const std::size_t close = open == std::string::npos ? open : sql.find(')', open);
    if (close == std::string::npos)
        return {};
    std::vector<std::string> columns;
    for (std::size_t at = open;;) {
        const auto [column, after] = quoted(at);
        // A name ending past the parenthesis belongs to a later clause: in ("A", "B") WHERE "A" <>
        // '' the loop stops with A and B.
        if (after == std::string::npos || after > close)
            break;
        columns.push_back(column);
        at = after;
    }
    return {table, columns};
}

} // namespace

std::vector<std::string> repeatedUniqueValues(Database &db, const std::string &createIndexSql)
{
    const auto [table, columns] = uniqueIndexTarget(createIndexSql);
    if (table.empty() || columns.empty())
        return {};
    // Each column read in its own kind; a row with a null or an empty text in any of them
    // takes no part (the indexes of schema.sql leave the empty text out).
    std::vector<ColumnDef> cols;
    const auto defs = db.engine().columns(table);
    for (const std::string &column : columns)
        cols.push_back(defs[columnAt(table, defs, column)]);
    // An ordered map, so the repeated values come out sorted.
    std::map<std::string, int> seen;
    db.engine().scanRows(table, cols, [&](const Cell *cells) {
        std::string key;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const Cell &c = cells[i];
            if (c.type == Cell::Null || (c.type != Cell::Integer && c.size == 0))
                return;
            // Values are joined in index order: 12 and abc give "12/abc".
            key += (i ? "/" : "") +
                   (c.type == Cell::Integer ? std::to_string(c.i) : std::string(c.data, c.size));
        }
        ++seen[key];
    });
    std::vector<std::string> repeated;
    for (const auto &[value, count] : seen) {
        if (count > 1)
            repeated.push_back(value);
    }
    return repeated;
}

// The closing quote in the searched text keeps a name from matching a longer one that begins with
// it.
bool isSchemaUniqueIndex(const std::string &index)
{
    return schemaSql().find("CREATE UNIQUE INDEX \"" + index + "\"") != std::string::npos;
}

// Empty both when the schema has no such unique index and when no value repeats.
std::string deferredUniqueIndex(Database &db, const std::string &index)
{
    const std::string &schema = schemaSql();
    const std::size_t at = schema.find("CREATE UNIQUE INDEX \"" + index + "\"");
    if (at == std::string::npos)
        return {};
    const std::string sql = schema.substr(at, schema.find(';', at) - at);
    const auto repeated = repeatedUniqueValues(db, sql);
    return repeated.empty() ? std::string() : deferredIndexLine(index, sql, repeated);
}

std::vector<std::string> setAsideDeferredIndexes(Database &db, std::vector<std::string> &problems)
{
    const std::string missing = "falta o índice ";
    std::vector<std::string> pending;
    std::erase_if(problems, [&](const std::string &p) {
        // Only a problem that starts with this exact wording is considered; what follows it is
        // taken as the index name.
        if (p.rfind(missing, 0) != 0)
            return false;
        std::string line = deferredUniqueIndex(db, p.substr(missing.size()));
        // No repeats explain the absence, so the entry stays in `problems`.
        if (line.empty())
            return false;
        pending.push_back(std::move(line));
        return true;
    });
    return pending;
}

// With table T, columns A and B and repeats 12/abc and 15/x, the line names T.A/B and lists
// "12/abc, 15/x".
std::string deferredIndexLine(const std::string &index, const std::string &createIndexSql,
                              const std::vector<std::string> &repeated)
{
    const auto [table, columns] = uniqueIndexTarget(createIndexSql);
    std::string column;
    for (const std::string &c : columns)
        column += (column.empty() ? "" : "/") + c;
    std::string values;
    for (const std::string &v : repeated)
        values += (values.empty() ? "" : ", ") + v;
    return "índice " + index + " não criado: " + table + "." + column + " repete os valores " +
           values + "; corrija os registros repetidos e rode caldrin-admin upgrade de novo";
}

} // namespace caldrin
