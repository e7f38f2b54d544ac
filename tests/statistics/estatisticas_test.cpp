// The access-statistics screens, driven as an operator: mode buttons and the controls they
// offer, the operator, client, period and document-number filters over a small log spread over
// several days, operators, clients and numbers, Limpar, Esc, the filter that outlives the screen,
// the return to the by-operator screen and the grid's delete.
#include "controls/DBGrid.h"
#include "controls/Edits.h"
#include "statistics/UntEstatisticas.h"

#include "consultation/GravarEstatistica.h"
#include "shell/Screens.h"
#include "shell/UntPrincipal.h"
#include "support/gui/ScreenFixture.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <cstdlib>
#include <ostream>

using namespace caldrin;
using namespace caldrin::test;
using platform::Icon;
using statistics::TFrmEstatisticas;

namespace {

const QString kDatas = QString::fromUtf8("Informe as Datas Inicial e Final do Período...");
const QString kFinalMenor = QString::fromUtf8("A Data Final tem que ser maior que a Data Inicial");
const QString kInexistente = QString::fromUtf8("Código Inexistente!!!");

class StatisticsTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        addOperator("JOAO", "J1", "JOAO DA SILVA", "BALCAO", "BÁSICO");
        addOperator("MARIA", "M1", "MARIA SOUZA", "BALCAO", "MÉDIO");
        home.exec("INSERT INTO Tbl_Clientes (Razao_Social) VALUES ('ALFA COMERCIO LTDA'), "
                  "('BETA S/A'), ('D''AVILA LTDA')");
        // One row per closing of the consultation screen; IDs 1..6.
        home.exec("INSERT INTO tbl_Estatisticas (Data, Usuario, Qtd) VALUES "
                  "('2006-01-14 00:00:00', 'MARIA', 3), ('2006-01-15 00:00:00', 'MARIA', 1), "
                  "('2006-01-20 00:00:00', 'JOAO', 2), ('2006-02-02 00:00:00', 'MARIA', 5), "
                  "('2006-02-03 00:00:00', 'JOAO', 4), ('2026-12-01 00:00:00', 'ADMIN', 7)");
        // Consultations; IDs 1..5.
        home.exec("INSERT INTO tbl_Estatisticas02 (Data, Hora, Usuario, Empresa, Consultado, Doc, "
                  "Numero) VALUES "
                  "('2006-01-15 00:00:00', '1899-12-30 09:00:00', 'MARIA', 'ALFA COMERCIO LTDA', "
                  "'BETA S/A', 'CGC', '12.345.678/0001-95'), "
                  "('2006-01-20 00:00:00', '1899-12-30 10:00:00', 'JOAO', 'ALFA COMERCIO LTDA', "
                  "'D''AVILA LTDA', 'CPF', '123.456.789-09'), "
                  "('2006-02-02 00:00:00', '1899-12-30 11:00:00', 'MARIA', 'BETA S/A', "
                  "'D''AVILA LTDA', 'CPF', '123.456.789-09'), "
                  "('2006-02-03 00:00:00', '1899-12-30 12:00:00', 'JOAO', 'BETA S/A', "
                  "'ALFA COMERCIO LTDA', 'CPF', '123.999.000-11'), "
                  "('2026-12-01 00:00:00', '1899-12-30 13:00:00', 'ADMIN', 'D''AVILA LTDA', "
                  "'BETA S/A', 'CGC', '12.345.678/0001-95')");
        home.exec("INSERT INTO tbl_Estatisticas03 (Data, Codigo, Empresa, Usuario, H_In, H_Fim, "
                  "Duracao) VALUES "
                  "('2006-01-15 00:00:00', '111111', 'ALFA COMERCIO LTDA', 'MARIA', "
                  "'1899-12-30 09:00:00', '1899-12-30 09:01:00', '1899-12-30 00:01:00'), "
                  "('2006-01-20 00:00:00', '111111', 'ALFA COMERCIO LTDA', 'JOAO', "
                  "'1899-12-30 10:00:00', '1899-12-30 10:02:00', '1899-12-30 00:02:00'), "
                  "('2006-02-02 00:00:00', '222222', 'BETA S/A', 'MARIA', "
                  "'1899-12-30 11:00:00', '1899-12-30 11:03:00', '1899-12-30 00:03:00'), "
                  "('2026-12-01 00:00:00', '333333', 'D''AVILA LTDA', 'ADMIN', "
                  "'1899-12-30 13:00:00', '1899-12-30 13:04:00', '1899-12-30 00:04:00')");
        // Open since start-up: reopened, as after a consultation screen wrote and closed it.
        dm->TbEstatistica03.close();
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

    /// The by-client (client) or by-consulted screen, opened from the by-operator screen's button.
    statistics::StatisticsScreen *openOther(bool byClient)
    {
        TFrmEstatisticas *op = openByOperator();
        if (!op)
            return nullptr;
        QTest::mouseClick(get<QPushButton>(op, byClient ? "BdcConsCliente" : "ConsCPFCGC"),
                          Qt::LeftButton);
        auto *s = qobject_cast<statistics::StatisticsScreen *>(
            topLevel(byClient ? "FrmEstatisticasCliente" : "FrmEstatisticasAcessi"));
        EXPECT_TRUE(s);
        if (s)
            activate(s);
        return s;
    }

    /// Esc in a dropped-down list closes the list only.
    static void closePopup(QWidget *s, const char *list)
    {
        auto *c = get<QComboBox>(s, list);
        ASSERT_TRUE(c->view()->isVisible());
        QTest::keyClick(c->view(), Qt::Key_Escape);
        EXPECT_FALSE(c->view()->isVisible());
        EXPECT_TRUE(s->isVisible());
    }

    static void clickMode(QWidget *s, const char *button)
    {
        for (auto *c : s->findChildren<QComboBox *>())
            c->hidePopup();
        QTest::mouseClick(get<QRadioButton>(s, button), Qt::LeftButton);
    }

    /// Chooses a list entry by typing its first letters, then leaves the list with Tab.
    static void chooseAndLeave(QWidget *s, const char *list, const QString &letters)
    {
        auto *c = get<QComboBox>(s, list);
        c->hidePopup();
        c->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(c, letters);
        QTest::keyClick(c, Qt::Key_Tab);
    }

    static void typeDigits(QWidget *s, const char *edit, const QString &digits)
    {
        auto *e = get<QWidget>(s, edit);
        e->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(e, digits);
    }

    /// The grid's rows as one column's texts joined by "|".
    static std::string column(QWidget *s, const char *col)
    {
        auto *g = get<controls::DBGrid>(s, "DBGridEstatisticas");
        QStringList out;
        for (int r = 0; g && r < g->rowCountShown(); ++r)
            out << g->cellText(r, col);
        return out.join('|').toStdString();
    }

    static std::string focused(QWidget *s)
    {
        QWidget *f = s->focusWidget();
        return f ? f->objectName().toStdString() : std::string();
    }

    QStringList texts() const { return fake.texts(); }
};

// '1' per control enabled and shown, in this order: client list, operator list, MaskDatIni,
// MaskDatFim, BdcFiltrar, TxtCodigo (the ones the screen has).
std::string offered(QWidget *s, const char *operatorList)
{
    std::string row;
    for (const char *name : {"TxtLocEmpresaEstatisticasCliente", operatorList, "MaskDatIni",
                             "MaskDatFim", "BdcFiltrar", "TxtCodigo"}) {
        if (auto *w = s->findChild<QWidget *>(name))
            row += w->isEnabled() && w->isVisibleTo(s) ? '1' : '0';
    }
    return row;
}

} // namespace

TEST_F(StatisticsTest, F11OpensTheByOperatorScreenWhoseModesShowAndHide)
{
    shell::TFrmPrincipal *m = shell::mainWindow();
    m->showMaximized();
    activate(m);
    QTest::keyClick(m, Qt::Key_F11);
    auto *s = qobject_cast<TFrmEstatisticas *>(topLevel("FrmEstatisticas"));
    ASSERT_TRUE(s);
    activate(s);
    EXPECT_EQ(s->windowTitle(), QString::fromUtf8("CALDRIN - Estatísticas de Acesso por Usuário"));
    EXPECT_EQ(s->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(s->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(get<QGroupBox>(s, "GrpConsultas")->title(),
              QString::fromUtf8("Qtde de Consultas por Usuário"));
    EXPECT_FALSE(get<QRadioButton>(s, "RadioButton1")->isChecked());
    EXPECT_FALSE(get<QRadioButton>(s, "RadioButton2")->isChecked());
    EXPECT_EQ(offered(s, "TxtLocUsuEstatisticas"), "0000");
    EXPECT_FALSE(get<QLabel>(s, "LblUsuario")->isVisibleTo(s));

    // Every row, oldest first; ID is in the grid but not shown.
    EXPECT_EQ(column(s, "Usuario"), "MARIA|MARIA|JOAO|MARIA|JOAO|ADMIN");
    EXPECT_EQ(column(s, "Data"), "14/01/06|15/01/06|20/01/06|02/02/06|03/02/06|01/12/26");
    auto *g = get<controls::DBGrid>(s, "DBGridEstatisticas");
    QStringList titles;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (!g->isColumnHidden(c))
            titles << g->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Data", QString::fromUtf8("Usuário"), "Qtd."}));
    EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);

    clickMode(s, "RadioButton2");
    EXPECT_EQ(offered(s, "TxtLocUsuEstatisticas"), "0111");
    EXPECT_TRUE(get<QLabel>(s, "LblDataInicial")->isVisibleTo(s));
    // Enter moves on from the mode button and from the date edits.
    get<QWidget>(s, "RadioButton2")->setFocus();
    QTest::keyClick(get<QWidget>(s, "RadioButton2"), Qt::Key_Return);
    EXPECT_EQ(focused(s), "MaskDatIni");
    QTest::keyClick(get<QWidget>(s, "MaskDatIni"), Qt::Key_Return);
    EXPECT_EQ(focused(s), "MaskDatFim");

    clickMode(s, "RadioButton1");
    EXPECT_EQ(offered(s, "TxtLocUsuEstatisticas"), "1000");
    EXPECT_TRUE(get<QLabel>(s, "LblUsuario")->isVisibleTo(s));
    EXPECT_FALSE(get<QLabel>(s, "LblDataFinal")->isVisibleTo(s));
    EXPECT_EQ(get<QComboBox>(s, "TxtLocUsuEstatisticas")->count(), 3); // ADMIN, JOAO, MARIA

    QTest::keyClick(s, Qt::Key_Escape);
    settleEvents();
    EXPECT_FALSE(topLevel("FrmEstatisticas"));
    EXPECT_FALSE(dm->TbUsu.active());
    EXPECT_FALSE(dm->TbEstatistica.active());
}

struct OtherScreenCase
{
    bool byClient;
    const char *screen, *caption, *clientMode, *clientLabel;
    std::vector<const char *> modes; // object names, left to right
    // Per mode, in the order of `modes`: offered() and the focused control.
    std::vector<std::pair<std::string, const char *>> selection;
};

// The CTest listing names a case, instead of dumping its bytes.
static void PrintTo(const OtherScreenCase &c, std::ostream *os)
{
    *os << c.screen;
}

class OtherScreenModes : public StatisticsTest,
                         public ::testing::WithParamInterface<OtherScreenCase>
{
};

TEST_P(OtherScreenModes, ModesEnableOneFilterAndFocusIt)
{
    const OtherScreenCase &c = GetParam();
    statistics::StatisticsScreen *s = openOther(c.byClient);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(s->objectName(), c.screen);
    EXPECT_EQ(get<QLabel>(s, "LblEmpresa")->text(), QString::fromUtf8(c.clientLabel));
    QStringList buttons;
    for (auto *rb : get<QGroupBox>(s, "GrpTipoPesquisa")->findChildren<QRadioButton *>())
        buttons << rb->objectName();
    QStringList expected;
    for (const char *m : c.modes)
        expected << m;
    EXPECT_EQ(buttons, expected);

    // Activation selected the first mode: its list focused, still closed.
    EXPECT_TRUE(get<QRadioButton>(s, c.clientMode)->isChecked());
    EXPECT_FALSE(get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente")->view()->isVisible());
    EXPECT_EQ(get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente")->count(), 3);
    EXPECT_EQ(offered(s, "TxtLocUsuEstatisticasCliente"), c.selection[0].first);
    EXPECT_EQ(focused(s), c.selection[0].second);

    for (std::size_t i = c.modes.size(); i-- > 0;) {
        clickMode(s, c.modes[i]);
        EXPECT_EQ(offered(s, "TxtLocUsuEstatisticasCliente"), c.selection[i].first) << c.modes[i];
        EXPECT_EQ(focused(s), c.selection[i].second) << c.modes[i];
    }
    EXPECT_TRUE(get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente")->view()->isVisible());
    EXPECT_TRUE(dm->TbCadCliente.active());
    closePopup(s, "TxtLocEmpresaEstatisticasCliente");
    QTest::keyClick(s, Qt::Key_Escape);
    settleEvents();
    EXPECT_FALSE(topLevel(c.screen));
    EXPECT_FALSE(dm->TbCadCliente.active());
    EXPECT_FALSE(dm->TbUsu.active());
    EXPECT_TRUE(topLevel("FrmEstatisticas"));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, OtherScreenModes,
    ::testing::Values(OtherScreenCase{true,
                                      "FrmEstatisticasCliente",
                                      "CALDRIN - Estatísticas de Acesso por Cliente",
                                      "RadioButton3",
                                      "Empresa",
                                      {"RadioButton3", "RadioButton1", "RadioButton2"},
                                      {{"10000", "TxtLocEmpresaEstatisticasCliente"},
                                       {"01000", "TxtLocUsuEstatisticasCliente"},
                                       {"00111", "MaskDatIni"}}},
                      OtherScreenCase{
                          false,
                          "FrmEstatisticasAcessi",
                          "CALDRIN - Estatísticas de Acesso por Consultado",
                          "RadioButton3",
                          "Consultado",
                          {"RadioButton3", "RadioButton1", "RadioButton2", "RadioButton4"},
                          {{"100000", "TxtLocEmpresaEstatisticasCliente"},
                           {"010000", "TxtLocUsuEstatisticasCliente"},
                           {"001110", "MaskDatIni"},
                           {"000001", "TxtCodigo"}}}),
    [](const auto &info) { return std::string(info.param.byClient ? "ByClient" : "ByConsulted"); });

// What each screen shows: its mode buttons' captions left to right, the grid's group caption
// and the titles of the shown columns in order (ID, Codigo and Empresa stay out of sight).
TEST_F(StatisticsTest, EachScreenShowsItsModeCaptionsAndColumnTitles)
{
    struct Case
    {
        int which; // 0 by operator, 1 by client, 2 by consulted
        QStringList modes;
        const char *group;
        QStringList titles;
    };
    const auto u = [](const char *t) { return QString::fromUtf8(t); };
    const Case cases[] = {
        {0, {u("Por Período"), u("Por Usuário")}, "Qtde de Consultas por Usuário",
         {"Data", u("Usuário"), "Qtd."}},
        {1, {"Por Empresa", u("Por Usuário"), u("Por Período")}, "Qtde de Consultas por Cliente",
         {"Empresa Que Solicitou a Consulta", "Data Cons.", u("Hora Início"), "Hora Final",
          u("Duração"), u("Usuário")}},
        {2, {"Por Consultado", u("Por Usuário"), u("Por Período"), u("Por Nº Documento")},
         "Qtde de Consultas por Cliente",
         {"Pessoa Consultada", "Data Cons.", "Hora Cons.", "Tipo Doc.", u("Número Doc."),
          u("Usuário que Consultou")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.which);
        QWidget *s = c.which == 0 ? openByOperator() : openOther(c.which == 1);
        ASSERT_TRUE(s);
        QStringList modes;
        for (auto *rb : get<QGroupBox>(s, "GrpTipoPesquisa")->findChildren<QRadioButton *>())
            modes << rb->text();
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(get<QGroupBox>(s, "GrpConsultas")->title(), u(c.group));
        auto *g = get<controls::DBGrid>(s, "DBGridEstatisticas");
        QStringList titles;
        for (int col = 0; col < g->model()->columnCount(); ++col)
            if (!g->isColumnHidden(col))
                titles << g->model()->headerData(col, Qt::Horizontal).toString();
        EXPECT_EQ(titles, c.titles);
        for (auto *list : s->findChildren<QComboBox *>())
            list->hidePopup();
        s->close();
        if (c.which > 0)
            topLevel("FrmEstatisticas")->close();
        settleEvents();
    }
}

TEST_F(StatisticsTest, OperatorFilterOnLeavingTheListAndLimparRereads)
{
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    clickMode(s, "RadioButton1");
    chooseAndLeave(s, "TxtLocUsuEstatisticas", "M");
    EXPECT_EQ(column(s, "Usuario"), "MARIA|MARIA|MARIA");
    EXPECT_EQ(column(s, "Qtd"), "3|1|5");
    EXPECT_EQ(focused(s), "DBGridEstatisticas");
    EXPECT_EQ(dm->TbEstatistica.filter(), "Usuario='MARIA'");

    chooseAndLeave(s, "TxtLocUsuEstatisticas", "J");
    EXPECT_EQ(column(s, "Qtd"), "2|4");

    // Limpar re-reads the table: a row stored meanwhile by another workstation shows up.
    home.exec("INSERT INTO tbl_Estatisticas (Data, Usuario, Qtd) VALUES "
              "('2026-12-02 00:00:00', 'JOAO', 9)");
    QTest::mouseClick(get<QPushButton>(s, "BdLimpar"), Qt::LeftButton);
    EXPECT_EQ(column(s, "Qtd"), "3|1|2|5|4|7|9");
    EXPECT_EQ(get<QComboBox>(s, "TxtLocUsuEstatisticas")->currentIndex(), -1);
    EXPECT_FALSE(dm->TbEstatistica.filtered());
    EXPECT_TRUE(fake.messages.empty()) << texts().join(" / ").toStdString();
}

struct PeriodCase
{
    const char *name;
    const char *ini, *fim; // digits typed into the date edits
    const char *qtds;      // Qtd of the rows shown afterwards
    QString message;       // empty: none
    const char *focus;     // nullptr: not checked
    const char *fimAfter;  // MaskDatFim's text afterwards; nullptr: not checked
};

static void PrintTo(const PeriodCase &c, std::ostream *os)
{
    *os << c.name;
}

class PeriodFilter : public StatisticsTest, public ::testing::WithParamInterface<PeriodCase>
{
};

// Before each case a filter left on the table object shows JOAO's rows (Qtd 2 and 4): a refused
// period keeps them.
TEST_P(PeriodFilter, RowsAndMessages)
{
    const PeriodCase &c = GetParam();
    dm->TbEstatistica.setFilter("Usuario='JOAO'");
    dm->TbEstatistica.setFiltered(true);
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    EXPECT_EQ(column(s, "Qtd"), "2|4");
    clickMode(s, "RadioButton2");
    typeDigits(s, "MaskDatIni", c.ini);
    typeDigits(s, "MaskDatFim", c.fim);
    QTest::mouseClick(get<QPushButton>(s, "BdcFiltrar"), Qt::LeftButton);

    EXPECT_EQ(column(s, "Qtd"), c.qtds);
    if (c.message.isEmpty()) {
        EXPECT_TRUE(fake.messages.empty()) << texts().join(" / ").toStdString();
    } else {
        ASSERT_EQ(fake.messages.size(), 1u) << texts().join(" / ").toStdString();
        EXPECT_EQ(fake.messages[0].text, c.message);
        EXPECT_EQ(fake.messages[0].caption, "Lumetra");
        EXPECT_EQ(fake.messages[0].icon, Icon::Information);
        EXPECT_EQ(fake.messages[0].buttons, unsigned(platform::Ok));
    }
    if (c.focus) {
        EXPECT_EQ(focused(s), c.focus);
    }
    if (c.fimAfter) {
        EXPECT_EQ(get<controls::MaskEdit>(s, "MaskDatFim")->maskedText(), c.fimAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodFilter,
    ::testing::Values(
        // The final date sorts first as text but is later: the rows of those 19 days.
        PeriodCase{"NineteenDays", "150106", "020206", "1|2|5", {}, nullptr, "02/02/06"},
        PeriodCase{"EqualDates", "200106", "200106", "2", {}, nullptr, nullptr},
        PeriodCase{"TwoDigitYearOfThisCentury", "011226", "311226", "7", {}, nullptr, nullptr},
        PeriodCase{"FinalEmpty", "150106", "", "2|4", kDatas, "MaskDatIni", "  /  /  "},
        PeriodCase{"InitialEmpty", "", "020206", "2|4", kDatas, "MaskDatIni", nullptr},
        PeriodCase{"FinalBeforeInitial", "020206", "150106", "2|4", kFinalMenor, "MaskDatFim",
                   "  /  /  "},
        PeriodCase{"InitialNotADate", "310226", "010326", "2|4",
                   QString::fromUtf8("A Data Inicial \"31/02/26\" não é uma data válida.\r"
                                     "Informe dia, mês e ano (dd/mm/aa)."),
                   "MaskDatIni", "01/03/26"},
        PeriodCase{"FinalNotADate", "010106", "999999", "2|4",
                   QString::fromUtf8("A Data Final \"99/99/99\" não é uma data válida.\r"
                                     "Informe dia, mês e ano (dd/mm/aa)."),
                   "MaskDatFim", "99/99/99"}),
    [](const auto &info) { return std::string(info.param.name); });

// The two year digits are required on leaving a date edit; an untouched edit may be left.
TEST_F(StatisticsTest, ADateEditIsNotLeftWithoutItsYear)
{
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    clickMode(s, "RadioButton2");
    typeDigits(s, "MaskDatIni", "1501");
    QTest::keyClick(s->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(texts(), QStringList{QString::fromUtf8("A Data Inicial \"15/01/\" não é uma data "
                                                     "válida.\rInforme dia, mês e ano (dd/mm/aa).")});
    EXPECT_EQ(focused(s), "MaskDatIni");
    QTest::keyClicks(s->focusWidget(), "0");
    QTest::keyClick(s->focusWidget(), Qt::Key_Return); // one year digit is not enough
    EXPECT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(focused(s), "MaskDatIni");
    QTest::keyClicks(s->focusWidget(), "6");
    QTest::keyClick(s->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(fake.messages.size(), 2u) << texts().join(" / ").toStdString();
    EXPECT_EQ(focused(s), "MaskDatFim");
    // Left untouched: no message.
    QTest::keyClick(s->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(fake.messages.size(), 2u) << texts().join(" / ").toStdString();
    EXPECT_NE(focused(s), "MaskDatFim");
}

// The screen's order check and the filter read two-digit years alike: the hundred years that
// begin 80 years before the current year.
TEST_F(StatisticsTest, TwoDigitYearsFallInTheHundredYearsFrom80YearsBack)
{
    const int year = QDate::currentDate().year();
    const QString first = QString::number((year - 80) % 100).rightJustified(2, '0');
    const QString last = QString::number((year + 19) % 100).rightJustified(2, '0');
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    clickMode(s, "RadioButton2");
    auto *ini = get<controls::MaskEdit>(s, "MaskDatIni");
    auto *fim = get<controls::MaskEdit>(s, "MaskDatFim");

    // 01/01 of year-80 to 31/12 of year+19: every row, 2006 and 2026 alike.
    typeDigits(s, "MaskDatIni", "0101" + first);
    typeDigits(s, "MaskDatFim", "3112" + last);
    QTest::mouseClick(get<QPushButton>(s, "BdcFiltrar"), Qt::LeftButton);
    EXPECT_TRUE(fake.messages.empty()) << texts().join(" / ").toStdString();
    EXPECT_EQ(column(s, "Qtd"), "3|1|2|5|4|7");

    // The other way round the final date is the earlier one, a hundred years before.
    ini->clearMasked();
    fim->clearMasked();
    typeDigits(s, "MaskDatIni", "0101" + last);
    typeDigits(s, "MaskDatFim", "3112" + first);
    QTest::mouseClick(get<QPushButton>(s, "BdcFiltrar"), Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{kFinalMenor});
    EXPECT_EQ(column(s, "Qtd"), "3|1|2|5|4|7");
}

// Opened from the by-operator screen's button as the window system shows it (no activation
// forced): the new screen becomes the active one, so that the keys go to its list (focused,
// closed) and leaving the list filters.
TEST_F(StatisticsTest, TheByClientScreenTakesTheKeysInItsList)
{
    TFrmEstatisticas *op = openByOperator();
    ASSERT_TRUE(op);
    QTest::mouseClick(get<QPushButton>(op, "BdcConsCliente"), Qt::LeftButton);
    QWidget *s = topLevel("FrmEstatisticasCliente");
    ASSERT_TRUE(s);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), s);
    auto *list = get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente");
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), list);
    // The operator types into the focused control: D chooses D'AVILA, Tab leaves the list.
    QTest::keyClicks(QApplication::focusWidget(), "D");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(column(s, "Codigo"), "333333");
    EXPECT_EQ(QApplication::focusWidget(), get<QWidget>(s, "DBGridEstatisticas"));
}

// The keyboard walks through the modes with the arrows: each mode's filter is enabled, the
// focus stays on the buttons and no list drops down over them; a click drops its list.
TEST_F(StatisticsTest, ArrowsThroughTheModesDropNoListAndAClickDoes)
{
    statistics::StatisticsScreen *s = openOther(false);
    ASSERT_TRUE(s);
    auto *clients = get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente");
    auto *operators = get<QComboBox>(s, "TxtLocUsuEstatisticasCliente");
    EXPECT_FALSE(clients->view()->isVisible());
    // Leaving the list filters and goes to the grid; from there back to the modes.
    EXPECT_EQ(QApplication::focusWidget(), clients);
    QTest::keyClick(clients, Qt::Key_Tab);
    EXPECT_EQ(focused(s), "DBGridEstatisticas");
    get<QWidget>(s, "RadioButton3")->setFocus(Qt::BacktabFocusReason); // the chosen mode
    const auto anyDropped = [&] {
        return clients->view()->isVisible() || operators->view()->isVisible();
    };
    QStringList walked;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        auto *rb = qobject_cast<QRadioButton *>(QApplication::focusWidget());
        ASSERT_TRUE(rb) << "the focus left the mode buttons";
        EXPECT_TRUE(rb->isChecked());
        EXPECT_FALSE(anyDropped()) << rb->objectName().toStdString();
        walked << rb->objectName();
    }
    EXPECT_EQ(walked, (QStringList{"RadioButton1", "RadioButton2", "RadioButton4"}));
    EXPECT_TRUE(get<QWidget>(s, "TxtCodigo")->isEnabled()); // the mode reached is in force
    QTest::mouseClick(get<QRadioButton>(s, "RadioButton3"), Qt::LeftButton);
    EXPECT_TRUE(clients->view()->isVisible());
    EXPECT_EQ(s->focusWidget(), clients);
    clients->hidePopup();
}

TEST_F(StatisticsTest, ClientFilterQuotesTheNameAndAnOperatorReplacesIt)
{
    statistics::StatisticsScreen *s = openOther(true);
    ASSERT_TRUE(s);
    EXPECT_EQ(column(s, "Empresa"), "ALFA COMERCIO LTDA|ALFA COMERCIO LTDA|BETA S/A|D'AVILA LTDA");
    // Leaving the list without choosing filters on an empty name.
    QTest::keyClick(get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente"), Qt::Key_Tab);
    EXPECT_EQ(column(s, "Empresa"), "");
    EXPECT_EQ(focused(s), "DBGridEstatisticas");

    chooseAndLeave(s, "TxtLocEmpresaEstatisticasCliente", "D");
    EXPECT_EQ(column(s, "Codigo"), "333333");
    EXPECT_EQ(dm->TbEstatistica03.filter(), "Empresa='D''AVILA LTDA'");

    chooseAndLeave(s, "TxtLocEmpresaEstatisticasCliente", "A");
    EXPECT_EQ(column(s, "Usuario"), "MARIA|JOAO");
    EXPECT_EQ(column(s, "H_In"), "09:00:00|10:00:00");

    // Clicking another mode leaves the list (its filter first), then offers the operator list.
    auto *clients = get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente");
    clients->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(clients, "B");
    EXPECT_EQ(column(s, "Codigo"), "111111|111111"); // choosing alone does not filter
    clickMode(s, "RadioButton1");
    EXPECT_EQ(column(s, "Codigo"), "222222");
    EXPECT_EQ(focused(s), "TxtLocUsuEstatisticasCliente");
    // An operator after a client: every row of that operator, whatever the client.
    chooseAndLeave(s, "TxtLocUsuEstatisticasCliente", "M");
    EXPECT_EQ(column(s, "Empresa"), "ALFA COMERCIO LTDA|BETA S/A");
    EXPECT_TRUE(fake.messages.empty()) << texts().join(" / ").toStdString();

    QTest::mouseClick(get<QPushButton>(s, "BdLimpar"), Qt::LeftButton);
    EXPECT_EQ(column(s, "Codigo"), "111111|111111|222222|333333");
}

// The period is asked of the database (its index on Data): a consultation another workstation
// logged after the screen opened shows once the period is filtered, and the table object holds
// the period's rows, not the whole log, until Limpar shows every row again.
TEST_F(StatisticsTest, APeriodIsAskedOfTheDatabaseAndHoldsOnlyItsRows)
{
    statistics::StatisticsScreen *s = openOther(true);
    ASSERT_TRUE(s);
    EXPECT_EQ(column(s, "Data"), "15/01/06|20/01/06|02/02/06|01/12/26");
    std::string older;
    for (int i = 0; i < 400; ++i)
        older += std::string(older.empty() ? "" : ", ") +
                 "('2010-03-01 00:00:00', 'CLIENTE DE UM ANO QUE NINGUÉM FILTRA LTDA', 'ANA')";
    home.exec("INSERT INTO tbl_Estatisticas03 (Data, Empresa, Usuario) VALUES " + older);
    home.exec("INSERT INTO tbl_Estatisticas03 (Data, Empresa, Usuario) VALUES "
              "('2006-01-16 00:00:00', 'BETA S/A', 'OUTRO')");

    clickMode(s, "RadioButton2");
    typeDigits(s, "MaskDatIni", "150106");
    typeDigits(s, "MaskDatFim", "020206");
    QTest::mouseClick(get<QPushButton>(s, "BdcFiltrar"), Qt::LeftButton);
    EXPECT_EQ(dm->TbEstatistica03.filter(), "Data>='15/01/06'and Data<='02/02/06'");
    EXPECT_EQ(column(s, "Data"), "15/01/06|20/01/06|02/02/06|16/01/06");
    EXPECT_EQ(column(s, "Usuario"), "MARIA|JOAO|MARIA|OUTRO");
    const std::size_t period = dm->TbEstatistica03.memoryUsage();

    // Limpar: the whole log again, its first batch in the grid.
    QTest::mouseClick(get<QPushButton>(s, "BdLimpar"), Qt::LeftButton);
    EXPECT_EQ(get<controls::DBGrid>(s, "DBGridEstatisticas")->rowCountShown(), 256);
    EXPECT_LT(period * 5, dm->TbEstatistica03.memoryUsage());
    EXPECT_EQ(dm->TbEstatistica03.recordCount(), 405);
}

TEST_F(StatisticsTest, TheClientListSearchesTheClientsAsTypedWithoutReadingThemAll)
{
    statistics::StatisticsScreen *s = openOther(true);
    ASSERT_TRUE(s);
    EXPECT_FALSE(dm->TbCadCliente.rowsRead());
    // Lower-case letters find the upper-case name; leaving the list filters the grid.
    chooseAndLeave(s, "TxtLocEmpresaEstatisticasCliente", "d'a");
    EXPECT_EQ(get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente")->currentText(),
              "D'AVILA LTDA");
    EXPECT_EQ(column(s, "Codigo"), "333333");
    EXPECT_EQ(dm->TbCadCliente.recordCount(), 1); // the chosen client alone is held

    // A client stored elsewhere after the screen opened is found by the next search.
    home.exec("INSERT INTO Tbl_Clientes (Razao_Social) VALUES ('GAMA IMPORTADORA')");
    home.exec("INSERT INTO tbl_Estatisticas03 (Data, Codigo, Empresa, Usuario) VALUES "
              "('2026-12-02 00:00:00', '444444', 'GAMA IMPORTADORA', 'JOAO')");
    chooseAndLeave(s, "TxtLocEmpresaEstatisticasCliente", "GA");
    EXPECT_EQ(get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente")->currentText(),
              "GAMA IMPORTADORA");
    EXPECT_EQ(column(s, "Codigo"), "444444");
}

TEST_F(StatisticsTest, ConsultedFilterAndDocumentNumberSearch)
{
    statistics::StatisticsScreen *s = openOther(false);
    ASSERT_TRUE(s);
    chooseAndLeave(s, "TxtLocEmpresaEstatisticasCliente", "D");
    EXPECT_EQ(column(s, "Numero"), "123.456.789-09|123.456.789-09");

    clickMode(s, "RadioButton4");
    auto *codigo = get<QLineEdit>(s, "TxtCodigo");
    struct Step
    {
        const char *typed;
        const char *numbers; // Numero of the rows shown
        bool message;
    };
    const Step steps[] = {
        // The exact number: its rows, no message.
        {"12.345.678/0001-95", "12.345.678/0001-95|12.345.678/0001-95", false},
        // Another exact number right after: found among all rows, not only the filtered ones.
        {"123.999.000-11", "123.999.000-11", false},
        // A beginning: the rows of the first number that begins so, and the message.
        {"123.", "123.456.789-09|123.456.789-09", true},
        // Nothing begins so: no rows, and the message.
        {"999", "", true},
    };
    for (const Step &st : steps) {
        fake.messages.clear();
        codigo->setFocus(Qt::MouseFocusReason);
        codigo->clear();
        QTest::keyClicks(codigo, st.typed);
        QTest::keyClick(codigo, Qt::Key_Return); // Enter moves on, which leaves the edit
        EXPECT_EQ(column(s, "Numero"), st.numbers) << st.typed;
        if (st.message) {
            EXPECT_EQ(texts(), QStringList{kInexistente}) << st.typed;
            EXPECT_EQ(codigo->text(), "") << st.typed;
            EXPECT_EQ(focused(s), "TxtCodigo") << st.typed;
        } else {
            EXPECT_TRUE(fake.messages.empty()) << st.typed;
            EXPECT_EQ(codigo->text(), st.typed);
            EXPECT_NE(focused(s), "TxtCodigo") << st.typed;
        }
    }
    // Leaving the emptied edit asks nothing again.
    fake.messages.clear();
    QTest::keyClick(codigo, Qt::Key_Tab);
    EXPECT_TRUE(fake.messages.empty());

    QTest::mouseClick(get<QPushButton>(s, "BdLimpar"), Qt::LeftButton);
    EXPECT_EQ(column(s, "Consultado"),
              "BETA S/A|D'AVILA LTDA|D'AVILA LTDA|ALFA COMERCIO LTDA|BETA S/A");
}

TEST_F(StatisticsTest, AnAlphanumericCnpjTypedInSmallLettersFindsItsRows)
{
    home.exec("INSERT INTO tbl_Estatisticas02 (Data, Hora, Usuario, Empresa, Consultado, Doc, "
              "Numero) VALUES ('2026-12-20 00:00:00', '1899-12-30 09:00:00', 'MARIA', "
              "'ALFA COMERCIO LTDA', 'ALFA DIGITAL LTDA', 'CGC', '12.ABC.345/01DE-35')");
    statistics::StatisticsScreen *s = openOther(false);
    ASSERT_TRUE(s);
    clickMode(s, "RadioButton4");
    auto *codigo = get<QLineEdit>(s, "TxtCodigo");
    codigo->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(codigo, "12.abc.345/01de-35");
    EXPECT_EQ(codigo->text(), "12.ABC.345/01DE-35");
    QTest::keyClick(codigo, Qt::Key_Return);
    EXPECT_TRUE(fake.messages.empty()) << texts().join(" / ").toStdString();
    EXPECT_EQ(column(s, "Consultado"), "ALFA DIGITAL LTDA");
}

TEST_F(StatisticsTest, AFilterOutlivesTheScreenUntilLimpar)
{
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    clickMode(s, "RadioButton1");
    chooseAndLeave(s, "TxtLocUsuEstatisticas", "J");
    QTest::keyClick(s, Qt::Key_Escape);
    settleEvents();
    ASSERT_FALSE(topLevel("FrmEstatisticas"));

    s = openByOperator();
    ASSERT_TRUE(s);
    EXPECT_EQ(column(s, "Usuario"), "JOAO|JOAO");
    EXPECT_FALSE(get<QRadioButton>(s, "RadioButton1")->isChecked());
    EXPECT_FALSE(get<QRadioButton>(s, "RadioButton2")->isChecked());
    QTest::mouseClick(get<QPushButton>(s, "BdLimpar"), Qt::LeftButton);
    EXPECT_EQ(column(s, "Usuario"), "MARIA|MARIA|JOAO|MARIA|JOAO|ADMIN");
    QTest::keyClick(s, Qt::Key_Escape);
    settleEvents();

    s = openByOperator();
    ASSERT_TRUE(s);
    EXPECT_EQ(column(s, "Qtd"), "3|1|2|5|4|7");
}

TEST_F(StatisticsTest, TheOperatorListWorksAgainAfterTheByClientScreen)
{
    statistics::StatisticsScreen *client = openOther(true);
    ASSERT_TRUE(client);
    auto *op = qobject_cast<TFrmEstatisticas *>(topLevel("FrmEstatisticas"));
    ASSERT_TRUE(op);
    QTest::keyClick(client, Qt::Key_Escape);
    settleEvents();
    ASSERT_FALSE(topLevel("FrmEstatisticasCliente"));
    EXPECT_FALSE(dm->TbUsu.active()); // closed by the by-client screen

    activate(op);
    EXPECT_TRUE(dm->TbUsu.active());
    clickMode(op, "RadioButton1");
    EXPECT_EQ(get<QComboBox>(op, "TxtLocUsuEstatisticas")->count(), 3);
    chooseAndLeave(op, "TxtLocUsuEstatisticas", "M");
    EXPECT_EQ(column(op, "Qtd"), "3|1|5");
}

TEST_F(StatisticsTest, ALongLogIsReadInBatchesAsTheGridIsScrolledDown)
{
    // 1,000 more closings of the consultation screen: the grid shows the first ones, and more
    // as the operator scrolls to the end; the log is not read whole for that.
    home.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
              "INSERT INTO tbl_Estatisticas (Data, Usuario, Qtd) "
              "SELECT '2026-12-02 00:00:00', 'JOAO', i FROM n");
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    auto *g = get<controls::DBGrid>(s, "DBGridEstatisticas");
    Table &log = dm->TbEstatistica;
    EXPECT_EQ(g->rowCountShown(), 256);
    EXPECT_TRUE(log.moreToRead());
    EXPECT_EQ(g->cellText(0, "Qtd"), "3");
    EXPECT_EQ(g->cellText(255, "Qtd"), "250");

    g->setFocus();
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
    settleEvents();
    const int shown = g->rowCountShown();
    EXPECT_GT(shown, 256);
    EXPECT_LT(shown, 1006);
    EXPECT_EQ(g->cellText(256, "Qtd"), "251");

    // Ctrl+End goes to the last row shown; the one chosen is deleted, the rest still unread.
    QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
    settleEvents();
    const int at = log.recNo();
    EXPECT_GE(at, 256);
    const std::string qtd = log.text("Qtd");
    fake.answers = {platform::Ok};
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tbl_Estatisticas"), "1005");
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tbl_Estatisticas WHERE Qtd = " + qtd +
                          " AND Usuario = 'JOAO' AND Data = '2026-12-02 00:00:00'"),
              "0");
    EXPECT_TRUE(log.moreToRead());

    // Limpar reads the log again from its start.
    QTest::mouseClick(get<QPushButton>(s, "BdLimpar"), Qt::LeftButton);
    EXPECT_EQ(g->rowCountShown(), 256);
    EXPECT_EQ(g->cellText(0, "Qtd"), "3");
}

TEST_F(StatisticsTest, CtrlDeleteAsksTheGridsConfirmation)
{
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    auto *g = get<controls::DBGrid>(s, "DBGridEstatisticas");
    g->setFocus();
    fake.answers = {platform::Cancel};
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].caption, "Confirm");
    EXPECT_EQ(fake.messages[0].text, "Delete record?");
    EXPECT_EQ(fake.messages[0].icon, Icon::Question);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tbl_Estatisticas"), "6");

    fake.answers = {platform::Ok};
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(home.scalar("SELECT group_concat(Qtd, '|') FROM tbl_Estatisticas"), "1|2|5|4|7");
    EXPECT_EQ(column(s, "Qtd"), "1|2|5|4|7");
}

TEST_F(StatisticsTest, ConsultationRecordsAreStoredWhateverFilterIsLeftOn)
{
    TFrmEstatisticas *s = openByOperator();
    ASSERT_TRUE(s);
    clickMode(s, "RadioButton1");
    chooseAndLeave(s, "TxtLocUsuEstatisticas", "J");
    QTest::keyClick(s, Qt::Key_Escape);
    settleEvents();

    // The logged operator (ADMIN) closes a consultation screen: its record passes no JOAO filter.
    consultation::GravarEstatisticaFechamento(4);
    EXPECT_EQ(home.scalar("SELECT Usuario || Qtd FROM tbl_Estatisticas WHERE ID = 7"), "ADMIN4");

    s = openByOperator();
    ASSERT_TRUE(s);
    EXPECT_EQ(column(s, "Qtd"), "2|4");
    QTest::mouseClick(get<QPushButton>(s, "BdLimpar"), Qt::LeftButton);
    EXPECT_EQ(column(s, "Qtd"), "3|1|2|5|4|7|4");
}

// What the operator sees of each screen in each mode: the grid keeps its place while the modes
// show and hide the filters, every shown column is wide enough for its title and its cells,
// the screen is wide enough for all of them, TxtCodigo for a CNPJ, and a list drops down as a
// short list just under itself, at least as wide as its names.
TEST_F(StatisticsTest, EveryModeShowsItsControlsAndTheGridUncut)
{
    home.exec("INSERT INTO tbl_Estatisticas03 (Data, Codigo, Empresa, Usuario) VALUES "
              "('2006-03-01 00:00:00', '444444', 'CRUZEIRO COMERCIO DE ALIMENTOS LTDA', "
              "'MARIA')");
    dm->TbEstatistica03.close();
    struct Screen
    {
        int which; // 0 by operator, 1 by client, 2 by consulted
        std::vector<const char *> modes;
    };
    for (const Screen &c :
         {Screen{0, {"RadioButton2", "RadioButton1"}},
          Screen{1, {"RadioButton1", "RadioButton2", "RadioButton3"}},
          Screen{2, {"RadioButton1", "RadioButton2", "RadioButton4", "RadioButton3"}}}) {
        SCOPED_TRACE(c.which);
        QWidget *s = c.which == 0 ? openByOperator() : openOther(c.which == 1);
        ASSERT_TRUE(s);
        auto *g = get<controls::DBGrid>(s, "DBGridEstatisticas");
        ASSERT_TRUE(g);
        if (c.which > 0) {
            // A click drops the list down (the first mode is chosen already: another first).
            clickMode(s, "RadioButton1");
            clickMode(s, "RadioButton3");
            auto *list = get<QComboBox>(s, "TxtLocEmpresaEstatisticasCliente");
            QWidget *popup = list->view()->window();
            ASSERT_TRUE(popup->isVisible());
            const QPoint under = list->mapToGlobal(QPoint(0, list->height()));
            EXPECT_LE(std::abs(popup->y() - under.y()), 4) << "not dropped under the list";
            EXPECT_LE(popup->height(), 16 * list->view()->sizeHintForRow(0));
            EXPECT_GE(popup->width(), list->view()->sizeHintForColumn(0));
        }
        const QPoint gridAt = g->mapTo(s, QPoint(0, 0));
        for (const char *mode : c.modes) {
            SCOPED_TRACE(mode);
            clickMode(s, mode);
            QCoreApplication::processEvents();
            EXPECT_EQ(g->mapTo(s, QPoint(0, 0)), gridAt);
            for (auto *w : s->findChildren<QWidget *>()) {
                if (!w->isVisibleTo(s) || w->objectName().startsWith("qt_") ||
                    !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                      qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w)))
                    continue;
                EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().data();
                EXPECT_TRUE(s->rect().contains(QRect(w->mapTo(s, QPoint(0, 0)), w->size())))
                    << w->objectName().toStdString();
            }
        }
        if (auto *codigo = s->findChild<QLineEdit *>("TxtCodigo")) {
            EXPECT_GE(codigo->width(),
                      codigo->fontMetrics().horizontalAdvance("12.345.678/0001-95") + 8);
        }

        const QFontMetrics fm = g->fontMetrics();
        int shown = 0;
        for (int col = 0; col < g->model()->columnCount(); ++col) {
            if (g->isColumnHidden(col))
                continue;
            const QString title = g->model()->headerData(col, Qt::Horizontal).toString();
            SCOPED_TRACE(title.toStdString());
            shown += g->columnWidth(col);
            EXPECT_GE(g->columnWidth(col), g->horizontalHeader()->sectionSizeHint(col));
            for (int r = 0; r < g->model()->rowCount(); ++r)
                EXPECT_GE(g->columnWidth(col),
                          fm.horizontalAdvance(g->model()->index(r, col).data().toString()) + 6);
        }
        EXPECT_LE(shown, g->viewport()->width());
        s->close();
        if (c.which > 0)
            topLevel("FrmEstatisticas")->close();
        settleEvents();
    }
}
