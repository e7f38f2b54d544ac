// The engine of a desk's LAN: a PostgreSQL server reached through libpq. It answers what the
// SQLite engine answers, with the same raw cells (date-times as ISO text, currency as integer
// ten-thousandths, yes/no as 0/1), so the table objects cannot tell the two apart.
//
// Connection loss: every call first reconnects when the connection was lost, so a post that
// failed while the server was down succeeds once it is back. A write whose answer was lost is
// remembered as in doubt; the next write of the same row finds out whether it reached the server,
// so posting again never stores a record twice.
#pragma once

#include "data/DataError.h"
#include "data/Database.h"

#include <memory>
#include <string>
#include <vector>

namespace caldrin {

class PostgresEngine final : public Engine
{
public:
    /// Connects with a libpq connection string; DataError naming the server and the reason.
    static std::unique_ptr<PostgresEngine> connect(const std::string &conninfo);
    ~PostgresEngine() override;

    void scanRows(const std::string &table, const std::vector<ColumnDef> &cols,
                  const CellSink &sink) override;
    bool scanRow(const std::string &table, const std::vector<ColumnDef> &cols,
                 const std::string &keyColumn, std::int64_t key, const CellSink &sink) override;
    void scanRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                       const std::vector<RowMatch> &where, std::size_t limit,
                       const CellSink &sink) override;
    void scanRowsAfter(const std::string &table, const std::vector<ColumnDef> &cols,
                       const std::string &keyColumn, std::int64_t after, std::size_t limit,
                       const CellSink &sink) override;
    void streamRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                         const std::vector<RowMatch> &where, const CellSink &sink) override;
    /// The searches go in one pipeline (libpq's pipeline mode): one round trip for all of them,
    /// the statements not prepared yet prepared in the same trip. Inside a transaction nothing
    /// is asked ahead (a failed statement would abort it).
    void prefetchRowsWhere(const std::vector<RowRead> &reads) override;
    void dropPrefetched() override;
    bool asksAhead() const override { return true; }
    /// The round trips to the server so far (each statement, prepare, fetch or pipeline), for
    /// the benchmarks' figure of what a desk's network adds.
    std::uint64_t roundTrips() const;
    std::uint64_t statements() const override;
    std::vector<RowGroup>
    countGroupsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                     const std::vector<RowMatch> &where, const std::string &groupColumn,
                     const std::string &sumColumn, std::size_t largest) override;
    std::size_t countRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                               const std::vector<RowMatch> &where) override;
    void scanRowsByPrefix(const std::string &table, const std::vector<ColumnDef> &cols,
                          const std::string &column, const std::string &prefix, std::size_t limit,
                          const CellSink &sink) override;
    /// Kept in the one-row table caldrin_versao (0 when there is none).
    int schemaVersion() override;
    void setSchemaVersion(int version);
    std::vector<ColumnDef> columns(const std::string &table) override;
    void readRows(const std::string &table, const std::vector<ColumnDef> &cols,
                  const std::function<void(std::vector<Value> &&row)> &sink) override;
    std::int64_t insert(const std::string &table, const std::vector<ColumnDef> &cols,
                        const std::vector<Value> &row) override;
    bool updateWhereUnchanged(const std::string &table, const std::vector<ColumnDef> &cols,
                              const std::vector<Value> &before,
                              const std::vector<Value> &after) override;
    bool deleteWhereUnchanged(const std::string &table, const std::vector<ColumnDef> &cols,
                              const std::vector<Value> &before) override;
    bool readRow(const std::string &table, const std::vector<ColumnDef> &cols,
                 const std::string &keyColumn, std::int64_t key, std::vector<Value> &row) override;
    void transaction(const std::function<void()> &work) override;
    /// Every table is read through, no index is left invalid, no auto-number sequence lags
    /// behind its table, and, where the amcheck extension is installed, every B-tree checks.
    std::string integrityCheck() override;

    /// Runs SQL text without parameters or result (one or more statements).
    void execute(const std::string &sql);
    /// The rows of a query as text (null as the empty text), for the tools and the tests.
    std::vector<std::vector<std::string>> query(const std::string &sql);
    /// Receives the rows of a copy, one call each.
    using RowPush = std::function<void(const std::vector<Value> &row)>;
    /// Appends rows with their auto-numbers as given (COPY), then moves the table's auto-number
    /// past the highest one. `produce` hands every row to the push it is given. Returns the count.
    std::int64_t copyIn(const std::string &table, const std::vector<ColumnDef> &cols,
                        const std::function<void(const RowPush &push)> &produce);
    /// The server as messages name it (host, port, database, user; never a password).
    const std::string &server() const;

private:
    PostgresEngine();
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// A connection string as messages show it: host, port, database and user only.
std::string describeConnection(const std::string &conninfo);
/// The data layer's kind for a server's SQLSTATE (disk full 53100, permission 42501, lock and
/// statement timeouts, serialization and deadlock, connection lost 08xxx and shutdown 57P0x,
/// unique 23505, other integrity and data errors 23xxx/22xxx ...); General for the rest.
FailureKind postgresFailureKind(const std::string &sqlstate);
/// True when the connection string sets a password.
bool connectionHasPassword(const std::string &conninfo);

} // namespace caldrin
