// The conditions of a row search answered by the engine: on both engines, the rows an engine
// gives for each kind of condition (null and empty text, begins-with at the top of a byte range,
// each comparison, dates, currency, yes/no, an integer column's digits, one of a list) are those
// the in-memory evaluation gives over every row, and those the rules say; a lookup table object
// filtered by a period of the log shows the rows the filter gives over every row while holding
// only the period's rows.
#include "data/DataError.h"
#include "data/Database.h"
#include "data/RowMatch.h"
#include "data/Table.h"
#include "data/Value.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace caldrin;

namespace {

std::unique_ptr<Database> spare()
{
    static test::TempHome home;
    return home.connect();
}

DateTime day(int y, int m, int d, int h = 0, int min = 0)
{
    DateTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    t.hour = h;
    t.minute = min;
    return t;
}

class RangeTest : public ::testing::TestWithParam<test::TestEngine>
{
protected:
    test::TempHome home{GetParam()};
    std::unique_ptr<Database> db = home.available() ? home.connect() : spare();
    Table indexed{*db, "TbEstatistica03", "tbl_Estatisticas03"};
    Table scanned{*db, "TbScan", "tbl_Estatisticas03"};

    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
        indexed.setIndexedColumns({"Usuario", "Empresa", "Data"});
        // Rows on each bound of November 2026, inside, outside, a time after midnight on the
        // last day, milliseconds, null dates and null or empty operators.
        const char *rows[][3] = {
            {"2026-10-31 23:59:59", "ANA", "111"},
            {"2026-11-01 00:00:00", "JOAO", "222"},
            {"2026-11-01 00:00:00.500", "MARIA", "111"},
            {"2026-11-15 00:00:00", "ANA", "333"},
            {"2026-11-30 00:00:00", "MARIA", "222"},
            {"2026-11-30 10:00:00", "JOAO", "111"},
            {"2026-12-01 00:00:00", "ZECA", "333"},
            {nullptr, "MARIA", "111"},
            {"2006-01-15 00:00:00", nullptr, "222"},
            {"1946-05-05 00:00:00", "", "333"},
            {nullptr, nullptr, "444"},
        };
        for (const auto &r : rows) {
            auto sql = [](const char *v) { return v ? "'" + std::string(v) + "'" : "NULL"; };
            home.exec("INSERT INTO \"tbl_Estatisticas03\" (\"Data\", \"Usuario\", \"Codigo\") "
                      "VALUES (" +
                      sql(r[0]) + ", " + sql(r[1]) + ", " + sql(r[2]) + ")");
        }
        indexed.open();
        scanned.open();
    }

    // The IDs of the rows `where` gives, by the engine and by the in-memory default.
    std::vector<std::int64_t> ids(const std::vector<RowMatch> &where, bool inMemory)
    {
        const auto cols = db->engine().columns("tbl_Estatisticas03");
        std::vector<std::int64_t> out;
        const CellSink sink = [&](const Cell *cells) { out.push_back(cells[0].i); };
        if (inMemory)
            db->engine().Engine::scanRowsWhere("tbl_Estatisticas03", cols, where, 0, sink);
        else
            db->engine().scanRowsWhere("tbl_Estatisticas03", cols, where, 0, sink);
        return out;
    }

    static std::vector<std::string> shown(Table &t)
    {
        std::vector<std::string> out;
        for (int i = 0; i < t.recordCount(); ++i)
            out.push_back(t.rowText(i, "ID"));
        return out;
    }
};

TEST_P(RangeTest, TheEnginesRangesGiveTheRowsOfTheInMemoryComparison)
{
    using Op = RowMatch::Op;
    const Value from = Value::dateTime(day(2026, 11, 1)), to = Value::dateTime(day(2026, 11, 30));
    const std::vector<std::pair<const char *, std::vector<RowMatch>>> cases = {
        {"both bounds", {{"Data", from, false, Op::AtLeast}, {"Data", to, false, Op::AtMost}}},
        {"open bounds", {{"Data", from, false, Op::Greater}, {"Data", to, false, Op::Less}}},
        {"lower bound only", {{"Data", to, false, Op::AtLeast}}},
        {"upper bound only", {{"Data", from, false, Op::Less}}},
        {"equal bounds", {{"Data", to, false, Op::AtLeast}, {"Data", to, false, Op::AtMost}}},
        {"no row reaches", {{"Data", Value::dateTime(day(2030, 1, 1)), false, Op::AtLeast}}},
        {"with an equality",
         {{"Data", from, false, Op::AtLeast}, {"Usuario", Value::text("MARIA"), false}}},
        {"text below", {{"Usuario", Value::text("JOAO"), false, Op::Less}}},
        {"text from", {{"Usuario", Value::text("MARIA"), false, Op::AtLeast}}},
        {"text above empty", {{"Usuario", Value::text(""), false, Op::Greater}}},
        {"text up to empty", {{"Usuario", Value::text(""), false, Op::AtMost}}},
    };
    for (const auto &[name, where] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ids(where, false), ids(where, true));
    }
    // What the comparison gives, spelled out for the main cases.
    EXPECT_EQ(ids(cases[0].second, false), (std::vector<std::int64_t>{2, 3, 4, 5}));
    EXPECT_EQ(ids(cases[4].second, false), (std::vector<std::int64_t>{5}));
    // Null and empty operators are the empty text, below every other.
    EXPECT_EQ(ids(cases[7].second, false), (std::vector<std::int64_t>{1, 4, 9, 10, 11}));
    EXPECT_EQ(ids(cases[10].second, false), (std::vector<std::int64_t>{9, 10, 11}));
}

TEST_P(RangeTest, PeriodFiltersShowTheRowsOfTheEvaluationOverEveryRow)
{
    const char *filters[] = {
        "Data>='01/11/26'and Data<='30/11/26'", // the statistics screens' period
        "Data>='30/11/26'and Data<='30/11/26'", // equal dates: midnight only
        "Data>='01/11/2026'",                   // four-digit year, one bound
        "Data<'01/11/26'",                      // below: null dates are in no range
        "Data>'30/11/26'",
        "Data<='01/01/46'", // a two-digit year read as the filter reads it
        "Data>='01/01/30'", // no row reaches it
        "Data='15/11/26'",
        "Data>='01/11/26'and Usuario='MARIA'",
        "Data>='01/11/26'and Codigo='111'", // a clause on a column no index answers
        "Usuario<'JOAO'",
        "Usuario>'ANA'and Data<='30/11/26'",
        "Data<>'15/11/26'", // not a lookup: every row, filtered in memory
    };
    for (const char *f : filters) {
        SCOPED_TRACE(f);
        for (Table *t : {&indexed, &scanned}) {
            t->setFiltered(false);
            t->setFilter(f);
            t->setFiltered(true);
        }
        EXPECT_EQ(shown(indexed), shown(scanned));
        EXPECT_EQ(indexed.text("ID"), scanned.text("ID"));
    }
    // Set while closed, as a filter left from an earlier screen applies at the next opening.
    indexed.close();
    indexed.setFilter(filters[0]);
    indexed.open();
    EXPECT_TRUE(indexed.rowsRead());
    EXPECT_EQ(shown(indexed), (std::vector<std::string>{"2", "3", "4", "5"}));
}

// A month of a log of a thousand days: the table object holds that month's rows, not the log,
// and asks the engine again when the period changes.
TEST_P(RangeTest, APeriodOfALongLogHoldsOnlyThePeriodsRows)
{
    home.exec("DELETE FROM \"tbl_Estatisticas03\"");
    std::string values;
    int days = 0;
    for (int y = 2024; y <= 2026; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31 && days < 1000; ++d) {
                if (!DateTime::validDate(y, m, d))
                    continue;
                values += std::string(values.empty() ? "" : ", ") + "('" + day(y, m, d).toIso() +
                          "', 'CLIENTE COM UM NOME BEM COMPRIDO LTDA', 'OPERADOR')";
                ++days;
            }
    home.exec("INSERT INTO \"tbl_Estatisticas03\" (\"Data\", \"Empresa\", \"Usuario\") VALUES " +
              values);
    for (Table *t : {&indexed, &scanned}) {
        t->close();
        t->setFilter("Data>='01/11/25'and Data<='30/11/25'");
        t->setFiltered(true);
        t->open();
    }
    EXPECT_EQ(indexed.recordCount(), 30);
    EXPECT_EQ(shown(indexed), shown(scanned));
    EXPECT_LT(indexed.memoryUsage() * 10, scanned.memoryUsage());

    // A row of the period stored elsewhere after the opening: the next period asks the engine.
    home.exec("INSERT INTO \"tbl_Estatisticas03\" (\"Data\", \"Usuario\") VALUES "
              "('2025-12-24 00:00:00', 'NATAL')");
    indexed.setFilter("Data>='24/12/25'and Data<='24/12/25'");
    EXPECT_EQ(indexed.recordCount(), 2);
    indexed.last();
    EXPECT_EQ(indexed.text("Usuario"), "NATAL");
}

// One row of each edge the rules speak of, in a registry table with a column of every kind a
// condition compares.
class ConditionTest : public ::testing::TestWithParam<test::TestEngine>
{
protected:
    test::TempHome home{GetParam()};
    std::unique_ptr<Database> db = home.available() ? home.connect() : spare();
    std::vector<ColumnDef> cols;

    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
        for (const char *name : {"ID", "Codigo_Cliente", "CPF", "Data", "Valor", "Descontinuar"}) {
            for (const ColumnDef &c : db->engine().columns("tbl_Protesto"))
                if (c.name == name)
                    cols.push_back(c);
        }
        const Value none;
        const auto at = [](int d, int ms = 0) {
            DateTime t = day(2026, 11, d);
            t.msec = ms;
            return Value::dateTime(t);
        };
        // "ÿ" is C3 BF, its range ends at "Ā" (C4 80); "y" and the last code point (F4 8F BF BF)
        // end at "z"; "{" comes right after "z".
        const std::vector<std::vector<Value>> rows = {
            {Value::integer(12), Value::text("z"), at(1), Value::currency(1234500),
             Value::boolean(false)},
            {Value::integer(120), Value::text("za"), at(1, 500), Value::currency(-5000),
             Value::boolean(true)},
            {Value::integer(7), Value::text("{"), at(30), Value::currency(0),
             Value::boolean(false)},
            {Value::integer(1), Value::text("ÿ"), none, none, Value::boolean(false)},
            {none, Value::text("ÿa"), Value::dateTime(day(2026, 12, 1)), Value::currency(1234500),
             Value::boolean(true)},
            {Value::integer(2), Value::text("Ā"), none, none, Value::boolean(false)},
            {Value::integer(3), Value::text("y\xF4\x8F\xBF\xBF"), none, none,
             Value::boolean(false)},
            {Value::integer(4), Value::text(""), none, none, Value::boolean(false)},
            {Value::integer(5), none, none, none, Value::boolean(false)},
            {Value::integer(6), Value::text("Z"), none, none, Value::boolean(false)},
        };
        for (const auto &r : rows) {
            std::vector<Value> row{none};
            row.insert(row.end(), r.begin(), r.end());
            db->engine().insert("tbl_Protesto", cols, row);
        }
    }

    std::vector<std::int64_t> ids(const std::vector<RowMatch> &where, bool inMemory)
    {
        std::vector<std::int64_t> out;
        const CellSink sink = [&](const Cell *cells) { out.push_back(cells[0].i); };
        if (inMemory)
            db->engine().Engine::scanRowsWhere("tbl_Protesto", cols, where, 0, sink);
        else
            db->engine().scanRowsWhere("tbl_Protesto", cols, where, 0, sink);
        return out;
    }
};

TEST_P(ConditionTest, EachConditionGivesTheRowsOfTheRulesOnTheEngineAndInMemory)
{
    using Op = RowMatch::Op;
    using Ids = std::vector<std::int64_t>;
    const auto text = [](const char *t) { return Value::text(t); };
    const Value nov1 = Value::dateTime(day(2026, 11, 1)), dec1 = Value::dateTime(day(2026, 12, 1));
    DateTime halfSecond = day(2026, 11, 1);
    halfSecond.msec = 500;
    struct Case
    {
        const char *name;
        std::vector<RowMatch> where;
        Ids rows;
    };
    const Case cases[] = {
        {"no condition", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"equal text", {{"CPF", text("z")}}, {1}},
        {"the empty text is also null", {{"CPF", text("")}}, {8, 9}},
        {"a null value is only null", {{"CPF", Value()}}, {9}},
        {"begins with", {{"CPF", text("z"), true}}, {1, 2}},
        {"begins with the empty text", {{"CPF", text(""), true}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"begins with a character ending in BF", {{"CPF", text("ÿ"), true}}, {4, 5}},
        {"begins with the last code point", {{"CPF", text("y\xF4\x8F\xBF\xBF"), true}}, {7}},
        {"text below", {{"CPF", text("z"), false, Op::Less}}, {7, 8, 9, 10}},
        {"text up to", {{"CPF", text("z"), false, Op::AtMost}}, {1, 7, 8, 9, 10}},
        {"text above", {{"CPF", text("za"), false, Op::Greater}}, {3, 4, 5, 6}},
        {"text from", {{"CPF", text("ÿ"), false, Op::AtLeast}}, {4, 5, 6}},
        {"text up to the empty text", {{"CPF", text(""), false, Op::AtMost}}, {8, 9}},
        {"date equal, not its milliseconds", {{"Data", nov1}}, {1}},
        {"date with milliseconds", {{"Data", Value::dateTime(halfSecond)}}, {2}},
        {"date period",
         {{"Data", nov1, false, Op::AtLeast}, {"Data", dec1, false, Op::Less}},
         {1, 2, 3}},
        {"date above, no null", {{"Data", nov1, false, Op::Greater}}, {2, 3, 5}},
        {"date up to", {{"Data", Value::dateTime(halfSecond), false, Op::AtMost}}, {1, 2}},
        {"null date", {{"Data", Value()}}, {4, 6, 7, 8, 9, 10}},
        {"currency", {{"Valor", Value::currency(1234500)}}, {1, 5}},
        {"negative currency", {{"Valor", Value::currency(-5000)}}, {2}},
        {"zero currency, not null", {{"Valor", Value::currency(0)}}, {3}},
        {"currency as its ten-thousandths", {{"Valor", Value::integer(1234500)}}, {1, 5}},
        {"yes", {{"Descontinuar", Value::boolean(true)}}, {2, 5}},
        {"no", {{"Descontinuar", Value::boolean(false)}}, {1, 3, 4, 6, 7, 8, 9, 10}},
        {"integer", {{"Codigo_Cliente", Value::integer(12)}}, {1}},
        {"an integer's digits", {{"Codigo_Cliente", text("12")}}, {1}},
        {"an integer's digits begin with", {{"Codigo_Cliente", text("12"), true}}, {1, 2}},
        {"an integer's digits below",
         {{"Codigo_Cliente", text("2"), false, Op::Less}},
         {1, 2, 4, 5}},
        {"null integer", {{"Codigo_Cliente", Value()}}, {5}},
        {"one of texts", {RowMatch::anyOf("CPF", {text("z"), text("ÿ"), text("nada")})}, {1, 4}},
        {"one of integers",
         {RowMatch::anyOf("Codigo_Cliente", {Value::integer(7), Value::integer(12)})},
         {1, 3}},
        {"one of amounts",
         {RowMatch::anyOf("Valor", {Value::currency(-5000), Value::currency(0)})},
         {2, 3}},
        {"one of pairs, not every combination of them",
         {RowMatch::anyPair(
             "Codigo_Cliente",
             {Value::integer(12), Value::integer(120), Value::integer(7), Value::integer(1)}, "CPF",
             {text("za"), text("z"), text("{"), text("ÿ")})},
         {3, 4}},
        {"one of pairs, text first",
         {RowMatch::anyPair("CPF", {text("z"), text("Z")}, "Codigo_Cliente",
                            {Value::integer(12), Value::integer(120)})},
         {1}},
        {"all of several",
         {{"CPF", text("z"), true}, {"Descontinuar", Value::boolean(false)}},
         {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(c.where, false), c.rows);
        EXPECT_EQ(ids(c.where, true), c.rows);
        EXPECT_EQ(db->engine().countRowsWhere("tbl_Protesto", cols, c.where), c.rows.size());
    }
    // A condition on a column that is not read is refused, on the engine as in memory.
    const std::vector<RowMatch> unread{{"Cidade_uf", text("X")}};
    EXPECT_THROW(ids(unread, false), DataError);
    EXPECT_THROW(ids(unread, true), DataError);
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, RangeTest, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });
INSTANTIATE_TEST_SUITE_P(Engines, ConditionTest, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });
