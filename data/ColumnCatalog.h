// What the database does not say about a column: the edit mask the data module gives its column
// object at start, and the secret (password) columns with the width the program allows for them.
#pragma once

#include "data/DocumentRules.h"

#include <optional>
#include <string>
#include <vector>

namespace caldrin {

struct ColumnTraits
{
    std::string editMask;
    int secretWidth = 0; // > 0: a secret column, written texts cut to this many characters
    /// A CPF or CNPJ column: it holds the number in its masked form, however it was written.
    std::optional<documents::Kind> document;
};

/// A column that holds CPF or CNPJ numbers, with its table's record key.
struct DocumentColumn
{
    const char *table, *key, *column;
    documents::Kind kind;
};
/// Every such column of the schema.
const std::vector<DocumentColumn> &documentColumns();

/// Traits of table.column (names without regard to case); empty traits when none.
ColumnTraits columnTraits(const std::string &table, const std::string &column);

/// ASCII case-insensitive equality of names.
bool sameName(const std::string &a, const std::string &b);

} // namespace caldrin
