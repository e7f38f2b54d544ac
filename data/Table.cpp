// The table object (see Table.h for its states and positioning rules): the column objects, the
// cursor, the states and the record operations. Rows are held packed (RowStore, TableRows.cpp);
// the record being inserted or edited is held apart as Values until it is posted or dropped.
#include "data/TableImpl.h"

#include "data/TextRules.h"

#include <algorithm>

namespace caldrin {

// ---- columns ----

void Table::Impl::loadFields()
{
    // The constructor tries this first and open() tries again. defs, fields and the flag are set
    // only at the end, after every engine call and name check has passed, so a failed try can
    // simply be repeated.
    if (fieldsLoaded)
        return;
    const auto all = engineCall([&] { return db.engine().columns(tableName); });
    std::vector<ColumnDef> chosen;
    if (requested.empty()) {
        chosen = all;
    } else {
        // The order asked for is kept, not the table's. One unknown name fails the whole load.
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
        f.setDocument(traits.document);
        made.push_back(std::move(f));
    }
    // keyIndex is a position in defs, not in fields; -1 means the table has no auto-number column.
    keyIndex = -1;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (chosen[i].autoNumber)
            keyIndex = static_cast<int>(i);
    }
    // The auto-number is read even when the caller did not ask for it, because rows are found
    // again by it. It joins defs but not fields: two requested columns without the key give 2
    // fields, 3 defs and keyIndex 2. So fields[i] and defs[i] are the same column for every i
    // below fields.size(), and loops over the fields must not run to defs.size().
    if (keyIndex < 0) {
        auto it =
            std::find_if(all.begin(), all.end(), [](const ColumnDef &d) { return d.autoNumber; });
        if (it != all.end()) {
            chosen.push_back(*it);
            keyIndex = static_cast<int>(chosen.size() - 1);
        }
    }
    defs = std::move(chosen);
    fields = std::move(made);
    fieldsLoaded = true;
}

// Only fields is searched, so an auto-number that loadFields added by itself is not found by name.
// Returns -1 when no column matches.
int Table::Impl::fieldIndex(const std::string &column) const
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (sameName(fields[i].name(), column))
            return static_cast<int>(i);
    }
    return -1;
}
int Table::Impl::requireField(const std::string &column) const
{
    const int i = fieldIndex(column);
    if (i < 0)
        fail("Field '" + column + "' not found");
    return i;
}

// ---- state and position ----

void Table::Impl::setState(TableState s)
{
    // The modified flag is cleared even when the state stays the same, but observers hear only of
    // a real change, through exactly one event. They are told after the new state is in place, so
    // they can read it.
    const TableState was = state;
    state = s;
    modified = false;
    if (s == was)
        return;
    if (s == TableState::Closed)
        notify(TableEvent::Closed);
    else if (was == TableState::Closed)
        notify(TableEvent::Opened);
    else
        notify(TableEvent::StateChanged);
}

// Sets the cursor and the two end flags together for each kind of move. It neither reads rows nor
// notifies, so the caller reads beforehand and notifies afterwards.
void Table::Impl::land(Landing how, int index)
{
    switch (how) {
    case Landing::OnRow:
        cur = index;
        bof = eof = false;
        return;
    // The caller has read what it needs: every row for Last, at least some for the others.
    case Landing::First:
        cur = held() > 0 ? 0 : -1;
        bof = true;
        eof = held() == 0;
        return;
    case Landing::Last:
        cur = held() - 1;
        bof = held() == 0;
        eof = true;
        return;
    // With 3 rows held, index 9 gives cur 2 with both ends false, and index 0 gives cur 0 with bof
    // true. The empty case is split off because std::clamp needs its upper bound not below its
    // lower one, and n - 1 would be -1.
    case Landing::Clamped: {
        const int n = held();
        cur = n == 0 ? -1 : std::clamp(index, 0, n - 1);
        bof = cur <= 0;
        eof = n == 0;
        return;
    }
    case Landing::LastAfterNew:
        cur = held() - 1;
        bof = cur <= 0;
        eof = true;
        return;
    // cur keeps its old value in both cases. For a new record that is why recNo() works out its
    // answer from the row count instead of from cur.
    case Landing::AtNew:
    case Landing::PastEnd:
        eof = true;
        return;
    case Landing::BeforeStart:
        bof = true;
        return;
    case Landing::Kept:
        cur = index;
        return;
    case Landing::None:
        cur = -1;
        bof = eof = true;
        return;
    }
}

void Table::Impl::first()
{
    land(Landing::First);
}

// ---- the pending record ----

void Table::Impl::startPending(TableState s)
{
    // One slot per field, so a key held only in defs has none. An insert starts with every value
    // null; an edit starts from the stored values, so untouched columns read as before.
    pending.assign(fields.size(), Value());
    written.assign(fields.size(), 0);
    secretPlain.assign(fields.size(), 0);
    if (s == TableState::Edit) {
        const std::size_t r = rowIndex(cur);
        for (std::size_t i = 0; i < fields.size(); ++i)
            pending[i] = storedValue(r, static_cast<int>(i));
    }
}

// Does not touch the state or the cursor; callers go on to setState, whose observers then find
// nothing pending.
void Table::Impl::dropPending()
{
    pending.clear();
    written.clear();
    secretPlain.clear();
    modified = false;
}

// The engine is written before anything pending is dropped, so a refused insert or update throws
// with the typed values and the state still in place. Observers are notified last, when row,
// cursor and state agree.
void Table::Impl::postPending()
{
    int at = cur;
    if (state == TableState::Insert) {
        // The new row goes after every row, so the rows before it are read first.
        readRest();
        // Sized by defs, so the slot of a key that is no field stays null until the engine returns
        // the new key.
        std::vector<Value> vals(defs.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            vals[i] = storeForm(i, nullptr);
        const std::int64_t key = engineCall([&] { return db.insertRow(tableName, defs, vals); });
        if (keyIndex >= 0)
            vals[static_cast<std::size_t>(keyIndex)] = Value::integer(key);
        if (!rowsRead)
            holdPostedAlone(key);
        // A row given a value in every column is stored as written (no default of the schema
        // applies, and its triggers write other tables): it is not read back.
        bool complete = true;
        // One null is enough to have the row read back, since the schema may have put a default
        // there.
        for (std::size_t i = 0; i < vals.size(); ++i)
            complete = complete && !vals[i].isNull();
        const RowStore::Ref ref = complete ? packValues(vals) : reread(key, vals);
        rows.push_back(ref);
        // visible holds positions in rows. The new row is added without asking the filter, which
        // keeps a just posted record on view and makes it the last visible one.
        if (filterActive)
            visible.push_back(static_cast<std::uint32_t>(rows.size() - 1));
        at = count() - 1;
    } else {
        const std::size_t r = rowIndex(cur);
        // The whole row as it was read, not just the changed columns: the update succeeds only
        // while the stored row still holds these values.
        const std::vector<Value> before = rawRow(r);
        std::vector<Value> after = before;
        bool changed = false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!written[i])
                continue;
            after[i] = storeForm(i, &before);
            changed = changed || !(after[i] == before[i]);
        }
        // An edit that ends with the values it began with writes nothing and so cannot meet a
        // conflict; it just returns to Browse.
        if (changed) {
            const bool ok =
                engineCall([&] { return db.updateRow(tableName, defs, before, after); });
            if (!ok)
                failRowChanged();
            rows[r] = reread(keyIndex >= 0 ? rowKey(r) : 0, after);
        }
    }
    dropPending();
    land(Landing::OnRow, at);
    setState(TableState::Browse);
    notify(TableEvent::DataChanged);
    notify(TableEvent::Scrolled);
}

void Table::Impl::cancelPending()
{
    if (!pendingState())
        return;
    if (state == TableState::Insert) {
        // An edit skips this: its cursor never moved and its stored row was never touched, so
        // dropping the pending values undoes it.
        if (rowsRead) {
            land(Landing::LastAfterNew);
        } else {
            lastOnRead = true; // no row read yet: the last one is current once read
            land(Landing::AtNew);
        }
    }
    dropPending();
    setState(TableState::Browse);
    notify(TableEvent::Scrolled);
}

void Table::Impl::settle()
{
    if (!pendingState())
        return;
    // Observers write their typed text now, which may set the modified flag, so the flag is read
    // only afterwards. One of them may also post or cancel, hence the second check of the state.
    notify(TableEvent::UpdateRecord);
    if (!pendingState())
        return;
    if (modified)
        postPending();
    else
        cancelPending();
}

// ---- the record operations ----

Table::Table(Database &db, std::string name, std::string tableName,
             std::vector<std::string> columns)
    : d(std::make_unique<Impl>(db, std::move(name), std::move(tableName), std::move(columns)))
{
    // Column objects exist from the start, as the module's persistent fields do; a missing
    // table shows only when the table object is opened.
    try {
        // A DataError here leaves fieldsLoaded false, so open() loads again and lets the error
        // through.
        d->loadFields();
    } catch (const DataError &) {
    }
}

// Defined here, where Impl is a complete type, as the unique_ptr needs to destroy it.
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
        // On failure the object stays Closed with no rows, and rowsRead goes back to true, its
        // value for a closed object.
        d->readForFilter();
    } catch (...) {
        d->dropRows();
        d->rowsRead = true;
        throw;
    }
    // When reading was deferred there is no row to stand on yet; the position is set once rows are
    // first read.
    if (d->rowsRead)
        d->first();
    d->setState(TableState::Browse);
}

void Table::close()
{
    if (d->state == TableState::Closed)
        return;
    // A pending change is discarded here, not posted; callers who want it kept settle first. The
    // filter text and its switch survive for the next open().
    d->dropPending();
    d->dropRows();
    d->hidden.clear();
    d->rowsRead = true;
    d->lastOnRead = false;
    d->setState(TableState::Closed);
}

void Table::append()
{
    d->checkActive();
    // Must come before startPending, which would overwrite values still waiting to be posted. If
    // settling throws, the earlier change stays pending and no new record is begun.
    d->settle();
    d->readRest(); // the new record stands after every row
    d->startPending(TableState::Insert);
    d->land(Landing::AtNew);
    d->setState(TableState::Insert);
    d->notify(TableEvent::Scrolled);
}

void Table::edit()
{
    d->checkActive();
    if (d->pendingState())
        return;
    d->ensureSome();
    // With no row to edit, a new record is started instead.
    if (d->cur < 0) {
        append();
        return;
    }
    d->startPending(TableState::Edit);
    d->setState(TableState::Edit);
}

void Table::post()
{
    // Unlike settle(), this posts whether or not the modified flag is set. The state is checked
    // again after the event because an observer may have ended the change.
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
    // A new record is not stored yet, so removing it is the same as cancelling it.
    if (d->state == TableState::Insert) {
        d->cancelPending();
        return;
    }
    d->ensureSome();
    if (d->cur < 0)
        d->fail(kEmpty);
    // r is a position in rows while cur is one among the visible rows; they differ when a filter
    // is active.
    const std::size_t r = d->rowIndex(d->cur);
    const auto before = d->rawRow(r);
    const bool ok = d->engineCall([&] { return d->db.deleteRow(d->tableName, d->defs, before); });
    if (!ok)
        d->failRowChanged(); // an edit in progress stays pending
    d->dropPending();
    d->rows.erase(d->rows.begin() + static_cast<std::ptrdiff_t>(r));
    // Positions after the erased row move down by one. With visible {1, 3, 4} and cur 1, r is 3:
    // the entry 3 goes, 4 becomes 3, and {1, 3} is left.
    if (d->filterActive) {
        d->visible.erase(d->visible.begin() + d->cur);
        for (auto &v : d->visible) {
            if (v > r)
                --v;
        }
    }
    // The following row has slid into the same index, so cur is kept; only after deleting the last
    // row does clamping step back, from 2 to 1 when two rows are left.
    d->land(Landing::Clamped, d->cur);
    d->setState(TableState::Browse); // StateChanged only when an edit was in progress
    d->notify(TableEvent::DataChanged);
    d->notify(TableEvent::Scrolled);
}

void Table::refresh()
{
    d->checkActive();
    d->settle();
    d->rereadHeld();
    d->notify(TableEvent::DataChanged);
    d->notify(TableEvent::Scrolled);
}

bool Table::locate(const std::string &column, const std::string &text, bool partial)
{
    d->checkActive();
    d->settle();
    const int col = d->requireField(column);
    // This tests whether the engine was asked, not whether it found anything: an answer of false
    // is returned too, and the rows held are searched only when there was no answer.
    if (const auto found = d->locateByEngine(col, text, partial))
        return *found;
    return d->locateHeld(col, text, partial);
}

void Table::settle()
{
    d->settle();
}

void Table::setFilter(const std::string &expression)
{
    // The same text returns before any parsing or settling, so hidden keys set since then also
    // stay.
    if (expression == d->filterText)
        return;
    d->setFilter(expression.empty() ? std::nullopt
                                    : std::optional<Filter>(Filter::parse(expression, d->name)));
}

void Table::setFilter(const Filter &condition)
{
    if (condition.expression() == d->filterText)
        return;
    d->setFilter(condition.empty() ? std::nullopt
                                   : std::optional<Filter>(condition.ownedBy(d->name)));
}

void Table::Impl::setFilter(std::optional<Filter> given)
{
    // Unknown columns and values their columns cannot hold are refused now, so a bad filter
    // leaves the previous filter and rows in place.
    if (given && fieldsLoaded) {
        std::vector<FieldKind> kinds;
        for (const auto &c : given->clauses())
            kinds.push_back(fields[static_cast<std::size_t>(requireField(c.column))].kind());
        given->prepare(kinds, tableCurrentYear());
    }
    // A closed or switched-off table only stores the new filter. Otherwise the pending change is
    // settled while the old filter is still in force, and an error there leaves that filter as it
    // was.
    const bool apply = state != TableState::Closed && filtered;
    if (apply)
        settle();
    filterText = given ? given->expression() : std::string();
    filter = std::move(given);
    // The keys kept out belonged to the rows of the filter before.
    const bool unhidden = !hidden.empty();
    hidden.clear();
    // Even with filtering off, dropping the hidden keys of an open table can bring rows back, so
    // the rows held are looked at again and the first one becomes current.
    if (apply)
        refilter();
    else if (unhidden && state != TableState::Closed) {
        applyFilter();
        first();
    }
    if (apply || (unhidden && state != TableState::Closed)) {
        notify(TableEvent::DataChanged);
        notify(TableEvent::Scrolled);
    }
}

Filter Table::condition() const
{
    return d->filter ? *d->filter : Filter();
}

void Table::setHiddenKeys(std::vector<std::int64_t> keys)
{
    // Sorted and without duplicates, two lists naming the same keys compare equal: {5, 3, 5} and
    // {3, 5} are one set, and giving it again moves nothing.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys == d->hidden)
        return;
    if (d->state == TableState::Closed) {
        d->hidden = std::move(keys);
        return;
    }
    d->settle();
    d->hidden = std::move(keys);
    // Only the rows held are looked at again: the engine is not asked.
    d->applyFilter();
    d->first();
    d->notify(TableEvent::DataChanged);
    d->notify(TableEvent::Scrolled);
}

const std::vector<std::int64_t> &Table::hiddenKeys() const
{
    return d->hidden;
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
    // Settling comes before the switch changes, so the pending record is posted under the old
    // setting.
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
    // A new record stands one past the last row: 3 when three rows are held.
    if (d->state == TableState::Insert)
        return d->rowsRead ? d->held() : 0;
    d->ensureSome();
    return d->cur;
}

void Table::moveTo(int index)
{
    d->checkActive();
    d->settle();
    d->ensureSome();
    // Rows beyond the batches read so far may exist, so clamping to held() alone would stop short:
    // with 256 rows held, moveTo(600) must read the rest first. A negative index ends at the first
    // row.
    if (index >= d->held())
        d->ensureRows();
    d->land(Landing::Clamped, index);
    d->notify(TableEvent::Scrolled);
}

void Table::first()
{
    d->checkActive();
    d->settle();
    d->ensureSome();
    d->first();
    d->notify(TableEvent::Scrolled);
}

void Table::last()
{
    d->checkActive();
    d->settle();
    // Landing::Last takes the last row held, which is the true last one only when every row has
    // been read.
    d->ensureRows();
    d->land(Landing::Last);
    d->notify(TableEvent::Scrolled);
}

void Table::next()
{
    d->checkActive();
    d->settle();
    d->ensureSome();
    // Reads on only from the last row held, such as cur 255 of a first batch of 256. If nothing
    // more comes, the record stays, eof turns true and no Scrolled is sent. An empty table, with
    // cur -1 and no rows, ends there too.
    if (d->cur + 1 >= d->held())
        d->readMore();
    if (d->cur + 1 < d->held()) {
        d->land(Landing::OnRow, d->cur + 1);
        d->notify(TableEvent::Scrolled);
    } else {
        d->land(Landing::PastEnd);
    }
}

void Table::prior()
{
    d->checkActive();
    d->settle();
    d->ensureSome();
    // Batches only add rows after those held, so going back needs no reading beyond the first
    // batch.
    if (d->cur > 0) {
        d->land(Landing::OnRow, d->cur - 1);
        d->notify(TableEvent::Scrolled);
    } else {
        d->land(Landing::BeforeStart);
    }
}

bool Table::bof() const
{
    // The flags mean nothing until a first batch has set the position, so asking for them may read
    // from the engine.
    d->ensureSome();
    return d->state == TableState::Closed || d->bof;
}
bool Table::eof() const
{
    d->ensureSome();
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
    // An unknown column is an error even on a closed table, where a known one gives null. Pending
    // values are taken before any row is asked for, so a new record reads what was typed so far.
    const int col = d->requireField(column);
    if (d->pendingState())
        return d->pendingValue(col);
    d->ensureSome();
    if (d->state == TableState::Closed || d->cur < 0)
        return Value();
    return d->storedValue(d->rowIndex(d->cur), col);
}

std::string Table::text(const std::string &column) const
{
    return value(column).asText();
}

void Table::setEditMask(const std::string &column, const std::string &mask)
{
    field(column).setEditMask(mask);
}

void Table::addObserver(TableObserver *o)
{
    // Adding an observer twice has no effect, so it gets each event once. Only the pointer is
    // kept, so an observer must be removed before it is destroyed.
    if (std::find(d->observers.begin(), d->observers.end(), o) == d->observers.end())
        d->observers.push_back(o);
}

void Table::removeObserver(TableObserver *o)
{
    d->observers.erase(std::remove(d->observers.begin(), d->observers.end(), o),
                       d->observers.end());
}

} // namespace caldrin
