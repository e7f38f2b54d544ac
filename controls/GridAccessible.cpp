// The grid as a screen reader sees it: a table of the rows shown, not of every row the table
// object holds. Qt's own table interface answers for every row of the model, and a reader
// walking a statistics grid of a hundred thousand rows over the accessibility bus then waits
// minutes; the operator hears what is on the screen, and scrolling brings the next rows.
#include "controls/DBGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPointer>

#include <mutex>

namespace caldrin::controls {

namespace {

class GridAccessible;

/// One cell of a row shown, by its row in the table object and its column.
class GridCell : public QAccessibleInterface
{
public:
    GridCell(DBGrid *grid, int row, int column) : m_grid(grid), m_row(row), m_column(column) {}
    bool isValid() const override
    {
        return m_grid && m_row < m_grid->model()->rowCount() &&
               m_column < m_grid->model()->columnCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return m_grid->model()->index(m_row, m_column).data().toString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_grid->visualRect(m_grid->model()->index(m_row, m_column));
        return QRect(m_grid->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        if (isValid())
            s.selected = m_grid->selectionModel()->isRowSelected(m_row, m_grid->rootIndex());
        return s;
    }

private:
    QPointer<DBGrid> m_grid;
    int m_row, m_column;
};

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(DBGrid *grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~GridAccessible() override { dropCells(); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The rows whose lines are in view, first to last.
    int firstRow() const
    {
        const int r = grid()->rowAt(0);
        return r < 0 ? 0 : r;
    }
    int rowCount() const override
    {
        const int rows = grid()->model()->rowCount();
        if (rows == 0)
            return 0;
        const int last = grid()->rowAt(grid()->viewport()->height() - 1);
        return (last < 0 ? rows - 1 : last) - firstRow() + 1;
    }
    int columnCount() const override { return grid()->model()->columnCount(); }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        const int modelRow = firstRow() + row;
        const quint64 key = (quint64(modelRow) << 16) | quint64(column);
        if (const auto it = m_cells.constFind(key); it != m_cells.constEnd())
            if (QAccessibleInterface *cell = QAccessible::accessibleInterface(*it))
                return cell;
        // Scrolling a long grid meets ever new rows: the cells kept stay few.
        if (m_cells.size() > 4096)
            dropCells();
        auto *cell = new GridCell(grid(), modelRow, column);
        m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface *child(int index) const override
    {
        const int columns = columnCount();
        return columns > 0 ? cellAt(index / columns, index % columns) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QString columnDescription(int column) const override
    {
        return grid()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int row) const override { return QString::number(firstRow() + row + 1); }
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (int r : selectedRows())
            for (int c = 0; c < columnCount(); ++c)
                cells << cellAt(r, c);
        return cells;
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (int r = 0; r < rowCount(); ++r)
            if (isRowSelected(r))
                rows << r;
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        return grid()->selectionModel()->isRowSelected(firstRow() + row, grid()->rootIndex());
    }
    // Selecting a line moves the table object's record: the reader does it as a click would.
    bool selectRow(int row) override
    {
        if (row < 0 || row >= rowCount())
            return false;
        grid()->selectRow(firstRow() + row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override { dropCells(); }

private:
    DBGrid *grid() const { return static_cast<DBGrid *>(widget()); }
    void dropCells() const
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }
    mutable QHash<quint64, QAccessible::Id> m_cells;
};

QAccessibleInterface *gridFactory(const QString &, QObject *object)
{
    if (auto *grid = qobject_cast<DBGrid *>(object))
        return new GridAccessible(grid);
    return nullptr;
}

} // namespace

void installGridAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(gridFactory); });
}

} // namespace caldrin::controls
