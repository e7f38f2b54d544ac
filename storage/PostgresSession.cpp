// The session with the server: the connection and its set-up, reconnecting, the server's errors
// as the data layer's, prepared statements and cursors; and values in the server's text form.
#include "storage/PostgresSession.h"

#include "data/SqlNames.h"
#include "data/TextRules.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace caldrin {

namespace pg {

namespace {

constexpr int kFetchRows = 20000;

// The lock wait of SQLite's busy timeout, and the longest a plain read may take.
constexpr const char *kLockTimeout = "'5s'";
constexpr const char *kReadTimeout = "'60s'";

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

} // namespace

std::string currencyText(std::int64_t tenThousandths)
{
    const bool negative = tenThousandths < 0;
    const std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                     : static_cast<std::uint64_t>(tenThousandths);
    std::string frac = std::to_string(a % 10000);
    frac.insert(0, 4 - frac.size(), '0');
    return (negative ? "-" : "") + std::to_string(a / 10000) + "." + frac;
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

const ColumnDef *keyOf(const std::vector<ColumnDef> &cols)
{
    for (const auto &c : cols) {
        if (c.autoNumber)
            return &c;
    }
    return nullptr;
}

} // namespace pg

using namespace pg;

namespace {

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

PostgresEngine::PostgresEngine() : d(std::make_unique<Impl>()) {}
PostgresEngine::~PostgresEngine() = default;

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

std::string PostgresEngine::Impl::connectionError() const
{
    return std::string(trimmed(PQerrorMessage(conn.get())));
}

void PostgresEngine::Impl::fail(const std::string &why) const
{
    throw DataError("CALDRIN: servidor de banco de dados '" + server + "': " + why);
}

void PostgresEngine::Impl::failLost(const std::string &why) const
{
    throw DataError(failureMessage(FailureKind::Lost, "'" + server + "'"), FailureKind::Lost,
                    "PostgreSQL: " + why + "; " + server);
}

void PostgresEngine::Impl::setUpSession()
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

void PostgresEngine::Impl::ensureConnected(bool carriesBegin)
{
    connect();
    if (beginPending && !carriesBegin) {
        beginPending = false;
        simple("BEGIN");
    }
}

void PostgresEngine::Impl::connect()
{
    // A session the server ended while this one was idle (a restart, a killed backend)
    // shows only once its last words and the closed socket are read: read them now, so
    // that the statement about to go is sent on a new connection, never into the closed
    // one. Reading what is there costs no round trip.
    if (!inTransaction()) {
        for (int i = 0; i < 2 && PQstatus(conn.get()) == CONNECTION_OK; ++i) {
            if (!PQconsumeInput(conn.get()))
                break;
            PQisBusy(conn.get()); // parses it: a notice, or the end of the session
        }
    }
    if (PQstatus(conn.get()) == CONNECTION_OK && (inTransaction() || !endedByServer))
        return;
    if (inTransaction())
        failLost("connection lost inside a transaction: " + connectionError());
    PQreset(conn.get());
    prepared.clear();
    prefetched.clear();
    if (PQstatus(conn.get()) != CONNECTION_OK)
        failLost("no connection: " + connectionError());
    setUpSession();
}

Result PostgresEngine::Impl::check(PGresult *raw, const std::string &what)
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

Result PostgresEngine::Impl::run(const std::string &sql, Params &p)
{
    if (depth == 0 && sql.rfind("SELECT", 0) == 0)
        return retryingRead([&] { return runOnce(sql, p); });
    return runOnce(sql, p);
}

Result PostgresEngine::Impl::runOnce(const std::string &sql, Params &p)
{
    ensureConnected(true);
    auto it = prepared.find(sql);
    if (it == prepared.end()) {
        const std::string name = "s" + std::to_string(prepared.size() + 1);
        ++roundTrips;
        check(PQprepare(conn.get(), name.c_str(), sql.c_str(), 0, nullptr));
        it = prepared.emplace(sql, name).first;
    }
    if (beginPending)
        return beginWith(it->second, p);
    ++roundTrips;
    ++statements;
    return check(PQexecPrepared(conn.get(), it->second.c_str(), p.count(), p.values(), p.lengths(),
                                p.formats(), 0));
}

Result PostgresEngine::Impl::beginWith(const std::string &name, Params &p)
{
    PGconn *c = conn.get();
    if (PQenterPipelineMode(c) != 1) {
        ensureConnected(); // the BEGIN alone
        ++roundTrips;
        ++statements;
        return check(
            PQexecPrepared(c, name.c_str(), p.count(), p.values(), p.lengths(), p.formats(), 0));
    }
    // From here the server may hold the transaction: a failure below is rolled back.
    beginPending = false;
    bool ok = PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
              PQsendQueryPrepared(c, name.c_str(), p.count(), p.values(), p.lengths(), p.formats(),
                                  0) == 1 &&
              PQpipelineSync(c) == 1;
    ++roundTrips;
    statements += 2;
    std::vector<Result> results = pipelineResults(2, ok);
    check(results.size() > 0 ? results[0].release() : nullptr, "BEGIN");
    return check(results.size() > 1 ? results[1].release() : nullptr);
}

Result PostgresEngine::Impl::simple(const std::string &sql)
{
    ensureConnected(true);
    const std::string text = beginPending ? "BEGIN; " + sql : sql;
    beginPending = false;
    ++roundTrips;
    sent(text);
    return check(PQexec(conn.get(), text.c_str()));
}

void PostgresEngine::Impl::eachRow(const std::string &select, Params &p,
                                   const std::function<void(PGresult *, int)> &row,
                                   bool wholeResult)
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

void PostgresEngine::Impl::eachRowOnce(const std::string &select, Params &p,
                                       const std::function<void(PGresult *, int)> &row,
                                       bool wholeResult)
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

const std::string &PostgresEngine::Impl::sequenceOf(const std::string &table,
                                                    const std::string &keyColumn)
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

bool PostgresEngine::Impl::rowMatches(const std::string &table, const std::vector<ColumnDef> &cols,
                                      const std::vector<Value> &values)
{
    Params p(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i)
        p.add(values[i], cols[i].kind);
    Result r =
        run("SELECT 1 FROM " + quoteId(table) + " WHERE " + unchangedSql(kDialect, cols, 1), p);
    return PQntuples(r.get()) > 0;
}

bool PostgresEngine::Impl::keyExists(const std::string &table, const ColumnDef &key,
                                     std::int64_t id)
{
    Params p(1);
    p.addInteger(id);
    Result r = run("SELECT 1 FROM " + quoteId(table) + " WHERE " + quoteId(key.name) + " = $1", p);
    return PQntuples(r.get()) > 0;
}

} // namespace caldrin
