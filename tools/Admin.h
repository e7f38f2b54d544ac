// caldrin-admin: the set-up and maintenance command (init, seed, check, upgrade). Shared pieces of
// the subcommands: option parsing, the home folder and the failures they report.
#pragma once

#include "storage/HomeLock.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace caldrin {
class Database;
}

namespace caldrin::admin {

/// Bad command line: the message, the usage text, exit status 2.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A refusal or failure of the work itself (existing database, missing folder, failed check):
/// the message, exit status 1.
class Failure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// "--name value" / "--name=value" options; every option takes a value.
class Options
{
public:
    Options(const std::vector<std::string> &args, const std::vector<std::string> &known);
    bool has(const std::string &name) const { return m_values.count(name) != 0; }
    std::string get(const std::string &name, const std::string &fallback = {}) const;
    /// A whole non-negative decimal number no greater than `max`; UsageError otherwise.
    long long number(const std::string &name, long long max) const;

private:
    std::map<std::string, std::string> m_values;
};

/// --home when given, else the program's home-folder setting.
std::filesystem::path homeFrom(const Options &opts);
/// The home of seed and check: it must be a folder holding BD/Caldrin.db.
std::filesystem::path existingDatabase(const Options &opts);
/// The desk's database for the subcommands that read and write it through the data layer: the
/// server the home's setting names, else the home's recognised SQLite file.
/// `Read`: the subcommand only reads, so a SQLite file this account may not write will do.
enum class DeskAccess { ReadWrite, Read };
std::unique_ptr<caldrin::Database> openDesk(const Options &opts,
                                            DeskAccess access = DeskAccess::ReadWrite);
/// The home's connection setting (BD/conexao.conf) when it has one: the desk's database is then
/// on a server.
std::optional<std::filesystem::path> serverSetting(const Options &opts);

/// The home's lock (storage/HomeLock.h) for a command that writes, held until the returned object
/// goes. `Exclusive` for the commands that replace or reshape the whole database (restore,
/// upgrade, copy): refused while the program or any other command has the home. `Shared` for
/// those that add rows as the program does (seed, legal): refused while an exclusive command
/// runs. `command` names the command in the refusal; nothing has been written when it comes.
std::unique_ptr<caldrin::HomeLock> lockHome(const std::filesystem::path &home,
                                            caldrin::HomeLock::Mode mode, const char *command);

int runInit(const std::vector<std::string> &args);
int runJoin(const std::vector<std::string> &args);
int runSeed(const std::vector<std::string> &args);
int runCheck(const std::vector<std::string> &args);
int runLegal(const std::vector<std::string> &args);
int runLegalHidden(const std::vector<std::string> &args);
int runCopy(const std::vector<std::string> &args);
/// Seeds a server: `seedFile` fills a temporary SQLite file that holds the server's operators,
/// banks and clients under their numbers, and the rows it added go to the server in one
/// transaction, numbers kept.
int seedServer(const std::string &conninfo,
               const std::function<int(const std::filesystem::path &file)> &seedFile);
int runUpgrade(const std::vector<std::string> &args);
int runBackup(const std::vector<std::string> &args);
int runRestore(const std::vector<std::string> &args);
int runVerify(const std::vector<std::string> &args);
int runAudit(const std::vector<std::string> &args);
int runBackupKey(const std::vector<std::string> &args);

/// check --documents: lists the stored CPF and CNPJ numbers that are not valid and the registry
/// records whose client code names a registration of another number; true when none.
bool checkDocuments(Database &db);

/// The backup passphrase: the first line of --passphrase-file, else asked on the terminal
/// (twice when `twice`); Failure when neither is there or it is empty.
std::string readPassphrase(const Options &opts, bool twice);
/// Encrypts the finished copy at `copy` to the desk's backup key; true when it did. Without a
/// key (and without `unencrypted`) it warns that the copy is not encrypted.
bool encryptCopy(Database &db, const std::string &copy, bool unencrypted);

/// Whether stdin is a terminal (questions can be asked).
bool terminal();
/// Asks on the terminal (stderr) and reads one line.
std::string ask(const std::string &prompt);
/// The same with the terminal's echo off (passwords and passphrases).
std::string askHidden(const std::string &prompt);

/// Path text for messages.
inline std::string shown(const std::filesystem::path &p)
{
    return p.string();
}

} // namespace caldrin::admin
