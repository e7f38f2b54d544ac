// Row searches asked ahead in one round trip (libpq's pipeline mode), and the answers kept for
// the calls that make them.
#include "storage/PostgresSession.h"

#include <unordered_map>

namespace caldrin {

using namespace pg;

PGresult *PostgresEngine::Impl::prefetchedFor(const std::string &sql, const Params &p) const
{
    if (prefetched.empty())
        return nullptr;
    const auto key = p.key();
    for (const auto &f : prefetched)
        if (f.sql == sql && f.params == key)
            return f.rows.get();
    return nullptr;
}

std::vector<Result> PostgresEngine::Impl::pipelineResults(std::size_t sent, bool &ok)
{
    PGconn *c = conn.get();
    // Every statement's result in order, up to the sync's; the nulls between them end each.
    std::vector<Result> results;
    for (std::size_t nulls = 0; ok;) {
        PGresult *raw = PQgetResult(c);
        if (!raw) {
            if (PQstatus(c) != CONNECTION_OK || ++nulls > 2 * sent + 2)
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
    return results;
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
    std::vector<Result> results = d->pipelineResults(asks.size(), ok);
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

} // namespace caldrin
