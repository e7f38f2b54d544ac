// caldrin-admin check: SQLite's integrity check, the schema version, and the file's tables,
// columns and indexes against the schema (data/DatabaseCheck).
#include "tools/Admin.h"
#include "tools/Sqlite.h"

#include "data/Database.h"
#include "data/DatabaseCheck.h"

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
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const fs::path p(db.string() + suffix);
        std::error_code ec;
        const auto perms = fs::status(p, ec).permissions();
        if (ec || !fs::exists(p, ec))
            continue;
        if ((perms & (fs::perms::others_read | fs::perms::others_write)) != fs::perms::none) {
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

} // namespace

int runCheck(const std::vector<std::string> &args)
{
    // A switch without a value, unlike every other option.
    std::vector<std::string> rest = args;
    const bool documents = std::erase(rest, std::string("--documents")) > 0;
    Options opts(rest, {"home"});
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
    if (structure.problems.empty()) {
        std::cout << "Estrutura: ok (" << structure.schemaTables << " tabelas)\n";
    } else {
        ok = false;
        std::cout << "Estrutura: FALHOU\n";
        for (const auto &p : structure.problems)
            std::cout << "  " << p << "\n";
    }
    if (documents && !checkDocuments(file))
        ok = false;
    // Every CPF, name, record and password hash is in the file: a warning, not a failure, as
    // the data itself is sound.
    if (const auto open = openToEveryone(path); !open.empty()) {
        std::cout << "Aviso: qualquer conta deste computador pode ler o banco de dados:\n";
        for (const auto &f : open)
            std::cout << "  " << f << "\n";
        std::cout << "  Restrinja ao grupo dos operadores: chmod 660 " << shown(path) << "*\n";
    }
    if (!ok)
        std::cerr << "caldrin-admin check: o banco de dados " << shown(path)
                  << " não passou na verificação.\n";
    return ok ? 0 : 1;
}

} // namespace caldrin::admin
