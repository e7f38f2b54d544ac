// What caldrin-server does, apart from HTTP: the widget-free functions that the API, the public
// check of codes and the clients' web pages all call. They work through the same rules and table
// objects as the desk's screens (consultation/ConsultaBase, GravarEstatistica, the registries'
// result grids, ConsultationReport, rules/Authenticity), never through SQL of their own.
//
// Threads: every function may be called from any of the server's threads at once. Each call
// borrows one of the service's data modules (one database connection each, `conexoes_banco`),
// so table objects are never shared between threads. A report's PDF is painted by the function
// given to setPainter (the program's main thread, where Qt's painting belongs); without one it is
// painted on the calling thread.
//
// How a module of the server uses it (the clients' web pages, for example):
//   - identify a client with authenticate() (the lock of a code included), then keep it in a
//     session: sessions().open(client) gives a token, sessions().use(token) the client back;
//   - before work for a client, allowClient(); before any request, allowAddress() (the HTTP
//     layer already does that for every request); before a check of a code, allowCheck();
//   - consult() makes and logs a consultation (Idempotency key optional); report() gives the
//     PDF of a consultation of that client; consultations() lists them; verify() checks a code;
//   - desk() gives the desk's trade name and logo for a page's heading.
// Failures of the data layer are thrown as DataError; the HTTP layer turns them into a
// Portuguese answer and writes the technical text to Logs/caldrin-server.log.
#pragma once

#include "consultation/ConsultaBase.h"
#include "data/Value.h"
#include "rules/Authenticity.h"
#include "server/Limits.h"
#include "storage/ServerSettings.h"

#include <QByteArray>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace caldrin {
class SqliteServing;
class TModuloDados;
class Table;
} // namespace caldrin

namespace caldrin::server {

/// The operator login every consultation answered by the server is logged with.
inline constexpr const char *serviceLogin = "SERVIDOR";
/// The answer to a wrong code and to a wrong password alike (the consultation screen's).
inline constexpr const char *wrongLoginText = "Senha e código informados não conferem!!!";

enum class LoginStatus { Ok, Wrong, Locked };

struct LoginResult
{
    LoginStatus status = LoginStatus::Wrong;
    Client client;      // Ok
    int retryAfter = 0; // Locked: seconds until the code may try again
};

/// One record of a registry, its shown columns in the result grid's order.
using Record = std::vector<Value>;

/// One registry as the consultation's result grid shows it.
struct RegistryAnswer
{
    std::string label;                // "Cheques sem Fundo"
    std::string table;                // "tbl_CSF"
    std::vector<std::string> columns; // "Data_Debito", ...
    std::vector<std::string> titles;  // "Dt. Débito", ...
    std::vector<Record> records;
};

/// The answer to one consultation.
struct Answer
{
    enum class Outcome { Invalid, Unregistered, Registered };
    Outcome outcome = Outcome::Invalid;
    /// Invalid: the screen's refusal ("CPF inválido! Confira os números digitados.");
    /// Unregistered: "Nada consta para este CPF consultado!!!" (or the CNPJ one).
    std::string message;
    consultation::DocKind kind = consultation::DocKind::CPF;
    std::string number; // masked: "123.456.789-09"
    std::string party;  // Registered: Razao_Social
    /// Registered: the tbl_Estatisticas02 record's ID, the consultation's number in the API.
    std::int64_t consultation = 0;
    DateTime when;         // Registered: its Data and Hora as logged
    bool repeated = false; // answered from an earlier log row (same idempotency key)
    std::vector<RegistryAnswer> registries; // Registered: the six, top to bottom
};

/// A repeated idempotency key that came with another document.
struct KeyReused : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// One consultation of a client, as its list shows it.
struct ConsultationEntry
{
    std::int64_t consultation = 0;
    DateTime when;
    consultation::DocKind kind = consultation::DocKind::CPF;
    std::string number;
    std::string party;
};

/// What the public check of a code shows.
struct CodeCheck
{
    bool valid = false;
    /// Valid: (label, value) lines from the same function as caldrin-admin verify, the
    /// consulted document masked and the lines about people other than the client left out.
    std::vector<std::pair<std::string, std::string>> lines;
};

/// "***.456.789-**" / "**.345.678/****-**": the middle of a number, for the public check.
std::string maskedForPublic(const std::string &number);

/// The desk's heading for pages.
struct DeskInfo
{
    std::string tradeName;
    QByteArray logo; // the stored picture's bytes; empty: none
};

class Service
{
public:
    /// Opens `settings.connections` connections to the home's database (DataError when it
    /// cannot). The home must be the process's home folder (CALDRIN_HOME).
    Service(std::string home, ServerSettings settings);
    /// Writes the closing record of the consultations counted since the last one.
    ~Service();
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    const ServerSettings &settings() const { return m_settings; }
    const std::string &home() const { return m_home; }

    /// Runs a report's painting where Qt's painting belongs; `job` must be run before return.
    void setPainter(std::function<void(const std::function<void()> &job)> painter);

    /// The consultation code and password, checked as the consultation screen checks them
    /// (the code exactly, the password against that client's hash; typed letters made
    /// capitals). A locked code is refused without looking; the failure that locks a code is
    /// written to the log.
    LoginResult authenticate(const std::string &code, const std::string &password);
    Sessions &sessions() { return m_sessions; }

    RateDecision allowClient(const Client &client);
    RateDecision allowAddress(const std::string &address);
    RateDecision allowCheck(const std::string &address);

    /// Consults a typed CPF or CNPJ (punctuation optional, small letters taken as capitals)
    /// for `client` under the legal rules of the day, and logs a registered one in the
    /// statistics as the screen does (operator serviceLogin). With a non-empty `key`, a repeat
    /// within 24 hours answers the same consultation without logging again (KeyReused when the
    /// key came with another document), also when it reached another server on the same
    /// database at the same time; after 24 hours the key names a new consultation.
    Answer consult(const Client &client, const std::string &typed, const std::string &key = {});
    /// The PDF of consultation `consultation` (the same report as the screen's Ctrl+P, with its
    /// own code, logged in Tbl_Relatorios); none unless `client` made it.
    std::optional<QByteArray> report(const Client &client, std::int64_t consultation);
    /// The client's consultations answered by the server in the last `days` days, newest first.
    std::vector<ConsultationEntry> consultations(const Client &client, int days = 90);
    /// The public check of an authenticity code.
    CodeCheck verify(const std::string &typed);
    /// Whether the database answers; on SQLite, also whether the file at the home's path is still
    /// the one the server opened (not removed or replaced under it).
    bool healthy();
    DeskInfo desk();

    /// Runs `work` with one of the service's data modules to itself.
    void withData(const std::function<void(TModuloDados &dm)> &work);

private:
    struct Connection;
    class Lease;
    Answer lookUp(Connection &c, consultation::DocKind kind, const std::string &number,
                  const DateTime &today);
    /// The client's consultation that `key` names, logged since `since`, answered again (none
    /// when there is none; KeyReused when it was of another document). The client's older rows
    /// with the key go to `expired` when given.
    std::optional<Answer> repeatOf(Connection &c, const Client &client, const std::string &key,
                                   consultation::DocKind kind, const std::string &number,
                                   const DateTime &since,
                                   std::vector<std::int64_t> *expired = nullptr);
    void countConsultation(Connection &c, const DateTime &day);
    void writeClosing(Connection &c);

    std::string m_home;
    // The SQLite file as opened (device and inode); none for a server's database.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> m_databaseFile;
    ServerSettings m_settings;
    std::string m_dummyHash; // checked for an unknown code, so both failures take as long
    RateLimiter m_clientRate, m_addressRate, m_checkRate;
    LoginLock m_lock;
    Sessions m_sessions;
    std::function<void(const std::function<void()> &)> m_painter;

    // On SQLite, the file served: declared before the connections, so that it outlives them.
    std::unique_ptr<SqliteServing> m_serving;
    std::mutex m_poolMutex;
    std::condition_variable m_poolFree;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::vector<Connection *> m_free;

    // Consultations since the last closing record, and their day.
    std::mutex m_countMutex;
    int m_count = 0;
    DateTime m_countDay;

    // Idempotency keys being answered now: a repeat waits for the first to be logged.
    std::mutex m_keysMutex;
    std::condition_variable m_keyDone;
    std::vector<std::pair<std::int64_t, std::string>> m_keysInFlight;
};

} // namespace caldrin::server
