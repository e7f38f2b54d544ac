// The rules of a row search's conditions (RowMatch), written once for every engine: the SQL text
// the engines run and the in-memory evaluation the engine interface's defaults run, side by side,
// so that the two cannot drift apart. The rules:
// - a text value compares the stored text byte for byte: a text column's text, an integer
//   column's decimal digits; a stored null counts as the empty text;
// - begins-with is the range [prefix, prefixRangeEnd(prefix)) of the column's byte order, so the
//   column's index answers it; the empty prefix is every row;
// - a range (<, <=, >, >=) compares text byte for byte or date-times by their ISO-8601 text
//   (their stored form), a stored null date in no range;
// - date-times bind as ISO-8601 text, currency as integer ten-thousandths (or the server's
//   decimal text of them), yes/no as 0/1 (or the server's true/false);
// - a null value matches only stored nulls;
// - one of a list of values: an equality with each (never null, never the empty text); one of a
//   list of pairs of two columns: both equalities of one pair.
// What truly differs between the engines is a SqlDialect.
#pragma once

#include "data/Database.h"
#include "data/RowMatch.h"
#include "data/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace caldrin {

/// What differs between the engines' SQL for the same conditions.
struct SqlDialect
{
    /// Parameter markers numbered from 1 ($1, $2 ...) rather than plain (?).
    bool numberedMarkers = false;
    /// The collation a column read as text (CAST ... AS text) needs to compare byte for byte;
    /// empty when the engine's default collation already does.
    std::string byteCollation;
    /// A list of values (RowMatch::oneOf) is one array parameter, "= ANY($n)", so that any
    /// number of values is one prepared statement; otherwise "IN (?, ?, ...)". A list of pairs
    /// is then two array parameters read side by side (unnest), otherwise "(a = ? AND b = ?)
    /// OR ...".
    bool listAsArray = false;
    /// Equality that holds between two nulls: " IS " (SQLite), " IS NOT DISTINCT FROM ".
    std::string nullSafeEquals = " IS ";
};

/// A value bound to a parameter marker, with the kind of the column it is compared with (a
/// server writes currency and yes/no by the column's type).
struct BoundValue
{
    Value value;
    FieldKind kind = FieldKind::Text;
    /// The values of an array parameter (SqlDialect::listAsArray); `value` is then null.
    std::vector<Value> list;
};

/// Conditions as SQL: `text` is " WHERE ..." (empty for no condition) of quoted names and
/// parameter markers only; `values` are the markers' values, in their order.
struct SqlWhere
{
    std::string text;
    std::vector<BoundValue> values;
};

/// The conditions of a row search (Engine::scanRowsWhere) over the columns read, `cols`; each
/// condition names one of them, else DataError naming `table`.
SqlWhere whereSql(const SqlDialect &dialect, const std::string &table,
                  const std::vector<ColumnDef> &cols, const std::vector<RowMatch> &where);

/// The rows whose text column `column` begins with `prefix` as Engine::scanRowsByPrefix reads
/// them: the same range as a begins-with condition, but a stored null begins with no text, not
/// even the empty one.
SqlWhere prefixRangeSql(const SqlDialect &dialect, const std::string &column,
                        const std::string &prefix);

/// The condition "every column still holds the value read" of an update or delete (the check
/// that no other workstation changed the row): the auto-number with "=", so that the row is
/// found by its key, every other column null-safe. One marker per column in the order of
/// `cols`, numbered from `firstMarker`; the caller binds the values read.
std::string unchangedSql(const SqlDialect &dialect, const std::vector<ColumnDef> &cols,
                         int firstMarker = 1);

/// The SQL operator of a condition's comparison, spaces around it.
const char *comparisonSql(RowMatch::Op op);

/// Whether `order` (stored value against the condition's value) satisfies `op`.
bool rowMatchHolds(RowMatch::Op op, int order);

/// The text a condition compares a stored cell by: its bytes, an integer's decimal digits (kept
/// in `digits`), the empty text for a null.
std::string_view storedText(const Cell &c, std::string &digits);

/// Does a stored cell of the condition's column satisfy it? The in-memory form of whereSql.
/// A condition of pairs (RowMatch::pairColumn) needs the row's cell of its second column too.
bool cellMatches(const Cell &c, const RowMatch &m, const Cell *pairCell = nullptr);

/// The smallest text greater than every text that begins with `prefix` in byte order; empty when
/// there is none. For UTF-8 text the end is UTF-8 too (its last character is the next code
/// point), so a server that checks the encoding of its parameters accepts it; UTF-8 order and
/// code point order agree, so the range is the same as a byte increment's.
std::string prefixRangeEnd(std::string prefix);

} // namespace caldrin
