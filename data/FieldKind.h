// The kinds of column, apart from the values, so that what only describes a column (its
// definition, the column object) needs no value.
#pragma once

namespace caldrin {

/// The kinds of column the database holds (declared types in schema.sql).
enum class FieldKind {
    AutoNumber,
    Text,
    DateTime,
    Currency,
    SmallInt,
    Integer,
    Boolean,
    Memo,
    Bytes
};

} // namespace caldrin
