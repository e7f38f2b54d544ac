// The PostgreSQL engine's reads and writes through libpq. Identifiers in SQL text are table and
// column names from the schema, quoted; every value is a parameter. Results come as text and are
// turned into the same raw cells the SQLite engine hands out.
#include "storage/PostgresEngine.h"

#include "data/CellCodec.h"
#include "data/SqlNames.h"
#include "data/TextRules.h"
#include "data/WhereRules.h"
#include "storage/PostgresSession.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace caldrin {

using namespace pg;

// The list is kept per table after the first question, until execute() empties the store because
// its SQL may have changed a table.
std::vector<ColumnDef> PostgresEngine::columns(const std::string &table)
{
    if (auto known = d->columnsOf.find(table); known != d->columnsOf.end())
        return known->second;
    // to_regclass reads its argument as SQL would, so the quotes keep capitals in the name. For an
    // unknown table it gives null instead of an error, no row comes back, and the DataError below
    // is thrown.
    Params p(1);
    p.addText(quoteId(table));
    Result r = d->run("SELECT a.attname, t.typname, a.atttypmod, a.attidentity <> '' "
                      "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                      "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped "
                      "ORDER BY a.attnum",
                      p);
    std::vector<ColumnDef> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        ColumnDef def;
        def.name = PQgetvalue(r.get(), i, 0);
        const std::string type = PQgetvalue(r.get(), i, 1);
        const int mod = std::atoi(PQgetvalue(r.get(), i, 2));
        const bool identity = PQgetvalue(r.get(), i, 3)[0] == 't';
        // Asked before the type, because an identity column is also an int4 or int8 and would
        // otherwise pass for a plain integer.
        if (identity) {
            def.kind = FieldKind::AutoNumber;
            def.autoNumber = true;
        } else if (type == "int4" || type == "int8") {
            def.kind = FieldKind::Integer;
        } else if (type == "int2") {
            def.kind = FieldKind::SmallInt;
        } else if (type == "varchar" || type == "bpchar") {
            def.kind = FieldKind::Text;
            // The server stores a declared length plus 4: varchar(50) has the modifier 54 and
            // gives 50. Without a declared length the modifier is -1 and the width becomes 20.
            def.width = mod > 4 ? mod - 4 : 20;
        } else if (type == "text") {
            def.kind = FieldKind::Memo;
        } else if (type == "timestamp" || type == "date") {
            def.kind = FieldKind::DateTime;
        } else if (type == "numeric") {
            def.kind = FieldKind::Currency;
        } else if (type == "bool") {
            def.kind = FieldKind::Boolean;
        } else if (type == "bytea") {
            def.kind = FieldKind::Bytes;
        } else {
            // A type outside the list is handled as text of width 20, so the table can still be
            // read.
            def.kind = FieldKind::Text;
            def.width = 20;
        }
        out.push_back(std::move(def));
    }
    if (out.empty())
        throw DataError("Tabela '" + table + "' não encontrada no banco de dados do servidor '" +
                        d->server + "'");
    d->columnsOf[table] = out;
    return out;
}

namespace {

// Hands result rows to a sink as cells; the scratch keeps converted texts alive meanwhile.
class RowHand
{
public:
    // Keeps references to the columns and the sink, so both must outlive it. Each column has its
    // own scratch text, so converting one column does not overwrite another's text in the same
    // row.
    RowHand(const std::vector<ColumnDef> &cols, const CellSink &sink)
        : m_cols(cols), m_sink(sink), m_cells(cols.size()), m_scratch(cols.size())
    {
    }
    // Takes columns by position, so the SELECT must list exactly `cols` in their order. The same
    // cells are refilled for the next row: a sink must copy whatever it wants to keep after it
    // returns.
    void operator()(PGresult *r, int row)
    {
        for (std::size_t i = 0; i < m_cols.size(); ++i) {
            const int c = static_cast<int>(i);
            m_cells[i] = cellFromText(PQgetvalue(r, row, c),
                                      static_cast<std::size_t>(PQgetlength(r, row, c)),
                                      PQgetisnull(r, row, c), m_cols[i].kind, m_scratch[i]);
        }
        m_sink(m_cells.data());
    }
    void all(PGresult *r)
    {
        for (int row = 0; row < PQntuples(r); ++row)
            (*this)(r, row);
    }

private:
    const std::vector<ColumnDef> &m_cols;
    const CellSink &m_sink;
    std::vector<Cell> m_cells;
    std::vector<std::string> m_scratch;
};

} // namespace

void PostgresEngine::scanRows(const std::string &table, const std::vector<ColumnDef> &cols,
                              const CellSink &sink)
{
    // The key's order is the table's order: the server's own order moves a row on every update.
    std::string select = "SELECT " + columnList(cols) + " FROM " + quoteId(table);
    if (const ColumnDef *key = keyOf(cols))
        select += " ORDER BY " + quoteId(key->name);
    Params none(0);
    RowHand hand(cols, sink);
    d->eachRow(select, none, [&](PGresult *r, int row) { hand(r, row); });
}

// Returns false without calling the sink when no row has the key.
bool PostgresEngine::scanRow(const std::string &table, const std::vector<ColumnDef> &cols,
                             const std::string &keyColumn, std::int64_t key, const CellSink &sink)
{
    Params p(1);
    p.addInteger(key);
    Result r = d->run("SELECT " + columnList(cols) + " FROM " + quoteId(table) + " WHERE " +
                          quoteId(keyColumn) + " = $1",
                      p);
    if (PQntuples(r.get()) == 0)
        return false;
    RowHand(cols, sink)(r.get(), 0);
    return true;
}

namespace {

// Values as the text of a server array: each element in double quotes, its quotes and
// backslashes escaped, so that no value can end the array or another element.
std::string arrayLiteral(const std::vector<Value> &values, FieldKind kind)
{
    // An empty list gives "{}". Once something follows the brace the size is above 1, which is how
    // the loop knows that a comma is due.
    std::string out = "{";
    for (const Value &v : values) {
        if (out.size() > 1)
            out += ',';
        Params one(1);
        one.add(v, kind);
        out += '"';
        // The value's text is taken from the parameter's key with its first character dropped. A
        // text a"b comes out as "a\"b" between the element's quotes.
        for (char c : one.key().front().substr(1)) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

} // namespace

// Builds the condition text and adds its values to `p` in the same order, since placeholders are
// matched by position. A condition with a list becomes one array parameter, whatever the list's
// length, so the statement's text need not grow with it.
std::string pg::whereClause(const std::string &table, const std::vector<ColumnDef> &cols,
                            const std::vector<RowMatch> &where, Params &p)
{
    const SqlWhere w = whereSql(kDialect, table, cols, where);
    for (const BoundValue &b : w.values) {
        if (b.list.empty())
            p.add(b.value, b.kind);
        else
            p.addText(arrayLiteral(b.list, b.kind));
    }
    return w.text;
}

std::string pg::rowsWhereSelect(const std::string &table, const std::vector<ColumnDef> &cols,
                                const std::vector<RowMatch> &where, std::size_t limit, Params &p,
                                bool &lookup)
{
    // Text columns compare in byte order (COLLATE "C" in the schema), so a prefix is a range
    // the column's index answers. Values are parameters; the text holds only quoted names.
    const std::string conditions = whereClause(table, cols, where, p);
    std::string select = "SELECT " + columnList(cols) + " FROM " + quoteId(table) + conditions;
    // Ordering by the key makes a limited read repeatable: without it the server may choose any
    // rows that match.
    if (const ColumnDef *key = keyOf(cols))
        select += " ORDER BY " + quoteId(key->name);
    if (limit)
        select += " LIMIT " + std::to_string(limit);
    // Only a read with neither conditions nor a limit is not a lookup; the caller then reads it
    // row by row instead of holding the whole table in one result.
    lookup = !conditions.empty() || limit;
    return select;
}

// Takes one of three ways: a whole table goes through eachRow, a lookup already asked ahead is
// served from that answer, and any other lookup is run now. The sink sees the same cells in each
// case.
void PostgresEngine::scanRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                                   const std::vector<RowMatch> &where, std::size_t limit,
                                   const CellSink &sink)
{
    // Twice the number of conditions, because a prefix match is a range and binds a start and an
    // end.
    Params p(where.size() * 2);
    bool lookup = false;
    const std::string select = rowsWhereSelect(table, cols, where, limit, p, lookup);
    RowHand hand(cols, sink);
    if (!lookup) {
        d->eachRow(select, p, [&](PGresult *r, int row) { hand(r, row); });
        return;
    }
    // The match is on the statement and its parameters together, so the same SELECT with another
    // value does not get this answer. The result is only borrowed here and is not cleared.
    if (PGresult *asked = d->prefetchedFor(select, p)) {
        hand.all(asked);
        return;
    }
    // A lookup: one prepared statement, its few rows in one result.
    Result r = d->run(select, p);
    hand.all(r.get());
}

std::uint64_t PostgresEngine::roundTrips() const
{
    return d->roundTrips;
}

std::uint64_t PostgresEngine::statements() const
{
    return d->statements;
}

void PostgresEngine::streamRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                                     const std::vector<RowMatch> &where, const CellSink &sink)
{
    // Through a cursor, a batch of rows at a time, as a whole table is read.
    Params p(where.size() * 2);
    std::string select = "SELECT " + columnList(cols) + " FROM " + quoteId(table) +
                         whereClause(table, cols, where, p);
    if (const ColumnDef *key = keyOf(cols))
        select += " ORDER BY " + quoteId(key->name);
    RowHand hand(cols, sink);
    // Unlike scanRowsWhere, this does not look at answers asked ahead and does not gather the rows
    // in one result, so it suits conditions that match very many rows.
    d->eachRow(
        select, p, [&](PGresult *r, int row) { hand(r, row); }, !where.empty());
}

std::vector<RowGroup>
PostgresEngine::countGroupsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                                 const std::vector<RowMatch> &where, const std::string &groupColumn,
                                 const std::string &sumColumn, std::size_t largest)
{
    // Looks names up among the columns given, so a wrong grouping or sum column ends in a
    // DataError here and not in an SQL error from the server.
    const auto find = [&](const std::string &name) -> const ColumnDef & {
        auto def = std::find_if(cols.begin(), cols.end(),
                                [&](const ColumnDef &c) { return c.name == name; });
        if (def == cols.end())
            throw DataError("Coluna '" + name + "' fora das colunas lidas de '" + table + "'");
        return *def;
    };
    // One grouped query over the rows the conditions' index finds, in the order of the
    // grouping column (byte order, the null group first, as the embedded file orders them).
    const ColumnDef &key = find(groupColumn);
    // Without a sum column the count is selected twice, so the result has three columns either
    // way. A group whose values are all null sums to 0 instead of null.
    const std::string sum = sumColumn.empty()
                                ? std::string("count(*)")
                                : "coalesce(sum(" + quoteId(find(sumColumn).name) + "), 0)";
    Params p(where.size() * 2);
    const std::string select = "SELECT " + quoteId(key.name) + ", count(*), " + sum + " FROM " +
                               quoteId(table) + whereClause(table, cols, where, p) +
                               " GROUP BY 1 ORDER BY 1 NULLS FIRST";
    // Through a cursor: a log's consulted parties may be a million groups.
    GroupCollector groups(key.kind, largest);
    std::string scratch;
    d->eachRow(
        select, p,
        [&](PGresult *r, int i) {
            groups.add(cellFromText(PQgetvalue(r, i, 0),
                                    static_cast<std::size_t>(PQgetlength(r, i, 0)),
                                    PQgetisnull(r, i, 0), key.kind, scratch),
                       std::atoll(PQgetvalue(r, i, 1)), std::atoll(PQgetvalue(r, i, 2)));
        },
        true);
    return groups.take();
}

// Reads a table in pages: the caller passes the last key it saw, so after 200 with a limit of 100
// come the next 100 rows whose key is above 200. Gaps in the numbering do no harm, and no row is
// skipped when earlier ones are deleted between pages.
void PostgresEngine::scanRowsAfter(const std::string &table, const std::vector<ColumnDef> &cols,
                                   const std::string &keyColumn, std::int64_t after,
                                   std::size_t limit, const CellSink &sink)
{
    // From the start no bound is sent: the key column may be narrower than 64 bits.
    const bool fromStart = after == std::numeric_limits<std::int64_t>::min();
    Params p(1);
    std::string select = "SELECT " + columnList(cols) + " FROM " + quoteId(table);
    if (!fromStart) {
        p.addInteger(after);
        select += " WHERE " + quoteId(keyColumn) + " > $1";
    }
    select += " ORDER BY " + quoteId(keyColumn);
    if (limit)
        select += " LIMIT " + std::to_string(limit);
    RowHand hand(cols, sink);
    // Without a limit the rest of the table may be large, so it goes row by row; a limited page is
    // fetched as one result.
    if (!limit) {
        d->eachRow(select, p, [&](PGresult *r, int row) { hand(r, row); });
        return;
    }
    Result r = d->run(select, p);
    hand.all(r.get());
}

void PostgresEngine::scanRowsByPrefix(const std::string &table, const std::vector<ColumnDef> &cols,
                                      const std::string &column, const std::string &prefix,
                                      std::size_t limit, const CellSink &sink)
{
    auto def = std::find_if(cols.begin(), cols.end(),
                            [&](const ColumnDef &c) { return c.name == column; });
    if (def == cols.end())
        throw DataError("Coluna '" + column + "' fora das colunas lidas de '" + table + "'");
    // The prefix becomes a range in byte order, which has a meaning only for text, so other kinds
    // of column are refused before any SQL is sent.
    if (def->kind != FieldKind::Text && def->kind != FieldKind::Memo)
        throw DataError("Coluna '" + column + "' de '" + table + "' não é de texto");
    // The schema gives text columns COLLATE "C", so the column's index is in byte order: the
    // prefix is a range of it, read in order. The end is valid UTF-8, as the server requires.
    const SqlWhere w = prefixRangeSql(kDialect, column, prefix);
    Params p(2);
    for (const BoundValue &b : w.values)
        p.add(b.value, b.kind);
    std::string select = "SELECT " + columnList(cols) + " FROM " + quoteId(table) + w.text +
                         " ORDER BY " + quoteId(column);
    // Rows with equal text are put in key order, so a limit cuts at the same place each time.
    if (const ColumnDef *key = keyOf(cols))
        select += ", " + quoteId(key->name);
    if (limit)
        select += " LIMIT " + std::to_string(limit);
    Result r = d->run(select, p);
    RowHand(cols, sink).all(r.get());
}

std::size_t PostgresEngine::countRowsWhere(const std::string &table,
                                           const std::vector<ColumnDef> &cols,
                                           const std::vector<RowMatch> &where)
{
    // Counted in the index that answers the conditions, no row handed out.
    Params p(where.size() * 2);
    Result r =
        d->run("SELECT count(*) FROM " + quoteId(table) + whereClause(table, cols, where, p), p);
    // count(*) without grouping gives exactly one row, even when nothing matches, so the first
    // cell can be read without a check.
    return static_cast<std::size_t>(std::strtoull(PQgetvalue(r.get(), 0, 0), nullptr, 10));
}

// A database without the version table answers 0. An empty version table does too: max() is then
// null, which query() hands over as an empty text that atoi reads as 0.
int PostgresEngine::schemaVersion()
{
    Params none(0);
    Result exists = d->run("SELECT to_regclass('\"caldrin_versao\"') IS NOT NULL", none);
    if (PQgetvalue(exists.get(), 0, 0)[0] != 't')
        return 0;
    const auto rows = query("SELECT max(\"versao\") FROM \"caldrin_versao\"");
    return rows.empty() ? 0 : std::atoi(rows[0][0].c_str());
}

void PostgresEngine::readRows(const std::string &table, const std::vector<ColumnDef> &cols,
                              const std::function<void(std::vector<Value> &&row)> &sink)
{
    // The cells last only for the call, so each row is turned into values of its own, which the
    // sink may then move away.
    scanRows(table, cols, [&](const Cell *cells) {
        std::vector<Value> row;
        row.reserve(cols.size());
        for (std::size_t i = 0; i < cols.size(); ++i)
            row.push_back(cellToValue(cells[i], cols[i].kind));
        sink(std::move(row));
    });
}

bool PostgresEngine::readRow(const std::string &table, const std::vector<ColumnDef> &cols,
                             const std::string &keyColumn, std::int64_t key,
                             std::vector<Value> &row)
{
    // `row` is cleared only when the record is found; on false it keeps what the caller had in it.
    return scanRow(table, cols, keyColumn, key, [&](const Cell *cells) {
        row.clear();
        for (std::size_t i = 0; i < cols.size(); ++i)
            row.push_back(cellToValue(cells[i], cols[i].kind));
    });
}

// Returns the new record's number, or 0 for a table without a key column. A key value in `row` is
// not used: the number comes from the sequence, from an earlier insert left in doubt, or from the
// server with the insert itself.
std::int64_t PostgresEngine::insert(const std::string &table, const std::vector<ColumnDef> &cols,
                                    const std::vector<Value> &row)
{
    d->prefetched.clear(); // what was asked ahead may no longer be what is stored
    const ColumnDef *key = keyOf(cols);
    std::int64_t id = 0;
    if (key) {
        // The number is taken first, so an insert whose answer was lost can be found again.
        if (d->inDoubt.kind == Impl::InDoubt::Insert && d->inDoubt.table == table) {
            // The earlier insert to this table got no answer, so its number is used again. If the
            // row is there, the post must not create a second one; if it is not, the insert below
            // goes out under the same number.
            id = d->inDoubt.key;
            d->ensureConnected();
            if (d->keyExists(table, *key, id)) {
                // It did reach the server: this post becomes an update of that row.
                std::vector<Value> stored;
                // Takes the row as it is stored now, because the update that follows accepts only
                // a row still equal to what it is given as `before`.
                scanRow(table, cols, key->name, id, [&](const Cell *cells) {
                    for (std::size_t i = 0; i < cols.size(); ++i)
                        stored.push_back(cellToRawValue(cells[i]));
                });
                std::vector<Value> after = row;
                // Taking a null yes/no from the stored row keeps the schema's default there, as a
                // plain insert would have done, instead of writing null over it.
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    if (&cols[i] == key ||
                        (after[i].isNull() && cols[i].kind == FieldKind::Boolean))
                        after[i] = stored[i]; // the key, and what the insert left to the default
                }
                updateWhereUnchanged(table, cols, stored, after);
                d->inDoubt = {};
                return id;
            }
        } else if (d->depth == 0) {
            Params p(1);
            p.addText(d->sequenceOf(table, key->name));
            Result r = d->run("SELECT nextval($1::regclass)", p);
            id = std::atoll(PQgetvalue(r.get(), 0, 0));
        }
    }
    // Inside a transaction a lost answer takes the insert with it (nothing is in doubt), so
    // the number comes back with the insert itself.
    const bool numberReturned = key && id == 0 && d->depth > 0;
    // Null columns are left out so the schema's defaults (yes/no false) apply.
    std::string names, params;
    Params p(cols.size());
    int n = 0;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const bool isKey = &cols[i] == key;
        // The key is left out only when the server is to number the row. A null in any other
        // column is left out as well.
        if ((!isKey && row[i].isNull()) || (isKey && numberReturned))
            continue;
        if (n) {
            names += ',';
            params += ',';
        }
        names += quoteId(cols[i].name);
        // Counts only the columns that are sent: with the second of three left out, the others are
        // $1 and $2, matching the order in which the values are added.
        params += "$" + std::to_string(++n);
        if (isKey)
            p.addInteger(id);
        else
            p.add(row[i], cols[i].kind);
    }
    // With no column to send, an empty list of names would not be valid SQL, so the row is asked
    // for with DEFAULT VALUES.
    std::string sql =
        n == 0 ? "INSERT INTO " + quoteId(table) + " DEFAULT VALUES"
               : "INSERT INTO " + quoteId(table) + " (" + names + ") VALUES (" + params + ")";
    if (numberReturned)
        sql += " RETURNING " + quoteId(key->name);
    Impl::InDoubt doubt{Impl::InDoubt::Insert, table, id, {}, {}};
    // The doubt names the table and number, which is how the branch above recognises a repeated
    // post. A table without a key gets an empty doubt, since its row could not be found again.
    Result r = d->write(key ? doubt : Impl::InDoubt{}, [&] { return d->run(sql, p); });
    if (numberReturned)
        id = std::atoll(PQgetvalue(r.get(), 0, 0));
    return id;
}

// Writes the row only if it still holds `before`, comparing in the UPDATE itself so that nobody
// can change it between a check and the write. False means that no row matched: it was changed or
// deleted meanwhile.
bool PostgresEngine::updateWhereUnchanged(const std::string &table,
                                          const std::vector<ColumnDef> &cols,
                                          const std::vector<Value> &before,
                                          const std::vector<Value> &after)
{
    d->prefetched.clear();
    const ColumnDef *key = keyOf(cols);
    const std::int64_t id =
        key ? before[static_cast<std::size_t>(key - cols.data())].asInteger() : 0;
    std::vector<Value> expected = before;
    // Applies only when the same change is tried again: same table, key and earlier values as the
    // update whose answer was lost.
    if (d->inDoubt.kind == Impl::InDoubt::Update && d->inDoubt.table == table &&
        d->inDoubt.key == id && d->inDoubt.before == before) {
        // The lost update may have landed: then the row holds what it wrote.
        d->ensureConnected();
        // If the lost update did land, comparing with `before` would report a conflict with the
        // user's own change. Expecting the values it wrote lets this second try match the row.
        if (d->rowMatches(table, cols, d->inDoubt.after))
            expected = d->inDoubt.after;
    }
    std::string set;
    Params p(cols.size() * 2);
    int n = 0;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // The auto-number identifies the row and is not set, but it still takes part in the WHERE
        // comparison below.
        if (cols[i].autoNumber)
            continue;
        if (!set.empty())
            set += ',';
        set += quoteId(cols[i].name) + "=$" + std::to_string(++n);
        p.add(after[i], cols[i].kind);
    }
    // A table with nothing but an auto-number has no column to set, so the answer is just whether
    // the row is still as expected.
    if (set.empty())
        return d->rowMatches(table, cols, expected);
    // The WHERE values follow the SET values, so their numbering starts at n + 1. With four
    // columns, one of them the auto-number, SET uses $1 to $3 and the comparison begins at $4.
    for (std::size_t i = 0; i < cols.size(); ++i)
        p.add(expected[i], cols[i].kind);
    const std::string sql = "UPDATE " + quoteId(table) + " SET " + set + " WHERE " +
                            unchangedSql(kDialect, cols, n + 1);
    Impl::InDoubt doubt{Impl::InDoubt::Update, table, id, before, after};
    Result r = d->write(doubt, [&] { return d->run(sql, p); });
    return std::atoi(PQcmdTuples(r.get())) > 0;
}

// Deletes the row only if it still holds `before`, and returns false when it was changed or is
// already gone, except after a lost answer to this same delete.
bool PostgresEngine::deleteWhereUnchanged(const std::string &table,
                                          const std::vector<ColumnDef> &cols,
                                          const std::vector<Value> &before)
{
    d->prefetched.clear();
    const ColumnDef *key = keyOf(cols);
    const std::int64_t id =
        key ? before[static_cast<std::size_t>(key - cols.data())].asInteger() : 0;
    if (key && d->inDoubt.kind == Impl::InDoubt::Delete && d->inDoubt.table == table &&
        d->inDoubt.key == id && d->inDoubt.before == before) {
        d->ensureConnected();
        // The earlier delete did reach the server, so its success is reported now; running it
        // again would find no row and look like a conflict. If the key is still there, the delete
        // is simply sent once more.
        if (!d->keyExists(table, *key, id)) {
            d->inDoubt = {};
            return true;
        }
    }
    Params p(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i)
        p.add(before[i], cols[i].kind);
    Impl::InDoubt doubt{Impl::InDoubt::Delete, table, id, before, {}};
    Result r = d->write(doubt, [&] {
        return d->run("DELETE FROM " + quoteId(table) + " WHERE " + unchangedSql(kDialect, cols, 1),
                      p);
    });
    return std::atoi(PQcmdTuples(r.get())) > 0;
}

// Runs `work` and commits if it returns, or undoes it and passes the exception on if it throws.
// The depth tells the outer call from a nested one, and insert() also reads it to choose how it
// gets its number.
void PostgresEngine::transaction(const std::function<void()> &work)
{
    d->prefetched.clear();
    // Nested calls become savepoints of the outer transaction. The outer BEGIN waits for the
    // first statement and goes in its round trip: over a network every trip counts.
    const bool outer = d->depth == 0;
    if (outer)
        d->beginPending = true;
    else
        d->simple("SAVEPOINT nested");
    ++d->depth;
    try {
        work();
    } catch (...) {
        --d->depth;
        // With BEGIN still waiting there is no transaction on the server, and a ROLLBACK would
        // only cost a trip.
        if (outer && d->beginPending) {
            d->beginPending = false; // nothing was sent
            throw;
        }
        // On a lost connection there is nothing to send: the server drops an unfinished
        // transaction by itself.
        if (!d->lost()) {
            // ROLLBACK TO undoes the work but leaves the savepoint standing, so it is released as
            // well; the outer transaction can then go on if its caller catches the exception.
            const char *undo =
                outer ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT nested; RELEASE SAVEPOINT nested";
            d->sent(undo);
            ++d->roundTrips;
            // Sent directly and its result dropped, so a failing undo does not replace the
            // exception that tells what went wrong.
            PQclear(PQexec(d->conn.get(), undo));
        }
        throw;
    }
    --d->depth;
    // A `work` that sent no statement leaves BEGIN waiting; the flag must be taken back, or a
    // later statement would open a transaction that nobody ends.
    if (outer && d->beginPending) {
        d->beginPending = false; // nothing was sent: nothing to commit
        return;
    }
    try {
        d->simple(outer ? "COMMIT" : "RELEASE SAVEPOINT nested");
    } catch (...) {
        // Only the outer call rolls back here. A nested one passes the exception to the outer
        // transaction(), which undoes the whole unless `work` catches it.
        if (outer && !d->lost()) {
            ++d->statements;
            ++d->roundTrips;
            PQclear(PQexec(d->conn.get(), "ROLLBACK"));
        }
        throw;
    }
}

// Returns one line for each problem and an empty text when none is found. A failing table or index
// is noted and the check goes on to the next.
std::string PostgresEngine::integrityCheck()
{
    std::vector<std::string> problems;
    const auto tables = query("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() "
                              "ORDER BY tablename");
    for (const auto &t : tables) {
        const std::string &name = t[0];
        try {
            // Counting makes the server go through the table, so a table it cannot read shows up
            // as an error, which becomes a problem line.
            query("SELECT count(*) FROM " + quoteId(name));
        } catch (const DataError &e) {
            problems.push_back("tabela " + name + ": " + e.what());
            continue;
        }
        // An auto-number behind the highest stored one would refuse every new record.
        const auto cols = columns(name);
        if (const ColumnDef *key = keyOf(cols)) {
            const auto &seq = d->sequenceOf(name, key->name);
            Params p(1);
            p.addText(seq);
            // A sequence that was never used has a null last value, taken here as 0. With a last
            // number of 40 and a highest stored key of 57 the table is reported, since the next
            // numbers, from 41 on, may already be taken.
            Result r = d->run("SELECT coalesce(pg_sequence_last_value($1::regclass), 0)", p);
            const long long last = std::atoll(PQgetvalue(r.get(), 0, 0));
            const auto max =
                query("SELECT coalesce(max(" + quoteId(key->name) + "), 0) FROM " + quoteId(name));
            const long long highest = std::atoll(max[0][0].c_str());
            if (highest > last)
                problems.push_back("tabela " + name + ": a numeração automática (" +
                                   std::to_string(last) + ") está atrás do maior " + key->name +
                                   " (" + std::to_string(highest) + ")");
        }
    }
    // The server marks an index as not valid when, for example, building it concurrently was
    // broken off; queries do not use such an index.
    for (const auto &row :
         query("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = "
               "i.indexrelid WHERE c.relnamespace = current_schema()::regnamespace "
               "AND NOT i.indisvalid ORDER BY 1"))
        problems.push_back("índice inválido: " + row[0]);
    // The check of index structure needs the amcheck extension and is left out where that is not
    // installed. Its bt_index_check handles B-tree indexes only, hence the filter on the access
    // method.
    if (!query("SELECT 1 FROM pg_extension WHERE extname = 'amcheck'").empty()) {
        for (const auto &row :
             query("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                   "JOIN pg_am a ON a.oid = c.relam WHERE a.amname = 'btree' AND c.relnamespace = "
                   "current_schema()::regnamespace ORDER BY 1")) {
            try {
                Params p(1);
                p.addText(quoteId(row[0]));
                // Raises an error when the index is damaged and otherwise returns nothing of use,
                // so only the exception matters.
                d->run("SELECT bt_index_check($1::regclass)", p);
            } catch (const DataError &e) {
                problems.push_back("índice " + row[0] + ": " + e.what());
            }
        }
    }
    std::string out;
    for (const auto &p : problems) {
        if (!out.empty())
            out += '\n';
        out += p;
    }
    return out;
}

void PostgresEngine::execute(const std::string &sql)
{
    // SQL text may change tables (the tools' DDL): their columns are asked again.
    d->columnsOf.clear();
    d->prefetched.clear();
    d->simple(sql);
}

// Hands every cell over as text, with null and empty text both as "", so SQL that must tell them
// apart has to do it itself, as the coalesce() calls in integrityCheck() do. A statement that
// returns no rows gives an empty list.
std::vector<std::vector<std::string>> PostgresEngine::query(const std::string &sql)
{
    Result r = d->simple(sql);
    std::vector<std::vector<std::string>> rows;
    const int n = PQntuples(r.get()), m = PQnfields(r.get());
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> row;
        for (int j = 0; j < m; ++j)
            row.emplace_back(PQgetvalue(r.get(), i, j),
                             static_cast<std::size_t>(PQgetlength(r.get(), i, j)));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace caldrin
