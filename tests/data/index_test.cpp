// Lookup table objects: equality filters and locates on indexed columns are answered by the
// engine, and give exactly the rows, in the same order, that the in-memory evaluation over every
// row gives; the record operations work on the rows the engine gave; a lookup shows rows stored
// elsewhere after the table object was opened.
#include "data/Database.h"
#include "data/Table.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace caldrin;

namespace {

std::unique_ptr<Database> spare()
{
    static test::TempHome home;
    return home.connect();
}

// On both engines: the embedded file and the server answer the same lookups alike.
class IndexTest : public ::testing::TestWithParam<test::TestEngine>
{
protected:
    test::TempHome home{GetParam()};
    // Without a test server the case is skipped; its table objects stand on a spare file.
    std::unique_ptr<Database> db = home.available() ? home.connect() : spare();
    Table indexed{*db, "TbCadCSF", "tbl_CSF"};
    Table scanned{*db, "TbScan", "tbl_CSF"};

    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
        indexed.setIndexedColumns({"ID", "CPF", "CGC"});
        struct Row
        {
            const char *cpf, *cgc;
        };
        const Row rows[] = {{"111.111.111-11", ""},    {"222.222.222-22", ""},
                            {"111.111.111-11", ""},    {"", "12.345.678/0001-95"},
                            {"333.333.333-33", ""},    {"111.111.111-11", ""},
                            {"O'BRIEN", ""},           {"", "12.345.678/0001-9"},
                            {"", "12.345.678/0001-95"}};
        int i = 0;
        for (const Row &r : rows) {
            home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"CGC\", \"Alinea\", \"Descontinuar\") "
                      "VALUES (" +
                      quoted(r.cpf) + ", " + quoted(r.cgc) + ", 'A" + std::to_string(i) + "', " +
                      (i % 2 ? "TRUE" : "FALSE") + ")");
            ++i;
        }
        // A null document and a number held in the text column.
        home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Alinea\") VALUES (NULL, 'NULO')");
        home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Alinea\") VALUES (111, 'NUMERO')");
        indexed.open();
        scanned.open();
    }

    static std::string quoted(const std::string &s)
    {
        std::string q = "'";
        for (char c : s)
            q += c == '\'' ? std::string("''") : std::string(1, c);
        return q + "'";
    }

    static std::vector<std::string> shown(Table &t)
    {
        std::vector<std::string> out;
        for (int i = 0; i < t.recordCount(); ++i)
            out.push_back(t.rowText(i, "ID") + ":" + t.rowText(i, "Alinea"));
        return out;
    }

    void setBoth(const std::string &filter)
    {
        for (Table *t : {&indexed, &scanned}) {
            t->setFiltered(false);
            t->setFilter(filter);
            t->setFiltered(true);
        }
    }

    void expectSame(const std::string &filter)
    {
        SCOPED_TRACE(filter);
        setBoth(filter);
        EXPECT_EQ(shown(indexed), shown(scanned));
        EXPECT_EQ(indexed.text("ID"), scanned.text("ID"));
    }

    const std::vector<std::string> filters = {
        "CPF='111.111.111-11'",
        "CPF='111.111.111-11'and Descontinuar='False'",
        "CPF=''", // the empty text: empty and null documents alike
        "CPF='O''BRIEN'",
        "CPF='111'",
        "CPF='999.999.999-99'", // no row has it
        "CGC='12.345.678/0001-95'",
        "CGC='12.345.678/0001-95'and Descontinuar='True'",
        "CGC=''and Descontinuar='True'",
        "Descontinuar='False'and CPF='333.333.333-33'",
        "CPF<>'111.111.111-11'", // not an equality: every row, filtered in memory
    };
};

TEST_P(IndexTest, FiltersAnsweredByTheEngineMatchTheEvaluationOverEveryRow)
{
    for (const auto &f : filters)
        expectSame(f);
    // Set before opening, as the consultation finds the registries after another screen.
    for (const auto &f : filters) {
        SCOPED_TRACE("closed: " + f);
        for (Table *t : {&indexed, &scanned}) {
            t->close();
            t->setFilter(f);
            t->setFiltered(true);
            t->open();
        }
        EXPECT_EQ(shown(indexed), shown(scanned));
    }
}

TEST_P(IndexTest, LocatesAnsweredByTheEngineFindTheSameRowAsASearchOfEveryRow)
{
    struct Case
    {
        const char *column, *text;
        bool partial;
    };
    const Case cases[] = {
        {"CPF", "111.111.111-11", false},
        {"CPF", "111.", true},
        {"CPF", "O'BRIEN", false},
        {"CPF", "", false},
        {"CPF", "", true},
        {"CPF", "111", false},
        {"CGC", "12.345.678/0001-95", false},
        {"CGC", "12.345.678/0001-9", true},
        {"CGC", "12.345.678/0001-9", false},
        {"CPF", "999.999.999-99", false},
        {"CPF", "999", true},
        {"ID", "3", false},
        {"ID", "03", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.partial ? " begins with '" : " = '") + c.text +
                     "'");
        for (Table *t : {&indexed, &scanned}) {
            t->close();
            t->setFiltered(false);
            t->open();
        }
        const bool found = indexed.locate(c.column, c.text, c.partial);
        EXPECT_EQ(found, scanned.locate(c.column, c.text, c.partial));
        EXPECT_EQ(indexed.text("ID"), scanned.text("ID"));
        EXPECT_EQ(indexed.text("Alinea"), scanned.text("Alinea"));
    }
    // Under a filter, a match the filter hides is not found, and the current record stays.
    setBoth("CPF='111.111.111-11'");
    ASSERT_TRUE(indexed.locate("ID", "3"));
    EXPECT_FALSE(indexed.locate("CPF", "222.222.222-22"));
    EXPECT_EQ(indexed.text("ID"), "3");
    EXPECT_EQ(shown(indexed), (std::vector<std::string>{"3:A2"}));
}

TEST_P(IndexTest, RecordOperationsWorkOnTheRowsTheEngineGave)
{
    indexed.setFilter("CPF='111.111.111-11'");
    indexed.setFiltered(true);
    ASSERT_EQ(indexed.recordCount(), 3);

    // Edit + post, delete.
    indexed.moveTo(1);
    indexed.edit();
    indexed.setText("Alinea", "MUDOU");
    indexed.post();
    EXPECT_EQ(home.scalar("SELECT \"Alinea\" FROM \"tbl_CSF\" WHERE \"ID\" = 3"), "MUDOU");
    indexed.first();
    indexed.remove();
    EXPECT_EQ(home.scalar("SELECT count(*) FROM \"tbl_CSF\" WHERE \"ID\" = 1"), "0");
    EXPECT_EQ(shown(indexed), (std::vector<std::string>{"3:MUDOU", "6:A5"}));

    // The optimistic conflict: another workstation changed the row; the post fails and the
    // change stays pending, then cancel gives back the values read.
    home.exec("UPDATE \"tbl_CSF\" SET \"Alinea\" = 'OUTRA' WHERE \"ID\" = 6");
    indexed.last();
    indexed.edit();
    indexed.setText("Alinea", "MINHA");
    EXPECT_THROW(indexed.post(), DataError);
    EXPECT_EQ(indexed.state(), TableState::Edit);
    EXPECT_EQ(home.scalar("SELECT \"Alinea\" FROM \"tbl_CSF\" WHERE \"ID\" = 6"), "OUTRA");
    indexed.cancel();
    EXPECT_EQ(indexed.text("Alinea"), "A5");
    EXPECT_THROW(indexed.remove(), DataError);

    // An append under the filter is stored and shown when it passes.
    indexed.append();
    indexed.setText("CPF", "111.111.111-11");
    indexed.setText("Alinea", "NOVO");
    indexed.post();
    EXPECT_EQ(indexed.recordCount(), 3);
    EXPECT_EQ(indexed.text("Alinea"), "NOVO");

    // Each filter still agrees with the scan of every row after these changes.
    scanned.close();
    scanned.open();
    for (const auto &f : filters)
        expectSame(f);
}

TEST_P(IndexTest, ALookupShowsRowsStoredElsewhereAfterTheOpenHeldRowsOnlyAfterReopen)
{
    setBoth("CPF='444.444.444-44'");
    EXPECT_EQ(indexed.recordCount(), 0);
    home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Alinea\") VALUES ('444.444.444-44', 'FORA')");
    home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Alinea\") VALUES ('555.555.555-55', 'OUTRO')");

    // The same filter again: refresh asks the engine once more; a new filter asks too.
    indexed.refresh();
    EXPECT_EQ(shown(indexed), (std::vector<std::string>{"12:FORA"}));
    indexed.setFilter("CPF='555.555.555-55'");
    EXPECT_EQ(shown(indexed), (std::vector<std::string>{"13:OUTRO"}));
    EXPECT_FALSE(indexed.locate("CPF", "444.444.444-44"));

    // A table object holding every row sees them only after a reopen.
    scanned.setFilter("CPF='555.555.555-55'");
    EXPECT_EQ(scanned.recordCount(), 0);
    scanned.close();
    scanned.open();
    EXPECT_EQ(shown(scanned), (std::vector<std::string>{"13:OUTRO"}));

    // Without a filter the lookup table object reads every row when first needed.
    indexed.setFiltered(false);
    EXPECT_FALSE(indexed.rowsRead());
    EXPECT_EQ(indexed.recordCount(), 13);
    EXPECT_EQ(indexed.text("ID"), "1");
    EXPECT_TRUE(indexed.locate("CPF", "444.444.444-44"));
}

TEST_P(IndexTest, OpeningALookupTableObjectReadsNothingUntilTheRowsAreNeeded)
{
    indexed.close();
    indexed.open();
    EXPECT_FALSE(indexed.rowsRead());
    // Rows stored before the first need are read with the rest.
    home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Alinea\") VALUES ('444.444.444-44', 'DEPOIS')");
    // An appended record nobody wrote into, dropped by a locate, reads nothing either.
    indexed.append();
    EXPECT_FALSE(indexed.locate("CPF", "000.000.000-00"));
    EXPECT_FALSE(indexed.rowsRead());
    // The last row is current after a cancelled append, once the rows are read.
    EXPECT_EQ(indexed.text("Alinea"), "DEPOIS");
    EXPECT_EQ(indexed.recordCount(), 12);

    // A record posted before anything was read is held alone.
    indexed.close();
    indexed.open();
    indexed.append();
    indexed.setText("CPF", "666.666.666-66");
    indexed.post();
    EXPECT_EQ(shown(indexed), (std::vector<std::string>{"13:"}));
}

TEST_P(IndexTest, WhatOnlyNeedsSomeRowsReadsThemInBatchesAndTheRestComesWhenNeeded)
{
    // 11 rows from SetUp, then 600 more: three batches of 256 and a short one.
    home.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
              "INSERT INTO \"tbl_CSF\" (\"CPF\", \"Alinea\", \"Descontinuar\") "
              "SELECT '999.999.999-99', 'L' || i, FALSE FROM n");
    indexed.close();
    indexed.open();
    EXPECT_FALSE(indexed.rowsRead());
    // The current record's columns and the first rows of a grid: one batch.
    EXPECT_EQ(indexed.text("Alinea"), "A0");
    EXPECT_EQ(indexed.heldCount(), 256);
    EXPECT_TRUE(indexed.moreToRead());
    EXPECT_TRUE(indexed.bof());
    EXPECT_FALSE(indexed.eof());
    indexed.moveTo(255);
    EXPECT_EQ(indexed.heldCount(), 256);
    // next() at the last row held reads on; the record reached is the next by auto-number.
    indexed.next();
    EXPECT_EQ(indexed.recNo(), 256);
    EXPECT_EQ(indexed.heldCount(), 512);
    EXPECT_EQ(indexed.text("Alinea"), "L246");
    // A record edited among the rows held is stored without reading the rest.
    indexed.edit();
    indexed.setText("Alinea", "EDITADO");
    indexed.post();
    EXPECT_TRUE(indexed.moreToRead());
    EXPECT_EQ(home.scalar("SELECT \"Alinea\" FROM \"tbl_CSF\" WHERE \"ID\" = 257"), "EDITADO");

    // A row stored elsewhere meanwhile comes with the rest, after every row read before.
    home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Alinea\") VALUES ('444.444.444-44', "
              "'DEPOIS')");
    EXPECT_EQ(indexed.recordCount(), 612);
    EXPECT_FALSE(indexed.moreToRead());
    EXPECT_EQ(indexed.recNo(), 256);
    EXPECT_EQ(indexed.rowText(611, "Alinea"), "DEPOIS");
    scanned.close();
    scanned.open();
    EXPECT_EQ(shown(indexed), shown(scanned));

    // A filter the engine does not answer is evaluated batch by batch: a match far into the
    // table is found, and the end is the true end.
    indexed.close();
    indexed.setFilter("Alinea='L500'");
    indexed.setFiltered(true);
    indexed.open();
    EXPECT_EQ(indexed.heldCount(), 1);
    EXPECT_EQ(indexed.text("ID"), "511");
    EXPECT_FALSE(indexed.moreToRead());
    indexed.next();
    EXPECT_TRUE(indexed.eof());
    indexed.setFiltered(false);
    indexed.setFilter("");
    indexed.close();
    indexed.open();

    // After a batch, a locate on a lookup column asks the engine; a delete leaves the rest unread.
    EXPECT_EQ(indexed.heldCount(), 256);
    EXPECT_TRUE(indexed.locate("CPF", "444.444.444-44"));
    EXPECT_EQ(indexed.text("Alinea"), "DEPOIS");
    indexed.close();
    indexed.open();
    indexed.moveTo(3);
    indexed.remove();
    EXPECT_TRUE(indexed.moreToRead());
    EXPECT_EQ(indexed.text("Alinea"), "A4");
    EXPECT_EQ(home.scalar("SELECT count(*) FROM \"tbl_CSF\""), "611");
    // refresh() reads as many rows afresh and keeps the current record.
    indexed.refresh();
    EXPECT_EQ(indexed.text("Alinea"), "A4");
    EXPECT_EQ(indexed.heldCount(), 256);
    // append() stands after every row.
    indexed.append();
    EXPECT_EQ(indexed.recNo(), 611);
    indexed.cancel();
    EXPECT_EQ(indexed.text("Alinea"), "DEPOIS");
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, IndexTest, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });
