// Backup benchmark at the desk sizes of CALDRIN_BENCH_RECORDS (default "1000000,10000000"
// restriction records, seeded by caldrin-admin; CALDRIN_BENCH_KEEP=DIR keeps and reuses them as
// the consultation benchmark does). For each size, as processes: the baseline `sqlite3 DB
// ".backup FILE"` (SQLite's own command-line copy, no check), `caldrin-admin backup --to FILE`
// (the copy checked with quick_check and the schema comparison) and the same with
// --verificar-tudo (the full integrity_check), both with --sem-criptografia, and the quick one
// encrypted to a backup key set on the desk (its cost against the unencrypted copy). The
// menu's copy runs the same copyDatabase and encryption.
// Every copy reads the database from the page cache: one warm-up copy runs before the timing.
#include "bench/BenchSupport.h"
#include "storage/Connect.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace caldrin;

namespace {

struct Desk
{
    long long records = 0;
    std::string home, madeFolder;
    double megabytes = 0;
};

std::vector<std::unique_ptr<Desk>> g_desks;

std::string copyPath(const Desk &d)
{
    return d.home + "/Backup/bench-copy.db";
}

void removeCopy(const Desk &d)
{
    std::error_code ec;
    std::filesystem::remove(copyPath(d), ec);
}

void sqliteBackup(const Desk &d)
{
    bench::run("sqlite3 '" + databasePath(d.home) + "' \".backup '" + copyPath(d) + "'\"");
}

void adminBackup(const Desk &d, bool full, bool encrypted)
{
    bench::run(std::string(CALDRIN_ADMIN_EXE) + " backup --home '" + d.home + "' --to '" +
               copyPath(d) + "'" + (full ? " --verificar-tudo" : "") +
               (encrypted ? "" : " --sem-criptografia") + " > /dev/null");
}

/// Gives the desk a backup key, so that a copy without --sem-criptografia is encrypted.
void setBackupKey(const Desk &d)
{
    const std::string phrase = d.home + "/frase-de-teste";
    bench::run("printf 'frase longa de teste das copias\\n' > '" + phrase + "'");
    bench::run(std::string(CALDRIN_ADMIN_EXE) + " backup-key --home '" + d.home +
               "' --passphrase-file '" + phrase + "' > /dev/null");
}

void timeCopy(benchmark::State &state, Desk *d, int what)
{
    for (auto _ : state) {
        state.PauseTiming();
        removeCopy(*d);
        state.ResumeTiming();
        if (what == 0)
            sqliteBackup(*d);
        else
            adminBackup(*d, what == 2, what == 3);
    }
    removeCopy(*d);
}

const char *const kNames[] = {"Baseline_Sqlite3DotBackup", "AdminBackup_QuickCheck",
                              "AdminBackup_FullCheck", "AdminBackup_Encrypted"};

} // namespace

int main(int argc, char **argv)
{
    try {
        for (long long records : bench::sizesFrom("CALDRIN_BENCH_RECORDS", "1000000,10000000")) {
            auto d = std::make_unique<Desk>();
            d->records = records;
            d->home = bench::seededHome(CALDRIN_ADMIN_EXE, records, "caldrin-bench-backup-",
                                        d->madeFolder);
            std::filesystem::create_directories(d->home + "/Backup");
            d->megabytes =
                double(std::filesystem::file_size(databasePath(d->home))) / (1024.0 * 1024.0);
            setBackupKey(*d);
            removeCopy(*d);
            sqliteBackup(*d); // the database into the page cache
            removeCopy(*d);
            g_desks.push_back(std::move(d));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    for (auto &d : g_desks)
        for (int what = 0; what < 4; ++what)
            benchmark::RegisterBenchmark(
                (std::string(kNames[what]) + "/" + std::to_string(d->records)).c_str(), timeCopy,
                d.get(), what)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    bench::Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);

    std::printf("\n");
    for (auto &d : g_desks) {
        const std::string n = "/" + std::to_string(d->records);
        const double base = bench::find(rec.ms, kNames[0] + n),
                     quick = bench::find(rec.ms, kNames[1] + n),
                     full = bench::find(rec.ms, kNames[2] + n),
                     sealed = bench::find(rec.ms, kNames[3] + n);
        std::printf("%lld restriction records, database %.0f MB (home %s)\n", d->records,
                    d->megabytes, d->home.c_str());
        std::printf("  sqlite3 .backup (baseline, no check):        %9.1f ms\n", base);
        std::printf("  caldrin-admin backup (quick_check + schema): %9.1f ms   %.2f x the "
                    "baseline (goal <= 1.5)\n",
                    quick, base > 0 ? quick / base : 0.0);
        std::printf("  caldrin-admin backup --verificar-tudo:       %9.1f ms   %.2f x the "
                    "baseline\n",
                    full, base > 0 ? full / base : 0.0);
        std::printf("  caldrin-admin backup, encrypted:             %9.1f ms   %.2f x the "
                    "unencrypted copy (quick_check), %.2f x the baseline\n",
                    sealed, quick > 0 ? sealed / quick : 0.0, base > 0 ? sealed / base : 0.0);
        if (!d->madeFolder.empty())
            std::filesystem::remove_all(d->madeFolder);
    }
    benchmark::Shutdown();
    return 0;
}
