// caldrin-admin backup: a checked copy of the live database, taken while the workstations keep
// posting, into <home>/Backup/Caldrin-AAAAMMDD-HHMMSS.db or the file --to names; --keep N then
// removes all but the N newest copies of that folder. The copy is checked with the quick
// integrity check and the schema comparison; --verificar-tudo runs the full integrity check.
// Once the desk has a backup key the copy is then encrypted to it (--sem-criptografia: not).
#include "storage/Connect.h"
#include "tools/Admin.h"

#include "tools/Postgres.h"

#include "data/Database.h"
#include "storage/Backup.h"
#include "storage/BackupCipher.h"
#include "storage/HomeLock.h"

#include <functional>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace caldrin::admin {
namespace {

/// "Copiando: 42% (1234 de 2941 páginas)" on one terminal line, rewritten as the copy goes.
class ProgressLine
{
public:
    ProgressLine() : m_terminal(isatty(2)) {}
    void update(long long done, long long total)
    {
        // One step's worth of pages is over before a line would be seen.
        m_large = total > 256;
        if (!m_terminal || !m_large)
            return;
        const int percent = int(done * 100 / total);
        if (percent == m_percent)
            return;
        m_percent = percent;
        std::cerr << "\rCopiando: " << percent << "% (" << done << " de " << total << " páginas)"
                  << (done == total ? "\n" : "") << std::flush;
    }

    void checking()
    {
        if (m_terminal && m_large)
            std::cerr << "Verificando a cópia...\n" << std::flush;
    }

private:
    bool m_terminal;
    bool m_large = false;
    int m_percent = -1;
};

/// Says where the copy is, then removes the copies beyond the `keep` newest (0: none).
void reportCopy(const std::string &destination, const fs::path &home, long long keep,
                bool encrypted)
{
    std::cout << "Cópia de segurança gravada em " << destination
              << (encrypted ? " (verificada, criptografada)\n" : " (verificada)\n");
    if (keep > 0)
        for (const auto &old : pruneBackups(backupFolder(home.string()), std::size_t(keep)))
            std::cout << "Cópia antiga removida: " << old << "\n";
}

/// Runs the copy's encryption; on a failure no copy in the clear is left where an encrypted one
/// was due.
bool sealed(const std::string &destination, const std::function<bool()> &encrypt)
{
    try {
        return encrypt();
    } catch (...) {
        std::error_code ec;
        fs::remove(destination, ec);
        throw;
    }
}

} // namespace

int runBackup(const std::vector<std::string> &args)
{
    // A switch without a value, as check's --documents.
    std::vector<std::string> rest = args;
    const bool fullCheck = std::erase(rest, std::string("--verificar-tudo")) > 0;
    const bool unencrypted = std::erase(rest, std::string("--sem-criptografia")) > 0;
    Options opts(rest, {"home", "to", "keep"});
    long long keep = 0;
    if (opts.has("keep")) {
        keep = opts.number("keep", 1000000);
        if (keep < 1)
            throw UsageError("--keep precisa ser ao menos 1 (a cópia que acaba de ser feita)");
        if (opts.has("to"))
            throw UsageError("--keep vale para as cópias da pasta Backup; não use com --to");
    }
    if (opts.has("to") && opts.get("to").empty())
        throw UsageError("--to não pode ser vazio");
    const fs::path home = homeFrom(opts);
    // On a server the server's own tool makes the copy, in its custom format.
    if (const auto setting = serverSetting(opts)) {
        const std::string conninfo = caldrin::readConnectionSetting(setting->string());
        const std::string destination =
            opts.has("to") ? opts.get("to") : newBackupPath(home.string(), ".dump");
        dumpServer(conninfo, destination);
        const bool encrypted = sealed(destination, [&] {
            return encryptCopy(*caldrin::openServer(conninfo), destination, unencrypted);
        });
        reportCopy(destination, home, keep, encrypted);
        return 0;
    }
    const fs::path database = existingDatabase(opts);

    HomeLock lock;
    if (lock.tryLock(database.string(), HomeLock::Mode::Shared) == HomeLock::Result::Busy)
        throw Failure("O banco de dados está sendo restaurado ou atualizado pelo caldrin-admin "
                      "(restore, upgrade ou copy); tente de novo quando o comando terminar.");

    const std::string destination = opts.has("to") ? opts.get("to") : newBackupPath(home.string());

    ProgressLine line;
    copyDatabase(database.string(), destination,
                 {[&](long long done, long long total) { line.update(done, total); },
                  [&] { line.checking(); }},
                 fullCheck ? IntegrityDepth::Full : IntegrityDepth::Quick);
    const bool encrypted = sealed(destination, [&] {
        return encryptCopy(*caldrin::openSqlite(database.string()), destination, unencrypted);
    });
    reportCopy(destination, home, keep, encrypted);
    return 0;
}

} // namespace caldrin::admin
