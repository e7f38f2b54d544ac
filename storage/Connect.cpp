// The one place that knows both engines: the desk's database opened on SQLite or on a server,
// with the rules every connection keeps, and where the home folder keeps its settings.
#include "storage/Connect.h"

#include "data/DataError.h"
#include "data/TextRules.h"
#include "rules/AuditTrail.h"
#include "rules/LegalRules.h"
#include "storage/DeskHome.h"
#include "storage/PostgresEngine.h"
#include "storage/PostgresSchema.h"
#include "storage/SqliteEngine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace caldrin {

// Opens the desk's database on SQLite or PostgreSQL and reads the settings that choose between
// them. Each opener wraps its engine with deskDatabase, which installs the rules, and then
// compares the schema version through requireCurrentSchema unless told not to. openHome picks the
// opener by whether the home folder has a connection setting, which readConnectionSetting turns
// into one connection string. The expected version is parsed out of the compiled-in schema text,
// so changing that text changes what every checked opening demands.
extern const char kSchemaText[];

std::string connectionError(const std::string &path, const std::string &why)
{
    return "CALDRIN: Não foi possível abrir o banco de dados '" + path + "': " + why;
}

// Takes ownership of the engine. A connection built around a bare Database would lack both the
// letter rules and the audit trail.
std::unique_ptr<Database> deskDatabase(std::unique_ptr<Engine> engine)
{
    auto database = std::make_unique<Database>(std::move(engine));
    // Every connection, whoever opens it, keeps the rules that travel with a stored record and
    // the audit trail of every change.
    legal::keepLetterRows(*database);
    audit::keepTrail(*database);
    return database;
}

void requireCurrentSchema(Database &database, const std::string &where)
{
    const int have = database.engine().schemaVersion();
    const int want = caldrin::schemaVersion();
    // Only an exact match passes. With 3 in the database and 4 in the program the message says
    // "mais antiga" and points to the upgrade; with 5 it says "mais nova" and asks for the newer
    // program.
    if (have == want)
        return;
    const std::string versions = "o esquema do banco de dados está na versão " +
                                 std::to_string(have) +
                                 (have > want ? ", mais nova" : ", mais antiga") +
                                 " que a versão " + std::to_string(want) + " deste programa";
    if (have > want)
        throw DataError(connectionError(where, versions + "; use o CALDRIN que o atualizou"));
    throw DataError(connectionError(
        where, versions + "; rode \"caldrin-admin upgrade\" (uma vez, de um só lugar) para "
                          "atualizá-lo"));
}

std::unique_ptr<Database> openSqlite(const std::string &path, bool checkVersion)
{
    auto database = deskDatabase(connectSqlite(path));
    if (checkVersion)
        requireCurrentSchema(*database, path);
    return database;
}

std::unique_ptr<Database> openSqliteForReading(const std::string &path, bool checkVersion)
{
    auto database = deskDatabase(connectSqliteForReading(path));
    if (checkVersion)
        requireCurrentSchema(*database, path);
    return database;
}

void createSqlite(const std::string &path, const std::string &schemaSql)
{
    createSqliteFile(path, schemaSql);
}

std::unique_ptr<Database> openServer(const std::string &conninfo, bool checkVersion)
{
    auto engine = PostgresEngine::connect(conninfo);
    // Taken before the engine is moved into the Database on the next line, as `engine` is null
    // afterwards.
    const std::string where = "servidor " + engine->server();
    auto database = deskDatabase(std::move(engine));
    if (checkVersion)
        requireCurrentSchema(*database, where);
    return database;
}

void createOnServer(const std::string &conninfo, const std::string &schemaSql)
{
    // The SQLite schema is translated before connecting, so the server is not touched until there
    // is something to run.
    const std::string ddl = postgresSchemaSql(schemaSql);
    auto engine = PostgresEngine::connect(conninfo);
    // Counts four of the schema's tables in the connection's current schema. One hit is enough to
    // refuse, and so is an empty reply.
    const auto there = engine->query(
        "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename IN "
        "('TbUsu', 'Tbl_Clientes', 'tbl_CSF', 'Tb_MSG')");
    if (there.empty() || there[0][0] != "0")
        throw DataError("CALDRIN: O banco de dados do servidor '" + engine->server() +
                        "' já tem as tabelas do CALDRIN; nada foi alterado");
    // PostgreSQL rolls back table creation like any other change, so a statement that fails midway
    // leaves no half-built schema.
    engine->transaction([&] { engine->execute(ddl); });
}

std::unique_ptr<Database> openHome(const std::string &home)
{
    const std::string setting = connectionSettingPath(home);
    std::error_code ec;
    // The file's presence alone decides. One that is there but empty or holds a password raises an
    // error below; it does not fall back to SQLite.
    if (std::filesystem::exists(setting, ec))
        return openServer(readConnectionSetting(setting));
    return openSqlite(databasePath(home));
}

std::string connectionSettingPath(const std::string &home)
{
    return homeFile(home, std::string(homePlace::database) + "/conexao.conf");
}

std::string readConnectionSetting(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw DataError("CALDRIN: Não foi possível ler a configuração de conexão '" + path + "'");
    std::string conninfo;
    // The lines "host=srv", "# nota" and "dbname=desk" give "host=srv dbname=desk". A # counts as
    // a comment only at the start of the trimmed line; later in the line it stays part of the
    // value.
    for (std::string line; std::getline(in, line);) {
        // NUL bytes and every kind of blank count as nothing: a setting of only those is empty,
        // never libpq's defaults.
        std::replace_if(
            line.begin(), line.end(),
            [](char c) { return c == '\0' || c == '\v' || c == '\f' || c == '\t' || c == '\r'; },
            ' ');
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#')
            continue;
        if (!conninfo.empty())
            conninfo += ' ';
        conninfo += text;
    }
    if (conninfo.empty())
        throw DataError("CALDRIN: A configuração de conexão '" + path + "' está vazia");
    // Everything under the home folder is readable by the desk's operators.
    if (connectionHasPassword(conninfo))
        throw DataError("CALDRIN: A configuração de conexão '" + path +
                        "' não pode conter senha; use o arquivo de senhas do PostgreSQL "
                        "(PGPASSFILE ou ~/.pgpass)");
    return conninfo;
}

std::string homeFolder()
{
    return homeSetting().folder;
}

std::string databasePath(const std::string &home)
{
    return homeFile(home, std::string(homePlace::database) + "/Caldrin.db");
}

const std::string &schemaSql()
{
    // Copied once, on the first call; the reference stays valid until the program ends.
    static const std::string text(kSchemaText);
    return text;
}

int schemaVersion()
{
    static const int version = [] {
        const std::string &s = schemaSql();
        const std::string key = "PRAGMA user_version";
        const auto at = s.find(key);
        if (at == std::string::npos)
            return 0;
        std::size_t i = at + key.size();
        while (i < s.size() && (s[i] == ' ' || s[i] == '='))
            ++i;
        return std::atoi(s.c_str() + i);
    }();
    return version;
}

} // namespace caldrin
