// The settings of caldrin-server, <home>/servidor.conf: "chave = valor" lines, "#" comments and
// blank lines left out. Every key has a default, so a missing file is a loopback server on port
// 8080. No Qt here: caldrin-server checks them, and the reports read the public address from
// them for the footer.
#pragma once

#include <string>
#include <vector>

namespace caldrin {

struct ServerSettings
{
    std::string address = "127.0.0.1"; // endereco
    int port = 8080;                   // porta
    std::string certificate;           // certificado: PEM file; with `key`, HTTPS only
    std::string key;                   // chave_privada: its PEM private key
    std::string publicAddress;         // endereco_publico: "https://consulta.balcao.com.br"
    int clientPerMinute = 60;          // consultas_por_minuto: per client
    int addressPerMinute = 600;        // pedidos_por_minuto: per remote address, every request
    int checksPerMinute = 30;          // verificacoes_por_minuto: /verificar, per address
    int failuresToLock = 5;            // falhas_para_bloqueio
    int lockMinutes = 15;              // bloqueio_minutos
    int sessionMinutes = 15;           // sessao_minutos: a token unused this long expires
    int timeoutSeconds = 10;           // tempo_limite_segundos: reading or writing one request
    int connections = 4;               // conexoes_banco: database connections
    int threads = 32;                  // threads: requests served at once
    std::string trustedProxy; // proxy_confiavel: a reverse proxy whose X-Forwarded-For is believed

    bool tls() const { return !certificate.empty() || !key.empty(); }
};

/// One key of the file: its name, default as written in the file, and what it is (Portuguese,
/// for the README and --help).
struct ServerSettingKey
{
    const char *name;
    const char *defaultText;
    const char *meaning;
};
const std::vector<ServerSettingKey> &serverSettingKeys();

/// <home>/servidor.conf
std::string serverSettingsPath(const std::string &home);

/// Reads the settings; a missing file gives the defaults. DataError (Portuguese, naming the line)
/// for an unknown key, a value that is not a number where one is needed, a number out of range.
ServerSettings readServerSettings(const std::string &home);

/// What is wrong with settings that read well (Portuguese, one line each): a certificate
/// without its key, a file that cannot be read, plain HTTP on an address other than loopback, a
/// public address that is not an http(s) address. Empty when they can be served.
std::vector<std::string> serverSettingsProblems(const ServerSettings &settings);

/// Whether `address` is a loopback address (127.x.x.x, ::1 or "localhost").
bool isLoopbackAddress(const std::string &address);

/// The public check page of the settings' public address ("https://…/verificar"); empty when
/// the home names none or its settings cannot be read.
std::string publicCheckAddress(const std::string &home);

} // namespace caldrin
