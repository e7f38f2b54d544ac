// The post-upgrade steps (see SchemaUpgrade.h for how to add one). upgradeSqlite itself lives
// with the SQLite engine in Database.cpp.
#include "data/SchemaUpgrade.h"

#include "data/Authenticity.h"
#include "data/Database.h"
#include "data/Table.h"

namespace caldrin {

const std::vector<PostUpgradeStep> &postUpgradeSteps()
{
    // Data that must exist in every database (a desk key, a default setting), one line each.
    static const std::vector<PostUpgradeStep> steps = {
        {"gerar a chave do balcão quando falta", [](Database &db) { ensureDeskKey(db); }},
    };
    return steps;
}

void runPostUpgradeSteps(Database &db, const std::vector<PostUpgradeStep> &steps)
{
    for (const auto &s : steps) {
        try {
            s.run(db);
        } catch (const DataError &e) {
            throw DataError(std::string("Passo \"") + s.name + "\": " + e.what());
        }
    }
}

} // namespace caldrin
