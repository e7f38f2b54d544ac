// Table and column names as both engines' SQL writes them: standard double-quoted identifiers,
// so a name can never end the identifier and change the statement.
#pragma once

#include "data/Database.h"

#include <string>
#include <vector>

namespace caldrin {

/// `name` in double quotes, every inner double quote doubled.
inline std::string quoteId(const std::string &name)
{
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + '"';
}

/// The quoted names of `cols`, separated by commas.
inline std::string columnList(const std::vector<ColumnDef> &cols)
{
    std::string s;
    for (const auto &c : cols) {
        if (!s.empty())
            s += ',';
        s += quoteId(c.name);
    }
    return s;
}

} // namespace caldrin
