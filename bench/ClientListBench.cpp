// The client lists at desk size, in one run at two client counts (CALDRIN_BENCH_CLIENTS, default
// "100000,1000000"; each home made by caldrin-admin init and seed with a tenth as many restriction
// records). For each size: opening the client screen and pressing Alterar (the locate list drops
// down), and opening the by-client statistics screen (its activation opens TbUsu, the log and
// TbCadCliente), each with the lists searching the engine as the screens set them and, as the
// baseline measured in the same run, with the lists holding every client (search limit 0, the
// lists' former behaviour). Printed: the times, their ratio, the ratio of the two sizes, and the
// rows and bytes TbCadCliente holds and the resident memory added while the screen is open.
//
// CALDRIN_BENCH_KEEP=DIR keeps the seeded homes as DIR/clients-N and reuses them next time.
#include "bench/BenchSupport.h"
#include "controls/Lists.h"
#include "data/Database.h"
#include "data/UntModuloDados.h"
#include "registrations/UntCadCliente.h"
#include "statistics/UntEstatisticas.h"
#include "storage/Connect.h"

#include <QApplication>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using namespace caldrin;

namespace {

struct Desk
{
    long long clients = 0;
    std::string home, madeFolder;
    std::unique_ptr<TModuloDados> dm;
};

std::vector<std::unique_ptr<Desk>> g_desks;

void run(const std::string &command)
{
    std::fprintf(stderr, "%s\n", command.c_str());
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void seedHome(const std::string &home, long long clients)
{
    const std::string admin = CALDRIN_ADMIN_EXE;
    run("CALDRIN_ADMIN_PASSWORD=BENCH " + admin + " init --home " + home +
        " --login ADMIN --name BENCH --department BENCH > /dev/null");
    run(admin + " seed --home " + home + " --clients " + std::to_string(clients) + " --records " +
        std::to_string(std::max(clients / 10, 1LL)) + " > /dev/null");
}

std::unique_ptr<Desk> prepareDesk(long long clients)
{
    auto d = std::make_unique<Desk>();
    d->clients = clients;
    if (const char *keep = std::getenv("CALDRIN_BENCH_KEEP")) {
        d->home = std::string(keep) + "/clients-" + std::to_string(clients);
        if (!std::filesystem::exists(databasePath(d->home)))
            seedHome(d->home, clients);
    } else {
        char tmpl[] = "/tmp/caldrin-bench-lists-XXXXXX";
        if (!mkdtemp(tmpl))
            throw std::runtime_error("mkdtemp");
        d->madeFolder = tmpl;
        d->home = d->madeFolder + "/home";
        seedHome(d->home, clients);
    }
    d->dm = std::make_unique<TModuloDados>(openSqlite(databasePath(d->home)));
    return d;
}

// The statistics screen's activation is the shell's to call; the benchmark calls it directly.
class ByClient : public statistics::TFrmEstatisticasCliente
{
public:
    using TFrmEstatisticasCliente::FormActivate;
};

// One opening of the client screen with Alterar pressed; `whileOpen` sees it before it closes.
template <class F> void clientScreenAlterar(Desk *d, int searchLimit, F &&whileOpen)
{
    setModuloDados(d->dm.get());
    auto screen = std::make_unique<registrations::TFrmCadCliente>();
    screen->findChild<controls::DBLookupComboBox *>("TxtLocCliente")->setSearchLimit(searchLimit);
    screen->findChild<QPushButton *>("BdcAlterar")->click();
    whileOpen();
    screen.reset();
    d->dm->TbCadCliente.close();
}

template <class F> void statisticsOpening(Desk *d, int searchLimit, F &&whileOpen)
{
    setModuloDados(d->dm.get());
    auto screen = std::make_unique<ByClient>();
    screen->findChild<controls::DBLookupComboBox *>("TxtLocEmpresaEstatisticasCliente")
        ->setSearchLimit(searchLimit);
    screen->FormActivate();
    whileOpen();
    screen.reset();
    for (Table *t : {&d->dm->TbUsu, &d->dm->TbEstatistica03, &d->dm->TbCadCliente})
        t->close();
}

void clientBench(benchmark::State &state, Desk *d, int searchLimit)
{
    for (auto _ : state)
        clientScreenAlterar(d, searchLimit, [] {});
}

void statisticsBench(benchmark::State &state, Desk *d, int searchLimit)
{
    for (auto _ : state)
        statisticsOpening(d, searchLimit, [] {});
}

struct Held
{
    int rows = 0;
    double mb = 0, residentMb = 0;
};

// What TbCadCliente holds while the screen is open, and the resident memory it added.
template <class Open> Held heldBy(Desk *d, int searchLimit, Open &&open)
{
    malloc_trim(0);
    const double before = residentMb();
    Held h;
    open(d, searchLimit, [&] {
        Table &t = d->dm->TbCadCliente;
        h.rows = t.rowsRead() ? t.recordCount() : 0;
        h.mb = double(t.memoryUsage()) / (1024.0 * 1024.0);
        h.residentMb = residentMb() - before;
    });
    return h;
}

using bench::Recorder;

using bench::find;

std::vector<long long> sizes()
{
    return bench::sizesFrom("CALDRIN_BENCH_CLIENTS", "100000,1000000");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (long long n : sizes())
        g_desks.push_back(prepareDesk(n));

    std::map<std::string, Held> held;
    for (auto &d : g_desks) {
        const std::string n = "/" + std::to_string(d->clients);
        // Memory first, each variant from the same start (search mode before the full lists).
        held["ClientAlterar_Search" + n] =
            heldBy(d.get(), 50, clientScreenAlterar<std::function<void()>>);
        held["ClientAlterar_EveryClient" + n] =
            heldBy(d.get(), 0, clientScreenAlterar<std::function<void()>>);
        held["StatisticsOpen_Search" + n] =
            heldBy(d.get(), 50, statisticsOpening<std::function<void()>>);
        held["StatisticsOpen_EveryClient" + n] =
            heldBy(d.get(), 0, statisticsOpening<std::function<void()>>);
        auto ms = [](benchmark::internal::Benchmark *b, int iterations) {
            b->Unit(benchmark::kMillisecond)->Iterations(iterations);
        };
        ms(benchmark::RegisterBenchmark(("ClientAlterar_Search" + n).c_str(), clientBench, d.get(),
                                        50),
           20);
        ms(benchmark::RegisterBenchmark(("ClientAlterar_EveryClient" + n).c_str(), clientBench,
                                        d.get(), 0),
           3);
        ms(benchmark::RegisterBenchmark(("StatisticsOpen_Search" + n).c_str(), statisticsBench,
                                        d.get(), 50),
           20);
        ms(benchmark::RegisterBenchmark(("StatisticsOpen_EveryClient" + n).c_str(), statisticsBench,
                                        d.get(), 0),
           3);
    }
    Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);

    double firstClient = 0, firstStatistics = 0;
    for (auto &d : g_desks) {
        const std::string n = "/" + std::to_string(d->clients);
        std::printf("\n%lld clients (%s):\n", d->clients, databasePath(d->home).c_str());
        for (const char *what : {"ClientAlterar", "StatisticsOpen"}) {
            const std::string s = std::string(what) + "_Search" + n;
            const std::string e = std::string(what) + "_EveryClient" + n;
            const double ts = find(rec.ms, s), te = find(rec.ms, e);
            std::printf("  %-15s search %9.3f ms, every client %9.3f ms, search / every client "
                        "%.4f\n",
                        what, ts, te, te > 0 ? ts / te : 0.0);
            std::printf("  %-15s held by TbCadCliente: search %d rows %.2f MB (+%.1f MB "
                        "resident), every client %d rows %.2f MB (+%.1f MB resident)\n",
                        "", held[s].rows, held[s].mb, held[s].residentMb, held[e].rows, held[e].mb,
                        held[e].residentMb);
        }
        const double c = find(rec.ms, "ClientAlterar_Search" + n);
        const double st = find(rec.ms, "StatisticsOpen_Search" + n);
        if (firstClient > 0) {
            std::printf("  search mode against the first size: client screen %.2f, statistics "
                        "%.2f\n",
                        c / firstClient, st / firstStatistics);
        } else {
            firstClient = c;
            firstStatistics = st;
        }
    }
    for (auto &d : g_desks) {
        d->dm.reset();
        if (!d->madeFolder.empty())
            std::filesystem::remove_all(d->madeFolder);
    }
    setModuloDados(nullptr);
    benchmark::Shutdown();
    return 0;
}
