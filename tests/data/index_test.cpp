// Equality filters answered from a column index give exactly the rows, in the same order, that a
// scan of every row gives, also after the rows change through the table object.
#include "data/Database.h"
#include "data/Table.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

using namespace caldrin;

namespace {

class IndexTest : public ::testing::Test
{
protected:
    test::TempHome home;
    std::unique_ptr<Database> db = Database::openSqlite(home.dbPath());
    Table indexed{*db, "TbCadCSF", "tbl_CSF"};
    Table scanned{*db, "TbScan", "tbl_CSF"};

    void SetUp() override
    {
        indexed.setIndexedColumns({"CPF", "CGC"});
        const char *docs[] = {"111.111.111-11", "222.222.222-22", "111.111.111-11", "",
                              "333.333.333-33", "111.111.111-11"};
        int i = 0;
        for (const char *d : docs) {
            home.exec("INSERT INTO tbl_CSF (CPF, Alinea, Descontinuar) VALUES ('" +
                      std::string(d) + "', 'A" + std::to_string(i) + "', " +
                      std::to_string(i % 2) + ")");
            ++i;
        }
        // A null document and a number held in the text column.
        home.exec("INSERT INTO tbl_CSF (CPF, Alinea) VALUES (NULL, 'NULO')");
        home.exec("INSERT INTO tbl_CSF (CPF, Alinea) VALUES (111, 'NUMERO')");
        indexed.open();
        scanned.open();
    }

    static std::vector<std::string> shown(Table &t)
    {
        std::vector<std::string> out;
        for (int i = 0; i < t.recordCount(); ++i)
            out.push_back(t.rowText(i, "ID") + ":" + t.rowText(i, "Alinea"));
        return out;
    }

    void expectSame(const std::string &filter)
    {
        SCOPED_TRACE(filter);
        for (Table *t : {&indexed, &scanned}) {
            t->setFiltered(false);
            t->setFilter(filter);
            t->setFiltered(true);
        }
        EXPECT_EQ(shown(indexed), shown(scanned));
    }
};

TEST_F(IndexTest, FiltersMatchAScanBeforeAndAfterChanges)
{
    const std::vector<std::string> filters = {
        "CPF='111.111.111-11'",
        "CPF='111.111.111-11'and Descontinuar='False'",
        "CPF=''",
        "CPF='111'",
        "CPF='999.999.999-99'",
        "CGC=''and Descontinuar='True'",
        "Descontinuar='False'and CPF='333.333.333-33'",
        "CPF<>'111.111.111-11'",
    };
    for (const auto &f : filters)
        expectSame(f);

    // Changes made through the indexed object, each checked at once against a fresh scan: an
    // append, an edit that moves a row to another document, a delete.
    const std::vector<std::function<void()>> changes = {
        [&] {
            indexed.append();
            indexed.setText("CPF", "333.333.333-33");
            indexed.setText("Alinea", "NOVO");
            indexed.post();
        },
        [&] {
            ASSERT_TRUE(indexed.locate("Alinea", "A0"));
            indexed.edit();
            indexed.setText("CPF", "333.333.333-33");
            indexed.post();
        },
        [&] {
            ASSERT_TRUE(indexed.locate("Alinea", "A1"));
            indexed.remove();
        },
    };
    for (const auto &change : changes) {
        indexed.setFiltered(false);
        change();
        scanned.close();
        scanned.open();
        for (const auto &f : filters)
            expectSame(f);
    }

    indexed.setFiltered(false);
    indexed.setFilter("CPF='333.333.333-33'");
    indexed.setFiltered(true);
    EXPECT_EQ(indexed.recordCount(), 3);

    // Changes made elsewhere show after a refresh (values) or a reopen (new rows).
    home.exec("UPDATE tbl_CSF SET CPF = '444.444.444-44' WHERE Alinea = 'A4'");
    home.exec("INSERT INTO tbl_CSF (CPF, Alinea) VALUES ('444.444.444-44', 'FORA')");
    indexed.refresh();
    scanned.refresh();
    expectSame("CPF='444.444.444-44'");
    indexed.close();
    indexed.open();
    scanned.close();
    scanned.open();
    expectSame("CPF='444.444.444-44'");
    EXPECT_EQ(indexed.recordCount(), 2);
}

} // namespace
