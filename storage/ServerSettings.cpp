/*
 * Turns the text of servidor.conf into a ServerSettings and judges the result in a separate step.
 * readServerSettings starts from the struct's defaults, overwrites them line by line and throws at
 * the first line it can't accept. What depends on several values together, or on other files, is
 * left to serverSettingsProblems, so settings that read without an error may still be unfit to
 * serve. publicCheckAddress runs the same reader for the one address the reports need, and answers
 * empty instead of throwing DataError.
 */
#include "storage/ServerSettings.h"

#include "data/DataError.h"
#include "data/TextRules.h"

#include <charconv>
#include <fstream>

namespace caldrin {

namespace {

// One whole-number key: the pointer to member lets a single parsing path in readServerSettings
// fill whichever field the key names. Both `low` and `high` are accepted values.
struct IntKey
{
    const char *name;
    int ServerSettings::*member;
    int low, high;
};

const std::vector<IntKey> &intKeys()
{
    // A number key is recognised only through this table; its entry in serverSettingKeys() just
    // describes it, so a new key needs both.
    static const std::vector<IntKey> keys = {
        {"porta", &ServerSettings::port, 0, 65535},
        {"consultas_por_minuto", &ServerSettings::clientPerMinute, 1, 1000000},
        {"pedidos_por_minuto", &ServerSettings::addressPerMinute, 1, 1000000},
        {"verificacoes_por_minuto", &ServerSettings::checksPerMinute, 1, 1000000},
        {"falhas_para_bloqueio", &ServerSettings::failuresToLock, 1, 100},
        {"bloqueio_minutos", &ServerSettings::lockMinutes, 1, 1440},
        {"sessao_minutos", &ServerSettings::sessionMinutes, 1, 1440},
        {"tempo_limite_segundos", &ServerSettings::timeoutSeconds, 1, 600},
        {"conexoes_banco", &ServerSettings::connections, 1, 64},
        {"threads", &ServerSettings::threads, 1, 256},
    };
    return keys;
}

bool publicAddressValid(const std::string &address)
{
    // The public address is optional, so an empty one passes.
    if (address.empty())
        return true;
    if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0)
        return false;
    // The cast matters where char is signed: the bytes of an accented letter would be negative
    // there, and so count as below the space.
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>' || c == '\'')
            return false;
    return true;
}

bool readable(const std::string &path)
{
    // Only opening is tried; the content isn't looked at, so a file that isn't PEM passes here.
    std::ifstream in(path);
    return static_cast<bool>(in);
}

} // namespace

const std::vector<ServerSettingKey> &serverSettingKeys()
{
    // The reader doesn't take its defaults from these texts but from the initialisers in
    // ServerSettings, so a default changed in one place must be changed in the other.
    static const std::vector<ServerSettingKey> keys = {
        {"endereco", "127.0.0.1",
         "endereço em que o servidor escuta; sem certificado, só um endereço local (loopback)"},
        {"porta", "8080", "porta TCP"},
        {"certificado", "", "arquivo PEM do certificado; com ele o servidor fala só HTTPS"},
        {"chave_privada", "", "arquivo PEM da chave privada do certificado"},
        {"endereco_publico", "",
         "endereço público (https://…), impresso no rodapé dos relatórios para conferência"},
        {"consultas_por_minuto", "60", "consultas por minuto de cada cliente"},
        {"pedidos_por_minuto", "600", "pedidos por minuto de cada endereço de origem"},
        {"verificacoes_por_minuto", "30", "conferências de código por minuto de cada endereço"},
        {"falhas_para_bloqueio", "5", "senhas erradas de um código que o bloqueiam"},
        {"bloqueio_minutos", "15", "minutos de bloqueio, e janela em que as falhas são contadas"},
        {"sessao_minutos", "15", "minutos sem uso que encerram uma sessão"},
        {"tempo_limite_segundos", "10", "tempo máximo para ler ou escrever um pedido"},
        {"conexoes_banco", "4", "conexões com o banco de dados"},
        {"threads", "32", "pedidos atendidos ao mesmo tempo"},
        {"proxy_confiavel", "",
         "endereço do proxy reverso da mesa (por exemplo 127.0.0.1); nos pedidos que vêm dele, o "
         "endereço de origem, que os limites por endereço contam, é o último de X-Forwarded-For"},
    };
    return keys;
}

std::string serverSettingsPath(const std::string &home)
{
#ifdef _WIN32
    return home + "\\servidor.conf";
#else
    return home + "/servidor.conf";
#endif
}

ServerSettings readServerSettings(const std::string &home)
{
    ServerSettings s;
    const std::string path = serverSettingsPath(home);
    std::ifstream in(path);
    if (!in)
        return s;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string_view text = trimmed(line);
        // "#" opens a comment only at the start of a line: in "porta = 80 # web" the value is "80
        // # web", which is refused as a number.
        if (text.empty() || text.front() == '#')
            continue;
        const std::string where = path + ", linha " + std::to_string(number) + ": ";
        // The first "=" splits the line, so a value may itself contain "=".
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos)
            throw DataError(where + "esperado \"chave = valor\"");
        const std::string key(trimmed(text.substr(0, eq)));
        const std::string value(trimmed(text.substr(eq + 1)));
        // A key given twice keeps its last value. A text key with nothing after "=" replaces its
        // default with an empty text.
        if (key == "endereco") {
            s.address = value;
        } else if (key == "certificado") {
            s.certificate = value;
        } else if (key == "chave_privada") {
            s.key = value;
        } else if (key == "proxy_confiavel") {
            s.trustedProxy = value;
        } else if (key == "endereco_publico") {
            s.publicAddress = value;
            // publicCheckAddress appends "/verificar", so ending slashes go here to avoid a
            // doubled one; a value made only of slashes ends up empty, the same as not set.
            while (!s.publicAddress.empty() && s.publicAddress.back() == '/')
                s.publicAddress.pop_back();
        } else {
            const IntKey *found = nullptr;
            for (const IntKey &k : intKeys())
                if (key == k.name)
                    found = &k;
            if (!found)
                throw DataError(where + "chave desconhecida \"" + key + "\"");
            int n = 0;
            // from_chars stops at the first character that doesn't fit, so "80a" leaves `end`
            // short of the value's end. An empty value, a leading "+" or a number too large for
            // int sets `ec`, and gets this message, not the range one.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size())
                throw DataError(where + "\"" + key + "\" precisa ser um número inteiro");
            if (n < found->low || n > found->high)
                throw DataError(where + "\"" + key + "\" deve estar entre " +
                                std::to_string(found->low) + " e " + std::to_string(found->high));
            s.*(found->member) = n;
        }
    }
    return s;
}

bool isLoopbackAddress(const std::string &address)
{
    // Compares text only and resolves no name, so any other host name of this machine counts as
    // not loopback.
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

std::vector<std::string> serverSettingsProblems(const ServerSettings &s)
{
    // Problems are gathered rather than thrown, so one run shows them together.
    std::vector<std::string> problems;
    if (s.address.empty())
        problems.push_back("\"endereco\" está vazio");
    // True when exactly one of the two is given.
    if (s.certificate.empty() != s.key.empty())
        problems.push_back("\"certificado\" e \"chave_privada\" vão juntos: informe os dois");
    if (!s.certificate.empty() && !readable(s.certificate))
        problems.push_back("não foi possível ler o certificado \"" + s.certificate + "\"");
    if (!s.key.empty() && !readable(s.key))
        problems.push_back("não foi possível ler a chave privada \"" + s.key + "\"");
    // tls() holds with either file named, so half a pair is reported once above and not again
    // here. An empty address without a certificate gives two lines, this one and the first.
    if (!s.tls() && !isLoopbackAddress(s.address))
        problems.push_back("sem certificado o servidor só escuta em endereço local (127.0.0.1); "
                           "para a rede use HTTPS ou um proxy reverso");
    if (!publicAddressValid(s.publicAddress))
        problems.push_back("\"endereco_publico\" deve ser um endereço http(s):// sem espaços "
                           "nem aspas");
    return problems;
}

std::string publicCheckAddress(const std::string &home)
{
    // The whole file is parsed, so a bad line under another key also leaves the result empty; the
    // caller gets no address instead of an error.
    try {
        const ServerSettings s = readServerSettings(home);
        // The workstations read only this key: the certificate is the server's own business.
        if (s.publicAddress.empty() || !publicAddressValid(s.publicAddress))
            return {};
        return s.publicAddress + "/verificar";
    } catch (const DataError &) {
        return {};
    }
}

} // namespace caldrin
