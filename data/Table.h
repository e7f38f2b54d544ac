// The table object: one view of one database table with its own copy of the rows, a current
// record, a state and the record operations every screen works with.
//
// States: Closed; Browse (a current record, unchanged); Insert (a new record, not yet stored, is
// current); Edit (the current record is being changed).
//
// Rows: only rows that pass the filter (switch on and text not empty) are visible. The first
// visible row becomes current; with no visible row there is no current record and every column
// reads empty. Which rows are held, and when they are read from the engine:
// - A plain table object reads every row of its table in the engine's order on open().
// - A lookup table object (setIndexedColumns: columns the database indexes) reads on open()
//   only when the filter in force has, among its and-joined clauses, one the engine answers on
//   one of those columns: an equality (Col='text') or a range (<, <=, >, >=) on a text column,
//   or either on a date-time column (Data>='01/11/26'and Data<='30/11/26', the dates read as
//   the filter reads them and compared as the stored ISO text). Then it holds just the rows the
//   engine answers for those clauses, by a parameterised search (the filter text is parsed here
//   and never becomes query text), and the whole filter is still evaluated on them in memory,
//   by the same rules. Number columns and <> stay in memory. Otherwise open() reads nothing,
//   and every row (as stored at that moment) is read the first time something needs the rows:
//   a count, a move, a column of the current record, a list or a shown grid (a hidden grid
//   does not ask).
// - On an open lookup table object, setting or switching on such a filter asks the engine
//   again at that moment, also when every row is held; any other filter change on rows the
//   engine answered drops them, and every row is read when next needed. An exact or "begins
//   with" locate on one of those columns (a text column, or an integer one located exactly)
//   while the object does not hold every row asks the engine too: the matching rows that pass
//   the filter become the rows held (when none matches or none passes, the rows and the
//   current record stay as they were); holding every row, it searches them. A record posted
//   while nothing was read yet is held alone.
// - Batches: when what first needs the rows of such a deferred read asks only for some of them
//   (a shown grid's rows, the current record's columns, recNo(), first(), next(), prior(),
//   moveTo() within the rows held, edit(), remove(), bof()/eof(), heldCount()), the object
//   reads them in batches of 256 in auto-number order, until 256 visible rows are held or the
//   table ends; readMore() (a grid scrolled to its end) and next() at the last row held read
//   on. Whatever needs every row (recordCount(), last(), locate() over the rows held, append(),
//   a post of a new record, moveTo() past the rows held) reads the rest then. Positions and the
//   current record never move because more rows came, and a locate on a lookup column asks
//   the engine while rows are still unread; a later batch shows its rows as stored when it
//   is read. refresh() reads as many rows afresh.
// Visibility: rows held show what was read; rows that another table object, process or
// workstation adds, changes or deletes show only after close() + open(). That rule is about
// rows held: rows a new filter or locate asks the engine for are the rows as they are now.
// refresh() re-reads the values of the rows held, and for rows an engine lookup gave asks that
// lookup again (rows stored since then come too). The search lists make as the operator types
// (rowsBeginningWith, data/TableSearch.h) is asked of the engine for the table object's table
// and reads nothing into the table object.
//
// Positioning: recNo() is the 0-based index of the current record among the visible rows, -1
// with none; bof()/eof() say that a move ran into the start/end. Closed, or with no visible row:
// recNo() -1, bof() and eof() true.
// - open(), and any filter change that applies (switching on or off, a new text while on):
//   the first visible row; bof true, eof only when no row is visible. (A lookup table object
//   that has read nothing yet does this when the rows are first read.)
// - first(): as open(). last(): the last row; eof true, bof only when there is none.
// - next()/prior(): one row on, both ends false; at the last/first row the record stays and
//   eof/bof becomes true (the other end keeps its value).
// - moveTo(i): i clamped to the visible rows; bof when at the first row, eof only with no row.
// - locate found: that row, both ends false; not found: nothing changes.
// - append(): the new record is current, recNo() = recordCount(); eof true, bof kept.
//   cancel() of it: the last row, eof true, bof only when that is the first row. cancel() of
//   an edit moves nothing.
// - post(): the record stays current, both ends false; a posted new record is the last visible
//   row (shown even when the filter would hide it, until the rows are filtered again).
// - remove(): the row after the deleted one (the new last row when the last was deleted);
//   bof when that is the first row, eof only when no row is left.
// - refresh(): the current record stays current, found again by its auto-number (else the
//   first row); rows read again from an engine lookup (or of a table without an auto-number)
//   leave the ends as first() does, the other rows leave them as they were.
// Worked example, rows A, B, C (recNo bof eof): open() 0 T F; next() 1 F F; next() 2 F F;
// next() 2 F T; prior() 1 F F; first() 0 T F; prior() 0 T F; last() 2 F T; append() 3 F T;
// cancel() 2 F T; moveTo(9) 2 F F; moveTo(0) 0 T F; remove() 0 T F, now on B; locate C 1 F F.
// So `for (t.first(); !t.eof(); t.next())` visits every visible row once.
//
// Pending change: Insert or Edit. settle() asks the data sources to write their typed text, then
// posts if the modified flag is set, else cancels. Moving, locate, append, filter changes and
// refresh settle first. post() of an edited row or remove() only succeeds when the stored row
// still holds the values read (optimistic concurrency); otherwise DataError and the change stays
// pending.
//
// Errors are DataError with the message "<table object name>: <text>".
#pragma once

#include "data/DataError.h"
#include "data/TableObserver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace caldrin {

class Database;
class Field;
class Filter;
class Value;
struct ColumnDef;
struct RowMatch;
struct RowRead;

enum class TableState { Closed, Browse, Insert, Edit };

class Table
{
public:
    /// `columns` empty means every column of the table, in the table's order.
    Table(Database &db, std::string name, std::string tableName,
          std::vector<std::string> columns = {});
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    const std::string &name() const;
    const std::string &tableName() const;
    Database &database() const;
    TableState state() const;
    bool active() const { return state() != TableState::Closed; }
    bool modified() const;

    // Record operations, as the data module defines them.
    void open();
    void close();
    void append();
    void edit();
    void post();
    void cancel();
    void remove(); // "delete"
    void refresh();
    /// Exact match, or "begins with" when partial. Settles first. True when found.
    bool locate(const std::string &column, const std::string &text, bool partial = false);
    /// Write pending control text, then post when modified, else cancel.
    void settle();

    // Filter: stored text and switch; see the class comment.
    /// A filter text as an operator types it: parsed here.
    void setFilter(const std::string &expression);
    /// A filter a screen or rule builds from columns and values (Filter::of): the same rules as
    /// the text it writes, without a text being parsed.
    void setFilter(const Filter &condition);
    /// The filter in force as its text (a built one as Filter::expression writes it).
    const std::string &filter() const;
    /// The filter in force as a value; one without clauses when none is set.
    Filter condition() const;
    void setFiltered(bool on);
    bool filtered() const;

    // Navigation over the visible rows (each settles first).
    int recordCount() const; // visible rows (an inserted record not yet stored is not counted)
    int recNo() const;       // 0-based index of the current row, -1 when none
    void moveTo(int index);  // clamps to the visible rows
    void first();
    void last();
    void next();
    void prior();
    bool bof() const;
    bool eof() const;
    /// No visible row (a table read in batches holds one when it has any).
    bool isEmpty() const { return heldCount() == 0 && state() != TableState::Insert; }

    /// Rows kept out by their auto-number, whether or not a filter is in force: the records the
    /// legal rules keep out of a consultation. Applied to the rows held at once, without asking
    /// the engine anything; the first visible row becomes current. A new set replaces the one
    /// before (an empty one shows them again); setting another filter and close() drop it.
    void setHiddenKeys(std::vector<std::int64_t> keys);
    const std::vector<std::int64_t> &hiddenKeys() const;
    // Columns.
    const std::vector<Field> &fields() const;
    /// By name, without regard to case; DataError "Field 'X' not found".
    Field &field(const std::string &column);
    const Field &field(const std::string &column) const;
    bool hasField(const std::string &column) const;

    /// The value of the current record; null with no current record.
    Value value(const std::string &column) const;
    /// As text: Text/Memo as stored; dates "dd/mm/yy" (time-only "HH:mm:ss", both when both);
    /// numbers in decimal; currency "1234,56"; yes/no "True"/"False"; secret columns the stand-in.
    std::string text(const std::string &column) const;
    /// Write while inserting or editing, else DataError "Dataset not in edit or insert mode".
    /// Texts are cut to the column width (code points); a text into a date-time column is read
    /// in the Brazilian short format (DataError naming the text when it is not a date; a blank
    /// masked date such as "  /  /  " is null); an empty text writes null for non-text columns,
    /// except yes/no, which is never null (empty is False); "True"/"False" for yes/no. Numbers
    /// out of the column's range are DataError.
    void setValue(const std::string &column, const Value &v);
    void setText(const std::string &column, const std::string &text);

    /// Secret columns keep an argon2id hash; this checks a typed text against the stored one
    /// of the current record (false with no current record or an empty stored value).
    bool verifySecret(const std::string &column, const std::string &typed) const;

    /// Gives the column object a new edit mask; bound controls take it when they next show it.
    void setEditMask(const std::string &column, const std::string &mask);

    /// Value of a visible row without moving (for grids and lists). 0 <= index < recordCount().
    Value rowValue(int index, const std::string &column) const;
    std::string rowText(int index, const std::string &column) const;

    void addObserver(TableObserver *o);
    void removeObserver(TableObserver *o);

    /// Columns the database indexes; makes this a lookup table object (see the class comment):
    /// equality and range filters and locates on them are answered by the engine with a
    /// parameterised search, and opening defers reading every row until they are needed. The
    /// visible rows and their order are those the same filter or locate gives over every row. Takes
    /// effect at the next read.
    void setIndexedColumns(const std::vector<std::string> &columns);
    /// False while an open lookup table object has read no rows yet (true when closed).
    bool rowsRead() const;
    /// The visible rows held so far (reads a first batch when nothing was read; see the class
    /// comment); recordCount() once every row is held.
    int heldCount() const;
    /// True while rows after the batches read so far may be stored.
    bool moreToRead() const;
    /// Reads batches until one more visible row is held or the table ends. Notifies nothing:
    /// rows held stay where they were, the new ones come after them.
    void readMore();

    /// The engine's conditions that select, among the rows stored now, exactly those the
    /// filter in force passes: every clause one the engine answers on a lookup column (an
    /// equality or a range on a text column, either on a date-time column, as above); an empty
    /// list when no filter is in force. None when a clause is one only the rows held can
    /// evaluate (<>, a number or yes/no column, a column the database does not index), or the
    /// object is closed. What counts or writes every visible row (the statistics chart and
    /// export) asks the engine with them instead of reading the rows into the object.
    std::optional<std::vector<RowMatch>> engineConditions() const;
    /// The columns named, each once, as the engine reads them (name, kind, width), then the
    /// table's auto-number when it is not among them; DataError for a column the object lacks.
    std::vector<ColumnDef> engineColumns(const std::vector<std::string> &columns) const;

    /// The engine search this open lookup table object would make on being given `expression`
    /// as its filter with filtering on; none when it would ask the engine nothing. With
    /// engineReadForLocate, what lets a caller ask several objects' searches at once
    /// (Engine::prefetchRowsWhere) just before making them.
    std::optional<RowRead> engineReadForFilter(const std::string &expression) const;
    std::optional<RowRead> engineReadForFilter(const Filter &condition) const;
    /// The engine search an exact locate of `text` in `column` would make now; none when the
    /// object would search the rows it holds.
    std::optional<RowRead> engineReadForLocate(const std::string &column,
                                               const std::string &text) const;

    /// Bytes held for the rows (and indexes), for the benchmark's memory figure.
    std::size_t memoryUsage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace caldrin
