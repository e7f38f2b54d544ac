// Statistics chart and export over logs of several lengths in one run: tbl_Estatisticas03 with
// 100,000, 1,000,000 and 10,000,000 rows (CALDRIN_BENCH_STATISTICS lists the sizes), 548 a day
// up to 30/12/2026, so that a month holds the same rows at every size and only the log grows.
// With CALDRIN_BENCH_PG (a libpq connection string whose user may make databases) each log is
// also loaded into a server database of the run's own, dropped at the end.
//
// For each size and engine, through the data module's TbEstatistica03 as the by-client screen
// uses it: the chart's counts (summarize) and the whole chart drawn into a picture, for a
// filtered month and for the unfiltered log; the export of a quarter (about 50,000 rows) to
// CSV. Baselines in the same run: the bare grouped queries of the same rows (per day and the
// ten largest clients) and a bare query of the quarter's rows written as text to a file, both
// on the same engine. The resident memory each adds at its peak is printed beside it.
#include "bench/BenchSupport.h"
#include "data/Database.h"
#include "data/RowMatch.h"
#include "data/Table.h"
#include "data/UntModuloDados.h"
#include "data/Value.h"
#include "statistics/StatisticsChart.h"
#include "statistics/StatisticsScreen.h"
#include "statistics/UntEstatisticas.h"
#include "storage/Connect.h"
#include "storage/PostgresEngine.h"
#include "storage/PrivateFiles.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace caldrin;

namespace {

constexpr int kRowsPerDay = 548;
const char *const monthFilter = "Data>='01/11/26'and Data<='30/11/26'";
const char *const heldFilter = "Usuario<>''";
const char *const quarterFilter = "Data>='01/10/26'and Data<='30/12/26'";
const char *const monthFrom = "2026-11-01 00:00:00", *const monthTo = "2026-11-30 00:00:00";
const char *const quarterFrom = "2026-10-01 00:00:00", *const quarterTo = "2026-12-30 00:00:00";

// The bare queries, the same text on both engines (quoted names, two bound dates, or none
// over the whole log).
const std::string kPeriod = " WHERE \"Data\" >= $1 AND \"Data\" <= $2";
const std::string kPerDay = "SELECT \"Data\", count(*) FROM \"tbl_Estatisticas03\"%s GROUP BY 1 "
                            "ORDER BY 1";
const std::string kTopClients = "SELECT \"Empresa\", count(*) FROM \"tbl_Estatisticas03\"%s "
                                "GROUP BY 1 ORDER BY 2 DESC, 1 LIMIT 10";

std::string withWhere(const std::string &sql, bool whole)
{
    std::string out = sql;
    out.replace(out.find("%s"), 2, whole ? "" : kPeriod);
    return out;
}
const std::string kQuarterRows =
    "SELECT \"Empresa\", \"Data\", \"H_In\", \"H_Fim\", \"Duracao\", \"Usuario\" FROM "
    "\"tbl_Estatisticas03\" WHERE \"Data\" >= $1 AND \"Data\" <= $2 ORDER BY \"ID\"";

std::string forSqlite(std::string sql)
{
    for (auto p = sql.find('$'); p != std::string::npos; p = sql.find('$'))
        sql[p] = '?';
    return sql;
}

/// One log: its database on one engine, the data module over it, and what each bare query
/// runs on the same engine.
struct Log
{
    long long rows = 0;
    bool server = false;
    std::string home, db, conninfo, serverDb, admin;
    std::unique_ptr<TModuloDados> module;
    int exported = 0;
    double chartMb = 0, exportMb = 0;
    std::string name() const { return std::string(server ? "PG_" : "") + std::to_string(rows); }
};

std::vector<std::unique_ptr<Log>> g_logs;
std::string g_folder;

// Accepts the three result codes that mean success, so one helper serves open, exec, prepare and
// step; anything else throws with the connection's message.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

/// Row i of a log of `rows`: the same rows for every engine.
class RowMaker
{
public:
    explicit RowMaker(long long rows) : m_rows(rows) {}
    std::vector<std::string> next()
    {
        const long long days = (m_rows + kRowsPerDay - 1) / kRowsPerDay;
        const QDate d = QDate(2026, 12, 30).addDays(-(days - 1) + m_i / kRowsPerDay);
        ++m_i;
        const int client = int(m_rng() % 300);
        const int h = int(8 + m_rng() % 10), m = int(m_rng() % 60), len = int(m_rng() % 300);
        char in[32], out[32], dur[32];
        std::snprintf(in, sizeof in, "1899-12-30 %02d:%02d:00", h, m);
        std::snprintf(out, sizeof out, "1899-12-30 %02d:%02d:%02d", h + (m + len / 60) / 60,
                      (m + len / 60) % 60, len % 60);
        std::snprintf(dur, sizeof dur, "1899-12-30 00:%02d:%02d", len / 60, len % 60);
        static const char *users[] = {"ADMIN", "MARIA", "JOSE", "OPERADOR1", "ANA", "PAULO"};
        return {d.toString("yyyy-MM-dd 00:00:00").toStdString(),
                std::to_string(100000 + client),
                "CLIENTE " + std::to_string(client) + " COMÉRCIO LTDA",
                users[m_rng() % 6],
                in,
                out,
                dur};
    }

private:
    long long m_rows, m_i = 0;
    std::mt19937_64 m_rng{20261220};
};

std::unique_ptr<Log> sqliteLog(long long rows)
{
    auto g = std::make_unique<Log>();
    g->rows = rows;
    g->home = g_folder + "/log-" + std::to_string(rows);
    std::filesystem::create_directories(g->home + "/BD");
    g->db = databasePath(g->home);
    createSqlite(g->db, schemaSql());
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(g->db.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db,
          "begin");
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO tbl_Estatisticas03 (Data, Codigo, Empresa, Usuario, "
                             "H_In, H_Fim, Duracao) VALUES (?,?,?,?,?,?,?)",
                             -1, &st, nullptr),
          db, "prepare");
    RowMaker maker(rows);
    for (long long i = 0; i < rows; ++i) {
        const auto row = maker.next();
        for (int c = 0; c < 7; ++c)
            sqlite3_bind_text(st, c + 1, row[std::size_t(c)].c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
    g->module = std::make_unique<TModuloDados>(openSqlite(g->db));
    return g;
}

std::unique_ptr<Log> serverLog(long long rows, const std::string &admin)
{
    auto g = std::make_unique<Log>();
    g->rows = rows;
    g->server = true;
    g->admin = admin;
    g->serverDb = "caldrin_bench_estat_" + std::to_string(rows) + "_" +
                  std::to_string(std::random_device{}());
    PostgresEngine::connect(admin)->execute("CREATE DATABASE \"" + g->serverDb +
                                            "\" TEMPLATE template0");
    g->conninfo = admin + " dbname=" + g->serverDb;
    createOnServer(g->conninfo, schemaSql());
    auto pg = PostgresEngine::connect(g->conninfo);
    const std::vector<std::string> names{"Data", "Codigo", "Empresa", "Usuario",
                                         "H_In", "H_Fim",  "Duracao"};
    std::vector<ColumnDef> cols;
    for (const ColumnDef &c : pg->columns("tbl_Estatisticas03"))
        for (const auto &n : names)
            if (c.name == n)
                cols.push_back(c);
    // In the order of `names`.
    std::sort(cols.begin(), cols.end(), [&](const ColumnDef &a, const ColumnDef &b) {
        return std::find(names.begin(), names.end(), a.name) <
               std::find(names.begin(), names.end(), b.name);
    });
    RowMaker maker(rows);
    pg->transaction([&] {
        pg->copyIn("tbl_Estatisticas03", cols, [&](const PostgresEngine::RowPush &push) {
            std::vector<Value> values(7);
            for (long long i = 0; i < rows; ++i) {
                const auto row = maker.next();
                for (std::size_t c = 0; c < 7; ++c)
                    values[c] = cols[c].kind == FieldKind::DateTime
                                    ? Value::dateTime(*DateTime::fromIso(row[c]))
                                    : Value::text(row[c]);
                push(values);
            }
        });
    });
    pg->execute("VACUUM ANALYZE \"tbl_Estatisticas03\"");
    g->db = describeConnection(g->conninfo);
    g->module = std::make_unique<TModuloDados>(openServer(g->conninfo));
    return g;
}

/// The peak resident memory since the last reset, in MB; reset() starts a new peak from now.
struct Peak
{
    double before = bench::residentMb();
    Peak() { reset(); }
    static void reset() { std::ofstream("/proc/self/clear_refs") << "5"; }
    double addedMb() const
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stod(line.substr(6)) / 1024.0 - before;
        return 0;
    }
};

// Closed, given the filter and opened again, as a statistics screen's activation does.
Table &filteredTable(Log &g, const char *filter)
{
    Table &t = g.module->TbEstatistica03;
    t.close();
    t.setFilter(filter ? filter : "");
    t.setFiltered(filter != nullptr);
    t.open();
    return t;
}

void summaryBench(benchmark::State &state, Log *g, const char *filter)
{
    Table &t = filteredTable(*g, filter);
    int rows = 0;
    for (auto _ : state)
        rows = statistics::summarize(t, statistics::byClient, 2026).rows;
    state.counters["rows"] = rows;
}

void chartBench(benchmark::State &state, Log *g, const char *filter)
{
    Table &t = filteredTable(*g, filter);
    Peak peak;
    statistics::StatisticsChart chart(t, statistics::byClient, nullptr);
    chart.resize(1200, 500);
    for (auto _ : state) {
        chart.redraw();
        QImage picture = chart.picture();
        benchmark::DoNotOptimize(picture.bits());
    }
    if (filter == monthFilter)
        g->chartMb = peak.addedMb();
    state.counters["rows"] = double(chart.summary().rows);
}

void exportBench(benchmark::State &state, Log *g)
{
    Table &t = filteredTable(*g, quarterFilter);
    Peak peak;
    for (auto _ : state) {
        QFile f(QString::fromStdString(g_folder + "/export.csv"));
        if (!f.open(QIODevice::WriteOnly) ||
            (g->exported = int(statistics::writeCsv(t, statistics::byClient, f))) < 0)
            state.SkipWithError("export failed");
    }
    g->exportMb = peak.addedMb();
    state.counters["rows"] = double(g->exported);
}

// ---- the bare queries on each engine ----

/// Runs `sql` with the two dates bound and hands every row's texts to `row`.
class Bare
{
public:
    explicit Bare(const Log &g) : m_server(g.server)
    {
        if (m_server) {
            m_pg = PQconnectdb(g.conninfo.c_str());
            if (PQstatus(m_pg) != CONNECTION_OK)
                throw std::runtime_error(PQerrorMessage(m_pg));
        } else {
            check(sqlite3_open_v2(g.db.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr), m_db,
                  "open");
        }
    }
    ~Bare()
    {
        for (auto &[sql, st] : m_statements)
            sqlite3_finalize(st);
        if (m_db)
            sqlite3_close_v2(m_db);
        if (m_pg)
            PQfinish(m_pg);
    }
    /// `from` null: no dates bound.
    void run(const std::string &sql, const char *from, const char *to,
             const std::function<void(int n, const char *const *cells)> &row)
    {
        std::vector<const char *> cells;
        if (m_server) {
            const char *params[] = {from, to};
            PGresult *r =
                PQexecParams(m_pg, sql.c_str(), from ? 2 : 0, nullptr, params, nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                throw std::runtime_error(PQresultErrorMessage(r));
            const int n = PQnfields(r);
            cells.resize(std::size_t(n));
            for (int i = 0; i < PQntuples(r); ++i) {
                for (int c = 0; c < n; ++c)
                    cells[std::size_t(c)] = PQgetvalue(r, i, c);
                row(n, cells.data());
            }
            PQclear(r);
            return;
        }
        sqlite3_stmt *&st = m_statements[sql];
        if (!st)
            check(sqlite3_prepare_v2(m_db, forSqlite(sql).c_str(), -1, &st, nullptr), m_db,
                  "prepare");
        if (from) {
            sqlite3_bind_text(st, 1, from, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, to, -1, SQLITE_STATIC);
        }
        const int n = sqlite3_column_count(st);
        cells.resize(std::size_t(n));
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                const auto *s = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                cells[std::size_t(c)] = s ? s : "";
            }
            row(n, cells.data());
        }
        sqlite3_reset(st);
    }

private:
    bool m_server;
    sqlite3 *m_db = nullptr;
    PGconn *m_pg = nullptr;
    std::map<std::string, sqlite3_stmt *> m_statements;
};

void bareGroupBench(benchmark::State &state, Log *g, bool whole)
{
    Bare bare(*g);
    const char *from = whole ? nullptr : monthFrom;
    const std::string perDay = withWhere(kPerDay, whole), top = withWhere(kTopClients, whole);
    long long rows = 0;
    for (auto _ : state) {
        rows = 0;
        bare.run(perDay, from, monthTo,
                 [&](int, const char *const *cells) { rows += std::atoll(cells[1]); });
        bare.run(top, from, monthTo,
                 [&](int, const char *const *cells) { benchmark::DoNotOptimize(cells[0]); });
    }
    state.counters["rows"] = double(rows);
}

void bareTextBench(benchmark::State &state, Log *g)
{
    Bare bare(*g);
    const std::string path = g_folder + "/baseline.txt";
    for (auto _ : state) {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        bare.run(kQuarterRows, quarterFrom, quarterTo, [&](int n, const char *const *cells) {
            for (int c = 0; c < n; ++c) {
                std::fputs(cells[c], f);
                std::fputc(c == n - 1 ? '\n' : ';', f);
            }
        });
        std::fclose(f);
    }
}

// The screens as the main window opens them: the by-operator screen, the by-client screen
// over it with its chart of the whole log, then both closed. The shell calls the activation;
// the benchmark calls it directly.
class ByOperator : public statistics::TFrmEstatisticas
{
public:
    using TFrmEstatisticas::FormActivate;
};
class ByClient : public statistics::TFrmEstatisticasCliente
{
public:
    using TFrmEstatisticasCliente::FormActivate;
};

/// Resident memory before opening the screens, after closing them, and while the chart was
/// open, in MB.
struct ScreensMemory
{
    double before = 0, open = 0, after = 0;
};

ScreensMemory screensMemory(Log &g, const char *filter)
{
    setModuloDados(g.module.get());
    Table &log = g.module->TbEstatistica03;
    log.close();
    log.setFilter(filter ? filter : "");
    log.setFiltered(filter != nullptr);
    ScreensMemory m;
    m.before = bench::residentMb();
    {
        auto *op = new ByOperator;
        op->FormActivate();
        auto *client = new ByClient;
        client->FormActivate();
        client->BdGraficoClick();
        QApplication::processEvents();
        m.open = bench::residentMb();
        client->close();
        op->close();
        delete client;
        delete op;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    m.after = bench::residentMb();
    setModuloDados(nullptr);
    return m;
}

void registerLog(Log *g)
{
    const std::string n = "/" + g->name();
    auto ms = [](benchmark::internal::Benchmark *b, int iterations) {
        b->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    ms(benchmark::RegisterBenchmark(("Baseline_GroupByMonth" + n).c_str(), bareGroupBench, g,
                                    false),
       10);
    ms(benchmark::RegisterBenchmark(("SummaryOfMonth" + n).c_str(), summaryBench, g, monthFilter),
       10);
    ms(benchmark::RegisterBenchmark(("ChartOfMonth" + n).c_str(), chartBench, g, monthFilter), 10);
    ms(benchmark::RegisterBenchmark(("Baseline_GroupByWholeLog" + n).c_str(), bareGroupBench, g,
                                    true),
       3);
    ms(benchmark::RegisterBenchmark(("SummaryOfWholeLog" + n).c_str(), summaryBench, g, nullptr),
       3);
    ms(benchmark::RegisterBenchmark(("ChartOfWholeLog" + n).c_str(), chartBench, g, nullptr), 3);
    ms(benchmark::RegisterBenchmark(("Baseline_QuarterToText" + n).c_str(), bareTextBench, g), 5);
    ms(benchmark::RegisterBenchmark(("ExportQuarter" + n).c_str(), exportBench, g), 5);
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_folder = createTemporaryFolder("caldrin-bench-").string();
    const char *server = std::getenv("CALDRIN_BENCH_PG");
    try {
        for (long long rows :
             bench::sizesFrom("CALDRIN_BENCH_STATISTICS", "100000,1000000,10000000")) {
            std::fprintf(stderr, "building tbl_Estatisticas03 with %lld rows...\n", rows);
            g_logs.push_back(sqliteLog(rows));
            if (server && *server) {
                std::fprintf(stderr, "loading it into the server...\n");
                g_logs.push_back(serverLog(rows, server));
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The memory the statistics screens keep once closed, before anything else runs on the
    // log; twice, as the first opening also fills the toolkit's own caches.
    // Then with a filter only the rows held can evaluate (<>): every row is read into the
    // table object, as every chart was before the engine counted them.
    std::map<Log *, std::vector<ScreensMemory>> screens;
    for (auto &g : g_logs)
        for (const char *filter : {(const char *)nullptr, (const char *)nullptr, heldFilter})
            screens[g.get()].push_back(screensMemory(*g, filter));
    for (auto &g : g_logs)
        registerLog(g.get());
    benchmark::Initialize(&argc, argv);
    bench::Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);

    for (const bool onServer : {false, true}) {
        double firstMonth = 0, firstRows = 0;
        for (auto &g : g_logs) {
            if (g->server != onServer)
                continue;
            const std::string n = "/" + g->name();
            auto at = [&](const char *name) { return bench::find(rec.ms, name + n); };
            const double base = at("Baseline_GroupByMonth"), sum = at("SummaryOfMonth"),
                         chart = at("ChartOfMonth"), wholeBase = at("Baseline_GroupByWholeLog"),
                         wholeSum = at("SummaryOfWholeLog"), wholeChart = at("ChartOfWholeLog"),
                         text = at("Baseline_QuarterToText"), exp = at("ExportQuarter");
            std::printf("\n%s, tbl_Estatisticas03 of %lld rows (%s)\n",
                        onServer ? "PostgreSQL" : "SQLite", g->rows, g->db.c_str());
            std::printf("  month: bare GROUP BY %.2f ms; chart's counts %.2f ms (%.2f x, goal "
                        "<= 2); whole chart drawn %.2f ms; peak memory added %.1f MB\n",
                        base, sum, base > 0 ? sum / base : 0.0, chart, g->chartMb);
            std::printf("  whole log: bare GROUP BY %.1f ms; chart's counts %.1f ms (%.2f x); "
                        "whole chart drawn %.1f ms\n",
                        wholeBase, wholeSum, wholeBase > 0 ? wholeSum / wholeBase : 0.0,
                        wholeChart);
            std::printf("  export of %d rows: bare query to text %.1f ms; export %.1f ms (%.2f "
                        "x, goal <= 1.5); peak memory added %.1f MB\n",
                        g->exported, text, exp, text > 0 ? exp / text : 0.0, g->exportMb);
            const char *const openings[] = {"first opening", "second opening",
                                            "every row read (a <> filter)"};
            for (std::size_t i = 0; i < screens[g.get()].size(); ++i) {
                const ScreensMemory &m = screens[g.get()][i];
                std::printf("  statistics screens with the whole log's chart, %s: resident %.1f "
                            "MB before, %.1f MB open, %.1f MB after closing: %+.1f MB kept "
                            "(goal < +10 MB)\n",
                            openings[i], m.before, m.open, m.after, m.after - m.before);
            }
            if (firstMonth > 0)
                std::printf("  month's chart counts / those at %.0f rows: %.2f (goal < 1.3 from "
                            "1 M to 10 M)\n",
                            firstRows, sum / firstMonth);
            if (g->rows == 1000000 || firstMonth == 0) {
                firstMonth = sum;
                firstRows = double(g->rows);
            }
        }
    }
    for (auto &g : g_logs) {
        g->module.reset();
        if (g->server) {
            try {
                PostgresEngine::connect(g->admin)->execute("DROP DATABASE IF EXISTS \"" +
                                                           g->serverDb + "\" WITH (FORCE)");
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    benchmark::Shutdown();
    return 0;
}
