// The chart's counts and the export asked of the engine give exactly what counting and writing
// the rows held by the table object give, on both engines, for the three statistics layouts
// and every filter the screens set; and the engine's way reads no row into the table object.
#include "data/Database.h"
#include "data/RowMatch.h"
#include "statistics/StatisticsScreen.h"
#include "statistics/StatisticsSummary.h"

#include "data/UntModuloDados.h"
#include "support/data/TempDatabase.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace caldrin;
using namespace caldrin::test;
using statistics::StatisticsLayout;
using statistics::Summary;

namespace {

std::string describe(const Summary &s)
{
    std::string out = "rows " + std::to_string(s.rows) + " total " + std::to_string(s.total) +
                      (s.byMonth ? " per month " : " per day ") +
                      s.period.from.toString(Qt::ISODate).toStdString() + ".." +
                      s.period.to.toString(Qt::ISODate).toStdString() + "\n days";
    for (const auto &d : s.days)
        out += " " + d.day.toString(Qt::ISODate).toStdString() + "=" + std::to_string(d.count) +
               (d.weekend ? "w" : "");
    out += "\n top";
    for (const auto &g : s.top)
        out += " [" + g.key.toStdString() + "]=" + std::to_string(g.count);
    return out;
}

class EngineSummary : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        home = std::make_unique<TempHome>(GetParam());
        if (!home->available())
            GTEST_SKIP() << "no PostgreSQL server (CALDRIN_TEST_PG)";
        std::string log03, log02, log;
        // Twelve clients, client N with N consultations, from January to June; names with
        // accents, quotes, formulas, a ';', a line break, the empty name and none.
        const char *names[] = {"AÇO LTDA", "O'BRIEN & CIA", "=SOMA(A1)", "CASA; LAR", "ZEBRA",
                               "ábaco",    "Émile \"E\"",   "-12,5",     "-ABC",      "linha\nduas",
                               "",         "NULL"};
        for (int n = 1; n <= 12; ++n)
            for (int k = 0; k < n; ++k) {
                const std::string day =
                    "2026-0" + std::to_string(1 + (n + k) % 6) + "-1" + std::to_string(k % 10);
                // A time of day on some rows: still that day's consultation.
                const std::string data = "'" + day + (k == 3 ? " 14:30:00'" : " 00:00:00'");
                const std::string name = names[n - 1] == std::string("NULL")
                                             ? "NULL"
                                             : "'" + quoteInner(names[n - 1]) + "'";
                const std::string user = k % 3 ? "'JOAO'" : "'MARIA'";
                log03 += std::string(log03.empty() ? "" : ",") + "(" + data + ", '10" +
                         std::to_string(n) + "', " + name + ", " + user + ", '1899-12-30 09:0" +
                         std::to_string(k % 10) + ":00', '1899-12-30 09:1" +
                         std::to_string(k % 10) + ":05', '1899-12-30 00:10:05')";
                log02 += std::string(log02.empty() ? "" : ",") + "(" + data +
                         ", '1899-12-30 10:00:00', " + user + ", 'CLIENTE', " + name +
                         ", 'CPF', '111.444.777-" + std::to_string(10 + n) + "')";
                log += std::string(log.empty() ? "" : ",") + "(" + data + ", " + user + ", " +
                       (k == 5 ? "NULL" : std::to_string(n % 4)) + ")";
            }
        home->exec("INSERT INTO \"tbl_Estatisticas03\" (\"Data\", \"Codigo\", \"Empresa\", "
                   "\"Usuario\", \"H_In\", \"H_Fim\", \"Duracao\") VALUES " +
                   log03 + ", (NULL, '101', 'AÇO LTDA', 'JOAO', NULL, NULL, NULL)");
        home->exec("INSERT INTO \"tbl_Estatisticas02\" (\"Data\", \"Hora\", \"Usuario\", "
                   "\"Empresa\", \"Consultado\", \"Doc\", \"Numero\") VALUES " +
                   log02);
        home->exec("INSERT INTO \"tbl_Estatisticas\" (\"Data\", \"Usuario\", \"Qtd\") VALUES " +
                   log);
        dm = std::make_unique<TModuloDados>(home->connect());
    }

    static std::string quoteInner(const std::string &s)
    {
        std::string out;
        for (char c : s)
            out += c == '\'' ? std::string("''") : std::string(1, c);
        return out;
    }

    Table &opened(const StatisticsLayout &layout, const std::string &filter)
    {
        Table &t = dm.get()->*layout.statistics;
        t.close();
        t.setFilter(filter);
        t.setFiltered(!filter.empty());
        t.open();
        return t;
    }

    static std::string csv(const Table &t, const StatisticsLayout &layout, bool engine,
                           qint64 &rows)
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        rows = engine ? statistics::writeCsv(t, layout, b)
                      : statistics::writeHeldRowsCsv(t, layout, b);
        return b.data().toStdString();
    }

    std::unique_ptr<TempHome> home;
    std::unique_ptr<TModuloDados> dm;
};

TEST_P(EngineSummary, TheEngineCountsAndWritesWhatTheRowsHeldGive)
{
    struct Case
    {
        const StatisticsLayout *layout;
        std::string filter;
    };
    const std::vector<Case> cases = {
        {&statistics::byClient, ""},
        {&statistics::byClient, "Data>='01/02/26'and Data<='28/02/26'"},
        {&statistics::byClient, "Data>='01/01/26'and Data<='30/06/26'"},
        {&statistics::byClient, "Data>='13/03/26'and Data<='13/03/26'"},
        {&statistics::byClient, "Usuario='MARIA'"},
        {&statistics::byClient, "Empresa='O''BRIEN & CIA'"},
        {&statistics::byClient, "Empresa=''"},
        {&statistics::byClient, "Empresa='NINGUÉM'"},
        {&statistics::byClient, "Data='13/03/26'"},
        {&statistics::byClient, "Usuario='JOAO'and Data>='01/04/26'"},
        {&statistics::byConsulted, ""},
        {&statistics::byConsulted, "Consultado='ábaco'"},
        {&statistics::byConsulted, "Numero='111.444.777-15'"},
        {&statistics::byConsulted, "Data>='10/05/26'and Data<='19/05/26'"},
        {&statistics::byOperator, ""},
        {&statistics::byOperator, "Usuario='JOAO'"},
        {&statistics::byOperator, "Data>='01/03/26'and Data<='31/03/26'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.layout->screen) + " filter " + c.filter);
        Table &t = opened(*c.layout, c.filter);
        ASSERT_TRUE(t.engineConditions()) << "the engine should answer this filter";
        qint64 engineRows = 0, heldRows = 0;
        // What the object holds after opening: nothing unfiltered, the engine's answer filtered.
        const bool read = t.rowsRead();
        const std::size_t held = t.memoryUsage();
        EXPECT_EQ(read, !c.filter.empty());
        const Summary fromEngine = statistics::summarize(t, *c.layout, 2026);
        const std::string engineCsv = csv(t, *c.layout, true, engineRows);
        // Neither read a row into the table object.
        EXPECT_EQ(t.rowsRead(), read);
        EXPECT_EQ(t.memoryUsage(), held);
        const Summary fromRows = statistics::summarizeHeldRows(t, *c.layout, 2026);
        const std::string heldCsv = csv(t, *c.layout, false, heldRows);
        EXPECT_EQ(describe(fromEngine), describe(fromRows));
        EXPECT_EQ(engineCsv, heldCsv);
        EXPECT_EQ(engineRows, heldRows);
        EXPECT_EQ(engineRows, t.recordCount());
        EXPECT_EQ(fromEngine.rows, t.recordCount());
    }
    // The summary of the whole by-client log, as the screen's chart shows it.
    const Summary all =
        statistics::summarize(opened(statistics::byClient, ""), statistics::byClient, 2026);
    EXPECT_EQ(all.rows, 79);
    EXPECT_EQ(all.total, 79);
    ASSERT_EQ(all.top.size(), 10u);
    // No name and the empty name are one group, as the filters read them: 12 + 11.
    EXPECT_EQ(all.top.front().key.toStdString(), "");
    EXPECT_EQ(all.top.front().count, 23);
    // Clients 1 (with its undated row) and 2 tie at the tenth place; the first in byte order
    // stays.
    EXPECT_EQ(all.top.back().key.toStdString(), "AÇO LTDA");
    EXPECT_EQ(all.top.back().count, 2);
}

TEST_P(EngineSummary, AFilterTheEngineCannotAnswerIsCountedOverTheRowsHeld)
{
    // A <> clause, and a filter on a column the database does not index.
    for (const std::string filter : {"Usuario<>'JOAO'", "Codigo='103'"}) {
        SCOPED_TRACE(filter);
        Table &t = opened(statistics::byClient, filter);
        EXPECT_FALSE(t.engineConditions());
        qint64 rows = 0;
        const Summary s = statistics::summarize(t, statistics::byClient, 2026);
        EXPECT_EQ(describe(s),
                  describe(statistics::summarizeHeldRows(t, statistics::byClient, 2026)));
        EXPECT_EQ(csv(t, statistics::byClient, true, rows),
                  csv(t, statistics::byClient, false, rows));
        EXPECT_EQ(s.rows, t.recordCount());
        EXPECT_GT(s.rows, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineSummary, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });

} // namespace
