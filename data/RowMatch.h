// The engine-side row searches as values: one condition (RowMatch) and one search asked ahead
// (RowRead), apart from the engine interface, which only names them.
#pragma once

#include "data/Database.h"
#include "data/Value.h"

#include <cstddef>
#include <string>
#include <vector>

namespace caldrin {

/// One condition of an engine-side row search (Engine::scanRowsWhere). Both engines' SQL and the
/// in-memory evaluation of these rules are data/WhereRules, written once.
/// - `prefix` false: the column's value equals `value`. A text value compares the stored text
///   byte for byte, a stored null counting as the empty text (as the filters read it); an
///   integer value compares integers (auto-number, integer, small integer); a yes/no value
///   compares the stored 0/1; a date-time value compares its stored ISO-8601 text; a null value
///   matches only null cells.
/// - `prefix` true (text values only): the column's text begins with `value`, byte for byte; a
///   stored null counts as the empty text, and an empty `value` matches every row.
/// - `op` a range (Less ... AtLeast; `prefix` false; text and date-time values only): the
///   column's value compared with `value`. A text value compares the stored text byte for byte,
///   a stored null counting as the empty text; a date-time value compares the stored ISO-8601
///   text (the form every date the program stores has), and a stored null is in no range. As
///   for equality, the column's index answers it.
/// - `oneOf` not empty: the column's value equals one of its values, each compared as an
///   equality with it as `value` compares (`value`, `prefix` and `op` are not looked at). Its
///   values are neither null nor the empty text. One search then answers many keys at once
///   (the letters of every record a consultation shows).
/// - `pairColumn` set as well: the row's values of `column` and `pairColumn` are one of the
///   pairs (oneOf[i], pairOf[i]), each compared as an equality compares it; the two lists are
///   as long as each other. Each pair is its own entry of the two columns' index, where two
///   lists of one column each would seek every combination of them.
struct RowMatch
{
    enum class Op { Equal, Less, AtMost, Greater, AtLeast };
    RowMatch() = default;
    RowMatch(std::string c, Value v, bool p = false, Op o = Op::Equal)
        : column(std::move(c)), value(std::move(v)), prefix(p), op(o)
    {
    }
    /// The column's value equals one of `values`.
    static RowMatch anyOf(std::string c, std::vector<Value> values)
    {
        RowMatch m(std::move(c), Value());
        m.oneOf = std::move(values);
        return m;
    }
    /// The row's (c, c2) equals one of the pairs (firsts[i], seconds[i]).
    static RowMatch anyPair(std::string c, std::vector<Value> firsts, std::string c2,
                            std::vector<Value> seconds)
    {
        RowMatch m = anyOf(std::move(c), std::move(firsts));
        m.pairColumn = std::move(c2);
        m.pairOf = std::move(seconds);
        return m;
    }
    std::string column;
    Value value;
    bool prefix = false;
    Op op = Op::Equal;
    std::vector<Value> oneOf;
    std::string pairColumn;
    std::vector<Value> pairOf;
};

/// One row search of Engine::scanRowsWhere as a value, asked ahead (Engine::prefetchRowsWhere).
struct RowRead
{
    std::string table;
    std::vector<ColumnDef> cols;
    std::vector<RowMatch> where;
    std::size_t limit = 0;
};

} // namespace caldrin
