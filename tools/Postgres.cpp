// pg_dump and pg_restore for a desk whose database is on a PostgreSQL server.
#include "tools/Postgres.h"
#include "storage/Connect.h"

#include "tools/Admin.h"

#include "data/Database.h"
#include "data/Table.h"
#include "storage/PostgresEngine.h"
#include "storage/PrivateFiles.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves this declaration to the program. runTool passes it on, so a child sees the same
// environment as this process.
extern char **environ;
#endif

namespace fs = std::filesystem;

namespace caldrin::admin {
namespace {

// Strips only the line ends at the tail, so that a caller can go on with "; ..." on the same line;
// inner line breaks stay. If nothing is left, a fixed text is returned.
std::string lastLines(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text.empty() ? std::string("sem mensagem") : text;
}

} // namespace

#ifdef _WIN32

// The result is always -1, so requireClientFor finds no client and stops a dump or restore before
// a file is written.
int runTool(const std::vector<std::string> &argv, std::string &errors, bool withOutput)
{
    (void)argv;
    (void)withOutput;
    errors = "os programas do PostgreSQL não são chamados por esta versão no Windows";
    return -1;
}

#else

// One pipe carries the child's stderr, and its stdout when asked. The parent reads to the end
// first and collects the exit status afterwards.
int runTool(const std::vector<std::string> &argv, std::string &errors, bool withOutput)
{
    errors.clear();
    int fds[2];
    if (pipe(fds) != 0) {
        errors = std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (withOutput)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    // The argument array must end in a null pointer. Its other entries point into argv's strings,
    // which outlive the call.
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the loop: while it is open, read() would
    // never report the end and the loop would hang.
    close(fds[1]);
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        close(fds[0]);
        errors = argv[0] + ": " + std::strerror(rc);
        return -1;
    }
    char buf[4096];
    ssize_t n = 0;
    // Draining the pipe before waitpid matters, as a child with much to say would block on a full
    // pipe and never exit. A read cut short by a signal is tried again.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            errors.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

void requireClientFor(const std::string &conninfo, const std::string &tool)
{
    const auto rows = caldrin::PostgresEngine::connect(conninfo)->query("SHOW server_version_num");
    // 150005 / 10000 gives 15. No row gives 0, which any client found satisfies.
    const int server = rows.empty() ? 0 : std::atoi(rows[0][0].c_str()) / 10000;
    std::string text;
    // "pg_dump (PostgreSQL) 15.5 (Debian 15.5-0+deb12u1)": the first number is the major one.
    int client = 0;
    if (runTool({tool, "--version"}, text, true) == 0)
        if (const auto at = text.find_first_of("0123456789"); at != std::string::npos)
            client = std::atoi(text.c_str() + at);
    if (client == 0)
        throw Failure(tool + " não foi encontrado: as cópias de um banco num servidor são feitas "
                             "pelos programas do PostgreSQL. Instale-os (sudo apt install "
                             "postgresql-client) e rode de novo; nada foi feito.");
    if (client < server)
        throw Failure(tool + " " + std::to_string(client) +
                      " é mais antigo que o servidor (PostgreSQL " + std::to_string(server) +
                      ") e não sabe copiá-lo. Instale o postgresql-client " +
                      std::to_string(server) + " (ou mais novo) e rode de novo; nada foi feito.");
}

void dumpServer(const std::string &conninfo, const std::string &destination)
{
    requireClientFor(conninfo, "pg_dump");
    requireClientFor(conninfo, "pg_restore");
    std::error_code ec;
    // For "desk.dump" and process 4321 the temporary is ".desk.dump.4321.tmp" in the same folder,
    // so that the final rename stays on one file system.
    const fs::path target(destination);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Checked because a rename on POSIX would silently replace an existing file.
    if (fs::exists(target, ec))
        throw Failure("Não foi possível gravar a cópia " + destination + ": o arquivo já existe");
    // Hidden and with another ending, as the SQLite copies: an unfinished dump never looks
    // like a backup.
    const fs::path temp =
        folder / ("." + target.filename().string() + "." + std::to_string(getpid()) + ".tmp");
    std::string errors;
    // Each later step runs only while status is 0; the first failure leaves its text in errors and
    // falls through to the clean-up at the end.
    int status = runTool(
        {"pg_dump", "--format=custom", "--file=" + temp.string(), "--dbname=" + conninfo}, errors);
    // pg_restore reading the dump's table of contents back is the check of the copy.
    if (status == 0)
        status = runTool({"pg_restore", "--list", temp.string()}, errors);
    // Every CPF, the password hashes and the desk key are in it: private to the desk's group.
    if (status == 0) {
        fs::permissions(temp, caldrin::kPrivateFileMode, fs::perm_options::replace, ec);
        if (ec) {
            status = 1;
            errors = ec.message();
        }
    }
    if (status == 0) {
        fs::rename(temp, target, ec);
        if (!ec)
            return;
        errors = ec.message();
    }
    // ec is reused here, which is why the reason was saved in errors first.
    fs::remove(temp, ec);
    throw Failure("Não foi possível gravar a cópia " + destination + ": " + lastLines(errors));
}

void restoreServer(const std::string &dump, const std::string &conninfo)
{
    requireClientFor(conninfo, "pg_restore");
    // A missing or short file leaves zero bytes here and fails the comparison too.
    char magic[5] = {};
    std::ifstream(dump, std::ios::binary).read(magic, sizeof magic);
    if (std::memcmp(magic, "PGDMP", 5) != 0)
        throw Failure(dump + " não é uma cópia do banco de dados do servidor (pg_dump em formato "
                             "custom); nada foi alterado.");
    bool empty = false;
    {
        // Opened outside the try, so a failed connection is reported as such and not taken for an
        // empty database. The block ends this use of the database before pg_restore starts.
        auto db = caldrin::openServer(conninfo, false);
        try {
            db->engine().columns("TbUsu");
        } catch (const caldrin::DataError &) {
            empty = true;
        }
    }
    if (!empty)
        throw Failure("O banco de dados do servidor já tem as tabelas do CALDRIN: a restauração "
                      "só é feita num banco de dados vazio (crie um novo e aponte "
                      "BD/conexao.conf para ele); nada foi alterado.");
    std::string errors;
    // One transaction that stops at the first error undoes what was loaded; --no-owner gives the
    // objects to the connecting user instead of the roles named in the dump.
    const int status = runTool({"pg_restore", "--dbname=" + conninfo, "--exit-on-error",
                                "--single-transaction", "--no-owner", dump},
                               errors);
    if (status != 0)
        throw Failure("pg_restore falhou: " + lastLines(errors) +
                      "; o banco de dados do servidor ficou vazio.");
}

} // namespace caldrin::admin
