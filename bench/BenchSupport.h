// What the benchmarks share: reading the figures a run recorded, the sizes to run at, the
// desks seeded by caldrin-admin (kept between runs when asked), and the resident memory.
#pragma once

#include "data/Database.h"
#include "storage/Connect.h"
#include "storage/PrivateFiles.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace caldrin::bench {

/// The figure of the first benchmark whose name begins with `prefix`; 0 when none ran.
inline double find(const std::map<std::string, double> &figures, const std::string &prefix)
{
    for (const auto &[name, value] : figures)
        if (name.rfind(prefix, 0) == 0)
            return value;
    return 0;
}

/// The sizes listed, comma-separated, in the environment variable `variable`, else `fallback`.
inline std::vector<long long> sizesFrom(const char *variable, const char *fallback)
{
    std::vector<long long> out;
    const char *env = std::getenv(variable);
    std::stringstream list(env && *env ? env : fallback);
    std::string item;
    while (std::getline(list, item, ','))
        out.push_back(std::stoll(item));
    return out;
}

/// The console's table, and every benchmark's mean real time in milliseconds by its name.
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
                                     : r.time_unit == benchmark::kSecond      ? t * 1e3
                                                                              : t / 1e6;
        }
    }
};

/// Runs a shell command, echoed to stderr; throws when it fails.
inline void run(const std::string &command)
{
    std::fprintf(stderr, "%s\n", command.c_str());
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

/// The process's resident memory now, in MB.
inline double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/// The consultations a desk of `records` logs: CALDRIN_BENCH_CONSULTATIONS when set (the same
/// traffic at every size), else a tenth of the records.
inline std::string consultationsFor(long long records)
{
    const char *fixed = std::getenv("CALDRIN_BENCH_CONSULTATIONS");
    return fixed && *fixed ? std::to_string(std::max(std::atoll(fixed), 1LL))
                           : std::to_string(std::max(records / 10, 1LL));
}

/// caldrin-admin init and seed of a new home: a tenth as many clients as records, and
/// `consultations` logged.
inline void seedHome(const std::string &admin, const std::string &home, long long records,
                     const std::string &consultations)
{
    const std::string tenth = std::to_string(std::max(records / 10, 1LL));
    run("CALDRIN_ADMIN_PASSWORD=BENCH " + admin + " init --home " + home +
        " --login ADMIN --name BENCH --department BENCH > /dev/null");
    run(admin + " seed --home " + home + " --clients " + tenth + " --records " +
        std::to_string(records) + " --consultations " + consultations + " > /dev/null");
}

/// A seeded desk of `records` restriction records and `consultations` logged (empty:
/// consultationsFor(records)). With CALDRIN_BENCH_KEEP=DIR it is
/// DIR/records-N-consultations-C, seeded once and reused; otherwise a new temporary folder,
/// named in `madeFolder` for the caller to remove.
inline std::string seededHome(const std::string &admin, long long records, const char *prefix,
                              std::string &madeFolder, std::string consultations = {})
{
    if (consultations.empty())
        consultations = consultationsFor(records);
    if (const char *keep = std::getenv("CALDRIN_BENCH_KEEP")) {
        const std::string home = std::string(keep) + "/records-" + std::to_string(records) +
                                 "-consultations-" + consultations;
        if (!std::filesystem::exists(databasePath(home)))
            seedHome(admin, home, records, consultations);
        return home;
    }
    madeFolder = createTemporaryFolder(prefix).string();
    const std::string home = madeFolder + "/home";
    seedHome(admin, home, records, consultations);
    return home;
}

} // namespace caldrin::bench
