// The inside of a table object, shared by its three source files: Table.cpp (cursor, states,
// record operations), TableRows.cpp (which rows are held: reading, engine lookups, the filter)
// and TableValues.cpp (typed values into column values). Not for use outside data/Table*.cpp.
#pragma once

#include "data/ColumnCatalog.h"
#include "data/Database.h"
#include "data/Field.h"
#include "data/Filter.h"
#include "data/RowMatch.h"
#include "data/RowStore.h"
#include "data/Table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace caldrin {

inline const char *const kNotEditing = "Dataset not in edit or insert mode";
inline const char *const kClosed = "Cannot perform this operation on a closed dataset";
inline const char *const kEmpty = "Cannot perform this operation on an empty dataset";

/// The year two-digit years are read against (dates typed and filter values alike).
int tableCurrentYear();

/// How the current record was reached; each sets bof/eof its own way (Impl::land).
enum class Landing {
    OnRow,        // a move that reached a row: neither end (locate, next, prior, post)
    First,        // first(): bof; eof only with no rows
    Last,         // last(): eof; bof only with no rows
    Clamped,      // moveTo() and delete: bof at the first row or none, eof with no rows
    LastAfterNew, // a new record dropped: the last row, eof
    AtNew,        // a new record appended (or dropped before any row was read): eof only
    PastEnd,      // next() at the last row: eof, the current record stays
    BeforeStart,  // prior() at the first row: bof, the current record stays
    Kept,         // refresh found the current record again: the ends stay as they were
    None,         // nothing held: no current record, both ends
};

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
    bool bof = true, eof = true;        // set by land() only

    std::string filterText;
    std::optional<Filter> filter;
    bool filtered = false;
    std::vector<std::int64_t> hidden; // auto-numbers kept out (setHiddenKeys), sorted

    // Columns the database indexes: lookups on them are answered by the engine, and opening
    // defers reading until rows are needed (see Table.h).
    std::vector<std::string> lookupColumns;
    bool rowsRead = true;            // false: open, but no row read yet
    bool partial = false;            // the rows held are an engine answer, not the whole table
    bool lastOnRead = false;         // the last row becomes current when the deferred read happens
    std::vector<RowMatch> lastQuery; // what the partial rows answer (refresh asks it again)
    // Read in batches: the rows held are the first ones by auto-number, up to lastKeyRead, and
    // more may follow (see Table.h).
    bool tailUnread = false;
    std::int64_t lastKeyRead = 0;

    bool modified = false;
    std::vector<Value> pending;
    std::vector<char> written;     // column written since the record entered its state
    std::vector<char> secretPlain; // secret column holds typed text, not the stored hash

    std::vector<TableObserver *> observers;

    [[noreturn]] void fail(const std::string &text) const { throw DataError(name + ": " + text); }
    /// The optimistic check failed: the stored row no longer holds the values read.
    [[noreturn]] void failRowChanged() const
    {
        throw DataError(name + ": " + failureMessage(FailureKind::Conflict, tableName),
                        FailureKind::Conflict,
                        "row of " + tableName + " changed or deleted since it was read");
    }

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

    // ---- Table.cpp: columns, cursor, states, the pending record ----
    void loadFields();
    int fieldIndex(const std::string &column) const;
    int requireField(const std::string &column) const;
    /// The one state setter: the new state, the modified flag cleared, and the state's
    /// notification (Opened, Closed, or StateChanged on entering or leaving Insert/Edit; none
    /// when the state stays).
    void setState(TableState s);
    /// The one place the current record and bof/eof change together.
    void land(Landing how, int index = -1);
    void first();
    void startPending(TableState s);
    void dropPending();
    void postPending();
    void cancelPending();
    void settle();
    /// The one place a filter is set: checked against the columns, applied when in force.
    void setFilter(std::optional<Filter> given);

    // ---- TableValues.cpp: typed values into column values ----
    Value coerce(const Field &f, const Value &v) const;
    Value storeForm(std::size_t i, const std::vector<Value> *before);
    Value pendingValue(int col) const { return pending[static_cast<std::size_t>(col)]; }

    // ---- TableRows.cpp: the rows held ----
    Value storedValue(std::size_t row, int col) const;
    std::vector<Value> rawRow(std::size_t row) const;
    std::int64_t rowKey(std::size_t row) const;
    RowStore::Ref packValues(const std::vector<Value> &raw);
    RowStore::Ref reread(std::int64_t key, const std::vector<Value> &fallback);
    /// The filter evaluated on the rows from `from` on (0: every row held, afresh).
    void applyFilter(std::size_t from = 0);
    void readAll();
    /// The deferred read when only some rows are asked for: batches until a batch of visible
    /// rows is held or the table ends (every row when the object cannot read in batches).
    void ensureSome();
    /// Drops the rows and reads batches from the first row until `atLeast` rows and a batch of
    /// visible rows are held, or the table ends.
    void readFirstBatches(std::size_t atLeast);
    /// One more batch after lastKeyRead; false when the table had no more rows.
    bool readBatch();
    /// The row with that auto-number becomes current, the ends kept; none found: nothing moves.
    void landOnKey(std::int64_t key);
    /// Batches until one more visible row is held or the table ends.
    void readMore();
    /// Every row after lastKeyRead: the object then holds every row.
    void readRest();
    bool lookupColumn(const std::string &column) const;
    std::optional<RowMatch> engineMatch(int col, const std::string &text, bool prefix) const;
    /// One filter clause as the engine's condition, when the engine answers it exactly.
    std::optional<RowMatch> clauseMatch(const Filter::Clause &c) const;
    std::vector<RowMatch> filterQuery() const;
    void scanMatching(const std::vector<RowMatch> &where, RowStore &fresh,
                      std::vector<RowStore::Ref> &freshRows);
    void holdMatching(RowStore &fresh, std::vector<RowStore::Ref> &freshRows,
                      std::vector<RowMatch> where);
    void readMatching(std::vector<RowMatch> where);
    void readForFilter();
    void dropRows();
    void ensureRows();
    void refilter();
    /// refresh(): the rows held read again, the current record found again by its key.
    void rereadHeld();
    /// locate() answered by the engine; none when the column is not one it answers.
    std::optional<bool> locateByEngine(int col, const std::string &text, bool partial);
    /// locate() over the rows held.
    bool locateHeld(int col, const std::string &text, bool partial);
    void holdPostedAlone(std::int64_t key);
};

} // namespace caldrin
