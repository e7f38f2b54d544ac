// The data module's column objects: initial edit masks and the secret columns, in one table.
#include "data/ColumnCatalog.h"

#include "data/DocumentRules.h"
#include "data/Registries.h"
#include "data/TextRules.h"

namespace caldrin {

namespace {

// Answers, for a table and a column name, which edit mask the column starts with and how wide a
// secret it may hold. The data is a constant array built partly from shared mask strings;
// columnTraits walks it from the top and copies the first row whose two names both match through
// sameName. Nothing here changes at run time, so lookups need no order of calls.
const char *const kDate = "!99/99/00;1;_";
const char *const kPhone = "!\\(\\0**##\\)\\ ####\\-####;1;_";

struct Entry
{
    const char *table;
    const char *column;
    const char *mask;
    // Zero for an ordinary column; the rows with a width above zero have an empty mask.
    int secretWidth;
};

// Masks a screen sets at run time are not here: the screens set them.
const Entry kEntries[] = {
    {"TbUsu", "Senha", "", 10},
    {"TbUsu", "ConfSenha", "", 10},
    {"Tbl_Empresa", "CNPJ", documents::cnpjMask, 0},
    {"Tbl_Empresa", "CEP", "!#####\\-###;1;_", 0},
    {"Tbl_Empresa", "Fone", "!\\(\\0**##\\) -####\\-####;1;_", 0},
    {"Tbl_Clientes", "Data_Cad", kDate, 0},
    {"Tbl_Clientes", "Data_Nascimento", kDate, 0},
    {"Tbl_Clientes", "Senha", "", 30},
    {"Tbl_Funcionarios", "Data_Cad", kDate, 0},
    {"Tbl_Funcionarios", "Data_Nascimento", kDate, 0},
    {"Tbl_Funcionarios", "Data_Emissao", kDate, 0},
    {"Tbl_Funcionarios", "Senha", "", 4},
    {"tbl_Restricoes", "Cep_Empr", "!00000\\-000;1;_", 0},
    {"tbl_Restricoes", "Fone", kPhone, 0},
    {"tbl_Bloqueio", "Fone_Negat", kPhone, 0},
};

/// The registry over `table`, its name compared as every name here is (without regard to case).
const RegistryEntry *registryNamed(const std::string &table)
{
    for (const RegistryEntry &r : registries())
        if (equalsNoCase(table, r.table))
            return &r;
    return nullptr;
}

} // namespace

const std::vector<DocumentColumn> &documentColumns()
{
    using documents::Kind;
    static const std::vector<DocumentColumn> columns = [] {
        std::vector<DocumentColumn> all = {
            {"Tbl_Clientes", "Codigo_Cliente", "CPF", Kind::Cpf},
            {"Tbl_Clientes", "Codigo_Cliente", "CGC", Kind::Cnpj},
            {"Tbl_Funcionarios", "Codigo_Func", "CPF", Kind::Cpf},
            {"Tbl_Empresa", "ID", "CNPJ", Kind::Cnpj},
        };
        for (const RegistryEntry &r : registries()) {
            all.push_back({r.table, r.key, r.cpf, Kind::Cpf});
            all.push_back({r.table, r.key, r.cnpj, Kind::Cnpj});
        }
        return all;
    }();
    return columns;
}

bool sameName(const std::string &a, const std::string &b)
{
    return equalsNoCase(a, b);
}

ColumnTraits columnTraits(const std::string &table, const std::string &column)
{
    ColumnTraits traits;
    // A registry's dates: the party's registration, the debt and the entry.
    if (const RegistryEntry *r = registryNamed(table)) {
        for (const char *date : {"DtCad", r->debtColumn, r->entryColumn})
            if (date && sameName(column, date))
                traits.editMask = kDate;
    }
    for (const auto &e : kEntries) {
        if (sameName(table, e.table) && sameName(column, e.column))
            traits = ColumnTraits{e.mask, e.secretWidth, std::nullopt};
    }
    for (const auto &d : documentColumns()) {
        if (sameName(table, d.table) && sameName(column, d.column))
            traits.document = d.kind;
    }
    return traits;
}

} // namespace caldrin
