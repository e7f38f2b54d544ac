// caldrin-admin check --documents: every stored CPF and CNPJ read against the document rules.
// Numbers stored before the check digits were checked, or in any form but the masked one (typed
// into a bare edit), are listed by table, record number and column, and so are the registry
// records whose client code points at a registration of another number (the letters follow the
// number); nothing is changed. Read through the engine interface, so a server is checked as a
// file is.
#include "tools/Admin.h"

#include "data/ColumnCatalog.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/DocumentRules.h"
#include "data/Registries.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <unordered_map>

namespace caldrin::admin {

namespace {

/// Why a stored text that is neither blank nor a valid number in its masked form fails.
const char *reason(documents::Kind kind, const std::string &text)
{
    const documents::Status s = documents::status(kind, text);
    if (s == documents::Status::Valid)
        return "fora da forma com pontuação";
    if (s == documents::Status::Incomplete)
        return "incompleto";
    const std::string chars = documents::bare(kind, text);
    if (chars.empty())
        return "fora do formato";
    if (documents::checkDigits(kind, chars.substr(0, chars.size() - 2)).empty() ||
        chars.find_first_not_of("0123456789", chars.size() - 2) != std::string::npos)
        return "caracteres inválidos";
    if (std::all_of(chars.begin(), chars.end(), [&](char c) { return c == chars.front(); }))
        return "um só algarismo repetido";
    return "dígitos verificadores errados";
}

/// The named columns of every row of `table`, as text (integers in decimal, null as "").
void eachRow(caldrin::Database &db, const std::string &table, const std::vector<std::string> &names,
             const std::function<void(const std::vector<std::string> &)> &fn)
{
    const std::vector<caldrin::ColumnDef> all = db.engine().columns(table);
    std::vector<caldrin::ColumnDef> cols;
    for (const std::string &n : names) {
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const caldrin::ColumnDef &c) { return c.name == n; });
        if (it == all.end())
            throw caldrin::DataError(table + ": falta a coluna " + n);
        cols.push_back(*it);
    }
    std::vector<std::string> row(cols.size());
    db.engine().scanRows(table, cols, [&](const caldrin::Cell *cells) {
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const caldrin::Cell &c = cells[i];
            if (c.type == caldrin::Cell::Integer)
                row[i] = std::to_string(c.i);
            else if (c.type == caldrin::Cell::Null)
                row[i].clear();
            else
                row[i].assign(c.data, c.size);
        }
        fn(row);
    });
}

std::string failureText(const std::string &where, const caldrin::DataError &e)
{
    return where + ": " + (e.technical().empty() ? std::string(e.what()) : e.technical());
}

/// A number as the letters compare it: its bare characters, else the text as stored.
std::string comparable(documents::Kind kind, const std::string &text)
{
    const std::string b = documents::bare(kind, text);
    return b.empty() ? text : b;
}

/// The registry records whose Codigo_Cliente names a registration that does not hold the
/// record's own CPF or CNPJ. A record without a number is left out: its code is all it has.
std::vector<std::string> codeMismatches(caldrin::Database &db, long long &checked)
{
    struct Party
    {
        std::string cpf, cgc;
    };
    std::unordered_map<std::string, Party> parties;
    std::vector<std::string> problems;
    try {
        eachRow(db, "Tbl_Clientes", {"Codigo_Cliente", "CPF", "CGC"},
                [&](const std::vector<std::string> &r) {
                    parties[r[0]] = {r[1], r[2]};
                });
    } catch (const caldrin::DataError &e) {
        problems.push_back(failureText("Tbl_Clientes", e));
        return problems;
    }
    for (const RegistryEntry &reg : registries()) {
        try {
            eachRow(
                db, reg.table, {reg.key, "Codigo_Cliente", reg.cpf, reg.cnpj},
                [&](const std::vector<std::string> &r) {
                    const bool cpf =
                        documents::status(documents::Kind::Cpf, r[2]) != documents::Status::Blank;
                    const documents::Kind kind = cpf ? documents::Kind::Cpf : documents::Kind::Cnpj;
                    const std::string &number = cpf ? r[2] : r[3];
                    if (r[1].empty() || r[1] == "0" ||
                        documents::status(kind, number) == documents::Status::Blank)
                        return;
                    ++checked;
                    const auto p = parties.find(r[1]);
                    const std::string head = std::string(reg.table) + " registro " + r[0] + " " +
                                             documents::name(kind) + " \"" + number +
                                             "\": Codigo_Cliente " + r[1];
                    if (p == parties.end()) {
                        problems.push_back(head + " não existe; vale o número");
                        return;
                    }
                    const std::string &theirs = cpf ? p->second.cpf : p->second.cgc;
                    if (comparable(kind, theirs) != comparable(kind, number))
                        problems.push_back(head + " é de outro cadastro (" + documents::name(kind) +
                                           " \"" + theirs + "\"); vale o número");
                });
        } catch (const caldrin::DataError &e) {
            problems.push_back(failureText(reg.table, e));
        }
    }
    return problems;
}

} // namespace

bool checkDocuments(caldrin::Database &db)
{
    long long checked = 0;
    std::vector<std::string> problems;
    for (const DocumentColumn &c : documentColumns()) {
        try {
            eachRow(db, c.table, {c.key, c.column}, [&](const std::vector<std::string> &r) {
                const std::string &text = r[1];
                const documents::Status s = documents::status(c.kind, text);
                if (s == documents::Status::Blank)
                    return;
                ++checked;
                // A valid number in another form is missed by every search for the masked one.
                if (s != documents::Status::Valid || documents::masked(c.kind, text) != text)
                    problems.push_back(std::string(c.table) + " registro " + r[0] + " " + c.column +
                                       " \"" + text + "\": " + reason(c.kind, text));
            });
        } catch (const caldrin::DataError &e) {
            // A table or column the database lacks is the structure check's finding; the
            // engine's own words say which.
            problems.push_back(failureText(std::string(c.table) + "." + c.column, e));
        }
    }
    bool ok = true;
    if (problems.empty()) {
        std::cout << "Documentos: ok (" << checked << " números conferidos)\n";
    } else {
        ok = false;
        std::cout << "Documentos: " << problems.size() << " de " << checked
                  << " números não conferem (nada foi alterado)\n";
        for (const auto &p : problems)
            std::cout << "  " << p << "\n";
    }
    long long records = 0;
    const std::vector<std::string> mismatches = codeMismatches(db, records);
    if (mismatches.empty()) {
        std::cout << "Códigos de cliente: ok (" << records << " registros conferidos)\n";
    } else {
        ok = false;
        std::cout << "Códigos de cliente: " << mismatches.size() << " de " << records
                  << " registros apontam para outro cadastro; os comunicados vão para quem tem "
                     "o número (nada foi alterado)\n";
        for (const auto &p : mismatches)
            std::cout << "  " << p << "\n";
    }
    return ok;
}

} // namespace caldrin::admin
