// Parser and evaluator of filter expressions. Works on values in memory only; nothing here ever
// becomes SQL text, so a quoted value is data whatever it contains.
#include "data/Filter.h"

#include "data/DataError.h"
#include "data/TextRules.h"

#include <cctype>
#include <compare>
#include <cstdlib>

namespace caldrin {

namespace {

// Column names: ASCII letters, digits, underscore, and any non-ASCII (UTF-8) letter bytes.
bool isNameChar(char c)
{
    // The cast comes first because std::isalnum has undefined behaviour for a negative char, and
    // UTF-8 bytes are negative where char is signed. Bytes from 0x80 up are accepted without
    // decoding, so any non-ASCII character can be part of a name.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

bool isOpChar(char c)
{
    // '!' and '~' belong to no accepted operator. Counting them here lets Parser::op read "!=" as
    // one piece and quote it whole in its error.
    return c == '=' || c == '<' || c == '>' || c == '!' || c == '~';
}

// A number as a filter compares it: read as the table object reads it, but exactly (at most
// 4 decimals), so that no filter value matches by rounding.
std::optional<std::int64_t> exactNumber(std::string_view s)
{
    // A number that would need rounding counts as no number: a filter value is then refused in
    // doPrepare, and a row's text compares as "not a number".
    const DecimalReading r = readDecimal(s);
    if (r.rounded)
        return std::nullopt;
    return r.tenThousandths;
}

// A whole number against ten-thousandths, exactly: scaling the whole number up could leave
// 64 bits (a stored 10^15), so the ten-thousandths are split instead.
std::strong_ordering compareWhole(std::int64_t whole, std::int64_t tenThousandths)
{
    // C++ division truncates toward zero and the remainder takes the dividend's sign, so the split
    // also works for negatives: -15000 gives q = -1 and r = -5000.
    const std::int64_t q = tenThousandths / 10000, r = tenThousandths % 10000;
    if (whole != q)
        return whole <=> q;
    // With equal whole parts the remainder decides. Whole 2 against 25000 (2.5) compares 0 with
    // 5000 and is less; whole -1 against -15000 (-1.5) compares 0 with -5000 and is greater.
    return std::int64_t(0) <=> r;
}

// A row value against a number in ten-thousandths; none for a null or a text that is not a
// number.
std::optional<std::strong_ordering> compareRowNumber(const Value &v, std::int64_t number)
{
    // Integers and booleans go through compareWhole because they are not scaled. Currency already
    // counts ten-thousandths, and text is brought to that unit by exactNumber, so both compare
    // directly.
    if (v.isInteger())
        return compareWhole(v.asInteger(), number);
    if (v.isBoolean())
        return compareWhole(v.asBoolean() ? 1 : 0, number);
    if (v.isCurrency())
        return v.asCurrency().tenThousandths <=> number;
    if (v.isText()) {
        if (const auto n = exactNumber(v.asText()))
            return *n <=> number;
    }
    return std::nullopt;
}

// Turns a three-way result into the answer for one operator, so the number kinds share a single
// ordering whatever the clause asks.
bool holds(std::strong_ordering order, Filter::Op op)
{
    switch (op) {
    case Filter::Op::Eq:
        return order == 0;
    case Filter::Op::Ne:
        return order != 0;
    case Filter::Op::Lt:
        return order < 0;
    case Filter::Op::Gt:
        return order > 0;
    case Filter::Op::Le:
        return order <= 0;
    case Filter::Op::Ge:
        return order >= 0;
    }
    return false;
}

// Any non-zero integer is true. Null and any other text give no value, which matches() treats as
// unequal to both True and False.
std::optional<bool> rowBoolean(const Value &v)
{
    if (v.isBoolean())
        return v.asBoolean();
    if (v.isInteger())
        return v.asInteger() != 0;
    if (v.isText()) {
        const std::string t = v.asText();
        if (equalsNoCase(t, "true"))
            return true;
        if (equalsNoCase(t, "false"))
            return false;
    }
    return std::nullopt;
}

// Text is tried as an ISO date first and in the Brazilian form only when that fails; currentYear
// matters to the second reading alone.
std::optional<DateTime> rowDate(const Value &v, int currentYear)
{
    if (v.isDateTime())
        return v.asDateTime();
    if (v.isText()) {
        const std::string t = v.asText();
        if (auto d = DateTime::fromIso(t))
            return d;
        return DateTime::fromBrazilian(t, currentYear);
    }
    return std::nullopt;
}

// Uses the order of the type itself: strings compare byte by byte, so case counts and '10' sorts
// before '9' in a text column, and false sorts before true.
template <typename T> bool compare(const T &a, Filter::Op op, const T &b)
{
    switch (op) {
    case Filter::Op::Eq:
        return a == b;
    case Filter::Op::Ne:
        return a != b;
    case Filter::Op::Lt:
        return a < b;
    case Filter::Op::Gt:
        return a > b;
    case Filter::Op::Le:
        return a <= b;
    case Filter::Op::Ge:
        return a >= b;
    }
    return false;
}

// Reads the expression left to right; every error names what it expected where.
class Parser
{
public:
    // The parser keeps references only, so the text, the clause list and the callback must outlive
    // it. The callback must throw: the code after most m_fail calls carries on as if the check had
    // passed.
    Parser(const std::string &text, std::vector<Filter::Clause> &out,
           const std::function<void(const std::string &)> &fail)
        : m_s(text), m_out(out), m_fail(fail)
    {
    }

    // Accepts one clause, or several joined by "and" in any letter case. Each pass starts clause()
    // on a non-blank character, which clause() relies on when it looks at m_s[m_i] without a
    // check.
    void run()
    {
        skipBlanks();
        if (atEnd())
            return; // no clauses: every row passes
        for (;;) {
            clause();
            skipBlanks();
            if (atEnd())
                return;
            const std::size_t wordStart = m_i;
            const std::string word = readWord();
            if (!equalsNoCase(word, "and")) {
                // Steps back to the start of the unexpected word so that rest() shows it in the
                // message. The word is empty when punctuation follows the value, and that ends in
                // the same error.
                m_i = wordStart;
                if (equalsNoCase(word, "or") || equalsNoCase(word, "not"))
                    m_fail("o operador '" + word + "' não é aceito (só 'and' junta condições)");
                m_fail("texto inesperado depois do valor: '" + rest() + "'");
            }
            skipBlanks();
            if (atEnd())
                m_fail("falta a condição depois de '" + word + "'");
        }
    }

private:
    bool atEnd() const { return m_i >= m_s.size(); }
    void skipBlanks()
    {
        while (!atEnd() && isBlank(m_s[m_i]))
            ++m_i;
    }
    std::string rest() const
    {
        std::string r = m_s.substr(m_i);
        return r.size() > 30 ? r.substr(0, 30) + "..." : r;
    }
    std::string readWord()
    {
        const std::size_t start = m_i;
        while (!atEnd() && isNameChar(m_s[m_i]))
            ++m_i;
        return m_s.substr(start, m_i - start);
    }

    void clause()
    {
        Filter::Clause c;
        if (m_s[m_i] == '[') { // [Name], as the platform also accepts
            // The name runs to the first ']', with no escape for that character, so a bracketed
            // name may hold blanks or punctuation but not ']'.
            const std::size_t close = m_s.find(']', m_i + 1);
            if (close == std::string::npos)
                m_fail("falta o ']' que fecha o nome da coluna");
            c.column = std::string(trimmed(std::string_view(m_s).substr(m_i + 1, close - m_i - 1)));
            m_i = close + 1;
        } else {
            c.column = readWord();
        }
        // Reached for "[]" and "[ ]" as well as for a bare name with no valid character. An
        // operator or quote standing here means the name was left out, which gets its own message.
        if (c.column.empty()) {
            if (!atEnd() && (isOpChar(m_s[m_i]) || m_s[m_i] == '\''))
                m_fail("falta o nome da coluna antes de '" + rest() + "'");
            m_fail("nome de coluna esperado em '" + rest() + "'");
        }
        skipBlanks();
        c.op = op(c.column);
        skipBlanks();
        // Numbers, dates and booleans need quotes too: Codigo=5 is refused and Codigo='5'
        // accepted. The value stays text until doPrepare knows the column's kind.
        if (atEnd() || m_s[m_i] != '\'')
            m_fail("falta o valor entre aspas simples depois de '" + c.column + "'");
        c.value = quoted(c.column);
        m_out.push_back(std::move(c));
    }

    Filter::Op op(const std::string &column)
    {
        const std::size_t start = m_i;
        // Takes the whole run of operator characters before comparing, so "<=" is not cut to "<",
        // and "=<" is reported as one unknown operator.
        while (!atEnd() && isOpChar(m_s[m_i]))
            ++m_i;
        std::string o = m_s.substr(start, m_i - start);
        if (o.empty()) {
            // A word such as LIKE or IN where the comparison should be.
            const std::size_t wordStart = m_i;
            while (!atEnd() && !isBlank(m_s[m_i]) && m_s[m_i] != '\'')
                ++m_i;
            o = m_s.substr(wordStart, m_i - wordStart);
            if (o.empty())
                m_fail("falta o operador de comparação depois de '" + column + "'");
        }
        if (o == "=")
            return Filter::Op::Eq;
        if (o == "<>")
            return Filter::Op::Ne;
        if (o == "<")
            return Filter::Op::Lt;
        if (o == ">")
            return Filter::Op::Gt;
        if (o == "<=")
            return Filter::Op::Le;
        if (o == ">=")
            return Filter::Op::Ge;
        m_fail("operador desconhecido '" + o + "' depois de '" + column + "'");
        return Filter::Op::Eq; // not reached
    }

    // Expects m_i on the opening quote and leaves it just past the closing one. 'D''Avila' yields
    // D'Avila, and '' alone yields an empty value, because no further quote follows its second
    // one.
    std::string quoted(const std::string &column)
    {
        std::string v;
        ++m_i; // opening quote
        for (;;) {
            if (atEnd())
                m_fail("falta a aspa simples que fecha o valor de '" + column + "'");
            const char ch = m_s[m_i++];
            if (ch != '\'') {
                v += ch;
                continue;
            }
            if (!atEnd() && m_s[m_i] == '\'') { // '' is one quote inside the value
                v += '\'';
                ++m_i;
                continue;
            }
            return v;
        }
    }

    const std::string &m_s;
    std::vector<Filter::Clause> &m_out;
    const std::function<void(const std::string &)> &m_fail;
    std::size_t m_i = 0;
};

// The reverse of Parser::op. The two must agree on every spelling, or the text built by Filter::of
// would no longer read back as the same clauses.
const char *opText(Filter::Op op)
{
    switch (op) {
    case Filter::Op::Eq:
        return "=";
    case Filter::Op::Ne:
        return "<>";
    case Filter::Op::Lt:
        return "<";
    case Filter::Op::Gt:
        return ">";
    case Filter::Op::Le:
        return "<=";
    case Filter::Op::Ge:
        return ">=";
    }
    return "=";
}

} // namespace

// Doubles each quote inside the value, which Parser::quoted undoes, so a value containing "' and "
// cannot end early and start another clause.
std::string quotedFilterText(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 2);
    out += '\'';
    for (char c : value) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}

// The column is copied as given, so a name with blanks must arrive already in brackets for the
// parser to read it.
std::string equalsFilter(std::string_view column, std::string_view value)
{
    return std::string(column) + "=" + quotedFilterText(value);
}

// Builds the filter without parsing; the expression text is put together alongside the clauses.
Filter Filter::of(std::vector<Clause> clauses, const std::string &owner)
{
    Filter f;
    f.m_owner = owner;
    for (const Clause &c : clauses) {
        // No blank is needed before "and", since the closing quote already ends the value:
        // a='1'and b='2' parses as two clauses.
        if (!f.m_expression.empty())
            f.m_expression += "and ";
        f.m_expression += c.column;
        f.m_expression += opText(c.op);
        f.m_expression += quotedFilterText(c.value);
    }
    f.m_clauses = std::move(clauses);
    return f;
}

// Always throws, and callers depend on that to stop. The message quotes the whole expression,
// after the owner when there is one.
void Filter::fail(const std::string &problem) const
{
    std::string msg = "Filtro inválido \"" + m_expression + "\": " + problem;
    throw DataError(m_owner.empty() ? msg : m_owner + ": " + msg);
}

Filter Filter::parse(const std::string &expression, const std::string &owner)
{
    Filter f;
    f.m_owner = owner;
    f.m_expression = expression;
    // The callback reads the owner and expression from f, so both are set before the parser runs.
    const std::function<void(const std::string &)> failer = [&f](const std::string &p) {
        f.fail(p);
    };
    Parser(expression, f.m_clauses, failer).run();
    return f;
}

std::optional<DateTime> Filter::dateOf(std::string_view quoted, int currentYear)
{
    return DateTime::fromBrazilian(trimmed(quoted), currentYear);
}

// Preparing ahead of the rows refuses a bad value even when there is no row to test.
void Filter::prepare(const std::vector<FieldKind> &kinds, int currentYear)
{
    doPrepare(kinds, currentYear);
}

// Converts each value once according to its column's kind, so that matches() does not parse it
// again for every row. kinds must hold one entry per clause, in clause order; a column used in two
// clauses appears twice.
void Filter::doPrepare(const std::vector<FieldKind> &kinds, int currentYear) const
{
    if (kinds.size() != m_clauses.size())
        fail("esperados " + std::to_string(m_clauses.size()) + " tipos de coluna, recebidos " +
             std::to_string(kinds.size()));
    // Filled apart and moved in at the end, so a refused value leaves any earlier preparation as
    // it was.
    std::vector<Prepared> values(m_clauses.size());
    for (std::size_t i = 0; i < m_clauses.size(); ++i) {
        const Clause &c = m_clauses[i];
        Prepared &p = values[i];
        switch (kinds[i]) {
        case FieldKind::Text:
        case FieldKind::Memo:
            p.compare = Compare::Text;
            break;
        case FieldKind::AutoNumber:
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::Currency: {
            const auto n = exactNumber(c.value);
            if (!n)
                fail("'" + c.value + "' não é um número, e a coluna " + c.column + " é do tipo " +
                     kindName(kinds[i]));
            p.compare = Compare::Number;
            p.number = *n;
            break;
        }
        case FieldKind::Boolean: {
            const std::string_view t = trimmed(c.value);
            if (equalsNoCase(t, "true"))
                p.boolean = true;
            else if (equalsNoCase(t, "false"))
                p.boolean = false;
            else
                fail("a coluna " + c.column + " é sim/não e só aceita 'True' ou 'False', não '" +
                     c.value + "'");
            p.compare = Compare::Boolean;
            break;
        }
        case FieldKind::DateTime: {
            const auto d = dateOf(c.value, currentYear);
            if (!d)
                fail("'" + c.value + "' não é uma data válida para a coluna " + c.column);
            p.compare = Compare::Date;
            p.date = *d;
            break;
        }
        case FieldKind::Bytes:
            fail("a coluna " + c.column + " guarda bytes e não pode ser filtrada");
        }
    }
    m_preparedValues = std::move(values);
    // The kinds and the year are kept with the values, so the matches() overload that receives
    // them can tell when the conversion is out of date.
    m_preparedKinds = kinds;
    m_preparedYear = currentYear;
    m_prepared = true;
}

// Prepares on first use and again when the kinds or the year differ from the last preparation;
// otherwise the converted values are reused.
bool Filter::matches(const std::function<Value(std::size_t clause)> &valueOf,
                     const std::vector<FieldKind> &kinds, int currentYear) const
{
    if (!m_prepared || currentYear != m_preparedYear || kinds != m_preparedKinds)
        doPrepare(kinds, currentYear);
    return matches(valueOf);
}

bool Filter::matches(const std::function<Value(std::size_t clause)> &valueOf) const
{
    // Applies even to a filter without clauses, which must still be prepared with an empty list of
    // kinds.
    if (!m_prepared)
        fail("o filtro não foi preparado para as colunas da tabela");
    for (std::size_t i = 0; i < m_clauses.size(); ++i) {
        const Clause &c = m_clauses[i];
        const Prepared &p = m_preparedValues[i];
        // valueOf receives the clause's index, not a column number, so the caller maps clauses to
        // columns. It is called only until a clause fails.
        const Value v = valueOf(i);
        bool ok = false;
        switch (p.compare) {
        case Compare::Text:
            // A null text reads as '' (the platform shows an empty column as empty text).
            ok = compare(v.asText(), c.op, c.value);
            break;
        case Compare::Number:
            // A null or unreadable row value satisfies only "<>". The boolean and date cases
            // follow the same rule, while a null in a text column compares as an empty string.
            if (const auto order = compareRowNumber(v, p.number))
                ok = holds(*order, c.op);
            else
                ok = c.op == Op::Ne;
            break;
        case Compare::Boolean:
            if (const auto b = rowBoolean(v))
                ok = compare(*b, c.op, p.boolean);
            else
                ok = c.op == Op::Ne;
            break;
        case Compare::Date:
            // Plain comparison of the whole value. Date columns hold the date alone (midnight),
            // so Data<='02/02/06' keeps the rows of 02/02/06, and a stored 15/01/06 10:00 is
            // >= '15/01/06'; a stored time after midnight on the upper bound's day is later
            // than that bound, as the platform compared its serial dates.
            if (const auto d = rowDate(v, m_preparedYear))
                ok = compare(*d, c.op, p.date);
            else
                ok = c.op == Op::Ne;
            break;
        }
        if (!ok)
            return false;
    }
    // Reached when every clause held, and also when there are none, so an empty filter keeps every
    // row.
    return true;
}

} // namespace caldrin
