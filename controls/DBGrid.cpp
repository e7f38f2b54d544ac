// The grid: a lazy model over the table object's visible rows (only the rows on screen are
// read; a lookup table object's rows come in batches as the grid is scrolled to its end),
// whole-row selection that follows and moves the current record, Ctrl+Delete.
#include "controls/DBGrid.h"
#include "controls/Typing.h"
#include "data/Table.h"
#include "data/Value.h"
#include "platform/Platform.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace caldrin::controls {

class DBGrid::Model : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    Table *table() const { return m_ds ? m_ds->table() : nullptr; }
    // A hidden grid does not make a lookup table object read all its rows; it shows them
    // once it is shown or once something else read them.
    bool live() const
    {
        const auto *view = static_cast<const QWidget *>(QObject::parent());
        return table() && table()->active() &&
               (table()->rowsRead() || (!onlyReadRows && view->isVisible()));
    }

    // The rows the view knows of: those held when the model was last reset, and those that
    // fetchMore() told it of since.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid() || !live())
            return 0;
        if (m_rows < 0)
            m_rows = table()->heldCount();
        return m_rows;
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return !parent.isValid() && live() &&
               (table()->heldCount() > rowCount() || table()->moreToRead());
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (parent.isValid() || !live())
            return;
        const int known = rowCount();
        if (table()->heldCount() == known)
            table()->readMore();
        const int now = table()->heldCount();
        if (now <= known)
            return;
        beginInsertRows({}, known, now - 1);
        m_rows = now;
        endInsertRows();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if ((role != Qt::DisplayRole && role != Qt::TextAlignmentRole) || !live() ||
            index.row() >= rowCount())
            return {};
        const Value v = table()->rowValue(index.row(), columns[index.column()]);
        if (role == Qt::DisplayRole)
            return shownValue(v, v.asText());
        // Amounts line up on their last digit.
        if (role == Qt::TextAlignmentRole && v.isCurrency())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section >= columnCount())
            return QAbstractTableModel::headerData(section, o, role);
        const QString title = section < titles.size() ? titles[section] : QString();
        return title.isEmpty() ? QString::fromStdString(columns[section]) : title;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    void reset()
    {
        beginResetModel();
        m_rows = -1;
        endResetModel();
    }
    void setColumns(const QStringList &names, const QStringList &newTitles)
    {
        beginResetModel();
        m_rows = -1;
        columns.clear();
        for (const QString &c : names)
            columns.push_back(c.toStdString());
        titles = newTitles;
        endResetModel();
    }
    void rowChanged(int row)
    {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    QPointer<DataSource> m_ds;
    mutable int m_rows = -1; // -1: ask the table object
    bool onlyReadRows = false;
    std::vector<std::string> columns;
    QStringList titles;
};

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), m_model(new Model(this))
{
    installGridAccessibility();
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                Table *t = m_model->table();
                if (m_syncing || !current.isValid() || !m_model->live())
                    return;
                if (t->recNo() == current.row())
                    return;
                try {
                    t->moveTo(current.row()); // settles the pending change first
                } catch (...) {
                    followTable(); // the record did not move: neither does the selection
                    throw;
                }
            });
}

void DBGrid::setDataSource(DataSource *ds)
{
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    m_model->m_ds = ds;
    if (ds) {
        auto reset = [this] {
            m_syncing = true;
            m_model->reset();
            m_syncing = false;
            followTable();
        };
        connect(ds, &DataSource::opened, this, reset);
        connect(ds, &DataSource::closed, this, reset);
        connect(ds, &DataSource::dataChanged, this, reset);
        connect(ds, &DataSource::scrolled, this, &DBGrid::followTable);
        connect(ds, &DataSource::fieldChanged, this, [this] {
            if (m_model->live())
                m_model->rowChanged(m_model->table()->recNo());
        });
    }
    m_model->reset();
    followTable();
}

void DBGrid::setShowsOnlyReadRows(bool on)
{
    m_model->onlyReadRows = on;
    m_model->reset();
    followTable();
}

void DBGrid::showEvent(QShowEvent *e)
{
    QTableView::showEvent(e);
    if (m_model->table() && !m_model->table()->rowsRead()) {
        m_syncing = true;
        m_model->reset();
        m_syncing = false;
        followTable();
    }
}

void DBGrid::setColumns(const QStringList &columns, const QStringList &titles)
{
    m_model->setColumns(columns, titles);
    followTable();
}

void DBGrid::setColumnHidden(const QString &column, bool hidden)
{
    for (std::size_t i = 0; i < m_model->columns.size(); ++i)
        if (QString::fromStdString(m_model->columns[i]).compare(column, Qt::CaseInsensitive) == 0)
            QTableView::setColumnHidden(static_cast<int>(i), hidden);
}

void DBGrid::setColumnSamples(const QStringList &samples)
{
    const bool first = m_samples.isEmpty();
    m_samples = samples;
    // Re-reading the rows resets the model, and with it the widths.
    if (first)
        connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::sizeColumns);
    sizeColumns();
}

void DBGrid::sizeColumns()
{
    // Each column as wide as its title, its typical value and the rows held (the first ones,
    // so a long table costs no more), but never wider than the grid: a longer text is cut and
    // shows whole as the cell's tooltip.
    constexpr int rowsMeasured = 200;
    const QFontMetrics fm = fontMetrics();
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    const int widest =
        std::max(80, viewport()->width() > 100 ? viewport()->width() - 8 : width() - 40);
    const int rows = std::min(m_model->rowCount(), rowsMeasured);
    for (int i = 0; i < m_model->columnCount() && i < m_samples.size(); ++i) {
        int w = horizontalHeader()->sectionSizeHint(i);
        if (!m_samples[i].isEmpty())
            w = std::max(w, fm.horizontalAdvance(m_samples[i]) + 16);
        for (int r = 0; r < rows; ++r)
            w = std::max(w, fm.horizontalAdvance(m_model->index(r, i).data().toString()) + padding);
        setColumnWidth(i, std::min(w, std::max(widest, horizontalHeader()->sectionSizeHint(i))));
    }
}

void DBGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    if (!m_samples.isEmpty())
        sizeColumns();
}

bool DBGrid::viewportEvent(QEvent *e)
{
    if (e->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(e);
    // A cell too narrow for its text shows the whole text as its tooltip; a whole one none.
    const auto *help = static_cast<QHelpEvent *>(e);
    const QModelIndex at = indexAt(help->pos());
    const QString text = at.data().toString();
    const QRect cell = visualRect(at);
    if (at.isValid() && fontMetrics().horizontalAdvance(text) + 8 > cell.width())
        QToolTip::showText(help->globalPos(), text, viewport(), cell);
    else
        QToolTip::hideText();
    return true;
}

int DBGrid::rowCountShown() const
{
    return m_model->rowCount();
}

QString DBGrid::cellText(int row, const QString &column) const
{
    Table *t = m_model->table();
    if (!m_model->live() || row < 0 || row >= m_model->rowCount())
        return {};
    const Value v = t->rowValue(row, column.toStdString());
    return shownValue(v, v.asText());
}

void DBGrid::followTable()
{
    // The selection shows the current record; moving it here must not move the table back.
    m_syncing = true;
    const int row = m_model->live() ? m_model->table()->recNo() : -1;
    // A record reached past the rows the view knows of (next() read on): tell it of them.
    while (row >= m_model->rowCount() && m_model->canFetchMore({}))
        m_model->fetchMore({});
    if (row >= 0 && row < m_model->rowCount() && m_model->columnCount() > 0) {
        const QModelIndex at = m_model->index(row, 0);
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void DBGrid::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        e->accept();
        Table *t = m_model->table();
        if (!m_canDelete || !m_model->live() || t->isEmpty())
            return;
        const auto answer = platform::services().dialogs->message(
            QStringLiteral("Confirm"), QStringLiteral("Delete record?"), platform::Icon::Question,
            platform::Ok | platform::Cancel);
        if (answer == platform::Ok)
            t->remove();
        return;
    }
    QTableView::keyPressEvent(e);
}

} // namespace caldrin::controls
