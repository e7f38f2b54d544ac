// The desk's database opened on either engine: the one place that knows both. Every opener
// hands back a connection that keeps the rules a stored record carries (the notice letters) and
// the audit trail; the home folder's settings say which engine the desk uses.
#pragma once

#include <memory>
#include <string>

namespace caldrin {

class Database;
class Engine;

/// Opens an existing SQLite file (WAL, busy timeout, synchronous=FULL). Never creates one:
/// a missing file is DataError, and so is a schema version other than the program's
/// (checkVersion false is for caldrin-admin upgrade and check, which look at old files).
std::unique_ptr<Database> openSqlite(const std::string &path, bool checkVersion = true);
/// Opens an existing SQLite file for reading only (also a file or folder this account may
/// not write, as caldrin-admin verify and legal-hidden meet it); every write is refused by
/// SQLite. The schema version is checked as openSqlite checks it.
std::unique_ptr<Database> openSqliteForReading(const std::string &path, bool checkVersion = true);
/// Creates a new SQLite file from schema.sql (for caldrin-admin init and test fixtures);
/// DataError when the file exists.
void createSqlite(const std::string &path, const std::string &schemaSql);
/// Connects to a database server with a libpq connection string; DataError naming the
/// server and the reason.
std::unique_ptr<Database> openServer(const std::string &conninfo, bool checkVersion = true);
/// Creates the schema in an empty database on a server (for caldrin-admin init --server and
/// test fixtures); DataError when one of its tables is already there.
void createOnServer(const std::string &conninfo, const std::string &schemaSql);
/// The desk's database: the server named by the connection setting when the home folder
/// has one, else the SQLite file <home>/BD/Caldrin.db.
std::unique_ptr<Database> openHome(const std::string &home);

/// A connection on `engine` with the desk's rules installed (letters, audit trail).
std::unique_ptr<Database> deskDatabase(std::unique_ptr<Engine> engine);

/// DataError unless the database holds the program's schema version: a newer one names
/// both versions, an older one also tells to run "caldrin-admin upgrade". `where` names the
/// database in the message. Every engine's opener calls it.
void requireCurrentSchema(Database &database, const std::string &where);

/// "CALDRIN: Não foi possível abrir o banco de dados '<where>': <why>"
std::string connectionError(const std::string &where, const std::string &why);

/// The home folder: CALDRIN_HOME, else the machine's setting (/etc/caldrin/caldrin.conf), else
/// C:\CALDRIN\ on Windows, else $XDG_DATA_HOME/caldrin (~/.local/share/caldrin). Always ends
/// without a separator (see DeskHome.h).
std::string homeFolder();
/// <home>/BD/Caldrin.db
std::string databasePath(const std::string &home);
/// <home>/BD/conexao.conf: a libpq connection string (never a password) naming the server.
std::string connectionSettingPath(const std::string &home);
/// The connection string of a setting file: its lines without comments (#) and blank lines,
/// joined. DataError when the file cannot be read, is empty or sets a password.
std::string readConnectionSetting(const std::string &path);
/// The text of schema.sql (compiled in).
const std::string &schemaSql();
/// The schema version that schema.sql declares (its "PRAGMA user_version = N;" line): the one
/// place the number is kept.
int schemaVersion();

} // namespace caldrin
