// The connection (`CALDRIN`) over a small storage-engine interface. Table objects use only the
// Engine interface: SQLite is the embedded default, a PostgreSQL server the engine of a desk's
// LAN, chosen by the connection setting of the home folder.
#pragma once

#include "data/FieldKind.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace caldrin {

class Value;
struct DateTime;
struct RowMatch;
struct RowRead;

struct ColumnDef
{
    std::string name;
    FieldKind kind = FieldKind::Text;
    int width = 0; // text(N); 0 otherwise
    bool autoNumber = false;
};

/// One stored cell in its raw form, as an engine hands it out while scanning rows. `data` and
/// `size` are valid only during the callback. Integers also carry currency (ten-thousandths) and
/// yes/no (0/1); date-times are ISO-8601 text.
struct Cell
{
    enum Type : unsigned char { Null, Integer, Text, Blob };
    Type type = Null;
    std::int64_t i = 0;
    const char *data = nullptr;
    std::size_t size = 0;
};
/// Receives one row: one Cell per requested column.
using CellSink = std::function<void(const Cell *cells)>;

/// One group of rows counted by the engine (Engine::countGroupsWhere).
struct RowGroup
{
    std::string key;   // the grouping column's stored text (date-times as ISO-8601 text)
    bool null = false; // the rows whose grouping column is null (never for a text column)
    std::int64_t rows = 0;
    std::int64_t sum = 0; // the summed column over those rows, a null as 0; `rows` without one
};

/// The position of `column` among `cols`; DataError naming `table` when it is not there.
std::size_t columnAt(const std::string &table, const std::vector<ColumnDef> &cols,
                     const std::string &column);

/// The group a stored cell of a column of `kind` falls in (Engine::countGroupsWhere's keys),
/// without counts; and the engines' order of groups, cut to the `largest` (0: all of them).
RowGroup groupOf(const Cell &key, FieldKind kind);
void orderGroups(std::vector<RowGroup> &groups, std::size_t largest);

/// Gathers the groups of an engine's grouped query as it hands them out in the order of their
/// stored keys (byte order, null first): a text column's null group joins the empty text's,
/// and with `largest` only the largest groups are kept as they come, so that memory follows
/// `largest`, not the number of groups.
class GroupCollector
{
public:
    GroupCollector(FieldKind kind, std::size_t largest) : m_kind(kind), m_largest(largest) {}
    void add(const Cell &key, std::int64_t rows, std::int64_t sum);
    /// The groups as Engine::countGroupsWhere returns them.
    std::vector<RowGroup> take();

private:
    void offer(RowGroup &&g);
    FieldKind m_kind;
    std::size_t m_largest;
    bool m_hasPending = false;
    RowGroup m_pending;
    std::vector<RowGroup> m_out;
};

/// What the table objects need of a storage engine. Every failure throws DataError.
class Engine
{
public:
    virtual ~Engine() = default;
    /// Raw scans used by the table objects (no Value per cell). The defaults go through
    /// readRows/readRow, so an engine needs to implement them only to be faster. A sink must
    /// not call back into the engine.
    virtual void scanRows(const std::string &table, const std::vector<ColumnDef> &cols,
                          const CellSink &sink);
    virtual bool scanRow(const std::string &table, const std::vector<ColumnDef> &cols,
                         const std::string &keyColumn, std::int64_t key, const CellSink &sink);
    /// The rows where every condition of `where` holds (an empty `where`: every row), handed to
    /// `sink` as scanRows does, ordered by the auto-number among `cols` when there is one
    /// (the order of scanRows); at most `limit` rows, 0 meaning no limit. Every condition names
    /// one of `cols`. Values are always bound as parameters, never written into the query text.
    /// The default runs scanRows and compares in memory; an engine answers it from its indexes
    /// (the schema indexes every column the screens look rows up by).
    virtual void scanRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                               const std::vector<RowMatch> &where, std::size_t limit,
                               const CellSink &sink);
    /// The rows whose auto-number `keyColumn` (one of `cols`) is greater than `after`, in the
    /// order of that column, at most `limit` rows (0: no limit): a table read in batches, each
    /// batch going on from the last key of the one before (the smallest int64: from the first
    /// row). The default runs scanRows.
    virtual void scanRowsAfter(const std::string &table, const std::vector<ColumnDef> &cols,
                               const std::string &keyColumn, std::int64_t after, std::size_t limit,
                               const CellSink &sink);
    /// How many rows scanRowsWhere would hand out for `where` (no limit). The default counts
    /// them as they are scanned; an engine counts in the index that answers the conditions.
    virtual std::size_t countRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                                       const std::vector<RowMatch> &where);
    /// Row searches asked ahead of the scanRowsWhere calls that will make them (the same table,
    /// columns, conditions and limit): an engine across a network sends them together, in one
    /// round trip, and answers those calls from what came back (the rows as they were when
    /// asked) until dropPrefetched() or a write. Each call adds to what was asked before. The
    /// default does nothing: every call then asks for itself.
    virtual void prefetchRowsWhere(const std::vector<RowRead> &reads);
    virtual void dropPrefetched();
    /// True when prefetchRowsWhere saves anything (each search is a round trip otherwise).
    virtual bool asksAhead() const { return false; }
    /// The rows of scanRowsWhere(`where`, no limit) for a result of any size: the engine holds
    /// a batch of rows at a time, never the whole result (an export writes them as they come).
    /// The default is scanRowsWhere.
    virtual void streamRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                                 const std::vector<RowMatch> &where, const CellSink &sink);
    /// The rows scanRowsWhere would hand out for `where`, grouped by the stored value of
    /// `groupColumn` (one of `cols`; a text column's null joins the empty text, as filters read
    /// it; another column's null is a group of its own), each group with its row count and the
    /// sum of the integer column `sumColumn` (one of `cols`; empty: the rows are counted). With
    /// `largest` 0 every group comes, in the order of its key (byte order, the null group
    /// first); otherwise only the `largest` groups of the largest sums, ties in the order of
    /// their keys. The default scans and counts in memory; an engine groups in one query that
    /// the conditions' index answers, so that only the groups leave it.
    virtual std::vector<RowGroup>
    countGroupsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                     const std::vector<RowMatch> &where, const std::string &groupColumn,
                     const std::string &sumColumn, std::size_t largest);
    /// The rows whose text column `column` (one of `cols`) begins with `prefix`, byte for byte,
    /// ordered by that column in byte order, rows of equal text by the auto-number among `cols`
    /// when there is one; at most `limit` rows, 0 meaning no limit. A stored null begins with no
    /// text, not even the empty one: those rows never come. The prefix is bound as a parameter.
    /// The default runs scanRows and keeps the first rows in memory; an engine answers it as a
    /// range of the column's index, read in order, so the cost follows `limit`, not the table.
    virtual void scanRowsByPrefix(const std::string &table, const std::vector<ColumnDef> &cols,
                                  const std::string &column, const std::string &prefix,
                                  std::size_t limit, const CellSink &sink);
    /// The schema version the database holds (SQLite: PRAGMA user_version); 0 for a database
    /// made before versions were kept.
    virtual int schemaVersion() = 0;
    /// Column definitions of a table, in the table's order; DataError when the table is missing.
    virtual std::vector<ColumnDef> columns(const std::string &table) = 0;
    /// Reads every row of the given columns, in the engine's order, handing each to `sink`.
    virtual void readRows(const std::string &table, const std::vector<ColumnDef> &cols,
                          const std::function<void(std::vector<Value> &&row)> &sink) = 0;
    /// Inserts a row (null auto-number left out) and returns the assigned auto-number.
    virtual std::int64_t insert(const std::string &table, const std::vector<ColumnDef> &cols,
                                const std::vector<Value> &row) = 0;
    /// Updates the row identified by `before` only where every column still equals `before`.
    /// Returns false when no such row exists (changed or removed meanwhile).
    virtual bool updateWhereUnchanged(const std::string &table, const std::vector<ColumnDef> &cols,
                                      const std::vector<Value> &before,
                                      const std::vector<Value> &after) = 0;
    virtual bool deleteWhereUnchanged(const std::string &table, const std::vector<ColumnDef> &cols,
                                      const std::vector<Value> &before) = 0;
    /// Re-reads one row by its auto-number; false when it is gone.
    virtual bool readRow(const std::string &table, const std::vector<ColumnDef> &cols,
                         const std::string &keyColumn, std::int64_t key,
                         std::vector<Value> &row) = 0;
    /// Runs `work` in one transaction (commit on return, rollback on exception).
    virtual void transaction(const std::function<void()> &work) = 0;
    /// Runs the integrity check; empty text when it passes.
    virtual std::string integrityCheck() = 0;

    /// The SQL statements this engine has run so far (each query, write, cursor fetch, and a
    /// transaction's begin and end; each statement of a pipeline), counted as they start: what
    /// the benchmarks and tests measure a consultation by. An engine without SQL counts none.
    virtual std::uint64_t statements() const { return 0; }
};

class Database;

/// One row written through a table object, as the change hooks see it.
struct RowChange
{
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    const std::string &table;
    const std::vector<ColumnDef> &cols;
    const std::vector<Value> *before = nullptr; // Update, Delete
    const std::vector<Value> *after = nullptr;  // Insert (with its auto-number), Update
    std::int64_t key = 0;                       // the row's auto-number; 0 when it has none
};

/// Who writes in this process, and the clock the written times come from: the operator logged
/// in (or the command that writes), the workstation's name. One per process, as one operator
/// works a program at a time; the shell sets it at login, caldrin-admin at start.
struct Writer
{
    std::string login;
    std::string workstation;
    std::function<DateTime()> clock; // unset: the machine's local time
};
void setWriter(Writer writer);
/// The workstation defaults to the computer's name.
const Writer &writer();
/// The writer's clock.
DateTime writerNow();

/// What a table object's write brings with it: `wants` says for which tables, `run` writes the
/// rest inside the same transaction as the row (a failure there undoes the row too).
struct ChangeHook
{
    const char *name;
    std::function<bool(const std::string &table)> wants;
    std::function<void(Database &db, const RowChange &change)> run;
};

class Database
{
public:
    explicit Database(std::unique_ptr<Engine> engine, std::string name = "CALDRIN");
    ~Database();
    const std::string &name() const { return m_name; }
    Engine &engine() { return *m_engine; }

    /// The table objects' writes: the engine's insert, update or delete where unchanged, with
    /// every hook that wants the table run in the same transaction.
    std::int64_t insertRow(const std::string &table, const std::vector<ColumnDef> &cols,
                           const std::vector<Value> &row);
    bool updateRow(const std::string &table, const std::vector<ColumnDef> &cols,
                   const std::vector<Value> &before, const std::vector<Value> &after);
    bool deleteRow(const std::string &table, const std::vector<ColumnDef> &cols,
                   const std::vector<Value> &before);
    void addChangeHook(ChangeHook hook);
    /// Drops the hook of that name (the benchmarks measure what a hook costs).
    void removeChangeHook(const std::string &name);

private:
    bool hooked(const std::string &table) const;
    void runHooks(const RowChange &change);

    std::unique_ptr<Engine> m_engine;
    std::string m_name;
    std::vector<ChangeHook> m_hooks;
};

/// The computer's name, for the writer of a connection.
std::string workstationName();

} // namespace caldrin
