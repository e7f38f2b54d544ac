// The lookup list (list-only or bound to a column) and the bound drop-down list with typing.
#include "controls/Lists.h"
#include "controls/Typing.h"
#include "data/Field.h"
#include "data/Table.h"
#include "data/TableSearch.h"
#include "data/Value.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

#include <algorithm>
#include <iterator>

namespace caldrin::controls {

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent), m_link(this)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    m_searchTimer.setSingleShot(true);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { m_search.clear(); });
    // Mouse choice and arrow keys both end in activated().
    connect(this, qOverload<int>(&QComboBox::activated), this, &DBLookupComboBox::choose);
    connect(&m_link, &FieldLink::refreshControl, this, &DBLookupComboBox::showField);
}

void DBLookupComboBox::setListSource(DataSource *ds)
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = ds;
    if (ds) {
        connect(ds, &DataSource::opened, this, &DBLookupComboBox::reload);
        connect(ds, &DataSource::closed, this, &DBLookupComboBox::reload);
        connect(ds, &DataSource::dataChanged, this, &DBLookupComboBox::reload);
    }
    reload();
}

void DBLookupComboBox::setListField(const QString &column)
{
    m_listField = column;
    reload();
}

void DBLookupComboBox::setKeyField(const QString &column)
{
    m_keyField = column;
    showField();
}

void DBLookupComboBox::setDataSource(DataSource *ds)
{
    m_link.setDataSource(ds);
}

void DBLookupComboBox::setDataField(const QString &column)
{
    m_link.setDataField(column);
}

QString DBLookupComboBox::chosenText() const
{
    return currentIndex() < 0 ? QString() : currentText();
}

void DBLookupComboBox::setSearchLimit(int n)
{
    m_searchLimit = std::max(n, 0);
    // Letters typed into the dropped-down list search too.
    view()->removeEventFilter(this);
    if (m_searchLimit > 0)
        view()->installEventFilter(this);
    m_prefix.clear();
    reload();
}

std::vector<DBLookupComboBox::Entry> DBLookupComboBox::search(const QString &prefix) const
{
    Table *t = m_list ? m_list->table() : nullptr;
    if (!t || !t->active() || m_listField.isEmpty() || !t->hasField(m_listField.toStdString()))
        return {};
    const std::string listColumn = m_listField.toStdString();
    const std::string keyColumn = m_keyField.isEmpty() ? listColumn : m_keyField.toStdString();
    const auto limit = static_cast<std::size_t>(m_searchLimit);
    const auto ask = [&](const QString &p) {
        return rowsBeginningWith(*t, listColumn, p.toStdString(), limit, {listColumn, keyColumn});
    };
    // The screens store names in upper case; what the operator typed is asked too, so a name
    // stored otherwise is found as typed. The two answers never share a row (they differ in
    // some letter of the prefix): merged in byte order, the first n.
    auto rows = ask(prefix.toUpper());
    if (prefix.toUpper() != prefix) {
        auto typed = ask(prefix);
        std::vector<std::vector<std::string>> merged;
        std::merge(rows.begin(), rows.end(), typed.begin(), typed.end(), std::back_inserter(merged),
                   [](const auto &a, const auto &b) { return a[0] < b[0]; });
        if (merged.size() > limit)
            merged.resize(limit);
        rows.swap(merged);
    }
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (const auto &r : rows)
        entries.push_back({QString::fromStdString(r[0]), QString::fromStdString(r[1])});
    return entries;
}

void DBLookupComboBox::showEntries(std::vector<Entry> entries, const QString &keep)
{
    if (!keep.isEmpty() && std::none_of(entries.begin(), entries.end(),
                                        [&](const Entry &e) { return e.text == keep; })) {
        const std::string k = keep.toStdString();
        auto at = std::find_if(entries.begin(), entries.end(),
                               [&](const Entry &e) { return e.text.toStdString() > k; });
        const QString key = m_chosenKey.isEmpty() ? keep : m_chosenKey;
        entries.insert(at, Entry{keep, key});
    }
    const bool wasLoading = m_loading;
    m_loading = true;
    clear();
    for (const Entry &e : entries)
        addItem(e.text, e.key);
    setCurrentIndex(keep.isEmpty() ? -1 : findText(keep, Qt::MatchExactly));
    m_loading = wasLoading;
}

void DBLookupComboBox::reload()
{
    const QString was = chosenText();
    if (searchMode()) {
        // The choice stays while a client of that name is still stored.
        QString keep;
        if (!was.isEmpty()) {
            const auto same = search(was);
            if (std::any_of(same.begin(), same.end(),
                            [&](const Entry &e) { return e.text == was; }))
                keep = was;
        }
        showEntries(search(m_prefix), keep);
        m_chosen = chosenText();
        if (m_chosen.isEmpty())
            m_chosenKey.clear();
        return;
    }
    m_loading = true;
    clear();
    Table *t = m_list ? m_list->table() : nullptr;
    if (t && t->active() && !m_listField.isEmpty() && t->hasField(m_listField.toStdString())) {
        const std::string column = m_listField.toStdString();
        const int n = t->recordCount();
        QStringList items;
        items.reserve(n);
        for (int i = 0; i < n; ++i)
            items << QString::fromStdString(t->rowText(i, column));
        addItems(items);
    }
    setCurrentIndex(-1);
    m_loading = false;
    if (m_link.bound())
        showField();
    else
        selectText(was); // a re-read list keeps the choice while the entry is still there
}

void DBLookupComboBox::selectText(const QString &text)
{
    m_loading = true;
    setCurrentIndex(text.isEmpty() ? -1 : findText(text, Qt::MatchExactly));
    m_loading = false;
    m_chosen = chosenText();
}

void DBLookupComboBox::showField()
{
    // Column-bound: show the entry whose key is the bound column's value.
    if (!m_link.bound())
        return;
    Table *bound = m_link.table();
    Table *list = m_list ? m_list->table() : nullptr;
    int index = -1;
    if (bound->active() && list && list->active() && !m_keyField.isEmpty() &&
        list->hasField(m_keyField.toStdString())) {
        const std::string key = bound->text(m_link.dataField().toStdString());
        const int n = std::min(count(), list->recordCount());
        for (int i = 0; i < n && !key.empty(); ++i)
            if (list->rowText(i, m_keyField.toStdString()) == key) {
                index = i;
                break;
            }
    }
    m_loading = true;
    setCurrentIndex(index);
    m_loading = false;
}

void DBLookupComboBox::choose(int index)
{
    if (m_loading || index < 0)
        return;
    Table *list = m_list ? m_list->table() : nullptr;
    if (!list || !list->active())
        return;
    // In search mode the entries are not the rows of the list's table object: each holds its
    // key, and nothing asks that table object for its rows.
    if (searchMode() ? index >= count() : index >= list->recordCount())
        return;
    const QString text = itemText(index);
    const std::string keyColumn =
        m_keyField.isEmpty() ? m_listField.toStdString() : m_keyField.toStdString();
    const std::string key =
        searchMode() ? itemData(index).toString().toStdString() : list->rowText(index, keyColumn);
    if (m_link.bound()) {
        if (!m_link.edit()) {
            showField();
            return;
        }
        m_link.table()->setText(m_link.dataField().toStdString(), key);
    }
    // Settles a pending change of the list's table object first. When that is refused the
    // table object stays where it was, and so does what the list shows.
    try {
        // In search mode the bound controls show only the chosen row: the record a settle
        // leaves current in between is one the table object would read every row for.
        const DataSourceHold held(searchMode() ? m_list.data() : nullptr);
        list->locate(keyColumn, key);
    } catch (...) {
        if (m_link.bound())
            showField();
        else if (searchMode())
            showEntries(shownEntries(), m_chosen); // the former choice, back among the entries
        else
            selectText(m_chosen);
        throw;
    }
    m_chosenKey = QString::fromStdString(key);
    selectText(text);
    emit chosen(text);
}

std::vector<DBLookupComboBox::Entry> DBLookupComboBox::searchTyped(const QString &letter)
{
    if (!m_searchTimer.isActive())
        m_search.clear();
    m_search += letter;
    m_searchTimer.start(QApplication::keyboardInputInterval());
    auto found = search(m_search);
    if (found.empty()) {
        m_search = letter;
        found = search(m_search);
    }
    if (!found.empty())
        m_prefix = m_search;
    return found;
}

std::vector<DBLookupComboBox::Entry> DBLookupComboBox::shownEntries() const
{
    std::vector<Entry> entries;
    for (int i = 0; i < count(); ++i)
        entries.push_back({itemText(i), itemData(i).toString()});
    return entries;
}

void DBLookupComboBox::showPopup()
{
    if (searchMode()) {
        if (!m_searchTimer.isActive())
            m_prefix.clear();
        showEntries(search(m_prefix), m_chosen);
    }
    QComboBox::showPopup();
}

bool DBLookupComboBox::eventFilter(QObject *watched, QEvent *e)
{
    // Letters typed into the dropped-down list in search mode: the entries that begin with
    // them, the first one highlighted; Enter or a click chooses, as in any list.
    if (watched == view() && e->type() == QEvent::KeyPress && searchMode()) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (isTyping(k) && !k->text().at(0).isSpace()) {
            auto found = searchTyped(k->text());
            if (!found.empty()) {
                // Nothing is chosen yet: the choice stays among the entries.
                const QString first = found.front().text;
                showEntries(std::move(found), m_chosen);
                view()->setCurrentIndex(
                    model()->index(findText(first, Qt::MatchExactly), modelColumn()));
            }
            return true;
        }
    }
    return QComboBox::eventFilter(watched, e);
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *e)
{
    // Typed letters choose the first entry that begins with them, in any letter case.
    if (isTyping(e) && !e->text().at(0).isSpace() && searchMode()) {
        // The first entry that begins with the letters is chosen, unless it is the choice;
        // the entries are then the matches alone.
        auto found = searchTyped(e->text());
        if (!found.empty()) {
            const bool same = found.front().text == m_chosen;
            showEntries(std::move(found), same ? m_chosen : QString());
            if (!same) {
                m_loading = true;
                setCurrentIndex(0);
                m_loading = false;
                choose(0);
            }
        }
        e->accept();
        return;
    }
    if (isTyping(e) && !e->text().at(0).isSpace()) {
        if (!m_searchTimer.isActive())
            m_search.clear();
        m_search += e->text();
        m_searchTimer.start(QApplication::keyboardInputInterval());
        int found = findText(m_search, Qt::MatchStartsWith);
        if (found < 0) {
            m_search = e->text();
            found = findText(m_search, Qt::MatchStartsWith);
        }
        if (found >= 0 && found != currentIndex()) {
            m_loading = true;
            setCurrentIndex(found);
            m_loading = false;
            choose(found);
        }
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void DBLookupComboBox::focusOutEvent(QFocusEvent *e)
{
    const LeavingScope leaving(this, e);
    m_searchTimer.stop();
    m_search.clear();
    QComboBox::focusOutEvent(e);
    if (leaving.left())
        emit left();
}

// ---------------------------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), m_link(this)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(&m_link, &FieldLink::refreshControl, this, &DBComboBox::showField);
    connect(&m_link, &FieldLink::writeControl, this, &DBComboBox::writeField);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        if (m_showing)
            return;
        if (!m_link.edit()) {
            showField();
            return;
        }
        m_link.setModified(true);
    });
    // Changes that do not come through typed keys (pastes, drops): editing and letter case.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (m_showing || m_inKey)
            return;
        if (!m_link.editing() && !m_link.edit()) {
            showField();
            return;
        }
        m_link.setModified(true);
        const QString cased = applyCase(currentText(), m_case);
        if (cased != currentText()) {
            const int at = lineEdit()->cursorPosition();
            lineEdit()->setText(cased);
            lineEdit()->setCursorPosition(at);
        }
    });
}

void DBComboBox::setDataSource(DataSource *ds)
{
    m_link.setDataSource(ds);
}

void DBComboBox::setDataField(const QString &column)
{
    m_link.setDataField(column);
}

void DBComboBox::showField()
{
    m_showing = true;
    Table *t = m_link.table();
    QString text;
    int width = 0;
    if (m_link.bound()) {
        const std::string column = m_link.dataField().toStdString();
        width = t->field(column).width();
        if (t->active())
            text = QString::fromStdString(t->text(column));
    }
    if (lineEdit())
        lineEdit()->setMaxLength(width > 0 ? width : 32767);
    const int index = findText(text, Qt::MatchExactly);
    setCurrentIndex(index);
    setEditText(text);
    m_showing = false;
}

void DBComboBox::writeField()
{
    if (!m_link.modified() || !m_link.bound() || !m_link.editing())
        return;
    m_link.table()->setText(m_link.dataField().toStdString(), currentText().toStdString());
    m_link.setModified(false);
}

void DBComboBox::keyPressEvent(QKeyEvent *e)
{
    const QScopedValueRollback<bool> inKey(m_inKey, !e->matches(QKeySequence::Paste));
    if (!changesText(e)) {
        QComboBox::keyPressEvent(e);
        return;
    }
    if (!m_link.edit()) {
        e->accept();
        return;
    }
    m_link.setModified(true);
    if (isTyping(e) && m_case != CharCase::Normal) {
        QKeyEvent cased = withText(e, applyCase(e->text(), m_case));
        QComboBox::keyPressEvent(&cased);
        e->setAccepted(cased.isAccepted());
        return;
    }
    QComboBox::keyPressEvent(e);
}

void DBComboBox::focusOutEvent(QFocusEvent *e)
{
    const LeavingScope leaving(this, e);
    QComboBox::focusOutEvent(e);
    if (leaving.left())
        emit left();
    if (leavesControl(e))
        writeField();
}

} // namespace caldrin::controls
