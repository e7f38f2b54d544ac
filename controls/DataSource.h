// The data link: a DataSource links one table object to many controls; each control is bound
// with setDataSource() and, most of them, setDataField(), and holds a FieldLink to the pair.
// They behave as the data module describes: the first key typed puts the table object into
// editing (a refused key is dropped), the typed text goes into the column on leaving the
// control or when the table object settles, a masked edit reads as its picture with blanks, Esc
// in a changed control is left to the screen.
// The edits and lists emit left() when the operator moves the focus from them to another control
// of their window (Tab, a click, a shortcut, the control hidden or disabled under the focus);
// a window losing the activation (a message box) or the control's own popup is not leaving, nor
// is a control losing the focus while another control's leaving is handled (a handler taking
// the focus back from the control that was receiving it).
#pragma once

#include "data/TableObserver.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace caldrin {
class Table;
} // namespace caldrin

namespace caldrin::controls {

/// Bridges one table object's events to Qt signals. Destroy it (or setTable(nullptr)) before
/// its table object: the data module outlives the screens that own data sources.
class DataSource : public QObject, public TableObserver
{
    Q_OBJECT
public:
    explicit DataSource(Table *table = nullptr, QObject *parent = nullptr);
    ~DataSource() override;
    Table *table() const { return m_table; }
    void setTable(Table *table);

    void tableEvent(TableEvent event, const std::string &column) override;

    /// While held (holds nest), the table object's events are gathered, except "write your
    /// changed text now", which goes through: when the last hold ends each kind gathered is told
    /// once, so the controls show only where the steps ended. Steps such as settle + locate
    /// would otherwise show the record in between, which a lookup table object reads every row
    /// to find.
    void hold();
    void release();

signals:
    void opened();
    void closed();
    void scrolled(); // current record moved: controls show the record again
    void stateChanged();
    void fieldChanged(const QString &column);
    void dataChanged();  // rows re-read or visible set changed
    void updateRecord(); // write changed text now

private:
    Table *m_table = nullptr;
    int m_holds = 0;
    std::vector<TableEvent> m_held;
    QStringList m_heldFields;
};

/// Holds a data source for a scope (see DataSource::hold).
class DataSourceHold
{
public:
    explicit DataSourceHold(DataSource *ds) : m_ds(ds)
    {
        if (m_ds)
            m_ds->hold();
    }
    ~DataSourceHold()
    {
        if (m_ds)
            m_ds->release();
    }
    DataSourceHold(const DataSourceHold &) = delete;
    DataSourceHold &operator=(const DataSourceHold &) = delete;

private:
    QPointer<DataSource> m_ds;
};

/// Common binding of one control to (data source, column).
class FieldLink : public QObject
{
    Q_OBJECT
public:
    explicit FieldLink(QWidget *control);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);
    DataSource *dataSource() const { return m_ds; }
    Table *table() const;
    QString dataField() const { return m_field; }
    bool bound() const;
    /// Puts the table object into editing when it browses; false when it cannot.
    bool edit();
    bool editing() const;
    /// Marks the control's text as changed by the operator.
    void setModified(bool on) { m_modified = on; }
    bool modified() const { return m_modified; }

signals:
    void refreshControl(); // show the column again
    void writeControl();   // write the changed text into the column

private:
    void onStateChanged();
    void onFieldChanged(const QString &column);
    void onUpdateRecord();
    void refresh();
    QWidget *m_control;
    QPointer<DataSource> m_ds;
    QString m_field;
    bool m_modified = false;
};

} // namespace caldrin::controls
