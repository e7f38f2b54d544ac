// The session with the server that the PostgreSQL engine's files share (its reads and writes,
// its pipeline, its bulk copy): the connection and its set-up, reconnecting, the server's errors
// as the data layer's, prepared statements and cursors, writes in doubt; and values in the
// server's text form. Private to storage/Postgres*.cpp.
#pragma once

#include "data/DataError.h"
#include "data/Database.h"
#include "data/WhereRules.h"
#include "storage/PostgresEngine.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace caldrin::pg {

/// Numbered markers; a column read as text needs the byte-order collation the schema gives the
/// text columns; a list is one array parameter.
inline const SqlDialect kDialect{.numberedMarkers = true,
                                 .byteCollation = "C",
                                 .listAsArray = true,
                                 .nullSafeEquals = " IS NOT DISTINCT FROM "};

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter
{
    void operator()(PGconn *c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

/// Ten-thousandths as the server's numeric text ("123.4500", "-0.5000").
std::string currencyText(std::int64_t tenThousandths);
/// One text-format result value as the raw cell of a column of `kind`; `scratch` keeps the
/// converted text the cell points at.
Cell cellFromText(const char *s, std::size_t n, bool isNull, FieldKind kind, std::string &scratch);

// Parameters of one statement: text values, bytes in binary form, null as a null pointer.
class Params
{
public:
    explicit Params(std::size_t n) { m_text.reserve(n); }

    void add(const Value &v, FieldKind kind)
    {
        if (v.isNull()) {
            push(nullptr, 0, 0);
        } else if (v.isBytes()) {
            const auto &b = v.asBytes();
            // A non-null pointer even for no bytes: a null one would send NULL.
            static const char none = 0;
            push(b.empty() ? &none : reinterpret_cast<const char *>(b.data()),
                 static_cast<int>(b.size()), 1);
        } else if (v.isText()) {
            pushText(v.asText());
        } else if (v.isInteger()) {
            const std::int64_t i = v.asInteger();
            if (kind == FieldKind::Currency)
                pushText(currencyText(i));
            else if (kind == FieldKind::Boolean)
                pushText(i ? "t" : "f");
            else
                pushText(std::to_string(i));
        } else if (v.isCurrency()) {
            pushText(currencyText(v.asCurrency().tenThousandths));
        } else if (v.isBoolean()) {
            pushText(v.asBoolean() ? "t" : "f");
        } else if (v.isDateTime()) {
            pushText(v.asDateTime().toIso());
        }
    }
    void addInteger(std::int64_t i) { pushText(std::to_string(i)); }
    void addText(const std::string &s) { pushText(s); }

    int count() const { return static_cast<int>(m_values.size()); }
    /// Every parameter as one text, its kind first: what tells two statements' values apart.
    std::vector<std::string> key() const
    {
        std::vector<std::string> out;
        for (std::size_t i = 0, t = 0; i < m_values.size(); ++i) {
            if (m_isText[i])
                out.push_back("T" + m_text[t++]);
            else if (!m_values[i])
                out.push_back("N");
            else
                out.push_back("B" +
                              std::string(m_values[i], static_cast<std::size_t>(m_lengths[i])));
        }
        return out;
    }
    const char *const *values()
    {
        // Text values live in a deque-like store that never moves: point at them now.
        for (std::size_t i = 0, t = 0; i < m_values.size(); ++i) {
            if (m_isText[i])
                m_values[i] = m_text[t++].c_str();
        }
        return m_values.data();
    }
    const int *lengths() const { return m_lengths.data(); }
    const int *formats() const { return m_formats.data(); }

private:
    void push(const char *p, int len, int format)
    {
        m_values.push_back(p);
        m_lengths.push_back(len);
        m_formats.push_back(format);
        m_isText.push_back(0);
    }
    void pushText(std::string s)
    {
        const int len = static_cast<int>(s.size());
        m_text.push_back(std::move(s));
        push(nullptr, len, 0);
        m_isText.back() = 1;
    }

    std::vector<std::string> m_text;
    std::vector<const char *> m_values;
    std::vector<int> m_lengths, m_formats;
    std::vector<char> m_isText;
};

/// The auto-number among `cols`; null when there is none.
const ColumnDef *keyOf(const std::vector<ColumnDef> &cols);
/// The conditions of a row search as SQL text of quoted names and numbered parameters; the
/// values go to `p`, in the order of the numbers.
std::string whereClause(const std::string &table, const std::vector<ColumnDef> &cols,
                        const std::vector<RowMatch> &where, Params &p);
/// The statement of a row search; `lookup` false for a scan of every row, read through a
/// cursor.
std::string rowsWhereSelect(const std::string &table, const std::vector<ColumnDef> &cols,
                            const std::vector<RowMatch> &where, std::size_t limit, Params &p,
                            bool &lookup);

} // namespace caldrin::pg

namespace caldrin {

struct PostgresEngine::Impl
{
    pg::Conn conn;
    std::string conninfo;
    std::string server;
    std::unordered_map<std::string, std::string> prepared; // SQL -> statement name
    std::size_t pipelined = 0; // statements prepared in a pipeline, named p1, p2...
    std::uint64_t roundTrips = 0;
    std::uint64_t statements = 0;
    // A text of statements as one call sends it: each ';' ends one (the engine's own texts
    // quote none).
    void sent(const std::string &sql)
    {
        statements += 1 + static_cast<std::uint64_t>(std::count(
                              sql.begin(), sql.end() - (sql.ends_with(';') ? 1 : 0), ';'));
    }
    // The tables' columns, asked once: the program refuses a schema other than its own, and
    // DDL (execute) forgets them.
    std::unordered_map<std::string, std::vector<ColumnDef>> columnsOf;
    // Answers of prefetchRowsWhere: a statement's text and parameters, and its rows.
    struct Prefetched
    {
        std::string sql;
        std::vector<std::string> params;
        pg::Result rows;
    };
    std::vector<Prefetched> prefetched;
    std::unordered_map<std::string, std::string> sequences; // table -> its auto-number sequence
    int depth = 0;
    // The outer transaction's BEGIN, not sent yet: it goes in the same round trip as the
    // transaction's first statement (a transaction that sends none costs none).
    bool beginPending = false;
    bool endedByServer = false; // a FATAL notice came while idle: the session is over
    // The server holds a transaction of this session open.
    bool inTransaction() const { return depth > 0 && !beginPending; }

    // A write whose outcome the lost connection hid.
    struct InDoubt
    {
        enum Kind { None, Insert, Update, Delete } kind = None;
        std::string table;
        std::int64_t key = 0;
        std::vector<Value> before, after;
    } inDoubt;

    /// The rows prefetchRowsWhere brought for this statement and these values; null when none.
    PGresult *prefetchedFor(const std::string &sql, const pg::Params &p) const;

    [[noreturn]] void fail(const std::string &why) const;
    // The connection dropped: the operator reads what happened and what to do, the log gets
    // libpq's words.
    [[noreturn]] void failLost(const std::string &why) const;
    std::string connectionError() const;
    void setUpSession();
    // Before each call: a connection lost meanwhile is made again (not inside a transaction,
    // whose work went with the connection); then a pending BEGIN goes alone, unless
    // `carriesBegin`: the call sends it with its own statement (beginWith).
    void ensureConnected(bool carriesBegin = false);
    void connect();
    // The pending BEGIN and the prepared statement `name` in one round trip; the statement's
    // result.
    pg::Result beginWith(const std::string &name, pg::Params &p);
    // After a pipeline of `sent` statements and its sync: their results in order, then out of
    // pipeline mode; `ok` turns false when the connection failed meanwhile.
    std::vector<pg::Result> pipelineResults(std::size_t sent, bool &ok);
    bool lost() const { return PQstatus(conn.get()) != CONNECTION_OK; }
    // The result of a call, or the data layer's error for the server's.
    pg::Result check(PGresult *raw, const std::string &what = {});

    // A read that lost its connection outside a transaction is made once more on a new one;
    // it changed nothing, so nothing can be done twice.
    template <class F> pg::Result retryingRead(F &&call)
    {
        try {
            return call();
        } catch (const DataError &e) {
            if (e.kind() != FailureKind::Lost || depth > 0)
                throw;
        }
        return call();
    }

    // A statement prepared once per connection, then run with `p`.
    pg::Result run(const std::string &sql, pg::Params &p);
    pg::Result runOnce(const std::string &sql, pg::Params &p);
    // SQL text without parameters (one or more statements).
    pg::Result simple(const std::string &sql);

    // Hands every row of a query to `row`, a batch at a time through a cursor, so a million
    // rows never sit in one result.
    // `wholeResult`: every row will be read, so the plan is chosen for the whole result (a
    // cursor's default favours the first rows: a long walk of the key's index, filtering).
    void eachRow(const std::string &select, pg::Params &p,
                 const std::function<void(PGresult *, int)> &row, bool wholeResult = false);
    void eachRowOnce(const std::string &select, pg::Params &p,
                     const std::function<void(PGresult *, int)> &row, bool wholeResult);

    const std::string &sequenceOf(const std::string &table, const std::string &keyColumn);
    bool rowMatches(const std::string &table, const std::vector<ColumnDef> &cols,
                    const std::vector<Value> &values);
    bool keyExists(const std::string &table, const ColumnDef &key, std::int64_t id);

    // Runs a write; a connection lost on the way marks it in doubt before the error goes on.
    // A write of the same table settles what was in doubt there (the next insert into a table
    // takes over its number, so a record is never stored twice); others leave it in doubt.
    template <class F> auto write(InDoubt doubt, F &&f) -> decltype(f())
    {
        try {
            auto result = f();
            if (inDoubt.table == doubt.table)
                inDoubt = {};
            return result;
        } catch (const DataError &) {
            if (lost() && depth == 0)
                inDoubt = std::move(doubt);
            throw;
        }
    }
};

} // namespace caldrin
