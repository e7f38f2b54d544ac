// The data source (table events as Qt signals) and the field link every bound control holds.
#include "controls/DataSource.h"
#include "data/Table.h"

#include <algorithm>

namespace caldrin::controls {

// Whatever setTable() emits here reaches no slot, as nothing can be connected yet; a FieldLink
// refreshes itself when it is given the source.
DataSource::DataSource(Table *table, QObject *parent) : QObject(parent)
{
    setTable(table);
}

DataSource::~DataSource()
{
    if (m_table)
        m_table->removeObserver(this);
}

void DataSource::setTable(Table *table)
{
    // Setting the same table object again emits nothing, so text typed but not yet written stays
    // in the controls.
    if (table == m_table)
        return;
    if (m_table)
        m_table->removeObserver(this);
    m_table = table;
    if (m_table)
        m_table->addObserver(this);
    // The controls show whatever the new table object holds.
    if (m_table && m_table->active())
        emit opened();
    else
        emit closed();
}

void DataSource::hold()
{
    ++m_holds;
}

void DataSource::release()
{
    // A release without a hold is ignored. With two holds nested, the first release takes the
    // count from 2 to 1 and tells nothing; the second reaches 0 and goes on.
    if (m_holds == 0 || --m_holds > 0)
        return;
    // The gathered events are taken out before any signal goes out: a slot may hold again, and
    // what it gathers must start from empty lists. The count is already 0, so events raised by the
    // slots go straight through.
    const auto held = std::move(m_held);
    const QStringList fields = std::move(m_heldFields);
    m_held.clear();
    m_heldFields.clear();
    const auto was = [&](TableEvent e) {
        return std::find(held.begin(), held.end(), e) != held.end();
    };
    // Opened or closed: the controls show the table object afresh, as it is now.
    if (was(TableEvent::Opened) || was(TableEvent::Closed)) {
        if (m_table && m_table->active())
            emit opened();
        else
            emit closed();
    }
    // The order is fixed, whatever order the events came in: Scrolled, FieldChanged, Scrolled is
    // told as one fieldChanged() and then one scrolled().
    if (was(TableEvent::StateChanged))
        emit stateChanged();
    for (const QString &f : fields)
        emit fieldChanged(f);
    if (was(TableEvent::DataChanged))
        emit dataChanged();
    if (was(TableEvent::Scrolled))
        emit scrolled();
}

void DataSource::tableEvent(TableEvent event, const std::string &column)
{
    if (m_holds > 0 && event != TableEvent::UpdateRecord) {
        if (event == TableEvent::FieldChanged) {
            const QString f = QString::fromStdString(column);
            if (!m_heldFields.contains(f))
                m_heldFields << f;
        } else if (std::find(m_held.begin(), m_held.end(), event) == m_held.end()) {
            m_held.push_back(event);
        }
        return;
    }
    switch (event) {
    case TableEvent::Opened:
        emit opened();
        break;
    case TableEvent::Closed:
        emit closed();
        break;
    case TableEvent::Scrolled:
        emit scrolled();
        break;
    case TableEvent::StateChanged:
        emit stateChanged();
        break;
    case TableEvent::FieldChanged:
        emit fieldChanged(QString::fromStdString(column));
        break;
    case TableEvent::DataChanged:
        emit dataChanged();
        break;
    case TableEvent::UpdateRecord:
        emit updateRecord();
        break;
    }
}

// ---------------------------------------------------------------------------------------------

FieldLink::FieldLink(QWidget *control) : m_control(control) {}

void FieldLink::setDataSource(DataSource *ds)
{
    // Without this the link would go on refreshing and writing at the old source's signals.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    // Text typed for the former source is dropped, not written to the new one.
    m_modified = false;
    if (ds) {
        connect(ds, &DataSource::opened, this, &FieldLink::refresh);
        connect(ds, &DataSource::closed, this, &FieldLink::refresh);
        connect(ds, &DataSource::scrolled, this, &FieldLink::refresh);
        connect(ds, &DataSource::dataChanged, this, &FieldLink::refresh);
        connect(ds, &DataSource::stateChanged, this, &FieldLink::onStateChanged);
        connect(ds, &DataSource::fieldChanged, this, &FieldLink::onFieldChanged);
        connect(ds, &DataSource::updateRecord, this, &FieldLink::onUpdateRecord);
    }
    refresh();
}

void FieldLink::setDataField(const QString &column)
{
    m_field = column;
    m_modified = false;
    refresh();
}

Table *FieldLink::table() const
{
    return m_ds ? m_ds->table() : nullptr;
}

bool FieldLink::bound() const
{
    Table *t = table();
    // A closed table object can still be bound, so callers that need a record check active() as
    // well.
    return t && !m_field.isEmpty() && t->hasField(m_field.toStdString());
}

bool FieldLink::edit()
{
    Table *t = table();
    if (!bound() || !t->active())
        return false;
    // A table object already in Edit or Insert is left as it is. After edit() the state is asked
    // again, so a table object that stays in Browse gives false and the key is dropped.
    if (t->state() == TableState::Browse)
        t->edit();
    return editing();
}

bool FieldLink::editing() const
{
    Table *t = table();
    return t && (t->state() == TableState::Edit || t->state() == TableState::Insert);
}

void FieldLink::refresh()
{
    // Cleared before the signal, so text shown from the column is not later written back as if
    // typed.
    m_modified = false;
    emit refreshControl();
}

void FieldLink::onStateChanged()
{
    // Entering Edit keeps what the control shows (the key that caused it is on its way);
    // back to browse (post/cancel) or a new record shows the record again.
    Table *t = table();
    // Insert refreshes too; only Edit is passed over.
    if (!t || t->state() != TableState::Edit)
        refresh();
}

void FieldLink::onFieldChanged(const QString &column)
{
    // A change to the column from elsewhere replaces text typed here but not yet written.
    if (column.compare(m_field, Qt::CaseInsensitive) == 0)
        refresh();
}

void FieldLink::onUpdateRecord()
{
    // The mark is not cleared here: the edit and the memo clear it themselves once the column has
    // taken the text.
    if (m_modified && editing())
        emit writeControl();
}

} // namespace caldrin::controls
