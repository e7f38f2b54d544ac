#include "statistics/StatisticsScreen.h"

#include "controls/DBGrid.h"
#include "controls/Edits.h"
#include "data/Filter.h"
#include "platform/Platform.h"
#include "statistics/StatisticsChart.h"
#include "storage/PrivateFiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace caldrin::statistics {

namespace {

// Used by both date edits. The positions are fixed, day at 0, month at 3 and year at 6, and
// dateExit() reads the year from there.
const char *const dateMask = "!99/99/00;1;_";

// Typical widest values of the grid columns and of TxtCodigo.
const char *const sampleDate = "00/00/00";
const char *const sampleTime = "00:00:00";
const char *const sampleLogin = "ADMINISTRADORES";
const char *const sampleName = "CRUZEIRO COMÉRCIO DE ALIMENTOS LTDA ME";
const char *const sampleNumber = "MM.MMM.MMM/MMMM-00"; // a CNPJ of capitals, the widest

const char *const msgDatas = "Informe as Datas Inicial e Final do Período...";
const char *const msgDataFinalMenor = "A Data Final tem que ser maior que a Data Inicial";
const char *const msgCodigoInexistente = "Código Inexistente!!!";

/// Our own message for a date edit whose text is not a calendar date (31/02/26, 99/99/99).
QString invalidDateText(const char *field, const QString &typed)
{
    return QString::fromUtf8("A %1 \"%2\" não é uma data válida.\rInforme dia, mês e ano "
                             "(dd/mm/aa).")
        .arg(QString::fromUtf8(field), typed);
}

// Tells a date that has been started from an untouched edit; an empty text counts as not started.
bool beginsWithDigit(const QString &text)
{
    return !text.isEmpty() && text.at(0).isDigit();
}

/// Centres a grid column's cells.
class CentredDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first because it fills the option from the model and could overwrite
        // an alignment set earlier.
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
    }
};

} // namespace

// Hidden columns stay in the grid's column list so that they are part of the grid, not shown.
const StatisticsLayout byOperator{
    "FrmEstatisticas",
    "CALDRIN - Estatísticas de Acesso por Usuário",
    &TModuloDados::TbEstatistica,
    "DsEstatistica",
    "TxtLocUsuEstatisticas",
    nullptr,
    nullptr,
    nullptr,
    false,
    true,
    {{"RadioButton2", "Por Período", Mode::Period},
     {"RadioButton1", "Por Usuário", Mode::Operator}},
    -1,
    "Qtde de Consultas por Usuário",
    {{"ID", "ID"},
     {"Data", "Data", false, sampleDate},
     {"Usuario", "Usuário", false, sampleLogin},
     {"Qtd", "Qtd.", true}},
    {"ID"},
    {&TModuloDados::TbUsu, &TModuloDados::TbEstatistica},
    true,
    "Usuario",
    "Consultas por usuário (10 maiores)",
    "Qtd",
    "Estatisticas-por-Usuario",
};

// This layout has a client list, so its tables must include TbCadCliente, from which that list is
// filled: FormActivate() opens the tables named here and no others. The columns "Usuario" and
// "Data" must be present too, since the operator and period filters use those names directly.
// Start mode 0 is the first button, "Por Empresa".
const StatisticsLayout byClient{
    "FrmEstatisticasCliente",
    "CALDRIN - Estatísticas de Acesso por Cliente",
    &TModuloDados::TbEstatistica03,
    "DsEstatistica03",
    "TxtLocUsuEstatisticasCliente",
    "TxtLocEmpresaEstatisticasCliente",
    "Empresa",
    "Empresa",
    false,
    false,
    {{"RadioButton3", "Por Empresa", Mode::Client},
     {"RadioButton1", "Por Usuário", Mode::Operator},
     {"RadioButton2", "Por Período", Mode::Period}},
    0,
    "Qtde de Consultas por Cliente",
    {{"ID", "ID"},
     {"Codigo", "Codigo"},
     {"Empresa", "Empresa Que Solicitou a Consulta", false, sampleName},
     {"Data", "Data Cons.", false, sampleDate},
     {"H_In", "Hora Início", false, sampleTime},
     {"H_Fim", "Hora Final", false, sampleTime},
     {"Duracao", "Duração", false, sampleTime},
     {"Usuario", "Usuário", false, sampleLogin}},
    {"ID", "Codigo"},
    {&TModuloDados::TbUsu, &TModuloDados::TbEstatistica03, &TModuloDados::TbCadCliente},
    false,
    "Empresa",
    "Consultas por cliente (10 maiores)",
    nullptr,
    "Estatisticas-por-Cliente",
};

// The layout with the document number search. Its Number button and its numberSearch flag belong
// together: the button leads to an edit that the constructor creates when the flag is set, and the
// search itself needs the column "Numero".
const StatisticsLayout byConsulted{
    "FrmEstatisticasAcessi",
    "CALDRIN - Estatísticas de Acesso por Consultado",
    &TModuloDados::TbEstatistica02,
    "DsEstatistica02",
    "TxtLocUsuEstatisticasCliente",
    "TxtLocEmpresaEstatisticasCliente",
    "Consultado",
    "Consultado",
    true,
    false,
    {{"RadioButton3", "Por Consultado", Mode::Client},
     {"RadioButton1", "Por Usuário", Mode::Operator},
     {"RadioButton2", "Por Período", Mode::Period},
     {"RadioButton4", "Por Nº Documento", Mode::Number}},
    0,
    "Qtde de Consultas por Cliente",
    {{"ID", "ID"},
     {"Empresa", "Empresa"},
     {"Consultado", "Pessoa Consultada", false, sampleName},
     {"Data", "Data Cons.", false, sampleDate},
     {"Hora", "Hora Cons.", false, sampleTime},
     {"Doc", "Tipo Doc."},
     {"Numero", "Número Doc.", false, sampleNumber},
     {"Usuario", "Usuário que Consultou", false, sampleLogin}},
    {"ID", "Empresa"},
    {&TModuloDados::TbUsu, &TModuloDados::TbEstatistica02, &TModuloDados::TbCadCliente},
    false,
    "Consultado",
    "Consultas por consultado (10 maiores)",
    nullptr,
    "Estatisticas-por-Consultado",
};

// A lookup list whose popup shows at most 12 rows and scrolls for the rest.
ShortDropList::ShortDropList(QWidget *parent) : controls::DBLookupComboBox(parent)
{
    // Some styles show the popup like a menu and then ignore the limit of visible rows; this
    // property makes them use a plain list.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setMaxVisibleItems(12);
}

// The base call has to come first: the popup gets its size there, and the width is corrected
// afterwards.
void ShortDropList::showPopup()
{
    controls::DBLookupComboBox::showPopup();
    // Dropped down on activation, before the layout has widened the list, the popup would keep
    // the narrower width and cut the longer names.
    QWidget *popup = view()->window();
    // With the view inside the screen's own window there is no separate popup, and the resize
    // below would change the screen itself.
    if (popup == window())
        return;
    // The longest name plus room for the scroll bar and the frames, but no less than the closed
    // list. With a list 220 wide, a name of 300, a scroll bar of 16 and a frame of 1, that is 300
    // + 16 + 4 = 320.
    const int wanted = std::max(width(), view()->sizeHintForColumn(0) +
                                             style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                             4 * view()->frameWidth());
    if (popup->width() < wanted)
        popup->resize(wanted, popup->height());
}

StatisticsScreen::StatisticsScreen(const StatisticsLayout &layout, QWidget *parent)
    : shell::Screen(parent), m_layout(layout)
{
    setObjectName(layout.screen);
    setWindowTitle(QString::fromUtf8(layout.caption));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setEscCloses(true);
    setCentered(true);

    TModuloDados &dm = *ModuloDados();
    m_dsStatistics = new controls::DataSource(&(dm.*layout.statistics), this);
    m_dsStatistics->setObjectName(layout.dataSource);
    m_dsUsu = new controls::DataSource(&dm.TbUsu, this);
    m_dsUsu->setObjectName("DsUsu");
    if (layout.clientList) {
        m_dsClientes = new controls::DataSource(&dm.TbCadCliente, this);
        m_dsClientes->setObjectName("DsCadCliente");
    }

    auto *top = new QVBoxLayout(this);

    auto *modes = new QGroupBox(QStringLiteral("Tipo de Pesquisa"), this);
    modes->setObjectName("GrpTipoPesquisa");
    auto *modeRow = new QHBoxLayout(modes);
    for (const ModeButton &b : layout.modes) {
        auto *rb = new QRadioButton(QString::fromUtf8(b.caption), modes);
        rb->setObjectName(b.name);
        modeRow->addWidget(rb);
        m_modeButtons.push_back(rb);
        const Mode mode = b.mode;
        // Checking from code runs the selection too, as the activation relies on.
        on(rb, &QRadioButton::toggled, [this, mode](bool on) {
            if (!on)
                return;
            switch (mode) {
            case Mode::Operator:
                RadioButton1Click();
                break;
            case Mode::Period:
                RadioButton2Click();
                break;
            case Mode::Client:
                RadioButton3Click();
                break;
            case Mode::Number:
                RadioButton4Click();
                break;
            }
        });
    }
    modeRow->addStretch();
    top->addWidget(modes);

    auto *filterPanel = new QWidget(this);
    filterPanel->setObjectName("PnFiltros");
    auto *filters = new QGridLayout(filterPanel);
    filters->setContentsMargins(0, 0, 0, 0);
    int col = 0;
    const auto addField = [&](QLabel *label, QWidget *control) {
        label->setBuddy(control);
        filters->addWidget(label, 0, col);
        filters->addWidget(control, 1, col);
        ++col;
    };

    if (layout.clientList) {
        m_lblCliente = new QLabel(QString::fromUtf8(layout.clientLabel), this);
        m_lblCliente->setObjectName("LblEmpresa");
        m_clientList = new ShortDropList(this);
        m_clientList->setObjectName(layout.clientList);
        // Every client of the desk: the names that begin with what is typed, asked as typed.
        m_clientList->setSearchLimit(50);
        m_clientList->setListSource(m_dsClientes);
        m_clientList->setListField("Razao_Social");
        m_clientList->setKeyField("Razao_Social");
        // Narrow enough for the whole filter row on a 1024-pixel screen; the list drops down
        // as wide as its longest name.
        m_clientList->setMinimumWidth(160);
        on(m_clientList, &controls::DBLookupComboBox::left,
           [this] { TxtLocEmpresaEstatisticasClienteExit(); });
        addField(m_lblCliente, m_clientList);
    }

    m_lblUsuario = new QLabel(QString::fromUtf8("Usuário"), this);
    m_lblUsuario->setObjectName("LblUsuario");
    m_operatorList = new ShortDropList(this);
    m_operatorList->setObjectName(layout.operatorList);
    m_operatorList->setListSource(m_dsUsu);
    m_operatorList->setListField("Login");
    m_operatorList->setKeyField("Login");
    m_operatorList->setMinimumWidth(110);
    on(m_operatorList, &controls::DBLookupComboBox::left, [this] { operatorListExit(); });
    addField(m_lblUsuario, m_operatorList);

    const auto dateEdit = [this](const char *name) {
        auto *e = new controls::MaskEdit(this);
        e->setObjectName(name);
        e->setMaxLength(8);
        e->setEditMask(QString::fromLatin1(dateMask));
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 12);
        return e;
    };
    m_lblDataIni = new QLabel(QStringLiteral("Data Inicial"), this);
    m_lblDataIni->setObjectName("LblDataInicial");
    m_datIni = dateEdit("MaskDatIni");
    addField(m_lblDataIni, m_datIni);
    m_lblDataFim = new QLabel(QStringLiteral("Data Final"), this);
    m_lblDataFim->setObjectName("LblDataFinal");
    m_datFim = dateEdit("MaskDatFim");
    addField(m_lblDataFim, m_datFim);
    on(m_datIni, &controls::MaskEdit::left, [this] { dateExit(m_datIni, "Data Inicial"); });
    on(m_datFim, &controls::MaskEdit::left, [this] { dateExit(m_datFim, "Data Final"); });

    if (layout.numberSearch) {
        m_lblCodigo = new QLabel(QString::fromUtf8("Nº Doc."), this);
        m_lblCodigo->setObjectName("LblCodigo");
        m_codigo = new controls::MaskEdit(this);
        m_codigo->setObjectName("TxtCodigo");
        // Numbers are stored with capitals (alphanumeric CNPJ): typed letters match them.
        m_codigo->setCharCase(controls::CharCase::Upper);
        m_codigo->setMaxLength(25);
        m_codigo->setMinimumWidth(
            m_codigo->fontMetrics().horizontalAdvance(QString::fromLatin1(sampleNumber)) + 16);
        on(m_codigo, &controls::MaskEdit::left, [this] { TxtCodigoExit(); });
        addField(m_lblCodigo, m_codigo);
    }

    m_filtrar = new QPushButton(QStringLiteral("&Filtrar"), this);
    m_filtrar->setObjectName("BdcFiltrar");
    m_limpar = new QPushButton(QStringLiteral("&Limpar"), this);
    m_limpar->setObjectName("BdLimpar");
    filters->addWidget(m_filtrar, 1, col++);
    // Limpar keeps its place at the right while the modes show and hide the others.
    filters->setColumnStretch(col++, 1);
    filters->addWidget(m_limpar, 1, col++);
    m_grafico = new QPushButton(QStringLiteral("&Gráfico"), this);
    m_grafico->setObjectName("BdGrafico");
    m_exportar = new QPushButton(QStringLiteral("&Exportar"), this);
    m_exportar->setObjectName("BdExportar");
    filters->addWidget(m_grafico, 1, col++);
    filters->addWidget(m_exportar, 1, col++);
    // Spare height goes to the label row: the edits and buttons keep to the bottom line.
    filters->setRowStretch(0, 1);
    top->addWidget(filterPanel);

    m_gridGroup = new QGroupBox(QString::fromUtf8(layout.groupCaption), this);
    m_gridGroup->setObjectName("GrpConsultas");
    auto *gridBox = new QVBoxLayout(m_gridGroup);
    m_grid = new controls::DBGrid(m_gridGroup);
    m_grid->setObjectName("DBGridEstatisticas");
    QStringList names, titles;
    for (const GridColumn &c : layout.columns) {
        names << QString::fromLatin1(c.column);
        titles << QString::fromUtf8(c.title);
    }
    m_grid->setColumns(names, titles);
    for (int i = 0; i < static_cast<int>(layout.columns.size()); ++i)
        if (layout.columns[i].centred)
            m_grid->setItemDelegateForColumn(i, new CentredDelegate(m_grid));
    for (const char *h : layout.hidden)
        m_grid->setColumnHidden(QString::fromLatin1(h), true);
    sizeColumns();
    // Re-reading the rows resets the grid's model, and with it the column widths.
    on(m_grid->model(), &QAbstractItemModel::modelReset, [this] { sizeColumns(); });
    m_grid->setDataSource(m_dsStatistics);
    gridBox->addWidget(m_grid);
    top->addWidget(m_gridGroup, 1);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName("PnBotoes");
    top->addWidget(m_bottom);

    // Tab order: modes, filters in their row, Filtrar, Limpar, grid.
    QWidget *prev = nullptr;
    const auto chain = [&prev, this](QWidget *w) {
        if (!w)
            return;
        if (prev)
            setTabOrder(prev, w);
        prev = w;
    };
    for (QRadioButton *rb : m_modeButtons)
        chain(rb);
    chain(m_clientList);
    chain(m_operatorList);
    chain(m_datIni);
    chain(m_datFim);
    chain(m_codigo);
    chain(m_filtrar);
    chain(m_limpar);
    chain(m_grafico);
    chain(m_exportar);
    chain(m_grid);

    setEnterMovesFocus({m_operatorList, m_datIni, m_datFim});
    addEnterMovesFocus(m_clientList);
    addEnterMovesFocus(m_codigo);
    if (layout.modesShowAndHide)
        for (QRadioButton *rb : m_modeButtons)
            addEnterMovesFocus(rb);

    on(m_filtrar, &QPushButton::clicked, [this] { BdcFiltrarClick(); });
    on(m_limpar, &QPushButton::clicked, [this] { BdLimparClick(); });
    on(m_grafico, &QPushButton::clicked, [this] { BdGraficoClick(); });
    on(m_exportar, &QPushButton::clicked, [this] { BdExportarClick(); });

    // The panel keeps the height it has with every control shown: the grid does not move when
    // a mode shows or hides them.
    filterPanel->setMinimumHeight(filterPanel->sizeHint().height());

    // Before any mode: the by-operator screen hides every filter control, the others show all
    // of them disabled.
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_lblUsuario, m_operatorList, m_lblDataIni, m_datIni,
                                          m_lblDataFim, m_datFim, m_filtrar}) {
        if (layout.modesShowAndHide)
            w->hide();
        else if (!qobject_cast<QLabel *>(w))
            w->setEnabled(false);
    }
    if (m_clientList)
        m_clientList->setEnabled(false);
    if (m_codigo)
        m_codigo->setEnabled(false);

    // Wide enough for every filter control and for the grid's columns at their widths.
    resize(std::max({760, minimumSizeHint().width(), gridWidth()}), 520);
}

// Gives a column the wider of its title and its sample text plus 16 pixels: a title of 40 and a
// sample of 90 give 106. Columns without a sample follow the title alone. Must run again after
// each model reset.
void StatisticsScreen::sizeColumns()
{
    const QFontMetrics fm = m_grid->fontMetrics();
    QHeaderView *header = m_grid->horizontalHeader();
    for (int i = 0; i < static_cast<int>(m_layout.columns.size()); ++i) {
        const GridColumn &c = m_layout.columns[i];
        int w = header->sectionSizeHint(i);
        if (c.sample)
            w = std::max(w, fm.horizontalAdvance(QString::fromUtf8(c.sample)) + 16);
        m_grid->setColumnWidth(i, w);
    }
}

// Adds up the visible columns as sizeColumns() has set them, so it has to be called after that.
// The constructor uses the result to open the screen wide enough.
int StatisticsScreen::gridWidth() const
{
    int w = 0;
    for (int i = 0; i < static_cast<int>(m_layout.columns.size()); ++i)
        if (!m_grid->isColumnHidden(i))
            w += m_grid->columnWidth(i);
    // Row indicator, scroll bar, the grid's and its group's frames and the screen's margins.
    const QFontMetrics fm = m_grid->fontMetrics();
    w += fm.horizontalAdvance(QStringLiteral("000")) + 12;
    w += m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * m_grid->frameWidth();
    return w + 60;
}

// The table belongs to the data module, not to the screen: a filter set through this reference is
// the one the grid, the chart and the export see.
Table &StatisticsScreen::statistics() const
{
    return ModuloDados()->*m_layout.statistics;
}

void StatisticsScreen::FormActivate()
{
    // Runs again whenever the screen becomes active after another screen, which may have
    // closed TbUsu or TbCadCliente on its own close.
    TModuloDados &dm = *ModuloDados();
    for (Table TModuloDados::*t : m_layout.tables)
        (dm.*t).open();
    // A negative start mode means that no button is checked in advance and the operator chooses
    // one.
    if (m_layout.startMode < 0)
        return;
    // A list dropped down before the window system has made this screen the active window
    // keeps the activation away from it, and the keys go on to the screen underneath once the
    // list closes: drop it down when the activation arrives.
    if (isActiveWindow()) {
        // The window is already active, so no activation event would come to do this later.
        selectStartMode();
    } else {
        // Set before the activation is requested, so that event() finds it even if the event
        // arrives during the call.
        m_startPending = true;
        activateWindow();
    }
}

// Checking the button runs the mode through its toggled link. If it is checked already, nothing is
// emitted and the controls stay as they are; if another mode was chosen, the screen goes back to
// the start mode. The index must lie within the layout's modes.
void StatisticsScreen::selectStartMode()
{
    m_modeButtons[static_cast<std::size_t>(m_layout.startMode)]->setChecked(true);
}

// Finishes a start that FormActivate() had to put off until the window became active.
bool StatisticsScreen::event(QEvent *e)
{
    const bool done = shell::Screen::event(e);
    if (e->type() == QEvent::WindowActivate && m_startPending && !m_closing) {
        // Cleared before the mode is selected, because dropping down a list can bring further
        // window events back into this method.
        m_startPending = false;
        selectStartMode();
    }
    return done;
}

// One chart window per screen: a second click brings the existing one to the front. After it has
// been closed, m_chart is null and a new one is made.
StatisticsChart *StatisticsScreen::BdGraficoClick()
{
    if (!m_chart)
        m_chart = new StatisticsChart(statistics(), m_layout, this);
    m_chart->show();
    m_chart->raise();
    m_chart->activateWindow();
    return m_chart;
}

void StatisticsScreen::BdExportarClick()
{
    Table &t = statistics();
    if (!t.active()) {
        platform::msg(QString::fromUtf8("Nenhum registro no período."),
                      platform::Icon::Information);
        return;
    }
    // The chart drawn now, also when its window is not open, names the period of the files;
    // its count (the engine's, when it answers the filter) says whether there is anything.
    QPointer<StatisticsChart> chart =
        m_chart ? m_chart.data() : new StatisticsChart(t, m_layout, this);
    const bool ownChart = chart != m_chart;
    if (m_chart)
        m_chart->redraw();
    const Summary &summary = chart->summary();
    if (summary.rows == 0) {
        if (ownChart)
            chart->deleteLater();
        platform::msg(QString::fromUtf8("Nenhum registro no período."),
                      platform::Icon::Information);
        return;
    }
    const QString folder = reportsFolder();
    const QString base = QDir(folder).filePath(exportBaseName(m_layout, summary.period));
    const QString csvPath = base + QStringLiteral(".csv");
    // Written under a temporary name and renamed when complete: no half file under the name.
    QSaveFile file(csvPath);
    qint64 rows = -1;
    bool written = !folder.isEmpty() && file.open(QIODevice::WriteOnly) &&
                   (rows = writeCsv(t, m_layout, file)) >= 0 && file.commit();
    // Every client and operator named in it: private to the desk's operators.
    if (written) {
        try {
            makeFilePrivate(std::filesystem::path(csvPath.toStdU16String()));
        } catch (const std::filesystem::filesystem_error &) {
            QFile::remove(csvPath);
            written = false;
        }
    }
    if (!written) {
        file.cancelWriting();
        platform::msg(QStringLiteral("Não foi possível gravar o arquivo %1.\r%2")
                          .arg(QDir::toNativeSeparators(csvPath), file.errorString()),
                      platform::Icon::Warning);
    } else if (platform::msg(QStringLiteral("%1 registros exportados para:\r%2\r\rGravar também "
                                            "o gráfico em PNG?")
                                 .arg(rows)
                                 .arg(QDir::toNativeSeparators(csvPath)),
                             platform::Icon::Question,
                             platform::Yes | platform::No) == platform::Yes) {
        const QString pngPath = base + QStringLiteral("-grafico.png");
        if (chart && chart->savePng(pngPath))
            platform::msg(
                QStringLiteral("Gráfico gravado em:\r%1").arg(QDir::toNativeSeparators(pngPath)),
                platform::Icon::Information);
        else
            platform::msg(QStringLiteral("Não foi possível gravar o gráfico em %1.")
                              .arg(QDir::toNativeSeparators(pngPath)),
                          platform::Icon::Warning);
    }
    if (ownChart && chart)
        chart->deleteLater();
}

void StatisticsScreen::FormClose()
{
    // Must come first: closing the chart and the tables can move the focus, and the exit handlers
    // would then set filters on tables that are being closed.
    m_closing = true;
    // The chart reads the statistics table, so its window is closed before the tables are.
    if (m_chart)
        m_chart->close();
    TModuloDados &dm = *ModuloDados();
    for (Table TModuloDados::*t : m_layout.tables)
        (dm.*t).close();
}

// Returns null when the layout has no button for the mode, such as Number on the client screen.
QRadioButton *StatisticsScreen::modeButton(Mode mode) const
{
    for (std::size_t i = 0; i < m_layout.modes.size(); ++i)
        if (m_layout.modes[i].mode == mode)
            return m_modeButtons[i];
    return nullptr;
}

void StatisticsScreen::selectMode(Mode mode)
{
    const bool period = mode == Mode::Period;
    const bool byOperator = mode == Mode::Operator;
    if (m_layout.modesShowAndHide) {
        m_lblUsuario->setVisible(byOperator);
        m_operatorList->setVisible(byOperator);
        for (QWidget *w : std::initializer_list<QWidget *>{m_lblDataIni, m_datIni, m_lblDataFim,
                                                           m_datFim, m_filtrar})
            w->setVisible(period);
        return;
    }
    const Choice choice = std::exchange(m_choice, Choice::Other);
    // Focus first, so that no control loses the focus by being disabled.
    QWidget *focus = nullptr;
    switch (mode) {
    case Mode::Client:
        focus = m_clientList;
        break;
    case Mode::Operator:
        focus = m_operatorList;
        break;
    case Mode::Period:
        focus = m_datIni;
        break;
    case Mode::Number:
        focus = m_codigo;
        break;
    }
    if (focus) {
        focus->setEnabled(true);
        if (choice != Choice::Arrows)
            focus->setFocus(Qt::OtherFocusReason);
    }
    if (m_clientList)
        m_clientList->setEnabled(mode == Mode::Client);
    m_operatorList->setEnabled(byOperator);
    m_datIni->setEnabled(period);
    m_datFim->setEnabled(period);
    m_filtrar->setEnabled(period);
    if (m_codigo)
        m_codigo->setEnabled(mode == Mode::Number);
    if (auto *list = qobject_cast<QComboBox *>(focus); list && choice == Choice::Click)
        list->showPopup();
}

bool StatisticsScreen::FormKeyPress(QKeyEvent *e)
{
    // An arrow on a mode button moves to the next one and selects it (as a click).
    const bool arrow = e->key() == Qt::Key_Left || e->key() == Qt::Key_Right ||
                       e->key() == Qt::Key_Up || e->key() == Qt::Key_Down;
    if (arrow && std::find(m_modeButtons.begin(), m_modeButtons.end(),
                           QApplication::focusWidget()) != m_modeButtons.end())
        chooseBy(Choice::Arrows);
    return false;
}

bool StatisticsScreen::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonRelease &&
        std::find(m_modeButtons.begin(), m_modeButtons.end(), watched) != m_modeButtons.end())
        chooseBy(Choice::Click);
    return shell::Screen::eventFilter(watched, e);
}

void StatisticsScreen::chooseBy(Choice choice)
{
    // For the selection this event makes, if it makes one; forgotten after it.
    m_choice = choice;
    QTimer::singleShot(0, this, [this] { m_choice = Choice::Other; });
}

// The number in these four names stands for the mode, not the place on the screen: 1 is the
// operator, 2 the period, 3 the client or consulted person and 4 the document number. The toggled
// links in the constructor call them.
void StatisticsScreen::RadioButton1Click()
{
    selectMode(Mode::Operator);
}

void StatisticsScreen::RadioButton2Click()
{
    selectMode(Mode::Period);
}

void StatisticsScreen::RadioButton3Click()
{
    selectMode(Mode::Client);
}

void StatisticsScreen::RadioButton4Click()
{
    selectMode(Mode::Number);
}

void StatisticsScreen::applyEquality(const char *column, const QString &text)
{
    Table &t = statistics();
    t.setFilter(Filter::of({Filter::equals(column, text.toStdString())}));
    t.setFiltered(true);
}

// Runs when the focus leaves the list, then moves on to the grid so that the rows found can be
// browsed at once.
void StatisticsScreen::operatorListExit()
{
    if (m_closing)
        return;
    applyEquality("Usuario", m_operatorList->chosenText());
    m_grid->setFocus(Qt::OtherFocusReason);
}

void StatisticsScreen::TxtLocEmpresaEstatisticasClienteExit()
{
    if (m_closing || !m_clientList)
        return;
    // The column comes from the layout: "Empresa" on the client screen, "Consultado" on the other.
    applyEquality(m_layout.clientColumn, m_clientList->chosenText());
    m_grid->setFocus(Qt::OtherFocusReason);
}

void StatisticsScreen::TxtCodigoExit()
{
    if (m_closing || !m_codigo)
        return;
    const QString typed = m_codigo->text();
    // An empty edit is no number: leaving it must not keep the operator there.
    if (typed.isEmpty())
        return;
    Table &t = statistics();
    // Each filter replaces the last: the number is looked for among all the rows, not only
    // among those a previous filter left visible.
    t.setFiltered(false);
    QString number = typed;
    const bool found = t.locate("Numero", typed.toStdString(), true);
    if (found)
        number = QString::fromStdString(t.text("Numero"));
    // With no number beginning so, the typed text itself matches no row: the grid is empty.
    t.setFilter(Filter::of({Filter::equals("Numero", number.toStdString())}));
    t.setFiltered(true);
    if (!found || number != typed) {
        platform::msg(QString::fromUtf8(msgCodigoInexistente), platform::Icon::Information);
        m_codigo->clear();
        m_codigo->setFocus(Qt::OtherFocusReason);
    }
}

// Holds the focus on a date that was begun without finishing its year. "01/02/26" gives "26" and
// passes; with one digit or none at position 6 the message appears. Day and month are not judged
// here.
void StatisticsScreen::dateExit(controls::MaskEdit *edit, const char *field)
{
    // The mask requires the two digits of the year: a date begun is not left without them.
    // An untouched edit goes on (Filtrar asks for both dates).
    const QString text = edit->maskedText();
    const QString year = text.mid(6, 2);
    // The slashes of the mask are part of the text, so a begun date is recognised by its digits
    // and not by the text being non-empty.
    const bool begun = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    if (!begun || (year.size() == 2 && year.at(0).isDigit() && year.at(1).isDigit()))
        return;
    platform::msg(invalidDateText(field, text.trimmed()), platform::Icon::Information);
    edit->setFocus(Qt::OtherFocusReason);
}

// Converts the edit's text and sets date on success alone. On failure it has already shown the
// message and returned the focus to the edit, so the caller just stops.
bool StatisticsScreen::acceptDate(controls::MaskEdit *edit, const char *field, DateTime &date)
{
    const QString text = edit->maskedText();
    const auto d = DateTime::fromBrazilian(text.toStdString(), QDate::currentDate().year());
    // Text that also carries a time is refused, as the edit stands for a whole day.
    if (d && !d->hasTime()) {
        date = *d;
        return true;
    }
    platform::msg(invalidDateText(field, text.trimmed()), platform::Icon::Information);
    edit->setFocus(Qt::OtherFocusReason);
    return false;
}

void StatisticsScreen::BdcFiltrarClick()
{
    const QString ini = m_datIni->maskedText();
    const QString fim = m_datFim->maskedText();
    if (!beginsWithDigit(ini) || !beginsWithDigit(fim)) {
        platform::msg(QString::fromUtf8(msgDatas), platform::Icon::Information);
        m_datIni->setFocus(Qt::OtherFocusReason);
        return;
    }
    DateTime from, to;
    if (!acceptDate(m_datIni, "Data Inicial", from) || !acceptDate(m_datFim, "Data Final", to))
        return;
    if (to < from) {
        platform::msg(QString::fromUtf8(msgDataFinalMenor), platform::Icon::Information);
        m_datFim->clearMasked();
        m_datFim->setFocus(Qt::OtherFocusReason);
        return;
    }
    Table &t = statistics();
    t.setFilter(Filter::of({{"Data", Filter::Op::Ge, ini.toStdString()},
                            {"Data", Filter::Op::Le, fim.toStdString()}}));
    t.setFiltered(true);
}

// Empties the filter controls and shows all rows again. The checked mode stays, and with it the
// controls that are visible or enabled.
void StatisticsScreen::BdLimparClick()
{
    m_datIni->clearMasked();
    m_datFim->clearMasked();
    if (m_codigo)
        m_codigo->clear();
    // Index -1 means no entry chosen. The filter is switched off below, not by this change.
    m_operatorList->setCurrentIndex(-1);
    if (m_clientList)
        m_clientList->setCurrentIndex(-1);
    Table &t = statistics();
    t.setFiltered(false);
    // The layout decides how the rows are read again: by closing and reopening the table on the
    // by-operator screen, by a refresh on the others. An open chart window gathers the signals of
    // either way into one redraw.
    if (m_layout.clearReopens) {
        t.close();
        t.open();
    } else {
        t.refresh();
    }
}

} // namespace caldrin::statistics
