// caldrin-admin upgrade: brings an existing database to the program's schema version in one
// transaction (missing tables, columns and indexes, then the post-upgrade steps); never drops
// or rewrites data, and changes nothing when run again on an upgraded database.
#include "tools/Admin.h"

#include "data/Database.h"
#include "data/DatabaseCheck.h"
#include "data/PostgresEngine.h"
#include "data/SchemaUpgrade.h"
#include "data/Table.h"
#include "tools/Sqlite.h"

#include <iostream>

namespace caldrin::admin {

namespace {

// A damaged database is not written to: the failed integrity check, as check shows it.
void refuseDamaged(const std::string &problems)
{
    if (problems.empty())
        return;
    std::string lines;
    std::size_t start = 0;
    while (start <= problems.size()) {
        const std::size_t end = std::min(problems.find('\n', start), problems.size());
        lines += "\n  " + problems.substr(start, end - start);
        start = end + 1;
    }
    throw Failure("Integridade: FALHOU" + lines +
                  "\nO banco de dados está danificado: restaure uma cópia de segurança "
                  "(caldrin-admin restore); nada foi alterado.");
}

} // namespace

int runUpgrade(const std::vector<std::string> &args)
{
    Options opts(args, {"home"});
    caldrin::UpgradeReport r;
    // No workstation may run on a schema that changes under it.
    std::unique_ptr<HomeLock> lock;
    if (const auto setting = serverSetting(opts)) {
        lock = lockHome(homeFrom(opts), HomeLock::Mode::Exclusive, "upgrade");
        const std::string conninfo = caldrin::readConnectionSetting(setting->string());
        refuseDamaged(caldrin::PostgresEngine::connect(conninfo)->integrityCheck());
        r = caldrin::upgradeServer(conninfo, caldrin::postUpgradeSteps());
        std::cout << "Banco de dados: servidor " << caldrin::describeConnection(conninfo) << "\n";
    } else {
        const auto path = existingDatabase(opts);
        lock = lockHome(homeFrom(opts), HomeLock::Mode::Exclusive, "upgrade");
        {
            Db file(path.string(), SQLITE_OPEN_READONLY);
            std::string problems;
            for (const auto &line : caldrin::integrityProblems(file.get()))
                problems += (problems.empty() ? "" : "\n") + line;
            refuseDamaged(problems);
        }
        r = caldrin::upgradeSqlite(path.string());
        std::cout << "Banco de dados: " << shown(path) << "\n";
    }
    if (r.fromVersion == r.toVersion)
        std::cout << "Versão do esquema: " << r.toVersion << " (já era a atual)\n";
    else
        std::cout << "Versão do esquema: " << r.fromVersion << " -> " << r.toVersion << "\n";
    if (r.created.empty()) {
        std::cout << "Estrutura: nada a acrescentar\n";
    } else {
        std::cout << "Acrescentado:\n";
        for (const auto &c : r.created)
            std::cout << "  " << c << "\n";
    }
    for (const auto &s : r.steps)
        std::cout << "Passo: " << s << "\n";
    for (const auto &d : r.deferred)
        std::cout << "Pendente: " << d << "\n";
    return 0;
}

} // namespace caldrin::admin
