// caldrin-admin copy: moves a desk's SQLite database to a server in one transaction: the schema
// is made in the server's empty database, every table is copied row for row with its
// auto-numbers, the counts are compared, and only then the home's connection setting is written.
// The SQLite file is left as it was.
#include "tools/Admin.h"

#include "data/CellCodec.h"
#include "data/Database.h"
#include "data/PostgresEngine.h"
#include "data/Table.h"
#include "tools/Sqlite.h"

#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace caldrin::admin {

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

    auto source = caldrin::Database::openSqlite(file.string());
    auto server = caldrin::PostgresEngine::connect(conninfo);
    const auto there = server->query("SELECT count(*) FROM pg_tables WHERE schemaname = "
                                     "current_schema()");
    if (there.empty() || there[0][0] != "0")
        throw Failure("O banco de dados do servidor " + server->server() +
                      " não está vazio; nada foi copiado.");

    // The tables in the order schema.sql makes them.
    std::vector<std::string> tables;
    {
        Db names(file.string(), SQLITE_OPEN_READONLY);
        Stmt st(names, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
        while (st.step())
            tables.push_back(st.columnText(0));
    }
    std::vector<std::pair<std::string, std::int64_t>> counts;
    server->transaction([&] {
        server->execute(caldrin::postgresSchemaSql(caldrin::schemaSql()));
        for (const auto &table : tables) {
            const auto from = source->engine().columns(table);
            const auto to = server->columns(table);
            // Same columns in the same order (the schema version was checked on opening).
            if (from.size() != to.size())
                throw Failure("A tabela " + table + " não tem as mesmas colunas no servidor.");
            std::vector<Value> row(from.size());
            const std::int64_t copied = server->copyIn(table, to, [&](const auto &push) {
                source->engine().scanRows(table, from, [&](const Cell *cells) {
                    for (std::size_t i = 0; i < from.size(); ++i)
                        row[i] = cellToRawValue(cells[i]);
                    push(row);
                });
            });
            const auto stored = server->query("SELECT count(*) FROM \"" + table + "\"");
            if (stored.empty() || std::stoll(stored[0][0]) != copied)
                throw Failure("A contagem de " + table + " no servidor não confere.");
            counts.emplace_back(table, copied);
        }
        if (server->schemaVersion() != caldrin::schemaVersion())
            throw Failure("A versão do esquema no servidor não confere.");
    });

    std::ofstream out(setting);
    out << "# Servidor do banco de dados do CALDRIN (texto de conexão do libpq).\n"
        << "# A senha não fica aqui: use o arquivo de senhas do PostgreSQL (~/.pgpass).\n"
        << conninfo << "\n";
    if (!out)
        throw Failure("Cópia feita, mas não foi possível gravar " + shown(setting));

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
