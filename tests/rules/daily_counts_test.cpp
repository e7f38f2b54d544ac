// The per-day counter of the consultation log on both engines: every write to the log (through
// the table object, as the screens and the server write it, or straight in SQL) keeps it equal
// to the log's own count, and the upgrade's fill makes it from a log that was never counted.
#include "data/UntModuloDados.h"
#include "rules/DailyCounts.h"
#include "support/data/LogCounts.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

using namespace caldrin;

namespace {

const DateTime kDay{2026, 12, 20}, kDayBefore{2026, 12, 19};

class DailyCountsTest : public ::testing::TestWithParam<test::TestEngine>
{
protected:
    test::TempHome home{GetParam()};
    std::unique_ptr<TModuloDados> dm;

    DailyCountsTest()
        : dm(home.available() ? std::make_unique<TModuloDados>(home.connect()) : nullptr)
    {
    }
    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
    }

    void log(const char *login, const DateTime &day)
    {
        Table &t = dm->TbEstatistica03;
        t.append();
        if (login)
            t.setText("Usuario", login);
        t.setValue("Data", Value::dateTime(day));
        t.post();
    }
    std::int64_t counted(const std::string &login, const DateTime &day)
    {
        return loggedConsultations(dm->CALDRIN(), login, day);
    }
    /// What the count asked the log itself before there was a counter.
    std::size_t countedInTheLog(const std::string &login, const DateTime &day)
    {
        const Table &t = dm->TbEstatistica03;
        std::vector<ColumnDef> cols;
        for (const char *name : {"Usuario", "Data"})
            cols.push_back({name, t.field(name).kind(), t.field(name).width(), false});
        return dm->CALDRIN().engine().countRowsWhere(
            t.tableName(), cols,
            {RowMatch{"Usuario", Value::text(login), false},
             RowMatch{"Data", Value::dateTime(day), false}});
    }
};

TEST_P(DailyCountsTest, EveryWriteToTheLogKeepsTheCounterEqualToTheLog)
{
    Table &t = dm->TbEstatistica03;
    t.open();
    for (const char *login : {"MARIA", "MARIA", "MARIA", "JOAO"})
        log(login, kDay);
    log("MARIA", kDayBefore);
    log(nullptr, kDay); // no operator: in no one's count
    home.exec("INSERT INTO \"tbl_Estatisticas03\" (\"Usuario\", \"Data\") VALUES ('JOAO', NULL)");
    test::expectCountedAsLogged(home);
    EXPECT_EQ(counted("MARIA", kDay), 3);
    EXPECT_EQ(counted("JOAO", kDay), 1);
    EXPECT_EQ(counted("MARIA", kDayBefore), 1);
    EXPECT_EQ(counted("ANA", kDay), 0);

    // A row moved to another operator, another to another day, one taken from every count.
    ASSERT_TRUE(t.locate("Usuario", "JOAO"));
    t.edit();
    t.setText("Usuario", "ANA");
    t.post();
    ASSERT_TRUE(t.locate("Usuario", "MARIA"));
    t.edit();
    t.setValue("Data", Value::dateTime(kDayBefore));
    t.post();
    ASSERT_TRUE(t.locate("Usuario", "MARIA")); // the row just moved, its operator taken away
    t.edit();
    t.setValue("Usuario", Value());
    t.post();
    // An edit that leaves the operator and the day alone changes no count.
    ASSERT_TRUE(t.locate("Usuario", "ANA"));
    t.edit();
    t.setText("Codigo", "123456");
    t.post();
    test::expectCountedAsLogged(home);
    EXPECT_EQ(counted("MARIA", kDay), 2);
    EXPECT_EQ(counted("MARIA", kDayBefore), 1);
    EXPECT_EQ(counted("JOAO", kDay), 0);
    EXPECT_EQ(counted("ANA", kDay), 1);

    // Deleted rows uncount; a day whose last row goes leaves no counter row.
    ASSERT_TRUE(t.locate("Usuario", "ANA"));
    t.remove();
    home.exec("DELETE FROM \"tbl_Estatisticas03\" WHERE \"Usuario\" = 'MARIA' AND \"Data\" <> "
              "(SELECT min(\"Data\") FROM \"tbl_Estatisticas03\")");
    test::expectCountedAsLogged(home);
    EXPECT_EQ(counted("ANA", kDay), 0);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM \"tbl_Estatisticas03_Dia\" WHERE \"Usuario\" = "
                          "'ANA'"),
              "0");
    for (const char *login : {"MARIA", "JOAO", "ANA"})
        for (const DateTime &day : {kDay, kDayBefore})
            EXPECT_EQ(counted(login, day), std::int64_t(countedInTheLog(login, day)))
                << login << " " << day.toIso();
}

TEST_P(DailyCountsTest, TheFillCountsALogThatWasNeverCountedOnceAndOnlyThen)
{
    dm->TbEstatistica03.open();
    for (const char *login : {"MARIA", "MARIA", "JOAO", static_cast<const char *>(nullptr)})
        log(login, kDay);
    log("MARIA", kDayBefore);
    if (GetParam() == test::TestEngine::Sqlite) {
        // A day written as text of another form is a day of its own, as the log's own count
        // read it: never matched by the day the consultation asks for.
        home.exec("INSERT INTO tbl_Estatisticas03 (Usuario, Data) VALUES ('MARIA', "
                  "'2026-12-20T00:00:00')");
    }
    // The log as an older database holds it: rows, no counts.
    home.exec("DELETE FROM \"tbl_Estatisticas03_Dia\"");
    EXPECT_EQ(counted("MARIA", kDay), 0);

    fillDailyCounts(dm->CALDRIN());
    test::expectCountedAsLogged(home);
    for (const char *login : {"MARIA", "JOAO"})
        for (const DateTime &day : {kDay, kDayBefore})
            EXPECT_EQ(counted(login, day), std::int64_t(countedInTheLog(login, day)))
                << login << " " << day.toIso();
    EXPECT_EQ(counted("MARIA", kDay), 2);

    // Once counted, the triggers keep it: a second fill adds nothing.
    const auto before = home.rows(test::kCountedPerDay);
    fillDailyCounts(dm->CALDRIN());
    EXPECT_EQ(home.rows(test::kCountedPerDay), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, DailyCountsTest, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });

} // namespace
