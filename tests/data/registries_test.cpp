// The registries' catalogue against the schema each engine makes: every column it names for a
// registry (its key, documents, dates, grid, letter and creditor) is a column of that table, as
// the table objects, the legal rules and the letters will ask for it by that name.
#include "data/Database.h"
#include "data/Registries.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <set>

using namespace caldrin;

namespace {

class RegistryCatalogue : public ::testing::TestWithParam<test::TestEngine>
{
protected:
    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
        db = home.connect();
    }
    test::TempHome home{GetParam()};
    std::unique_ptr<Database> db;
};

std::vector<const char *> namedColumns(const RegistryEntry &r)
{
    std::vector<const char *> out = {r.key, r.cpf, r.cnpj, r.debtColumn};
    if (r.entryColumn)
        out.push_back(r.entryColumn);
    for (const GridColumn &c : r.grid)
        out.push_back(c.column);
    for (const LetterLine &l : r.letter)
        out.push_back(l.column);
    for (const char *c : r.creditor)
        if (c)
            out.push_back(c);
    return out;
}

} // namespace

TEST_P(RegistryCatalogue, EveryColumnItNamesIsAColumnOfTheRegistrysTable)
{
    std::set<std::string> tables;
    for (const RegistryEntry &r : registries()) {
        SCOPED_TRACE(r.table);
        EXPECT_TRUE(tables.insert(r.table).second) << "named twice";
        std::set<std::string> columns;
        for (const ColumnDef &c : db->engine().columns(r.table))
            columns.insert(c.name);
        ASSERT_FALSE(columns.empty());
        for (const char *c : namedColumns(r))
            EXPECT_TRUE(columns.count(c)) << c;
        EXPECT_FALSE(r.grid.empty());
        EXPECT_FALSE(r.letter.empty());
    }
}

TEST(RegistryCatalogue, EachRegistryIsFoundByItsIdAndByItsTableAndNoOtherTableIsOne)
{
    for (const RegistryEntry &r : registries()) {
        EXPECT_EQ(&registry(r.id), &r) << r.table;
        EXPECT_EQ(registryOf(r.table), &r) << r.table;
    }
    for (const char *other : {"Tbl_Clientes", "tbl_Comunicados", ""})
        EXPECT_EQ(registryOf(other), nullptr) << other;
}

INSTANTIATE_TEST_SUITE_P(Engines, RegistryCatalogue, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });
