// The data-bound widgets. A DataSource links one table object to many controls; each control is
// bound with setDataSource() and, most of them, setDataField(). They behave as the data module
// describes: the first key typed puts the table object into editing (a refused key is dropped),
// the typed text goes into the column on leaving the control or when the table object settles,
// a masked edit reads as its picture with blanks, Esc in a changed control is left to the screen.
// The edits and lists emit left() when the operator moves the focus from them to another control
// of their window (Tab, a click, a shortcut, the control hidden or disabled under the focus);
// a window losing the activation (a message box) or the control's own popup is not leaving, nor
// is a control losing the focus while another control's leaving is handled (a handler taking
// the focus back from the control that was receiving it).
#pragma once

#include "data/EditMask.h"
#include "data/Table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace caldrin::controls {

/// Letter case applied to typed letters.
enum class CharCase { Normal, Upper, Lower };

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

/// Bound edit: column mask (or a plain limit of the column's width), letter case, password echo.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);
    FieldLink *link() { return &m_link; }
    void setCharCase(CharCase c) { m_case = c; }
    CharCase charCase() const { return m_case; }
    /// A limit other than the column's width (0: the column's width).
    void setMaxChars(int n);
    /// The edit's text as it reads (masked: picture with literals and blanks).
    QString fieldText() const;
    void setReadOnlyData(bool on); // the column is shown but never typed into

signals:
    /// The operator left the edit; emitted before a changed text is written into the column,
    /// so link()->modified() still tells whether it was typed into.
    void left();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    void showField();
    void writeField();
    int limit() const;
    FieldLink m_link;
    CharCase m_case = CharCase::Normal;
    int m_maxChars = 0;
    EditMask m_mask;
    std::u32string m_positions;
    bool m_showing = false;
    bool m_inKey = false; // a key other than Paste is being handled
};

/// A masked edit that is not bound to a column (e.g. the locators' number edit).
class MaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskEdit(QWidget *parent = nullptr);
    void setEditMask(const QString &mask); // the data layer's notation; empty: plain edit
    QString editMask() const { return m_maskText; }
    /// Picture with literals and blanks ("   .   .   -  " untouched).
    QString maskedText() const;
    void setMaskedText(const QString &stored);
    void clearMasked();
    void setCharCase(CharCase c) { m_case = c; }

signals:
    void left(); // the operator left the edit

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void render();
    QString m_maskText;
    EditMask m_mask;
    std::u32string m_positions;
    CharCase m_case = CharCase::Normal;
    bool m_inKey = false;
};

/// Lookup list. List-only: shows `listField` of every visible row of the list source; choosing
/// locates the row whose `keyField` equals the choice (settling first). Column-bound (data
/// source + data field set): choosing edits the bound table object and writes the key.
///
/// Search mode (setSearchLimit, list-only lists over large tables): the entries are not the rows
/// of the list source but at most n values of `listField` that begin with the typed letters, in
/// the column's byte order, asked of the engine each time the typed text changes (as typed and
/// in upper case); a reload asks again for what the entries shown begin with, and dropping the
/// list down asks for the letters being gathered, or the first n of all when none are. The
/// chosen entry stays among the entries while it is still stored. The list's table object reads
/// none of its rows for the list: only choosing moves it, by a locate of the key column.
class DBLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    void setListSource(DataSource *ds);
    void setListField(const QString &column);
    void setKeyField(const QString &column);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);
    /// The chosen entry, or "" while nothing is chosen.
    QString chosenText() const;
    void reload(); // re-read the entries from the list source
    /// n > 0: search mode with at most n entries (see the class comment); 0: every row.
    void setSearchLimit(int n);
    int searchLimit() const { return m_searchLimit; }

    void showPopup() override;

signals:
    void chosen(const QString &text);
    void left(); // the operator left the list

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct Entry
    {
        QString text, key;
    };
    void choose(int index);
    void showField();
    void selectText(const QString &text);
    bool searchMode() const { return m_searchLimit > 0 && !m_link.bound(); }
    /// The entries beginning with `prefix` as typed or in upper case, first n in byte order.
    std::vector<Entry> search(const QString &prefix) const;
    /// Shows `entries`, and `keep` (the choice) among them in its place when it is not there.
    void showEntries(std::vector<Entry> entries, const QString &keep);
    /// A typed letter in search mode: the entries that begin with the letters gathered (the
    /// typed letter alone when none does); none when neither finds any.
    std::vector<Entry> searchTyped(const QString &letter);
    std::vector<Entry> shownEntries() const;
    int m_searchLimit = 0;
    QString m_prefix; // what the entries shown in search mode begin with
    QPointer<DataSource> m_list;
    QString m_listField, m_keyField;
    FieldLink m_link;
    bool m_loading = false;
    QString m_search;
    QTimer m_searchTimer;
    QString m_chosen;    // the entry of the last choice that moved the list's table object
    QString m_chosenKey; // its key (search mode)
};

/// Drop-down list bound to a column: fixed entries, free typing allowed.
class DBComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);
    void setCharCase(CharCase c) { m_case = c; }
    QString fieldText() const { return currentText(); }

signals:
    void left(); // the operator left the list; emitted before a changed text is written

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showField();
    void writeField();
    FieldLink m_link;
    CharCase m_case = CharCase::Normal;
    bool m_showing = false;
    bool m_inKey = false;
};

/// Check box bound to a yes/no column.
class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);

protected:
    void nextCheckState() override; // the operator's click: edit and write

private:
    void showField();
    FieldLink m_link;
};

/// Memo bound to a memo or text column; behaves as a bound edit.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);
    void setCharCase(CharCase c) { m_case = c; }
    void setMaxChars(int n) { m_maxChars = n; }
    void setReadOnlyData(bool on);
    QString fieldText() const { return toPlainText(); }

signals:
    void left(); // the operator left the memo; emitted before a changed text is written

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showField();
    void writeField();
    FieldLink m_link;
    CharCase m_case = CharCase::Normal;
    int m_maxChars = 0;
    bool m_showing = false;
    bool m_inKey = false;
};

/// Picture box bound to a bytes column (BMP file bytes), picture stretched.
class DBImage : public QLabel
{
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);
    /// Loads a picture file of any readable kind; it is written as BMP bytes at the next post.
    /// False (nothing changed) when the file cannot be read as a picture.
    bool loadFromFile(const QString &path);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void showField();
    void writeField();
    FieldLink m_link;
    QByteArray m_pending;
    bool m_hasPending = false;
};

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

/// The previous / next navigator buttons of the record screens.
class DBNavigatorButton : public QPushButton
{
    Q_OBJECT
public:
    enum class Kind { Prior, Next };
    explicit DBNavigatorButton(Kind kind, QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);

private:
    void updateEnabled();
    void move();
    Kind m_kind;
    QPointer<DataSource> m_ds;
};

} // namespace caldrin::controls
