// Consultation benchmark on a database made by caldrin-admin seed (100,000 clients and 1,000,000
// restriction records unless CALDRIN_BENCH_CLIENTS / CALDRIN_BENCH_RECORDS say otherwise, or an
// existing home in CALDRIN_BENCH_HOME): the screen's activation (opening its seven table
// objects), and one document lookup (locate plus the six filters) for a registered and for an
// unregistered CPF. Activation is compared with a bare sqlite3_step loop reading the same rows
// of the same seven tables into strings.
#include "consultation/ConsultaBase.h"
#include "data/Database.h"
#include "data/UntModuloDados.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace caldrin;

namespace {

struct BenchData
{
    std::string home, db;
    std::string madeFolder; // removed at the end when the benchmark made the database
    std::string registeredCpf, unregisteredCpf = "000.000.000-00";
    long long rows = 0; // rows of the seven tables
    int shownForRegistered = 0;
    std::unique_ptr<TModuloDados> dm;
};

BenchData g;

const char *const tables[] = {"tbl_CSF",      "tbl_Cheques_Irregulares", "tbl_Falencia",
                              "tbl_Protesto", "tbl_Restricoes",          "tbl_Bloqueio",
                              "Tbl_Clientes"};

void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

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

void run(const std::string &command)
{
    std::fprintf(stderr, "%s\n", command.c_str());
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

void prepareDatabase()
{
    if (const char *h = std::getenv("CALDRIN_BENCH_HOME")) {
        g.home = h;
    } else {
        const char *clients = std::getenv("CALDRIN_BENCH_CLIENTS");
        const char *records = std::getenv("CALDRIN_BENCH_RECORDS");
        char tmpl[] = "/tmp/caldrin-bench-consulta-XXXXXX";
        if (!mkdtemp(tmpl))
            throw std::runtime_error("mkdtemp");
        g.madeFolder = tmpl;
        g.home = g.madeFolder + "/home";
        const std::string admin = CALDRIN_ADMIN_EXE;
        run("CALDRIN_ADMIN_PASSWORD=BENCH " + admin + " init --home " + g.home +
            " --login ADMIN --name BENCH --department BENCH > /dev/null");
        run(admin + " seed --home " + g.home + " --clients " + (clients ? clients : "100000") +
            " --records " + (records ? records : "1000000") + " > /dev/null");
    }
    g.db = databasePath(g.home);

    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(g.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    // The registered party latest in table order with records in force, so that the locate
    // walks almost every client.
    g.registeredCpf = scalar(db, "SELECT c.CPF FROM Tbl_Clientes c WHERE c.CPF IN "
                                 "(SELECT CPF FROM tbl_CSF WHERE Descontinuar = 0) "
                                 "ORDER BY c.Codigo_Cliente DESC LIMIT 1");
    if (!scalar(db, "SELECT 1 FROM Tbl_Clientes WHERE CPF = '" + g.unregisteredCpf + "'").empty())
        throw std::runtime_error("the unregistered CPF is registered");
    for (const char *t : tables)
        g.rows += std::stoll(scalar(db, std::string("SELECT count(*) FROM ") + t));
    sqlite3_close_v2(db);
    if (g.registeredCpf.empty())
        throw std::runtime_error("no registered CPF with records");
    g.dm = std::make_unique<TModuloDados>(g.db);
}

// The baseline: every column of every row of the seven tables read with sqlite3_step into
// strings that are kept.
void bareScan(std::vector<std::string> &cells)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(g.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    for (const char *t : tables) {
        sqlite3_stmt *st = nullptr;
        check(sqlite3_prepare_v2(db, (std::string("SELECT * FROM \"") + t + "\"").c_str(), -1, &st,
                                 nullptr),
              db, "prepare");
        const int n = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                const auto *s = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                cells.emplace_back(s ? s : "",
                                   static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
            }
        }
        check(rc, db, "step");
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
}

void BM_Baseline_BareScanSevenTables(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::string> cells;
        bareScan(cells);
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["rows"] = static_cast<double>(g.rows);
}

void BM_Activation_OpenSevenTableObjects(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        consultation::closeConsultationTables(*g.dm);
        state.ResumeTiming();
        consultation::openConsultationTables(*g.dm);
    }
    state.counters["rows"] = static_cast<double>(g.rows);
}

// The screen's activation also counts today's consultations of the operator (the box
// "Cons. Efetuadas Hoje") over tbl_Estatisticas03, which the data module holds open.
void BM_Activation_TodaysCount(benchmark::State &state)
{
    g.dm->TbEstatistica03.open();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            consultation::consultationsOn(*g.dm, "ADMIN", DateTime{2026, 12, 20}));
    state.counters["rows"] = g.dm->TbEstatistica03.recordCount();
}

void lookup(benchmark::State &state, const std::string &cpf, bool registered)
{
    consultation::openConsultationTables(*g.dm);
    for (auto _ : state) {
        // Filters off again, or the same text set twice would cost nothing.
        state.PauseTiming();
        for (Table *t : consultation::registriesInFilterOrder(*g.dm))
            t->setFiltered(false);
        g.dm->TbCadCliente.first();
        state.ResumeTiming();
        const auto found = consultation::lookUpDocument(*g.dm, consultation::DocKind::CPF, cpf);
        if (found.registered != registered)
            state.SkipWithError("wrong lookup result");
    }
    int shown = 0;
    for (Table *t : consultation::registriesInFilterOrder(*g.dm))
        shown += t->recordCount();
    state.counters["records_shown"] = shown;
    if (registered)
        g.shownForRegistered = shown;
}

void BM_Lookup_RegisteredCpf(benchmark::State &state)
{
    lookup(state, g.registeredCpf, true);
}

void BM_Lookup_UnregisteredCpf(benchmark::State &state)
{
    lookup(state, g.unregisteredCpf, false);
}

// The two parts of a lookup, to show where its time goes.
void BM_Part_LocateUnregisteredCpf(benchmark::State &state)
{
    consultation::openConsultationTables(*g.dm);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.dm->TbCadCliente.locate("CPF", g.unregisteredCpf));
}

void BM_Part_SixFilters(benchmark::State &state)
{
    consultation::openConsultationTables(*g.dm);
    const std::string filter =
        consultation::documentFilter(consultation::DocKind::CPF, g.registeredCpf);
    for (auto _ : state) {
        state.PauseTiming();
        for (Table *t : consultation::registriesInFilterOrder(*g.dm))
            t->setFiltered(false);
        state.ResumeTiming();
        for (Table *t : consultation::registriesInFilterOrder(*g.dm)) {
            t->setFilter(filter);
            t->setFiltered(true);
        }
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
        for (const auto &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            const double t = r.GetAdjustedRealTime();
            ms[r.benchmark_name()] = r.time_unit == benchmark::kMillisecond   ? t
                                     : r.time_unit == benchmark::kMicrosecond ? t / 1e3
                                                                              : t / 1e6;
        }
    }
};

double find(const std::map<std::string, double> &m, const std::string &prefix)
{
    for (const auto &[k, v] : m)
        if (k.rfind(prefix, 0) == 0)
            return v;
    return 0;
}

} // namespace

BENCHMARK(BM_Baseline_BareScanSevenTables)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Activation_OpenSevenTableObjects)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Activation_TodaysCount)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Lookup_RegisteredCpf)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Lookup_UnregisteredCpf)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Part_LocateUnregisteredCpf)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Part_SixFilters)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    try {
        prepareDatabase();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);

    const double base = find(rec.ms, "BM_Baseline");
    const double open = find(rec.ms, "BM_Activation");
    const double reg = find(rec.ms, "BM_Lookup_Registered");
    const double unreg = find(rec.ms, "BM_Lookup_Unregistered");
    std::printf("\nrows in the seven tables: %lld (home %s)\n", g.rows, g.home.c_str());
    std::printf("bare scan:                %8.1f ms\n", base);
    std::printf("activation:               %8.1f ms   activation / bare scan: %.2f (goal <= 1.5)\n",
                open, base > 0 ? open / base : 0.0);
    std::printf("lookup, registered CPF:   %8.1f ms   (%s, %d records shown; goal < 50 ms)\n", reg,
                g.registeredCpf.c_str(), g.shownForRegistered);
    std::printf("lookup, unregistered CPF: %8.1f ms   (goal < 50 ms)\n", unreg);
    g.dm.reset();
    if (!g.madeFolder.empty())
        std::filesystem::remove_all(g.madeFolder);
    benchmark::Shutdown();
    return 0;
}
