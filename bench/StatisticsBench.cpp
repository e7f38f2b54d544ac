// Statistics chart and export over a long log: tbl_Estatisticas03 with 2,000,000 rows over five
// years (CALDRIN_BENCH_STATISTICS changes the number). Times the by-client screen's chart of a
// filtered month (counting, building both charts, drawing them into a picture) and the export
// of about 100,000 rows to CSV; the baseline is a bare sqlite3_step query of the same rows
// written as text to a file. Opening the filtered table object is timed too, as context: it is
// the screen's own cost of showing that month, paid before any chart. The table object is the
// data module's TbEstatistica03, with the columns the module declares indexed.
#include "data/Database.h"
#include "data/PrivateFiles.h"
#include "data/Table.h"
#include "data/UntModuloDados.h"
#include "statistics/StatisticsChart.h"
#include "statistics/StatisticsScreen.h"

#include <QApplication>
#include <QFile>
#include <QImage>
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

using namespace caldrin;

namespace {

const char *const monthFilter = "Data>='01/11/26'and Data<='30/11/26'";
// About 100,000 of the 2,000,000 rows: the last 91 days of the log.
const char *const quarterFilter = "Data>='01/10/26'and Data<='30/12/26'";
const char *const quarterSql = "SELECT Empresa, Data, H_In, H_Fim, Duracao, Usuario FROM "
                               "tbl_Estatisticas03 WHERE Data >= '2026-10-01 00:00:00' AND "
                               "Data <= '2026-12-30 00:00:00'";

struct BenchData
{
    std::string home, db;
    int rows = 0;
    int exported = 0;
    std::unique_ptr<TModuloDados> module;
};

BenchData g;

void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void buildDatabase(int rows)
{
    g.home = createTemporaryFolder("caldrin-bench-").string();
    std::filesystem::create_directories(g.home + "/BD");
    g.db = databasePath(g.home);
    Database::createSqlite(g.db, schemaSql());
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(g.db.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db,
          "begin");
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO tbl_Estatisticas03 (Data, Codigo, Empresa, Usuario, "
                             "H_In, H_Fim, Duracao) VALUES (?,?,?,?,?,?,?)",
                             -1, &st, nullptr),
          db, "prepare");
    std::mt19937_64 rng(20261220);
    const char *users[] = {"ADMIN", "MARIA", "JOSE", "OPERADOR1", "ANA", "PAULO"};
    // Five years up to 30/12/2026, the same number of rows each day.
    const QDate last(2026, 12, 30);
    const int days = 5 * 365;
    for (int i = 0; i < rows; ++i) {
        const QDate d = last.addDays(-(days - 1) + qint64(i) * days / rows);
        const std::string date = d.toString("yyyy-MM-dd 00:00:00").toStdString();
        const int client = int(rng() % 300);
        const std::string name = "CLIENTE " + std::to_string(client) + " COMÉRCIO LTDA";
        char in[32], out[32], dur[32];
        const int h = int(8 + rng() % 10), m = int(rng() % 60), len = int(rng() % 300);
        std::snprintf(in, sizeof in, "1899-12-30 %02d:%02d:00", h, m);
        std::snprintf(out, sizeof out, "1899-12-30 %02d:%02d:%02d", h + (m + len / 60) / 60,
                      (m + len / 60) % 60, len % 60);
        std::snprintf(dur, sizeof dur, "1899-12-30 00:%02d:%02d", len / 60, len % 60);
        sqlite3_bind_text(st, 1, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, std::to_string(100000 + client).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, users[rng() % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, in, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, out, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, dur, -1, SQLITE_TRANSIENT);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
    g.rows = rows;
    g.module = std::make_unique<TModuloDados>(Database::openSqlite(g.db));
}

// Closed, given the filter and opened again, as a statistics screen's activation does with a
// period left on the table object.
Table &filteredTable(const char *filter)
{
    Table &t = g.module->TbEstatistica03;
    t.close();
    t.setFilter(filter);
    t.setFiltered(true);
    t.open();
    return t;
}

void BM_OpenFilteredMonth(benchmark::State &state)
{
    for (auto _ : state) {
        Table &t = filteredTable(monthFilter);
        benchmark::DoNotOptimize(t.recordCount());
    }
}

void BM_ChartOfMonth(benchmark::State &state)
{
    Table &t = filteredTable(monthFilter);
    statistics::StatisticsChart chart(t, statistics::byClient, nullptr);
    chart.resize(1200, 500);
    for (auto _ : state) {
        chart.redraw();
        QImage picture = chart.picture();
        benchmark::DoNotOptimize(picture.bits());
    }
    state.counters["rows"] = double(chart.summary().rows);
}

void BM_Baseline_SqliteQuarterToText(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(g.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    const std::string path = g.home + "/baseline.txt";
    for (auto _ : state) {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        sqlite3_stmt *st = nullptr;
        check(sqlite3_prepare_v2(db, quarterSql, -1, &st, nullptr), db, "prepare");
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 6; ++c) {
                std::fputs(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), f);
                std::fputc(c == 5 ? '\n' : ';', f);
            }
        }
        sqlite3_finalize(st);
        std::fclose(f);
    }
    sqlite3_close_v2(db);
}

void BM_ExportQuarter(benchmark::State &state)
{
    Table &t = filteredTable(quarterFilter);
    g.exported = t.recordCount();
    for (auto _ : state) {
        QFile f(QString::fromStdString(g.home + "/export.csv"));
        if (!f.open(QIODevice::WriteOnly) || statistics::writeCsv(t, statistics::byClient, f) < 0)
            state.SkipWithError("export failed");
    }
    state.counters["rows"] = double(g.exported);
}

// The data module's by-client table object opened unfiltered, as after Limpar: what its grid
// reads now (the first batch) against every row of the log (what showing it cost before).
Table &unfilteredTable()
{
    Table &t = g.module->TbEstatistica03;
    t.close();
    t.setFiltered(false);
    t.open();
    return t;
}

void BM_UnfilteredGridFirstRows(benchmark::State &state)
{
    for (auto _ : state) {
        Table &t = unfilteredTable();
        benchmark::DoNotOptimize(t.heldCount());
    }
}

void BM_UnfilteredEveryRow(benchmark::State &state)
{
    for (auto _ : state) {
        Table &t = unfilteredTable();
        benchmark::DoNotOptimize(t.recordCount());
    }
}

class Recorder : public benchmark::ConsoleReporter
{
public:
    Recorder() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                ms[r.benchmark_name()] = r.GetAdjustedRealTime(); // all in milliseconds
    }
    double find(const std::string &prefix) const
    {
        for (const auto &[k, v] : ms)
            if (k.rfind(prefix, 0) == 0)
                return v;
        return 0;
    }
};

} // namespace

BENCHMARK(BM_OpenFilteredMonth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChartOfMonth)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Baseline_SqliteQuarterToText)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportQuarter)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnfilteredGridFirstRows)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UnfilteredEveryRow)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *env = std::getenv("CALDRIN_BENCH_STATISTICS");
    const int rows = env ? std::atoi(env) : 2000000;
    std::fprintf(stderr, "building tbl_Estatisticas03 with %d rows...\n", rows);
    buildDatabase(rows);

    benchmark::Initialize(&argc, argv);
    Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);

    const double chart = rec.find("BM_ChartOfMonth");
    const double open = rec.find("BM_OpenFilteredMonth");
    const double exp = rec.find("BM_ExportQuarter");
    const double base = rec.find("BM_Baseline");
    std::printf("\nstatistics rows: %d\n", g.rows);
    std::printf("chart of a filtered month:   %.1f ms (goal < 300 ms); opening that month's "
                "table object: %.1f ms (%.2f x the bare query)\n",
                chart, open, base > 0 ? open / base : 0.0);
    std::printf("export of %d rows:       %.1f ms (goal < 2000 ms); export / bare query to "
                "text: %.2f\n",
                g.exported, exp, base > 0 ? exp / base : 0.0);
    const double grid = rec.find("BM_UnfilteredGridFirstRows");
    const double whole = rec.find("BM_UnfilteredEveryRow");
    std::printf("unfiltered log, a grid's first rows: %.2f ms; every row: %.1f ms; first rows / "
                "every row: %.4f\n",
                grid, whole, whole > 0 ? grid / whole : 0.0);
    g.module.reset();
    std::error_code ec;
    std::filesystem::remove_all(g.home, ec);
    benchmark::Shutdown();
    return 0;
}
