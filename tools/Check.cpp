// caldrin-admin check: SQLite's integrity check, and the file's tables and columns against the
// schema (data/DatabaseCheck).
#include "tools/Admin.h"
#include "tools/Sqlite.h"

#include "data/DatabaseCheck.h"

#include <iostream>

namespace caldrin::admin {

int runCheck(const std::vector<std::string> &args)
{
    // A switch without a value, unlike every other option.
    std::vector<std::string> rest = args;
    const bool documents = std::erase(rest, std::string("--documents")) > 0;
    Options opts(rest, {"home"});
    const auto path = existingDatabase(opts);
    Db file(path.string(), SQLITE_OPEN_READONLY);

    bool ok = true;
    const std::vector<std::string> integrity = caldrin::integrityProblems(file.get());
    if (integrity.empty()) {
        std::cout << "Integridade: ok\n";
    } else {
        ok = false;
        std::cout << "Integridade: FALHOU\n";
        for (const auto &line : integrity)
            std::cout << "  " << line << "\n";
    }

    caldrin::SchemaComparison structure;
    try {
        structure = caldrin::compareWithSchema(file.get());
    } catch (const std::exception &e) {
        std::cout << "Estrutura: FALHOU\n  " << e.what() << "\n";
        return 1;
    }
    if (structure.problems.empty()) {
        std::cout << "Estrutura: ok (" << structure.schemaTables << " tabelas)\n";
    } else {
        ok = false;
        std::cout << "Estrutura: FALHOU\n";
        for (const auto &p : structure.problems)
            std::cout << "  " << p << "\n";
    }
    if (documents && !checkDocuments(file))
        ok = false;
    if (!ok)
        std::cerr << "caldrin-admin check: o banco de dados " << shown(path)
                  << " não passou na verificação.\n";
    return ok ? 0 : 1;
}

} // namespace caldrin::admin
