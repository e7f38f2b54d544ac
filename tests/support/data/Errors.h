// What a data-layer operation refuses with, for tests that check the refusal's text.
#pragma once

#include "data/DataError.h"

#include <functional>
#include <string>

namespace caldrin::test {

/// The text of the DataError that `op` throws, "" when it throws none.
inline std::string errorOf(const std::function<void()> &op)
{
    try {
        op();
    } catch (const DataError &e) {
        return e.what();
    }
    return "";
}

} // namespace caldrin::test
