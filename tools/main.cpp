// caldrin-admin: entry point, subcommand dispatch and the option parsing they share.
#include "storage/Connect.h"
#include "tools/Admin.h"
#include "tools/Help.h"

#include "data/Database.h"
#include "data/Table.h"
#include "storage/DeskHome.h"
#include "storage/SqliteFile.h"

#include <sqlite3.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <iostream>

namespace caldrin::admin {

// Accepts both "--home=/x" and "--home /x"; every option takes a value and there are no bare
// switches. Each name must be in the list the subcommand passes in, so a misspelt option stops the
// command before it does any work.
Options::Options(const std::vector<std::string> &args, const std::vector<std::string> &known)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a.rfind("--", 0) != 0)
            throw UsageError("Argumento inesperado: " + a);
        std::string name = a.substr(2), value;
        bool inline_value = false;
        // Only the first "=" separates, so "--home=/a=b" gives the name "home" and the value
        // "/a=b".
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inline_value = true;
        }
        bool isKnown = false;
        for (const auto &k : known)
            isKnown = isKnown || k == name;
        if (!isKnown)
            throw UsageError("Opção desconhecida: --" + name);
        // Decided by the flag and not by an empty value: "--home=" is a value given as empty and
        // must not swallow the next argument.
        if (!inline_value) {
            if (i + 1 >= args.size())
                throw UsageError("Falta o valor da opção --" + name);
            // Advancing i here keeps the loop from reading the value as an option of its own.
            value = args[++i];
        }
        // A repeated option is refused, since keeping either value silently could send the command
        // to the wrong folder.
        if (m_values.count(name))
            throw UsageError("Opção repetida: --" + name);
        m_values[name] = value;
    }
}

std::string Options::get(const std::string &name, const std::string &fallback) const
{
    auto it = m_values.find(name);
    return it == m_values.end() ? fallback : it->second;
}

// Accepts whole numbers from 0 to max, both included. With max 100, "0" and "100" pass, while
// "101", "-1", "+5", "5x" and an empty value are usage errors.
long long Options::number(const std::string &name, long long max) const
{
    const std::string text = get(name);
    bool digits = !text.empty();
    // Every character is tested first because from_chars stops at the first one it cannot use:
    // "12x" would otherwise pass as 12.
    for (char c : text)
        digits = digits && c >= '0' && c <= '9';
    long long v = -1;
    // from_chars refuses what long long cannot hold instead of wrapping it.
    if (digits && std::from_chars(text.data(), text.data() + text.size(), v).ec != std::errc())
        digits = false;
    if (!digits || v > max)
        throw UsageError("Número inválido em --" + name + ": \"" + text +
                         "\" (use um inteiro de 0 a " + std::to_string(max) + ")");
    return v;
}

// An empty --home is an error instead of falling back to the default folder, so a script whose
// variable came out empty does not work on another desk.
std::filesystem::path homeFrom(const Options &opts)
{
    if (opts.has("home")) {
        if (opts.get("home").empty())
            throw UsageError("--home não pode ser vazio");
        return std::filesystem::path(opts.get("home"));
    }
    return std::filesystem::path(caldrin::homeFolder());
}

// The caller must keep the returned object for as long as it works on the home, as runUpgrade does
// with its local. In a shared mode the object may come back without holding the lock, after a
// warning on stderr.
std::unique_ptr<caldrin::HomeLock> lockHome(const std::filesystem::path &home,
                                            caldrin::HomeLock::Mode mode, const char *command)
{
    auto lock = std::make_unique<caldrin::HomeLock>();
    // The lock goes by the database path under the home even when the data is on a server;
    // runUpgrade asks for it in both cases.
    const std::string database = caldrin::databasePath(home.string());
    const bool alone = mode == caldrin::HomeLock::Mode::Exclusive;
    switch (lock->tryLock(database, mode)) {
    case caldrin::HomeLock::Result::Taken:
        break;
    case caldrin::HomeLock::Result::Busy:
        throw Failure(alone ? std::string("O CALDRIN está aberto com esta pasta em alguma estação, "
                                          "ou outro comando do caldrin-admin trabalha nela. Feche "
                                          "o programa em todas as estações e espere o outro "
                                          "comando terminar antes de rodar ") +
                                  command + "; nada foi alterado."
                            : std::string("Outro comando do caldrin-admin (restore, upgrade ou "
                                          "copy) trabalha nesta pasta; rode ") +
                                  command + " de novo quando ele terminar; nada foi alterado.");
    case caldrin::HomeLock::Result::Failed:
        // Without the lock a command that needs the home alone cannot know it has it; one that
        // shares it loses only that safeguard, as the program does.
        if (alone)
            throw Failure("Não foi possível verificar se o CALDRIN está aberto com esta pasta (" +
                          lock->error() + "); nada foi alterado.");
        std::cerr << "caldrin-admin " << command << ": sem a trava da pasta: " << lock->error()
                  << "\n";
        break;
    }
    return lock;
}

// The checks go from the folder's access to the file's content, so the message names the first
// thing that is wrong. Access comes first because exists() also answers false for a folder that
// cannot be reached, which would be reported as not found.
std::filesystem::path existingDatabase(const Options &opts)
{
    namespace fs = std::filesystem;
    const fs::path home = homeFrom(opts);
    // An account outside the desk's group is told whom to ask, not to make another desk.
    const bool shared =
        !opts.has("home") && caldrin::homeSetting().source == caldrin::HomeSource::MachineSetting;
    // Only NoAccess ends the command here; any other state goes on to the checks below, which have
    // their own messages.
    if (const auto d = caldrin::diagnoseHome(home.string(), shared, false);
        d.state == caldrin::HomeState::NoAccess)
        throw Failure(d.message);
    // With an error code these calls answer false instead of throwing, so a problem ends as a
    // Failure naming the path.
    std::error_code ec;
    if (!fs::exists(home, ec))
        throw Failure("Pasta não encontrada: " + shown(home));
    if (!fs::is_directory(home, ec))
        throw Failure("Não é uma pasta: " + shown(home));
    const fs::path db = caldrin::databasePath(home.string());
    if (!fs::is_regular_file(db, ec))
        throw Failure("Banco de dados não encontrado: " + shown(db) +
                      "\nEsta pasta não parece ser a pasta do CALDRIN (use caldrin-admin init).");
    // Recognised by reading only, before any subcommand writes to it.
    sqlite3 *file = caldrin::openSqliteReadOnly(db.string());
    // The handle is a raw pointer, so it is closed on both ways out: before the error is passed
    // on, and after the tables were recognised.
    try {
        caldrin::requireCaldrinTables(file, db.string());
    } catch (...) {
        sqlite3_close_v2(file);
        throw;
    }
    sqlite3_close_v2(file);
    return db;
}

// A server setting in the home wins over a local database file, which is then not even looked for.
// The access mode matters only for SQLite; a server is opened the same way for both.
std::unique_ptr<caldrin::Database> openDesk(const Options &opts, DeskAccess access)
{
    if (const auto setting = serverSetting(opts))
        return caldrin::openServer(caldrin::readConnectionSetting(setting->string()));
    const std::string file = existingDatabase(opts).string();
    return access == DeskAccess::Read ? caldrin::openSqliteForReading(file)
                                      : caldrin::openSqlite(file);
}

// The file's presence alone decides between server and SQLite; callers read its content through
// readConnectionSetting.
std::optional<std::filesystem::path> serverSetting(const Options &opts)
{
    const std::filesystem::path setting = caldrin::connectionSettingPath(homeFrom(opts).string());
    std::error_code ec;
    if (std::filesystem::exists(setting, ec))
        return setting;
    return std::nullopt;
}

} // namespace caldrin::admin

namespace {

using Runner = int (*)(const std::vector<std::string> &);

/// Every subcommand; each must have its description in Help.cpp (its --help and the manual).
const std::vector<std::pair<std::string, Runner>> &subcommands()
{
    using namespace caldrin::admin;
    // A row added here without its text in Help.cpp stops every run of the program, not only the
    // new subcommand, because main checks the whole table first.
    static const std::vector<std::pair<std::string, Runner>> table = {
        {"init", runInit},
        {"join", runJoin},
        {"seed", runSeed},
        {"check", runCheck},
        {"legal", runLegal},
        {"legal-hidden", runLegalHidden},
        {"upgrade", runUpgrade},
        {"copy", runCopy},
        {"backup", runBackup},
        {"restore", runRestore},
        {"verify", runVerify},
        {"audit", runAudit},
        {"backup-key", runBackupKey},
    };
    return table;
}

// Looks at all the arguments, so "upgrade --home /x --help" prints the help and upgrades nothing.
bool asksForHelp(const std::vector<std::string> &args)
{
    for (const auto &a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace caldrin::admin;
    // A subcommand without its description would be missing from --help and the manual.
    for (const auto &[name, run] : subcommands())
        if (!findCommand(name)) {
            std::cerr << "caldrin-admin: o subcomando " << name
                      << " não tem descrição em Help.cpp\n";
            // A status of its own among main's direct returns, apart from a failed command (1) and
            // wrong usage (2).
            return 70;
        }
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << "caldrin-admin: falta o subcomando.\n\n" << usageText();
        return 2;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    // What this command changes through the data layer is logged as its own.
    caldrin::setWriter({"caldrin-admin", {}, {}});
    try {
        for (const auto &[name, run] : subcommands()) {
            if (name != command)
                continue;
            // Answered before the runner is called, so help needs neither a home nor a database.
            // The dereference is sound because the loop at the top of main found a description for
            // every row.
            if (asksForHelp(args)) {
                std::cout << commandHelpText(*findCommand(name));
                return 0;
            }
            // The runner's status becomes the program's. runVerify catches its own errors to
            // return 2, since the handlers below would turn them into 1, its answer for a code
            // that does not verify.
            return run(args);
        }
        if (command == "--version") {
            std::cout << "caldrin-admin " << CALDRIN_VERSION << '\n';
            return 0;
        }
        // "help upgrade" prints the same text as "upgrade --help"; only the first name after help
        // is looked at.
        if (command == "help" || command == "--help" || command == "-h") {
            if (!args.empty()) {
                if (const HelpCommand *c = findCommand(args.front())) {
                    std::cout << commandHelpText(*c);
                    return 0;
                }
                throw UsageError("Subcomando desconhecido: " + args.front());
            }
            std::cout << usageText();
            return 0;
        }
        throw UsageError("Subcomando desconhecido: " + command);
    } catch (const UsageError &e) {
        // Handlers are tried in order, so the general std::exception one must stay last. Only a
        // usage error repeats the usage text.
        std::cerr << "caldrin-admin: " << e.what() << "\n\n" << usageText();
        return 2;
    } catch (const Failure &e) {
        std::cerr << "caldrin-admin " << command << ": " << e.what() << "\n";
        return 1;
    } catch (const caldrin::DataError &e) {
        std::cerr << "caldrin-admin " << command << ": " << e.what() << "\n";
        if (!e.technical().empty())
            std::cerr << "  (" << e.technical() << ")\n";
        return 1;
    } catch (const std::exception &e) {
        std::cerr << "caldrin-admin " << command << ": erro: " << e.what() << "\n";
        return 1;
    }
}
