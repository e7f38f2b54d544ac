// Table and column names as both engines' SQL writes them: standard double-quoted identifiers,
// so a name can never end the identifier and change the statement; and the comparisons of
// their range conditions.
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

/// The comparison of a range condition (RowMatch::op) as both engines' SQL writes it.
inline const char *rangeOperator(RowMatch::Op op)
{
    switch (op) {
    case RowMatch::Op::Less:
        return " < ";
    case RowMatch::Op::AtMost:
        return " <= ";
    case RowMatch::Op::Greater:
        return " > ";
    case RowMatch::Op::AtLeast:
        return " >= ";
    case RowMatch::Op::Equal:
        break;
    }
    return " = ";
}

} // namespace caldrin
