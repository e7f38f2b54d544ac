// The access-statistics layout shared by the three statistics screens: a "Tipo de Pesquisa"
// frame of mode buttons, the filter controls, Filtrar and Limpar, and a grid over the screen's
// statistics table object. What differs between the screens (mode buttons, filter controls,
// grid columns, table objects, how modes show their controls) is one row of a table of layouts.
#pragma once

#include "controls/Lists.h"
#include "data/UntModuloDados.h"
#include "shell/Screen.h"
#include "statistics/StatisticsChart.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <vector>

class QPushButton;

namespace caldrin {
struct DateTime;
} // namespace caldrin

namespace caldrin::controls {
class DataSource;
class MaskEdit;
class DBGrid;
} // namespace caldrin::controls

namespace caldrin::statistics {

/// The filter a mode button offers; the button's object name is the same on every screen.
enum class Mode { Client, Operator, Period, Number };

struct ModeButton
{
    const char *name;
    const char *caption;
    Mode mode;
};

struct GridColumn
{
    const char *column;
    const char *title;
    bool centred = false;
    const char *sample = nullptr; // a typical widest value, so the column opens wide enough
};

/// One screen's configuration.
struct StatisticsLayout
{
    const char *screen;
    const char *caption;
    Table TModuloDados::*statistics; // the table object the grid lists and the filters narrow
    const char *dataSource;
    const char *operatorList;
    const char *clientList; // nullptr: no client list
    const char *clientLabel;
    const char *clientColumn; // the column the client filter compares
    bool numberSearch;        // TxtCodigo
    bool modesShowAndHide;    // otherwise every control is visible and modes enable them
    std::vector<ModeButton> modes;
    int startMode; // index into modes selected on activation; -1: none
    const char *groupCaption;
    std::vector<GridColumn> columns;
    std::vector<const char *> hidden;          // listed columns the grid keeps out of sight
    std::vector<Table TModuloDados::*> tables; // opened on activation, closed on close
    bool clearReopens; // Limpar re-reads by closing and opening, otherwise by refresh
    // The chart and the export.
    const char *chartKey;      // the column whose largest groups the chart shows
    const char *chartKeyTitle; // that chart's title
    const char *countColumn;   // consultations a row stands for; nullptr: one per row
    const char *fileLabel;     // the screen in the names of exported files
};

extern const StatisticsLayout byOperator;
extern const StatisticsLayout byClient;
extern const StatisticsLayout byConsulted;

/// A list that drops down as a short list under itself, at least as wide as itself: the
/// style's own popup grows to the screen's height with every client, covering the screen
/// it has just been opened over.
class ShortDropList : public controls::DBLookupComboBox
{
public:
    explicit ShortDropList(QWidget *parent = nullptr);
    void showPopup() override;
};

class StatisticsScreen : public shell::Screen
{
    Q_OBJECT
public:
    explicit StatisticsScreen(const StatisticsLayout &layout, QWidget *parent = nullptr);

    const StatisticsLayout &layoutRow() const { return m_layout; }
    Table &statistics() const;

    // Mode buttons (the same object names carry the same mode on every screen).
    void RadioButton1Click(); // "Por Usuário"
    void RadioButton2Click(); // "Por Período"
    void RadioButton3Click(); // "Por Empresa" / "Por Consultado"
    void RadioButton4Click(); // "Por Nº Documento"

    void operatorListExit(); // TxtLocUsuEstatisticasExit / TxtLocUsuEstatisticasClienteExit
    void TxtLocEmpresaEstatisticasClienteExit();
    void TxtCodigoExit();
    void BdcFiltrarClick();
    void BdLimparClick();
    /// Opens (or brings up) the chart of the rows the grid shows.
    StatisticsChart *BdGraficoClick();
    /// Writes the rows the grid shows to a CSV file under Relatorios/, then offers the chart.
    void BdExportarClick();
    StatisticsChart *chart() const { return m_chart; }

    controls::DBGrid *grid() const { return m_grid; }

protected:
    void FormActivate() override;
    void FormClose() override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    bool FormKeyPress(QKeyEvent *e) override;

    /// Where a screen adds controls below the grid.
    QWidget *bottomArea() const { return m_bottom; }

private:
    // How the mode being selected was chosen: a click drops its list open; the arrows moving
    // through the mode buttons only enable it (the focus stays on the buttons); activation
    // and Space give the list the focus, closed.
    enum class Choice { Other, Click, Arrows };
    void selectMode(Mode mode);
    void chooseBy(Choice choice);
    void selectStartMode();
    void applyEquality(const char *column, const QString &text);
    QRadioButton *modeButton(Mode mode) const;
    void dateExit(controls::MaskEdit *edit, const char *field);
    bool acceptDate(controls::MaskEdit *edit, const char *field, DateTime &date);
    void sizeColumns();
    int gridWidth() const;

    const StatisticsLayout &m_layout;
    bool m_closing = false;
    Choice m_choice = Choice::Other;
    bool m_startPending = false; // the start mode waits for the screen to become active

    controls::DataSource *m_dsStatistics = nullptr;
    controls::DataSource *m_dsUsu = nullptr;
    controls::DataSource *m_dsClientes = nullptr;

    std::vector<QRadioButton *> m_modeButtons;
    QLabel *m_lblUsuario = nullptr, *m_lblCliente = nullptr;
    QLabel *m_lblDataIni = nullptr, *m_lblDataFim = nullptr, *m_lblCodigo = nullptr;
    ShortDropList *m_operatorList = nullptr;
    ShortDropList *m_clientList = nullptr;
    controls::MaskEdit *m_datIni = nullptr, *m_datFim = nullptr;
    controls::MaskEdit *m_codigo = nullptr;
    QPushButton *m_filtrar = nullptr, *m_limpar = nullptr;
    QPushButton *m_grafico = nullptr, *m_exportar = nullptr;
    QPointer<StatisticsChart> m_chart;
    QGroupBox *m_gridGroup = nullptr;
    controls::DBGrid *m_grid = nullptr;
    QWidget *m_bottom = nullptr;
};

} // namespace caldrin::statistics
