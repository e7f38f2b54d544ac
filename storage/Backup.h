// Copies of the SQLite database that a desk can rely on: an online copy taken while other
// workstations keep posting, the checks a copy must pass before it is called a backup, and the
// dated names that caldrin-admin backup, restore and the menu's "BackUp" give their files.
#pragma once

#include "storage/DatabaseCheck.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace caldrin {

/// What a copy tells as it goes: pages copied so far of the database's pages in all, then
/// once, when every page is copied, that the check of the copy begins.
struct BackupProgress
{
    std::function<void(long long done, long long total)> copied;
    std::function<void()> checking;
};

struct CopyCheck
{
    /// Why the file is not a sound copy of a CALDRIN database; empty when it is one.
    std::vector<std::string> problems;
    /// Tables, columns or a schema version that this program does not know: a copy made by a
    /// later version of the program.
    std::vector<std::string> newer;
    /// The copy's schema version; below the program's, caldrin-admin upgrade brings it up.
    int version = 0;
    bool older() const;
    bool ok() const { return problems.empty() && newer.empty(); }
};

/// Checks a file that should be a copy of the database: an SQLite file, not cut short, that
/// passes the integrity check of `depth`; of the program's schema version, it must hold every
/// table, column and index of schema.sql; of an older one, only tables schema.sql knows.
CopyCheck checkDatabaseCopy(const std::string &file, IntegrityDepth depth = IntegrityDepth::Full);

/// Copies the SQLite database `source` to `destination`, which must not exist, while other
/// connections go on writing: the copy is one snapshot taken when it starts (the file is in
/// WAL mode, so the snapshot blocks no writer), written in steps to a hidden temporary file
/// beside `destination`, checked with checkDatabaseCopy, and only then renamed to
/// `destination`, with the private file mode. On any failure (full disk, failed check, a kill) no
/// file of that name appears; DataError says why. The copy is page for page what SQLite's own
/// backup wrote, so the quick check (every page and record read, the schema compared) is what
/// it needs while the operator waits; the full check stays for whoever asks for it.
void copyDatabase(const std::string &source, const std::string &destination,
                  const BackupProgress &progress = {},
                  IntegrityDepth depth = IntegrityDepth::Quick);

inline constexpr const char *kBackupPrefix = "Caldrin-";
inline constexpr const char *kMenuBackupPrefix = "Caldrin-menu-";
inline constexpr const char *kUpgradeBackupPrefix = "Caldrin-antes-upgrade-";

/// <home>/Backup
std::string backupFolder(const std::string &home);
/// A path in `folder` named `<prefix>AAAAMMDD-HHMMSS<ending>` for the local time `when`, with
/// "-2", "-3"... before the ending when that name is taken.
std::string datedPath(const std::string &folder, const std::string &prefix, std::time_t when,
                      const std::string &ending = ".db");
/// A new name for a backup of now in backupFolder(home), the folder made (private) when missing;
/// DataError when it cannot be made.
/// A server's copies (pg_dump) end in ".dump".
/// The copies that --keep counts are named kBackupPrefix; the menu's and those made before an
/// upgrade have their own names, which --keep leaves alone.
std::string newBackupPath(const std::string &home, const std::string &ending = ".db",
                          const std::string &prefix = kBackupPrefix);
/// The copies in `folder` that bear the names backups are given (Caldrin-AAAAMMDD-HHMMSS.db, or
/// .dump for a server's), oldest first.
std::vector<std::string> backupCopies(const std::string &folder);
/// Removes all but the `keep` newest of backupCopies(folder); returns what it removed.
std::vector<std::string> pruneBackups(const std::string &folder, std::size_t keep);

} // namespace caldrin
