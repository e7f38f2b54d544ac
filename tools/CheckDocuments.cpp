// caldrin-admin check --documents: every stored CPF and CNPJ read against the document rules.
// Numbers stored before the check digits were checked, or in any form but the masked one (typed
// into a bare edit), are listed by table, record number and column; nothing is changed.
#include "tools/Admin.h"
#include "tools/Sqlite.h"

#include "data/ColumnCatalog.h"
#include "data/DocumentRules.h"

#include <algorithm>
#include <iostream>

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

} // namespace

bool checkDocuments(Db &db)
{
    long long checked = 0;
    std::vector<std::string> problems;
    for (const DocumentColumn &c : documentColumns()) {
        const std::string sql = std::string("SELECT \"") + c.key + "\", \"" + c.column +
                                "\" FROM \"" + c.table + "\" ORDER BY \"" + c.key + "\"";
        try {
            Stmt st(db, sql);
            while (st.step()) {
                const std::string text = st.columnText(1);
                const documents::Status s = documents::status(c.kind, text);
                if (s == documents::Status::Blank)
                    continue;
                ++checked;
                // A valid number in another form is missed by every search for the masked one.
                if (s != documents::Status::Valid || documents::masked(c.kind, text) != text)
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
