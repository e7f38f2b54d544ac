// Filter expressions as the screens build them, parsed once and evaluated on rows in memory.
// Never turned into SQL. Forms: Col='text' | Col='number' | Col='True'/'False'; two or more
// clauses joined by and/And (also straight after the closing quote); the comparisons =, <>, <, >,
// <=, >=; '' inside a value is one quote. Names and "and" are matched without regard to case.
#pragma once

#include "data/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace caldrin {

class Filter
{
public:
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
    struct Clause
    {
        std::string column;
        Op op = Op::Eq;
        std::string value; // the quoted text, quotes undoubled
    };

    /// Throws DataError("<owner>: ...") for an expression it cannot read.
    static Filter parse(const std::string &expression, const std::string &owner);

    const std::vector<Clause> &clauses() const { return m_clauses; }

    /// `kindOf` tells each named column's kind (and throws for an unknown one); `valueOf` gives a
    /// column's value in the row being tested. Dates compare as dates, numbers as numbers,
    /// yes/no with 'True'/'False', texts exactly.
    bool matches(const std::function<Value(std::size_t clause)> &valueOf,
                 const std::vector<FieldKind> &kinds, int currentYear) const;

private:
    std::vector<Clause> m_clauses;
};

} // namespace caldrin
