/*
 * Runs the server executable as a child process and talks to it from outside. The constructor
 * forks, reads the child's standard output until a whole line has come, and takes address and port
 * from it; client() then builds HTTP clients on that address, and stop() or the destructor ends
 * the child and keeps its status. runServer() is the other path: it runs the program to its end
 * and gathers its output from temporary files. Both paths wait through waitFor(), which bounds the
 * wait and reaps the child.
 */
#include "support/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace caldrin::test {

namespace {

std::string slurpFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls every 20 ms, since waitpid has no time limit of its own. A result of -1 means death by a
// signal or a child killed here at the limit; the blocking waitpid after SIGKILL reaps it, so no
// zombie stays.
int waitFor(int pid, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        const int r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

} // namespace

std::string serverExecutable()
{
    const char *dir = std::getenv("CALDRIN_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/caldrin-server";
}

ServerProcess::ServerProcess(const std::string &home, const std::string &settings,
                             const std::vector<std::string> &extraArgs)
{
    if (!settings.empty())
        std::ofstream(home + "/servidor.conf") << settings;
    m_errFile = home + "/server-stderr.txt";
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    std::vector<std::string> args = {serverExecutable(), "--home", home, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], 1);
        const int err = open(m_errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        close(out[0]);
        // The pointers lead into the strings of args, so args must be complete before this and
        // must not change until execv.
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process.
        _exit(127);
    }
    // With the parent's copy of the write end closed, a child that dies early shows as end of
    // file, and the loop below stops at once instead of waiting out its 20 seconds.
    close(out[1]);
    // The line "caldrin-server escutando em http://127.0.0.1:PORT".
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < end && line.find('\n') == std::string::npos) {
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0)
            line.append(buf, static_cast<std::size_t>(n));
        else if (n == 0)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(out[0]);
    const std::size_t at = line.find("://");
    const std::size_t colon = line.rfind(':');
    // Without a port the last colon is the one of "://" itself, at position at, which is less than
    // at + 3 and counts as a failure. The child's pid is kept, so the destructor still ends it.
    if (at == std::string::npos || colon == std::string::npos || colon < at + 3) {
        ADD_FAILURE() << "caldrin-server did not come up: " << line << errors();
        return;
    }
    m_address = line.substr(line.rfind(' ', at) + 1);
    m_address = m_address.substr(0, m_address.find('\n'));
    // For a line ending in ":4100" and a newline, atoi reads 4100 and stops at the newline.
    m_port = std::atoi(line.c_str() + colon + 1);
}

ServerProcess::~ServerProcess()
{
    stop();
}

int ServerProcess::stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        m_status = waitFor(m_pid, std::chrono::seconds(20));
        // Clearing the pid makes a second stop() return the kept status without signalling a
        // process number that may have been reused.
        m_pid = -1;
    }
    return m_status;
}

std::string ServerProcess::errors() const
{
    return slurpFile(m_errFile);
}

std::unique_ptr<httplib::Client> ServerProcess::client() const
{
    auto c = std::make_unique<httplib::Client>(m_address);
    c->enable_server_certificate_verification(false);
    c->set_connection_timeout(10);
    c->set_read_timeout(30);
    return c;
}

ServerRun runServer(const std::vector<std::string> &args)
{
    // Files, not pipes: the parent reads nothing until the child has ended, and a child filling a
    // pipe would block until the limit.
    char outName[] = "/tmp/caldrin-server-out-XXXXXX";
    char errName[] = "/tmp/caldrin-server-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    ServerRun r;
    const int pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        std::vector<std::string> all = {serverExecutable()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    r.status = waitFor(pid, std::chrono::seconds(60));
    close(outFd);
    close(errFd);
    r.out = slurpFile(outName);
    r.err = slurpFile(errName);
    unlink(outName);
    unlink(errName);
    return r;
}

bool makeCertificate(const std::string &folder)
{
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        folder + "/key.pem' -out '" + folder + "/cert.pem' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

httplib::Headers basic(const std::string &code, const std::string &password)
{
    return {httplib::make_basic_authentication_header(code, password)};
}

} // namespace caldrin::test
