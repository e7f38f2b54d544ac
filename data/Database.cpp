// The engine interface's defaults (the raw scans, searches, counts and groups made through
// readRows/readRow and compared in memory) and the connection every table object writes through.
#include "data/Database.h"

#include "data/CellCodec.h"
#include "data/DataError.h"
#include "data/RowMatch.h"
#include "data/RowStore.h"
#include "data/TextRules.h"
#include "data/WhereRules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace caldrin {

// ---- Engine defaults: raw scans through the Value interface ----

void Engine::scanRows(const std::string &table, const std::vector<ColumnDef> &cols,
                      const CellSink &sink)
{
    // One buffer per column, handed to valueToCell beside the cell. Cells hold raw pointers, so
    // the buffers are declared outside the callback and outlive every sink call; the next row
    // overwrites them.
    std::vector<std::string> scratch(cols.size());
    std::vector<Cell> cells(cols.size());
    readRows(table, cols, [&](std::vector<Value> &&row) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = valueToCell(row[i], scratch[i]);
        sink(cells.data());
    });
}

// When the row is gone the sink is not called at all, so a caller learns of it only from the
// return value.
bool Engine::scanRow(const std::string &table, const std::vector<ColumnDef> &cols,
                     const std::string &keyColumn, std::int64_t key, const CellSink &sink)
{
    std::vector<Value> row;
    if (!readRow(table, cols, keyColumn, key, row))
        return false;
    std::vector<std::string> scratch(cols.size());
    std::vector<Cell> cells(cols.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = valueToCell(row[i], scratch[i]);
    sink(cells.data());
    return true;
}

void Engine::scanRowsAfter(const std::string &table, const std::vector<ColumnDef> &cols,
                           const std::string &keyColumn, std::int64_t after, std::size_t limit,
                           const CellSink &sink)
{
    std::size_t key = 0;
    // The key's position is settled before the scan, so a wrong column name throws before any row
    // is read or handed out.
    while (key < cols.size() && cols[key].name != keyColumn)
        ++key;
    if (key == cols.size())
        throw DataError("Coluna '" + keyColumn + "' fora das colunas lidas de '" + table + "'");
    // Every row is read and the batch kept in key order: the default is for engines without
    // an index to ask.
    RowStore kept;
    std::vector<std::pair<std::int64_t, RowStore::Ref>> rows;
    // The strict comparison is what lets batches chain: with keys 5, 9 and 12, after 5 and limit 1
    // give 9, and a next call after 9 gives 12. The row goes into the store here because its cell
    // data ends with the callback. A key cell that is not an integer drops its row.
    scanRows(table, cols, [&](const Cell *cells) {
        if (cells[key].type == Cell::Integer && cells[key].i > after)
            rows.emplace_back(cells[key].i, kept.add(cells, cols.size()));
    });
    std::sort(rows.begin(), rows.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    // The cut must follow the sort: scanRows may hand rows out in another order, and cutting
    // earlier could lose a smaller key that the next batch would then skip for good.
    if (limit && rows.size() > limit)
        rows.resize(limit);
    std::vector<Cell> cells(cols.size());
    for (const auto &r : rows) {
        kept.cells(r.second, cells.data(), cells.size());
        sink(cells.data());
    }
}

void Engine::scanRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                           const std::vector<RowMatch> &where, std::size_t limit,
                           const CellSink &sink)
{
    // Both lists run parallel to the conditions, and resolving them first makes an unknown column
    // throw before the sink sees a row. Position 0 stands in where a condition has no pair column,
    // so the comparison below still gets a valid cell pointer.
    std::vector<std::size_t> at, pairAt;
    for (const auto &m : where) {
        at.push_back(columnAt(table, cols, m.column));
        pairAt.push_back(m.pairColumn.empty() ? 0 : columnAt(table, cols, m.pairColumn));
    }
    std::size_t given = 0;
    scanRows(table, cols, [&](const Cell *cells) {
        // A sink has no way to stop scanRows, so once the limit is reached the remaining rows are
        // still read and merely ignored.
        if (limit && given >= limit)
            return;
        for (std::size_t k = 0; k < where.size(); ++k) {
            if (!cellMatches(cells[at[k]], where[k], &cells[pairAt[k]]))
                return;
        }
        ++given;
        sink(cells);
    });
}

std::size_t Engine::countRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                                   const std::vector<RowMatch> &where)
{
    std::size_t n = 0;
    scanRowsWhere(table, cols, where, 0, [&](const Cell *) { ++n; });
    return n;
}

void Engine::prefetchRowsWhere(const std::vector<RowRead> &) {}

void Engine::dropPrefetched() {}

// The call is virtual, so an engine that overrides only scanRowsWhere streams through its own
// version of it.
void Engine::streamRowsWhere(const std::string &table, const std::vector<ColumnDef> &cols,
                             const std::vector<RowMatch> &where, const CellSink &sink)
{
    scanRowsWhere(table, cols, where, 0, sink);
}

// Names are compared exactly, case included, and the first match wins.
std::size_t columnAt(const std::string &table, const std::vector<ColumnDef> &cols,
                     const std::string &column)
{
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name == column)
            return i;
    throw DataError("Coluna '" + column + "' fora das colunas lidas de '" + table + "'");
}

// Integers become decimal text, so their groups follow byte order too: "10" comes before "9". A
// null in a Text or Memo column leaves an empty key with the null flag off, which is exactly what
// a stored empty text gives; in other kinds the flag keeps the two apart.
RowGroup groupOf(const Cell &key, FieldKind kind)
{
    RowGroup g;
    if (key.type == Cell::Integer)
        g.key = std::to_string(key.i);
    else if (key.type != Cell::Null)
        g.key.assign(key.data ? key.data : "", key.size);
    else
        g.null = kind != FieldKind::Text && kind != FieldKind::Memo;
    return g;
}

void orderGroups(std::vector<RowGroup> &groups, std::size_t largest)
{
    const auto byKey = [](const RowGroup &a, const RowGroup &b) {
        return a.null != b.null ? a.null : a.key < b.key; // std::string: unsigned bytes
    };
    std::sort(groups.begin(), groups.end(), byKey);
    if (!largest)
        return;
    // The stable sort keeps the key order just made among equal sums. Sums a=5, b=9, c=5 with
    // largest 2 give b, then a.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const RowGroup &a, const RowGroup &b) { return a.sum > b.sum; });
    if (groups.size() > largest)
        groups.resize(largest);
}

// The latest group is held back as pending, since the next call may carry the same key. It goes to
// offer only when a different key arrives, so its sum is complete before it is ranked. This relies
// on equal keys arriving next to each other.
void GroupCollector::add(const Cell &key, std::int64_t rows, std::int64_t sum)
{
    RowGroup g = groupOf(key, m_kind);
    g.rows = rows;
    g.sum = sum;
    // A text column's null and empty groups come one after the other: they are one group.
    if (m_hasPending && m_pending.null == g.null && m_pending.key == g.key) {
        m_pending.rows += rows;
        m_pending.sum += sum;
        return;
    }
    if (m_hasPending)
        offer(std::move(m_pending));
    m_pending = std::move(g);
    m_hasPending = true;
}

// With a limit, the output stays sorted by falling sum and never longer than the limit, so its
// last element is the one to beat.
void GroupCollector::offer(RowGroup &&g)
{
    if (!m_largest) {
        m_out.push_back(std::move(g));
        return;
    }
    // Groups come in key order: one that ties with a kept one ranks after it.
    if (m_out.size() == m_largest && g.sum <= m_out.back().sum)
        return;
    // Finds the first kept group with a smaller sum, which places the new one after its equals.
    // With largest 3 and kept sums 9, 5, 3, a new 5 makes 9, 5, 5, 3 and the 3 is dropped.
    const auto at =
        std::upper_bound(m_out.begin(), m_out.end(), g.sum,
                         [](std::int64_t sum, const RowGroup &k) { return sum > k.sum; });
    m_out.insert(at, std::move(g));
    if (m_out.size() > m_largest)
        m_out.pop_back();
}

// The last group is still pending when the query ends, so it is offered here. The list is moved
// out, so this is called once, after the last add.
std::vector<RowGroup> GroupCollector::take()
{
    if (m_hasPending)
        offer(std::move(m_pending));
    m_hasPending = false;
    return std::move(m_out);
}

std::vector<RowGroup> Engine::countGroupsWhere(const std::string &table,
                                               const std::vector<ColumnDef> &cols,
                                               const std::vector<RowMatch> &where,
                                               const std::string &groupColumn,
                                               const std::string &sumColumn, std::size_t largest)
{
    const std::size_t at = columnAt(table, cols, groupColumn);
    // The column count is an impossible position and marks that no column is summed; the sum then
    // grows by one per row and equals the row count.
    const std::size_t summed = sumColumn.empty() ? cols.size() : columnAt(table, cols, sumColumn);
    std::map<std::pair<bool, std::string>, RowGroup> groups;
    scanRowsWhere(table, cols, where, 0, [&](const Cell *cells) {
        RowGroup key = groupOf(cells[at], cols[at].kind);
        // The flag is inverted because false sorts before true, which puts the null group first in
        // the map. The key text is copied into the map key, so moving the group out below does not
        // disturb it.
        RowGroup &g = groups[{!key.null, key.key}];
        if (g.rows == 0)
            g = std::move(key);
        ++g.rows;
        if (summed == cols.size())
            ++g.sum;
        else if (cells[summed].type == Cell::Integer)
            g.sum += cells[summed].i;
    });
    // The map already yields key order; orderGroups is still needed for the ranking by sum and the
    // cut.
    std::vector<RowGroup> out;
    out.reserve(groups.size());
    for (auto &[k, g] : groups)
        out.push_back(std::move(g));
    orderGroups(out, largest);
    return out;
}

void Engine::scanRowsByPrefix(const std::string &table, const std::vector<ColumnDef> &cols,
                              const std::string &column, const std::string &prefix,
                              std::size_t limit, const CellSink &sink)
{
    // A key position equal to the column count means there is no auto-number; rows of equal text
    // then keep the order in which they were scanned.
    std::size_t at = 0, key = cols.size();
    while (at < cols.size() && cols[at].name != column)
        ++at;
    if (at == cols.size())
        throw DataError("Coluna '" + column + "' fora das colunas lidas de '" + table + "'");
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].autoNumber)
            key = i;
    // Each kept row owns its cells; only the first `limit` of the rows seen so far are kept
    // (trimmed now and then), so memory follows the limit, not the table.
    struct Kept
    {
        std::string text;
        std::int64_t key = 0;
        std::size_t seen = 0;
        std::vector<Cell> cells;
        std::vector<std::string> bytes;
    };
    std::vector<Kept> kept;
    std::size_t seen = 0;
    const auto before = [](const Kept &a, const Kept &b) {
        if (a.text != b.text)
            return a.text < b.text; // std::string compares as unsigned bytes
        return a.key != b.key ? a.key < b.key : a.seen < b.seen;
    };
    // Dropping rows midway loses nothing: each dropped row already has `limit` rows ahead of it,
    // and later rows can only push it further back.
    const auto trim = [&] {
        std::sort(kept.begin(), kept.end(), before);
        if (limit && kept.size() > limit)
            kept.resize(limit);
    };
    scanRows(table, cols, [&](const Cell *cells) {
        const Cell &c = cells[at];
        // Without this test a null could pass for an empty text and match an empty prefix.
        if (c.type == Cell::Null)
            return;
        std::string digits;
        const std::string_view stored = storedText(c, digits);
        // The substr stops at the end of a shorter text, so "AB" against the prefix "ABC" compares
        // unequal instead of failing.
        if (stored.substr(0, prefix.size()) != prefix)
            return;
        std::string text(stored);
        Kept k;
        k.text = std::move(text);
        k.key = key < cols.size() && cells[key].type == Cell::Integer ? cells[key].i : 0;
        k.seen = seen++;
        k.cells.assign(cells, cells + cols.size());
        k.bytes.resize(cols.size());
        // The copied cells still point at the scan's memory, which ends with this callback, so
        // their bytes are saved here and the pointers are set again after the last trim.
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (k.cells[i].type == Cell::Text || k.cells[i].type == Cell::Blob)
                k.bytes[i].assign(k.cells[i].data ? k.cells[i].data : "", k.cells[i].size);
        }
        kept.push_back(std::move(k));
        // The slack spreads out the sorting: with limit 10 the list is trimmed at 84 rows back to
        // 10, so 74 more matches must come before the next sort. With limit 0 every match is kept.
        if (limit && kept.size() >= 2 * limit + 64)
            trim();
    });
    // Needed even when nothing is over the limit, as this is the sort that fixes the final order.
    trim();
    for (Kept &k : kept) {
        // Pointers are set only now because sorting moves the rows, and a short std::string holds
        // its characters inside itself, so an earlier pointer could be left pointing at the wrong
        // place.
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (k.cells[i].type == Cell::Text || k.cells[i].type == Cell::Blob)
                k.cells[i].data = k.bytes[i].data();
        }
        sink(k.cells.data());
    }
}

Database::Database(std::unique_ptr<Engine> engine, std::string name)
    : m_engine(std::move(engine)), m_name(std::move(name))
{
}

void Database::addChangeHook(ChangeHook hook)
{
    m_hooks.push_back(std::move(hook));
}

// Compares the text of the names, not their pointers, and drops every hook with that name.
void Database::removeChangeHook(const std::string &name)
{
    std::erase_if(m_hooks, [&](const ChangeHook &h) { return name == h.name; });
}

bool Database::hooked(const std::string &table) const
{
    return std::any_of(m_hooks.begin(), m_hooks.end(),
                       [&](const ChangeHook &h) { return h.wants(table); });
}

// Hooks run in the order they were added. An exception from one leaves the loop and reaches the
// surrounding transaction, which rolls back. A hook must not add or remove hooks, since that would
// invalidate this loop.
void Database::runHooks(const RowChange &change)
{
    for (const ChangeHook &h : m_hooks) {
        if (h.wants(change.table))
            h.run(*this, change);
    }
}

// A table no hook wants goes straight to the engine, without a transaction opened here.
std::int64_t Database::insertRow(const std::string &table, const std::vector<ColumnDef> &cols,
                                 const std::vector<Value> &row)
{
    if (!hooked(table))
        return m_engine->insert(table, cols, row);
    std::int64_t key = 0;
    m_engine->transaction([&] {
        key = m_engine->insert(table, cols, row);
        // Hooks get a copy of the row with the assigned key filled in, because the caller's row
        // may have a null there. The change holds only references and pointers, some to locals of
        // this call, so a hook must not keep it after it returns.
        std::vector<Value> stored = row;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (cols[i].autoNumber)
                stored[i] = Value::integer(key);
        }
        runHooks({RowChange::Kind::Insert, table, cols, nullptr, &stored, key});
    });
    return key;
}

namespace {
// Takes the first auto-number column that is not null. The row must have a value for each of
// `cols`.
std::int64_t autoNumberOf(const std::vector<ColumnDef> &cols, const std::vector<Value> &row)
{
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].autoNumber && !row[i].isNull())
            return row[i].asInteger();
    }
    return 0;
}
} // namespace

bool Database::updateRow(const std::string &table, const std::vector<ColumnDef> &cols,
                         const std::vector<Value> &before, const std::vector<Value> &after)
{
    if (!hooked(table))
        return m_engine->updateWhereUnchanged(table, cols, before, after);
    // The result is carried out of the transaction by reference. When the row had changed or gone,
    // no hook runs and false is returned without an exception.
    bool ok = false;
    m_engine->transaction([&] {
        ok = m_engine->updateWhereUnchanged(table, cols, before, after);
        if (ok)
            runHooks({RowChange::Kind::Update, table, cols, &before, &after,
                      autoNumberOf(cols, before)});
    });
    return ok;
}

// Works as updateRow does, but hooks get no `after` row; the key comes from `before`.
bool Database::deleteRow(const std::string &table, const std::vector<ColumnDef> &cols,
                         const std::vector<Value> &before)
{
    if (!hooked(table))
        return m_engine->deleteWhereUnchanged(table, cols, before);
    bool ok = false;
    m_engine->transaction([&] {
        ok = m_engine->deleteWhereUnchanged(table, cols, before);
        if (ok)
            runHooks({RowChange::Kind::Delete, table, cols, &before, nullptr,
                      autoNumberOf(cols, before)});
    });
    return ok;
}

namespace {
Writer &processWriter()
{
    // Built on first use, so writer() gives a workstation name even before setWriter has been
    // called.
    static Writer w{{}, workstationName(), {}};
    return w;
}
} // namespace

// Replaces the whole writer: an empty login or an unset clock overwrites the earlier one, and only
// the workstation has a fallback.
void setWriter(Writer w)
{
    if (w.workstation.empty())
        w.workstation = workstationName();
    processWriter() = std::move(w);
}

// The reference is to the shared writer, so a later setWriter changes what its holder reads.
const Writer &writer()
{
    return processWriter();
}

DateTime writerNow()
{
    const Writer &w = processWriter();
    return w.clock ? w.clock() : DateTime::localNow();
}

std::string workstationName()
{
#ifdef _WIN32
    const char *name = std::getenv("COMPUTERNAME");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    return name ? name : "";
#else
    // The buffer is zeroed and its last byte kept from gethostname, so the text ends in a zero
    // even if the name is cut short.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return {};
    return buf;
#endif
}

Database::~Database() = default;

} // namespace caldrin
