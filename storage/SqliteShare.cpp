// The queue of one process's writers on an SQLite file, and the served file's checkpoint thread
// (see SqliteShare.h).
#include "storage/SqliteShare.h"

#include "data/DataError.h"
#include "storage/SqliteFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace caldrin {

namespace {
// SQLite's own bound for the log when nobody serves the file.
constexpr int defaultCheckpointPages = 1000;
// A savepoint's journal stays in memory up to this size (SQLite's default: 64 KiB).
constexpr int savepointJournalBytes = 256 * 1024;

int walCommitted(void *share, sqlite3 *db, const char *name, int frames);

// The checkpoint that starts the log over holds the process's writers meanwhile: it waits a few
// milliseconds for the readers of older pages (a request's reads are that short), never for a
// workstation's long read; it tries again at the next bound.
int briefBusyWait(void *, int count)
{
    if (count >= 40)
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return 1;
}
} // namespace

class SqliteFileShare
{
public:
    explicit SqliteFileShare(std::string path) : m_path(std::move(path)) {}

    // Writers in the order they asked; the first holds the turn.
    std::mutex mutex;
    std::deque<std::condition_variable *> writers;
    std::thread::id holder;
    SqliteServing::State *serving = nullptr;

    const std::string &path() const { return m_path; }
    void committed(sqlite3 *db, const char *name, int frames);

private:
    std::string m_path;
};

struct SqliteServing::State
{
    std::shared_ptr<SqliteFileShare> share;
    DbHandle db;
    int pages = 0;
    int cacheKiB = 0;
    long long logBytes = 0;
    std::mutex mutex;
    std::condition_variable wake;
    bool due = false, stop = false;
    std::atomic<std::uint64_t> checkpoints = 0;
    std::thread thread;

    // The log's pages at the last commit, and the count at which the next checkpoint is due.
    int frames = 0, dueAt = 0;

    void committed(int now)
    {
        {
            const std::lock_guard lock(mutex);
            if (now < frames) // the log started over
                dueAt = pages;
            frames = now;
            if (due || now < dueAt)
                return;
            due = true;
        }
        wake.notify_one();
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return due || stop; });
            if (stop)
                break;
            lock.unlock();
            const int log = checkpoint();
            lock.lock();
            due = false;
            // Started over: due again at the bound. Not (a reader kept it): once it has grown by
            // as much again, so that a long read is not waited for at every commit.
            dueAt = frames < log ? pages : log + pages;
        }
        lock.unlock();
        sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    // The log's pages when it ran.
    int checkpoint()
    {
        // A failure (a workstation checkpointing at the same moment, a full disk) leaves the
        // frames in the log, where they are safe; the next bound tries again.
        int log = 0;
        sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, &log, nullptr);
        ++checkpoints;
        // The bulk is copied and synced above, with the writers going on. A writer that starts
        // while pages are still to be copied cannot start the log over, and the next one comes
        // at once: so the process's writers wait in their queue while the last pages are copied
        // and the readers of older pages finish, and the next writer starts the log over.
        try {
            const WriterTurn turn(share.get());
            sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_RESTART, nullptr,
                                      nullptr);
        } catch (const DataError &) {
            // The process's writers held on longer than their patience: next time.
        }
        return log;
    }
};

namespace {

int walCommitted(void *share, sqlite3 *db, const char *name, int frames)
{
    static_cast<SqliteFileShare *>(share)->committed(db, name, frames);
    return SQLITE_OK;
}

} // namespace

void SqliteFileShare::committed(sqlite3 *db, const char *name, int frames)
{
    {
        const std::lock_guard lock(mutex);
        if (serving) {
            serving->committed(frames);
            return;
        }
    }
    // Opened while the file was served, committing after: as SQLite would on its own.
    if (frames >= defaultCheckpointPages)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

WriterTurn::WriterTurn(SqliteFileShare *share)
{
    if (!share)
        return;
    std::unique_lock lock(share->mutex);
    if (share->holder == std::this_thread::get_id())
        return;
    std::condition_variable mine;
    share->writers.push_back(&mine);
    if (!mine.wait_for(lock, writerPatience, [&] { return share->writers.front() == &mine; })) {
        share->writers.erase(std::find(share->writers.begin(), share->writers.end(), &mine));
        throw DataError(failureMessage(FailureKind::Busy, share->path()), FailureKind::Busy,
                        "the process's other writers kept the turn; " + share->path());
    }
    share->holder = std::this_thread::get_id();
    m_share = share;
}

WriterTurn::~WriterTurn()
{
    if (!m_share)
        return;
    const std::lock_guard lock(m_share->mutex);
    m_share->writers.pop_front();
    m_share->holder = {};
    if (!m_share->writers.empty())
        m_share->writers.front()->notify_one();
}

std::shared_ptr<SqliteFileShare> sqliteFileShare(const std::string &path)
{
    // Set before SQLite starts (the first connection of the process), else they have no effect.
    // SQLite's count of the memory it holds takes one lock of the whole process at every
    // allocation, which a server's threads all wait for; nothing here reads the count.
    // A savepoint keeps the pages it changes first in a journal of its own, which goes to a
    // temporary file past 64 KiB: one consultation's log rows in their savepoint of a group
    // commit pass that, and their writes to the file took a fifth of the writer's time.
    static const int configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, savepointJournalBytes);
    }();
    (void)configured;
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<SqliteFileShare>> registry;
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(path, ec).string();
    if (ec)
        key = path;
    const std::lock_guard lock(registryMutex);
    std::erase_if(registry, [](const auto &entry) { return entry.second.expired(); });
    if (auto share = registry[key].lock())
        return share;
    auto share = std::make_shared<SqliteFileShare>(path);
    registry[key] = share;
    return share;
}

int joinSqliteShare(SqliteFileShare &share, sqlite3 *db)
{
    std::string pragmas;
    {
        const std::lock_guard lock(share.mutex);
        if (!share.serving)
            return SQLITE_OK;
        pragmas = "PRAGMA cache_size=-" + std::to_string(share.serving->cacheKiB) +
                  "; PRAGMA journal_size_limit=" + std::to_string(share.serving->logBytes);
    }
    // Replaces SQLite's own checkpoint at commit.
    sqlite3_wal_hook(db, &walCommitted, &share);
    return sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
}

SqliteServing::SqliteServing(const std::string &path, int checkpointPages, int cacheKiB)
    : m(std::make_unique<State>())
{
    m->share = sqliteFileShare(path);
    m->pages = checkpointPages;
    m->dueAt = checkpointPages;
    m->cacheKiB = cacheKiB;
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    m->db.reset(raw);
    if (rc != SQLITE_OK)
        throw sqliteError(raw, rc, path);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_handler(raw, &briefBusyWait, nullptr);
    // The checkpoint syncs the file before the log may start over.
    sqlite3_stmt *st = nullptr;
    int pageSize = 4096;
    if (sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(raw, "PRAGMA page_size", -1, &st, nullptr) != SQLITE_OK)
        throw sqliteError(raw, sqlite3_errcode(raw), path);
    const StmtHandle pageSizeQuery(st);
    if (sqlite3_step(st) == SQLITE_ROW)
        pageSize = sqlite3_column_int(st, 0);
    m->logBytes = static_cast<long long>(checkpointPages) * pageSize;
    {
        const std::lock_guard lock(m->share->mutex);
        if (m->share->serving)
            throw DataError("CALDRIN: o banco de dados '" + path + "' já é servido",
                            FailureKind::General, "served twice; " + path);
        m->share->serving = m.get();
    }
    m->thread = std::thread([state = m.get()] { state->run(); });
}

SqliteServing::~SqliteServing()
{
    {
        const std::lock_guard lock(m->share->mutex);
        m->share->serving = nullptr;
    }
    {
        const std::lock_guard lock(m->mutex);
        m->stop = true;
    }
    m->wake.notify_one();
    m->thread.join();
}

std::uint64_t SqliteServing::checkpoints() const
{
    return m->checkpoints;
}

} // namespace caldrin
