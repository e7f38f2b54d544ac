// caldrin-admin check: SQLite's integrity check, the schema version, and the file's tables,
// columns and indexes against the schema (storage/DatabaseCheck); on a server, its own checks.
#include "data/Value.h"
#include "storage/Connect.h"
#include "tools/Admin.h"
#include "tools/Sqlite.h"

#include "data/Database.h"
#include "data/Table.h"
#include "storage/DatabaseCheck.h"
#include "storage/PostgresEngine.h"
#include "storage/PrivateFiles.h"
#include "storage/SchemaUpgrade.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace caldrin::admin {
namespace {

/// The database's files that any account of this computer may read or write, with their mode.
std::vector<std::string> openToEveryone(const std::filesystem::path &db)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
#ifndef _WIN32 // the folder's ACLs decide there, not these bits
    // The WAL can hold rows not yet in the main file, so its mode matters as much. The two side
    // files are often absent, and a missing one is passed over.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const fs::path p(db.string() + suffix);
        std::error_code ec;
        const auto perms = fs::status(p, ec).permissions();
        if (ec || !fs::exists(p, ec))
            continue;
        // Either bit is enough: 0644 is reported for its read bit, while 0660 is not reported.
        if ((perms & (fs::perms::others_read | fs::perms::others_write)) != fs::perms::none) {
            // The mask leaves at most four octal digits, so with the closing zero the text takes
            // five of the eight bytes.
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", unsigned(perms) & 07777u);
            found.push_back(shown(p) + " (" + mode + ")");
        }
    }
#else
    (void)db;
#endif
    return found;
}

/// Every file and folder under the home that any account of this computer may read or write,
/// with its mode, but the database's own files (openToEveryone names those).
std::vector<std::string> homeOpenToEveryone(const std::filesystem::path &home)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
#ifndef _WIN32
    const std::string db = caldrin::databasePath(home.string());
    auto look = [&](const fs::path &p, const fs::file_status &status) {
        const std::string name = p.string();
        if (name == db || name == db + "-wal" || name == db + "-shm" || fs::is_symlink(status))
            return;
        const auto perms = status.permissions();
        if ((perms & (fs::perms::others_read | fs::perms::others_write)) != fs::perms::none) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", unsigned(perms) & 07777u);
            found.push_back(shown(p) + " (" + mode + ")");
        }
    };
    std::error_code ec;
    const fs::file_status top = fs::symlink_status(home, ec);
    if (ec)
        return found;
    look(home, top);
    for (fs::recursive_directory_iterator
             it(home, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        std::error_code st;
        const fs::file_status status = it->symlink_status(st);
        if (!st)
            look(it->path(), status);
    }
#else
    (void)home;
#endif
    return found;
}

/// The warning for what homeOpenToEveryone finds (nothing when it finds nothing).
void warnHomeOpenToEveryone(const std::filesystem::path &home)
{
    const auto open = homeOpenToEveryone(home);
    if (open.empty())
        return;
    std::cout << "Aviso: qualquer conta deste computador pode ler estes arquivos da pasta do "
                 "CALDRIN (cópias de segurança, relatórios, exportações):\n";
    for (const auto &f : open)
        std::cout << "  " << f << "\n";
    std::cout << "  Restrinja ao grupo dos operadores: chmod 660 nos arquivos e 770 nas pastas.\n";
}

std::string describe(const caldrin::ColumnDef &c)
{
    std::string s = kindName(c.kind);
    // A width of 0 is left out, so a text column of width 20 reads "texto(20)" and one without a
    // width just "texto".
    if (c.width)
        s += "(" + std::to_string(c.width) + ")";
    return s;
}

/// The server's check: its own integrity check, the schema version, and every table and column
/// (kind and width, as the table objects read them) against the program's schema.
int checkServer(const std::string &conninfo)
{
    auto server = caldrin::openServer(conninfo, false);
    bool ok = true;
    const std::string integrity = server->engine().integrityCheck();
    if (integrity.empty()) {
        std::cout << "Integridade: ok\n";
    } else {
        ok = false;
        std::cout << "Integridade: FALHOU\n  " << integrity << "\n";
    }
    const int have = server->engine().schemaVersion(), want = caldrin::schemaVersion();
    if (have == want) {
        std::cout << "Versão do esquema: " << have << "\n";
    } else {
        ok = false;
        std::cout << "Versão do esquema: FALHOU (" << have << ", esperada " << want << ")\n";
    }

    // The program's schema as the embedded engine reads it back from schema.sql.
    std::filesystem::path dir;
    try {
        dir = caldrin::createTemporaryFolder("caldrin-check-");
    } catch (const std::filesystem::filesystem_error &) {
        throw Failure("Não foi possível criar uma pasta temporária.");
    }
    const std::string file = (dir / "esquema.db").string();
    std::vector<std::string> problems;
    std::size_t tables = 0;
    try {
        caldrin::createSqlite(file, caldrin::schemaSql());
        auto expected = caldrin::openSqlite(file);
        Db names(file, SQLITE_OPEN_READONLY);
        Stmt st(names, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite\\_%' ESCAPE '\\' ORDER BY name");
        while (st.step()) {
            const std::string table = st.columnText(0);
            ++tables;
            const auto want = expected->engine().columns(table);
            std::vector<caldrin::ColumnDef> got;
            try {
                got = server->engine().columns(table);
            } catch (const caldrin::DataError &) {
                problems.push_back("falta a tabela " + table);
                continue;
            }
            for (const auto &c : want) {
                auto g = std::find_if(got.begin(), got.end(), [&](const caldrin::ColumnDef &x) {
                    return x.name == c.name;
                });
                if (g == got.end())
                    problems.push_back("falta a coluna " + table + "." + c.name + " " +
                                       describe(c));
                else if (g->kind != c.kind || g->width != c.width)
                    problems.push_back("coluna " + table + "." + c.name + " é " + describe(*g) +
                                       ", esperado " + describe(c));
            }
        }
        // The triggers that keep the per-day counts: without one the counts drift unseen.
        auto *engine = static_cast<caldrin::PostgresEngine *>(&server->engine());
        const auto made = engine->query("SELECT tgname FROM pg_trigger WHERE NOT tgisinternal");
        Stmt triggers(names, "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
        while (triggers.step()) {
            const std::string trigger = triggers.columnText(0);
            if (std::none_of(made.begin(), made.end(),
                             [&](const auto &row) { return row[0] == trigger; }))
                problems.push_back("falta o gatilho " + trigger);
        }
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        throw;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (problems.empty()) {
        std::cout << "Estrutura: ok (" << tables << " tabelas)\n";
    } else {
        ok = false;
        std::cout << "Estrutura: FALHOU\n";
        for (const auto &p : problems)
            std::cout << "  " << p << "\n";
    }
    if (!ok)
        std::cerr << "caldrin-admin check: o banco de dados do servidor "
                  << caldrin::describeConnection(conninfo) << " não passou na verificação.\n";
    return ok ? 0 : 1;
}

} // namespace

int runCheck(const std::vector<std::string> &args)
{
    // A switch without a value, unlike every other option.
    std::vector<std::string> rest = args;
    const bool documents = std::erase(rest, std::string("--documents")) > 0;
    Options opts(rest, {"home"});
    if (const auto setting = serverSetting(opts)) {
        const std::string conninfo = caldrin::readConnectionSetting(setting->string());
        warnHomeOpenToEveryone(homeFrom(opts));
        int status = checkServer(conninfo);
        if (documents && !checkDocuments(*caldrin::openServer(conninfo, false)))
            status = 1;
        return status;
    }
    const auto path = existingDatabase(opts);
    Db file(path.string(), SQLITE_OPEN_READONLY);

    bool ok = true;
    const std::vector<std::string> integrity = caldrin::integrityProblems(file.get());
    if (integrity.empty()) {
        std::cout << "Integridade: ok\n";
    } else {
        ok = false;
        std::cout << "Integridade: FALHOU\n";
        for (const auto &line : integrity)
            std::cout << "  " << line << "\n";
    }

    // An older schema is what upgrade is for: say so, and fail, so a desk finds out before
    // its workstations refuse the file.
    const int wantVersion = caldrin::schemaVersion();
    int haveVersion = -1;
    try {
        Stmt v(file, "PRAGMA user_version");
        if (v.step())
            haveVersion = int(v.columnInt(0));
    } catch (const Failure &) {
    }
    if (haveVersion == wantVersion) {
        std::cout << "Versão do esquema: " << haveVersion << " (atual)\n";
    } else {
        ok = false;
        std::cout << "Versão do esquema: FALHOU\n  o banco de dados está na versão " << haveVersion
                  << (haveVersion > wantVersion ? ", mais nova" : ", mais antiga")
                  << " que a versão " << wantVersion << " deste programa"
                  << (haveVersion > wantVersion
                          ? "; use o CALDRIN que o atualizou\n"
                          : "; rode \"caldrin-admin upgrade\" para atualizá-lo\n");
    }

    caldrin::SchemaComparison structure;
    try {
        structure = caldrin::compareWithSchema(file.get());
    } catch (const std::exception &e) {
        std::cout << "Estrutura: FALHOU\n  " << e.what() << "\n";
        return 1;
    }
    // A unique index upgrade left for later, over values that still repeat, is the desk's to
    // resolve: a warning naming them, not a failure.
    std::vector<std::string> pending;
    if (!structure.problems.empty())
        pending = caldrin::setAsideDeferredIndexes(
            *caldrin::openSqliteForReading(path.string(), false), structure.problems);
    if (structure.problems.empty()) {
        std::cout << "Estrutura: ok (" << structure.schemaTables << " tabelas)\n";
    } else {
        ok = false;
        std::cout << "Estrutura: FALHOU\n";
        for (const auto &p : structure.problems)
            std::cout << "  " << p << "\n";
    }
    for (const auto &p : pending)
        std::cout << "Aviso: " << p << "\n";
    // The numbers are read through the data layer, as on a server; the file is only read.
    if (documents && !checkDocuments(*caldrin::openSqlite(path.string(), false)))
        ok = false;
    // Every CPF, name, record and password hash is in the file: a warning, not a failure, as
    // the data itself is sound.
    if (const auto open = openToEveryone(path); !open.empty()) {
        std::cout << "Aviso: qualquer conta deste computador pode ler o banco de dados:\n";
        for (const auto &f : open)
            std::cout << "  " << f << "\n";
        std::cout << "  Restrinja ao grupo dos operadores: chmod 660 " << shown(path) << "*\n";
    }
    warnHomeOpenToEveryone(homeFrom(opts));
    if (!ok)
        std::cerr << "caldrin-admin check: o banco de dados " << shown(path)
                  << " não passou na verificação.\n";
    return ok ? 0 : 1;
}

} // namespace caldrin::admin
