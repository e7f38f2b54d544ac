// What the benchmarks share: reading the figures a run recorded, and the sizes to run at.
#pragma once

#include <cstdlib>
#include <map>
#include <sstream>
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

} // namespace caldrin::bench
