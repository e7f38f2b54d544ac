// An engine held in memory for the fuzz targets: one table with a column of every kind, and a
// switch that makes the next write fail as a busy database would.
#pragma once

#include "data/Database.h"
#include "data/Table.h"
#include "data/Value.h"

#include <algorithm>
#include <map>

namespace caldrin::fuzz {

// Keeps its rows as vectors in the order of m_defs, while callers may name columns in another
// order or only some of them; index and pick translate between the two. Insert, update and delete
// call refuseWhenAsked before they touch a row, so a refused write leaves the table as it was.
// Only columns checks the table name; the methods that read or write rows ignore it and serve the
// one table.
class FakeEngine final : public Engine
{
public:
    // Good for one refusal: refuseWhenAsked clears it, so a second try goes through.
    bool failNextWrite = false;

    FakeEngine()
    {
        // ID must stay first: insert and readRow use position 0 for the key.
        m_defs = {{"ID", FieldKind::AutoNumber, 0, true}, {"Nome", FieldKind::Text, 10, false},
                  {"Valor", FieldKind::Currency, 0, false},
                  {"Qtd", FieldKind::SmallInt, 0, false},  {"Num", FieldKind::Integer, 0, false},
                  {"Data", FieldKind::DateTime, 0, false}, {"Ativo", FieldKind::Boolean, 0, false},
                  {"Obs", FieldKind::Memo, 0, false},      {"Foto", FieldKind::Bytes, 0, false}};
    }

    std::vector<ColumnDef> columns(const std::string &table) override
    {
        if (table != "TbFuzz")
            throw DataError("Tabela '" + table + "' não encontrada");
        return m_defs;
    }

    void readRows(const std::string &, const std::vector<ColumnDef> &cols,
                  const std::function<void(std::vector<Value> &&row)> &sink) override
    {
        // The sink gets a fresh copy of each row; it must not add or delete rows, as that would
        // upset this walk over m_rows.
        for (const auto &row : m_rows)
            sink(pick(row, cols));
    }

    std::int64_t insert(const std::string &, const std::vector<ColumnDef> &cols,
                        const std::vector<Value> &row) override
    {
        refuseWhenAsked();
        // Columns that cols leaves out stay null.
        std::vector<Value> stored(m_defs.size());
        for (std::size_t i = 0; i < cols.size(); ++i)
            stored[index(cols[i].name)] = row[i];
        // Replaces any ID the caller passed. m_next only grows, so a deleted row's number is not
        // given out again.
        stored[0] = Value::integer(++m_next);
        m_rows.push_back(std::move(stored));
        return m_next;
    }

    bool updateWhereUnchanged(const std::string &, const std::vector<ColumnDef> &cols,
                              const std::vector<Value> &before,
                              const std::vector<Value> &after) override
    {
        refuseWhenAsked();
        for (auto &row : m_rows) {
            // Only the first row that matches is changed. Value equality includes the held type,
            // so a null and an empty text count as different.
            if (pick(row, cols) == before) {
                for (std::size_t i = 0; i < cols.size(); ++i)
                    if (!cols[i].autoNumber)
                        row[index(cols[i].name)] = after[i];
                return true;
            }
        }
        return false;
    }

    bool deleteWhereUnchanged(const std::string &, const std::vector<ColumnDef> &cols,
                              const std::vector<Value> &before) override
    {
        refuseWhenAsked();
        const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                     [&](const auto &row) { return pick(row, cols) == before; });
        if (it == m_rows.end())
            return false;
        m_rows.erase(it);
        return true;
    }

    bool readRow(const std::string &, const std::vector<ColumnDef> &cols, const std::string &,
                 std::int64_t key, std::vector<Value> &row) override
    {
        for (const auto &r : m_rows) {
            if (r[0].asInteger() == key) {
                row = pick(r, cols);
                return true;
            }
        }
        return false;
    }

    void transaction(const std::function<void()> &work) override { work(); }
    std::string integrityCheck() override { return {}; }
    // An engine in memory keeps no schema version (as a database made before versions).
    int schemaVersion() override { return 0; }

private:
    std::size_t index(const std::string &name) const
    {
        for (std::size_t i = 0; i < m_defs.size(); ++i)
            if (m_defs[i].name == name)
                return i;
        throw DataError("coluna desconhecida " + name);
    }
    // Gives the values in the order of cols, so that they compare directly with a row read earlier
    // through the same columns.
    std::vector<Value> pick(const std::vector<Value> &row, const std::vector<ColumnDef> &cols) const
    {
        std::vector<Value> out;
        for (const auto &c : cols)
            out.push_back(row[index(c.name)]);
        return out;
    }
    void refuseWhenAsked()
    {
        if (failNextWrite) {
            // Cleared before the throw, since nothing after it runs.
            failNextWrite = false;
            throw DataError(failureMessage(FailureKind::Busy, "TbFuzz"), FailureKind::Busy,
                            "fake engine: busy");
        }
    }

    std::vector<ColumnDef> m_defs;
    std::vector<std::vector<Value>> m_rows;
    std::int64_t m_next = 0;
};

// Nada is not in m_defs, so a target that picks it reaches the handling of an unknown column.
inline const char *const kColumns[] = {"ID",   "Nome",  "Valor", "Qtd", "Num",
                                       "Data", "Ativo", "Obs",   "Foto", "Nada"};

} // namespace caldrin::fuzz
