/*
 * Leaves each client's idempotency key on one row. The table is scanned once to pick the newest
 * row per client and key and to gather the rows that lose theirs; releaseKey then empties the key
 * on those, after the scan has ended, so no row is written while the scan still reads.
 */
#include "rules/IdempotencyKeys.h"

#include "data/Database.h"
#include "data/Value.h"

#include <map>
#include <utility>

namespace caldrin {

namespace {

const char *const kLinks = "tbl_Consultas_Servidor";

std::vector<ColumnDef> keyColumns()
{
    return {ColumnDef{"ID", FieldKind::AutoNumber, 0, true},
            ColumnDef{"Cliente", FieldKind::Integer, 0, false},
            ColumnDef{"Chave", FieldKind::Text, 100, false}};
}

} // namespace

void releaseKey(Database &db, const std::vector<std::int64_t> &ids, const std::string &key)
{
    const std::vector<ColumnDef> cols = {keyColumns()[0], keyColumns()[2]};
    for (const std::int64_t id : ids)
        db.updateRow(kLinks, cols, {Value::integer(id), Value::text(key)},
                     {Value::integer(id), Value::text("")});
}

void keepNewestKeys(Database &db)
{
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> newest;
    std::map<std::string, std::vector<std::int64_t>> older;
    db.engine().scanRows(kLinks, keyColumns(), [&](const Cell *cells) {
        if (cells[1].type != Cell::Integer || cells[2].type != Cell::Text || cells[2].size == 0)
            return;
        std::string key(cells[2].data, cells[2].size);
        auto [at, first] = newest.try_emplace({cells[1].i, key}, cells[0].i);
        if (first)
            return;
        std::int64_t released = cells[0].i;
        // The higher ID wins whatever order the rows come in: with 7 kept and 9 arriving, 9
        // becomes the keeper and 7 is released.
        if (released > at->second)
            std::swap(released, at->second);
        older[key].push_back(released);
    });
    for (const auto &[key, ids] : older)
        releaseKey(db, ids, key);
}

} // namespace caldrin
