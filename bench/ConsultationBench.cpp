// Consultation benchmark at two desk sizes in one run (CALDRIN_BENCH_RECORDS, default
// "1000000,10000000" restriction records, with a tenth as many clients and logged
// consultations), each on a database made by caldrin-admin init and seed. For each size: the
// screen's activation (opening its seven table objects) and the resident memory it adds, the
// lookup of a registered and of an unregistered CPF and CNPJ (as the screen makes it after the
// client was identified), and the closing (the seven table objects closed and the closing
// record written). Baselines measured in the same run: a bare sqlite3_step scan of every row of
// the seven tables, and the bare indexed queries that read the rows a registered lookup shows.
//
// Distinct parties: the lookup of each of a few hundred parties never consulted before in the
// run (registered with records in force, registered without, and unregistered numbers), each
// once, with the SQL statements the engine ran for it (Engine::statements), beside the same
// party again; on both engines when a server is named.
//
// CALDRIN_BENCH_CONSULTATIONS=C logs C consultations at every size instead of a tenth of the
// records: with the same traffic at both sizes, what grows is the registry alone. A list
// C1,C2,... gives each size its own (CALDRIN_BENCH_RECORDS=100000,100000 with
// CALDRIN_BENCH_CONSULTATIONS=100000,1000000: what grows is the log alone). Today's count is
// measured beside the count it replaced (the log's rows of the operator and the day counted in
// its (Usuario, Data) index), and the activation beside the activation counting that way.
//
// CALDRIN_BENCH_KEEP=DIR keeps the seeded homes as DIR/records-N and reuses them on the next
// run; CALDRIN_BENCH_HOME=DIR measures one existing home instead.
//
// CALDRIN_BENCH_PG names a PostgreSQL server (a libpq connection string whose database may make
// databases): each desk is copied there (caldrin-admin copy) into a database of the run's own,
// the screen's benchmarks run again on the server, and the figures are printed beside SQLite's
// with their ratio; beside the server's lookup, the round trips it took (counted by the engine),
// the same seven indexed queries by libpq one round trip each (the floor, as psql runs them)
// and in one pipeline, and each figure again with 0.5 ms added per round trip, as a desk's
// network adds it. The databases are dropped at the end.
#include "bench/BenchSupport.h"
#include "consultation/ConsultaBase.h"
#include "data/Database.h"
#include "data/Field.h"
#include "data/RowMatch.h"
#include "data/UntModuloDados.h"
#include "storage/Connect.h"
#include "storage/PostgresEngine.h"
#include "storage/PrivateFiles.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace caldrin;

namespace {

// bareScan reads these seven tables and prepareDesk counts their rows. The names are pasted into
// SQL text as they stand, so they must be plain identifiers.
const char *const kTables[] = {"tbl_CSF",      "tbl_Cheques_Irregulares", "tbl_Falencia",
                               "tbl_Protesto", "tbl_Restricoes",          "tbl_Bloqueio",
                               "Tbl_Clientes"};
// The six tables that hold a Descontinuar column for IndexedQueries to test. Tbl_Clientes is left
// out because its query goes by CPF alone.
const char *const kRegistries[] = {"tbl_Cheques_Irregulares", "tbl_Falencia", "tbl_Protesto",
                                   "tbl_Restricoes",          "tbl_Bloqueio", "tbl_CSF"};

struct Desk
{
    long long records = 0;
    std::string consultations; // logged by the seed; empty for an existing home
    std::string home, db, madeFolder;
    std::string clientCode, registeredCpf, registeredCnpj;
    std::string unregisteredCpf = "000.000.000-00", unregisteredCnpj = "00.000.000/0000-00";
    long long rows = 0; // rows of the seven tables
    int shownCpf = 0;
    double activationMb = 0;
    // Round trips to the server per lookup of the registered CPF (the same party again, and a
    // party whose letters are not known yet).
    double tripsAgain = 0, tripsNew = 0;
    // Parties consulted once each: CPFs with records in force, registered without, unregistered.
    std::vector<std::string> withRecords, withoutRecords, unregistered;
    // Statements per lookup: the registered CPF again, and each kind of distinct party (the
    // mean and the largest); the distinct lookups' mean times in ms.
    double statementsAgain = 0;
    struct Distinct
    {
        double statements = 0, most = 0, ms = 0, shown = 0;
    };
    Distinct distinct[3];
    std::unique_ptr<TModuloDados> dm;
    // The same desk on a server: its database there, and the SQLite desk it was copied from.
    std::string serverAdmin, serverDb, conninfo;
    Desk *copiedFrom = nullptr;
    const char *prefix() const { return copiedFrom ? "PG_" : ""; }
    /// The size in the benchmarks' names.
    std::string size() const
    {
        return "/" + std::to_string(records) + (consultations.empty() ? "" : "/" + consultations);
    }
};

// Held through unique_ptr so that a desk keeps its address when the vector grows; copiedFrom and
// the registered benchmarks point at the desks themselves.
std::vector<std::unique_ptr<Desk>> g_desks;

// Accepts SQLITE_DONE and SQLITE_ROW besides SQLITE_OK, so one helper serves opening, preparing
// and the code that ends a step loop.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Returns the first column of the first row as text, and an empty string for no row or a NULL.
// prepareDesk relies on that empty string to tell that nothing was found.
std::string scalar(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
    std::string out;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
}

std::vector<std::string> column(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
    std::vector<std::string> out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

constexpr int kDistinct = 300;
// Activation and its parts take microseconds: enough runs that the machine's noise averages out.
constexpr int kActivationRuns = 500;

// The parties the distinct lookups consult, spread over the clients' table; the unregistered
// numbers are checked against it.
void distinctParties(sqlite3 *db, Desk &d)
{
    const std::string n = std::to_string(kDistinct);
    d.withRecords = column(db, "SELECT DISTINCT CPF FROM tbl_CSF WHERE Descontinuar = 0 AND CPF "
                               "IN (SELECT CPF FROM Tbl_Clientes) ORDER BY random() LIMIT " +
                                   n);
    std::string none = "SELECT CPF FROM Tbl_Clientes c WHERE CPF <> ''";
    for (const char *t : kRegistries)
        none += std::string(" AND NOT EXISTS (SELECT 1 FROM \"") + t + "\" r WHERE r.CPF = c.CPF)";
    d.withoutRecords = column(db, none + " ORDER BY random() LIMIT " + n);
    for (int i = 0; static_cast<int>(d.unregistered.size()) < kDistinct; ++i) {
        char cpf[16];
        std::snprintf(cpf, sizeof cpf, "999.%03d.%03d-%02d", i / 1000 % 1000, i % 1000, i % 100);
        if (scalar(db, std::string("SELECT 1 FROM Tbl_Clientes WHERE CPF = '") + cpf + "'").empty())
            d.unregistered.emplace_back(cpf);
    }
}

std::unique_ptr<Desk> prepareDesk(long long records, const std::string &existingHome,
                                  const std::string &consultations)
{
    auto d = std::make_unique<Desk>();
    d->records = records;
    if (!existingHome.empty()) {
        d->home = existingHome;
    } else {
        d->consultations = consultations.empty() ? bench::consultationsFor(records) : consultations;
        d->home = bench::seededHome(CALDRIN_ADMIN_EXE, records, "caldrin-bench-consulta-",
                                    d->madeFolder, d->consultations);
    }
    d->db = databasePath(d->home);

    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(d->db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    // The parties latest in table order with records in force.
    d->registeredCpf = scalar(db, "SELECT c.CPF FROM Tbl_Clientes c WHERE c.CPF IN "
                                  "(SELECT CPF FROM tbl_CSF WHERE Descontinuar = 0) "
                                  "ORDER BY c.Codigo_Cliente DESC LIMIT 1");
    d->registeredCnpj = scalar(db, "SELECT c.CGC FROM Tbl_Clientes c WHERE c.CGC IN "
                                   "(SELECT CGC FROM tbl_Protesto WHERE Descontinuar = 0) "
                                   "ORDER BY c.Codigo_Cliente DESC LIMIT 1");
    d->clientCode = scalar(db, "SELECT \"User\" FROM Tbl_Clientes WHERE \"User\" <> '' "
                               "ORDER BY Codigo_Cliente DESC LIMIT 1");
    for (const char *doc : {"CPF", "CGC"}) {
        const std::string none =
            doc == std::string("CPF") ? d->unregisteredCpf : d->unregisteredCnpj;
        if (!scalar(db,
                    std::string("SELECT 1 FROM Tbl_Clientes WHERE ") + doc + " = '" + none + "'")
                 .empty())
            throw std::runtime_error("the unregistered document is registered");
    }
    for (const char *t : kTables)
        d->rows += std::stoll(scalar(db, std::string("SELECT count(*) FROM ") + t));
    distinctParties(db, *d);
    if (d->records == 0)
        d->records = d->rows - std::stoll(scalar(db, "SELECT count(*) FROM Tbl_Clientes"));
    sqlite3_close_v2(db);
    if (d->registeredCpf.empty() || d->registeredCnpj.empty() || d->clientCode.empty())
        throw std::runtime_error("no registered CPF and CNPJ with records, or no client code");
    d->dm = std::make_unique<TModuloDados>(openSqlite(d->db));
    return d;
}

// The desk `d` copied to the server named by `admin`, as a second desk over the same rows.
std::unique_ptr<Desk> serverDesk(Desk &d, const std::string &admin)
{
    auto s = std::make_unique<Desk>();
    s->records = d.records;
    s->consultations = d.consultations;
    s->home = d.home;
    s->clientCode = d.clientCode;
    s->registeredCpf = d.registeredCpf;
    s->registeredCnpj = d.registeredCnpj;
    s->rows = d.rows;
    s->withRecords = d.withRecords;
    s->withoutRecords = d.withoutRecords;
    s->unregistered = d.unregistered;
    s->copiedFrom = &d;
    s->serverAdmin = admin;
    s->serverDb = "caldrin_bench_consulta_" + std::to_string(d.records) + "_" + d.consultations +
                  "_" + std::to_string(std::random_device{}());
    PostgresEngine::connect(admin)->execute("CREATE DATABASE \"" + s->serverDb +
                                            "\" TEMPLATE template0");
    const std::string conninfo = admin + " dbname=" + s->serverDb;
    s->conninfo = conninfo;
    bench::run(std::string(CALDRIN_ADMIN_EXE) + " copy --home " + d.home + " --to '" + conninfo +
               "' > /dev/null");
    // The home stays the SQLite desk: the bench keeps the server's connection string itself.
    std::filesystem::remove(connectionSettingPath(d.home));
    // Vacuumed too, so that no autovacuum of the rows just copied runs beneath the figures.
    PostgresEngine::connect(conninfo)->execute("VACUUM ANALYZE");
    s->db = describeConnection(conninfo);
    s->dm = std::make_unique<TModuloDados>(openServer(conninfo));
    return s;
}

// The baseline of activation: every column of every row of the seven tables read with
// sqlite3_step into strings (one row's strings kept at a time, so ten million rows fit).
void bareScan(const Desk &d, std::size_t &bytes)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(d.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    // Shared by all rows and tables: assign reuses the space a string already has, so memory
    // follows the widest row rather than the number of rows.
    std::vector<std::string> cells;
    for (const char *t : kTables) {
        sqlite3_stmt *st = nullptr;
        check(sqlite3_prepare_v2(db, (std::string("SELECT * FROM \"") + t + "\"").c_str(), -1, &st,
                                 nullptr),
              db, "prepare");
        const int n = sqlite3_column_count(st);
        cells.resize(static_cast<std::size_t>(n));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                const auto *s = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                // A NULL column gives a null pointer and a length of 0, and becomes an empty
                // string. The length is asked for after the text, because the conversion to text
                // can change it.
                cells[static_cast<std::size_t>(i)].assign(
                    s ? s : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
                bytes += cells[static_cast<std::size_t>(i)].size();
            }
        }
        // The loop also ends on an error, so its last code is checked; otherwise a scan cut short
        // would pass for a fast one.
        check(rc, db, "step");
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
}

// The baseline of a lookup: the same rows (the party by its CPF, the records in force of the
// six registries) read by prepared indexed queries into strings.
class IndexedQueries
{
public:
    // Everything is prepared here, once, so that the timed run() only binds, steps and resets.
    explicit IndexedQueries(const Desk &d)
    {
        check(sqlite3_open_v2(d.db.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr), m_db, "open");
        add("SELECT * FROM Tbl_Clientes WHERE CPF = ?1");
        for (const char *t : kRegistries)
            add(std::string("SELECT * FROM \"") + t + "\" WHERE CPF = ?1 AND Descontinuar = 0");
    }
    // The statements belong to the connection and are finalized before it is closed.
    ~IndexedQueries()
    {
        for (auto *st : m_st)
            sqlite3_finalize(st);
        sqlite3_close_v2(m_db);
    }
    // Returns the number of registry records read. A party with three records in force gives four
    // rows, one of them its own in Tbl_Clientes, and so 3. The CPF must therefore belong to
    // exactly one client.
    int run(const std::string &cpf, std::vector<std::string> &cells)
    {
        int rows = 0;
        cells.clear();
        for (auto *st : m_st) {
            // SQLITE_STATIC makes SQLite use the caller's characters without copying them, so cpf
            // must stay unchanged while the statement is stepped. It does for the length of this
            // call.
            sqlite3_bind_text(st, 1, cpf.data(), static_cast<int>(cpf.size()), SQLITE_STATIC);
            const int n = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++rows;
                for (int i = 0; i < n; ++i) {
                    const auto *s = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                    cells.emplace_back(s ? s : "",
                                       static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
                }
            }
            // A statement that has been stepped must be reset before it can be bound again;
            // without this, the bind of the next run would be refused.
            sqlite3_reset(st);
        }
        return rows - 1; // the party's own row is not a record shown
    }

private:
    void add(const std::string &sql)
    {
        sqlite3_stmt *st = nullptr;
        check(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr), m_db, "prepare");
        m_st.push_back(st);
    }
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_st;
};

// The same seven queries on the server through libpq, prepared, the rows read as text: one
// round trip each (as psql runs them one after another), or all in one pipeline.
class ServerQueries
{
public:
    explicit ServerQueries(const Desk &d) : m_conn(PQconnectdb(d.conninfo.c_str()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
        add("SELECT * FROM \"Tbl_Clientes\" WHERE \"CPF\" = $1");
        for (const char *t : kRegistries)
            add(std::string("SELECT * FROM \"") + t +
                "\" WHERE \"CPF\" = $1 AND \"Descontinuar\" = false");
    }
    ~ServerQueries() { PQfinish(m_conn); }
    int run(const std::string &cpf, bool pipelined, std::vector<std::string> &cells)
    {
        cells.clear();
        const char *param = cpf.c_str();
        int rows = 0;
        const auto take = [&](PGresult *r) {
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                throw std::runtime_error(PQresultErrorMessage(r));
            for (int i = 0; i < PQntuples(r); ++i, ++rows)
                for (int c = 0; c < PQnfields(r); ++c)
                    cells.emplace_back(PQgetvalue(r, i, c), std::size_t(PQgetlength(r, i, c)));
            PQclear(r);
        };
        if (!pipelined) {
            for (std::size_t q = 0; q < m_count; ++q)
                take(PQexecPrepared(m_conn, ("q" + std::to_string(q)).c_str(), 1, &param, nullptr,
                                    nullptr, 0));
            return rows - 1;
        }
        PQenterPipelineMode(m_conn);
        for (std::size_t q = 0; q < m_count; ++q)
            PQsendQueryPrepared(m_conn, ("q" + std::to_string(q)).c_str(), 1, &param, nullptr,
                                nullptr, 0);
        PQpipelineSync(m_conn);
        for (std::size_t q = 0; q < m_count; ++q) {
            take(PQgetResult(m_conn));
            while (PGresult *end = PQgetResult(m_conn))
                PQclear(end);
        }
        PQclear(PQgetResult(m_conn)); // the sync
        PQexitPipelineMode(m_conn);
        return rows - 1;
    }

private:
    void add(const std::string &sql)
    {
        PQclear(
            PQprepare(m_conn, ("q" + std::to_string(m_count++)).c_str(), sql.c_str(), 1, nullptr));
    }
    PGconn *m_conn;
    std::size_t m_count = 0;
};

void serverQueriesBench(benchmark::State &state, Desk *d, bool pipelined)
{
    ServerQueries q(*d);
    std::vector<std::string> cells;
    int rows = 0;
    for (auto _ : state)
        rows = q.run(d->registeredCpf, pipelined, cells);
    state.counters["records_shown"] = rows;
}

// The connection is opened and closed inside the measured call, so its cost is part of the
// baseline. bytes adds up over the iterations and serves only to keep the reading from being
// optimized away.
void bareScanBench(benchmark::State &state, Desk *d)
{
    std::size_t bytes = 0;
    for (auto _ : state)
        bareScan(*d, bytes);
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = static_cast<double>(d->rows);
}

// The two parts of activation: the seven table objects, and today's count (its cost follows
// the consultations of the day, not the registry).
void openTablesBench(benchmark::State &state, Desk *d)
{
    for (auto _ : state) {
        // Closing is kept out of the figure, but it must happen each time: the tables are still
        // open from the iteration before, or from main's memory measurement.
        state.PauseTiming();
        consultation::closeConsultationTables(*d->dm);
        state.ResumeTiming();
        consultation::openConsultationTables(*d->dm);
    }
}

// The day is fixed in the code, not taken from the clock, so the figure does not depend on when
// the benchmark is run. The counter shows how many consultations that day held.
void todaysCountBench(benchmark::State &state, Desk *d)
{
    int n = 0;
    for (auto _ : state)
        n = consultation::consultationsOn(*d->dm, "ADMIN", DateTime{2026, 12, 20});
    state.counters["counted"] = n;
}

// The count today's count replaced: the log's rows of the operator and the day counted by the
// engine in the log's (Usuario, Data) index.
std::size_t countedInTheLog(TModuloDados &dm, const std::string &login, const DateTime &day)
{
    const Table &log = dm.TbEstatistica03;
    std::vector<ColumnDef> cols;
    for (const char *name : {"Usuario", "Data"}) {
        const Field &f = log.field(name);
        cols.push_back(ColumnDef{f.name(), f.kind(), f.width(), false});
    }
    return dm.CALDRIN().engine().countRowsWhere(log.tableName(), cols,
                                                {RowMatch{"Usuario", Value::text(login), false},
                                                 RowMatch{"Data", Value::dateTime(day), false}});
}

void logCountBench(benchmark::State &state, Desk *d)
{
    std::size_t n = 0;
    for (auto _ : state)
        n = countedInTheLog(*d->dm, "ADMIN", DateTime{2026, 12, 20});
    state.counters["counted"] = static_cast<double>(n);
}

// `countingTheLog`: the activation as it was, today's count asked of the log.
void activationBench(benchmark::State &state, Desk *d, bool countingTheLog)
{
    for (auto _ : state) {
        state.PauseTiming();
        consultation::closeConsultationTables(*d->dm);
        state.ResumeTiming();
        consultation::openConsultationTables(*d->dm);
        // The screen's activation also counts the operator's consultations of today.
        if (countingTheLog)
            benchmark::DoNotOptimize(countedInTheLog(*d->dm, "ADMIN", DateTime{2026, 12, 20}));
        else
            benchmark::DoNotOptimize(
                consultation::consultationsOn(*d->dm, "ADMIN", DateTime{2026, 12, 20}));
    }
}

// As the screen looks a document up: the client identified (located by its code) first.
std::uint64_t roundTrips(Desk *d)
{
    auto *server = dynamic_cast<PostgresEngine *>(&d->dm->CALDRIN().engine());
    return server ? server->roundTrips() : 0;
}

std::uint64_t statements(Desk *d)
{
    return d->dm->CALDRIN().engine().statements();
}

// Each party of one kind looked up once, as the screen looks a document up (the client
// identified first): statements and time per lookup.
void distinctBench(benchmark::State &state, Desk *d, int kind)
{
    const std::vector<std::string> &parties = kind == 0   ? d->withRecords
                                              : kind == 1 ? d->withoutRecords
                                                          : d->unregistered;
    consultation::openConsultationTables(*d->dm);
    Desk::Distinct &out = d->distinct[kind];
    out = {};
    if (parties.empty()) {
        // A desk whose every client has records has no registered party without any.
        state.SkipWithError("no party of this kind in the desk");
        return;
    }
    std::size_t next = 0;
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string &cpf = parties.at(next++ % parties.size());
        d->dm->TbCadCliente.locate("User", d->clientCode);
        const std::uint64_t before = statements(d);
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        const auto found = consultation::lookUpDocument(*d->dm, consultation::DocKind::CPF, cpf);
        state.PauseTiming();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
        const double ran = double(statements(d) - before);
        out.statements += ran;
        out.most = std::max(out.most, ran);
        for (Table *t : consultation::registriesInFilterOrder(*d->dm))
            out.shown += t->recordCount();
        state.ResumeTiming();
        if (found.registered != (kind != 2))
            state.SkipWithError("wrong lookup result");
    }
    const double n = double(next);
    if (n > 0) {
        out.statements /= n;
        out.shown /= n;
        out.ms = ms / n;
    }
}

// `newParty`: the letters of the party's records are not known yet, as on the first lookup of
// a document (the same party again finds them known).
void lookupBench(benchmark::State &state, Desk *d, consultation::DocKind kind,
                 const std::string &number, bool registered, bool newParty)
{
    consultation::openConsultationTables(*d->dm);
    int shown = 0;
    std::uint64_t trips = 0, lookups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Table *t : consultation::registriesInFilterOrder(*d->dm))
            t->setFiltered(false);
        d->dm->TbCadCliente.locate("User", d->clientCode);
        if (newParty)
            legal::NoticeBook::invalidate();
        const std::uint64_t before = roundTrips(d), ran = statements(d);
        state.ResumeTiming();
        const auto found = consultation::lookUpDocument(*d->dm, kind, number);
        state.PauseTiming();
        trips += roundTrips(d) - before;
        if (registered && kind == consultation::DocKind::CPF && !newParty)
            d->statementsAgain = double(statements(d) - ran);
        ++lookups;
        state.ResumeTiming();
        if (found.registered != registered)
            state.SkipWithError("wrong lookup result");
    }
    if (registered && kind == consultation::DocKind::CPF && lookups)
        (newParty ? d->tripsNew : d->tripsAgain) = double(trips) / double(lookups);
    for (Table *t : consultation::registriesInFilterOrder(*d->dm))
        shown += t->recordCount();
    state.counters["records_shown"] = shown;
    if (registered && kind == consultation::DocKind::CPF)
        d->shownCpf = shown;
}

void indexedQueryBench(benchmark::State &state, Desk *d)
{
    // Opening and preparing stay outside the loop. The CPF is the one used by
    // Lookup_RegisteredCpf, which makes the ratio of the two times meaningful.
    IndexedQueries q(*d);
    std::vector<std::string> cells;
    int rows = 0;
    for (auto _ : state)
        rows = q.run(d->registeredCpf, cells);
    state.counters["records_shown"] = rows;
}

// Each iteration closes tables that have just served a lookup, with the reopening and the lookup
// untimed. It also writes a closing record, so the database changes; registerDesk puts it last for
// that desk.
void closingBench(benchmark::State &state, Desk *d)
{
    for (auto _ : state) {
        state.PauseTiming();
        consultation::openConsultationTables(*d->dm);
        consultation::lookUpDocument(*d->dm, consultation::DocKind::CPF, d->registeredCpf);
        state.ResumeTiming();
        consultation::closeConsultationTables(*d->dm);
        consultation::recordClosing(*d->dm, "ADMIN", DateTime{2026, 12, 20}, 1);
    }
}

using bench::Recorder;

using bench::find;

// The order matters: main compares the activation of later sizes with that of the first.
std::vector<long long> sizes()
{
    return bench::sizesFrom("CALDRIN_BENCH_RECORDS", "1000000,10000000");
}

void registerDesk(Desk *d)
{
    using consultation::DocKind;
    const std::string n = d->size();
    auto ms = [](benchmark::internal::Benchmark *b, int iterations) {
        b->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    const std::string p = d->prefix();
    const char *const kinds[] = {"WithRecords", "WithoutRecords", "Unregistered"};
    for (int k = 0; k < 3; ++k)
        ms(benchmark::RegisterBenchmark((p + "Lookup_DistinctParties" + kinds[k] + n).c_str(),
                                        distinctBench, d, k),
           kDistinct);
    if (d->copiedFrom) {
        // The baselines are the embedded file's; on the server the screen's work only.
        ms(benchmark::RegisterBenchmark((p + "Activation" + n).c_str(), activationBench, d, false),
           kActivationRuns);
        ms(benchmark::RegisterBenchmark((p + "Baseline_ActivationCountingTheLog" + n).c_str(),
                                        activationBench, d, true),
           kActivationRuns);
        ms(benchmark::RegisterBenchmark((p + "Part_OpenSevenTableObjects" + n).c_str(),
                                        openTablesBench, d),
           kActivationRuns);
        ms(benchmark::RegisterBenchmark((p + "Part_TodaysCount" + n).c_str(), todaysCountBench, d),
           kActivationRuns);
        ms(benchmark::RegisterBenchmark((p + "Baseline_CountInTheLog" + n).c_str(), logCountBench,
                                        d),
           kActivationRuns);
        ms(benchmark::RegisterBenchmark((p + "Baseline_SevenQueriesOneTripEach" + n).c_str(),
                                        serverQueriesBench, d, false),
           200);
        ms(benchmark::RegisterBenchmark((p + "Baseline_SevenQueriesPipelined" + n).c_str(),
                                        serverQueriesBench, d, true),
           200);
        ms(benchmark::RegisterBenchmark((p + "Lookup_RegisteredCpf" + n).c_str(), lookupBench, d,
                                        DocKind::CPF, d->registeredCpf, true, false),
           100);
        ms(benchmark::RegisterBenchmark((p + "Lookup_RegisteredCpfNewParty" + n).c_str(),
                                        lookupBench, d, DocKind::CPF, d->registeredCpf, true, true),
           100);
        ms(benchmark::RegisterBenchmark((p + "Lookup_UnregisteredCpf" + n).c_str(), lookupBench, d,
                                        DocKind::CPF, d->unregisteredCpf, false, false),
           100);
        ms(benchmark::RegisterBenchmark((p + "Lookup_RegisteredCnpj" + n).c_str(), lookupBench, d,
                                        DocKind::CGC, d->registeredCnpj, true, false),
           100);
        ms(benchmark::RegisterBenchmark((p + "Lookup_UnregisteredCnpj" + n).c_str(), lookupBench, d,
                                        DocKind::CGC, d->unregisteredCnpj, false, false),
           100);
        ms(benchmark::RegisterBenchmark((p + "Closing" + n).c_str(), closingBench, d), 20);
        return;
    }
    ms(benchmark::RegisterBenchmark(("Baseline_BareScanSevenTables" + n).c_str(), bareScanBench, d),
       3);
    ms(benchmark::RegisterBenchmark(("Activation" + n).c_str(), activationBench, d, false),
       kActivationRuns);
    ms(benchmark::RegisterBenchmark(("Baseline_ActivationCountingTheLog" + n).c_str(),
                                    activationBench, d, true),
       kActivationRuns);
    ms(benchmark::RegisterBenchmark(("Part_OpenSevenTableObjects" + n).c_str(), openTablesBench, d),
       kActivationRuns);
    ms(benchmark::RegisterBenchmark(("Part_TodaysCount" + n).c_str(), todaysCountBench, d),
       kActivationRuns);
    ms(benchmark::RegisterBenchmark(("Baseline_CountInTheLog" + n).c_str(), logCountBench, d),
       kActivationRuns);
    ms(benchmark::RegisterBenchmark(("Baseline_IndexedQueries_RegisteredCpf" + n).c_str(),
                                    indexedQueryBench, d),
       200);
    ms(benchmark::RegisterBenchmark(("Lookup_RegisteredCpf" + n).c_str(), lookupBench, d,
                                    DocKind::CPF, d->registeredCpf, true, false),
       100);
    ms(benchmark::RegisterBenchmark(("Lookup_UnregisteredCpf" + n).c_str(), lookupBench, d,
                                    DocKind::CPF, d->unregisteredCpf, false, false),
       100);
    ms(benchmark::RegisterBenchmark(("Lookup_RegisteredCnpj" + n).c_str(), lookupBench, d,
                                    DocKind::CGC, d->registeredCnpj, true, false),
       100);
    ms(benchmark::RegisterBenchmark(("Lookup_UnregisteredCnpj" + n).c_str(), lookupBench, d,
                                    DocKind::CGC, d->unregisteredCnpj, false, false),
       100);
    ms(benchmark::RegisterBenchmark(("Closing" + n).c_str(), closingBench, d), 20);
}

} // namespace

int main(int argc, char **argv)
{
    try {
        if (const char *h = std::getenv("CALDRIN_BENCH_HOME")) {
            g_desks.push_back(prepareDesk(0, h, {}));
        } else {
            const auto sized = sizes();
            const auto logged = bench::sizesFrom("CALDRIN_BENCH_CONSULTATIONS", "0");
            for (std::size_t i = 0; i < sized.size(); ++i)
                g_desks.push_back(prepareDesk(sized[i], {},
                                              logged.size() == sized.size() && logged.size() > 1
                                                  ? std::to_string(logged[i])
                                                  : std::string()));
        }
        if (const char *server = std::getenv("CALDRIN_BENCH_PG"); server && *server) {
            const std::size_t local = g_desks.size();
            for (std::size_t i = 0; i < local; ++i)
                g_desks.push_back(serverDesk(*g_desks[i], server));
        }
        // The memory one activation adds, each desk's objects closed first.
        for (auto &d : g_desks) {
            consultation::closeConsultationTables(*d->dm);
            const double before = bench::residentMb();
            consultation::openConsultationTables(*d->dm);
            consultation::consultationsOn(*d->dm, "ADMIN", DateTime{2026, 12, 20});
            d->activationMb = bench::residentMb() - before;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    for (auto &d : g_desks)
        registerDesk(d.get());
    benchmark::Initialize(&argc, argv);
    Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);

    std::printf("\n");
    double firstActivation = 0, firstTables = 0, firstOld = 0;
    for (auto &d : g_desks) {
        if (d->copiedFrom)
            continue;
        const std::string n = d->size();
        auto at = [&](const char *name) { return find(rec.ms, name + n); };
        const double scan = at("Baseline_BareScanSevenTables"), open = at("Activation"),
                     bare = at("Baseline_IndexedQueries_RegisteredCpf"),
                     cpf = at("Lookup_RegisteredCpf"), noCpf = at("Lookup_UnregisteredCpf"),
                     cnpj = at("Lookup_RegisteredCnpj"), noCnpj = at("Lookup_UnregisteredCnpj"),
                     closing = at("Closing"), tables = at("Part_OpenSevenTableObjects"),
                     count = at("Part_TodaysCount"), inLog = at("Baseline_CountInTheLog"),
                     old = at("Baseline_ActivationCountingTheLog");
        std::printf("%lld restriction records, %lld rows in the seven tables, %s consultations "
                    "logged (home %s)\n",
                    d->records, d->rows, d->consultations.empty() ? "?" : d->consultations.c_str(),
                    d->home.c_str());
        std::printf("  bare scan of the seven tables: %9.1f ms\n", scan);
        std::printf("  activation:                    %9.3f ms   %6.1f MB resident added "
                    "(goal < 150 ms at 10 M, < 20 MB)\n",
                    open, d->activationMb);
        std::printf("    of which the seven table objects %.3f ms, today's count %.3f ms\n", tables,
                    count);
        std::printf("  baseline, today's count asked of the log: %.3f ms; the activation counting "
                    "that way %.3f ms\n",
                    inLog, old);
        std::printf("  activation / bare scan:        %9.4f      (goal <= 0.02)\n",
                    scan > 0 ? open / scan : 0.0);
        std::printf("  lookup, registered CPF:        %9.3f ms   (%s, %d records shown; goal "
                    "< 5 ms)\n",
                    cpf, d->registeredCpf.c_str(), d->shownCpf);
        std::printf("  lookup, unregistered CPF:      %9.3f ms\n", noCpf);
        std::printf("  lookup, registered CNPJ:       %9.3f ms   (%s)\n", cnpj,
                    d->registeredCnpj.c_str());
        std::printf("  lookup, unregistered CNPJ:     %9.3f ms\n", noCnpj);
        std::printf("  bare indexed queries, same rows as the registered CPF: %.3f ms\n", bare);
        std::printf("  lookup / bare indexed queries: %9.2f      (goal <= 3)\n",
                    bare > 0 ? cpf / bare : 0.0);
        std::printf("  closing (tables closed, closing record): %.3f ms\n", closing);
        if (firstActivation > 0) {
            std::printf("  activation / activation of the first size: %.2f (goal <= 1.2)\n",
                        open / firstActivation);
            std::printf("  the seven table objects / those of the first size: %.2f\n",
                        tables / firstTables);
            std::printf("  baseline: the activation counting the log / that of the first size: "
                        "%.2f\n",
                        old / firstOld);
        } else {
            firstActivation = open;
            firstTables = tables;
            firstOld = old;
        }
    }
    for (auto &d : g_desks) {
        if (!d->copiedFrom)
            continue;
        const std::string n = d->size();
        auto both = [&](const char *label, const char *name, const char *goal) {
            const double lite = find(rec.ms, name + n), pg = find(rec.ms, "PG_" + (name + n));
            std::printf(
                "  %-26s SQLite %9.3f ms  PostgreSQL %9.3f ms  PostgreSQL / SQLite %7.2f%s\n",
                label, lite, pg, lite > 0 ? pg / lite : 0.0, goal);
        };
        std::printf("\n%lld restriction records on PostgreSQL (%s) beside SQLite:\n", d->records,
                    d->db.c_str());
        both("activation", "Activation", "");
        both("  the seven table objects", "Part_OpenSevenTableObjects", "");
        both("  today's count", "Part_TodaysCount", "");
        both("baseline: count in the log", "Baseline_CountInTheLog", "");
        both("baseline: activation so", "Baseline_ActivationCountingTheLog", "");
        // Growth on the server, against the first size copied there.
        const Desk *first = nullptr;
        for (auto &e : g_desks)
            if (e->copiedFrom && !first)
                first = e.get();
        if (first != d.get()) {
            auto grown = [&](const char *name) {
                const double was = find(rec.ms, std::string("PG_") + name + first->size());
                return was > 0 ? find(rec.ms, std::string("PG_") + name + n) / was : 0.0;
            };
            std::printf("  PostgreSQL activation / that of the first size: %.2f (goal <= 1.2); "
                        "baseline, the activation counting the log: %.2f\n",
                        grown("Activation"), grown("Baseline_ActivationCountingTheLog"));
        }
        both("lookup, registered CPF", "Lookup_RegisteredCpf", "  (goal: PostgreSQL < 5 ms)");
        both("lookup, unregistered CPF", "Lookup_UnregisteredCpf", "");
        both("lookup, registered CNPJ", "Lookup_RegisteredCnpj", "");
        both("lookup, unregistered CNPJ", "Lookup_UnregisteredCnpj", "");
        both("closing", "Closing", "");
        std::printf("  activation adds %.1f MB resident on PostgreSQL, %.1f MB on SQLite\n",
                    d->activationMb, d->copiedFrom->activationMb);
        // The floor: the seven indexed queries by libpq, one round trip each as psql runs
        // them; a desk's LAN adds about 0.5 ms to every round trip.
        const double lookup = find(rec.ms, "PG_Lookup_RegisteredCpf" + n),
                     fresh = find(rec.ms, "PG_Lookup_RegisteredCpfNewParty" + n),
                     each = find(rec.ms, "PG_Baseline_SevenQueriesOneTripEach" + n),
                     piped = find(rec.ms, "PG_Baseline_SevenQueriesPipelined" + n);
        constexpr double lan = 0.5;
        std::printf("  registered CPF on the server: lookup %.3f ms in %.1f round trips (a new "
                    "party %.3f ms in %.1f); the seven queries by libpq %.3f ms one trip each, "
                    "%.3f ms pipelined\n",
                    lookup, d->tripsAgain, fresh, d->tripsNew, each, piped);
        std::printf("  lookup / the seven queries one trip each (the psql floor): %.2f (goal <= "
                    "1.5); / pipelined: %.2f\n",
                    each > 0 ? lookup / each : 0.0, piped > 0 ? lookup / piped : 0.0);
        std::printf("  with %.1f ms a round trip (a desk's LAN): lookup %.2f ms, a new party "
                    "%.2f ms; the seven queries %.2f ms one trip each, %.2f ms pipelined\n",
                    lan, lookup + lan * d->tripsAgain, fresh + lan * d->tripsNew, each + 7 * lan,
                    piped + lan);
    }
    std::printf("\nDistinct parties, each looked up once (%d of each kind), beside the registered "
                "CPF again: statements per lookup (mean / largest), mean time\n",
                kDistinct);
    for (auto &d : g_desks) {
        const char *engine = d->copiedFrom ? "PostgreSQL" : "SQLite";
        const char *const labels[] = {"with records in force", "registered, no records",
                                      "unregistered"};
        for (int k = 0; k < 3; ++k)
            std::printf("  %-10s %lld records, %-22s %6.1f / %3.0f statements  %7.3f ms  "
                        "(%.1f records shown)%s\n",
                        engine, d->records, labels[k], d->distinct[k].statements,
                        d->distinct[k].most, d->distinct[k].ms, d->distinct[k].shown,
                        k == 0 ? "  (goal <= 15 statements; PostgreSQL < 2 ms)" : "");
        std::printf("  %-10s %lld records, the same party again   %6.1f statements  %7.3f ms\n",
                    engine, d->records, d->statementsAgain,
                    find(rec.ms, std::string(d->prefix()) + "Lookup_RegisteredCpf" + d->size()));
    }
    for (auto &d : g_desks) {
        d->dm.reset();
        if (d->copiedFrom) {
            try {
                PostgresEngine::connect(d->serverAdmin)
                    ->execute("DROP DATABASE IF EXISTS \"" + d->serverDb + "\" WITH (FORCE)");
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
        if (!d->madeFolder.empty())
            std::filesystem::remove_all(d->madeFolder);
    }
    benchmark::Shutdown();
    return 0;
}
