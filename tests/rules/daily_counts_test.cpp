// The per-day counter of the consultation log on both engines: every write to the log (through
// the table object, as the screens and the server write it, or straight in SQL) keeps it equal
// to the log's own count, and the upgrade's fill makes it from a log that was never counted.
#include "data/Database.h"
#include "data/Field.h"
#include "data/RowMatch.h"
#include "data/UntModuloDados.h"
#include "rules/DailyCounts.h"
#include "storage/PostgresEngine.h"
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
    struct Expected
    {
        const char *login;
        DateTime day;
        std::int64_t count;
    };
    /// The counter equal to the log, and each count as expected and as the log's own count.
    void expectCounts(const std::vector<Expected> &expected)
    {
        test::expectCountedAsLogged(home);
        for (const Expected &e : expected) {
            EXPECT_EQ(counted(e.login, e.day), e.count) << e.login << " " << e.day.toIso();
            EXPECT_EQ(std::size_t(e.count), countedInTheLog(e.login, e.day)) << e.login;
        }
    }
    /// The first log row of `login` edited through the table object: `column` set to `v`.
    void change(const char *login, const char *column, const Value &v)
    {
        Table &t = dm->TbEstatistica03;
        ASSERT_TRUE(t.locate("Usuario", login)) << login;
        t.edit();
        t.setValue(column, v);
        t.post();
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
    expectCounts(
        {{"MARIA", kDay, 3}, {"JOAO", kDay, 1}, {"MARIA", kDayBefore, 1}, {"ANA", kDay, 0}});

    // A row moved to another operator, another to another day and then taken from every count;
    // an edit that leaves the operator and the day alone changes no count.
    change("JOAO", "Usuario", Value::text("ANA"));
    change("MARIA", "Data", Value::dateTime(kDayBefore));
    change("MARIA", "Usuario", Value()); // the row just moved
    change("ANA", "Codigo", Value::text("123456"));
    expectCounts(
        {{"MARIA", kDay, 2}, {"MARIA", kDayBefore, 1}, {"JOAO", kDay, 0}, {"ANA", kDay, 1}});

    // Deleted rows uncount; a day whose last row goes leaves no counter row.
    ASSERT_TRUE(t.locate("Usuario", "ANA"));
    t.remove();
    home.exec("DELETE FROM \"tbl_Estatisticas03\" WHERE \"Usuario\" = 'MARIA' AND \"Data\" <> "
              "(SELECT min(\"Data\") FROM \"tbl_Estatisticas03\")");
    expectCounts({{"MARIA", kDay, 0}, {"MARIA", kDayBefore, 1}, {"ANA", kDay, 0}});
    EXPECT_EQ(home.scalar("SELECT count(*) FROM \"tbl_Estatisticas03_Dia\" WHERE \"Usuario\" <> "
                          "'MARIA' OR \"Data\" <> (SELECT min(\"Data\") FROM "
                          "\"tbl_Estatisticas03\")"),
              "0");
}

TEST_P(DailyCountsTest, ConnectionsLoggingTheSameDayAtOnceDoNotWaitForEachOther)
{
    if (GetParam() == test::TestEngine::Sqlite)
        GTEST_SKIP() << "a file has one writer at a time";
    // Two of the server's connections log the same operator's day while the first one's
    // transaction is still open: the second must not wait for the first's counter row.
    TModuloDados other(home.connect());
    static_cast<PostgresEngine &>(other.CALDRIN().engine()).execute("SET lock_timeout = '2s'");
    dm->TbEstatistica03.open();
    other.TbEstatistica03.open();
    dm->CALDRIN().engine().transaction([&] {
        log("SERVIDOR", kDay);
        Table &t = other.TbEstatistica03;
        t.append();
        t.setText("Usuario", "SERVIDOR");
        t.setValue("Data", Value::dateTime(kDay));
        EXPECT_NO_THROW(t.post());
    });
    expectCounts({{"SERVIDOR", kDay, 2}});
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
    expectCounts({{"MARIA", kDay, 2}, {"JOAO", kDay, 1}, {"MARIA", kDayBefore, 1}});

    // Once counted, the triggers keep it: a second fill adds nothing.
    const auto before = home.rows(test::kCountedPerDay);
    fillDailyCounts(dm->CALDRIN());
    EXPECT_EQ(home.rows(test::kCountedPerDay), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, DailyCountsTest, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });

} // namespace
