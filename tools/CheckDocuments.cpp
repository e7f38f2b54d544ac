// caldrin-admin check --documents: every stored CPF and CNPJ read against the document rules.
// Numbers stored before the check digits were checked (or typed into a bare edit) are listed
// by table, record number and column; nothing is changed.
#include "tools/Admin.h"
#include "tools/Sqlite.h"

#include "data/DocumentRules.h"

#include <algorithm>
#include <iostream>

namespace caldrin::admin {

namespace {

// Reads the key and one document column from each table listed in kNumberColumns and lets the
// document rules classify every text found. Blank cells are passed over uncounted; any other text
// that is not Valid becomes a problem line worded by reason(). A database error on one column also
// becomes a problem line, so the remaining columns are still read. The report goes to standard
// output, and the result is true when no problem line was collected.
struct NumberColumn
{
    const char *table, *key, *column;
    documents::Kind kind;
};

const NumberColumn kNumberColumns[] = {
    {"Tbl_Clientes", "Codigo_Cliente", "CPF", documents::Kind::Cpf},
    {"Tbl_Clientes", "Codigo_Cliente", "CGC", documents::Kind::Cnpj},
    {"Tbl_Funcionarios", "Codigo_Func", "CPF", documents::Kind::Cpf},
    {"Tbl_Empresa", "ID", "CNPJ", documents::Kind::Cnpj},
    {"tbl_Cheques_Irregulares", "ID", "CPF", documents::Kind::Cpf},
    {"tbl_Cheques_Irregulares", "ID", "CGC", documents::Kind::Cnpj},
    {"tbl_CSF", "ID", "CPF", documents::Kind::Cpf},
    {"tbl_CSF", "ID", "CGC", documents::Kind::Cnpj},
    {"tbl_Falencia", "ID", "CPF", documents::Kind::Cpf},
    {"tbl_Falencia", "ID", "CGC", documents::Kind::Cnpj},
    {"tbl_Protesto", "ID", "CPF", documents::Kind::Cpf},
    {"tbl_Protesto", "ID", "CGC", documents::Kind::Cnpj},
    {"tbl_Restricoes", "ID", "CPF", documents::Kind::Cpf},
    {"tbl_Restricoes", "ID", "CGC", documents::Kind::Cnpj},
    {"tbl_Bloqueio", "ID", "CPF", documents::Kind::Cpf},
    {"tbl_Bloqueio", "ID", "CGC", documents::Kind::Cnpj},
};

/// Why a stored text that is neither blank nor valid fails.
const char *reason(documents::Kind kind, const std::string &text)
{
    if (documents::status(kind, text) == documents::Status::Incomplete)
        return "incompleto";
    const std::string chars = documents::bare(kind, text);
    if (chars.empty())
        return "fora do formato";
    // The last two characters are split off as the check digits: 12ABC34501DE35 gives the base
    // 12ABC34501DE and the tail 35. An empty checkDigits result means the base was refused, and
    // the tail must be decimal even where the base may hold letters.
    if (documents::checkDigits(kind, chars.substr(0, chars.size() - 2)).empty() ||
        chars.find_first_not_of("0123456789", chars.size() - 2) != std::string::npos)
        return "caracteres inválidos";
    // A repeated digit can satisfy the arithmetic, so it needs its own reason: for the CPF base
    // 111111111 the weighted sums 54 and 65 both leave 10 modulo 11, which gives the check digits
    // 11.
    if (std::all_of(chars.begin(), chars.end(), [&](char c) { return c == chars.front(); }))
        return "um só algarismo repetido";
    return "dígitos verificadores errados";
}

} // namespace

bool checkDocuments(Db &db)
{
    long long checked = 0;
    std::vector<std::string> problems;
    for (const NumberColumn &c : kNumberColumns) {
        // Table and column names cannot be bound as SQL parameters, so they are spliced in from
        // the constant table above, quoted to keep their spelling.
        const std::string sql = std::string("SELECT \"") + c.key + "\", \"" + c.column +
                                "\" FROM \"" + c.table + "\" ORDER BY \"" + c.key + "\"";
        try {
            Stmt st(db, sql);
            while (st.step()) {
                const std::string text = st.columnText(1);
                const documents::Status s = documents::status(c.kind, text);
                // Tested before the count, so the total reported is of numbers present and not of
                // rows read.
                if (s == documents::Status::Blank)
                    continue;
                ++checked;
                if (s != documents::Status::Valid)
                    problems.push_back(std::string(c.table) + " registro " +
                                       std::to_string(st.columnInt(0)) + " " + c.column + " \"" +
                                       text + "\": " + reason(c.kind, text));
            }
        } catch (const caldrin::DataError &e) {
            // A table or column the file lacks is the structure check's finding; SQLite's own
            // words say which.
            problems.push_back(std::string(c.table) + "." + c.column + ": " +
                               (e.technical().empty() ? std::string(e.what()) : e.technical()));
        }
    }
    if (problems.empty()) {
        std::cout << "Documentos: ok (" << checked << " números conferidos)\n";
        return true;
    }
    std::cout << "Documentos: " << problems.size() << " de " << checked
              << " números não conferem (nada foi alterado)\n";
    for (const auto &p : problems)
        std::cout << "  " << p << "\n";
    return false;
}

} // namespace caldrin::admin
