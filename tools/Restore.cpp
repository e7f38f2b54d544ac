// caldrin-admin restore FILE: puts a backup copy in place of the home's database. Refused while
// any workstation runs the program against that home (the home's lock), and for a file that is
// not a sound copy of a CALDRIN database or comes from a later version. The database it
// replaces is kept in BD/ under a dated name, with its WAL files. An encrypted copy needs the
// desk's backup passphrase; one made before the desk had a key restores as it is.
#include "storage/Connect.h"
#include "storage/DeskHome.h"
#include "tools/Admin.h"

#include "tools/Postgres.h"

#include "data/DataError.h"
#include "data/Database.h"
#include "storage/Backup.h"
#include "storage/BackupCipher.h"
#include "storage/HomeLock.h"
#include "storage/PrivateFiles.h"

#include <sqlite3.h>

#include <ctime>
#include <iostream>

namespace fs = std::filesystem;

namespace caldrin::admin {
namespace {

std::string joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (const auto &l : lines)
        s += (s.empty() ? "" : "; ") + l;
    return s;
}

/// Folds the WAL into the database file, so that the copy kept aside is one file. A database
/// too damaged for that keeps its WAL files beside it instead.
void checkpoint(const fs::path &database)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK)
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

/// Renames the database and whatever WAL files it has to `to`; false (and nothing moved
/// for good) when the database itself cannot be moved.
bool moveDatabase(const fs::path &from, const fs::path &to, std::error_code &ec)
{
    fs::rename(from, to, ec);
    if (ec)
        return false;
    for (const char *suffix : {"-wal", "-shm"}) {
        fs::path side = from.string() + suffix;
        std::error_code sideEc;
        if (fs::exists(side, sideEc))
            fs::rename(side, to.string() + suffix, sideEc);
    }
    return true;
}

/// The plain form of the copy to restore: the file itself, or its decryption.
class OpenedCopy
{
public:
    OpenedCopy(const fs::path &home, const std::string &file, const Options &opts) : m_path(file)
    {
        if (!caldrin::isEncryptedBackup(file))
            return;
        const std::string passphrase = readPassphrase(opts, false);
        const fs::path folder = home / caldrin::homePlace::database;
        caldrin::createPrivateFolder(folder);
        m_plain = folder / ".copia-aberta";
        std::error_code ec;
        fs::remove(m_plain, ec); // left by a restore that was killed
        try {
            caldrin::decryptBackup(file, m_plain.string(), passphrase);
        } catch (const caldrin::DataError &e) {
            throw Failure(std::string(e.what()) + "; nada foi alterado.");
        }
        m_path = m_plain.string();
    }
    ~OpenedCopy()
    {
        std::error_code ec;
        if (!m_plain.empty())
            fs::remove(m_plain, ec);
    }
    OpenedCopy(const OpenedCopy &) = delete;
    OpenedCopy &operator=(const OpenedCopy &) = delete;
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
    fs::path m_plain;
};

} // namespace

int runRestore(const std::vector<std::string> &args)
{
    // FILE is the one argument that is neither an option nor an option's value.
    std::vector<std::string> options;
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) == 0) {
            options.push_back(args[i]);
            if (args[i].find('=') == std::string::npos && i + 1 < args.size())
                options.push_back(args[++i]);
        } else if (file.empty()) {
            file = args[i];
        } else {
            throw UsageError("Argumento inesperado: " + args[i]);
        }
    }
    Options opts(options, {"home", "passphrase-file"});
    if (file.empty())
        throw UsageError("Falta o arquivo da cópia a restaurar");

    const fs::path home = homeFrom(opts);
    std::error_code ec;
    if (!fs::is_directory(home, ec))
        throw Failure("Pasta não encontrada: " + shown(home));
    if (!fs::is_regular_file(file, ec))
        throw Failure("Arquivo não encontrado: " + file);
    // An encrypted copy is opened with the passphrase into a private file of the home, removed
    // whatever happens; a copy made before the desk had a key is restored as it is.
    const OpenedCopy opened(home, file, opts);
    const std::string &source = opened.path();
    if (const auto setting = serverSetting(opts)) {
        restoreServer(source, caldrin::readConnectionSetting(setting->string()));
        std::cout << "Banco de dados do servidor restaurado de " << file << "\n";
        return 0;
    }
    const fs::path database = caldrin::databasePath(home.string());
    const fs::path folder = database.parent_path();
    try {
        caldrin::createPrivateFolder(folder);
    } catch (const fs::filesystem_error &e) {
        throw Failure("Não foi possível criar a pasta " + shown(folder) + ": " +
                      e.code().message());
    }
    if (fs::exists(database, ec) && fs::equivalent(file, database, ec))
        throw Failure("O arquivo é o próprio banco de dados desta pasta: " + file);

    HomeLock lock;
    switch (lock.tryLock(database.string(), HomeLock::Mode::Exclusive)) {
    case HomeLock::Result::Taken:
        break;
    case HomeLock::Result::Busy:
        throw Failure("O CALDRIN está aberto com esta pasta em alguma estação (ou uma cópia de "
                      "segurança está em andamento). Feche o programa em todas as estações "
                      "antes de restaurar; nada foi alterado.");
    case HomeLock::Result::Failed:
        throw Failure("Não foi possível verificar se o CALDRIN está aberto com esta pasta (" +
                      lock.error() + "); nada foi alterado.");
    }

    // A file from outside gets the full check; the staged copy of it then the quick one.
    const CopyCheck check = checkDatabaseCopy(source, IntegrityDepth::Full);
    if (!check.problems.empty())
        throw Failure(file + " não é uma cópia íntegra do banco de dados do CALDRIN: " +
                      joined(check.problems) + "; nada foi alterado.");
    if (!check.newer.empty())
        throw Failure(file + " vem de uma versão mais nova do CALDRIN (" + joined(check.newer) +
                      "). Atualize o programa antes de restaurá-la; nada foi alterado.");

    // The copy is staged beside the database first, so that the swap below is two renames.
    const fs::path staged = folder / ".Caldrin.db.restaurando";
    fs::remove(staged, ec); // left by a restore that was killed; the lock says none runs now
    caldrin::copyDatabase(source, staged.string());

    fs::path aside;
    if (fs::exists(database, ec)) {
        checkpoint(database);
        aside = caldrin::datedPath(folder.string(), "Caldrin-anterior-", std::time(nullptr));
        if (!moveDatabase(database, aside, ec)) {
            fs::remove(staged, ec);
            throw Failure("Não foi possível guardar o banco de dados atual: " + ec.message() +
                          "; nada foi alterado.");
        }
    }
    fs::rename(staged, database, ec);
    if (ec) {
        const std::string why = ec.message();
        if (!aside.empty())
            moveDatabase(aside, database, ec);
        fs::remove(staged, ec);
        throw Failure("Não foi possível pôr a cópia no lugar: " + why +
                      "; o banco de dados atual foi mantido.");
    }
    std::cout << "Banco de dados restaurado de " << file << "\n";
    if (!aside.empty())
        std::cout << "O banco de dados anterior foi guardado em " << shown(aside) << "\n";
    if (check.older())
        std::cout << "A cópia está na versão " << check.version << " do esquema; rode "
                  << "\"caldrin-admin upgrade\" antes de abrir o programa.\n";
    return 0;
}

} // namespace caldrin::admin
