/*
 * Reads and first fills a per-operator, per-day counter derived from the consultation log. Reading
 * sums the counter's rows and leaves the log alone; filling scans the log once, groups it in
 * memory, then inserts one row per group.
 */
#include "rules/DailyCounts.h"

#include "data/CellCodec.h"
#include "data/Database.h"
#include "data/RowMatch.h"

#include <map>
#include <utility>
#include <vector>

namespace caldrin {

namespace {

const char *const kLog = "tbl_Estatisticas03";
const char *const kCounts = "tbl_Estatisticas03_Dia";

// Order matters: the scans read cells by position (0 operator, 1 day, 2 count), and the fill takes
// the first two as the log's columns.
std::vector<ColumnDef> countColumns()
{
    return {ColumnDef{"Usuario", FieldKind::Text, 50, false},
            ColumnDef{"Data", FieldKind::DateTime, 0, false},
            ColumnDef{"Qtd", FieldKind::Integer, 0, false}};
}

} // namespace

std::int64_t loggedConsultations(Database &db, const std::string &login, const DateTime &day)
{
    std::int64_t count = 0;
    // The time of `day` is dropped before matching. Parts of 3 and 4 give 7; no matching row gives
    // 0.
    db.engine().scanRowsWhere(
        kCounts, countColumns(),
        {RowMatch{"Usuario", Value::text(login), false},
         RowMatch{"Data", Value::dateTime(DateTime{day.year, day.month, day.day}), false}},
        0, [&](const Cell *cells) { count += cells[2].i; });
    return count;
}

void fillDailyCounts(Database &db)
{
    Engine &engine = db.engine();
    const auto cols = countColumns();
    bool counted = false;
    // One existing row is enough to stop: filling again would add rows that the reading sums,
    // doubling the counts.
    engine.scanRowsWhere(kCounts, cols, {}, 1, [&](const Cell *) { counted = true; });
    if (counted)
        return;
    // Keyed by the stored cells, as the triggers key them: a day stored in another form of
    // text is another row, and the count asks for the form the consultation writes.
    std::map<std::pair<std::string, std::string>, std::pair<std::vector<Value>, std::int64_t>> days;
    const std::vector<ColumnDef> logCols(cols.begin(), cols.begin() + 2);
    engine.scanRows(kLog, logCols, [&](const Cell *cells) {
        if (cells[0].type == Cell::Null || cells[1].type == Cell::Null)
            return;
        auto key = std::make_pair(std::string(cells[0].data, cells[0].size),
                                  cells[1].type == Cell::Integer
                                      ? std::to_string(cells[1].i)
                                      : std::string(cells[1].data, cells[1].size));
        // Only a pair's first row stores its raw values; three equal log rows leave one entry
        // counting 3.
        auto [at, added] = days.try_emplace(std::move(key));
        if (added)
            at->second.first = {cellToRawValue(cells[0]), cellToRawValue(cells[1])};
        ++at->second.second;
    });
    for (auto &[key, day] : days) {
        day.first.push_back(Value::integer(day.second));
        engine.insert(kCounts, cols, day.first);
    }
}

// The comparison is exact, so a name in other letter case gives false.
bool keptByTriggers(const std::string &table)
{
    return table == kCounts;
}

} // namespace caldrin
