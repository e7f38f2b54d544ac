// caldrin-admin check: SQLite's integrity check, and the file's tables and columns against the
// schema (name, declared type, not-null and key of every column, read with PRAGMA table_info
// from the file and from an in-memory database made from the same schema).
#include "tools/Admin.h"
#include "tools/Sqlite.h"

#include "data/Database.h"
#include "data/PostgresEngine.h"
#include "data/Table.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cctype>
#include <iostream>
#include <map>

namespace caldrin::admin {
namespace {

struct Column
{
    std::string name, type;
    bool notNull = false;
    int pk = 0;
};

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

/// Tables by lower-case name (SQLite names ignore case), columns in the table's order.
std::map<std::string, std::pair<std::string, std::vector<Column>>> structure(Db &db)
{
    std::map<std::string, std::pair<std::string, std::vector<Column>>> tables;
    Stmt names(db, "SELECT name FROM sqlite_master WHERE type = 'table' "
                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (names.step()) {
        const std::string name = names.columnText(0);
        std::vector<Column> cols;
        // The name comes from sqlite_master itself; quoted as an identifier all the same.
        std::string quoted = "\"";
        for (char c : name)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += "\"";
        Stmt info(db, "PRAGMA table_info(" + quoted + ")");
        while (info.step())
            cols.push_back({info.columnText(1), info.columnText(2), info.columnInt(3) != 0,
                            int(info.columnInt(5))});
        tables[lower(name)] = {name, std::move(cols)};
    }
    return tables;
}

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

std::string describe(const Column &c)
{
    std::string s = c.type.empty() ? "(sem tipo)" : c.type;
    if (c.notNull)
        s += " NOT NULL";
    if (c.pk)
        s += " PRIMARY KEY";
    return s;
}

const char *kindName(caldrin::FieldKind k)
{
    using caldrin::FieldKind;
    switch (k) {
    case FieldKind::AutoNumber:
        return "auto-numeração";
    case FieldKind::Text:
        return "texto";
    case FieldKind::DateTime:
        return "data-hora";
    case FieldKind::Currency:
        return "moeda";
    case FieldKind::SmallInt:
        return "inteiro curto";
    case FieldKind::Integer:
        return "inteiro";
    case FieldKind::Boolean:
        return "sim/não";
    case FieldKind::Memo:
        return "memorando";
    case FieldKind::Bytes:
        return "bytes";
    }
    return "?";
}

std::string describe(const caldrin::ColumnDef &c)
{
    std::string s = kindName(c.kind);
    if (c.width)
        s += "(" + std::to_string(c.width) + ")";
    return s;
}

/// The server's check: its own integrity check, the schema version, and every table and column
/// (kind and width, as the table objects read them) against the program's schema.
int checkServer(const std::string &conninfo)
{
    auto server = caldrin::Database::openServer(conninfo, false);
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
    char dir[] = "/tmp/caldrin-check-XXXXXX";
    if (!mkdtemp(dir))
        throw Failure("Não foi possível criar uma pasta temporária.");
    const std::string file = std::string(dir) + "/esquema.db";
    std::vector<std::string> problems;
    std::size_t tables = 0;
    try {
        caldrin::Database::createSqlite(file, caldrin::schemaSql());
        auto expected = caldrin::Database::openSqlite(file);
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
        if (documents)
            throw Failure("--documents confere o arquivo BD/Caldrin.db; esta pasta usa um "
                          "servidor.");
        return checkServer(caldrin::readConnectionSetting(setting->string()));
    }
    const auto path = existingDatabase(opts);
    Db file(path.string(), SQLITE_OPEN_READONLY);

    bool ok = true;
    std::vector<std::string> integrity;
    try {
        Stmt st(file, "PRAGMA integrity_check");
        while (st.step())
            integrity.push_back(st.columnText(0));
    } catch (const caldrin::DataError &e) {
        integrity = {e.what()};
    }
    if (integrity.size() == 1 && integrity.front() == "ok") {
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

    Db expected(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    expected.exec(caldrin::schemaSql());
    const auto want = structure(expected);
    std::map<std::string, std::pair<std::string, std::vector<Column>>> have;
    try {
        have = structure(file);
    } catch (const caldrin::DataError &e) {
        std::cout << "Estrutura: FALHOU\n  " << e.what() << "\n";
        return 1;
    }

    std::vector<std::string> problems;
    for (const auto &[key, table] : want) {
        const auto &[name, cols] = table;
        auto it = have.find(key);
        if (it == have.end()) {
            problems.push_back("falta a tabela " + name);
            continue;
        }
        const auto &got = it->second.second;
        for (const auto &c : cols) {
            auto g = std::find_if(got.begin(), got.end(),
                                  [&](const Column &x) { return lower(x.name) == lower(c.name); });
            if (g == got.end()) {
                problems.push_back("falta a coluna " + name + "." + c.name + " " + describe(c));
            } else if (lower(g->type) != lower(c.type) || g->notNull != c.notNull ||
                       (g->pk != 0) != (c.pk != 0)) {
                problems.push_back("coluna " + name + "." + c.name + " é " + describe(*g) +
                                   ", esperado " + describe(c));
            }
        }
    }
    const auto indexes = [](Db &db) {
        std::vector<std::pair<std::string, std::string>> out; // lower-case name, name
        Stmt st(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
        while (st.step())
            out.emplace_back(lower(st.columnText(0)), st.columnText(0));
        return out;
    };
    const auto haveIndexes = indexes(file);
    for (const auto &[key, name] : indexes(expected)) {
        if (std::none_of(haveIndexes.begin(), haveIndexes.end(),
                         [&](const auto &h) { return h.first == key; }))
            problems.push_back("falta o índice " + name);
    }
    if (problems.empty()) {
        std::cout << "Estrutura: ok (" << want.size() << " tabelas)\n";
    } else {
        ok = false;
        std::cout << "Estrutura: FALHOU\n";
        for (const auto &p : problems)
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
