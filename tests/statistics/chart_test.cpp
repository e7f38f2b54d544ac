// The statistics screens' chart and export, driven as a desk manager would: the chart's bars
// hold the counts of the rows the grid shows and follow a filter; an empty period shows its
// text; Exportar writes a CSV a Brazilian spreadsheet reads and offers the chart as PNG.
#include "data/Database.h"
#include "data/Filter.h"
#include "statistics/StatisticsChart.h"
#include "statistics/UntEstatisticas.h"
#include "storage/Connect.h"

#include "shell/Screens.h"
#include "support/gui/ScreenFixture.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>

using namespace caldrin;
using namespace caldrin::test;
using statistics::StatisticsChart;
using statistics::StatisticsScreen;
using statistics::TFrmEstatisticas;

namespace {

/// A bar set's values as "3|0|0|5".
std::string values(const QBarSet *set)
{
    QStringList out;
    for (int i = 0; set && i < set->count(); ++i)
        out << QString::number(set->at(i));
    return out.join('|').toStdString();
}

std::string categories(QChart *chart, Qt::Orientation o)
{
    for (QAbstractAxis *a : chart->axes(o))
        if (auto *c = qobject_cast<QBarCategoryAxis *>(a))
            return c->categories().join('|').toStdString();
    return {};
}

/// The per-day chart as "categories / weekdays / weekends".
std::string days(StatisticsChart *c)
{
    QChart *chart = c->daysView()->chart();
    auto *series = qobject_cast<QStackedBarSeries *>(chart->series().value(0));
    if (!series || series->count() != 2)
        return "no weekday/weekend series";
    return categories(chart, Qt::Horizontal) + " / " + values(series->barSets()[0]) + " / " +
           values(series->barSets()[1]);
}

/// The groups chart as "categories / counts", the largest last (it is drawn at the top).
std::string groups(StatisticsChart *c)
{
    QChart *chart = c->groupsView()->chart();
    auto *series = qobject_cast<QHorizontalBarSeries *>(chart->series().value(0));
    if (!series || series->count() != 1)
        return "no groups series";
    return categories(chart, Qt::Vertical) + " / " + values(series->barSets()[0]);
}

class ChartTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        addOperator("JOAO", "J1", "JOAO DA SILVA", "BALCAO", "BÁSICO");
        addOperator("MARIA", "M1", "MARIA SOUZA", "BALCAO", "MÉDIO");
        // Friday 06/11/2026 to Monday 09/11/2026; nothing on Sunday the 8th.
        home.exec("INSERT INTO tbl_Estatisticas (Data, Usuario, Qtd) VALUES "
                  "('2026-11-06 00:00:00', 'MARIA', 3), ('2026-11-07 00:00:00', 'JOAO', 2), "
                  "('2026-11-09 00:00:00', 'MARIA', 1), ('2026-11-09 00:00:00', 'JOAO', 4)");
        dm->TbEstatistica.close();
    }

    static void activate(QWidget *w)
    {
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << w->objectName().toStdString();
    }

    TFrmEstatisticas *openByOperator()
    {
        auto *s = qobject_cast<TFrmEstatisticas *>(shell::openScreen("Estatisticas"));
        EXPECT_TRUE(s);
        if (s)
            activate(s);
        return s;
    }

    StatisticsScreen *openByConsulted()
    {
        TFrmEstatisticas *op = openByOperator();
        if (!op)
            return nullptr;
        QTest::mouseClick(get<QPushButton>(op, "ConsCPFCGC"), Qt::LeftButton);
        auto *s = qobject_cast<StatisticsScreen *>(topLevel("FrmEstatisticasAcessi"));
        EXPECT_TRUE(s);
        if (s)
            activate(s);
        return s;
    }

    static StatisticsChart *openChart(StatisticsScreen *s)
    {
        QTest::mouseClick(get<QPushButton>(s, "BdGrafico"), Qt::LeftButton);
        return s->chart();
    }

    static void filterPeriod(QWidget *s, const QString &ini, const QString &fim)
    {
        for (const auto &[edit, digits] : {std::pair{"MaskDatIni", ini}, {"MaskDatFim", fim}}) {
            auto *e = get<QWidget>(s, edit);
            e->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(e, digits);
        }
        QTest::mouseClick(get<QPushButton>(s, "BdcFiltrar"), Qt::LeftButton);
    }

    QString exported(const QString &name) const
    {
        return QDir(QString::fromStdString(home.home())).filePath("Relatorios/" + name);
    }
};

TEST_F(ChartTest, BarsHoldTheCountsOfTheShownRowsAndFollowEveryFilter)
{
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    StatisticsChart *c = openChart(s);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isVisible());
    // Sunday without consultations at zero; Saturday and Sunday in the weekend set; Qtd summed.
    EXPECT_EQ(days(c), "06/11|07/11|08/11|09/11 / 3|0|0|5 / 0|2|0|0");
    EXPECT_EQ(groups(c), "MARIA|JOAO / 4|6");
    EXPECT_EQ(c->summary().total, 10);

    // An operator chosen in the list: the chart redraws with that operator's rows only.
    QTest::mouseClick(get<QRadioButton>(s, "RadioButton1"), Qt::LeftButton);
    auto *list = get<QComboBox>(s, "TxtLocUsuEstatisticas");
    list->hidePopup();
    list->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(list, "MA");
    QTest::keyClick(list, Qt::Key_Tab);
    settleEvents();
    EXPECT_EQ(days(c), "06/11|07/11|08/11|09/11 / 3|0|0|1 / 0|0|0|0");
    EXPECT_EQ(groups(c), "MARIA / 4");

    // A period: its own days are drawn, also those before and after the rows.
    QTest::mouseClick(get<QRadioButton>(s, "RadioButton2"), Qt::LeftButton);
    filterPeriod(s, "051126", "081126");
    settleEvents();
    EXPECT_EQ(days(c), "05/11|06/11|07/11|08/11 / 0|3|0|0 / 0|0|2|0");
    EXPECT_EQ(groups(c), "JOAO|MARIA / 2|3");

    // Limpar: every row again.
    QTest::mouseClick(get<QPushButton>(s, "BdLimpar"), Qt::LeftButton);
    settleEvents();
    EXPECT_EQ(days(c), "06/11|07/11|08/11|09/11 / 3|0|0|5 / 0|2|0|0");
    // Closing the screen closes its chart.
    s->close();
    settleEvents();
    EXPECT_FALSE(topLevel("FrmGrafico"));
}

TEST_F(ChartTest, AnEmptyPeriodShowsItsTextAndExportsNothing)
{
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    QTest::mouseClick(get<QRadioButton>(s, "RadioButton2"), Qt::LeftButton);
    filterPeriod(s, "010126", "311026");
    StatisticsChart *c = openChart(s);
    ASSERT_TRUE(c);
    auto *empty = get<QLabel>(c, "LblSemRegistros");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QString::fromUtf8("Nenhum registro no período."));
    EXPECT_FALSE(c->daysView()->isVisible());

    fake.messages.clear();
    QTest::mouseClick(get<QPushButton>(s, "BdExportar"), Qt::LeftButton);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, QString::fromUtf8("Nenhum registro no período."));
    // Gravar PNG refuses the same way: a picture of nothing is no chart.
    fake.messages.clear();
    QTest::mouseClick(get<QPushButton>(c, "BdGravarPng"), Qt::LeftButton);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, QString::fromUtf8("Nenhum registro no período."));
    EXPECT_EQ(fake.messages[0].icon, platform::Icon::Information);
    EXPECT_TRUE(QDir(exported("")).entryList(QDir::Files).isEmpty());

    // Rows again: the charts come back in place of the text.
    QTest::mouseClick(get<QPushButton>(s, "BdLimpar"), Qt::LeftButton);
    settleEvents();
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(c->daysView()->isVisible());
}

// A month of days is labelled day by day, two years by month as "jan/26" with as many labels
// as fit; every bar tells its value under the mouse; the window and its value axis are on the
// 1024x768 screen.
TEST_F(ChartTest, DatesAreLabelledAsTheyFitAndEveryBarTellsItsValue)
{
    home.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
              "INSERT INTO tbl_Estatisticas (Data, Usuario, Qtd) SELECT "
              "datetime('2026-10-01', '+' || i || ' days'), 'JOAO', i + 1 FROM n");
    home.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 23) "
              "INSERT INTO tbl_Estatisticas (Data, Usuario, Qtd) SELECT "
              "datetime('2024-01-15', '+' || i || ' months'), 'MARIA', 1 FROM n");
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    QTest::mouseClick(get<QRadioButton>(s, "RadioButton2"), Qt::LeftButton);
    filterPeriod(s, "011026", "311026");
    StatisticsChart *c = openChart(s);
    ASSERT_TRUE(c);
    settleEvents();
    const QRect area = c->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(c->frameGeometry())) << "the chart runs off the screen";
    const QStringList month = QString::fromStdString(days(c)).section(" / ", 0, 0).split('|');
    ASSERT_EQ(month.size(), 31);
    EXPECT_EQ(c->labelStep(), 1);
    EXPECT_EQ(month.front(), "01/10");
    EXPECT_EQ(month.back(), "31/10");
    EXPECT_EQ(c->barText(4), "05/10/2026: 5 consultas");
    // The value axis is inside the window.
    QChart *chart = c->daysView()->chart();
    EXPECT_GT(chart->plotArea().left(), 20);
    EXPECT_FALSE(chart->axes(Qt::Vertical).isEmpty());

    // Under the mouse a bar shows its value.
    auto *series = qobject_cast<QStackedBarSeries *>(chart->series().value(0));
    ASSERT_TRUE(series);
    emit series->hovered(true, 9, series->barSets()[0]);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "10/10/2026: 10 consultas");
    emit series->hovered(false, 9, series->barSets()[0]);

    for (const char *edit : {"MaskDatIni", "MaskDatFim"})
        get<QLineEdit>(s, edit)->selectAll(); // typed over
    filterPeriod(s, "010124", "311225");
    settleEvents();
    const QStringList labels =
        QString::fromStdString(categories(c->daysView()->chart(), Qt::Horizontal)).split('|');
    ASSERT_EQ(labels.size(), 24);
    EXPECT_EQ(labels.front(), "jan/24");
    EXPECT_TRUE(labels.contains("jan/25") || c->labelStep() > 1);
    EXPECT_EQ(labels.filter(QRegularExpression("^[a-z]{3}/2[45]$")).size(),
              (24 + c->labelStep() - 1) / c->labelStep());
    EXPECT_EQ(c->barText(23), "dez/25: 1 consulta");
    // The value axis of a count of one reads 0 and 1, not 0 0 0 1 1 1.
    auto *value = qobject_cast<QValueAxis *>(c->daysView()->chart()->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->tickCount(), 2);
}

TEST(ChartLabels, AsManyAsFitTheirRoom)
{
    EXPECT_EQ(statistics::labelEvery(31, 17, 600), 1);
    EXPECT_EQ(statistics::labelEvery(31, 17, 300), 2);
    EXPECT_EQ(statistics::labelEvery(365, 17, 600), 11);
    EXPECT_EQ(statistics::labelEvery(0, 17, 600), 1);
}

TEST_F(ChartTest, ExportWritesTheShownColumnsAsASpreadsheetReadsThem)
{
    // Names with accents, quotes, semicolons and a formula-like start.
    home.exec("INSERT INTO tbl_Estatisticas02 (Data, Hora, Usuario, Empresa, Consultado, Doc, "
              "Numero) VALUES "
              "('2026-03-02 00:00:00', '1899-12-30 09:05:07', 'MARIA', 'ALFA', "
              "'JOSÉ D''ÁVILA; FILHO', 'CPF', '123.456.789-09'), "
              "('2026-03-04 00:00:00', '1899-12-30 17:00:00', 'JOAO', 'BETA', "
              "'EMPRESA \"BOA\" LTDA', 'CGC', '12.345.678/0001-95'), "
              "('2026-03-04 00:00:00', '1899-12-30 18:30:00', 'JOAO', 'BETA', "
              "'=SOMA(A1)', 'CPF', '111.444.777-35')");
    StatisticsScreen *s = openByConsulted();
    ASSERT_TRUE(s);
    // The list dropped down on opening filters on the empty name when left: Limpar first.
    get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente")->hidePopup();
    QTest::mouseClick(get<QPushButton>(s, "BdLimpar"), Qt::LeftButton);
    fake.messages.clear();
    fake.answers = {platform::No};
    QTest::mouseClick(get<QPushButton>(s, "BdExportar"), Qt::LeftButton);

    const QString path = exported("Estatisticas-por-Consultado_02-03-2026_a_04-03-2026.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Pessoa Consultada;Data Cons.;Hora Cons.;Tipo Doc.;Número Doc.;Usuário que Consultou\r\n"
        "\"JOSÉ D'ÁVILA; FILHO\";02/03/2026;09:05:07;CPF;123.456.789-09;MARIA\r\n"
        "\"EMPRESA \"\"BOA\"\" LTDA\";04/03/2026;17:00:00;CGC;12.345.678/0001-95;JOAO\r\n"
        "'=SOMA(A1);04/03/2026;18:30:00;CPF;111.444.777-35;JOAO\r\n";
    EXPECT_EQ(f.readAll(), expected);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].icon, platform::Icon::Question);
    EXPECT_TRUE(fake.messages[0].text.startsWith("3 registros exportados para:\r"));
    EXPECT_TRUE(fake.messages[0].text.contains(QDir::toNativeSeparators(path)));
    EXPECT_FALSE(
        QFile::exists(exported("Estatisticas-por-Consultado_02-03-2026_a_04-03-2026-grafico.png")));
}

TEST_F(ChartTest, ExportOffersTheChartAsAPicture)
{
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    QTest::mouseClick(get<QRadioButton>(s, "RadioButton2"), Qt::LeftButton);
    filterPeriod(s, "011126", "301126");
    fake.answers = {platform::Yes};
    QTest::mouseClick(get<QPushButton>(s, "BdExportar"), Qt::LeftButton);
    // The period of the file names is the filter's, not only the days with rows.
    const QString base = "Estatisticas-por-Usuario_01-11-2026_a_30-11-2026";
    EXPECT_TRUE(QFile::exists(exported(base + ".csv")));
    QImage png(exported(base + "-grafico.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_GT(png.width(), 400);
    EXPECT_GT(png.height(), 200);
    EXPECT_EQ(fake.lastText(), QString::fromUtf8("Gráfico gravado em:\r") +
                                   QDir::toNativeSeparators(exported(base + "-grafico.png")));
    // Whatever the umask, only the desk's operators read what names clients and operators.
    for (const QString &f : {exported(base + ".csv"), exported(base + "-grafico.png"),
                             QFileInfo(exported(base + ".csv")).absolutePath()}) {
        const QFileDevice::Permissions others =
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFile::permissions(f) & others, QFileDevice::Permissions()) << f.toStdString();
    }
}

TEST(StatisticsSummary, TenLargestGroupsAndLongPeriodsPerMonth)
{
    TempHome home;
    std::string rows;
    // Twelve clients, client N with N consultations, from January to June.
    for (int n = 1; n <= 12; ++n)
        for (int k = 0; k < n; ++k)
            rows += std::string(rows.empty() ? "" : ",") + "('2026-0" +
                    std::to_string(1 + (n + k) % 6) + "-1" + std::to_string(k % 10) +
                    " 00:00:00', 'C" + std::to_string(100 + n) + "')";
    home.exec("INSERT INTO tbl_Estatisticas03 (Data, Empresa) VALUES " + rows);
    auto db = openSqlite(home.dbPath());
    Table t(*db, "TbEstatistica03", "tbl_Estatisticas03");
    t.open();
    const auto s = statistics::summarize(t, statistics::byClient, 2026);
    ASSERT_EQ(s.top.size(), 10u);
    EXPECT_EQ(s.top.front().key, "C112");
    EXPECT_EQ(s.top.front().count, 12);
    EXPECT_EQ(s.top.back().key, "C103");
    EXPECT_EQ(s.total, 78);
    EXPECT_TRUE(s.byMonth);
    ASSERT_EQ(s.days.size(), 6u);
    qint64 sum = 0;
    for (const auto &d : s.days)
        sum += d.count;
    EXPECT_EQ(sum, 78);

    // The period of a Filtrar filter; other filters have none.
    const auto p = statistics::periodOfFilter(
        Filter::parse("Data>='15/01/06'and Data<='02/02/06'", "T"), 2026);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->from, QDate(2006, 1, 15));
    EXPECT_EQ(p->to, QDate(2006, 2, 2));
    EXPECT_FALSE(statistics::periodOfFilter(Filter::parse("Usuario='JOAO'", "T"), 2026));
}

} // namespace
