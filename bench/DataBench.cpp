// Data-layer benchmark over a tbl_CSF of 1,000,000 rows (or CALDRIN_BENCH_ROWS): opening a
// table object, locate, filter, append+post and edit+post (each also without the audit trail,
// for the trail's cost); against a bare sqlite3_step loop
// reading the same rows into strings (the baseline) and a QSqlTableModel fetched to the last row
// (the peer). Prints the ratios and the memory per row at the end.
//
// CALDRIN_BENCH_PG names a PostgreSQL server (a libpq connection string whose database may make
// databases): the table is copied there (caldrin-admin copy) into a database of the run's own,
// the table-object benchmarks run again on the server, and the figures are printed beside
// SQLite's with their ratio. The database is dropped at the end.
#include "bench/BenchSupport.h"
#include "data/Database.h"
#include "data/Table.h"
#include "rules/AuditTrail.h"
#include "storage/Connect.h"
#include "storage/PostgresEngine.h"
#include "storage/PrivateFiles.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlTableModel>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace caldrin;

namespace {

// State that main, the setup functions and the benchmarks share through g. buildDatabase fills the
// paths, rows and lastCpf before anything is measured, copyToServer fills the server strings only
// when a server is named, and openTable creates the connections and tables on first use. Each
// connection is declared before its table, so the table, which is built on the connection, is
// destroyed first.
struct BenchData
{
    std::string home, db;
    // Rows written by buildDatabase. The append benchmarks add to the table without raising this
    // number, so checks and per-row figures that use it hold only for runs made before the
    // appends.
    int rows = 0;
    std::string lastCpf;
    std::size_t rawTextBytes = 0; // what the baseline read, as text
    // Set again on every pass of openTableObject, so it holds the figure of whichever run of that
    // benchmark came last.
    std::size_t tableMemory = 0;
    std::unique_ptr<Database> conn;
    std::unique_ptr<Table> table; // opened once for locate/filter/post
    // The same table on a server (CALDRIN_BENCH_PG).
    std::string serverAdmin, serverDb, serverConninfo;
    std::unique_ptr<Database> serverConn;
    std::unique_ptr<Table> serverTable;
};

BenchData g;

// Accepts SQLITE_DONE and SQLITE_ROW beside SQLITE_OK because it judges the results of
// sqlite3_step as well as those of open, prepare and exec.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Cuts an eleven-digit number into groups of 3, 3, 3 and 2 with leading zeros: 12345678901 gives
// 123.456.789-01, and 42 gives 000.000.000-42. The text is 14 characters long for any n below
// 10^11, and the modulo drops higher digits.
std::string cpfOf(std::uint64_t n)
{
    char buf[20];
    std::snprintf(buf, sizeof buf, "%03u.%03u.%03u-%02u", unsigned(n / 100000000 % 1000),
                  unsigned(n / 100000 % 1000), unsigned(n / 100 % 1000), unsigned(n % 100));
    return buf;
}

// One transaction of prepared inserts into a fresh database.
void buildDatabase(int rows)
{
    g.home = createTemporaryFolder("caldrin-bench-").string();
    std::filesystem::create_directories(g.home + "/BD");
    g.db = databasePath(g.home);
    createSqlite(g.db, schemaSql());

    sqlite3 *db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so this succeeds only on the file that createSqlite has
    // just made, with the schema already in it.
    check(sqlite3_open_v2(g.db.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    // One transaction spares a commit per row, and synchronous=OFF spares waiting for the disk. A
    // crash could damage the file, which costs nothing here because it is temporary and rebuilt on
    // each run.
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db,
          "begin");
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO tbl_CSF (Codigo_Cliente, CPF, CGC, DtCad, Usuario, "
                             "Data_Debito, Data_Inclusao, Alinea, Banco, Nome_Banco, Agencia, "
                             "Conta, Qtd, Descontinuar) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             -1, &st, nullptr),
          db, "prepare");
    // The fixed seed makes the same build produce the same rows on each run, so figures from
    // different runs can be compared.
    std::mt19937_64 rng(20261220);
    const char *alineas[] = {"11 - INSUFICIENCIA DE FUNDOS", "12 - SEM FUNDOS 2A APRESENTACAO",
                             "13 - CONTA ENCERRADA", "14 - PRATICA ESPURIA"};
    const char *bancos[] = {"BANCO DO BRASIL", "CAIXA ECONOMICA FEDERAL", "ITAU UNIBANCO",
                            "BRADESCO", "SANTANDER"};
    const char *users[] = {"ADMIN", "MARIA", "JOSE", "OPERADOR1"};
    for (int i = 0; i < rows; ++i) {
        const std::uint64_t n = rng() % 100000000000ull;
        const std::string cpf = cpfOf(n);
        // The locate and filter benchmarks search for the CPF of the last row inserted, so it is
        // kept here.
        if (i == rows - 1)
            g.lastCpf = cpf;
        char date[32], date2[32], agencia[8], conta[16];
        // The ranges give years 2000 to 2025, months 1 to 12 and days 1 to 28; stopping at 28
        // keeps the date valid in every month, February included.
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d 00:00:00", int(rng() % 26),
                      int(rng() % 12 + 1), int(rng() % 28 + 1));
        std::snprintf(date2, sizeof date2, "20%02d-%02d-%02d 00:00:00", int(rng() % 26),
                      int(rng() % 12 + 1), int(rng() % 28 + 1));
        std::snprintf(agencia, sizeof agencia, "%04d", int(rng() % 10000));
        std::snprintf(conta, sizeof conta, "%06d-%d", int(rng() % 1000000), int(rng() % 10));
        // One draw picks both the bank's code and its name, so the two columns agree: b = 2 stores
        // code 3 with ITAU UNIBANCO.
        const int b = int(rng() % 5);
        sqlite3_bind_int64(st, 1, i + 1);
        sqlite3_bind_text(st, 2, cpf.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, "", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, users[rng() % 4], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, date2, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 8, alineas[rng() % 4], -1, SQLITE_STATIC);
        // SQLITE_TRANSIENT makes SQLite copy the text during the call. That is essential here, as
        // the temporary string is gone before sqlite3_step runs. The SQLITE_STATIC bindings point
        // to string literals, which outlive the statement.
        sqlite3_bind_text(st, 9, std::to_string(b + 1).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 10, bancos[b], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 11, agencia, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 12, conta, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 13, int(rng() % 5 + 1));
        sqlite3_bind_int(st, 14, rng() % 10 == 0);
        check(sqlite3_step(st), db, "insert");
        // Readies the statement for the next row. A reset keeps the old bindings, so each of the
        // 14 parameters has to be bound again in every pass, or the previous row's value would be
        // inserted.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
    g.rows = rows;
}

// The baseline: every column of every row read with sqlite3_step into strings that are kept.
std::size_t baselineRead(std::vector<std::string> &cells)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(g.db.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT * FROM tbl_CSF", -1, &st, nullptr), db, "prepare");
    const int n = sqlite3_column_count(st);
    // Reserving rows times columns up front keeps the vector from reallocating and moving strings
    // while the baseline is being timed.
    cells.reserve(static_cast<std::size_t>(g.rows) * n);
    std::size_t bytes = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            // Asked for after sqlite3_column_text, because that call converts integer columns to
            // text and the length must be that of the converted text. A NULL column gives a null
            // pointer and length 0, stored as an empty string.
            const int len = sqlite3_column_bytes(st, i);
            cells.emplace_back(t ? t : "", static_cast<std::size_t>(len));
            bytes += static_cast<std::size_t>(len);
        }
    }
    // The loop ends on any result other than a row; this tells the normal SQLITE_DONE from a read
    // error, which would otherwise pass as a shorter table.
    check(rc, db, "step");
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return bytes;
}

void BM_Baseline_SqliteStepIntoStrings(benchmark::State &state)
{
    for (auto _ : state) {
        // Declared inside the loop, so freeing the strings counts in the time, just as destroying
        // the Table does in openTableObject.
        std::vector<std::string> cells;
        g.rawTextBytes = baselineRead(cells);
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["rows"] = g.rows;
}

std::unique_ptr<Database> connect(bool server)
{
    return server ? openServer(g.serverConninfo) : openSqlite(g.db);
}

void openTableObject(benchmark::State &state, bool server)
{
    // Connecting happens before the loop and is not timed; each pass measures building, opening
    // and destroying a new Table on the same connection.
    auto conn = connect(server);
    for (auto _ : state) {
        Table t(*conn, "TbCadCSF", "tbl_CSF");
        t.open();
        benchmark::DoNotOptimize(t.recordCount());
        g.tableMemory = t.memoryUsage();
    }
    state.counters["rows"] = g.rows;
}

void BM_Peer_QSqlTableModelFetchAll(benchmark::State &state)
{
    {
        // The inner block destroys the connection handle, and each pass its model, before
        // removeDatabase is called below. Qt requires that no handle or query still uses a
        // connection when it is removed.
        QSqlDatabase qdb = QSqlDatabase::addDatabase("QSQLITE", "peer");
        qdb.setDatabaseName(QString::fromStdString(g.db));
        if (!qdb.open()) {
            state.SkipWithError(qdb.lastError().text().toStdString().c_str());
            return;
        }
        for (auto _ : state) {
            QSqlTableModel model(nullptr, qdb);
            model.setTable("tbl_CSF");
            model.select();
            // The model loads its rows in batches and select brings only the first, so it is
            // driven to the end to match the work of reading the whole table.
            while (model.canFetchMore())
                model.fetchMore();
            benchmark::DoNotOptimize(model.rowCount());
            // Compares with the number of rows built, so this benchmark has to run before the
            // append benchmarks enlarge the table. It does by default, since BENCHMARK registers
            // it before main registers the others.
            if (model.rowCount() != g.rows)
                state.SkipWithError("peer did not fetch every row");
        }
        qdb.close();
    }
    QSqlDatabase::removeDatabase("peer");
}

// Opens the connection and table on the first call for each engine and returns the same object
// afterwards. Google Benchmark may call a benchmark function several times while it settles the
// iteration count, and this keeps those calls from reopening the table. Cursor position, filter
// and appended rows therefore carry over from one benchmark to the next.
Table &openTable(bool server)
{
    auto &conn = server ? g.serverConn : g.conn;
    auto &table = server ? g.serverTable : g.table;
    if (!table) {
        conn = connect(server);
        table = std::make_unique<Table>(*conn, "TbCadCSF", "tbl_CSF");
        table->open();
    }
    return *table;
}

void locateExact(benchmark::State &state, bool server)
{
    Table &t = openTable(server);
    for (auto _ : state) {
        // Puts the cursor back on the first row, so that each search starts from the same place
        // and not from the row found in the previous pass.
        t.first();
        if (!t.locate("CPF", g.lastCpf))
            state.SkipWithError("not found");
    }
}

void locatePartial(benchmark::State &state, bool server)
{
    Table &t = openTable(server);
    // Eleven characters take in the three groups of three digits and leave out the hyphen and the
    // last two: 123.456.789-01 is searched as 123.456.789.
    const std::string prefix = g.lastCpf.substr(0, 11);
    for (auto _ : state) {
        t.first();
        if (!t.locate("CPF", prefix, true))
            state.SkipWithError("not found");
    }
}

void filterOverAllRows(benchmark::State &state, bool server)
{
    Table &t = openTable(server);
    t.setFiltered(true);
    // The two texts differ only in the capital letter of Descontinuar, so each pass changes the
    // filter text while still expecting the same rows.
    bool flip = false;
    for (auto _ : state) {
        // Alternate two texts: setting the same text again does nothing.
        t.setFilter(flip ? "CPF='" + g.lastCpf + "'and Descontinuar='False'"
                         : "CPF='" + g.lastCpf + "'and descontinuar='False'");
        flip = !flip;
        if (t.recordCount() < 1)
            state.SkipWithError("filter lost the row");
    }
    // The table is shared with the benchmarks that follow, which would otherwise see only the
    // filtered rows.
    t.setFiltered(false);
}

/// Without the audit trail: the same connection and table object with the trail's hook taken
/// off for the benchmark's length, so that only the trail differs.
class WithoutTrail
{
public:
    // With trail true, m_db is null and the object does nothing, so callers can create it in
    // either case. It takes the connection from g, so openTable has to be called first: until then
    // the pointer there is null and no hook would be removed.
    WithoutTrail(bool server, bool trail)
        : m_db(trail ? nullptr : (server ? g.serverConn : g.conn).get())
    {
        if (m_db)
            m_db->removeChangeHook(audit::hookName);
    }
    // Puts the trail back when the benchmark function returns, since later benchmarks use the same
    // connection and some of them measure the trail's cost.
    ~WithoutTrail()
    {
        if (m_db)
            audit::keepTrail(*m_db);
    }

private:
    Database *m_db;
};

void appendPostWith(benchmark::State &state, bool server, bool trail)
{
    Table &t = openTable(server);
    const WithoutTrail off(server, trail);
    // Every row read before timing: the first append reads the rest of the table.
    t.last();
    for (auto _ : state) {
        t.append();
        t.setText("CPF", "999.999.999-99");
        t.setText("Usuario", "BENCH");
        t.setText("Data_Debito", "20/12/26");
        t.setText("Qtd", "1");
        t.post();
    }
}

void editPostWith(benchmark::State &state, bool server, bool trail)
{
    Table &t = openTable(server);
    const WithoutTrail off(server, trail);
    t.first();
    int i = 0;
    for (auto _ : state) {
        t.edit();
        // The counter gives each post within a run a text different from the one before, so every
        // edit really changes the row.
        t.setText("Alinea", "ALINEA " + std::to_string(i++));
        t.post();
    }
}

void appendPost(benchmark::State &state, bool server)
{
    appendPostWith(state, server, true);
}
void appendPostNoAudit(benchmark::State &state, bool server)
{
    appendPostWith(state, server, false);
}
void editPost(benchmark::State &state, bool server)
{
    editPostWith(state, server, true);
}
void editPostNoAudit(benchmark::State &state, bool server)
{
    editPostWith(state, server, false);
}

// Keeps each benchmark's mean real time (ns) for the closing ratios.
class Recorder : public benchmark::ConsoleReporter
{
public:
    Recorder() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto &r : runs) {
            // Skips the aggregate rows that Google Benchmark adds when repetitions are requested.
            // If a name is reported several times, the last figure stays.
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                ns[r.benchmark_name()] =
                    r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
        }
    }
};

using bench::find;

// The table-object benchmarks, each on the embedded file and, when a server is named, there.
const struct
{
    // Registered with the prefix BM_ or PG_. main builds the same names to look up the results,
    // with AppendPost, EditPost and the NoAudit ending written out there, so a renamed entry must
    // be changed in both places.
    const char *name;
    void (*run)(benchmark::State &, bool);
    int iterations; // 0: as many as Google Benchmark chooses
} kOnBoth[] = {
    {"OpenTableObject", openTableObject, 5},
    {"LocateExact", locateExact, 0},
    {"LocatePartial", locatePartial, 0},
    {"FilterOverAllRows", filterOverAllRows, 0},
    {"AppendPost", appendPost, 0},
    {"EditPost", editPost, 0},
    {"AppendPostNoAudit", appendPostNoAudit, 0},
    {"EditPostNoAudit", editPostNoAudit, 0},
};

// Registration follows the order of kOnBoth, which is also the default running order: the opening,
// locating and filtering benchmarks come before those that append and edit rows.
void registerOn(bool server)
{
    for (const auto &b : kOnBoth) {
        auto *r = benchmark::RegisterBenchmark(
            ((server ? "PG_" : "BM_") + std::string(b.name)).c_str(),
            [run = b.run, server](benchmark::State &st) { run(st, server); });
        r->Unit(benchmark::kMillisecond);
        if (b.iterations)
            r->Iterations(b.iterations);
    }
}

// Has to run after buildDatabase, whose files it copies, and before the benchmarks, so that both
// engines start from the same rows.
void copyToServer(const char *admin)
{
    g.serverAdmin = admin;
    // The random suffix keeps runs that share a server from colliding on the database name.
    g.serverDb = "caldrin_bench_data_" + std::to_string(std::random_device{}());
    PostgresEngine::connect(g.serverAdmin)
        ->execute("CREATE DATABASE \"" + g.serverDb + "\" TEMPLATE template0");
    // libpq lets a later keyword override an earlier one, so this dbname wins over one in the
    // administrator's string. That string must be in the keyword=value form for the addition to
    // work.
    g.serverConninfo = g.serverAdmin + " dbname=" + g.serverDb;
    const std::string command = std::string(CALDRIN_ADMIN_EXE) + " copy --home " + g.home +
                                " --to '" + g.serverConninfo + "' > /dev/null";
    std::fprintf(stderr, "%s\n", command.c_str());
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("copy to the server failed");
    // Gives the query planner statistics on the freshly loaded rows, so that the timings don't
    // depend on when the server would gather them by itself.
    PostgresEngine::connect(g.serverConninfo)->execute("ANALYZE");
}

} // namespace

BENCHMARK(BM_Baseline_SqliteStepIntoStrings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Peer_QSqlTableModelFetchAll)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Qt's SQL classes need an application object to load their drivers, which the peer benchmark
    // relies on.
    QCoreApplication app(argc, argv);
    const char *env = std::getenv("CALDRIN_BENCH_ROWS");
    const int rows = env ? std::atoi(env) : 1000000;
    std::fprintf(stderr, "building tbl_CSF with %d rows...\n", rows);
    buildDatabase(rows);
    const char *server = std::getenv("CALDRIN_BENCH_PG");
    try {
        if (server && *server)
            copyToServer(server);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    registerOn(false);
    if (!g.serverConninfo.empty())
        registerOn(true);

    benchmark::Initialize(&argc, argv);
    Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);

    // A --benchmark_filter on the command line can leave a benchmark out, so each ratio below is
    // printed only if both of its figures are above zero.
    const double base = find(rec.ns, "BM_Baseline");
    const double open = find(rec.ns, "BM_OpenTableObject");
    const double peer = find(rec.ns, "BM_Peer");
    std::printf("\nrows: %d\n", g.rows);
    if (base > 0 && open > 0)
        std::printf("open / baseline: %.2f (goal <= 1.5)\n", open / base);
    if (peer > 0 && open > 0)
        std::printf("open / peer:     %.2f (goal < 1)\n", open / peer);
    // For example, 300,000,000 bytes of table memory and 200,000,000 bytes of text over 1,000,000
    // rows print as 300.0, 200.0 and 1.50x.
    if (g.rows > 0 && g.rawTextBytes > 0 && g.tableMemory > 0) {
        const double perRow = double(g.tableMemory) / g.rows;
        const double textPerRow = double(g.rawTextBytes) / g.rows;
        std::printf("memory per row:  %.1f bytes, raw text %.1f bytes per row: %.2fx (goal <= 2)\n",
                    perRow, textPerRow, perRow / textPerRow);
    }
    // The audit trail's cost: the same posts with and without it, on each engine.
    for (const char *engine : {"BM_", "PG_"}) {
        for (const char *op : {"AppendPost", "EditPost"}) {
            const double with = find(rec.ns, std::string(engine) + op);
            const double without = find(rec.ns, std::string(engine) + op + "NoAudit");
            if (with > 0 && without > 0)
                std::printf("%s audit trail on %s: %.3f ms with, %.3f ms without: %.2fx (goal "
                            "< 1.5)\n",
                            engine[0] == 'B' ? "SQLite" : "PostgreSQL", op, with / 1e6,
                            without / 1e6, with / without);
        }
    }
    if (!g.serverConninfo.empty()) {
        std::printf("\nPostgreSQL (%s) beside SQLite, ms per operation:\n",
                    describeConnection(g.serverConninfo).c_str());
        for (const auto &b : kOnBoth) {
            const double lite = find(rec.ns, std::string("BM_") + b.name) / 1e6;
            const double pg = find(rec.ns, std::string("PG_") + b.name) / 1e6;
            std::printf("  %-18s SQLite %10.3f  PostgreSQL %10.3f  PostgreSQL / SQLite %7.2f%s\n",
                        b.name, lite, pg, lite > 0 ? pg / lite : 0.0,
                        std::string(b.name) == "AppendPost" ? "  (goal: PostgreSQL < 2 ms)" : "");
        }
    }
    // Tables go before the connections they were built on, and both go before the server database
    // is dropped and the folder removed.
    g.table.reset();
    g.conn.reset();
    g.serverTable.reset();
    g.serverConn.reset();
    if (!g.serverDb.empty()) {
        try {
            // Sent over the administrator's connection, because PostgreSQL refuses to drop the
            // database a session is connected to. FORCE ends other sessions still open on it.
            PostgresEngine::connect(g.serverAdmin)
                ->execute("DROP DATABASE IF EXISTS \"" + g.serverDb + "\" WITH (FORCE)");
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, so leftover files can't
    // turn a finished run into a failure.
    std::filesystem::remove_all(g.home, ec);
    benchmark::Shutdown();
    return 0;
}
