// A home folder made whole or not at all, and what a server holds (see Home.h).
#include "tools/Home.h"
#include "storage/Connect.h"

#include "tools/Admin.h"

#include "data/Database.h"
#include "storage/DeskHome.h"
#include "storage/PostgresEngine.h"
#include "storage/PrivateFiles.h"

#include <algorithm>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace caldrin::admin {
namespace {

// A folder counts as the media folder only when it holds these six names, and copyMedia copies the
// same six, so a name added here becomes required in both places.
const char *const mediaFiles[] = {"CALDRIN.wmv", "Lumetra.wmv", "Creditos.wmv",
                                  "Intro.wav",   "Click.wav",   "Fundo.png"};

// Returns an empty path when the system does not say where the program runs; findMediaFolder then
// skips the two places beside the executable.
fs::path executableFolder()
{
    std::error_code ec;
#ifdef _WIN32
    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    // A result equal to MAX_PATH means that the path was cut to fit the buffer, so it is refused
    // like a failure (0).
    if (n > 0 && n < MAX_PATH)
        return fs::path(std::wstring(buf, n)).parent_path();
#else
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return self.parent_path();
#endif
    return {};
}

} // namespace

// Tries the candidates in order and takes the first that holds the whole set. A folder with five
// of the six files is passed over and listed in the Failure.
fs::path findMediaFolder()
{
    std::vector<fs::path> candidates;
    if (fs::path exe = executableFolder(); !exe.empty()) {
        candidates.push_back(exe / "media");
        candidates.push_back(exe / ".." / "share" / "caldrin" / "media");
    }
#ifdef CALDRIN_MEDIA_DIR
    candidates.push_back(fs::path(CALDRIN_MEDIA_DIR));
#endif
    std::string looked;
    for (const auto &dir : candidates) {
        bool complete = true;
        std::error_code ec;
        for (const char *f : mediaFiles)
            complete = complete && fs::is_regular_file(dir / f, ec);
        if (complete)
            return dir;
        looked += "\n  " + shown(dir);
    }
    throw Failure("Arquivos de mídia não encontrados. Procurados em:" + looked);
}

NewHome::NewHome(fs::path home) : m_home(std::move(home)) {}

// Undoes the steps newest first, so files go before the folders that hold them. Errors are
// ignored, because a destructor may be running while another exception is on its way out.
NewHome::~NewHome()
{
    if (m_kept)
        return;
    std::error_code ec;
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        fs::remove_all(*it, ec);
}

void NewHome::makeFolders()
{
    // Parents that did not exist are made too: they go again with the home.
    fs::path missingFrom;
    // Climbs to the topmost missing folder. For /a/b/c with only /a present, missingFrom ends as
    // /a/b, and removing that one takes c with it. A root is its own parent, so the inner test
    // stops the climb there.
    for (fs::path up = m_home; !up.empty() && !fs::exists(up); up = up.parent_path()) {
        missingFrom = up;
        if (up == up.parent_path())
            break;
    }
    if (!missingFrom.empty())
        m_made.push_back(missingFrom);
    // Only what is made here gets the private modes: a folder given with --home that already
    // exists keeps its own.
    createPrivateFolder(m_home);
    using namespace caldrin::homePlace;
    // A subfolder is recorded only when the call reports that it made it, so one that was already
    // there survives the undo.
    for (const std::string_view sub : {database, media, backups, logs})
        if (createPrivateFolder(m_home / sub))
            m_made.push_back(m_home / sub);
}

void NewHome::copyMedia(const fs::path &media)
{
    std::error_code ec;
    for (const char *f : mediaFiles) {
        const fs::path to = m_home / caldrin::homePlace::media / f;
        // A file already present is neither overwritten nor recorded, so the undo leaves it in
        // place.
        if (fs::exists(to, ec))
            continue;
        fs::copy_file(media / f, to);
        m_made.push_back(to);
        makeFilePrivate(to);
    }
}

void writeConnectionSetting(const fs::path &setting, const std::string &conninfo)
{
    std::ofstream out(setting);
    out << "# Servidor do banco de dados do CALDRIN (texto de conexão do libpq).\n"
        << "# A senha não fica aqui: use o arquivo de senhas do PostgreSQL (~/.pgpass).\n"
        << conninfo << "\n";
    // Closing flushes the buffer, so the one test below catches a failed open, a failed write and
    // a full disk alike.
    out.close();
    if (!out)
        throw Failure("Não foi possível gravar " + shown(setting));
    caldrin::makeFilePrivate(setting);
}

void NewHome::writeConnectionSetting(const std::string &conninfo)
{
    const fs::path setting = caldrin::connectionSettingPath(m_home.string());
    // Recorded before the write, so that a half-written setting is removed too.
    m_made.push_back(setting);
    caldrin::admin::writeConnectionSetting(setting, conninfo);
}

// A home that does not exist yet passes. The setting is tested before the database, so a folder
// with both is reported as joined to a server.
void requireNoDesk(const fs::path &home)
{
    const fs::path db = caldrin::databasePath(home.string());
    const fs::path setting = caldrin::connectionSettingPath(home.string());
    std::error_code ec;
    if (fs::exists(home, ec) && !fs::is_directory(home, ec))
        throw Failure("Não é uma pasta: " + shown(home));
    if (fs::exists(setting, ec))
        throw Failure("Esta pasta já está ligada a um servidor e não será alterada: " +
                      shown(setting));
    if (fs::exists(db, ec))
        throw Failure("O banco de dados já existe e não será alterado: " + shown(db) +
                      "\nPara levá-lo a um servidor use caldrin-admin copy --to CONEXÃO.");
}

void requireSafeConnection(const std::string &conninfo)
{
    if (conninfo.empty())
        throw UsageError("--server precisa de um texto de conexão (host=... dbname=...)");
    if (caldrin::connectionHasPassword(conninfo))
        throw Failure("O texto de conexão não pode conter a senha: ela ficaria no arquivo de "
                      "configuração. Use o arquivo de senhas do PostgreSQL (PGPASSFILE ou "
                      "~/.pgpass).");
}

ServerProbe probeServer(const std::string &conninfo)
{
    auto engine = caldrin::PostgresEngine::connect(conninfo);
    ServerProbe probe;
    probe.server = engine->server();
    std::vector<std::string> names;
    for (const auto &row :
         engine->query("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"))
        names.push_back(row[0]);
    probe.tables = names.size();
    auto has = [&](const char *t) {
        return std::find(names.begin(), names.end(), t) != names.end();
    };
    // No tables at all means Empty. Otherwise TbUsu, matched with its exact case, tells the
    // program's own database from a Foreign one, and only then is the schema version asked for; in
    // the other cases it stays 0.
    if (names.empty())
        probe.kind = ServerDesk::Empty;
    else if (has("TbUsu")) {
        probe.kind = ServerDesk::Caldrin;
        probe.version = engine->schemaVersion();
    } else
        probe.kind = ServerDesk::Foreign;
    return probe;
}

} // namespace caldrin::admin
