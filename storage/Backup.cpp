// Online copies of the SQLite database through SQLite's backup API, and their checks.
#include "storage/Backup.h"
#include "storage/Connect.h"

#include "data/Database.h"
#include "data/Table.h"
#include "storage/DatabaseCheck.h"
#include "storage/DeskHome.h"
#include "storage/PrivateFiles.h"
#include "storage/SchemaUpgrade.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <tuple>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace caldrin {
namespace {

// 256 pages (1 MiB at the usual 4 KiB page) per step: small enough for a progress line that
// moves, large enough that the steps cost nothing.
constexpr int kPagesPerStep = 256;

struct Close
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, Close>;

std::string reason(sqlite3 *db, int rc)
{
    if ((rc & 0xff) == SQLITE_FULL)
        return "não há espaço livre no disco";
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

Connection open(const std::string &path, int flags)
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK)
        throw DataError("Não foi possível abrir " + path + ": " + reason(raw, rc));
    sqlite3_busy_timeout(raw, 5000);
    return db;
}

void exec(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DataError(reason(db, rc));
}

std::string journalMode(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        mode = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return mode;
}

/// Removes a temporary database file and its journal unless told to keep them.
class TemporaryFile
{
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) { removeAll(); }
    ~TemporaryFile()
    {
        if (!m_kept)
            removeAll();
    }
    void keep() { m_kept = true; }
    const std::string &path() const { return m_path; }

private:
    void removeAll() const
    {
        std::error_code ec;
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            fs::remove(m_path + suffix, ec);
    }
    std::string m_path;
    bool m_kept = false;
};

/// Makes a rename in `folder` durable (POSIX; Windows commits the directory itself).
void syncFolder([[maybe_unused]] const fs::path &folder)
{
#ifndef _WIN32
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

std::uint32_t bigEndian32(const unsigned char *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (const auto &l : lines)
        s += (s.empty() ? "" : "; ") + l;
    return s;
}

const std::regex &backupName()
{
    static const std::regex re(R"(Caldrin-(\d{8})-(\d{6})(?:-(\d+))?\.(?:db|dump))");
    return re;
}

/// The pages of `source` into a new file `temp`, as one snapshot; DataError says why not.
void copyPages(const std::string &source, const std::string &temp, const BackupProgress &progress)
{
    // Read-write only so that, as the last connection, it tidies the WAL files away on close;
    // it never writes. A copy on a read-only medium is read read-only.
    Connection from = [&] {
        try {
            return open(source, SQLITE_OPEN_READWRITE);
        } catch (const DataError &) {
            return open(source, SQLITE_OPEN_READONLY);
        }
    }();
    // In WAL mode one read transaction held across the steps pins one snapshot: writers go
    // on, and the copy never restarts. In a rollback journal it would lock writers out for
    // the whole copy, so there each step reads on its own and the steps leave gaps.
    const bool snapshot = journalMode(from.get()) == "wal";
    if (snapshot) {
        exec(from.get(), "BEGIN");
        exec(from.get(), "SELECT count(*) FROM sqlite_master");
    }
    Connection to = open(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup *backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        throw DataError(std::string(sqlite3_errmsg(to.get())));
    int rc = SQLITE_OK, waits = 0;
    do {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (progress.copied && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            const long long total = sqlite3_backup_pagecount(backup);
            progress.copied(total - sqlite3_backup_remaining(backup), total);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++waits > 600) // half a minute
                break;
            sqlite3_sleep(50);
        } else if (rc == SQLITE_OK && !snapshot) {
            sqlite3_sleep(5);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw DataError(rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? "o banco de dados ficou ocupado"
                                                                 : reason(to.get(), rc));
    if (snapshot)
        exec(from.get(), "COMMIT");
    from.reset();
    // One self-contained file, whatever the source's journal mode.
    exec(to.get(), "PRAGMA journal_mode=DELETE");
    if (const int closed = sqlite3_close(to.release()); closed != SQLITE_OK)
        throw DataError(std::string(sqlite3_errstr(closed)));
}

} // namespace

bool CopyCheck::older() const
{
    return version < schemaVersion();
}

CopyCheck checkDatabaseCopy(const std::string &file, IntegrityDepth depth)
{
    CopyCheck result;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) {
        result.problems.push_back("o arquivo não pode ser lido (" + ec.message() + ")");
        return result;
    }
    unsigned char header[100] = {};
    {
        std::ifstream in(file, std::ios::binary);
        in.read(reinterpret_cast<char *>(header), sizeof header);
        if (!in || std::memcmp(header, "SQLite format 3", 16) != 0) {
            result.problems.push_back("não é um banco de dados SQLite");
            return result;
        }
    }
    // The header's page count is valid when its change counter matches the "version valid
    // for" field; a file shorter than those pages was cut off (a copy interrupted, say).
    const std::uint64_t pageSize =
        header[16] == 0 && header[17] == 1 ? 65536u : (unsigned(header[16]) << 8 | header[17]);
    const std::uint64_t pages = bigEndian32(header + 28);
    if (pages != 0 && bigEndian32(header + 24) == bigEndian32(header + 92) &&
        pages * pageSize > size) {
        result.problems.push_back("o arquivo está incompleto: tem " + std::to_string(size) +
                                  " bytes de " + std::to_string(pages * pageSize));
        return result;
    }
    try {
        Connection db = open(file, SQLITE_OPEN_READONLY);
        for (const auto &p : integrityProblems(db.get(), depth))
            result.problems.push_back("integridade: " + p);
        if (!result.problems.empty())
            return result;
        result.version = fileSchemaVersion(db.get());
        SchemaComparison schema = compareWithSchema(db.get());
        if (result.version > schemaVersion()) {
            result.newer.push_back("versão " + std::to_string(result.version) +
                                   " do esquema, mais nova que a " +
                                   std::to_string(schemaVersion()) + " deste programa");
        } else if (result.older()) {
            // What an older schema lacks is upgrade's to add; what it has must be ours.
            if (schema.missingTables == schema.schemaTables)
                result.problems.push_back("não tem as tabelas do CALDRIN");
            for (const auto &u : schema.unknown)
                result.problems.push_back(u + " desconhecida do CALDRIN");
        } else {
            // A unique index upgrade left for later (its values repeat) is no fault of the copy:
            // the rows are all there, and upgrade makes the index once they are resolved.
            const std::string missing = "falta o índice ";
            std::erase_if(schema.problems, [&](const std::string &p) {
                return p.rfind(missing, 0) == 0 && isSchemaUniqueIndex(p.substr(missing.size()));
            });
            result.problems = std::move(schema.problems);
            result.newer = std::move(schema.unknown);
        }
    } catch (const DataError &e) {
        result.problems.push_back(e.what());
    }
    return result;
}

void copyDatabase(const std::string &source, const std::string &destination,
                  const BackupProgress &progress, IntegrityDepth depth)
{
    std::error_code ec;
    const fs::path target(destination);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    auto fail = [&](const std::string &why) {
        throw DataError("Não foi possível gravar a cópia " + destination + ": " + why);
    };
    if (!fs::is_regular_file(source, ec))
        fail("o banco de dados " + source + " não existe");
    if (fs::exists(target, ec))
        fail("o arquivo já existe");
    if (!fs::is_directory(folder, ec))
        fail("a pasta " + folder.string() + " não existe");

    // Hidden and with another ending: an unfinished copy never looks like a backup.
    TemporaryFile temp(
        (folder / ("." + target.filename().string() + "." + std::to_string(getpid()) + ".tmp"))
            .string());
    try {
        copyPages(source, temp.path(), progress);
    } catch (const DataError &e) {
        fail(e.what());
    }

    if (progress.checking)
        progress.checking();
    const CopyCheck check = checkDatabaseCopy(temp.path(), depth);
    // Tables of a later program are no fault of the copy: only what makes it unsound counts.
    if (!check.problems.empty())
        fail("a cópia não passou na verificação: " + joined(check.problems));
    if (fs::exists(target, ec))
        fail("o arquivo já existe");
    // Every CPF and password hash of the desk is in it.
    try {
        makeFilePrivate(temp.path());
    } catch (const fs::filesystem_error &e) {
        fail(e.code().message());
    }
    fs::rename(temp.path(), target, ec);
    if (ec)
        fail(ec.message());
    temp.keep();
    syncFolder(folder);
}

std::string backupFolder(const std::string &home)
{
    return homeFile(home, homePlace::backups);
}

std::string datedPath(const std::string &folder, const std::string &prefix, std::time_t when,
                      const std::string &ending)
{
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::error_code ec;
    for (int n = 1;; ++n) {
        const std::string name =
            prefix + stamp + (n == 1 ? std::string() : "-" + std::to_string(n)) + ending;
        const fs::path p = fs::path(folder) / name;
        if (!fs::exists(p, ec))
            return p.string();
    }
}

std::string newBackupPath(const std::string &home, const std::string &ending,
                          const std::string &prefix)
{
    const std::string folder = backupFolder(home);
    try {
        createPrivateFolder(folder);
    } catch (const fs::filesystem_error &e) {
        throw DataError("Não foi possível criar a pasta " + folder + ": " + e.code().message());
    }
    return datedPath(folder, prefix, std::time(nullptr), ending);
}

std::vector<std::string> backupCopies(const std::string &folder)
{
    // (date, time, sequence): the sequence of a second's later copies sorts after the first.
    std::vector<std::tuple<std::string, std::string, int, std::string>> found;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        std::smatch m;
        if (!entry.is_regular_file(ec) || !std::regex_match(name, m, backupName()))
            continue;
        found.emplace_back(m[1].str(), m[2].str(), m[3].matched ? std::stoi(m[3].str()) : 1,
                           entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto &f : found)
        paths.push_back(std::get<3>(f));
    return paths;
}

std::vector<std::string> pruneBackups(const std::string &folder, std::size_t keep)
{
    std::vector<std::string> copies = backupCopies(folder), removed;
    if (copies.size() <= keep)
        return removed;
    copies.resize(copies.size() - keep);
    for (const auto &path : copies) {
        std::error_code ec;
        if (fs::remove(path, ec))
            removed.push_back(path);
        else
            throw DataError("Não foi possível remover a cópia antiga " + path + ": " +
                            ec.message());
    }
    return removed;
}

} // namespace caldrin
