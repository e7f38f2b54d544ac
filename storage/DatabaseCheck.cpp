// Integrity and structure checks of an SQLite database file.
#include "storage/DatabaseCheck.h"
#include "storage/Connect.h"

#include "data/Database.h"
#include "data/SqlNames.h"
#include "data/Table.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace caldrin {
namespace {

// Checks an SQLite file in two ways: whether its pages are sound, and whether its structure
// matches the program's schema. integrityProblems runs SQLite's own check, either whole on the
// caller's connection or table by table on several threads, and returns the lines that are not
// "ok". compareWithSchema builds the expected schema in a memory database, reads both databases
// with the same structure function and compares the results by lower-case name. Both rest on
// prepare and step, which turn SQLite errors into DataError.
struct Column
{
    std::string name, type;
    bool notNull = false;
    int pk = 0;
};

using Structure = std::map<std::string, std::pair<std::string, std::vector<Column>>>;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Lets unique_ptr finalize a statement on every way out, exceptions included; an unfinalized one
// would keep sqlite3_close from closing its connection.
struct Finalize
{
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

Statement prepare(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throw DataError(std::string(sqlite3_errmsg(db)));
    }
    return Statement(st);
}

/// Steps once: true on a row, false when done, DataError on failure.
bool step(sqlite3 *db, sqlite3_stmt *st)
{
    // Anything but a row or a regular end throws, so a loop over step cannot take an error for the
    // end of the rows.
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        throw DataError(std::string(sqlite3_errmsg(db)));
    return false;
}

std::string text(sqlite3_stmt *st, int i)
{
    auto p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    // The length is asked after the text, since sqlite3_column_text may convert the value and
    // change it. A NULL column gives an empty string.
    return p ? std::string(p, size_t(sqlite3_column_bytes(st, i))) : std::string();
}

/// Tables by lower-case name (SQLite names ignore case), columns in the table's order.
Structure structure(sqlite3 *db)
{
    Structure tables;
    // The escaped underscore stands for itself. Unescaped, LIKE would match any character there
    // and also leave out a table named, say, sqlite2dados.
    Statement names = prepare(db, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (step(db, names.get())) {
        const std::string name = text(names.get(), 0);
        std::vector<Column> cols;
        // The name comes from sqlite_master itself; quoted as an identifier all the same.
        std::string quoted = "\"";
        // Quotes inside a name are doubled, so a"b becomes "a""b".
        for (char c : name)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += "\"";
        Statement info = prepare(db, "PRAGMA table_info(" + quoted + ")");
        while (step(db, info.get()))
            cols.push_back({text(info.get(), 1), text(info.get(), 2),
                            sqlite3_column_int(info.get(), 3) != 0,
                            sqlite3_column_int(info.get(), 5)});
        // Keyed by the lower-case name for comparing; the original spelling is kept beside it for
        // the messages.
        tables[lower(name)] = {name, std::move(cols)};
    }
    return tables;
}

std::string describe(const Column &c)
{
    std::string s = c.type.empty() ? "(sem tipo)" : c.type;
    if (c.notNull)
        s += " NOT NULL";
    if (c.pk)
        s += " PRIMARY KEY";
    return s;
}

const Column *findColumn(const std::vector<Column> &cols, const std::string &name)
{
    // Ignores case like SQLite. The pointer returned points into `cols` and is good only as long
    // as that vector is unchanged.
    auto it = std::find_if(cols.begin(), cols.end(),
                           [&](const Column &x) { return lower(x.name) == lower(name); });
    return it == cols.end() ? nullptr : &*it;
}

/// The indexes made by CREATE INDEX, or the triggers, by lower-case name.
std::map<std::string, std::string> schemaNames(sqlite3 *db, const char *type)
{
    std::map<std::string, std::string> found;
    // Indexes that SQLite makes by itself for UNIQUE or PRIMARY KEY have no SQL text, so the last
    // condition leaves them out.
    Statement st = prepare(db, std::string("SELECT name FROM sqlite_master WHERE type = '") + type +
                                   "' AND sql IS NOT NULL");
    while (step(db, st.get()))
        found[lower(text(st.get(), 0))] = text(st.get(), 0);
    return found;
}

} // namespace

int fileSchemaVersion(sqlite3 *db)
{
    Statement st = prepare(db, "PRAGMA user_version");
    return step(db, st.get()) ? sqlite3_column_int(st.get(), 0) : 0;
}

namespace {

/// The lines of one integrity pragma other than a lone "ok".
std::vector<std::string> pragmaProblems(sqlite3 *db, const std::string &pragma)
{
    std::vector<std::string> lines;
    try {
        Statement st = prepare(db, pragma);
        while (step(db, st.get()))
            lines.push_back(text(st.get(), 0));
    } catch (const DataError &e) {
        // An error in the middle replaces the lines gathered so far: the caller gets the error
        // alone.
        return {e.what()};
    }
    // A sound database answers with the single row "ok", which becomes an empty list. No answer at
    // all must not look the same, so it is reported as a problem.
    if (lines.size() == 1 && lines.front() == "ok")
        lines.clear();
    else if (lines.empty())
        lines.push_back("a verificação de integridade não respondeu");
    return lines;
}

std::string quotedLiteral(const std::string &s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

/// The quick check table by table, the tables shared among threads that each read the file
/// through a connection of their own: the check is bound by reading and decoding pages, and a
/// desk's few large tables then take the time of the largest. Largest first (by the highest
/// row number), so that no large table starts last.
std::vector<std::string> quickCheckByTable(sqlite3 *db, const std::string &file)
{
    // sqlite_master does not list itself, so it is entered by hand to be checked as well.
    std::vector<std::pair<long long, std::string>> tables{{0, "sqlite_master"}};
    try {
        Statement st = prepare(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (step(db, st.get())) {
            const std::string name = text(st.get(), 0);
            long long size = 0;
            try {
                // max(rowid) finds the end of the table without scanning it. It is only an
                // estimate of size, used for ordering: an empty table gives NULL, read as 0.
                Statement max = prepare(db, "SELECT max(rowid) FROM " + quoteId(name));
                if (step(db, max.get()))
                    size = sqlite3_column_int64(max.get(), 0);
            } catch (const DataError &) {
                // A table without rowid, or one its own check will report.
            }
            tables.emplace_back(size, name);
        }
    } catch (const DataError &e) {
        return {e.what()};
    }
    // Sizes 0, 500 and 90000 are taken as 90000, 500, 0. Equal sizes keep the order in which they
    // were listed.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });

    // Each thread claims the next index with one atomic step, so no table is checked twice or
    // skipped.
    std::atomic<std::size_t> next{0};
    std::mutex resultsLock;
    std::vector<std::pair<std::size_t, std::vector<std::string>>> results;
    const auto work = [&] {
        sqlite3 *raw = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        // SQLite can hand back a handle even when opening fails, and that one must be closed too.
        std::unique_ptr<sqlite3, int (*)(sqlite3 *)> own(raw, sqlite3_close);
        // When the connection did not open, each table claimed by this thread is reported with the
        // opening error, so an unchecked table does not pass for a sound one.
        for (std::size_t i; (i = next++) < tables.size();) {
            std::vector<std::string> lines =
                rc == SQLITE_OK ? pragmaProblems(raw, "PRAGMA quick_check(" +
                                                          quotedLiteral(tables[i].second) + ")")
                                : std::vector<std::string>{sqlite3_errstr(rc)};
            if (!lines.empty()) {
                // Taken only to store a finding; the checks themselves run without the lock.
                const std::lock_guard<std::mutex> lock(resultsLock);
                results.emplace_back(i, std::move(lines));
            }
        }
    };
    // Between 1 and 8 threads and no more than there are tables: 16 cores and 3 entries give 3.
    // hardware_concurrency may answer 0, which the clamp turns into 1.
    const std::size_t threads = std::min<std::size_t>(
        tables.size(), std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does a share of the work itself.
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    // The threads use this function's locals by reference, so they must end before `results` is
    // read without the lock and before the function returns.
    for (auto &t : pool)
        t.join();
    // In the tables' order, whatever thread finished first.
    std::sort(results.begin(), results.end());
    std::vector<std::string> lines;
    for (auto &[i, table] : results)
        lines.insert(lines.end(), table.begin(), table.end());
    return lines;
}

} // namespace

std::vector<std::string> integrityProblems(sqlite3 *db, IntegrityDepth depth)
{
    if (depth == IntegrityDepth::Full)
        return pragmaProblems(db, "PRAGMA integrity_check");
    // A memory or temporary database has no file name, so other connections could not open it; it
    // is checked as a whole on this one.
    const char *file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return pragmaProblems(db, "PRAGMA quick_check");
    return quickCheckByTable(db, file);
}

SchemaComparison compareWithSchema(sqlite3 *db)
{
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> expected(raw, sqlite3_close);
    if (!raw || sqlite3_exec(raw, schemaSql().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DataError("o esquema do programa não pôde ser lido");
    const Structure want = structure(raw);
    const Structure have = structure(db);

    SchemaComparison result;
    result.schemaTables = want.size();
    for (const auto &[key, table] : want) {
        const auto &[name, cols] = table;
        auto it = have.find(key);
        // A missing table is reported once and its columns are skipped.
        if (it == have.end()) {
            result.problems.push_back("falta a tabela " + name);
            ++result.missingTables;
            continue;
        }
        const auto &got = it->second.second;
        for (const auto &c : cols) {
            // Columns are matched by name, so their order does not matter. Types are compared
            // ignoring case, and for the primary key only membership counts, not the place in it.
            const Column *g = findColumn(got, c.name);
            if (!g) {
                result.problems.push_back("falta a coluna " + name + "." + c.name + " " +
                                          describe(c));
            } else if (lower(g->type) != lower(c.type) || g->notNull != c.notNull ||
                       (g->pk != 0) != (c.pk != 0)) {
                result.problems.push_back("coluna " + name + "." + c.name + " é " + describe(*g) +
                                          ", esperado " + describe(c));
            }
        }
        // The opposite direction: what the file has beyond the schema goes to `unknown`, apart
        // from the problems.
        for (const auto &g : got)
            if (!findColumn(cols, g.name))
                result.unknown.push_back("coluna " + it->second.first + "." + g.name);
    }
    for (const auto &[key, table] : have)
        if (!want.count(key))
            result.unknown.push_back("tabela " + table.first);
    // Indexes and triggers are compared by name alone, and only missing ones are reported: a
    // different definition under the same name, or an extra one, is not mentioned.
    const auto haveIndexes = schemaNames(db, "index");
    for (const auto &[key, name] : schemaNames(raw, "index"))
        if (!haveIndexes.count(key))
            result.problems.push_back("falta o índice " + name);
    const auto haveTriggers = schemaNames(db, "trigger");
    for (const auto &[key, name] : schemaNames(raw, "trigger"))
        if (!haveTriggers.count(key))
            result.problems.push_back("falta o gatilho " + name);
    return result;
}

} // namespace caldrin
