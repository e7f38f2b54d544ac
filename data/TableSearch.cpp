#include "data/TableSearch.h"

#include "data/DataError.h"
#include "data/Database.h"
#include "data/Field.h"
#include "data/Table.h"

namespace caldrin {

std::vector<std::vector<std::string>>
rowsBeginningWith(const Table &table, const std::string &column, const std::string &prefix,
                  std::size_t limit, const std::vector<std::string> &columns)
{
    const auto def = [&](const std::string &name) {
        if (!table.hasField(name))
            throw DataError(table.name() + ": Field '" + name + "' not found");
        const Field &f = table.field(name);
        return ColumnDef{f.name(), f.kind(), f.width(), f.kind() == FieldKind::AutoNumber};
    };
    const ColumnDef searched = def(column);
    if (searched.kind != FieldKind::Text && searched.kind != FieldKind::Memo)
        throw DataError(table.name() + ": Field '" + searched.name + "' is not a text field");
    std::vector<ColumnDef> cols{searched};
    for (const std::string &c : columns)
        cols.push_back(def(c));
    // The auto-number orders rows of equal text as the table object's rows are ordered.
    for (const Field &f : table.fields()) {
        if (f.kind() == FieldKind::AutoNumber) {
            cols.push_back(ColumnDef{f.name(), f.kind(), f.width(), true});
            break;
        }
    }
    std::vector<std::vector<std::string>> out;
    try {
        table.database().engine().scanRowsByPrefix(
            table.tableName(), cols, searched.name, prefix, limit, [&](const Cell *cells) {
                std::vector<std::string> row;
                row.reserve(columns.size());
                // Cell 0 is the searched column and a trailing auto-number serves the order alone,
                // so both are skipped: with two wanted columns, cells 1 and 2 are read.
                for (std::size_t i = 1; i <= columns.size(); ++i) {
                    const Cell &c = cells[i];
                    if (c.type == Cell::Integer)
                        row.push_back(std::to_string(c.i));
                    else if (c.type == Cell::Null)
                        row.emplace_back();
                    else
                        row.emplace_back(c.data ? c.data : "", c.size);
                }
                out.push_back(std::move(row));
            });
    } catch (const DataError &e) {
        throw e.withMessage(table.name() + ": " + e.what());
    }
    return out;
}

} // namespace caldrin
