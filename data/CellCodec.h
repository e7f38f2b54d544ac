// Conversions between raw stored cells and column values, shared by the engines and the table
// objects. Stored forms: date-time ISO-8601 text, currency integer ten-thousandths, yes/no 0/1,
// bytes as a blob.
#pragma once

#include "data/Database.h"
#include "data/Value.h"

#include <string>

namespace caldrin {

/// The value a column of `kind` holds for a raw cell.
Value cellToValue(const Cell &cell, FieldKind kind);
/// The raw value of a cell, kind-blind (integers stay integers, text stays text): what
/// "where unchanged" compares with.
Value cellToRawValue(const Cell &cell);
/// A cell for a value; `scratch` keeps formatted text alive while the cell is used.
Cell valueToCell(const Value &v, std::string &scratch);

} // namespace caldrin
