// What the connections of one process to one SQLite file share: the queue their writers take
// turns in, and, while the file is served by caldrin-server, the thread that checkpoints its WAL.
// SQLite lets one writer at a time into a file; writers of the same process queued here go in the
// order they asked, instead of racing each other in SQLite's busy handler, which stays for the
// writers of other processes (the workstations sharing the file).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace caldrin {

/// How long a writer waits for its turn among the process's writers; SQLite's busy handler then
/// waits as long again for another process's writer.
inline constexpr std::chrono::seconds writerPatience{5};

class SqliteFileShare;

/// The turn of one writer of the process on a file, from construction to destruction. Null
/// share: no turn (a read-only connection, a nested transaction). A thread that holds the turn
/// already (a second connection written inside its first one's transaction) goes on without
/// waiting, and meets SQLite's busy wait as before. DataError (Busy) when the turn did not come
/// within writerPatience.
class WriterTurn
{
public:
    explicit WriterTurn(SqliteFileShare *share);
    ~WriterTurn();
    WriterTurn(const WriterTurn &) = delete;
    WriterTurn &operator=(const WriterTurn &) = delete;

private:
    SqliteFileShare *m_share = nullptr;
};

/// The share of the file at `path`, made on its first use and kept while a connection or a
/// SqliteServing holds it.
std::shared_ptr<SqliteFileShare> sqliteFileShare(const std::string &path);

/// Sets up a read-write connection of the process on the share's file: while the file is served
/// (SqliteServing), its commits leave the WAL checkpoint to the serving thread, and it keeps the
/// served page cache. The share must outlive the connection. An SQLite result code.
int joinSqliteShare(SqliteFileShare &share, sqlite3 *db);

/// While it lives, the file at `path` is served by this process with many connections
/// (caldrin-server), and the connections it opens on the file meanwhile:
///   - do not checkpoint the WAL at commit: a thread of its own does, on its own connection,
///     once the log holds `checkpointPages` pages. A PASSIVE checkpoint waits for no reader and
///     no writer, so neither the requests nor the workstations' readers wait for it; when
///     writers outpace it, it takes one writer's turn for the last pages, so that the next
///     writer can start the log over, and the log file is cut back to that size when it does:
///     the WAL does not grow without bound (only a reader that stays open for long, which SQLite
///     cannot start the log over under, keeps it growing meanwhile).
///   - keep a page cache of `cacheKiB` each instead of SQLite's 2 MB: the operating system
///     already caches the file, and a server's dozens of connections would each hold a copy of
///     the same pages. Enough for the upper pages of the indexes a consultation's log rows go
///     into: with less, a group commit reads them again from the file at every row.
/// Its destructor stops the thread after a last checkpoint. DataError when the file cannot be
/// opened or is served already.
class SqliteServing
{
public:
    explicit SqliteServing(const std::string &path, int checkpointPages = 1000, int cacheKiB = 256);
    ~SqliteServing();
    SqliteServing(const SqliteServing &) = delete;
    SqliteServing &operator=(const SqliteServing &) = delete;

    /// The checkpoints its thread has run.
    std::uint64_t checkpoints() const;

    struct State;

private:
    std::unique_ptr<State> m;
};

} // namespace caldrin
