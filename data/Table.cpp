// The table object (see Table.h for its states and rules). Rows are held packed (RowStore); the
// record being inserted or edited is held apart as Values until it is posted or dropped.
#include "data/Table.h"

#include "data/CellCodec.h"
#include "data/ColumnCatalog.h"
#include "data/Database.h"
#include "data/Filter.h"
#include "data/RowStore.h"
#include "data/Secret.h"
#include "data/TextRules.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

namespace caldrin {

namespace {

const char *const kNotEditing = "Dataset not in edit or insert mode";
const char *const kClosed = "Cannot perform this operation on a closed dataset";
const char *const kEmpty = "Cannot perform this operation on an empty dataset";
const char *const kRowChanged =
    "Row cannot be located for updating. Some values may have been changed since it was last "
    "read.";

int currentYear()
{
    return DateTime::localNow().year;
}

// An untouched masked date edit ("  /  /  ") is an empty date, not a bad one.
bool blankDateText(const std::string &s)
{
    return std::all_of(s.begin(), s.end(), [](char c) {
        return c == ' ' || c == '/' || c == ':' || c == '_' || c == '\t';
    });
}

} // namespace

struct Table::Impl
{
    Impl(Database &database, std::string n, std::string t, std::vector<std::string> c)
        : db(database), name(std::move(n)), tableName(std::move(t)), requested(std::move(c))
    {
    }

    Database &db;
    std::string name, tableName;
    std::vector<std::string> requested;

    bool fieldsLoaded = false;
    std::vector<Field> fields;
    std::vector<ColumnDef> defs; // fields, then the auto-number when the subset lacks it
    int keyIndex = -1;           // the auto-number within defs

    TableState state = TableState::Closed;
    RowStore store;
    std::vector<RowStore::Ref> rows;
    bool filterActive = false;
    std::vector<std::uint32_t> visible; // indexes into rows while filterActive
    int cur = -1;                       // index into the visible rows
    bool bof = true, eof = true;

    std::string filterText;
    std::optional<Filter> filter;
    bool filtered = false;

    // Columns the database indexes: lookups on them are answered by the engine, and opening
    // defers reading until rows are needed (see Table.h).
    std::vector<std::string> lookupColumns;
    bool rowsRead = true;            // false: open, but no row read yet
    bool partial = false;            // the rows held are an engine answer, not the whole table
    bool lastOnRead = false;         // the last row becomes current when the deferred read happens
    std::vector<RowMatch> lastQuery; // what the partial rows answer (refresh asks it again)

    bool modified = false;
    std::vector<Value> pending;
    std::vector<char> written;     // column written since the record entered its state
    std::vector<char> secretPlain; // secret column holds typed text, not the stored hash

    std::vector<TableObserver *> observers;

    [[noreturn]] void fail(const std::string &text) const { throw DataError(name + ": " + text); }

    bool pendingState() const { return state == TableState::Insert || state == TableState::Edit; }
    void checkActive() const
    {
        if (state == TableState::Closed)
            fail(kClosed);
    }

    int held() const { return static_cast<int>(filterActive ? visible.size() : rows.size()); }
    int count()
    {
        ensureRows();
        return held();
    }
    std::size_t rowIndex(int visibleIndex) const
    {
        return filterActive ? visible[static_cast<std::size_t>(visibleIndex)]
                            : static_cast<std::size_t>(visibleIndex);
    }

    void notify(TableEvent e, const std::string &column = {})
    {
        const auto copy = observers;
        for (auto *o : copy) {
            if (std::find(observers.begin(), observers.end(), o) != observers.end())
                o->tableEvent(e, column);
        }
    }

    template <class F> auto engineCall(F &&f) -> decltype(f())
    {
        try {
            return f();
        } catch (const DataError &e) {
            // The engine's kind of failure and technical text go on with the object's name.
            throw e.withMessage(name + ": " + e.what());
        }
    }

    void loadFields()
    {
        if (fieldsLoaded)
            return;
        const auto all = engineCall([&] { return db.engine().columns(tableName); });
        std::vector<ColumnDef> chosen;
        if (requested.empty()) {
            chosen = all;
        } else {
            for (const auto &want : requested) {
                auto it = std::find_if(all.begin(), all.end(),
                                       [&](const ColumnDef &d) { return sameName(d.name, want); });
                if (it == all.end())
                    fail("Field '" + want + "' not found");
                chosen.push_back(*it);
            }
        }
        std::vector<Field> made;
        for (const auto &d : chosen) {
            const auto traits = columnTraits(tableName, d.name);
            const bool secret = traits.secretWidth > 0;
            Field f(d.name, d.kind, secret ? traits.secretWidth : d.width, secret);
            f.setEditMask(traits.editMask);
            made.push_back(std::move(f));
        }
        keyIndex = -1;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            if (chosen[i].autoNumber)
                keyIndex = static_cast<int>(i);
        }
        if (keyIndex < 0) {
            auto it = std::find_if(all.begin(), all.end(),
                                   [](const ColumnDef &d) { return d.autoNumber; });
            if (it != all.end()) {
                chosen.push_back(*it);
                keyIndex = static_cast<int>(chosen.size() - 1);
            }
        }
        defs = std::move(chosen);
        fields = std::move(made);
        fieldsLoaded = true;
    }

    int fieldIndex(const std::string &column) const
    {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (sameName(fields[i].name(), column))
                return static_cast<int>(i);
        }
        return -1;
    }
    int requireField(const std::string &column) const
    {
        const int i = fieldIndex(column);
        if (i < 0)
            fail("Field '" + column + "' not found");
        return i;
    }

    // ---- stored rows ----

    Value storedValue(std::size_t row, int col) const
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

    std::vector<Value> rawRow(std::size_t row) const
    {
        std::vector<Cell> cells(defs.size());
        store.cells(rows[row], cells.data(), cells.size());
        std::vector<Value> out;
        out.reserve(cells.size());
        for (const auto &c : cells)
            out.push_back(cellToRawValue(c));
        return out;
    }

    std::int64_t rowKey(std::size_t row) const
    {
        return store.cell(rows[row], static_cast<std::size_t>(keyIndex)).i;
    }

    RowStore::Ref packValues(const std::vector<Value> &raw)
    {
        std::vector<std::string> scratch(raw.size());
        std::vector<Cell> cells(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i)
            cells[i] = valueToCell(raw[i], scratch[i]);
        return store.add(cells.data(), cells.size());
    }

    // Re-reads one row by its key into the store; falls back to what was written.
    RowStore::Ref reread(std::int64_t key, const std::vector<Value> &fallback)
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

    // ---- the pending record ----

    Value pendingValue(int col) const { return pending[static_cast<std::size_t>(col)]; }

    void startPending(TableState s)
    {
        pending.assign(fields.size(), Value());
        written.assign(fields.size(), 0);
        secretPlain.assign(fields.size(), 0);
        if (s == TableState::Edit) {
            const std::size_t r = rowIndex(cur);
            for (std::size_t i = 0; i < fields.size(); ++i)
                pending[i] = storedValue(r, static_cast<int>(i));
        }
        state = s;
        modified = false;
    }

    void dropPending()
    {
        pending.clear();
        written.clear();
        secretPlain.clear();
        modified = false;
    }

    // The stored form of what the pending record holds in column i.
    Value storeForm(std::size_t i, const std::vector<Value> *before)
    {
        const Field &f = fields[i];
        if (f.secret()) {
            if (!secretPlain[i])
                return before ? (*before)[i] : Value();
            const std::string plain = pending[i].asText();
            return plain.empty() ? Value() : Value::text(hashSecret(plain));
        }
        std::string scratch;
        return cellToRawValue(valueToCell(pending[i], scratch));
    }

    void postPending()
    {
        if (state == TableState::Insert) {
            std::vector<Value> vals(defs.size());
            for (std::size_t i = 0; i < fields.size(); ++i)
                vals[i] = storeForm(i, nullptr);
            const std::int64_t key =
                engineCall([&] { return db.engine().insert(tableName, defs, vals); });
            if (keyIndex >= 0)
                vals[static_cast<std::size_t>(keyIndex)] = Value::integer(key);
            if (!rowsRead) {
                // Nothing read yet: hold the stored record alone rather than read the table.
                dropRows();
                rowsRead = true;
                partial = true;
                lastOnRead = false;
                if (keyIndex >= 0)
                    lastQuery = {RowMatch{defs[static_cast<std::size_t>(keyIndex)].name,
                                          Value::integer(key), false}};
                applyFilter();
            }
            const RowStore::Ref ref = reread(key, vals);
            rows.push_back(ref);
            if (filterActive)
                visible.push_back(static_cast<std::uint32_t>(rows.size() - 1));
            cur = count() - 1;
        } else {
            const std::size_t r = rowIndex(cur);
            const std::vector<Value> before = rawRow(r);
            std::vector<Value> after = before;
            bool changed = false;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (!written[i])
                    continue;
                after[i] = storeForm(i, &before);
                changed = changed || !(after[i] == before[i]);
            }
            if (changed) {
                const bool ok = engineCall([&] {
                    return db.engine().updateWhereUnchanged(tableName, defs, before, after);
                });
                if (!ok)
                    fail(kRowChanged);
                rows[r] = reread(keyIndex >= 0 ? rowKey(r) : 0, after);
            }
        }
        state = TableState::Browse;
        dropPending();
        bof = eof = false;
        notify(TableEvent::StateChanged);
        notify(TableEvent::DataChanged);
        notify(TableEvent::Scrolled);
    }

    void cancelPending()
    {
        if (!pendingState())
            return;
        if (state == TableState::Insert) {
            if (rowsRead) {
                cur = held() - 1;
                bof = cur <= 0;
            } else {
                lastOnRead = true; // no row read yet: the last one is current once read
            }
            eof = true;
        }
        state = TableState::Browse;
        dropPending();
        notify(TableEvent::StateChanged);
        notify(TableEvent::Scrolled);
    }

    void settle()
    {
        if (!pendingState())
            return;
        notify(TableEvent::UpdateRecord);
        if (!pendingState())
            return;
        if (modified)
            postPending();
        else
            cancelPending();
    }

    // ---- writing a column ----

    Value coerce(const Field &f, const Value &v) const
    {
        const std::string &col = f.name();
        switch (f.kind()) {
        case FieldKind::AutoNumber:
            fail("Field '" + col + "' cannot be modified");
        case FieldKind::Text:
        case FieldKind::Memo: {
            if (v.isNull())
                return v;
            std::string s = v.asText();
            if (f.width() > 0 && utf8Length(s) > static_cast<std::size_t>(f.width()))
                s = utf8Left(s, static_cast<std::size_t>(f.width()));
            return Value::text(std::move(s));
        }
        case FieldKind::DateTime: {
            if (v.isNull() || v.isDateTime())
                return v;
            if (!v.isText())
                fail("'" + v.asText() + "' não é uma data válida");
            const std::string s = v.asText();
            if (blankDateText(s))
                return Value();
            auto d = DateTime::fromBrazilian(s, currentYear());
            if (!d)
                d = DateTime::fromIso(s);
            if (!d)
                fail("'" + s + "' não é uma data válida");
            return Value::dateTime(*d);
        }
        case FieldKind::SmallInt:
        case FieldKind::Integer: {
            std::int64_t n;
            if (v.isNull())
                return v;
            if (v.isText()) {
                const std::string s = v.asText();
                if (trimmed(s).empty())
                    return Value();
                const auto p = readInteger(s);
                if (!p)
                    fail("'" + v.asText() + "' não é um número inteiro válido");
                n = *p;
            } else {
                n = v.asInteger();
            }
            const std::int64_t lo = f.kind() == FieldKind::SmallInt ? -32768 : INT32_MIN;
            const std::int64_t hi = f.kind() == FieldKind::SmallInt ? 32767 : INT32_MAX;
            if (n < lo || n > hi)
                fail("O valor " +
                     (v.isText() ? std::string(trimmed(v.asText())) : std::to_string(n)) +
                     " está fora dos limites do campo '" + col + "'");
            return Value::integer(n);
        }
        case FieldKind::Currency: {
            if (v.isNull() || v.isCurrency())
                return v;
            if (v.isInteger()) {
                const auto scaled = currencyOfInteger(v.asInteger());
                if (!scaled)
                    fail("O valor " + std::to_string(v.asInteger()) +
                         " está fora dos limites do campo '" + col + "'");
                return Value::currency(*scaled);
            }
            const std::string s = v.asText();
            if (trimmed(s).empty())
                return Value();
            const DecimalReading p = readDecimal(s);
            if (p.tooLarge)
                fail("O valor " + std::string(trimmed(s)) + " está fora dos limites do campo '" +
                     col + "'");
            if (!p.tenThousandths)
                fail("'" + s + "' não é um valor monetário válido");
            return Value::currency(*p.tenThousandths);
        }
        case FieldKind::Boolean: {
            // Yes/no columns are never null: an empty value is false.
            if (v.isNull())
                return Value::boolean(false);
            if (v.isBoolean())
                return v;
            if (v.isInteger())
                return Value::boolean(v.asInteger() != 0);
            const std::string s = lowerCase(std::string(trimmed(v.asText())));
            if (s == "true" || s == "1")
                return Value::boolean(true);
            if (s == "false" || s == "0" || s.empty())
                return Value::boolean(false);
            fail("'" + v.asText() + "' não é um valor lógico válido");
        }
        case FieldKind::Bytes: {
            if (v.isNull() || v.isBytes())
                return v;
            const std::string s = v.asText();
            return Value::bytes(Value::Bytes(s.begin(), s.end()));
        }
        }
        return v;
    }

    // ---- rows visible through the filter ----

    void applyFilter()
    {
        visible.clear();
        filterActive = filtered && filter.has_value();
        if (!filterActive) {
            visible.shrink_to_fit();
            return;
        }
        const auto &clauses = filter->clauses();
        std::vector<int> cols;
        std::vector<FieldKind> kinds;
        for (const auto &c : clauses) {
            const int i = requireField(c.column);
            cols.push_back(i);
            kinds.push_back(fields[static_cast<std::size_t>(i)].kind());
        }
        filter->prepare(kinds, currentYear());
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
        for (r = 0; r < rows.size(); ++r) {
            if (gate >= 0) {
                const Cell c = store.cell(rows[r], gateCol);
                // Other cell types (a number held in a text column) take the full evaluation.
                if (c.type == Cell::Text &&
                    std::string_view(c.data ? c.data : "", c.size) != gateText)
                    continue;
                if (c.type == Cell::Null && !gateText.empty())
                    continue;
            }
            if (filter->matches(valueOf))
                visible.push_back(static_cast<std::uint32_t>(r));
        }
        visible.shrink_to_fit();
    }

    void first()
    {
        cur = count() > 0 ? 0 : -1;
        bof = true;
        eof = count() == 0;
    }

    void readAll()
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
        lastQuery.clear();
    }

    // ---- rows answered by the engine ----

    bool lookupColumn(const std::string &column) const
    {
        return std::any_of(lookupColumns.begin(), lookupColumns.end(),
                           [&](const std::string &c) { return sameName(c, column); });
    }

    // The condition "column equals / begins with text" as the engine takes it, for a lookup
    // column whose kind the engine compares as the in-memory search does; none otherwise.
    std::optional<RowMatch> engineMatch(int col, const std::string &text, bool prefix) const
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

    // The equalities of the filter in force that the engine can answer; empty when the filter
    // is off or has none (then the rows are filtered in memory).
    std::vector<RowMatch> filterQuery() const
    {
        std::vector<RowMatch> where;
        if (lookupColumns.empty() || !filtered || !filter)
            return where;
        for (const auto &c : filter->clauses()) {
            const int col = fieldIndex(c.column);
            if (c.op != Filter::Op::Eq || col < 0)
                continue;
            const Field &f = fields[static_cast<std::size_t>(col)];
            // A number column's clause compares numerically ('057' = 57): left to memory.
            if (!f.isTextual())
                continue;
            if (auto m = engineMatch(col, c.value, false))
                where.push_back(std::move(*m));
        }
        return where;
    }

    // Reads the rows the engine answers for `where` into a fresh store.
    void scanMatching(const std::vector<RowMatch> &where, RowStore &fresh,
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

    void holdMatching(RowStore &fresh, std::vector<RowStore::Ref> &freshRows,
                      std::vector<RowMatch> where)
    {
        store.swap(fresh);
        rows.swap(freshRows);
        rowsRead = true;
        partial = true;
        lastQuery = std::move(where);
    }

    void readMatching(std::vector<RowMatch> where)
    {
        RowStore fresh;
        std::vector<RowStore::Ref> freshRows;
        scanMatching(where, fresh, freshRows);
        holdMatching(fresh, freshRows, std::move(where));
    }

    // Rows for the filter in force: the engine's answer when the filter has an equality on a
    // lookup column, else every row (deferred until needed on a lookup table object).
    void readForFilter()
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

    void dropRows()
    {
        rows.clear();
        rows.shrink_to_fit();
        store.clear();
        visible.clear();
        visible.shrink_to_fit();
        filterActive = false;
        partial = false;
        lastQuery.clear();
        cur = -1;
        bof = eof = true;
    }

    // The deferred read, run by whatever first needs the rows.
    void ensureRows()
    {
        if (rowsRead || state == TableState::Closed)
            return;
        readAll();
        applyFilter();
        if (lastOnRead) {
            cur = held() - 1;
            bof = cur <= 0;
            eof = true;
        } else {
            first();
        }
        lastOnRead = false;
    }

    // The filter in force changed on an open table object: an equality on a lookup column
    // asks the engine again; any other filter needs every row, read when needed.
    void refilter()
    {
        if (!lookupColumns.empty()) {
            if (auto where = filterQuery(); !where.empty()) {
                readMatching(std::move(where));
                applyFilter();
                first();
                return;
            }
            if (partial || !rowsRead) {
                dropRows();
                rowsRead = false;
                lastOnRead = false;
                return;
            }
        }
        applyFilter();
        first();
    }
};

Table::Table(Database &db, std::string name, std::string tableName,
             std::vector<std::string> columns)
    : d(std::make_unique<Impl>(db, std::move(name), std::move(tableName), std::move(columns)))
{
    // Column objects exist from the start, as the module's persistent fields do; a missing
    // table shows only when the table object is opened.
    try {
        d->loadFields();
    } catch (const DataError &) {
    }
}

Table::~Table() = default;

const std::string &Table::name() const
{
    return d->name;
}
const std::string &Table::tableName() const
{
    return d->tableName;
}
Database &Table::database() const
{
    return d->db;
}
TableState Table::state() const
{
    return d->state;
}
bool Table::modified() const
{
    return d->modified;
}

void Table::open()
{
    if (d->state != TableState::Closed)
        return;
    d->loadFields();
    d->lastOnRead = false;
    try {
        d->readForFilter();
    } catch (...) {
        d->dropRows();
        d->rowsRead = true;
        throw;
    }
    d->state = TableState::Browse;
    if (d->rowsRead)
        d->first();
    d->notify(TableEvent::Opened);
}

void Table::close()
{
    if (d->state == TableState::Closed)
        return;
    d->dropPending();
    d->state = TableState::Closed;
    d->dropRows();
    d->rowsRead = true;
    d->lastOnRead = false;
    d->notify(TableEvent::Closed);
}

void Table::append()
{
    d->checkActive();
    d->settle();
    d->startPending(TableState::Insert);
    d->eof = true;
    d->notify(TableEvent::StateChanged);
    d->notify(TableEvent::Scrolled);
}

void Table::edit()
{
    d->checkActive();
    if (d->pendingState())
        return;
    d->ensureRows();
    if (d->cur < 0) {
        append();
        return;
    }
    d->startPending(TableState::Edit);
    d->notify(TableEvent::StateChanged);
}

void Table::post()
{
    if (!d->pendingState())
        d->fail(kNotEditing);
    d->notify(TableEvent::UpdateRecord);
    if (!d->pendingState())
        d->fail(kNotEditing);
    d->postPending();
}

void Table::cancel()
{
    d->cancelPending();
}

void Table::remove()
{
    d->checkActive();
    if (d->state == TableState::Insert) {
        d->cancelPending();
        return;
    }
    d->ensureRows();
    if (d->cur < 0)
        d->fail(kEmpty);
    const std::size_t r = d->rowIndex(d->cur);
    const auto before = d->rawRow(r);
    const bool ok = d->engineCall(
        [&] { return d->db.engine().deleteWhereUnchanged(d->tableName, d->defs, before); });
    if (!ok)
        d->fail(kRowChanged); // an edit in progress stays pending
    const bool wasEditing = d->state == TableState::Edit;
    d->state = TableState::Browse;
    d->dropPending();
    d->rows.erase(d->rows.begin() + static_cast<std::ptrdiff_t>(r));
    if (d->filterActive) {
        d->visible.erase(d->visible.begin() + d->cur);
        for (auto &v : d->visible) {
            if (v > r)
                --v;
        }
    }
    if (d->cur >= d->count())
        d->cur = d->count() - 1;
    d->bof = d->cur <= 0;
    d->eof = d->count() == 0;
    if (wasEditing)
        d->notify(TableEvent::StateChanged);
    d->notify(TableEvent::DataChanged);
    d->notify(TableEvent::Scrolled);
}

void Table::refresh()
{
    d->checkActive();
    d->settle();
    if (!d->rowsRead) {
        // Nothing held yet: the deferred read will see the stored rows as they are then.
    } else if (d->partial || d->keyIndex < 0) {
        // Rows an engine lookup gave are asked for again, so rows stored since come too.
        const bool hadCurrent = d->cur >= 0 && d->keyIndex >= 0;
        const std::int64_t curKey = hadCurrent ? d->rowKey(d->rowIndex(d->cur)) : 0;
        if (d->partial && !d->lastQuery.empty())
            d->readMatching(d->lastQuery);
        else
            d->readAll();
        d->applyFilter();
        d->first();
        for (int i = 0; hadCurrent && i < d->held(); ++i) {
            if (d->rowKey(d->rowIndex(i)) == curKey) {
                d->cur = i;
                break;
            }
        }
    } else {
        const std::int64_t curKey = d->cur >= 0 ? d->rowKey(d->rowIndex(d->cur)) : 0;
        const bool hadCurrent = d->cur >= 0;
        std::unordered_map<std::int64_t, std::size_t> held;
        held.reserve(d->rows.size());
        for (std::size_t i = 0; i < d->rows.size(); ++i)
            held.emplace(d->rowKey(i), i);
        RowStore fresh;
        std::vector<RowStore::Ref> refs(d->rows.size());
        std::vector<char> found(d->rows.size(), 0);
        const auto key = static_cast<std::size_t>(d->keyIndex);
        d->engineCall([&] {
            d->db.engine().scanRows(d->tableName, d->defs, [&](const Cell *cells) {
                auto it = held.find(cells[key].i);
                if (it == held.end())
                    return; // rows added by others show only after a reopen
                refs[it->second] = fresh.add(cells, d->defs.size());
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
        d->store.swap(fresh);
        d->rows.swap(kept);
        d->applyFilter();
        d->cur = d->count() > 0 ? 0 : -1;
        if (hadCurrent) {
            for (int i = 0; i < d->count(); ++i) {
                if (d->rowKey(d->rowIndex(i)) == curKey) {
                    d->cur = i;
                    break;
                }
            }
        }
    }
    d->notify(TableEvent::DataChanged);
    d->notify(TableEvent::Scrolled);
}

bool Table::locate(const std::string &column, const std::string &text, bool partial)
{
    d->checkActive();
    d->settle();
    const int col = d->requireField(column);
    // A lookup column of a table object that does not hold every row: the engine answers,
    // and the rows it gives (those passing the filter) become the rows held.
    const auto match =
        d->rowsRead && !d->partial ? std::nullopt : d->engineMatch(col, text, partial);
    if (match && !(partial && text.empty())) {
        RowStore fresh;
        std::vector<RowStore::Ref> found;
        d->scanMatching({*match}, fresh, found);
        if (found.empty())
            return false;
        auto visibleBefore = d->visible;
        const bool filterActive = d->filterActive, wasPartial = d->partial, wasRead = d->rowsRead;
        auto queryBefore = d->lastQuery;
        d->holdMatching(fresh, found, {*match});
        d->applyFilter();
        if (d->held() == 0) {
            // None passes the filter: the rows held and the current record stay as they were.
            d->store.swap(fresh);
            d->rows.swap(found);
            d->visible.swap(visibleBefore);
            d->filterActive = filterActive;
            d->partial = wasPartial;
            d->rowsRead = wasRead;
            d->lastQuery.swap(queryBefore);
            return false;
        }
        d->lastOnRead = false;
        d->cur = 0;
        d->bof = d->eof = false;
        d->notify(TableEvent::DataChanged);
        d->notify(TableEvent::Scrolled);
        return true;
    }
    d->ensureRows();
    const Field &f = d->fields[static_cast<std::size_t>(col)];
    const bool raw = f.isTextual() && !f.secret();
    const int n = d->count();
    auto matches = [&](std::string_view s) {
        return partial ? s.substr(0, text.size()) == text : s == text;
    };
    for (int i = 0; i < n; ++i) {
        const std::size_t r = d->rowIndex(i);
        bool match;
        if (raw) {
            // Text columns compare the stored bytes in place: no copy per row.
            const Cell c = d->store.cell(d->rows[r], static_cast<std::size_t>(col));
            if (c.type == Cell::Integer)
                match = matches(std::to_string(c.i));
            else
                match = matches(std::string_view(c.data ? c.data : "", c.size));
        } else {
            match = matches(d->storedValue(r, col).asText());
        }
        if (match) {
            d->cur = i;
            d->bof = d->eof = false;
            d->notify(TableEvent::Scrolled);
            return true;
        }
    }
    return false;
}

void Table::settle()
{
    d->settle();
}

void Table::setFilter(const std::string &expression)
{
    if (expression == d->filterText)
        return;
    std::optional<Filter> parsed;
    if (!expression.empty()) {
        parsed = Filter::parse(expression, d->name);
        // Unknown columns and values their columns cannot hold are refused now, so a bad
        // expression leaves the previous filter and rows in place.
        if (d->fieldsLoaded) {
            std::vector<FieldKind> kinds;
            for (const auto &c : parsed->clauses())
                kinds.push_back(
                    d->fields[static_cast<std::size_t>(d->requireField(c.column))].kind());
            parsed->prepare(kinds, currentYear());
        }
    }
    const bool apply = d->state != TableState::Closed && d->filtered;
    if (apply)
        d->settle();
    d->filterText = expression;
    d->filter = std::move(parsed);
    if (apply) {
        d->refilter();
        d->notify(TableEvent::DataChanged);
        d->notify(TableEvent::Scrolled);
    }
}

const std::string &Table::filter() const
{
    return d->filterText;
}

void Table::setFiltered(bool on)
{
    if (on == d->filtered)
        return;
    if (d->state == TableState::Closed) {
        d->filtered = on;
        return;
    }
    d->settle();
    d->filtered = on;
    d->refilter();
    d->notify(TableEvent::DataChanged);
    d->notify(TableEvent::Scrolled);
}

bool Table::filtered() const
{
    return d->filtered;
}

int Table::recordCount() const
{
    return d->state == TableState::Closed ? 0 : d->count();
}

int Table::recNo() const
{
    if (d->state == TableState::Insert)
        return d->rowsRead ? d->held() : 0;
    d->ensureRows();
    return d->cur;
}

bool Table::rowsRead() const
{
    return d->state == TableState::Closed || d->rowsRead;
}

void Table::moveTo(int index)
{
    d->checkActive();
    d->settle();
    d->ensureRows();
    const int n = d->count();
    if (n == 0) {
        d->cur = -1;
    } else {
        d->cur = std::clamp(index, 0, n - 1);
    }
    d->bof = d->cur <= 0;
    d->eof = n == 0;
    d->notify(TableEvent::Scrolled);
}

void Table::first()
{
    d->checkActive();
    d->settle();
    d->ensureRows();
    d->first();
    d->notify(TableEvent::Scrolled);
}

void Table::last()
{
    d->checkActive();
    d->settle();
    d->ensureRows();
    d->cur = d->count() - 1;
    d->eof = true;
    d->bof = d->count() == 0;
    d->notify(TableEvent::Scrolled);
}

void Table::next()
{
    d->checkActive();
    d->settle();
    d->ensureRows();
    if (d->cur + 1 < d->count()) {
        ++d->cur;
        d->bof = d->eof = false;
        d->notify(TableEvent::Scrolled);
    } else {
        d->eof = true;
    }
}

void Table::prior()
{
    d->checkActive();
    d->settle();
    d->ensureRows();
    if (d->cur > 0) {
        --d->cur;
        d->bof = d->eof = false;
        d->notify(TableEvent::Scrolled);
    } else {
        d->bof = true;
    }
}

bool Table::bof() const
{
    d->ensureRows();
    return d->state == TableState::Closed || d->bof;
}
bool Table::eof() const
{
    d->ensureRows();
    return d->state == TableState::Closed || d->eof;
}

const std::vector<Field> &Table::fields() const
{
    return d->fields;
}

Field &Table::field(const std::string &column)
{
    return d->fields[static_cast<std::size_t>(d->requireField(column))];
}

const Field &Table::field(const std::string &column) const
{
    return d->fields[static_cast<std::size_t>(d->requireField(column))];
}

bool Table::hasField(const std::string &column) const
{
    return d->fieldIndex(column) >= 0;
}

Value Table::value(const std::string &column) const
{
    const int col = d->requireField(column);
    if (d->pendingState())
        return d->pendingValue(col);
    d->ensureRows();
    if (d->state == TableState::Closed || d->cur < 0)
        return Value();
    return d->storedValue(d->rowIndex(d->cur), col);
}

std::string Table::text(const std::string &column) const
{
    return value(column).asText();
}

void Table::setValue(const std::string &column, const Value &v)
{
    if (!d->pendingState())
        d->fail(kNotEditing);
    const int col = d->requireField(column);
    const auto i = static_cast<std::size_t>(col);
    const Field &f = d->fields[i];
    if (f.secret()) {
        const std::string typed = v.asText();
        // Writing back what was read keeps the stored hash.
        const bool hasStored =
            d->state == TableState::Edit && !d->storedValue(d->rowIndex(d->cur), col).isNull();
        if (typed == Field::secretStandIn && hasStored) {
            d->pending[i] = Value::text(Field::secretStandIn);
            d->secretPlain[i] = 0;
        } else {
            d->pending[i] = Value::text(utf8Left(typed, static_cast<std::size_t>(f.width())));
            d->secretPlain[i] = 1;
        }
    } else {
        d->pending[i] = d->coerce(f, v);
    }
    d->written[i] = 1;
    d->modified = true;
    d->notify(TableEvent::FieldChanged, f.name());
}

void Table::setText(const std::string &column, const std::string &text)
{
    setValue(column, Value::text(text));
}

bool Table::verifySecret(const std::string &column, const std::string &typed) const
{
    const int col = d->requireField(column);
    if (!d->fields[static_cast<std::size_t>(col)].secret())
        return value(column).asText() == typed;
    d->ensureRows();
    if (d->state == TableState::Closed || d->state == TableState::Insert || d->cur < 0)
        return false;
    const Cell c = d->store.cell(d->rows[d->rowIndex(d->cur)], static_cast<std::size_t>(col));
    if (c.type != Cell::Text || c.size == 0)
        return false;
    return verifySecretHash(std::string(c.data, c.size), typed);
}

void Table::setEditMask(const std::string &column, const std::string &mask)
{
    field(column).setEditMask(mask);
}

Value Table::rowValue(int index, const std::string &column) const
{
    const int col = d->requireField(column);
    if (d->state == TableState::Closed || index < 0 || index >= d->count())
        return Value();
    if (d->state == TableState::Edit && index == d->cur)
        return d->pendingValue(col);
    return d->storedValue(d->rowIndex(index), col);
}

std::string Table::rowText(int index, const std::string &column) const
{
    return rowValue(index, column).asText();
}

void Table::addObserver(TableObserver *o)
{
    if (std::find(d->observers.begin(), d->observers.end(), o) == d->observers.end())
        d->observers.push_back(o);
}

void Table::removeObserver(TableObserver *o)
{
    d->observers.erase(std::remove(d->observers.begin(), d->observers.end(), o),
                       d->observers.end());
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
