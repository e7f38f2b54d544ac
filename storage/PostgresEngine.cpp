// The PostgreSQL engine through libpq. Identifiers in SQL text are table and column names from
// the schema, quoted; every value is a parameter. Results come as text and are turned into the
// same raw cells the SQLite engine hands out.
#include "storage/PostgresEngine.h"
#include "storage/Connect.h"

#include "data/CellCodec.h"
#include "data/PrefixRange.h"
#include "data/SqlNames.h"
#include "data/Table.h"
#include "data/TextRules.h"
#include "storage/SchemaUpgrade.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <unordered_map>

#include <sys/stat.h>

namespace caldrin {

namespace {

constexpr int kFetchRows = 20000;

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

std::string currencyText(std::int64_t tenThousandths)
{
    const bool negative = tenThousandths < 0;
    const std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                     : static_cast<std::uint64_t>(tenThousandths);
    std::string frac = std::to_string(a % 10000);
    frac.insert(0, 4 - frac.size(), '0');
    return (negative ? "-" : "") + std::to_string(a / 10000) + "." + frac;
}

// "123.4500", "-0.5" -> ten-thousandths; extra decimals are cut (numeric(19,4) has four).
std::int64_t parseCurrency(const char *s, std::size_t n)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    std::int64_t whole = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9')
        whole = whole * 10 + (s[i++] - '0');
    std::int64_t frac = 0;
    int digits = 0;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            if (digits < 4) {
                frac = frac * 10 + (s[i] - '0');
                ++digits;
            }
            ++i;
        }
    }
    while (digits++ < 4)
        frac *= 10;
    const std::int64_t v = whole * 10000 + frac;
    return negative ? -v : v;
}

// The server prints "YYYY-MM-DD HH:MM:SS[.f...]"; the stored form keeps milliseconds only when
// they are not zero.
void isoFromServer(const char *s, std::size_t n, std::string &out)
{
    if (n <= 19 || s[19] != '.') {
        out.assign(s, n);
        return;
    }
    int ms = 0;
    int digits = 0;
    for (std::size_t i = 20; i < n && digits < 3 && s[i] >= '0' && s[i] <= '9'; ++i, ++digits)
        ms = ms * 10 + (s[i] - '0');
    while (digits++ < 3)
        ms *= 10;
    out.assign(s, 19);
    if (ms) {
        char buf[16];
        std::snprintf(buf, sizeof buf, ".%03d", ms % 1000);
        out += buf;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// bytea in the hex output form "\x0a1b..." (bytea_output = hex is set for the session).
void bytesFromServer(const char *s, std::size_t n, std::string &out)
{
    out.clear();
    if (n < 2 || s[0] != '\\' || s[1] != 'x') {
        out.assign(s, n);
        return;
    }
    out.reserve((n - 2) / 2);
    for (std::size_t i = 2; i + 1 < n; i += 2)
        out += static_cast<char>(hexDigit(s[i]) << 4 | hexDigit(s[i + 1]));
}

// One text-format result value as the raw cell of a column of `kind`.
Cell cellFromText(const char *s, std::size_t n, bool isNull, FieldKind kind, std::string &scratch)
{
    Cell c;
    if (isNull)
        return c;
    switch (kind) {
    case FieldKind::AutoNumber:
    case FieldKind::Integer:
    case FieldKind::SmallInt: {
        c.type = Cell::Integer;
        std::from_chars(s, s + n, c.i);
        return c;
    }
    case FieldKind::Boolean:
        c.type = Cell::Integer;
        c.i = n > 0 && s[0] == 't' ? 1 : 0;
        return c;
    case FieldKind::Currency:
        c.type = Cell::Integer;
        c.i = parseCurrency(s, n);
        return c;
    case FieldKind::DateTime:
        isoFromServer(s, n, scratch);
        c.type = Cell::Text;
        c.data = scratch.data();
        c.size = scratch.size();
        return c;
    case FieldKind::Bytes:
        bytesFromServer(s, n, scratch);
        c.type = Cell::Blob;
        c.data = scratch.data();
        c.size = scratch.size();
        return c;
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    c.type = Cell::Text;
    c.data = s;
    c.size = n;
    return c;
}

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

std::string whereUnchanged(const std::vector<ColumnDef> &cols, int firstParam)
{
    // The auto-number with "=" so the row is found by its key; the rest NULL-safe.
    std::string w;
    int p = firstParam;
    for (const auto &c : cols) {
        if (!w.empty())
            w += " AND ";
        w += quoteId(c.name) + (c.autoNumber ? " = $" : " IS NOT DISTINCT FROM $") +
             std::to_string(p++);
    }
    return w;
}

const ColumnDef *keyOf(const std::vector<ColumnDef> &cols)
{
    for (const auto &c : cols) {
        if (c.autoNumber)
            return &c;
    }
    return nullptr;
}

struct Parsed
{
    PQconninfoOption *opts = nullptr;
    explicit Parsed(const std::string &conninfo)
    {
        char *err = nullptr;
        opts = PQconninfoParse(conninfo.c_str(), &err);
        if (err)
            PQfreemem(err);
    }
    ~Parsed()
    {
        if (opts)
            PQconninfoFree(opts);
    }
    std::optional<std::string> get(const char *key) const
    {
        for (auto *o = opts; o && o->keyword; ++o) {
            if (std::strcmp(o->keyword, key) == 0 && o->val && *o->val)
                return std::string(o->val);
        }
        return std::nullopt;
    }
};

} // namespace

std::string describeConnection(const std::string &conninfo)
{
    Parsed p(conninfo);
    if (!p.opts)
        return "(texto de conexão inválido)";
    std::string out;
    for (const char *key : {"host", "hostaddr", "port", "dbname", "user"}) {
        if (auto v = p.get(key)) {
            if (!out.empty())
                out += ' ';
            out += std::string(key) + "=" + *v;
        }
    }
    return out.empty() ? "(padrões do libpq)" : out;
}

bool connectionHasPassword(const std::string &conninfo)
{
    Parsed p(conninfo);
    return p.get("password").has_value();
}

// ---- the engine ----

// The lock wait of SQLite's busy timeout, and the longest a plain read may take.
constexpr const char *kLockTimeout = "'5s'";
constexpr const char *kReadTimeout = "'60s'";

FailureKind postgresFailureKind(const std::string &sqlstate)
{
    // Exact codes first, then by class (the first two characters).
    static const std::pair<const char *, FailureKind> exact[] = {
        {"53100", FailureKind::DiskFull}, {"42501", FailureKind::Denied},
        {"55P03", FailureKind::Busy},     {"57014", FailureKind::Busy},
        {"40001", FailureKind::Busy},     {"40P01", FailureKind::Busy},
        {"57P01", FailureKind::Lost},     {"57P02", FailureKind::Lost},
        {"57P03", FailureKind::Lost},     {"23505", FailureKind::Duplicate},
        {"25006", FailureKind::ReadOnly}, {"XX001", FailureKind::Corrupt},
        {"XX002", FailureKind::Corrupt},  {"58030", FailureKind::Io},
    };
    for (const auto &[code, kind] : exact) {
        if (sqlstate == code)
            return kind;
    }
    static const std::pair<const char *, FailureKind> byClass[] = {
        {"08", FailureKind::Lost},   {"23", FailureKind::Invalid}, {"22", FailureKind::Invalid},
        {"28", FailureKind::Denied}, {"40", FailureKind::Busy},
    };
    for (const auto &[prefix, kind] : byClass) {
        if (sqlstate.compare(0, 2, prefix) == 0)
            return kind;
    }
    return FailureKind::General;
}

struct PostgresEngine::Impl
{
    Conn conn;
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
        Result rows;
    };
    std::vector<Prefetched> prefetched;

    PGresult *prefetchedFor(const std::string &sql, const Params &p) const
    {
        if (prefetched.empty())
            return nullptr;
        const auto key = p.key();
        for (const auto &f : prefetched)
            if (f.sql == sql && f.params == key)
                return f.rows.get();
        return nullptr;
    }
    std::unordered_map<std::string, std::string> sequences; // table -> its auto-number sequence
    int depth = 0;
    bool endedByServer = false; // a FATAL notice came while idle: the session is over

    // A write whose outcome the lost connection hid.
    struct InDoubt
    {
        enum Kind { None, Insert, Update, Delete } kind = None;
        std::string table;
        std::int64_t key = 0;
        std::vector<Value> before, after;
    } inDoubt;

    [[noreturn]] void fail(const std::string &why) const
    {
        throw DataError("CALDRIN: servidor de banco de dados '" + server + "': " + why);
    }

    // The connection dropped: the operator reads what happened and what to do, the log gets
    // libpq's words.
    [[noreturn]] void failLost(const std::string &why) const
    {
        throw DataError(failureMessage(FailureKind::Lost, "'" + server + "'"), FailureKind::Lost,
                        "PostgreSQL: " + why + "; " + server);
    }

    std::string connectionError() const { return std::string(trimmed(PQerrorMessage(conn.get()))); }

    void setUpSession()
    {
        // Notices are not shown; only the server's last words before it ends the session are
        // noted, as they come before the closed socket does.
        endedByServer = false;
        PQsetNoticeReceiver(
            conn.get(),
            [](void *self, const PGresult *notice) {
                const char *severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
                if (severity &&
                    (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0))
                    static_cast<Impl *>(self)->endedByServer = true;
            },
            this);
        // A row or table another connection holds is given up after the time SQLite's busy
        // wait takes, with the same "ocupado" message, instead of waiting without a word.
        Result r(PQexec(conn.get(), ("SET client_encoding TO 'UTF8'; SET DateStyle TO 'ISO, YMD'; "
                                     "SET bytea_output TO 'hex'; SET client_min_messages TO "
                                     "warning; SET standard_conforming_strings TO on; "
                                     "SET lock_timeout TO " +
                                     std::string(kLockTimeout))
                                        .c_str()));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            fail(std::string(trimmed(PQresultErrorMessage(r.get()))));
    }

    // Before each call: a connection lost meanwhile is made again (not inside a transaction,
    // whose work went with the connection).
    void ensureConnected()
    {
        // A session the server ended while this one was idle (a restart, a killed backend)
        // shows only once its last words and the closed socket are read: read them now, so
        // that the statement about to go is sent on a new connection, never into the closed
        // one. Reading what is there costs no round trip.
        if (depth == 0) {
            for (int i = 0; i < 2 && PQstatus(conn.get()) == CONNECTION_OK; ++i) {
                if (!PQconsumeInput(conn.get()))
                    break;
                PQisBusy(conn.get()); // parses it: a notice, or the end of the session
            }
        }
        if (PQstatus(conn.get()) == CONNECTION_OK && !(depth == 0 && endedByServer))
            return;
        if (depth > 0)
            failLost("connection lost inside a transaction: " + connectionError());
        PQreset(conn.get());
        prepared.clear();
        prefetched.clear();
        if (PQstatus(conn.get()) != CONNECTION_OK)
            failLost("no connection: " + connectionError());
        setUpSession();
    }

    bool lost() const { return PQstatus(conn.get()) != CONNECTION_OK; }

    Result check(PGresult *raw, const std::string &what = {})
    {
        Result r(raw);
        const auto st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_COPY_IN)
            return r;
        const char *primary = r ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        const char *code = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
        const std::string sqlstate = code ? code : "";
        std::string why = primary ? primary : connectionError();
        if (why.empty())
            why = connectionError();
        if (lost())
            failLost(sqlstate + " " + why);
        // The server's words (English, naming its files and objects) go to the log; the
        // operator reads what the kind of failure means and what to do.
        const std::string technical = "PostgreSQL " + sqlstate + ": " + why +
                                      (what.empty() ? "" : " (" + what + ")") + "; " + server;
        // A trigger's RAISE EXCEPTION text is the database's own message for the operator, as
        // a trigger's RAISE() is on SQLite.
        if (sqlstate == "P0001")
            throw DataError(why, FailureKind::General, technical);
        const FailureKind kind = postgresFailureKind(sqlstate);
        throw DataError(failureMessage(kind, "'" + server + "'"), kind, technical);
    }

    // A read that lost its connection outside a transaction is made once more on a new one;
    // it changed nothing, so nothing can be done twice.
    template <class F> Result retryingRead(F &&call)
    {
        try {
            return call();
        } catch (const DataError &e) {
            if (e.kind() != FailureKind::Lost || depth > 0)
                throw;
        }
        return call();
    }

    Result run(const std::string &sql, Params &p)
    {
        if (depth == 0 && sql.rfind("SELECT", 0) == 0)
            return retryingRead([&] { return runOnce(sql, p); });
        return runOnce(sql, p);
    }

    Result runOnce(const std::string &sql, Params &p)
    {
        ensureConnected();
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            const std::string name = "s" + std::to_string(prepared.size() + 1);
            ++roundTrips;
            check(PQprepare(conn.get(), name.c_str(), sql.c_str(), 0, nullptr));
            it = prepared.emplace(sql, name).first;
        }
        ++roundTrips;
        ++statements;
        return check(PQexecPrepared(conn.get(), it->second.c_str(), p.count(), p.values(),
                                    p.lengths(), p.formats(), 0));
    }

    Result simple(const std::string &sql)
    {
        ensureConnected();
        ++roundTrips;
        sent(sql);
        return check(PQexec(conn.get(), sql.c_str()));
    }

    // Hands every row of a query to `row`, a batch at a time through a cursor, so a million
    // rows never sit in one result.
    // `wholeResult`: every row will be read, so the plan is chosen for the whole result (a
    // cursor's default favours the first rows: a long walk of the key's index, filtering).
    void eachRow(const std::string &select, Params &p,
                 const std::function<void(PGresult *, int)> &row, bool wholeResult = false)
    {
        // Retried on a new connection only while no row was handed out, so none comes twice.
        bool handedOut = false;
        const auto counted = [&](PGresult *r, int i) {
            handedOut = true;
            row(r, i);
        };
        if (depth > 0)
            return eachRowOnce(select, p, counted, wholeResult);
        try {
            eachRowOnce(select, p, counted, wholeResult);
        } catch (const DataError &e) {
            if (e.kind() != FailureKind::Lost || handedOut)
                throw;
            eachRowOnce(select, p, counted, wholeResult);
        }
    }

    void eachRowOnce(const std::string &select, Params &p,
                     const std::function<void(PGresult *, int)> &row, bool wholeResult)
    {
        ensureConnected();
        const bool own = depth == 0;
        // A read that runs away is cut off rather than freezing the workstation.
        if (own)
            simple("BEGIN; SET LOCAL statement_timeout TO " + std::string(kReadTimeout) +
                   (wholeResult ? "; SET LOCAL cursor_tuple_fraction TO 1" : ""));
        try {
            ++roundTrips;
            ++statements;
            check(PQexecParams(conn.get(),
                               ("DECLARE caldrin_scan NO SCROLL CURSOR FOR " + select).c_str(),
                               p.count(), nullptr, p.values(), p.lengths(), p.formats(), 0));
            const std::string fetch = "FETCH " + std::to_string(kFetchRows) + " FROM caldrin_scan";
            for (;;) {
                Result r = simple(fetch);
                const int n = PQntuples(r.get());
                for (int i = 0; i < n; ++i)
                    row(r.get(), i);
                if (n < kFetchRows)
                    break;
            }
            simple(own ? "COMMIT" : "CLOSE caldrin_scan");
        } catch (...) {
            if (!lost()) {
                ++statements;
                PQclear(PQexec(conn.get(), own ? "ROLLBACK" : "CLOSE caldrin_scan"));
            }
            throw;
        }
    }

    const std::string &sequenceOf(const std::string &table, const std::string &keyColumn)
    {
        auto it = sequences.find(table);
        if (it != sequences.end())
            return it->second;
        Params p(2);
        p.addText(quoteId(table));
        p.addText(keyColumn);
        Result r = run("SELECT pg_get_serial_sequence($1, $2)", p);
        if (PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0))
            fail("a tabela '" + table + "' não tem numeração automática");
        return sequences.emplace(table, PQgetvalue(r.get(), 0, 0)).first->second;
    }

    bool rowMatches(const std::string &table, const std::vector<ColumnDef> &cols,
                    const std::vector<Value> &values)
    {
        Params p(cols.size());
        for (std::size_t i = 0; i < cols.size(); ++i)
            p.add(values[i], cols[i].kind);
        Result r = run("SELECT 1 FROM " + quoteId(table) + " WHERE " + whereUnchanged(cols, 1), p);
        return PQntuples(r.get()) > 0;
    }

    bool keyExists(const std::string &table, const ColumnDef &key, std::int64_t id)
    {
        Params p(1);
        p.addInteger(id);
        Result r =
            run("SELECT 1 FROM " + quoteId(table) + " WHERE " + quoteId(key.name) + " = $1", p);
        return PQntuples(r.get()) > 0;
    }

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

PostgresEngine::PostgresEngine() : d(std::make_unique<Impl>()) {}
PostgresEngine::~PostgresEngine() = default;

namespace {

/// libpq quietly skips a password file that other accounts may read and then reports only
/// that no password was supplied; the operator is told the real cause. Empty when the file
/// (the connection's passfile, PGPASSFILE or ~/.pgpass) is absent or private.
std::string ignoredPasswordFile(PGconn *conn)
{
    std::string file;
    if (PQconninfoOption *opts = PQconninfo(conn)) {
        for (PQconninfoOption *o = opts; o->keyword; ++o)
            if (std::strcmp(o->keyword, "passfile") == 0 && o->val && *o->val)
                file = o->val;
        PQconninfoFree(opts);
    }
    if (file.empty()) {
        if (const char *env = std::getenv("PGPASSFILE"); env && *env)
            file = env;
        else if (const char *home = std::getenv("HOME"); home && *home)
            file = std::string(home) + "/.pgpass";
    }
#ifndef _WIN32
    struct stat st
    {
    };
    if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    return "o arquivo de senhas " + file +
           " foi ignorado pelo PostgreSQL porque outras contas "
           "podem lê-lo (modo " +
           mode + "); deixe-o só para esta conta: chmod 600 " + file;
#else
    return {};
#endif
}

} // namespace

std::unique_ptr<PostgresEngine> PostgresEngine::connect(const std::string &conninfo)
{
    std::unique_ptr<PostgresEngine> e(new PostgresEngine);
    e->d->conninfo = conninfo;
    e->d->server = describeConnection(conninfo);
    Parsed parsed(conninfo);
    if (!parsed.opts)
        throw DataError("CALDRIN: texto de conexão inválido: '" + describeConnection(conninfo) +
                        "'");
    e->d->conn.reset(PQconnectdb(conninfo.c_str()));
    if (!e->d->conn)
        e->d->fail("sem memória para a conexão");
    if (PQstatus(e->d->conn.get()) != CONNECTION_OK) {
        std::string why;
        if (PQconnectionNeedsPassword(e->d->conn.get()))
            why = ignoredPasswordFile(e->d->conn.get());
        throw DataError("CALDRIN: Não foi possível conectar ao servidor de banco de dados '" +
                        e->d->server + "': " + (why.empty() ? e->d->connectionError() : why));
    }
    e->d->setUpSession();
    return e;
}

const std::string &PostgresEngine::server() const
{
    return d->server;
}

std::vector<ColumnDef> PostgresEngine::columns(const std::string &table)
{
    if (auto known = d->columnsOf.find(table); known != d->columnsOf.end())
        return known->second;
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
        if (identity) {
            def.kind = FieldKind::AutoNumber;
            def.autoNumber = true;
        } else if (type == "int4" || type == "int8") {
            def.kind = FieldKind::Integer;
        } else if (type == "int2") {
            def.kind = FieldKind::SmallInt;
        } else if (type == "varchar" || type == "bpchar") {
            def.kind = FieldKind::Text;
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
    RowHand(const std::vector<ColumnDef> &cols, const CellSink &sink)
        : m_cols(cols), m_sink(sink), m_cells(cols.size()), m_scratch(cols.size())
    {
    }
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

// The conditions of a row search as SQL text of quoted names and numbered parameters; the
// values go to `p`, in the order of the numbers.
std::string whereClause(const std::string &table, const std::vector<ColumnDef> &cols,
                        const std::vector<RowMatch> &where, Params &p)
{
    int n = 0;
    std::string conditions;
    auto add = [&](const std::string &c) {
        conditions += conditions.empty() ? " WHERE " : " AND ";
        conditions += c;
    };
    auto param = [&] { return "$" + std::to_string(++n); };
    for (const auto &m : where) {
        auto def = std::find_if(cols.begin(), cols.end(),
                                [&](const ColumnDef &c) { return c.name == m.column; });
        if (def == cols.end())
            throw DataError("Coluna '" + m.column + "' fora das colunas lidas de '" + table + "'");
        const bool textColumn = def->kind == FieldKind::Text || def->kind == FieldKind::Memo;
        if (!m.pairColumn.empty()) {
            // Each pair its own entry of the two columns' index.
            auto second = std::find_if(cols.begin(), cols.end(),
                                       [&](const ColumnDef &c) { return c.name == m.pairColumn; });
            if (second == cols.end())
                throw DataError("Coluna '" + m.pairColumn + "' fora das colunas lidas de '" +
                                table + "'");
            std::string any;
            for (const auto &[a, b] : m.pairs) {
                p.add(a, def->kind);
                std::string both = "(" + quoteId(m.column) + " = " + param();
                p.add(b, second->kind);
                both += " AND " + quoteId(m.pairColumn) + " = " + param() + ")";
                any += any.empty() ? both : " OR " + both;
            }
            add("(" + any + ")");
            continue;
        }
        if (m.op != RowMatch::Op::Equal) {
            // A range over the column's own order: text in byte order, timestamps as such
            // (the order of their ISO text), so the column's index answers it. A null text is
            // the empty text: in the range exactly when the empty text is.
            const std::string col = textColumn || !m.value.isText()
                                        ? quoteId(m.column)
                                        : "CAST(" + quoteId(m.column) + " AS text) COLLATE \"C\"";
            p.add(m.value, def->kind);
            const std::string cond = col + rangeOperator(m.op) + param();
            const bool nullIn = m.value.isText() &&
                                rowMatchHolds(m.op, std::string_view().compare(m.value.asText()));
            add(nullIn ? "(" + col + " IS NULL OR " + cond + ")" : cond);
            continue;
        }
        const std::string col = textColumn
                                    ? quoteId(m.column)
                                    : "CAST(" + quoteId(m.column) + " AS text) COLLATE \"C\"";
        if (m.prefix || m.value.isText()) {
            const std::string &text = m.value.asText();
            if (m.prefix && text.empty())
                continue; // every text begins with the empty text
            if (text.empty()) {
                add("(" + col + " IS NULL OR " + col + " = '')");
            } else if (!m.prefix) {
                p.addText(text);
                add(col + " = " + param());
            } else {
                const std::string end = prefixRangeEnd(text);
                p.addText(text);
                if (end.empty()) {
                    add(col + " >= " + param());
                } else {
                    const std::string from = param();
                    p.addText(end);
                    add("(" + col + " >= " + from + " AND " + col + " < " + param() + ")");
                }
            }
        } else if (m.value.isNull()) {
            add(quoteId(m.column) + " IS NULL");
        } else {
            p.add(m.value, def->kind);
            add(quoteId(m.column) + " = " + param());
        }
    }
    return conditions;
}

} // namespace

namespace {

/// The statement of a row search; `lookup` false for a scan of every row, read through a
/// cursor.
std::string rowsWhereSelect(const std::string &table, const std::vector<ColumnDef> &cols,
                            const std::vector<RowMatch> &where, std::size_t limit, Params &p,
                            bool &lookup)
{
    // Text columns compare in byte order (COLLATE "C" in the schema), so a prefix is a range
    // the column's index answers. Values are parameters; the text holds only quoted names.
    const std::string conditions = whereClause(table, cols, where, p);
    std::string select = "SELECT " + columnList(cols) + " FROM " + quoteId(table) + conditions;
    if (const ColumnDef *key = keyOf(cols))
        select += " ORDER BY " + quoteId(key->name);
    if (limit)
        select += " LIMIT " + std::to_string(limit);
    lookup = !conditions.empty() || limit;
    return select;
}

} // namespace

void PostgresEngine::scanRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                                   const std::vector<RowMatch> &where, std::size_t limit,
                                   const CellSink &sink)
{
    Params p(where.size() * 2);
    bool lookup = false;
    const std::string select = rowsWhereSelect(table, cols, where, limit, p, lookup);
    RowHand hand(cols, sink);
    if (!lookup) {
        d->eachRow(select, p, [&](PGresult *r, int row) { hand(r, row); });
        return;
    }
    if (PGresult *asked = d->prefetchedFor(select, p)) {
        hand.all(asked);
        return;
    }
    // A lookup: one prepared statement, its few rows in one result.
    Result r = d->run(select, p);
    hand.all(r.get());
}

void PostgresEngine::prefetchRowsWhere(const std::vector<RowRead> &reads)
{
    if (d->depth > 0)
        return;
    struct Ask
    {
        std::string sql;
        Params p{0};
        std::string name;
        bool prepare = false;
    };
    std::vector<Ask> asks;
    for (const RowRead &r : reads) {
        Ask a;
        a.p = Params(r.where.size() * 2);
        bool lookup = false;
        a.sql = rowsWhereSelect(r.table, r.cols, r.where, r.limit, a.p, lookup);
        if (lookup && !d->prefetchedFor(a.sql, a.p))
            asks.push_back(std::move(a));
    }
    if (asks.empty())
        return;
    d->ensureConnected();
    // Statements not prepared yet are prepared in the same trip, under names of their own: a
    // pipeline that fails leaves no name that a later prepare could meet.
    std::unordered_map<std::string, std::string> fresh;
    for (Ask &a : asks) {
        if (auto it = d->prepared.find(a.sql); it != d->prepared.end()) {
            a.name = it->second;
        } else if (auto f = fresh.find(a.sql); f != fresh.end()) {
            a.name = f->second;
        } else {
            a.name = "p" + std::to_string(++d->pipelined);
            a.prepare = true;
            fresh.emplace(a.sql, a.name);
        }
    }
    PGconn *c = d->conn.get();
    if (PQenterPipelineMode(c) != 1)
        return;
    bool ok = true;
    for (Ask &a : asks) {
        if (a.prepare)
            ok = ok && PQsendPrepare(c, a.name.c_str(), a.sql.c_str(), 0, nullptr) == 1;
        ok = ok && PQsendQueryPrepared(c, a.name.c_str(), a.p.count(), a.p.values(), a.p.lengths(),
                                       a.p.formats(), 0) == 1;
    }
    d->statements += asks.size();
    ok = ok && PQpipelineSync(c) == 1;
    ++d->roundTrips;
    // Every statement's result in order, up to the sync's; the nulls between them end each.
    std::vector<Result> results;
    for (std::size_t nulls = 0; ok;) {
        PGresult *raw = PQgetResult(c);
        if (!raw) {
            if (PQstatus(c) != CONNECTION_OK || ++nulls > 2 * asks.size() + 2)
                ok = false;
            continue;
        }
        if (PQresultStatus(raw) == PGRES_PIPELINE_SYNC) {
            PQclear(raw);
            break;
        }
        results.emplace_back(raw);
    }
    PQexitPipelineMode(c);
    std::vector<Impl::Prefetched> answers;
    std::size_t at = 0;
    for (Ask &a : asks) {
        if (!ok)
            break;
        if (a.prepare)
            ok = at < results.size() && PQresultStatus(results[at++].get()) == PGRES_COMMAND_OK;
        ok = ok && at < results.size() && PQresultStatus(results[at].get()) == PGRES_TUPLES_OK;
        if (ok)
            answers.push_back({a.sql, a.p.key(), std::move(results[at++])});
    }
    // A statement refused here is asked again by its own call, which reports it.
    if (!ok)
        return;
    for (auto &[sql, name] : fresh)
        d->prepared.emplace(sql, name);
    for (auto &answer : answers)
        d->prefetched.push_back(std::move(answer));
}

void PostgresEngine::dropPrefetched()
{
    d->prefetched.clear();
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
    d->eachRow(
        select, p, [&](PGresult *r, int row) { hand(r, row); }, !where.empty());
}

std::vector<RowGroup>
PostgresEngine::countGroupsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                                 const std::vector<RowMatch> &where, const std::string &groupColumn,
                                 const std::string &sumColumn, std::size_t largest)
{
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
    if (def->kind != FieldKind::Text && def->kind != FieldKind::Memo)
        throw DataError("Coluna '" + column + "' de '" + table + "' não é de texto");
    // The schema gives text columns COLLATE "C", so the column's index is in byte order: the
    // prefix is a range of it, read in order. The end is valid UTF-8, as the server requires.
    const std::string col = quoteId(column);
    const std::string end = prefixRangeEnd(prefix);
    Params p(2);
    p.addText(prefix);
    std::string select =
        "SELECT " + columnList(cols) + " FROM " + quoteId(table) + " WHERE " + col + " >= $1";
    if (!end.empty()) {
        p.addText(end);
        select += " AND " + col + " < $2";
    }
    select += " ORDER BY " + col;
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
    return static_cast<std::size_t>(std::strtoull(PQgetvalue(r.get(), 0, 0), nullptr, 10));
}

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
    return scanRow(table, cols, keyColumn, key, [&](const Cell *cells) {
        row.clear();
        for (std::size_t i = 0; i < cols.size(); ++i)
            row.push_back(cellToValue(cells[i], cols[i].kind));
    });
}

std::int64_t PostgresEngine::insert(const std::string &table, const std::vector<ColumnDef> &cols,
                                    const std::vector<Value> &row)
{
    d->prefetched.clear(); // what was asked ahead may no longer be what is stored
    const ColumnDef *key = keyOf(cols);
    std::int64_t id = 0;
    if (key) {
        // The number is taken first, so an insert whose answer was lost can be found again.
        if (d->inDoubt.kind == Impl::InDoubt::Insert && d->inDoubt.table == table) {
            id = d->inDoubt.key;
            d->ensureConnected();
            if (d->keyExists(table, *key, id)) {
                // It did reach the server: this post becomes an update of that row.
                std::vector<Value> stored;
                scanRow(table, cols, key->name, id, [&](const Cell *cells) {
                    for (std::size_t i = 0; i < cols.size(); ++i)
                        stored.push_back(cellToRawValue(cells[i]));
                });
                std::vector<Value> after = row;
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    if (&cols[i] == key ||
                        (after[i].isNull() && cols[i].kind == FieldKind::Boolean))
                        after[i] = stored[i]; // the key, and what the insert left to the default
                }
                updateWhereUnchanged(table, cols, stored, after);
                d->inDoubt = {};
                return id;
            }
        } else {
            Params p(1);
            p.addText(d->sequenceOf(table, key->name));
            Result r = d->run("SELECT nextval($1::regclass)", p);
            id = std::atoll(PQgetvalue(r.get(), 0, 0));
        }
    }
    // Null columns are left out so the schema's defaults (yes/no false) apply.
    std::string names, params;
    Params p(cols.size());
    int n = 0;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const bool isKey = &cols[i] == key;
        if (!isKey && row[i].isNull())
            continue;
        if (n) {
            names += ',';
            params += ',';
        }
        names += quoteId(cols[i].name);
        params += "$" + std::to_string(++n);
        if (isKey)
            p.addInteger(id);
        else
            p.add(row[i], cols[i].kind);
    }
    const std::string sql =
        n == 0 ? "INSERT INTO " + quoteId(table) + " DEFAULT VALUES"
               : "INSERT INTO " + quoteId(table) + " (" + names + ") VALUES (" + params + ")";
    Impl::InDoubt doubt{Impl::InDoubt::Insert, table, id, {}, {}};
    d->write(key ? doubt : Impl::InDoubt{}, [&] { return d->run(sql, p); });
    return id;
}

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
    if (d->inDoubt.kind == Impl::InDoubt::Update && d->inDoubt.table == table &&
        d->inDoubt.key == id && d->inDoubt.before == before) {
        // The lost update may have landed: then the row holds what it wrote.
        d->ensureConnected();
        if (d->rowMatches(table, cols, d->inDoubt.after))
            expected = d->inDoubt.after;
    }
    std::string set;
    Params p(cols.size() * 2);
    int n = 0;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].autoNumber)
            continue;
        if (!set.empty())
            set += ',';
        set += quoteId(cols[i].name) + "=$" + std::to_string(++n);
        p.add(after[i], cols[i].kind);
    }
    if (set.empty())
        return d->rowMatches(table, cols, expected);
    for (std::size_t i = 0; i < cols.size(); ++i)
        p.add(expected[i], cols[i].kind);
    const std::string sql =
        "UPDATE " + quoteId(table) + " SET " + set + " WHERE " + whereUnchanged(cols, n + 1);
    Impl::InDoubt doubt{Impl::InDoubt::Update, table, id, before, after};
    Result r = d->write(doubt, [&] { return d->run(sql, p); });
    return std::atoi(PQcmdTuples(r.get())) > 0;
}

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
        return d->run("DELETE FROM " + quoteId(table) + " WHERE " + whereUnchanged(cols, 1), p);
    });
    return std::atoi(PQcmdTuples(r.get())) > 0;
}

void PostgresEngine::transaction(const std::function<void()> &work)
{
    d->prefetched.clear();
    // Nested calls become savepoints of the outer transaction.
    const bool outer = d->depth == 0;
    d->simple(outer ? "BEGIN" : "SAVEPOINT nested");
    ++d->depth;
    try {
        work();
    } catch (...) {
        --d->depth;
        if (!d->lost()) {
            const char *undo =
                outer ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT nested; RELEASE SAVEPOINT nested";
            d->sent(undo);
            PQclear(PQexec(d->conn.get(), undo));
        }
        throw;
    }
    --d->depth;
    try {
        d->simple(outer ? "COMMIT" : "RELEASE SAVEPOINT nested");
    } catch (...) {
        if (outer && !d->lost()) {
            ++d->statements;
            PQclear(PQexec(d->conn.get(), "ROLLBACK"));
        }
        throw;
    }
}

std::string PostgresEngine::integrityCheck()
{
    std::vector<std::string> problems;
    const auto tables = query("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() "
                              "ORDER BY tablename");
    for (const auto &t : tables) {
        const std::string &name = t[0];
        try {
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
    for (const auto &row :
         query("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = "
               "i.indexrelid WHERE c.relnamespace = current_schema()::regnamespace "
               "AND NOT i.indisvalid ORDER BY 1"))
        problems.push_back("índice inválido: " + row[0]);
    if (!query("SELECT 1 FROM pg_extension WHERE extname = 'amcheck'").empty()) {
        for (const auto &row :
             query("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                   "JOIN pg_am a ON a.oid = c.relam WHERE a.amname = 'btree' AND c.relnamespace = "
                   "current_schema()::regnamespace ORDER BY 1")) {
            try {
                Params p(1);
                p.addText(quoteId(row[0]));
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

namespace {

// One value in COPY's text format.
void copyText(const Value &v, FieldKind kind, std::string &out)
{
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    std::string text;
    if (v.isBytes()) {
        static const char hex[] = "0123456789abcdef";
        out += "\\\\x";
        for (unsigned char b : v.asBytes()) {
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        return;
    }
    if (v.isInteger()) {
        const std::int64_t i = v.asInteger();
        text = kind == FieldKind::Currency  ? currencyText(i)
               : kind == FieldKind::Boolean ? (i ? "t" : "f")
                                            : std::to_string(i);
    } else if (v.isCurrency()) {
        text = currencyText(v.asCurrency().tenThousandths);
    } else if (v.isBoolean()) {
        text = v.asBoolean() ? "t" : "f";
    } else if (v.isDateTime()) {
        text = v.asDateTime().toIso();
    } else {
        text = v.asText();
    }
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace

std::int64_t PostgresEngine::copyIn(const std::string &table, const std::vector<ColumnDef> &cols,
                                    const std::function<void(const RowPush &push)> &produce)
{
    d->ensureConnected();
    d->check(PQexec(d->conn.get(),
                    ("COPY " + quoteId(table) + " (" + columnList(cols) + ") FROM STDIN").c_str()));
    std::int64_t count = 0;
    std::string buf;
    auto flush = [&] {
        if (PQputCopyData(d->conn.get(), buf.data(), static_cast<int>(buf.size())) != 1)
            d->fail("cópia interrompida: " + d->connectionError());
        buf.clear();
    };
    try {
        produce([&](const std::vector<Value> &row) {
            for (std::size_t i = 0; i < cols.size(); ++i) {
                if (i)
                    buf += '\t';
                copyText(i < row.size() ? row[i] : Value(), cols[i].kind, buf);
            }
            buf += '\n';
            ++count;
            if (buf.size() > (1 << 20))
                flush();
        });
        flush();
    } catch (...) {
        PQputCopyEnd(d->conn.get(), "cópia cancelada");
        PQclear(PQgetResult(d->conn.get()));
        throw;
    }
    if (PQputCopyEnd(d->conn.get(), nullptr) != 1)
        d->fail("cópia interrompida: " + d->connectionError());
    d->check(PQgetResult(d->conn.get()), "COPY " + table);
    while (PGresult *rest = PQgetResult(d->conn.get()))
        PQclear(rest);
    if (const ColumnDef *key = keyOf(cols)) {
        const auto &seq = d->sequenceOf(table, key->name);
        Params p(1);
        p.addText(seq);
        d->run("SELECT setval($1::regclass, greatest((SELECT coalesce(max(" + quoteId(key->name) +
                   "), 0) FROM " + quoteId(table) + "), 1), (SELECT count(*) > 0 FROM " +
                   quoteId(table) + "))",
               p);
    }
    return count;
}

// ---- schema.sql in the server's types ----

namespace {

std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One column line of a CREATE TABLE: the name as written, then the declared type and the rest.
std::string serverColumn(const std::string &line)
{
    const std::size_t close = line.find('"', 1);
    if (line.empty() || line[0] != '"' || close == std::string::npos)
        throw DataError("schema.sql: coluna ilegível: " + line);
    const std::string name = line.substr(0, close + 1);
    const std::string rest(trimmed(std::string_view(line).substr(close + 1)));
    const std::string u = upper(rest);
    auto starts = [&](const char *p) { return u.rfind(p, 0) == 0; };
    if (starts("INTEGER PRIMARY KEY AUTOINCREMENT"))
        return name + " integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    std::string type, tail;
    std::size_t used = 0;
    auto word = [&](const char *w, const char *pg) {
        if (!starts(w))
            return false;
        type = pg;
        used = std::strlen(w);
        return true;
    };
    if (starts("VARCHAR(")) {
        const std::size_t end = rest.find(')');
        type = "varchar" + rest.substr(7, end - 6) + " COLLATE \"C\"";
        used = end + 1;
    } else if (!(word("MEMO TEXT", "text COLLATE \"C\"") || word("DATETIME", "timestamp(3)") ||
                 word("CURRENCY", "numeric(19,4)") || word("SMALLINT", "smallint") ||
                 word("INTEGER", "integer") || word("BOOLEAN", "boolean") ||
                 word("BLOB", "bytea"))) {
        throw DataError("schema.sql: tipo sem equivalente no servidor: " + line);
    }
    tail = rest.substr(used);
    if (type == "boolean") {
        const std::string t = upper(tail);
        if (const auto at = t.find("DEFAULT 0"); at != std::string::npos)
            tail.replace(at, 9, "DEFAULT false");
        else if (const auto at1 = t.find("DEFAULT 1"); at1 != std::string::npos)
            tail.replace(at1, 9, "DEFAULT true");
    }
    return name + " " + type + tail;
}

} // namespace

namespace {

// One object of schema.sql in the server's terms.
struct ServerObject
{
    enum Kind { Table, Index, Trigger } kind = Table;
    std::string name;
    std::string sql;
    std::vector<std::pair<std::string, std::string>> columns; // name, definition (tables)
};

std::string unquoted(const std::string &quotedName)
{
    if (quotedName.size() >= 2 && quotedName.front() == '"' && quotedName.back() == '"')
        return quotedName.substr(1, quotedName.size() - 2);
    return quotedName;
}

// The name after `keyword` ("TABLE", "INDEX") in a CREATE statement.
std::string createdName(const std::string &stmt, const std::string &keyword)
{
    const std::size_t at = upper(stmt).find(keyword) + keyword.size();
    std::size_t from = stmt.find_first_not_of(' ', at);
    std::size_t to = stmt[from] == '"' ? stmt.find('"', from + 1) + 1 : stmt.find(' ', from);
    return unquoted(stmt.substr(from, to - from));
}

// `CREATE TRIGGER "N" <when and on what> BEGIN <statements> END` as a plpgsql function of
// the same name running the statements (NEW and OLD read alike in both engines) and a trigger
// calling it.
ServerObject serverTrigger(const std::string &stmt)
{
    ServerObject o;
    o.kind = ServerObject::Trigger;
    o.name = createdName(stmt, "TRIGGER");
    const std::string u = upper(stmt);
    const std::size_t nameEnd = stmt.find('"', stmt.find('"') + 1) + 1;
    const std::size_t begin = u.find("\nBEGIN");
    const std::size_t end = u.rfind("\nEND");
    if (nameEnd == 0 || begin == std::string::npos || end == std::string::npos || end < begin)
        throw DataError("schema.sql: gatilho ilegível: " + stmt);
    const std::string header(trimmed(std::string_view(stmt).substr(nameEnd, begin - nameEnd)));
    const std::string body = stmt.substr(begin + 7, end - begin - 7);
    const std::string name = quoteId(o.name);
    o.sql = "CREATE FUNCTION " + name + "() RETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN" + body +
            "\n  RETURN NULL;\nEND\n$$;\nCREATE TRIGGER " + name + " " + header +
            " EXECUTE FUNCTION " + name + "();\n";
    return o;
}

std::vector<ServerObject> serverObjects(const std::string &schemaSql, int &version)
{
    // Statements without comments, split at the semicolons (schema.sql quotes none); a
    // trigger's body holds semicolons of its own and ends at END; on a line of its own.
    std::string text;
    std::istringstream in(schemaSql);
    for (std::string line; std::getline(in, line);) {
        if (const auto dash = line.find("--"); dash != std::string::npos)
            line.erase(dash);
        text += line + "\n";
    }
    std::vector<ServerObject> out;
    version = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t first = text.find_first_not_of(" \t\r\n", start);
        const bool trigger =
            first != std::string::npos && upper(text.substr(first, 14)) == "CREATE TRIGGER";
        std::size_t end = trigger ? text.find("\nEND;", first) : text.find(';', start);
        if (trigger && end == std::string::npos)
            throw DataError("schema.sql: gatilho sem END;");
        if (trigger)
            end += 4;
        if (end == std::string::npos)
            end = text.size();
        const std::string stmt(trimmed(std::string_view(text).substr(start, end - start)));
        start = end + 1;
        if (stmt.empty())
            continue;
        const std::string u = upper(stmt);
        if (u.rfind("CREATE TABLE", 0) == 0) {
            ServerObject o;
            o.name = createdName(stmt, "TABLE");
            const std::size_t open = stmt.find('(');
            const std::size_t close = stmt.rfind(')');
            std::istringstream body(stmt.substr(open + 1, close - open - 1));
            for (std::string line; std::getline(body, line);) {
                line = std::string(trimmed(line));
                if (!line.empty() && line.back() == ',')
                    line.pop_back();
                if (line.empty())
                    continue;
                const std::string def = serverColumn(line);
                o.columns.emplace_back(unquoted(def.substr(0, def.find('"', 1) + 1)), def);
            }
            o.sql = stmt.substr(0, open) + "(\n";
            for (std::size_t i = 0; i < o.columns.size(); ++i)
                o.sql += "  " + o.columns[i].second + (i + 1 < o.columns.size() ? ",\n" : "\n");
            o.sql += ");\n";
            out.push_back(std::move(o));
        } else if (u.rfind("CREATE INDEX", 0) == 0 || u.rfind("CREATE UNIQUE INDEX", 0) == 0) {
            ServerObject o;
            o.kind = ServerObject::Index;
            o.name = createdName(stmt, "INDEX");
            o.sql = stmt + ";\n";
            out.push_back(std::move(o));
        } else if (trigger) {
            out.push_back(serverTrigger(stmt));
        } else if (u.rfind("PRAGMA USER_VERSION", 0) == 0) {
            version = std::atoi(
                std::string(trimmed(std::string_view(stmt).substr(stmt.find('=') + 1))).c_str());
        } else if (u.rfind("PRAGMA", 0) == 0) {
            continue; // engine settings of the embedded file
        } else {
            throw DataError("schema.sql: instrução sem equivalente no servidor: " + stmt);
        }
    }
    return out;
}

std::string versionSql(int version)
{
    return "CREATE TABLE IF NOT EXISTS \"caldrin_versao\" (\"versao\" integer NOT NULL);\n"
           "DELETE FROM \"caldrin_versao\";\n"
           "INSERT INTO \"caldrin_versao\" VALUES (" +
           std::to_string(version) + ");\n";
}

} // namespace

std::string postgresSchemaSql(const std::string &schemaSql, SchemaPart part)
{
    int version = 0;
    std::string out;
    for (const auto &o : serverObjects(schemaSql, version)) {
        const bool table = o.kind == ServerObject::Table;
        if (part == SchemaPart::All || (part == SchemaPart::Tables) == table)
            out += o.sql + (table ? "\n" : "");
    }
    // The embedded file keeps its version in its header; the server, in a table of its own.
    return part == SchemaPart::AfterRows ? out : out + versionSql(version);
}

void PostgresEngine::setSchemaVersion(int version)
{
    execute(versionSql(version));
}

UpgradeReport upgradeServer(const std::string &conninfo, const std::vector<PostUpgradeStep> &steps)
{
    UpgradeReport report;
    int declared = 0;
    const auto wanted = serverObjects(schemaSql(), declared);
    report.toVersion = schemaVersion();
    auto database = deskDatabase(PostgresEngine::connect(conninfo));
    auto &server = static_cast<PostgresEngine &>(database->engine());
    auto exists = [&](const std::string &name) {
        return server.query("SELECT to_regclass('" + std::string("\"") + name + "\"')")[0][0] != "";
    };
    server.transaction([&] {
        report.fromVersion = server.schemaVersion();
        if (report.fromVersion > report.toVersion)
            throw DataError("CALDRIN: o esquema do banco de dados do servidor '" + server.server() +
                            "' está na versão " + std::to_string(report.fromVersion) +
                            ", mais nova que a versão " + std::to_string(report.toVersion) +
                            " deste programa; nada foi alterado");
        // Tables first (with their columns), then the indexes over them.
        for (const auto &o : wanted) {
            if (o.kind != ServerObject::Table)
                continue;
            if (!exists(o.name)) {
                server.execute(o.sql);
                report.created.push_back("tabela " + o.name);
                continue;
            }
            const auto have = server.columns(o.name);
            for (const auto &column : o.columns) {
                const std::string &name = column.first;
                if (std::none_of(have.begin(), have.end(),
                                 [&](const ColumnDef &c) { return c.name == name; })) {
                    server.execute("ALTER TABLE " + quoteId(o.name) + " ADD COLUMN " +
                                   column.second);
                    report.created.push_back("coluna " + o.name + "." + name);
                }
            }
        }
        for (const auto &o : wanted) {
            if (o.kind != ServerObject::Index || exists(o.name))
                continue;
            // A unique index over values that already repeat waits until they are resolved.
            const auto repeated = repeatedUniqueValues(*database, o.sql);
            if (!repeated.empty()) {
                report.deferred.push_back(deferredIndexLine(o.name, o.sql, repeated));
                continue;
            }
            server.execute(o.sql);
            report.created.push_back("índice " + o.name);
        }
        // The triggers before the steps: from then on the log waits for this transaction, so
        // a step that fills what they keep misses no row written meanwhile.
        auto hasTrigger = [&](const std::string &name) {
            // The name is schema.sql's own, not outside input.
            return server.query("SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal AND "
                                "tgname = '" +
                                name + "'")[0][0] != "0";
        };
        for (const auto &o : wanted) {
            if (o.kind != ServerObject::Trigger || hasTrigger(o.name))
                continue;
            server.execute(o.sql);
            report.created.push_back("gatilho " + o.name);
        }
        runPostUpgradeSteps(*database, steps);
        for (const auto &s : steps)
            report.steps.push_back(s.name);
        server.setSchemaVersion(report.toVersion);
    });
    return report;
}

} // namespace caldrin
