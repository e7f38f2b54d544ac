// caldrin-admin init: the home folder tree, a new database from the schema, the media files
// and the first operator (access "AVANÇADO"), written through the table object so that its
// password columns are stored as argon2id hashes. What it creates is private to the desk's
// group (folders 0770, files 0660).
#include "storage/Connect.h"
#include "storage/DeskHome.h"
#include "tools/Admin.h"
#include "tools/Help.h"
#include "tools/Home.h"
#include "tools/Sqlite.h"
#include "tools/Text.h"

#include "data/Database.h"
#include "data/Table.h"
#include "data/Value.h"
#include "storage/PostgresEngine.h"
#include "storage/SchemaUpgrade.h"

#include <cstdlib>
#include <iostream>
#include <optional>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// The Windows runtime spells the function with an underscore and has no name for descriptor 0, so
// both are mapped for terminal().
#define isatty _isatty
#define STDIN_FILENO 0
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace caldrin::admin {

// Looks at the input alone: with the output redirected questions can still be asked, with the
// input piped they cannot.
bool terminal()
{
    return isatty(STDIN_FILENO);
}

std::string ask(const std::string &prompt)
{
    // Prompts go to the error stream, which keeps standard output for the final report.
    std::cerr << prompt << ": " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line))
        throw Failure("Entrada encerrada antes da resposta.");
    // getline removes only the line feed, so a line ending in CR LF would otherwise keep its CR in
    // the answer.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

/// Reads one line with the terminal's echo off, restoring it however the read ends.
std::string askHidden(const std::string &prompt)
{
#ifdef _WIN32
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(in, &mode);
    SetConsoleMode(in, mode & ~ENABLE_ECHO_INPUT);
    // The destructor puts the saved mode back even when ask throws because the input ended.
    struct Restore
    {
        HANDLE h;
        DWORD m;
        ~Restore() { SetConsoleMode(h, m); }
    } restore{in, mode};
#else
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards input typed but not yet read, so nothing entered before the echo
    // went off is taken as the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    struct Restore
    {
        termios t;
        ~Restore() { tcsetattr(STDIN_FILENO, TCSAFLUSH, &t); }
    } restore{old};
#endif
    std::string line = ask(prompt);
    // The Enter key was not echoed either, so the line is ended here.
    std::cerr << "\n";
    return line;
}

namespace {

/// One operator field: the option, else the terminal; upper case, as the account screen's
/// entry edits store it; within the column's width.
std::string field(const Options &opts, const std::string &option, const std::string &label,
                  std::size_t width)
{
    std::string v;
    if (opts.has(option)) {
        v = opts.get(option);
    } else if (terminal()) {
        v = ask(label);
    } else {
        throw Failure("Falta --" + option + " e não há terminal para perguntar.");
    }
    // Trimmed and upper-cased before the tests, so a value of blanks counts as empty and the width
    // is measured on the text that will be stored.
    v = trim(upperCase(v));
    if (v.empty())
        throw Failure(label + " não pode ser vazio.");
    if (utf8Length(v) > width)
        throw Failure(label + " tem mais de " + std::to_string(width) + " caracteres: " + v);
    return v;
}

/// Why `p` cannot be the password; empty when it can.
std::string passwordRefusal(const std::string &p)
{
    if (p.empty())
        return "A senha não pode ser vazia.";
    // The login screen upper-cases every typed letter, so a stored lower-case letter could
    // never be typed back.
    if (utf8Length(upperCase(p)) > 10)
        return "A senha tem mais de 10 caracteres (o limite da tela de login).";
    return {};
}

// The environment variable wins over the terminal and is not confirmed; a refusal there ends the
// command. Either way the caller gets the upper-case form.
std::string password()
{
    std::string p;
    // A variable that is set but empty is still found, so it is refused as an empty password and
    // the terminal is not asked.
    if (const char *env = std::getenv("CALDRIN_ADMIN_PASSWORD")) {
        p = env;
        if (const std::string why = passwordRefusal(p); !why.empty())
            throw Failure(why);
    } else if (terminal()) {
        // On a terminal a refused or mistyped password is asked again, not the whole init.
        std::cerr << passwordRules() << "\n";
        // Ends with two equal entries, or with the Failure that ask throws when the input closes.
        // A refused first entry is asked again without its confirmation.
        for (;;) {
            p = askHidden("Senha");
            if (const std::string why = passwordRefusal(p); !why.empty()) {
                std::cerr << why << " Digite outra.\n";
                continue;
            }
            // Compared as typed, before upper-casing, so "Abc" and "ABC" do not match.
            if (askHidden("Confirme a senha") == p)
                break;
            std::cerr << "As senhas digitadas não conferem. Digite de novo.\n";
        }
    } else {
        throw Failure("Falta a senha: defina CALDRIN_ADMIN_PASSWORD ou rode num terminal.");
    }
    const std::string upper = upperCase(p);
    if (upper != p)
        std::cerr << "Aviso: a senha foi gravada em maiúsculas, como a tela de login a digita.\n";
    return upper;
}

// The empty suffix is the database itself; the others are the side files SQLite may leave next to
// it. Missing ones are ignored.
void removeDatabase(const fs::path &db)
{
    std::error_code ec;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(fs::path(db.string() + suffix), ec);
}

} // namespace

// Everything that can refuse comes first: the home, the server, the media, then the answers. Only
// after that are folders made, then the database and operator, then the server setting, and keep()
// last.
int runInit(const std::vector<std::string> &args)
{
    Options opts(args, {"home", "login", "name", "department", "server"});
    const fs::path home = homeFrom(opts);
    const fs::path db = caldrin::databasePath(home.string());
    const fs::path setting = caldrin::connectionSettingPath(home.string());
    requireNoDesk(home);
    const bool onServer = opts.has("server");
    const std::string conninfo = opts.get("server");
    if (onServer) {
        requireSafeConnection(conninfo);
        // Before any folder is made: a server that already holds a desk is joined, not made.
        const ServerProbe probe = probeServer(conninfo);
        if (probe.kind == ServerDesk::Caldrin)
            throw Failure("O banco de dados do servidor '" + probe.server +
                          "' já tem as tabelas do CALDRIN (uma mesa na versão " +
                          std::to_string(probe.version) +
                          "); nada foi alterado. Para ligar esta estação a essa mesa use:\n"
                          "  caldrin-admin join --server '" +
                          conninfo + "'");
        if (probe.kind == ServerDesk::Foreign)
            throw Failure("O banco de dados do servidor '" + probe.server + "' já tem " +
                          std::to_string(probe.tables) +
                          " tabela(s) que não são do CALDRIN; use um banco de dados vazio "
                          "(createdb --owner USUARIO caldrin). Nada foi alterado.");
    }

    // Looked up before the questions, so missing media ends the command before the operator has
    // typed anything.
    const fs::path media = findMediaFolder();
    const std::string login = field(opts, "login", "Login", 15);
    const std::string name = field(opts, "name", "Nome", 50);
    const std::string department = field(opts, "department", "Departamento", 40);
    const std::string secret = password();

    // From here to keep(), any exception makes the destructor remove the folders and files
    // recorded so far.
    NewHome made(home);
    made.makeFolders();
    made.copyMedia(media);

    if (onServer)
        caldrin::createOnServer(conninfo, caldrin::schemaSql());
    else
        caldrin::createSqlite(db.string(), caldrin::schemaSql());
    try {
        {
            // The inner block closes the table and then the database before the check below reads
            // the row through a connection of its own, and before removeDatabase may have to
            // delete the file.
            auto database =
                onServer ? caldrin::openServer(conninfo) : caldrin::openSqlite(db.string());
            database->engine().transaction([&] { caldrin::runPostUpgradeSteps(*database); });
            caldrin::Table usu(*database, "TbUsu", "TbUsu");
            usu.open();
            usu.append();
            usu.setText("Login", login);
            usu.setText("Nome", name);
            usu.setText("Departamento", department);
            usu.setText("Acesso", "AVANÇADO");
            // Both columns get the same text, and both are checked for a hash further down.
            usu.setText("Senha", secret);
            usu.setText("ConfSenha", secret);
            usu.post();
            usu.close();
        }
        // Never leave a password readable in the database, whatever the table object did.
        std::string senha, confSenha;
        if (onServer) {
            auto server = caldrin::PostgresEngine::connect(conninfo);
            const auto rows = server->query("SELECT \"Senha\", \"ConfSenha\" FROM \"TbUsu\"");
            // A new database holds just the one operator. With any other count both strings stay
            // empty and the hash test fails.
            if (rows.size() == 1) {
                senha = rows[0][0];
                confSenha = rows[0][1];
            }
        } else {
            Db raw(db.string(), SQLITE_OPEN_READONLY);
            Stmt st(raw, "SELECT Senha, ConfSenha FROM TbUsu WHERE Login = ?");
            st.text(1, login);
            if (st.step()) {
                senha = st.columnText(0);
                confSenha = st.columnText(1);
            }
        }
        // rfind from position 0 tests only the start of the text. An operator row that was not
        // found leaves empty strings, which fail here as well.
        if (senha.rfind("$argon2id$", 0) != 0 || confSenha.rfind("$argon2id$", 0) != 0)
            throw Failure("a senha do operador não foi gravada como hash.");
    } catch (...) {
        // The file is deleted by name because NewHome does not record it: in a database folder
        // that existed before, it would outlive the undo.
        if (!onServer)
            removeDatabase(db);
        throw;
    }
    // Written only after the operator has been checked, so a home never names a server whose setup
    // failed. It must come before keep(), so that a failed write still undoes the home.
    if (onServer)
        made.writeConnectionSetting(conninfo);
    made.keep();

    std::cout << "Pasta do CALDRIN: " << shown(home) << "\n";
    if (onServer)
        std::cout << "Banco de dados criado no servidor: " << caldrin::describeConnection(conninfo)
                  << "\n"
                  << "Configuração de conexão: " << shown(setting) << "\n";
    else
        std::cout << "Banco de dados criado: " << shown(db) << "\n";
    std::cout << "Mídias em: " << shown(home / caldrin::homePlace::media) << "\n"
              << "Operador " << login << " (" << name << ", " << department
              << ") gravado com acesso AVANÇADO.\n";
    return 0;
}

} // namespace caldrin::admin
