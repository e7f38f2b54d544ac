// Where the desk's home folder is and whether this account may use it (see DeskHome.h).
#include "storage/DeskHome.h"
#include "storage/Connect.h"

#include "data/DataError.h"
#include "data/Database.h"
#include "data/TextRules.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace caldrin {
namespace {

// Stops at one character so that the root stays a path: "/srv/desk//" becomes "/srv/desk", while
// "/" stays "/".
std::string withoutTrailingSeparator(std::string s)
{
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}

// A variable that is set but empty counts as unset. With neither XDG_DATA_HOME nor HOME the result
// is relative to the working folder, "./.local/share/caldrin".
std::string accountDefault()
{
#ifdef _WIN32
    return "C:\\CALDRIN";
#else
    if (const char *x = std::getenv("XDG_DATA_HOME"); x && *x)
        return withoutTrailingSeparator(std::string(x) + "/caldrin");
    const char *home = std::getenv("HOME");
    return withoutTrailingSeparator(std::string(home && *home ? home : ".") +
                                    "/.local/share/caldrin");
#endif
}

std::string whatToRun(bool shared)
{
    return std::string("Para preparar a mesa neste computador, o administrador roda:\n    ") +
           (shared ? "sudo caldrin-admin init" : "caldrin-admin init") +
           "\nPara ligar esta estação a uma mesa cujo banco fica num servidor PostgreSQL:\n"
           "    caldrin-admin join --server 'host=SERVIDOR dbname=caldrin user=caldrin'";
}

#ifndef _WIN32

// The name goes into the adduser command shown to the user; an account without a passwd entry is
// shown by its number.
std::string accountName()
{
    if (const passwd *pw = getpwuid(geteuid()))
        return pw->pw_name;
    return std::to_string(geteuid());
}

// Falls back to "caldrin" when the path cannot be looked at or its group number has no name, so
// the message can still name a group.
std::string groupOf(const std::string &path)
{
    struct stat st
    {
    };
    if (stat(path.c_str(), &st) == 0)
        if (const group *gr = getgrgid(st.st_gid))
            return gr->gr_name;
    return "caldrin";
}

/// The first folder on the way to `path` that this account may not enter, else `path`.
std::string blockedFolder(const fs::path &path)
{
    // Grows the path one part at a time, so "/srv/desk" is tried as "/", "/srv" and "/srv/desk",
    // and the outermost obstacle is the one reported.
    fs::path walk;
    for (const auto &part : path) {
        walk /= part;
        struct stat st
        {
        };
        // A part that cannot be looked at points to the folder holding it, since looking up a name
        // needs the right to enter its parent.
        if (stat(walk.c_str(), &st) != 0)
            return walk.parent_path().string();
        if (S_ISDIR(st.st_mode) && access(walk.c_str(), X_OK) != 0)
            return walk.string();
    }
    return path.string();
}

// The group comes from the blocked place and not from the home folder, because that place's group
// is the one that opens it to the account.
HomeDiagnosis noAccess(const std::string &home, const std::string &blocked)
{
    const std::string account = accountName(), group = groupOf(blocked);
    return {HomeState::NoAccess,
            "Esta conta (" + account + ") não tem acesso à pasta do CALDRIN " + home + " (" +
                blocked + ").\n\nPeça ao administrador que inclua a conta no grupo " + group +
                ":\n    sudo adduser " + account + " " + group +
                "\ne entre de novo na sessão: o grupo vale a partir do próximo login. A mesa já "
                "existe; não rode caldrin-admin init."};
}

#endif

HomeDiagnosis missing(const std::string &home, bool shared)
{
    return {HomeState::Missing, "O CALDRIN ainda não foi preparado neste computador: a pasta " +
                                    home + " não existe.\n\n" + whatToRun(shared)};
}

HomeDiagnosis noDatabase(const std::string &home, bool shared)
{
    return {HomeState::NoDatabase,
            "A pasta do CALDRIN " + home +
                " não tem o banco de dados (BD/Caldrin.db) nem a configuração de um servidor "
                "(BD/conexao.conf).\n\n" +
                whatToRun(shared)};
}

} // namespace

// An empty answer, on Windows without CALDRIN_CONF, makes homeSetting() go straight to the
// account's default.
std::string machineSettingPath()
{
    if (const char *c = std::getenv("CALDRIN_CONF"); c && *c)
        return c;
#ifdef _WIN32
    return {};
#else
    return "/etc/caldrin/caldrin.conf";
#endif
}

// Joining follows std::filesystem: an absolute `relative` would replace `home` instead of going
// under it.
std::string homeFile(const std::string &home, std::string_view relative)
{
    return (fs::path(home) / fs::path(relative)).make_preferred().string();
}

// Reads the setting again on every call, so it can throw DataError just as homeSetting() does.
std::string homeFile(std::string_view relative)
{
    return homeFile(homeSetting().folder, relative);
}

HomeSetting homeSetting()
{
    if (const char *h = std::getenv("CALDRIN_HOME"); h && *h)
        return {withoutTrailingSeparator(h), HomeSource::Environment};
    const std::string path = machineSettingPath();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec))
        return {accountDefault(), HomeSource::AccountDefault};
    std::ifstream in(path);
    if (!in)
        throw DataError("CALDRIN: Não foi possível ler a configuração " + path);
    std::string folder;
    // Reads to the end, so the last home= line wins. Blank lines, lines starting with '#', lines
    // without '=' and other keys are passed over.
    for (std::string line; std::getline(in, line);) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#')
            continue;
        // Splits at the first '=' only, so "home = /srv/a=b" gives "/srv/a=b".
        const auto eq = text.find('=');
        if (eq != std::string_view::npos && trimmed(text.substr(0, eq)) == "home")
            folder = std::string(trimmed(text.substr(eq + 1)));
    }
    // A setting file that names no absolute folder is an error and not a reason to use the
    // account's default, which would quietly open another desk.
    if (folder.empty() || !fs::path(folder).is_absolute())
        throw DataError("CALDRIN: A configuração " + path +
                        " não dá a pasta da mesa numa linha home=/caminho/absoluto");
    return {withoutTrailingSeparator(folder), HomeSource::MachineSetting};
}

// Checks from the outside in and returns at the first obstacle, so the message names the outermost
// thing to put right.
HomeDiagnosis diagnoseHome(const std::string &home, bool shared, bool write)
{
    const fs::path folder(home);
    const fs::path setting = connectionSettingPath(home), database = databasePath(home);
#ifdef _WIN32
    (void)write;
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return missing(home, shared);
    if (!fs::is_directory(folder, ec))
        return {HomeState::NotAFolder, "A pasta do CALDRIN " + home + " não é uma pasta."};
    if (fs::exists(setting, ec) || fs::exists(database, ec))
        return {};
    return noDatabase(home, shared);
#else
    struct stat st
    {
    };
    // EACCES means some folder on the way may not be entered; any other failure is told as a
    // missing home.
    if (stat(home.c_str(), &st) != 0)
        return errno == EACCES ? noAccess(home, blockedFolder(folder)) : missing(home, shared);
    if (!S_ISDIR(st.st_mode))
        return {HomeState::NotAFolder, "A pasta do CALDRIN " + home + " não é uma pasta."};
    if (access(home.c_str(), R_OK | X_OK) != 0)
        return noAccess(home, home);
    const fs::path bd = homeFile(home, homePlace::database);
    if (stat(bd.c_str(), &st) != 0)
        return errno == EACCES ? noAccess(home, bd.string()) : noDatabase(home, shared);
    if (access(bd.c_str(), R_OK | X_OK) != 0)
        return noAccess(home, bd.string());
    // The server setting goes before the database file: when it exists and is readable the home is
    // ready, whatever the state of Caldrin.db and whatever `write` asks.
    if (stat(setting.c_str(), &st) == 0)
        return access(setting.c_str(), R_OK) == 0 ? HomeDiagnosis{}
                                                  : noAccess(home, setting.string());
    if (stat(database.c_str(), &st) != 0)
        return noDatabase(home, shared);
    // SQLite writes the -wal and -shm files beside the database.
    if (access(database.c_str(), write ? R_OK | W_OK : R_OK) != 0 ||
        (write && access(bd.c_str(), W_OK) != 0))
        return noAccess(home, database.string());
    return {};
#endif
}

// Only a home named by the machine's setting file counts as shared, which puts sudo in the advice.
HomeDiagnosis diagnoseHome()
{
    const HomeSetting s = homeSetting();
    return diagnoseHome(s.folder, s.source == HomeSource::MachineSetting, true);
}

} // namespace caldrin
