// caldrin-admin copy: moves a desk's SQLite database to a server in one transaction: the schema
// is made in the server's empty database, every table is copied row for row with its
// auto-numbers, the counts are compared, and only then the home's connection setting is written.
// The SQLite file is left as it was.
#include "storage/Connect.h"
#include "tools/Admin.h"
#include "tools/Home.h"

#include "data/CellCodec.h"
#include "data/Database.h"
#include "data/Table.h"
#include "rules/DailyCounts.h"
#include "storage/PostgresEngine.h"
#include "storage/PostgresSchema.h"
#include "storage/PrivateFiles.h"
#include "tools/Sqlite.h"

#include <iostream>
#include <map>

namespace fs = std::filesystem;

namespace caldrin::admin {

namespace {

/// Copies the rows of `table` whose auto-number is above `after` from `from` to the server,
/// numbers kept; returns how many.
std::int64_t pushRows(caldrin::Engine &from, caldrin::PostgresEngine &to, const std::string &table,
                      std::int64_t after)
{
    // Values travel by position: scanRows delivers cells in the order of source and copyIn is
    // given target, so a differing number of columns stops the copy before a row is sent.
    const auto source = from.columns(table);
    const auto target = to.columns(table);
    // Same columns in the same order (both hold the program's schema version).
    if (source.size() != target.size())
        throw Failure("A tabela " + table + " não tem as mesmas colunas no servidor.");
    // The column count doubles as "no auto-number column"; the row test below then short-circuits
    // and every row is copied whatever `after` is.
    std::size_t key = source.size();
    for (std::size_t i = 0; i < source.size(); ++i)
        if (source[i].autoNumber)
            key = i;
    std::vector<Value> row(source.size());
    // Two callbacks are nested here: copyIn supplies push, and scanRows calls the inner lambda for
    // each row. The return in that lambda skips one row, not the rest of the scan. The single row
    // buffer is refilled completely before each push.
    return to.copyIn(table, target, [&](const auto &push) {
        from.scanRows(table, source, [&](const Cell *cells) {
            if (key < source.size() && cells[key].i <= after)
                return;
            for (std::size_t i = 0; i < source.size(); ++i)
                row[i] = cellToRawValue(cells[i]);
            push(row);
        });
    });
}

/// The tables of a SQLite file in the order schema.sql makes them.
std::vector<std::string> tablesOf(const fs::path &file)
{
    std::vector<std::string> tables;
    Db names(file.string(), SQLITE_OPEN_READONLY);
    // An underscore is a wildcard in LIKE, so it is escaped to match literally. The filter keeps
    // SQLite's own tables, such as sqlite_sequence, out of the list.
    Stmt st(names, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                   "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    while (st.step())
        tables.push_back(st.columnText(0));
    return tables;
}

// PostgreSQL folds unquoted identifiers to lower case, so Tbl_Clientes would be looked up as
// tbl_clientes without the quotes.
std::string quotedName(const std::string &name)
{
    return "\"" + name + "\"";
}

} // namespace

int seedServer(const std::string &conninfo,
               const std::function<int(const fs::path &file)> &seedFile)
{
    auto database = caldrin::openServer(conninfo);
    auto &server = static_cast<caldrin::PostgresEngine &>(database->engine());
    fs::path dir;
    try {
        dir = caldrin::createTemporaryFolder("caldrin-seed-");
    } catch (const fs::filesystem_error &) {
        throw Failure("Não foi possível criar uma pasta temporária.");
    }
    struct Remove
    {
        fs::path dir;
        ~Remove()
        {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } remove{dir};
    const fs::path file = dir / "semente.db";
    caldrin::createSqlite(file.string(), caldrin::schemaSql());

    // What the seeder reads (operators, banks, parties), under the server's numbers, and every
    // table's numbering continued after the server's highest number.
    std::map<std::string, std::int64_t> highest;
    {
        Db db(file.string(), SQLITE_OPEN_READWRITE);
        db.exec("BEGIN");
        const std::map<std::string, std::vector<std::string>> read = {
            {"TbUsu", {"IdUsuario", "Login"}},
            {"tblBancos", {"Codigo", "Banco"}},
            {"Tbl_Clientes", {"Codigo_Cliente", "CPF", "CGC", "Data_Cad", "Razao_Social", "User"}},
            // The notice period the seeded records' letter rows are stored under.
            {"tbl_Parametros_Legais", {"ID", "Prazo_Comunicacao"}},
        };
        for (const auto &table : tablesOf(file)) {
            const auto cols = server.columns(table);
            std::string key;
            for (const auto &c : cols)
                if (c.autoNumber)
                    key = c.name;
            const auto max = server.query("SELECT coalesce(max(" + quotedName(key) + "), 0) FROM " +
                                          quotedName(table));
            highest[table] = std::stoll(max[0][0]);
            Stmt seq(db, "INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)");
            seq.text(1, table).integer(2, highest[table]);
            seq.run();
            auto it = read.find(table);
            if (it == read.end())
                continue;
            std::string names, marks;
            for (const auto &c : it->second) {
                names += (names.empty() ? "" : ", ") + quotedName(c);
                marks += marks.empty() ? "?" : ", ?";
            }
            Stmt insert(db, "INSERT INTO " + quotedName(table) + " (" + names + ") VALUES (" +
                                marks + ")");
            for (const auto &row : server.query("SELECT " + names + " FROM " + quotedName(table))) {
                for (std::size_t i = 0; i < row.size(); ++i) {
                    if (row[i].empty())
                        insert.null(int(i + 1));
                    else
                        insert.text(int(i + 1), row[i]);
                }
                insert.run();
            }
        }
        db.exec("COMMIT");
    }
    const int status = seedFile(file);
    if (status != 0)
        return status;
    auto seeded = caldrin::openSqlite(file.string());
    std::int64_t total = 0;
    server.transaction([&] {
        // The server's triggers count the log rows pushed; the seed's own counts stay behind.
        for (const auto &[table, after] : highest)
            if (!caldrin::keptByTriggers(table))
                total += pushRows(seeded->engine(), server, table, after);
    });
    std::cout << "Gravados no servidor " << server.server() << ": " << total << " registros.\n";
    return 0;
}

int runCopy(const std::vector<std::string> &args)
{
    Options opts(args, {"home", "to"});
    if (!opts.has("to") || opts.get("to").empty())
        throw UsageError("Falta --to com o texto de conexão do servidor (host=... dbname=...)");
    const std::string conninfo = opts.get("to");
    if (caldrin::connectionHasPassword(conninfo))
        throw Failure("O texto de conexão não pode conter a senha: ela ficaria no arquivo de "
                      "configuração. Use o arquivo de senhas do PostgreSQL (PGPASSFILE ou "
                      "~/.pgpass).");
    if (const auto setting = serverSetting(opts))
        throw Failure("Esta pasta já usa um servidor (" + shown(*setting) + "); nada foi copiado.");
    const fs::path file = existingDatabase(opts);
    const fs::path setting = caldrin::connectionSettingPath(homeFrom(opts).string());
    // Every workstation must be closed: what one wrote to the file during the copy would stay
    // behind when the home turns to the server.
    const auto lock = lockHome(homeFrom(opts), HomeLock::Mode::Exclusive, "copy");

    auto source = caldrin::openSqlite(file.string());
    auto server = caldrin::PostgresEngine::connect(conninfo);
    const auto there = server->query("SELECT count(*) FROM pg_tables WHERE schemaname = "
                                     "current_schema()");
    if (there.empty() || there[0][0] != "0")
        throw Failure("O banco de dados do servidor " + server->server() +
                      " não está vazio; nada foi copiado.");

    const auto tables = tablesOf(file);
    std::vector<std::pair<std::string, std::int64_t>> counts;
    server->transaction([&] {
        // The indexes after the rows (one sort each instead of an update per row), and the
        // triggers: the counts they keep are copied with the rows, never counted again.
        server->execute(
            caldrin::postgresSchemaSql(caldrin::schemaSql(), caldrin::SchemaPart::Tables));
        for (const auto &table : tables) {
            const std::int64_t copied = pushRows(source->engine(), *server, table, -1);
            const auto stored = server->query("SELECT count(*) FROM \"" + table + "\"");
            if (stored.empty() || std::stoll(stored[0][0]) != copied)
                throw Failure("A contagem de " + table + " no servidor não confere.");
            counts.emplace_back(table, copied);
        }
        server->execute(
            caldrin::postgresSchemaSql(caldrin::schemaSql(), caldrin::SchemaPart::AfterRows));
        if (server->schemaVersion() != caldrin::schemaVersion())
            throw Failure("A versão do esquema no servidor não confere.");
    });

    try {
        writeConnectionSetting(setting, conninfo);
    } catch (const Failure &e) {
        throw Failure(std::string("Cópia feita, mas: ") + e.what());
    }

    std::int64_t total = 0;
    std::cout << "Copiado de " << shown(file) << " para o servidor " << server->server() << ":\n";
    for (const auto &[table, n] : counts) {
        std::cout << "  " << table << ": " << n << " registros\n";
        total += n;
    }
    std::cout << "Total: " << total << " registros em " << counts.size() << " tabelas.\n"
              << "A pasta passa a usar o servidor (" << shown(setting) << "); o arquivo "
              << shown(file) << " ficou como estava.\n";
    return 0;
}

} // namespace caldrin::admin
