// The grid over a table object.
#pragma once

#include "controls/DataSource.h"

#include <QPointer>
#include <QStringList>
#include <QTableView>

namespace caldrin::controls {

/// Grid over a table object: whole-row selection, no editing; selecting a line moves the
/// current record; Ctrl+Delete asks "Delete record?" (caption "Confirm", OK/Cancel) and deletes.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);
    /// The shown columns and their titles (an empty title shows the column name).
    void setColumns(const QStringList &columns, const QStringList &titles = {});
    void setColumnHidden(const QString &column, bool hidden);
    using QTableView::setColumnHidden;
    /// Sizes each shown column to its title, a typical value (samples in column order; an
    /// empty sample: the title alone) and the texts of the first rows held, at most the grid's
    /// width, again whenever the rows are re-read or the grid resized. Any grid shows a cut
    /// cell's whole text as its tooltip.
    void setColumnSamples(const QStringList &samples);
    void setCanDelete(bool on) { m_canDelete = on; }
    /// The grid shows the rows only once its lookup table object has read them for another
    /// reason; it never asks for the read itself (a grid laid out with no height).
    void setShowsOnlyReadRows(bool on);
    int rowCountShown() const;
    QString cellText(int row, const QString &column) const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void followTable();
    void sizeColumns();
    class Model;
    Model *m_model;
    QStringList m_samples;
    QPointer<DataSource> m_ds;
    bool m_canDelete = true;
    bool m_syncing = false;
};

/// Gives the grids their accessible table of the rows shown (once per program; DBGrid's
/// constructor calls it).
void installGridAccessibility();

} // namespace caldrin::controls
