// Searches that a list asks of the engine for a table object's table, as the operator types,
// without making the table object read its rows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace caldrin {

class Table;

/// The texts of `columns` (text columns or numbers, null as the empty text) of at most `limit`
/// rows of the table object's table whose text column `column` begins with `prefix`, byte for
/// byte, in that column's byte order (rows of equal text in auto-number order). A row whose
/// column is null never comes. The engine answers it now from the column's index: rows stored
/// elsewhere since the table object was opened come too, and the table object's rows, current
/// record and filter play no part (nothing is read into it). DataError, named after the table
/// object, when a column is not one of the table object's text columns (`column`) or columns.
std::vector<std::vector<std::string>>
rowsBeginningWith(const Table &table, const std::string &column, const std::string &prefix,
                  std::size_t limit, const std::vector<std::string> &columns);

} // namespace caldrin
