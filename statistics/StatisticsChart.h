// The chart window of a statistics screen: consultations per day over the period shown
// (weekends in their own colour, days without any at zero) and, beside it, the ten largest
// groups of the screen's key. It draws the rows the screen's grid shows and follows them when
// a filter changes. A window of the screen's own, so that the screen stays usable under it.
#pragma once

#include "statistics/StatisticsSummary.h"

#include <QWidget>

class QChart;
class QChartView;
class QLabel;
class QStackedWidget;

namespace caldrin::controls {
class DataSource;
}

namespace caldrin::statistics {

class StatisticsChart : public QWidget
{
    Q_OBJECT
public:
    /// A window of `parent` over the screen's table object and layout.
    StatisticsChart(Table &table, const StatisticsLayout &layout, QWidget *parent);

    /// Draws the rows shown now; runs by itself after the rows change.
    void redraw();
    const Summary &summary() const { return m_summary; }
    QChartView *daysView() const { return m_daysView; }
    QChartView *groupsView() const { return m_groupsView; }
    /// Both charts as one picture (or the "no rows" text), for the PNG file.
    QImage picture();
    /// Writes the picture as PNG; false when the file cannot be written.
    bool savePng(const QString &path);

    void BdGravarPngClick();
    /// Every how many bars of the days chart a date is written (1: every bar).
    int labelStep() const { return m_labelStep; }
    /// What a bar of the days chart tells under the mouse: "20/12/2026: 3 consultas".
    QString barText(int index) const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void scheduleRedraw();
    void drawDays();
    void drawGroups();

    Table &m_table;
    const StatisticsLayout &m_layout;
    controls::DataSource *m_source = nullptr;
    Summary m_summary;
    bool m_redrawPending = false;
    int m_labelStep = 1;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_charts = nullptr;
    QLabel *m_empty = nullptr;
    QChartView *m_daysView = nullptr;
    QChartView *m_groupsView = nullptr;
};

/// Every how many of `count` bars a label of `labelSpace` pixels can be written along a plot
/// `plotWidth` pixels wide (1: every one).
int labelEvery(int count, int labelSpace, int plotWidth);

/// `<home>/Relatorios/`, created private to the desk when missing; empty when it cannot be.
QString reportsFolder();

} // namespace caldrin::statistics
