// The lookup list and the drop-down list (see controls/DataSource.h for how bound controls
// behave and when they emit left()).
#pragma once

#include "controls/CharCase.h"
#include "controls/DataSource.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <vector>

namespace caldrin::controls {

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

} // namespace caldrin::controls
