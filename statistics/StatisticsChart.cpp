#include "statistics/StatisticsChart.h"

#include "controls/DataSource.h"
#include "platform/Formats.h"
#include "platform/Guard.h"
#include "platform/Platform.h"
#include "shell/Screen.h"
#include "shell/Screens.h"
#include "statistics/StatisticsScreen.h" // StatisticsLayout
#include "storage/DeskHome.h"
#include "storage/PrivateFiles.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

namespace caldrin::statistics {

namespace {

const char *const kEmpty = "Nenhum registro no período.";

// Fixed to Brazilian Portuguese, so that dates, month names and axis numbers do not depend on the
// locale of the machine.
QLocale brazil()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

// The chart has no owner until the caller hands it to a QChartView, which then takes it over.
QChart *newChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setLocale(brazil());
    chart->setLocalizeNumbers(true);
    // Without animation the bars have their full length at once, so a picture grabbed right after
    // drawing is complete.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

/// A count axis of whole numbers from zero.
QValueAxis *countAxis(qint64 largest)
{
    auto *axis = new QValueAxis;
    // Localized labels take the printf forms QLocale knows; "%d" would print nothing.
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setRange(0, std::max<qint64>(largest, 1));
    axis->applyNiceNumbers();
    axis->setMin(0);
    // Whole numbers only: a small count gets one tick per unit, never "0 0 1 1".
    if (axis->max() < 5)
        axis->setTickCount(std::max(2, static_cast<int>(axis->max()) + 1));
    axis->setTitleText(QStringLiteral("Consultas"));
    return axis;
}

/// "jan/26": the month's short name without the abbreviation's full stop, and the year.
QString monthLabel(const QDate &d)
{
    static const char *const names[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                        "jul", "ago", "set", "out", "nov", "dez"};
    return QStringLiteral("%1/%2")
        .arg(QString::fromLatin1(names[d.month() - 1]))
        .arg(d.year() % 100, 2, 10, QLatin1Char('0'));
}

/// Every step-th label kept, the others blank: an axis's categories must differ, so each blank
/// is a different run of spaces.
QStringList everyNth(const QStringList &labels, int step)
{
    QStringList out;
    for (int i = 0; i < labels.size(); ++i)
        out << (i % step == 0 ? labels[i] : QString(i, QLatin1Char(' ')));
    return out;
}

} // namespace

int labelEvery(int count, int labelSpace, int plotWidth)
{
    // A label needs its own room beside the bar's; what does not fit is left to the hover.
    if (count <= 0 || labelSpace <= 0)
        return 1;
    const int fitting = std::max(1, plotWidth / labelSpace);
    return std::max(1, (count + fitting - 1) / fitting);
}

QString reportsFolder()
{
    const QString folder = QString::fromStdString(homeFile(homePlace::reports));
    try {
        createPrivateFolder(std::filesystem::path(folder.toStdU16String()));
    } catch (const std::filesystem::filesystem_error &) {
        return {};
    }
    return QFileInfo(folder).isDir() ? folder : QString();
}

StatisticsChart::StatisticsChart(Table &table, const StatisticsLayout &layout, QWidget *parent)
    : QWidget(parent, Qt::Window), m_table(table), m_layout(layout)
{
    setObjectName("FrmGrafico");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(layout.caption) + QStringLiteral(" - Gráfico"));

    auto *top = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_charts = new QWidget(m_pages);
    auto *row = new QHBoxLayout(m_charts);
    row->setContentsMargins(0, 0, 0, 0);
    m_daysView = new QChartView(m_charts);
    m_daysView->setObjectName("ChartDias");
    m_daysView->setRenderHint(QPainter::Antialiasing);
    m_groupsView = new QChartView(m_charts);
    m_groupsView->setObjectName("ChartGrupos");
    m_groupsView->setRenderHint(QPainter::Antialiasing);
    // The dates need the room: the days take two thirds.
    row->addWidget(m_daysView, 2);
    row->addWidget(m_groupsView, 1);
    m_empty = new QLabel(QString::fromUtf8(kEmpty), m_pages);
    m_empty->setObjectName("LblSemRegistros");
    m_empty->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_charts);
    m_pages->addWidget(m_empty);
    top->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    auto *png = new QPushButton(QStringLiteral("Gravar &PNG"), this);
    png->setObjectName("BdGravarPng");
    auto *fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    fechar->setObjectName("BdFechar");
    buttons->addStretch();
    buttons->addWidget(png);
    buttons->addWidget(fechar);
    top->addLayout(buttons);
    connect(png, &QPushButton::clicked, this, platform::guarded([this] { BdGravarPngClick(); }));
    connect(fechar, &QPushButton::clicked, this, &QWidget::close);

    // Every change of the rows the grid shows reaches the chart through its own link.
    m_source = new controls::DataSource(&table, this);
    connect(m_source, &controls::DataSource::dataChanged, this,
            platform::guarded([this] { scheduleRedraw(); }));
    connect(m_source, &controls::DataSource::opened, this, [this] { scheduleRedraw(); });
    connect(m_source, &controls::DataSource::closed, this, [this] { scheduleRedraw(); });

    resize(1200, 500);
    // Over the screen it belongs to, not wherever the window system puts new windows, and
    // wholly on the desktop, narrower on a small one.
    if (parent)
        move(parent->frameGeometry().center() - rect().center());
    shell::fitOnScreen(this);
    redraw();
}

void StatisticsChart::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    shell::fitOnScreen(this); // the frame is known now
}

void StatisticsChart::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // How many date labels fit follows the width.
    if (isVisible())
        scheduleRedraw();
}

void StatisticsChart::scheduleRedraw()
{
    // A filter change re-reads and refreshes in several steps: draw once, after the last.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QTimer::singleShot(0, this, platform::guarded([this] { redraw(); }));
}

// Clears the flag first, so that a change arriving from now on queues a new drawing. The summary
// is kept in m_summary because the file names and the screen's export read the period from it.
void StatisticsChart::redraw()
{
    m_redrawPending = false;
    const int year = platform::services().clock->now().date().year();
    m_summary = summarize(m_table, m_layout, year);
    // The charts drawn last stay in their hidden views until a redraw with rows replaces them.
    if (m_summary.rows == 0) {
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    drawDays();
    drawGroups();
    m_pages->setCurrentWidget(m_charts);
}

void StatisticsChart::drawDays()
{
    const Summary &s = m_summary;
    const QString from = platform::formatFullDate(s.period.from);
    const QString to = platform::formatFullDate(s.period.to);
    QChart *chart = newChart((s.byMonth ? QStringLiteral("Consultas por mês, %1 a %2")
                                        : QStringLiteral("Consultas por dia, %1 a %2"))
                                 .arg(from, to));
    auto *series = new QStackedBarSeries;
    QStringList categories;
    qint64 largest = 0;
    if (s.byMonth) {
        auto *set = new QBarSet(QStringLiteral("Consultas"));
        set->setColor(QColor(0x4f, 0x86, 0xc6));
        for (const DayCount &d : s.days) {
            *set << double(d.count);
            categories << monthLabel(d.day);
            largest = std::max(largest, d.count);
        }
        series->append(set);
    } else {
        auto *weekdays = new QBarSet(QStringLiteral("Dias úteis"));
        weekdays->setColor(QColor(0x4f, 0x86, 0xc6));
        auto *weekends = new QBarSet(QStringLiteral("Sábados e domingos"));
        weekends->setColor(QColor(0xe0, 0x8a, 0x2c));
        for (const DayCount &d : s.days) {
            *weekdays << double(d.weekend ? 0 : d.count);
            *weekends << double(d.weekend ? d.count : 0);
            categories << brazil().toString(d.day, QStringLiteral("dd/MM"));
            largest = std::max(largest, d.count);
        }
        series->append(weekdays);
        series->append(weekends);
    }
    // Each bar tells its value under the mouse, labelled or not.
    connect(series, &QAbstractBarSeries::hovered, this, [this](bool on, int index, QBarSet *) {
        if (!on || index < 0 || index >= static_cast<int>(m_summary.days.size())) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(QCursor::pos(), barText(index), m_daysView);
    });
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    // Upright labels, as many as fit the plot: every day of a month, every n-th beyond.
    const QFontMetrics fm(x->labelsFont());
    const bool upright = categories.size() > 12;
    const int space = upright ? fm.height() + 1 : fm.horizontalAdvance(categories.value(0)) + 12;
    m_labelStep = labelEvery(static_cast<int>(categories.size()), space,
                             // Before the first layout the view has no width of its own yet.
                             std::max(100, std::max(m_daysView->width(), width() * 2 / 3) - 90));
    x->append(everyNth(categories, m_labelStep));
    x->setLabelsAngle(upright ? -90 : 0);
    x->setTruncateLabels(false);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    QValueAxis *y = countAxis(largest);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    QChart *old = m_daysView->chart();
    m_daysView->setChart(chart);
    delete old;
}

void StatisticsChart::drawGroups()
{
    const Summary &s = m_summary;
    QChart *chart = newChart(QString::fromUtf8(m_layout.chartKeyTitle));
    chart->legend()->hide();
    auto *series = new QHorizontalBarSeries;
    auto *set = new QBarSet(QStringLiteral("Consultas"));
    set->setColor(QColor(0x0b, 0x5d, 0x4a));
    QStringList categories;
    qint64 largest = 0;
    // Horizontal bars grow upwards: the largest group goes last to stand at the top.
    for (auto it = s.top.rbegin(); it != s.top.rend(); ++it) {
        *set << double(it->count);
        // A group with an empty key would otherwise have a bar without any label.
        categories << (it->key.isEmpty() ? QStringLiteral("(sem nome)") : it->key);
        largest = std::max(largest, it->count);
    }
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPrecision(12);
    set->setLabelColor(Qt::black);
    chart->addSeries(series);
    auto *y = new QBarCategoryAxis;
    y->append(categories);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // The axis runs an eighth and one past the largest bar to leave room for the value written
    // beyond its end: 80 gives 80 + 10 + 1 = 91, and 5 gives 5 + 0 + 1 = 6.
    QValueAxis *x = countAxis(largest + largest / 8 + 1);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    QChart *old = m_groupsView->chart();
    m_groupsView->setChart(chart);
    delete old;
}

QString StatisticsChart::barText(int index) const
{
    const DayCount &d = m_summary.days.at(static_cast<std::size_t>(index));
    const QString when = m_summary.byMonth ? monthLabel(d.day) : platform::formatFullDate(d.day);
    return QStringLiteral("%1: %2 consulta%3")
        .arg(when, brazil().toString(d.count), d.count == 1 ? QString() : QStringLiteral("s"));
}

// Carries out a waiting redraw at once, so the picture matches the rows of this moment. The queued
// call still comes later and draws again.
QImage StatisticsChart::picture()
{
    if (m_redrawPending)
        redraw();
    QWidget *shown = m_pages->currentWidget();
    if (!isVisible()) {
        // Drawn off screen: the widgets need their size before they can paint.
        m_pages->resize(size());
        shown->resize(m_pages->size());
        if (shown->layout())
            shown->layout()->activate();
    }
    return shown->grab().toImage();
}

bool StatisticsChart::savePng(const QString &path)
{
    // Private to the desk's operators, as everything under the home folder.
    if (!picture().save(path, "PNG"))
        return false;
    try {
        makeFilePrivate(std::filesystem::path(path.toStdU16String()));
    } catch (const std::filesystem::filesystem_error &) {
        QFile::remove(path);
        return false;
    }
    return true;
}

void StatisticsChart::BdGravarPngClick()
{
    // Refused as Exportar refuses: an empty picture is no chart of anything.
    if (m_redrawPending)
        redraw();
    if (m_summary.rows == 0) {
        platform::msg(QString::fromUtf8(kEmpty), platform::Icon::Information);
        return;
    }
    const QString folder = reportsFolder();
    const QString path = QDir(folder).filePath(exportBaseName(m_layout, m_summary.period) +
                                               QStringLiteral("-grafico.png"));
    if (folder.isEmpty() || !savePng(path)) {
        platform::msg(QStringLiteral("Não foi possível gravar o gráfico em %1.")
                          .arg(QDir::toNativeSeparators(path)),
                      platform::Icon::Warning);
        return;
    }
    platform::msg(QStringLiteral("Gráfico gravado em:\r%1").arg(QDir::toNativeSeparators(path)),
                  platform::Icon::Information);
}

// Escape without modifiers closes, and so destroys, the window; other keys take the usual way.
void StatisticsChart::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace caldrin::statistics
