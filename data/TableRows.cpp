// Which rows a table object holds: reading every row or the engine's answer to a lookup, the
// filter evaluated on them, the deferred read, refresh, and locate. See Table.h for the rules.
#include "data/CellCodec.h"
#include "data/RowMatch.h"
#include "data/TableImpl.h"
#include "data/TextRules.h"

#include <charconv>
#include <functional>
#include <limits>
#include <unordered_map>

namespace caldrin {

Value Table::Impl::storedValue(std::size_t row, int col) const
{
    const Cell c = store.cell(rows[row], static_cast<std::size_t>(col));
    const Field &f = fields[static_cast<std::size_t>(col)];
    if (f.secret()) {
        if (c.type == Cell::Null || (c.type == Cell::Text && c.size == 0))
            return Value();
        return Value::text(Field::secretStandIn);
    }
    return cellToValue(c, f.kind());
}

std::vector<Value> Table::Impl::rawRow(std::size_t row) const
{
    std::vector<Cell> cells(defs.size());
    store.cells(rows[row], cells.data(), cells.size());
    std::vector<Value> out;
    out.reserve(cells.size());
    for (const auto &c : cells)
        out.push_back(cellToRawValue(c));
    return out;
}

std::int64_t Table::Impl::rowKey(std::size_t row) const
{
    return store.cell(rows[row], static_cast<std::size_t>(keyIndex)).i;
}

RowStore::Ref Table::Impl::packValues(const std::vector<Value> &raw)
{
    std::vector<std::string> scratch(raw.size());
    std::vector<Cell> cells(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        cells[i] = valueToCell(raw[i], scratch[i]);
    return store.add(cells.data(), cells.size());
}

// Re-reads one row by its key into the store; falls back to what was written.
RowStore::Ref Table::Impl::reread(std::int64_t key, const std::vector<Value> &fallback)
{
    RowStore::Ref ref = 0;
    bool found = false;
    if (keyIndex >= 0) {
        found = engineCall([&] {
            return db.engine().scanRow(
                tableName, defs, defs[keyIndex].name, key,
                [&](const Cell *cells) { ref = store.add(cells, defs.size()); });
        });
    }
    return found ? ref : packValues(fallback);
}

void Table::Impl::applyFilter(std::size_t from)
{
    if (from == 0) {
        visible.clear();
        filterActive = (filtered && filter.has_value()) || !hidden.empty();
        if (!filterActive)
            visible.shrink_to_fit();
    }
    if (!filterActive)
        return;
    static const std::vector<Filter::Clause> none;
    const bool filtering = filtered && filter.has_value();
    const auto &clauses = filtering ? filter->clauses() : none;
    std::vector<int> cols;
    std::vector<FieldKind> kinds;
    for (const auto &c : clauses) {
        const int i = requireField(c.column);
        cols.push_back(i);
        kinds.push_back(fields[static_cast<std::size_t>(i)].kind());
    }
    if (filtering)
        filter->prepare(kinds, tableCurrentYear());
    std::size_t r = 0;
    const std::function<Value(std::size_t)> valueOf = [&](std::size_t clause) {
        return storedValue(r, cols[clause]);
    };
    // The clauses are and-joined: a row whose stored text differs from a text equality's
    // value fails the whole filter, so that one is checked on the stored bytes first,
    // without building any value (the consultation filters a million rows this way).
    int gate = -1;
    for (std::size_t i = 0; i < clauses.size() && gate < 0; ++i) {
        const Field &f = fields[static_cast<std::size_t>(cols[i])];
        if (clauses[i].op == Filter::Op::Eq && f.isTextual() && !f.secret())
            gate = static_cast<int>(i);
    }
    const std::string_view gateText =
        gate >= 0 ? std::string_view(clauses[static_cast<std::size_t>(gate)].value)
                  : std::string_view();
    const std::size_t gateCol = gate >= 0 ? static_cast<std::size_t>(cols[gate]) : 0;
    for (r = from; r < rows.size(); ++r) {
        if (gate >= 0) {
            const Cell c = store.cell(rows[r], gateCol);
            // Other cell types (a number held in a text column) take the full evaluation.
            if (c.type == Cell::Text && std::string_view(c.data ? c.data : "", c.size) != gateText)
                continue;
            if (c.type == Cell::Null && !gateText.empty())
                continue;
        }
        if (!hidden.empty() && keyIndex >= 0 &&
            std::binary_search(hidden.begin(), hidden.end(), rowKey(r)))
            continue;
        if (!filtering || filter->matches(valueOf))
            visible.push_back(static_cast<std::uint32_t>(r));
    }
    if (from == 0)
        visible.shrink_to_fit();
}

void Table::Impl::readAll()
{
    RowStore fresh;
    std::vector<RowStore::Ref> freshRows;
    engineCall([&] {
        db.engine().scanRows(tableName, defs, [&](const Cell *cells) {
            freshRows.push_back(fresh.add(cells, defs.size()));
        });
        return 0;
    });
    freshRows.shrink_to_fit();
    store.swap(fresh);
    rows.swap(freshRows);
    rowsRead = true;
    partial = false;
    tailUnread = false;
    lastQuery.clear();
}

// ---- rows read in batches ----

namespace {
// About a screenful of grids many times over, and small beside any table that grows.
constexpr std::size_t kBatchRows = 256;
} // namespace

void Table::Impl::ensureSome()
{
    if (rowsRead || state == TableState::Closed)
        return;
    // Without an auto-number there is no order to go on from; a cancelled new record makes
    // the last row current, which needs them all.
    if (keyIndex < 0 || lastOnRead) {
        ensureRows();
        return;
    }
    rowsRead = true;
    readFirstBatches(0);
    first();
}

void Table::Impl::readFirstBatches(std::size_t atLeast)
{
    dropRows();
    tailUnread = true;
    lastKeyRead = std::numeric_limits<std::int64_t>::min();
    while (tailUnread && (rows.size() < atLeast || held() < static_cast<int>(kBatchRows)))
        readBatch();
}

void Table::Impl::landOnKey(std::int64_t key)
{
    for (int i = 0; i < held(); ++i) {
        if (rowKey(rowIndex(i)) == key) {
            land(Landing::Kept, i);
            return;
        }
    }
}

bool Table::Impl::readBatch()
{
    const std::size_t start = rows.size();
    engineCall([&] {
        db.engine().scanRowsAfter(
            tableName, defs, defs[static_cast<std::size_t>(keyIndex)].name, lastKeyRead, kBatchRows,
            [&](const Cell *cells) { rows.push_back(store.add(cells, defs.size())); });
        return 0;
    });
    const std::size_t got = rows.size() - start;
    if (got > 0)
        lastKeyRead = rowKey(rows.size() - 1);
    if (got < kBatchRows)
        tailUnread = false;
    applyFilter(start);
    return got > 0;
}

void Table::Impl::readMore()
{
    const int before = held();
    while (tailUnread && held() == before)
        readBatch();
}

void Table::Impl::readRest()
{
    if (!tailUnread)
        return;
    const std::size_t start = rows.size();
    engineCall([&] {
        db.engine().scanRowsAfter(
            tableName, defs, defs[static_cast<std::size_t>(keyIndex)].name, lastKeyRead, 0,
            [&](const Cell *cells) { rows.push_back(store.add(cells, defs.size())); });
        return 0;
    });
    if (rows.size() > start)
        lastKeyRead = rowKey(rows.size() - 1);
    tailUnread = false;
    applyFilter(start);
}

// ---- rows answered by the engine ----

bool Table::Impl::lookupColumn(const std::string &column) const
{
    return std::any_of(lookupColumns.begin(), lookupColumns.end(),
                       [&](const std::string &c) { return sameName(c, column); });
}

// The condition "column equals / begins with text" as the engine takes it, for a lookup
// column whose kind the engine compares as the in-memory search does; none otherwise.
std::optional<RowMatch> Table::Impl::engineMatch(int col, const std::string &text,
                                                 bool prefix) const
{
    const Field &f = fields[static_cast<std::size_t>(col)];
    if (!lookupColumn(f.name()) || f.secret())
        return std::nullopt;
    if (f.isTextual())
        return RowMatch{f.name(), Value::text(text), prefix};
    const bool integral = f.kind() == FieldKind::AutoNumber || f.kind() == FieldKind::Integer ||
                          f.kind() == FieldKind::SmallInt;
    if (!integral || prefix)
        return std::nullopt;
    // Only a number's own decimal text can equal the text of an integer column.
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || std::to_string(v) != text)
        return std::nullopt;
    return RowMatch{f.name(), Value::integer(v), false};
}

// A clause the engine answers on a lookup column: an equality or a range (<, <=, >, >=) on a
// text column, either on a date-time column, its date read as the filter reads it. Number
// columns compare numerically ('057' = 57) and <> is no lookup: both are left to memory.
std::optional<RowMatch> Table::Impl::clauseMatch(const Filter::Clause &c) const
{
    const int col = fieldIndex(c.column);
    if (c.op == Filter::Op::Ne || col < 0)
        return std::nullopt;
    const Field &f = fields[static_cast<std::size_t>(col)];
    if (!lookupColumn(f.name()) || f.secret())
        return std::nullopt;
    const RowMatch::Op op = c.op == Filter::Op::Lt   ? RowMatch::Op::Less
                            : c.op == Filter::Op::Le ? RowMatch::Op::AtMost
                            : c.op == Filter::Op::Gt ? RowMatch::Op::Greater
                            : c.op == Filter::Op::Ge ? RowMatch::Op::AtLeast
                                                     : RowMatch::Op::Equal;
    if (f.kind() == FieldKind::DateTime) {
        if (const auto d = Filter::dateOf(c.value, tableCurrentYear()))
            return RowMatch{f.name(), Value::dateTime(*d), false, op};
        return std::nullopt;
    }
    if (f.isTextual())
        return RowMatch{f.name(), Value::text(c.value), false, op};
    return std::nullopt;
}

// The conditions of the filter in force that the engine can answer. Empty when the filter is
// off or has none (then the rows are filtered in memory).
std::vector<RowMatch> Table::Impl::filterQuery() const
{
    std::vector<RowMatch> where;
    if (lookupColumns.empty() || !filtered || !filter)
        return where;
    for (const auto &c : filter->clauses())
        if (auto m = clauseMatch(c))
            where.push_back(std::move(*m));
    return where;
}

// Reads the rows the engine answers for `where` into a fresh store.
void Table::Impl::scanMatching(const std::vector<RowMatch> &where, RowStore &fresh,
                               std::vector<RowStore::Ref> &freshRows)
{
    engineCall([&] {
        db.engine().scanRowsWhere(tableName, defs, where, 0, [&](const Cell *cells) {
            freshRows.push_back(fresh.add(cells, defs.size()));
        });
        return 0;
    });
    freshRows.shrink_to_fit();
}

void Table::Impl::holdMatching(RowStore &fresh, std::vector<RowStore::Ref> &freshRows,
                               std::vector<RowMatch> where)
{
    store.swap(fresh);
    rows.swap(freshRows);
    rowsRead = true;
    partial = true;
    tailUnread = false;
    lastQuery = std::move(where);
}

void Table::Impl::readMatching(std::vector<RowMatch> where)
{
    RowStore fresh;
    std::vector<RowStore::Ref> freshRows;
    scanMatching(where, fresh, freshRows);
    holdMatching(fresh, freshRows, std::move(where));
}

// Rows for the filter in force: the engine's answer when the filter has a clause it answers on a
// lookup column, else every row (deferred until needed on a lookup table object).
void Table::Impl::readForFilter()
{
    if (auto where = filterQuery(); !where.empty()) {
        readMatching(std::move(where));
    } else if (!lookupColumns.empty()) {
        dropRows();
        rowsRead = false;
        return;
    } else {
        readAll();
    }
    applyFilter();
}

void Table::Impl::dropRows()
{
    // A long log's rows are hundreds of megabytes: given back to the system, not kept resident.
    constexpr std::size_t kLarge = 16u << 20;
    const bool large = store.bytes() + rows.capacity() * sizeof(RowStore::Ref) > kLarge;
    rows.clear();
    rows.shrink_to_fit();
    store.clear();
    visible.clear();
    visible.shrink_to_fit();
    filterActive = false;
    partial = false;
    tailUnread = false;
    lastQuery.clear();
    land(Landing::None);
    if (large)
        returnFreedMemory();
}

// The deferred read, run by whatever first needs every row; after batches, the rest.
void Table::Impl::ensureRows()
{
    if (state == TableState::Closed)
        return;
    if (tailUnread) {
        readRest();
        return;
    }
    if (rowsRead)
        return;
    readAll();
    applyFilter();
    if (lastOnRead)
        land(Landing::LastAfterNew);
    else
        first();
    lastOnRead = false;
}

// The filter in force changed on an open table object: a clause on a lookup column the engine
// answers asks it again; any other filter needs every row, read when needed.
void Table::Impl::refilter()
{
    if (!lookupColumns.empty()) {
        if (auto where = filterQuery(); !where.empty()) {
            readMatching(std::move(where));
            applyFilter();
            first();
            return;
        }
        if (partial || !rowsRead || tailUnread) {
            dropRows();
            rowsRead = false;
            lastOnRead = false;
            return;
        }
    }
    applyFilter();
    first();
}

void Table::Impl::rereadHeld()
{
    if (!rowsRead) {
        // Nothing held yet: the deferred read will see the stored rows as they are then.
    } else if (tailUnread) {
        // As many batches as were read, read afresh: the rows as they are stored now.
        const bool hadCurrent = cur >= 0;
        const std::int64_t curKey = hadCurrent ? rowKey(rowIndex(cur)) : 0;
        readFirstBatches(rows.size());
        first();
        if (hadCurrent)
            landOnKey(curKey);
    } else if (partial || keyIndex < 0) {
        // Rows an engine lookup gave are asked for again, so rows stored since come too.
        const bool hadCurrent = cur >= 0 && keyIndex >= 0;
        const std::int64_t curKey = hadCurrent ? rowKey(rowIndex(cur)) : 0;
        if (partial && !lastQuery.empty())
            readMatching(lastQuery);
        else
            readAll();
        applyFilter();
        first();
        if (hadCurrent)
            landOnKey(curKey);
    } else {
        const std::int64_t curKey = cur >= 0 ? rowKey(rowIndex(cur)) : 0;
        const bool hadCurrent = cur >= 0;
        std::unordered_map<std::int64_t, std::size_t> heldKeys;
        heldKeys.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            heldKeys.emplace(rowKey(i), i);
        RowStore fresh;
        std::vector<RowStore::Ref> refs(rows.size());
        std::vector<char> found(rows.size(), 0);
        const auto key = static_cast<std::size_t>(keyIndex);
        engineCall([&] {
            db.engine().scanRows(tableName, defs, [&](const Cell *cells) {
                auto it = heldKeys.find(cells[key].i);
                if (it == heldKeys.end())
                    return; // rows added by others show only after a reopen
                refs[it->second] = fresh.add(cells, defs.size());
                found[it->second] = 1;
            });
            return 0;
        });
        // Rows removed meanwhile drop out.
        std::vector<RowStore::Ref> kept;
        kept.reserve(refs.size());
        for (std::size_t i = 0; i < refs.size(); ++i) {
            if (found[i])
                kept.push_back(refs[i]);
        }
        store.swap(fresh);
        rows.swap(kept);
        applyFilter();
        int at = count() > 0 ? 0 : -1;
        if (hadCurrent) {
            for (int i = 0; i < count(); ++i) {
                if (rowKey(rowIndex(i)) == curKey) {
                    at = i;
                    break;
                }
            }
        }
        land(Landing::Kept, at);
    }
}

std::optional<bool> Table::Impl::locateByEngine(int col, const std::string &text, bool prefix)
{
    // A lookup column of a table object that does not hold every row: the engine answers,
    // and the rows it gives (those passing the filter) become the rows held.
    const auto match =
        rowsRead && !partial && !tailUnread ? std::nullopt : engineMatch(col, text, prefix);
    if (!match || (prefix && text.empty()))
        return std::nullopt;
    RowStore fresh;
    std::vector<RowStore::Ref> found;
    scanMatching({*match}, fresh, found);
    if (found.empty())
        return false;
    auto visibleBefore = visible;
    const bool wasFilterActive = filterActive, wasPartial = partial, wasRead = rowsRead;
    auto queryBefore = lastQuery;
    holdMatching(fresh, found, {*match});
    applyFilter();
    if (held() == 0) {
        // None passes the filter: the rows held and the current record stay as they were.
        store.swap(fresh);
        rows.swap(found);
        visible.swap(visibleBefore);
        filterActive = wasFilterActive;
        partial = wasPartial;
        rowsRead = wasRead;
        lastQuery.swap(queryBefore);
        return false;
    }
    lastOnRead = false;
    land(Landing::OnRow, 0);
    notify(TableEvent::DataChanged);
    notify(TableEvent::Scrolled);
    return true;
}

bool Table::Impl::locateHeld(int col, const std::string &text, bool prefix)
{
    ensureRows();
    const Field &f = fields[static_cast<std::size_t>(col)];
    const bool raw = f.isTextual() && !f.secret();
    const int n = count();
    auto matches = [&](std::string_view s) {
        return prefix ? s.substr(0, text.size()) == text : s == text;
    };
    for (int i = 0; i < n; ++i) {
        const std::size_t r = rowIndex(i);
        bool match;
        if (raw) {
            // Text columns compare the stored bytes in place: no copy per row.
            const Cell c = store.cell(rows[r], static_cast<std::size_t>(col));
            if (c.type == Cell::Integer)
                match = matches(std::to_string(c.i));
            else
                match = matches(std::string_view(c.data ? c.data : "", c.size));
        } else {
            match = matches(storedValue(r, col).asText());
        }
        if (match) {
            land(Landing::OnRow, i);
            notify(TableEvent::Scrolled);
            return true;
        }
    }
    return false;
}

// Holds the record just posted alone, when nothing was read yet, rather than read the table.
void Table::Impl::holdPostedAlone(std::int64_t key)
{
    dropRows();
    rowsRead = true;
    partial = true;
    lastOnRead = false;
    if (keyIndex >= 0)
        lastQuery = {
            RowMatch{defs[static_cast<std::size_t>(keyIndex)].name, Value::integer(key), false}};
    applyFilter();
}

// ---- the public row reads ----

bool Table::rowsRead() const
{
    return d->state == TableState::Closed || d->rowsRead;
}

Value Table::rowValue(int index, const std::string &column) const
{
    const int col = d->requireField(column);
    d->ensureSome();
    if (index >= d->held())
        d->ensureRows();
    if (d->state == TableState::Closed || index < 0 || index >= d->held())
        return Value();
    if (d->state == TableState::Edit && index == d->cur)
        return d->pendingValue(col);
    return d->storedValue(d->rowIndex(index), col);
}

int Table::heldCount() const
{
    if (d->state == TableState::Closed)
        return 0;
    d->ensureSome();
    return d->held();
}

bool Table::moreToRead() const
{
    return d->state != TableState::Closed && d->tailUnread;
}

void Table::readMore()
{
    d->checkActive();
    d->readMore();
}

std::string Table::rowText(int index, const std::string &column) const
{
    return rowValue(index, column).asText();
}

std::optional<std::vector<RowMatch>> Table::engineConditions() const
{
    // The keys kept out are known to the rows held only.
    if (d->state == TableState::Closed || !d->hidden.empty())
        return std::nullopt;
    std::vector<RowMatch> where;
    if (!d->filtered || !d->filter)
        return where;
    for (const auto &c : d->filter->clauses()) {
        auto m = d->clauseMatch(c);
        if (!m)
            return std::nullopt;
        where.push_back(std::move(*m));
    }
    return where;
}

std::optional<RowRead> Table::engineReadForFilter(const std::string &expression) const
{
    if (expression.empty())
        return std::nullopt;
    return engineReadForFilter(Filter::parse(expression, d->name));
}

std::optional<RowRead> Table::engineReadForFilter(const Filter &f) const
{
    if (d->state == TableState::Closed || d->lookupColumns.empty() || f.empty())
        return std::nullopt;
    // As refilter() asks: the filter's clauses the engine answers, over every column read.
    std::vector<RowMatch> where;
    for (const auto &c : f.clauses())
        if (auto m = d->clauseMatch(c))
            where.push_back(std::move(*m));
    if (where.empty())
        return std::nullopt;
    return RowRead{d->tableName, d->defs, std::move(where), 0};
}

std::optional<RowRead> Table::engineReadForLocate(const std::string &column,
                                                  const std::string &text) const
{
    // As locateByEngine() asks.
    if (d->state == TableState::Closed || (d->rowsRead && !d->partial && !d->tailUnread))
        return std::nullopt;
    const int col = d->fieldIndex(column);
    if (col < 0)
        return std::nullopt;
    auto m = d->engineMatch(col, text, false);
    if (!m)
        return std::nullopt;
    return RowRead{d->tableName, d->defs, {std::move(*m)}, 0};
}

std::vector<ColumnDef> Table::engineColumns(const std::vector<std::string> &columns) const
{
    d->loadFields();
    std::vector<ColumnDef> out;
    for (const auto &name : columns) {
        const ColumnDef &def = d->defs[static_cast<std::size_t>(d->requireField(name))];
        if (std::none_of(out.begin(), out.end(),
                         [&](const ColumnDef &c) { return c.name == def.name; }))
            out.push_back(def);
    }
    if (d->keyIndex >= 0 &&
        std::none_of(out.begin(), out.end(), [](const ColumnDef &c) { return c.autoNumber; }))
        out.push_back(d->defs[static_cast<std::size_t>(d->keyIndex)]);
    return out;
}

std::size_t Table::memoryUsage() const
{
    return d->store.bytes() + d->rows.capacity() * sizeof(RowStore::Ref) +
           d->visible.capacity() * sizeof(std::uint32_t);
}

void Table::setIndexedColumns(const std::vector<std::string> &columns)
{
    d->lookupColumns = columns;
}

} // namespace caldrin
