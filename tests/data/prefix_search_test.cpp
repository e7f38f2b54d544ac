// The rows whose text column begins with a prefix, first ones in the column's byte order: each
// engine's answer (SQLite, the server, and the in-memory default every engine inherits) is the
// same as an evaluation over every row read by a plain table object.
#include "data/DataError.h"
#include "data/Database.h"
#include "data/Table.h"
#include "data/TableSearch.h"
#include "data/WhereRules.h"
#include "storage/Connect.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace caldrin;

namespace {

// Hands every call to another engine but the prefix search, which stays the default one.
class DefaultSearch : public Engine
{
public:
    explicit DefaultSearch(std::unique_ptr<Database> db) : m_db(std::move(db)) {}
    Engine &e() { return m_db->engine(); }
    int schemaVersion() override { return e().schemaVersion(); }
    std::vector<ColumnDef> columns(const std::string &t) override { return e().columns(t); }
    void readRows(const std::string &t, const std::vector<ColumnDef> &c,
                  const std::function<void(std::vector<Value> &&)> &s) override
    {
        e().readRows(t, c, s);
    }
    std::int64_t insert(const std::string &t, const std::vector<ColumnDef> &c,
                        const std::vector<Value> &r) override
    {
        return e().insert(t, c, r);
    }
    bool updateWhereUnchanged(const std::string &t, const std::vector<ColumnDef> &c,
                              const std::vector<Value> &b, const std::vector<Value> &a) override
    {
        return e().updateWhereUnchanged(t, c, b, a);
    }
    bool deleteWhereUnchanged(const std::string &t, const std::vector<ColumnDef> &c,
                              const std::vector<Value> &b) override
    {
        return e().deleteWhereUnchanged(t, c, b);
    }
    bool readRow(const std::string &t, const std::vector<ColumnDef> &c, const std::string &k,
                 std::int64_t key, std::vector<Value> &row) override
    {
        return e().readRow(t, c, k, key, row);
    }
    void transaction(const std::function<void()> &w) override { e().transaction(w); }
    std::string integrityCheck() override { return e().integrityCheck(); }

private:
    std::unique_ptr<Database> m_db;
};

std::unique_ptr<Database> spare()
{
    static test::TempHome home;
    return home.connect();
}

std::string quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

class PrefixSearchTest : public ::testing::TestWithParam<test::TestEngine>
{
protected:
    test::TempHome home{GetParam()};
    std::unique_ptr<Database> db = home.available() ? home.connect() : spare();

    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
        // Out of order, with a twin, accented capitals whose UTF-8 neighbours differ only in
        // the last byte, quotes, a lower-case name, an empty and a null name, and more names
        // of one beginning than a list shows.
        std::vector<std::string> names = {
            "SILVA 07", "ABELARDO", "ÉDEN", "ABEL",      "O'BRIEN", "ÇA E LÁ", "EDSON",
            "ABEL",     "OBRAS",    "ZÉ",   "ÀS CLARAS", "¿QUÉ",    "O'NEIL",  "abel minúsculo",
            "",         "ÈVORA",    "CAIO", "DÉBORA",    "SILVA 03"};
        for (int i = 59; i >= 0; i -= 2)
            names.push_back("SILVA " + std::string(i < 10 ? "0" : "") + std::to_string(i));
        for (int i = 0; i < 60; i += 2)
            names.push_back("SILVA " + std::string(i < 10 ? "0" : "") + std::to_string(i));
        for (const auto &n : names)
            home.exec("INSERT INTO \"Tbl_Clientes\" (\"Razao_Social\") VALUES (" + quoted(n) + ")");
        home.exec("INSERT INTO \"Tbl_Clientes\" (\"Razao_Social\") VALUES (NULL)");
    }

    // Every row read by a plain table object, then filtered and ordered here.
    std::vector<std::string> evaluated(const std::string &prefix, std::size_t limit)
    {
        Table all(*db, "TbTodos", "Tbl_Clientes");
        all.open();
        struct Row
        {
            std::string name;
            std::int64_t code;
        };
        std::vector<Row> rows;
        for (int i = 0; i < all.recordCount(); ++i) {
            const Value v = all.rowValue(i, "Razao_Social");
            if (!v.isNull() && v.asText().compare(0, prefix.size(), prefix) == 0)
                rows.push_back({v.asText(), all.rowValue(i, "Codigo_Cliente").asInteger()});
        }
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            return a.name != b.name ? a.name < b.name : a.code < b.code;
        });
        if (limit && rows.size() > limit)
            rows.resize(limit);
        std::vector<std::string> out;
        for (const Row &r : rows)
            out.push_back(r.name + "#" + std::to_string(r.code));
        return out;
    }

    static std::vector<std::string> answered(const Table &t, const std::string &prefix,
                                             std::size_t limit)
    {
        std::vector<std::string> out;
        for (const auto &r : rowsBeginningWith(t, "Razao_Social", prefix, limit,
                                               {"Razao_Social", "Codigo_Cliente"}))
            out.push_back(r[0] + "#" + r[1]);
        return out;
    }
};

TEST_P(PrefixSearchTest, EachEngineAnswersAsTheEvaluationOverEveryRow)
{
    Database inMemory(std::make_unique<DefaultSearch>(home.connect()));
    Table engine(*db, "TbCadCliente", "Tbl_Clientes");
    Table fallback(inMemory, "TbCadCliente", "Tbl_Clientes");
    engine.setIndexedColumns({"Razao_Social"});
    engine.open();
    fallback.open();
    struct Case
    {
        const char *prefix;
        std::size_t limit;
        std::size_t expected; // rows, so that a case that finds nothing by mistake shows
    };
    const Case cases[] = {
        {"", 0, 79},         {"", 10, 10},        {"A", 50, 3},   {"ABEL", 50, 3},
        {"ABEL ", 50, 0},    {"Ç", 50, 1},        {"É", 50, 1},   {"À", 50, 1},
        {"¿", 50, 1},        {"O'", 50, 2},       {"'", 50, 0},   {"SILVA", 50, 50},
        {"SILVA 5", 50, 10}, {"SILVA 07", 50, 2}, {"XYZ", 50, 0}, {"abel", 50, 1},
        {"ZÉ", 1, 1},
    };
    for (const Case &c : cases) {
        const auto want = evaluated(c.prefix, c.limit);
        EXPECT_EQ(want.size(), c.expected) << "'" << c.prefix << "'";
        EXPECT_EQ(answered(engine, c.prefix, c.limit), want) << "'" << c.prefix << "'";
        EXPECT_EQ(answered(fallback, c.prefix, c.limit), want) << "default, '" << c.prefix << "'";
    }
    // Asking read nothing into the lookup table object.
    EXPECT_FALSE(engine.rowsRead());
}

TEST_P(PrefixSearchTest, OnlyATextColumnIsSearchedAndRowsStoredLaterAreFound)
{
    Table t(*db, "TbCadCliente", "Tbl_Clientes");
    t.setIndexedColumns({"Razao_Social"});
    t.open();
    EXPECT_THROW(rowsBeginningWith(t, "Codigo_Cliente", "1", 5, {"Razao_Social"}), DataError);
    EXPECT_THROW(rowsBeginningWith(t, "Razao_Social", "A", 5, {"Nada"}), DataError);
    // A partial locate on a lookup column is a range too: its end must be text the server
    // takes ("¿" is C2 BF; one more in the last byte is no UTF-8).
    ASSERT_TRUE(t.locate("Razao_Social", "¿", true));
    EXPECT_EQ(t.text("Razao_Social"), "¿QUÉ");
    EXPECT_EQ(answered(t, "NOVO", 5).size(), 0u);
    home.exec("INSERT INTO \"Tbl_Clientes\" (\"Razao_Social\") VALUES ('NOVO CLIENTE')");
    ASSERT_EQ(answered(t, "NOVO", 5).size(), 1u);
    EXPECT_EQ(answered(t, "NOVO", 5)[0].rfind("NOVO CLIENTE#", 0), 0u);
}

TEST_P(PrefixSearchTest, CountsAreTheRowsASearchHandsOut)
{
    // The engine's count, and the default one (rows scanned and counted), against the rows
    // the engine's search hands out.
    DefaultSearch fallback(home.connect());
    const auto cols = db->engine().columns("Tbl_Clientes");
    const std::vector<std::vector<RowMatch>> cases = {
        {},
        {RowMatch{"Razao_Social", Value::text("ABEL"), false}},
        {RowMatch{"Razao_Social", Value::text("SILVA"), true}},
        {RowMatch{"Razao_Social", Value::text(""), false}}, // the empty and the null name
        {RowMatch{"Razao_Social", Value::text("O'NEIL"), false},
         RowMatch{"Codigo_Cliente", Value::integer(13), false}},
        {RowMatch{"Razao_Social", Value::text("NINGUÉM"), false}},
    };
    const std::size_t expected[] = {80, 2, 62, 2, 1, 0};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::size_t handed = 0;
        db->engine().scanRowsWhere("Tbl_Clientes", cols, cases[i], 0,
                                   [&](const Cell *) { ++handed; });
        EXPECT_EQ(handed, expected[i]) << i;
        EXPECT_EQ(db->engine().countRowsWhere("Tbl_Clientes", cols, cases[i]), handed) << i;
        EXPECT_EQ(fallback.countRowsWhere("Tbl_Clientes", cols, cases[i]), handed) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PrefixSearchTest, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });

TEST(PrefixRangeEnd, IsTheNextTextInByteOrderAndStaysUtf8)
{
    struct Case
    {
        std::string prefix, end;
    };
    const Case cases[] = {
        {"", ""},
        {"ABC", "ABD"},
        {"Ç", "È"},                       // C3 87 -> C3 88
        {"¿", "À"},                       // C2 BF -> C3 80, not the invalid C2 C0
        {"A\x7F", "A\xC2\x80"},           // past ASCII
        {"\xED\x9F\xBF", "\xEE\x80\x80"}, // U+D7FF -> U+E000, past the surrogates
        {"A\xF4\x8F\xBF\xBF", "B"},       // the last code point has no next
        {"A\xFF", "B"},                   // not UTF-8: bytes
    };
    for (const Case &c : cases)
        EXPECT_EQ(prefixRangeEnd(c.prefix), c.end) << c.prefix;
}

} // namespace
