// caldrin-admin upgrade: brings an existing database to the program's schema version in one
// transaction (missing tables, columns and indexes, then the post-upgrade steps); never drops
// or rewrites data, and changes nothing when run again on an upgraded database.
#include "tools/Admin.h"

#include "data/Database.h"
#include "data/PostgresEngine.h"
#include "data/SchemaUpgrade.h"
#include "data/Table.h"

#include <iostream>

namespace caldrin::admin {

int runUpgrade(const std::vector<std::string> &args)
{
    Options opts(args, {"home"});
    caldrin::UpgradeReport r;
    if (const auto setting = serverSetting(opts)) {
        const std::string conninfo = caldrin::readConnectionSetting(setting->string());
        r = caldrin::upgradeServer(conninfo, caldrin::postUpgradeSteps());
        std::cout << "Banco de dados: servidor " << caldrin::describeConnection(conninfo) << "\n";
    } else {
        const auto path = existingDatabase(opts);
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
