/*
 * Turns a row search's conditions into SQL with bound values, and evaluates the same conditions on
 * cells in memory. whereSql hands each condition to a WhereBuilder, which grows the text and the
 * value list together so that markers and values stay in step. cellMatches goes through the same
 * cases in the same order, and both sides share rowMatchHolds. Begins-with conditions reach SQL as
 * a range whose upper end prefixRangeEnd computes. A rule changed in whereSql needs the same
 * change in cellMatches, or the two find different rows.
 */
#include "data/WhereRules.h"

#include "data/DataError.h"
#include "data/RowMatch.h"
#include "data/SqlNames.h"
#include "data/TextRules.h"
#include "data/Value.h"

#include <algorithm>

namespace caldrin {

namespace {

bool isTextColumn(const ColumnDef &def)
{
    return def.kind == FieldKind::Text || def.kind == FieldKind::Memo;
}

// Builds one statement's conditions, numbering the markers as it goes.
class WhereBuilder
{
public:
    explicit WhereBuilder(const SqlDialect &dialect) : m_dialect(dialect) {}

    // Conditions are joined by a bare AND, which binds tighter than OR, so a condition that holds
    // an OR must come already in parentheses.
    void add(const std::string &condition)
    {
        m_out.text += m_out.text.empty() ? " WHERE " : " AND ";
        m_out.text += condition;
    }
    // The value is stored before its marker is named, so marker $n belongs to values[n - 1]. Plain
    // markers bind by position, so the calls must follow the order of the markers in the text.
    std::string marker(Value v, FieldKind kind, std::vector<Value> list = {})
    {
        m_out.values.push_back({std::move(v), kind, std::move(list)});
        return m_dialect.numberedMarkers ? "$" + std::to_string(m_out.values.size()) : "?";
    }
    // The column's value is one of `values`.
    void oneOf(const ColumnDef &def, const std::vector<Value> &values)
    {
        if (m_dialect.listAsArray) {
            add(quoteId(def.name) + " = ANY(" + marker(Value(), def.kind, values) + ")");
            return;
        }
        std::string marks;
        for (const Value &v : values)
            marks += (marks.empty() ? "" : ", ") + marker(v, def.kind);
        add(quoteId(def.name) + " IN (" + marks + ")");
    }
    // The columns' values are one of the pairs (firsts[i], seconds[i]).
    void onePair(const ColumnDef &a, const std::vector<Value> &firsts, const ColumnDef &b,
                 const std::vector<Value> &seconds)
    {
        if (firsts.size() != seconds.size())
            throw DataError("Condição de pares com listas de tamanhos diferentes em '" + a.name +
                            "' e '" + b.name + "'");
        if (m_dialect.listAsArray) {
            // Each pair one seek of the two columns' index (a nested loop over the arrays).
            add("(" + quoteId(a.name) + ", " + quoteId(b.name) + ") IN (SELECT * FROM unnest(" +
                marker(Value(), a.kind, firsts) + "::" + arrayType(a.kind) + ", " +
                marker(Value(), b.kind, seconds) + "::" + arrayType(b.kind) + "))");
            return;
        }
        std::string any;
        for (std::size_t i = 0; i < firsts.size(); ++i) {
            // Made in a statement of its own: the operands of + have no fixed order of evaluation,
            // and the second column's value could otherwise be stored first.
            const std::string first = marker(firsts[i], a.kind);
            any += (any.empty() ? "(" : " OR (") + quoteId(a.name) + " = " + first + " AND " +
                   quoteId(b.name) + " = " + marker(seconds[i], b.kind) + ")";
        }
        add("(" + any + ")");
    }
    // The server's array type of a column's values.
    static const char *arrayType(FieldKind kind)
    {
        switch (kind) {
        case FieldKind::AutoNumber:
        case FieldKind::SmallInt:
        case FieldKind::Integer:
            return "bigint[]";
        case FieldKind::DateTime:
            return "timestamp[]";
        case FieldKind::Currency:
            return "numeric[]";
        case FieldKind::Boolean:
            return "boolean[]";
        case FieldKind::Bytes:
            return "bytea[]";
        case FieldKind::Text:
        case FieldKind::Memo:
            break;
        }
        return "text[]";
    }
    // A column as the text a text value compares with: its own for a text column, else its
    // text in byte order (an integer column's digits).
    std::string asText(const ColumnDef &def) const
    {
        if (isTextColumn(def))
            return quoteId(def.name);
        // Digits compare as text here, so 10 comes before 9 ('1' is below '9'), just as storedText
        // makes it in memory.
        std::string cast = "CAST(" + quoteId(def.name) + " AS text)";
        if (!m_dialect.byteCollation.empty())
            cast += " COLLATE " + quoteId(m_dialect.byteCollation);
        return cast;
    }
    // The range of texts that begin with `prefix`, over `col`.
    void beginsWith(const std::string &col, const std::string &prefix)
    {
        // For "Jo" the range is >= "Jo" and < "Jp". An empty end means that the range has no upper
        // limit, so the lower bound stands alone.
        const std::string end = prefixRangeEnd(prefix);
        const std::string from = col + " >= " + marker(Value::text(prefix), FieldKind::Text);
        if (end.empty())
            add(from);
        else
            add("(" + from + " AND " + col + " < " + marker(Value::text(end), FieldKind::Text) +
                ")");
    }
    SqlWhere take() { return std::move(m_out); }

private:
    // Held by reference: the dialect must outlive the builder.
    const SqlDialect &m_dialect;
    SqlWhere m_out;
};

} // namespace

SqlWhere whereSql(const SqlDialect &dialect, const std::string &table,
                  const std::vector<ColumnDef> &cols, const std::vector<RowMatch> &where)
{
    WhereBuilder w(dialect);
    for (const auto &m : where) {
        const ColumnDef &def = cols[columnAt(table, cols, m.column)];
        const Value &v = m.value;
        // Pairs are tested first because such a condition fills oneOf as well and would otherwise
        // be taken for a plain list.
        if (!m.pairColumn.empty()) {
            w.onePair(def, m.oneOf, cols[columnAt(table, cols, m.pairColumn)], m.pairOf);
        } else if (!m.oneOf.empty()) {
            w.oneOf(def, m.oneOf);
        } else if (m.op != RowMatch::Op::Equal) {
            // A range over the column's own order (text in byte order, date-times as their
            // ISO text), so that its index answers it. A null text is the empty text: in the
            // range exactly when the empty text is.
            const std::string col = v.isText() ? w.asText(def) : quoteId(def.name);
            const std::string cond = col + comparisonSql(m.op) + w.marker(v, def.kind);
            // For < "M", the empty text compares below "M", so the nulls join the range; for > "A"
            // the order is negative, Greater fails and they stay out.
            const bool nullIn =
                v.isText() && rowMatchHolds(m.op, std::string_view().compare(v.asText()));
            w.add(nullIn ? "(" + col + " IS NULL OR " + cond + ")" : cond);
        } else if (m.prefix || v.isText()) {
            const std::string col = w.asText(def);
            const std::string &text = v.asText();
            if (m.prefix && text.empty())
                continue; // every text begins with the empty text
            if (text.empty())
                w.add("(" + col + " IS NULL OR " + col + " = '')");
            else if (m.prefix)
                w.beginsWith(col, text);
            else
                w.add(col + " = " + w.marker(v, FieldKind::Text));
        } else if (v.isNull()) {
            w.add(quoteId(def.name) + " IS NULL");
        } else {
            w.add(quoteId(def.name) + " = " + w.marker(v, def.kind));
        }
    }
    return w.take();
}

SqlWhere prefixRangeSql(const SqlDialect &dialect, const std::string &column,
                        const std::string &prefix)
{
    // The empty prefix too is the range from it: ">= ''" leaves the nulls out.
    WhereBuilder w(dialect);
    w.beginsWith(quoteId(column), prefix);
    return w.take();
}

std::string unchangedSql(const SqlDialect &dialect, const std::vector<ColumnDef> &cols,
                         int firstMarker)
{
    std::string w;
    int n = firstMarker;
    for (const auto &c : cols) {
        if (!w.empty())
            w += " AND ";
        // With ID as the auto-number, Nome after it and firstMarker 3, numbered markers give ID =
        // $3 and Nome the null-safe operator with $4. A plain = on Nome would not hold for a null,
        // so an unchanged row would look changed.
        w += quoteId(c.name) + (c.autoNumber ? " = " : dialect.nullSafeEquals) +
             (dialect.numberedMarkers ? "$" + std::to_string(n++) : "?");
    }
    return w;
}

const char *comparisonSql(RowMatch::Op op)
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

bool rowMatchHolds(RowMatch::Op op, int order)
{
    switch (op) {
    case RowMatch::Op::Equal:
        return order == 0;
    case RowMatch::Op::Less:
        return order < 0;
    case RowMatch::Op::AtMost:
        return order <= 0;
    case RowMatch::Op::Greater:
        return order > 0;
    case RowMatch::Op::AtLeast:
        return order >= 0;
    }
    return false;
}

std::string_view storedText(const Cell &c, std::string &digits)
{
    // The view points into the caller's digits, which must stay alive and unchanged as long as the
    // view is used.
    if (c.type == Cell::Integer)
        return digits = std::to_string(c.i);
    if (c.type == Cell::Null || !c.data)
        return {};
    return {c.data, c.size};
}

bool cellMatches(const Cell &c, const RowMatch &m, const Cell *pairCell)
{
    if (!m.pairColumn.empty()) {
        if (!pairCell || m.oneOf.size() != m.pairOf.size())
            return false;
        // Both halves must match at the same index: with pairs (1, 10) and (2, 20), a row holding
        // 1 and 20 does not match.
        for (std::size_t i = 0; i < m.oneOf.size(); ++i)
            if (cellMatches(c, RowMatch{m.column, m.oneOf[i]}) &&
                cellMatches(*pairCell, RowMatch{m.pairColumn, m.pairOf[i]}))
                return true;
        return false;
    }
    if (!m.oneOf.empty())
        return std::any_of(m.oneOf.begin(), m.oneOf.end(), [&](const Value &one) {
            return cellMatches(c, RowMatch{m.column, one});
        });
    const Value &v = m.value;
    std::string digits;
    if (m.op != RowMatch::Op::Equal) {
        if (v.isText())
            return rowMatchHolds(m.op, storedText(c, digits).compare(v.asText()));
        // ISO text puts the larger units first at fixed widths, so byte order is time order;
        // 12:00:00 also sorts before 12:00:00.500, being its beginning. A null cell is not Text
        // and falls through to false.
        if (v.isDateTime() && c.type == Cell::Text)
            return rowMatchHolds(m.op, storedText(c, digits).compare(v.asDateTime().toIso()));
        return false;
    }
    if (m.prefix || v.isText()) {
        const std::string_view stored = storedText(c, digits);
        const std::string &want = v.asText();
        // substr stops at the end of a shorter text, so stored "J" against prefix "Jo" compares
        // "J" and fails without an exception. An empty prefix takes everything, nulls included.
        return m.prefix ? stored.substr(0, want.size()) == want : stored == want;
    }
    if (v.isNull())
        return c.type == Cell::Null;
    if (v.isDateTime())
        return c.type == Cell::Text && storedText(c, digits) == v.asDateTime().toIso();
    if (c.type != Cell::Integer)
        return false;
    if (v.isBoolean())
        return (c.i != 0) == v.asBoolean();
    // The cell holds the same scaled number, so 12,50 reais matches a stored 125000.
    if (v.isCurrency())
        return c.i == v.asCurrency().tenThousandths;
    return v.isInteger() && c.i == v.asInteger();
}

namespace {

// The code point of one UTF-8 character, or -1 when the bytes are not one.
long decode(const std::string &s, std::size_t from)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(from);
    const std::size_t n = s.size() - from;
    std::size_t len;
    long cp;
    if (lead < 0x80)
        return n == 1 ? lead : -1;
    if ((lead & 0xE0) == 0xC0) {
        len = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    // The caller passes the last character of the text, so the bytes left must be exactly as many
    // as the lead byte announces.
    if (n != len)
        return -1;
    for (std::size_t i = 1; i < len; ++i) {
        if ((byte(from + i) & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits: C3 A9 starts as 0x03, then 0x03 << 6 | 0x29 gives
        // 0xE9, the letter é.
        cp = (cp << 6) | (byte(from + i) & 0x3F);
    }
    return cp;
}

} // namespace

std::string prefixRangeEnd(std::string p)
{
    // A last character without a successor is dropped and the one before it is raised instead; a
    // text made only of such characters ends up empty.
    while (!p.empty()) {
        std::size_t start = p.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(p[start]) & 0xC0) == 0x80)
            --start;
        const long cp = decode(p, start);
        if (cp < 0) {
            // Not UTF-8 at the end: the next byte value, as for any bytes.
            auto &last = reinterpret_cast<unsigned char &>(p.back());
            // For "A" followed by the byte 0xFF: 0xFF cannot be raised, so it is dropped and the
            // next pass turns "A" into "B".
            if (last != 0xFF) {
                ++last;
                return p;
            }
            p.pop_back();
            continue;
        }
        long next = cp + 1;
        if (next == 0xD800)
            next = 0xE000; // surrogates are not characters
        // The old character goes before its successor is appended, since the two can differ in
        // length: 0x7F takes one byte, 0x80 two.
        p.resize(start);
        if (next <= 0x10FFFF) {
            appendUtf8(p, static_cast<char32_t>(next));
            return p;
        }
    }
    return p;
}

} // namespace caldrin
