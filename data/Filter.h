// Filter expressions as the screens build them, parsed once and evaluated on rows in memory.
// Never turned into SQL. Forms: Col='text' | Col='number' | Col='True'/'False'; two or more
// clauses joined by and/And (also straight after the closing quote); the comparisons =, <>, <, >,
// <=, >=; '' inside a value is one quote. Names and "and" are matched without regard to case.
//
// Comparison by the kind of the clause's column:
// - text, memo: exact, byte order of the UTF-8 text (code-point order); a null reads as ''.
// - auto-number, integers, currency: numerically; the quoted text must be a number, read as
//   the table object reads a typed amount (readDecimal: '57', '-3', '12,50', '12.50', '1.234'
//   is 1234, 'R$ 10'), with at most 4 decimals.
// - yes/no: 'True' / 'False' in any letter case.
// - date-time: the quoted text is read as a Brazilian short date (two-digit year rule of
//   DateTime::fromBrazilian) and compared with the whole stored value, date and time.
// - a null value of a non-text column equals nothing: only <> holds for it.
// A quoted value the column's kind cannot read is an error (DataError), raised by prepare().
#pragma once

#include "data/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caldrin {

/// A value as a filter text holds it: in single quotes, every quote inside doubled, so that
/// typed text cannot change the expression it is put into (O'BRIEN gives 'O''BRIEN').
std::string quotedFilterText(std::string_view value);
/// column='value', the value quoted as above: the equality the screens filter by.
std::string equalsFilter(std::string_view column, std::string_view value);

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

    /// Throws DataError("<owner>: ...") for an expression it cannot read. A blank expression
    /// gives a filter without clauses, which every row passes.
    static Filter parse(const std::string &expression, const std::string &owner);
    /// The filter a screen or rule builds from columns and values: its clauses, and-joined, as
    /// given (nothing is parsed, so a value is data whatever it holds). Its expression() writes
    /// them as a filter text would (Col='value'and Col2='value2', quotes doubled), for showing
    /// and comparing.
    static Filter of(std::vector<Clause> clauses, const std::string &owner = {});
    /// column = value.
    static Clause equals(std::string column, std::string value)
    {
        return Clause{std::move(column), Op::Eq, std::move(value)};
    }
    /// The same clauses under another owner (the table object that applies them).
    Filter ownedBy(const std::string &owner) const { return of(m_clauses, owner); }
    bool empty() const { return m_clauses.empty(); }

    const std::vector<Clause> &clauses() const { return m_clauses; }

    /// A clause's quoted text read as a date-time column's clause reads it: a Brazilian short
    /// date, a two-digit year by DateTime::fromBrazilian against `currentYear`. None when it is
    /// not a date.
    static std::optional<DateTime> dateOf(std::string_view quoted, int currentYear);
    const std::string &expression() const { return m_expression; }

    /// Converts each clause's quoted text once for the kinds of the clauses' columns
    /// (kinds[i] for clause i). Throws DataError("<owner>: ...") when a value does not fit its
    /// column's kind (a non-number against a number column, an unreadable date, a yes/no value
    /// other than True/False, a bytes column) or when kinds has the wrong size.
    void prepare(const std::vector<FieldKind> &kinds, int currentYear);
    bool isPrepared() const { return m_prepared; }

    /// Evaluates on a row already prepared for; `valueOf` gives clause i's column value in the
    /// row being tested. Throws DataError when prepare() was never called.
    bool matches(const std::function<Value(std::size_t clause)> &valueOf) const;

    /// `kindOf` tells each named column's kind (and throws for an unknown one); `valueOf` gives a
    /// column's value in the row being tested. Dates compare as dates, numbers as numbers,
    /// yes/no with 'True'/'False', texts exactly. Prepares on first use (and again when the
    /// kinds or the year differ from the prepared ones).
    bool matches(const std::function<Value(std::size_t clause)> &valueOf,
                 const std::vector<FieldKind> &kinds, int currentYear) const;

private:
    enum class Compare { Text, Number, Boolean, Date };
    struct Prepared
    {
        Compare compare = Compare::Text;
        std::int64_t number = 0; // ten-thousandths
        bool boolean = false;
        DateTime date;
    };
    void doPrepare(const std::vector<FieldKind> &kinds, int currentYear) const;
    [[noreturn]] void fail(const std::string &problem) const;

    std::vector<Clause> m_clauses;
    std::string m_owner;
    std::string m_expression;
    // Conversion cache: filled once per (kinds, year), then read for every row. Filled from a
    // const matches(); table objects run on the user-interface thread only.
    mutable std::vector<Prepared> m_preparedValues;
    mutable std::vector<FieldKind> m_preparedKinds;
    mutable int m_preparedYear = 0;
    mutable bool m_prepared = false;
};

} // namespace caldrin
