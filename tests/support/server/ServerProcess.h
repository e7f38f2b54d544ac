// The real caldrin-server as the tests meet it: started as a process over a test's home on a free
// loopback port (--listen 127.0.0.1:0, the port read from the line it prints once ready), talked
// to over real HTTP(S), stopped with SIGTERM. Also the test's requests and a throwaway
// self-signed certificate.
#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace caldrin::test {

/// build/caldrin-server (CALDRIN_BUILD_DIR).
std::string serverExecutable();

class ServerProcess
{
public:
    /// Starts the server over `home` with `settings` written to its servidor.conf first (empty:
    /// no file), and waits for its address. Fails the test (and is not running()) when it does
    /// not come up within 20 s.
    explicit ServerProcess(const std::string &home, const std::string &settings = {},
                           const std::vector<std::string> &extraArgs = {});
    ~ServerProcess(); // SIGTERM, then SIGKILL after 20 s
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    /// "http://127.0.0.1:PORT" (or https) as printed.
    const std::string &address() const { return m_address; }
    /// A client of it (HTTPS without certificate checks when it speaks HTTPS).
    std::unique_ptr<httplib::Client> client() const;
    /// Sends SIGTERM and waits; the exit status (-1 when it had to be killed).
    int stop();
    /// What it wrote on standard error so far.
    std::string errors() const;

private:
    int m_pid = -1;
    int m_port = 0;
    std::string m_address;
    std::string m_errFile;
    int m_status = -1;
};

/// Runs caldrin-server with `args` to its end (for --check); exit status and output.
struct ServerRun
{
    int status = -1;
    std::string out, err;
};
ServerRun runServer(const std::vector<std::string> &args);

/// A self-signed certificate for 127.0.0.1 made with openssl into `folder` (cert.pem, key.pem).
bool makeCertificate(const std::string &folder);

/// "Authorization: Basic ..." for a code and password.
httplib::Headers basic(const std::string &code, const std::string &password);

} // namespace caldrin::test
