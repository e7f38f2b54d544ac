// caldrin-bench-server: caldrin-server under load on loopback, by a bounded generator of its own
// (one thread and one keep-alive connection per simulated client system). Every other request
// is a registered party's number, every party in turn, the others a number drawn at random (not
// registered, never asked twice); a desk has fewer parties than a run asks for, so the figures
// come also apart: parties asked for the first time in the engine's runs ("new"), asked before
// ("again": their pages may sit in the engine's and the system's caches), and unregistered
// numbers. For each engine (SQLite; PostgreSQL when CALDRIN_BENCH_PG names a server) and each
// connection count it prints consultations per second, p50 and p99 latency, errors, the log rows
// written against the registered consultations answered, and the server's resident memory after
// warm-up and at the end. In the same run, the
// floor: the same lookups (the party, the six registries by the number and the legal settings,
// then the letters of the records found) and log inserts (the two statistics rows and the
// server's own row in one transaction) made directly through the engine at the same
// concurrency, and GET /saude for the HTTP cost alone. Then the ratios against the goals.
//
//   CALDRIN_BENCH_RECORDS=1000000       records of the seeded desk (clients: a tenth)
//   CALDRIN_BENCH_CONNECTIONS=1,16,64   connection counts
//   CALDRIN_BENCH_SECONDS=30            length of each run (a tenth more first, as warm-up)
//   CALDRIN_BENCH_KEEP=DIR              keep and reuse the seeded home
//   CALDRIN_BENCH_PG='host=… user=…'    also on a PostgreSQL server (database made and dropped)
#include "bench/BenchSupport.h"
#include "data/RowMatch.h"
#include "storage/Connect.h"

#include "data/DataError.h"
#include "data/DocumentRules.h"
#include "data/Table.h"
#include "data/Value.h"
#include "storage/PostgresEngine.h"

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace caldrin {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::string randomCpf(std::mt19937_64 &random);

struct Desk
{
    std::string home;     // the SQLite home (seeded)
    std::string conninfo; // the server's database, empty for SQLite
    std::string code, password;
    std::vector<std::string> registered; // the parties' numbers, shuffled
};

// What a request asked for: a registered number asked for the first time in this engine's runs,
// one asked before (its pages may be in the engine's and the system's caches), or a number
// drawn at random (not registered, never asked twice).
enum Asked { FirstAsk, AskedBefore, Unregistered, AskedKinds };
const char *const askedNames[AskedKinds] = {"new", "again", "unreg"};

// The numbers of one engine's runs: every other request a registered party's, in the shuffled
// order, carried on from run to run; the others drawn at random.
class DocumentStream
{
public:
    explicit DocumentStream(const std::vector<std::string> &registered)
        : m_registered(registered), m_seen(registered.size())
    {
    }
    std::string next(std::mt19937_64 &random, Asked &asked)
    {
        const long long n = m_count++;
        if (n % 2) {
            asked = Unregistered;
            return randomCpf(random);
        }
        const auto at = static_cast<std::size_t>(n / 2 % static_cast<long long>(m_seen.size()));
        asked = m_seen[at].exchange(true) ? AskedBefore : FirstAsk;
        return m_registered[at];
    }

private:
    const std::vector<std::string> &m_registered;
    std::vector<std::atomic<bool>> m_seen;
    std::atomic<long long> m_count = 0;
};

struct Latency
{
    long long count = 0;
    double p50 = 0, p99 = 0; // ms
};

struct Figures
{
    double perSecond = 0, p50 = 0, p99 = 0; // ms
    long long answered = 0, registered = 0, errors = 0;
    long long rows02 = 0, rows03 = 0;
    double rssWarm = 0, rssEnd = 0;
    Latency by[AskedKinds];
};

std::vector<std::string> registeredDocuments(const std::string &db, std::size_t limit)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT CASE WHEN CPF <> '' THEN CPF ELSE CGC END FROM Tbl_Clientes "
                       "WHERE CPF <> '' OR CGC <> '' ORDER BY random() LIMIT ?",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(limit));
    std::vector<std::string> out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// A valid CPF from random digits: with a tenth of a million parties among a thousand million
// numbers, practically never registered.
std::string randomCpf(std::mt19937_64 &random)
{
    std::string base;
    for (int i = 0; i < 9; ++i)
        base += static_cast<char>('0' + random() % 10);
    return documents::masked(documents::Kind::Cpf,
                             base + documents::checkDigits(documents::Kind::Cpf, base));
}

// The first "código X  senha Y" pair that seed printed is not kept; a client code and password
// are set here instead, as the client screen stores them (the hash through the data layer).
void addBenchClient(Desk &d)
{
    auto db = d.conninfo.empty() ? openSqlite(databasePath(d.home)) : openServer(d.conninfo);
    Table t(*db, "TbCadCliente", "Tbl_Clientes");
    t.setIndexedColumns({"User"});
    t.setFilter("User='BENCH1'");
    t.setFiltered(true);
    t.open();
    if (t.recordCount() == 0) {
        t.append();
        t.setText("Razao_Social", "CLIENTE DO BENCHMARK LTDA");
        t.setText("User", "BENCH1");
        t.setText("Senha", "BENCH1");
        t.post();
    }
    t.close();
    d.code = "BENCH1";
    d.password = "BENCH1";
}

long long countRows(const Desk &d, const char *table)
{
    auto db = d.conninfo.empty() ? openSqlite(databasePath(d.home)) : openServer(d.conninfo);
    return static_cast<long long>(
        db->engine().countRowsWhere(table, {ColumnDef{"ID", FieldKind::AutoNumber, 0, true}}, {}));
}

double rssOf(int pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

class Server
{
public:
    Server(const Desk &d, int connections)
    {
        std::ofstream(d.home + "/servidor.conf")
            << "consultas_por_minuto = 1000000\npedidos_por_minuto = 1000000\n"
            << "conexoes_banco = " << std::min(std::max(connections, 2), 32) << "\n"
            << "threads = " << connections + 8 << "\n";
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            const std::string exe = CALDRIN_SERVER_EXE;
            execl(exe.c_str(), exe.c_str(), "--home", d.home.c_str(), "--listen", "127.0.0.1:0",
                  nullptr);
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        const std::size_t colon = line.rfind(':');
        if (line.find("escutando") == std::string::npos || colon == std::string::npos)
            throw std::runtime_error("caldrin-server did not start: " + line);
        port = std::stoi(line.substr(colon + 1));
    }
    ~Server()
    {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    int pid() const { return m_pid; }
    int port = 0;

private:
    int m_pid = -1;
};

double percentile(std::vector<double> &v, double p)
{
    if (v.empty())
        return 0;
    const auto at = static_cast<std::size_t>(p * double(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
    return v[at];
}

/// `connections` threads each running `request(thread, i, asked)` (true: answered as expected;
/// `asked` what it asked for) for `seconds` after a warm-up; latencies in ms, in all and by what
/// was asked.
template <class Request>
Figures load(int connections, double seconds, const Request &request,
             const std::function<void()> &afterWarmUp = {})
{
    std::atomic<int> phase = 0; // 0 warm-up, 1 measured, 2 done
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(connections));
    std::vector<std::array<std::vector<double>, AskedKinds>> byAsked(
        static_cast<std::size_t>(connections));
    std::atomic<long long> answered = 0, errors = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t)
        threads.emplace_back([&, t] {
            long long i = 0;
            while (phase != 2) {
                const auto start = SteadyClock::now();
                bool ok = false;
                Asked asked = Unregistered;
                // A refusal of the engine (SQLite's busy wait running out) is an error of the
                // run, not its end.
                try {
                    ok = request(t, i++, asked);
                } catch (const DataError &) {
                    ok = false;
                }
                const double ms =
                    std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
                if (phase == 1) {
                    latencies[static_cast<std::size_t>(t)].push_back(ms);
                    byAsked[static_cast<std::size_t>(t)][asked].push_back(ms);
                    (ok ? answered : errors)++;
                }
            }
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(1.0, seconds / 10)));
    if (afterWarmUp)
        afterWarmUp();
    phase = 1;
    const auto start = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    phase = 2;
    const double took = std::chrono::duration<double>(SteadyClock::now() - start).count();
    for (std::thread &t : threads)
        t.join();
    std::vector<double> all;
    for (auto &l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    Figures f;
    f.answered = answered;
    f.errors = errors;
    f.perSecond = double(answered) / took;
    f.p50 = percentile(all, 0.50);
    f.p99 = percentile(all, 0.99);
    for (int k = 0; k < AskedKinds; ++k) {
        std::vector<double> some;
        for (auto &l : byAsked)
            some.insert(some.end(), l[k].begin(), l[k].end());
        f.by[k] = {static_cast<long long>(some.size()), percentile(some, 0.50),
                   percentile(some, 0.99)};
    }
    return f;
}

std::string jsonBody(const std::string &document)
{
    return "{\"documento\": \"" + document + "\"}";
}

// One generator of random numbers per load thread.
std::vector<std::mt19937_64> randoms(int connections)
{
    std::vector<std::mt19937_64> r;
    for (int t = 0; t < connections; ++t)
        r.emplace_back(static_cast<std::uint64_t>(t) * 7919 + 1);
    return r;
}

Figures apiRun(const Desk &d, DocumentStream &documents, int connections, double seconds)
{
    Server server(d, connections);
    const long long before02 = countRows(d, "tbl_Estatisticas02");
    const long long before03 = countRows(d, "tbl_Estatisticas03");
    std::vector<std::unique_ptr<httplib::Client>> clients;
    std::vector<std::string> tokens;
    for (int t = 0; t < connections; ++t) {
        clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", server.port));
        clients.back()->set_keep_alive(true);
        clients.back()->set_tcp_nodelay(true);
        clients.back()->set_read_timeout(60);
        auto r = clients.back()->Post("/api/v1/sessoes",
                                      "{\"codigo\": \"" + d.code + "\", \"senha\": \"" +
                                          d.password + "\"}",
                                      "application/json");
        if (!r || r->status != 201)
            throw std::runtime_error("no session: " + (r ? r->body : std::string("no answer")));
        const std::string body = r->body;
        const std::size_t at = body.find("\"token\":\"") + 9;
        tokens.push_back(body.substr(at, 64));
    }
    // Registered answers of the whole run, warm-up included, against the log rows it wrote.
    std::atomic<long long> registered = 0;
    double rssWarm = 0;
    std::vector<std::mt19937_64> random = randoms(connections);
    Figures f = load(
        connections, seconds,
        [&](int t, long long, Asked &asked) {
            const std::string doc = documents.next(random[static_cast<std::size_t>(t)], asked);
            auto r = clients[static_cast<std::size_t>(t)]->Post(
                "/api/v1/consultas",
                {{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(t)]}}, jsonBody(doc),
                "application/json");
            const bool ok = r && r->status == 200;
            if (ok && r->body.find("\"cadastrado\":true") != std::string::npos)
                registered++;
            return ok;
        },
        [&] { rssWarm = rssOf(server.pid()); });
    f.rssWarm = rssWarm;
    f.rssEnd = rssOf(server.pid());
    clients.clear();
    f.registered = registered;
    f.rows02 = countRows(d, "tbl_Estatisticas02") - before02;
    f.rows03 = countRows(d, "tbl_Estatisticas03") - before03;
    return f;
}

Figures healthRun(const Desk &d, int connections, double seconds)
{
    Server server(d, connections);
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int t = 0; t < connections; ++t) {
        clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", server.port));
        clients.back()->set_keep_alive(true);
        clients.back()->set_tcp_nodelay(true);
    }
    return load(connections, seconds, [&](int t, long long, Asked &) {
        auto r = clients[static_cast<std::size_t>(t)]->Get("/saude");
        return r && r->status == 200;
    });
}

// The floor: what a consultation asks of the engine, made directly through it, one connection
// per thread, the same statements the server sends: the party, the six registries by the number
// and the legal settings asked together (the engine's pipeline, where it has one); when records
// were found, their letters, as exact pairs; for a registered party the two statistics rows and
// the server's own row in one transaction.
Figures floorRun(const Desk &d, DocumentStream &documents, int connections, double seconds)
{
    std::vector<std::unique_ptr<Database>> dbs;
    for (int t = 0; t < connections; ++t)
        dbs.push_back(d.conninfo.empty() ? openSqlite(databasePath(d.home))
                                         : openServer(d.conninfo));
    Engine &first = dbs.front()->engine();
    const std::vector<ColumnDef> party = first.columns("Tbl_Clientes");
    const std::vector<std::string> registries = {
        "tbl_Cheques_Irregulares", "tbl_CSF",     "tbl_Falencia", "tbl_Protesto",
        "tbl_Restricoes",          "tbl_Bloqueio"};
    std::vector<std::vector<ColumnDef>> registryColumns;
    for (const std::string &table : registries)
        registryColumns.push_back(first.columns(table));
    const std::vector<ColumnDef> settings = {{"ID", FieldKind::AutoNumber, 0, true},
                                             {"Ocultar_5_Anos", FieldKind::Boolean},
                                             {"Prazo_Comunicacao", FieldKind::SmallInt}};
    const std::vector<ColumnDef> letters = first.columns("tbl_Comunicados");
    const auto at = [](const std::vector<ColumnDef> &cols, const char *name) {
        return static_cast<std::size_t>(
            std::find_if(cols.begin(), cols.end(),
                         [&](const ColumnDef &c) { return c.name == name; }) -
            cols.begin());
    };
    const std::size_t nameAt = at(party, "Razao_Social");
    const std::vector<ColumnDef> log02 = first.columns("tbl_Estatisticas02");
    const std::vector<ColumnDef> log03 = first.columns("tbl_Estatisticas03");
    const std::vector<ColumnDef> link = first.columns("tbl_Consultas_Servidor");
    // A row of `cols` with the given values by name, the rest null.
    const auto rowOf = [&](const std::vector<ColumnDef> &cols,
                           const std::vector<std::pair<const char *, Value>> &values) {
        std::vector<Value> row(cols.size());
        for (const auto &[name, value] : values)
            row[at(cols, name)] = value;
        return row;
    };
    std::vector<std::mt19937_64> random = randoms(connections);
    return load(connections, seconds, [&](int t, long long, Asked &asked) {
        Engine &e = dbs[static_cast<std::size_t>(t)]->engine();
        const std::string doc = documents.next(random[static_cast<std::size_t>(t)], asked);
        const char *column = doc.size() == 14 ? "CPF" : "CGC";
        std::vector<RowRead> reads;
        reads.push_back({"Tbl_Clientes", party, {RowMatch{column, Value::text(doc)}}, 1});
        for (std::size_t r = 0; r < registries.size(); ++r)
            reads.push_back(
                {registries[r], registryColumns[r], {RowMatch{column, Value::text(doc)}}, 0});
        reads.push_back({"tbl_Parametros_Legais", settings, {}, 1});
        e.prefetchRowsWhere(reads);
        std::string name;
        e.scanRowsWhere(reads[0].table, reads[0].cols, reads[0].where, 1, [&](const Cell *c) {
            name.assign(c[nameAt].data ? c[nameAt].data : "", c[nameAt].size);
        });
        std::vector<Value> tables, numbers;
        for (std::size_t r = 1; r <= registries.size(); ++r)
            e.scanRowsWhere(reads[r].table, reads[r].cols, reads[r].where, 0, [&](const Cell *c) {
                tables.push_back(Value::text(reads[r].table));
                numbers.push_back(Value::integer(c[0].i));
            });
        if (!tables.empty()) {
            e.scanRowsWhere(reads.back().table, reads.back().cols, {}, 1, [](const Cell *) {});
            e.scanRowsWhere(
                "tbl_Comunicados", letters,
                {RowMatch::anyPair("Registro", std::move(tables), "Numero", std::move(numbers))}, 0,
                [](const Cell *) {});
        }
        e.dropPrefetched();
        if (!name.empty()) {
            const DateTime now = DateTime::localNow();
            e.transaction([&] {
                const std::int64_t id = e.insert("tbl_Estatisticas02", log02,
                                                 rowOf(log02, {{"Data", Value::dateTime(now)},
                                                               {"Hora", Value::dateTime(now)},
                                                               {"Usuario", Value::text("FLOOR")},
                                                               {"Empresa", Value::text("CLIENTE")},
                                                               {"Consultado", Value::text(name)},
                                                               {"Doc", Value::text("CPF")},
                                                               {"Numero", Value::text(doc)}}));
                e.insert("tbl_Estatisticas03", log03,
                         rowOf(log03, {{"Data", Value::dateTime(now)},
                                       {"Codigo", Value::text("BENCH1")},
                                       {"Empresa", Value::text("CLIENTE")},
                                       {"Usuario", Value::text("FLOOR")},
                                       {"H_In", Value::dateTime(now)},
                                       {"H_Fim", Value::dateTime(now)},
                                       {"Duracao", Value::dateTime(now)}}));
                e.insert("tbl_Consultas_Servidor", link,
                         rowOf(link, {{"Estatistica", Value::integer(id)},
                                      {"Cliente", Value::integer(1)},
                                      {"Codigo", Value::text("BENCH1")},
                                      {"Chave", Value::text("")},
                                      {"Data", Value::dateTime(now)},
                                      {"Doc", Value::text("CPF")},
                                      {"Numero", Value::text(doc)},
                                      {"Consultado", Value::text(name)}}));
            });
        }
        return true;
    });
}

void print(const char *what, int connections, const Figures &f)
{
    std::printf("%-10s %4d conn  %9.1f /s  p50 %8.2f ms  p99 %8.2f ms  errors %lld", what,
                connections, f.perSecond, f.p50, f.p99, f.errors);
    if (f.rows02 || f.registered)
        std::printf("  registered %lld  rows02 %lld  rows03 %lld  RSS %.1f -> %.1f MB",
                    f.registered, f.rows02, f.rows03, f.rssWarm, f.rssEnd);
    std::printf("\n");
    if (f.by[FirstAsk].count + f.by[AskedBefore].count > 0) {
        std::printf("%-10s          ", "");
        for (int k = 0; k < AskedKinds; ++k)
            std::printf("  %s: %lld, p50 %.2f p99 %.2f ms", askedNames[k], f.by[k].count,
                        f.by[k].p50, f.by[k].p99);
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace
} // namespace caldrin

int main()
{
    using namespace caldrin;
    const long long records = bench::sizesFrom("CALDRIN_BENCH_RECORDS", "1000000").front();
    const std::vector<long long> counts = bench::sizesFrom("CALDRIN_BENCH_CONNECTIONS", "1,16,64");
    const double seconds = double(bench::sizesFrom("CALDRIN_BENCH_SECONDS", "30").front());

    std::string madeFolder;
    Desk lite;
    lite.home = bench::seededHome(CALDRIN_ADMIN_EXE, records, "caldrin-bench-server-", madeFolder);
    addBenchClient(lite);
    lite.registered = registeredDocuments(databasePath(lite.home), 1000000);
    std::vector<Desk> desks = {lite};
    std::string serverAdmin, serverDb;
    if (const char *pg = std::getenv("CALDRIN_BENCH_PG"); pg && *pg) {
        serverAdmin = pg;
        serverDb = "caldrin_bench_server_" + std::to_string(std::random_device{}());
        PostgresEngine::connect(serverAdmin)
            ->execute("CREATE DATABASE \"" + serverDb + "\" TEMPLATE template0");
        Desk s = lite;
        s.home = lite.home + "-pg";
        std::filesystem::create_directories(s.home + "/BD");
        std::filesystem::create_directories(s.home + "/Logs");
        s.conninfo = serverAdmin + " dbname=" + serverDb;
        bench::run(std::string(CALDRIN_ADMIN_EXE) + " copy --home " + lite.home + " --to '" +
                   s.conninfo + "' > /dev/null");
        std::filesystem::remove(connectionSettingPath(lite.home));
        std::ofstream(connectionSettingPath(s.home)) << s.conninfo << "\n";
        PostgresEngine::connect(s.conninfo)->execute("ANALYZE");
        desks.push_back(s);
    }

    std::printf("caldrin-server under load: %lld records, %zu registered parties asked for in "
                "turn, every other request an unregistered number drawn at random; %.0f s a "
                "run\n",
                records, lite.registered.size(), seconds);
    struct Row
    {
        std::string engine;
        int connections;
        Figures api, floor, health;
    };
    std::vector<Row> rows;
    for (const Desk &d : desks) {
        const std::string engine = d.conninfo.empty() ? "SQLite" : "PostgreSQL";
        std::printf("\n%s\n", engine.c_str());
        // A party is new to the engine the first time any run of it asks for the party.
        DocumentStream documents(d.registered);
        for (const long long n : counts) {
            const int c = static_cast<int>(n);
            Row r{engine, c, apiRun(d, documents, c, seconds), floorRun(d, documents, c, seconds),
                  healthRun(d, c, seconds)};
            print("api", c, r.api);
            print("floor", c, r.floor);
            print("/saude", c, r.health);
            rows.push_back(r);
        }
    }
    std::printf(
        "\nengine      conn   api/floor (goal >= 0.5 at 16 on PostgreSQL)  p99/p50 (goal < 10)  "
        "errors  log rows - registered answers  RSS growth MB (goal < 20)\n");
    for (const Row &r : rows)
        std::printf("%-10s %5d   %6.2f   %6.2f   %6lld   %+lld / %+lld   %+.1f\n", r.engine.c_str(),
                    r.connections, r.floor.perSecond > 0 ? r.api.perSecond / r.floor.perSecond : 0,
                    r.api.p50 > 0 ? r.api.p99 / r.api.p50 : 0, r.api.errors,
                    r.api.rows02 - r.api.registered, r.api.rows03 - r.api.registered,
                    r.api.rssEnd - r.api.rssWarm);

    if (!serverDb.empty())
        PostgresEngine::connect(serverAdmin)
            ->execute("DROP DATABASE IF EXISTS \"" + serverDb + "\" WITH (FORCE)");
    if (!madeFolder.empty())
        std::filesystem::remove_all(madeFolder);
    return 0;
}
