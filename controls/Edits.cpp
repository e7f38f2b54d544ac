// The bound edit, the plain masked edit and the bound memo. The two edits type into an edit mask
// the same way: a key fills the next input position, Backspace/Delete clear one, literals are
// skipped.
#include "controls/Edits.h"
#include "controls/Typing.h"
#include "data/Field.h"
#include "data/Table.h"
#include "data/Value.h"
#include "platform/Formats.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextCursor>

#include <algorithm>
#include <vector>

namespace caldrin::controls {

QString applyCase(const QString &text, CharCase c)
{
    if (c == CharCase::Normal)
        return text;
    // Character by character, with the one-character mappings only: a letter whose capital is
    // several characters ("ß" -> "SS") stays as typed, so one key stays one character.
    std::u32string out = text.toStdU32String();
    for (char32_t &ch : out)
        ch = c == CharCase::Upper ? QChar::toUpper(ch) : QChar::toLower(ch);
    return QString::fromStdU32String(out);
}

QString shownValue(const Value &v, const std::string &text)
{
    if (v.isCurrency())
        return platform::formatMoney(v.asCurrency().tenThousandths);
    return QString::fromStdString(text);
}

int codePoints(const QString &text)
{
    return static_cast<int>(text.toUcs4().size());
}

bool isTyping(const QKeyEvent *e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

bool changesText(const QKeyEvent *e)
{
    return isTyping(e) || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
           e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
           e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo) ||
           e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteStartOfWord);
}

bool leavesControl(const QFocusEvent *e)
{
    // The window losing activation (a message box) or a popup menu is not leaving the control.
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

namespace {
// The windows of the controls whose focus-out is being handled, innermost last. Only the same
// window counts: a screen that a handler opens modally is left control by control as usual.
std::vector<const QWidget *> g_handling;
} // namespace

LeavingScope::LeavingScope(const QWidget *control, const QFocusEvent *e)
    : m_window(control->window())
{
    // The focus must have arrived at another control of the same window: none at all (cleared)
    // or one in another window (a popup's list view) is not the operator moving on.
    const QWidget *now = QApplication::focusWidget();
    m_left = std::find(g_handling.begin(), g_handling.end(), m_window) == g_handling.end() &&
             leavesControl(e) && now && now != control && !control->isAncestorOf(now) &&
             now->window() == m_window;
    g_handling.push_back(m_window);
}

LeavingScope::~LeavingScope()
{
    g_handling.pop_back();
}

QKeyEvent withText(const QKeyEvent *e, const QString &text)
{
    return QKeyEvent(e->type(), e->key(), e->modifiers(), text, e->isAutoRepeat(),
                     static_cast<ushort>(e->count()));
}

// ---------------------------------------------------------------------------------------------

MaskTyping::MaskTyping(QLineEdit *edit, const EditMask &mask, std::u32string &positions)
    : m_edit(edit), m_mask(mask), m_pos(positions)
{
}

void MaskTyping::render(int cursor)
{
    m_edit->setText(QString::fromStdString(m_mask.displayText(m_pos)));
    m_edit->setCursorPosition(std::clamp(cursor, 0, m_mask.length()));
}

int MaskTyping::firstInput() const
{
    return m_mask.nextInput(0);
}

bool MaskTyping::clearSelection(const std::function<bool()> &mayChange)
{
    if (!m_edit->hasSelectedText())
        return false;
    const int from = m_edit->selectionStart();
    const int to = from + static_cast<int>(m_edit->selectedText().size());
    if (!mayChange())
        return true;
    for (int i = from; i < to && i < m_mask.length(); ++i)
        if (!m_mask.isLiteral(i))
            m_pos[i] = U'\0';
    render(from);
    return true;
}

bool MaskTyping::stepOverLiteral(char32_t ch)
{
    // A number typed as printed brings its own punctuation: the "." or "-" typed where the
    // mask has it is that literal, never a sign or a character for the next position. The
    // cursor has usually stepped over it already (it skips literals after each character).
    const int cur = m_edit->cursorPosition();
    for (int p = cur - 1; m_mask.isLiteral(p); --p) {
        if (m_mask.literalAt(p) == ch)
            return true;
    }
    for (int p = cur; m_mask.isLiteral(p); ++p) {
        if (m_mask.literalAt(p) == ch) {
            m_edit->setCursorPosition(m_mask.nextInput(p + 1));
            return true;
        }
    }
    return false;
}

bool MaskTyping::typeChar(char32_t ch, const std::function<bool()> &mayChange)
{
    // Into an empty edit a number begins at the start, wherever the click left the cursor.
    if (std::all_of(m_pos.begin(), m_pos.end(), [](char32_t c) { return c == U'\0'; }))
        m_edit->setCursorPosition(firstInput());
    if (stepOverLiteral(ch))
        return false;
    const int at = m_mask.nextInput(m_edit->cursorPosition());
    if (at >= m_mask.length() || !m_mask.accepts(at, ch))
        return false;
    if (!mayChange())
        return false;
    // Asking to edit may have shown the record again: place by the cursor as it is now.
    const int pos = m_mask.nextInput(m_edit->cursorPosition());
    if (pos >= m_mask.length() || !m_mask.accepts(pos, ch))
        return false;
    m_pos[pos] = m_mask.input(pos, ch); // the position's own form (capitals)
    const int next = m_mask.nextInput(pos + 1);
    render(next);
    return true;
}

MaskTyping::Result MaskTyping::key(QKeyEvent *e, CharCase c, bool readOnly,
                                   const std::function<bool()> &mayChange)
{
    const int cur = m_edit->cursorPosition();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (e->matches(QKeySequence::Paste)) {
        if (readOnly)
            return Dropped;
        // A paste replaces what is selected.
        bool changed = clearSelection(mayChange);
        for (char32_t ch : QGuiApplication::clipboard()->text().toStdU32String())
            changed = typeChar(ch, mayChange) || changed;
        return changed ? Changed : Dropped;
    }
    if (e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        e->matches(QKeySequence::Redo))
        return Dropped;
    switch (e->key()) {
    case Qt::Key_Backspace: {
        if (readOnly)
            return Dropped;
        if (clearSelection(mayChange))
            return Changed;
        const int p = m_mask.previousInput(cur);
        if (p < 0 || !mayChange())
            return Dropped;
        m_pos[p] = U'\0';
        render(p);
        return Changed;
    }
    case Qt::Key_Delete: {
        if (readOnly)
            return Dropped;
        if (clearSelection(mayChange))
            return Changed;
        const int p = m_mask.nextInput(cur);
        if (p >= m_mask.length() || !mayChange())
            return Dropped;
        m_pos[p] = U'\0';
        render(p);
        return Changed;
    }
    case Qt::Key_Left:
        if (!shift) {
            const int p = m_mask.previousInput(cur);
            m_edit->setCursorPosition(p >= 0 ? p : firstInput());
            return Moved;
        }
        return NotMine;
    case Qt::Key_Right:
        if (!shift) {
            m_edit->setCursorPosition(m_mask.nextInput(std::min(cur + 1, m_mask.length())));
            return Moved;
        }
        return NotMine;
    case Qt::Key_Home:
        if (!shift) {
            m_edit->setCursorPosition(firstInput());
            return Moved;
        }
        return NotMine;
    default:
        break;
    }
    if (isTyping(e)) {
        if (readOnly)
            return Dropped;
        bool changed = false;
        const std::u32string text = applyCase(e->text(), c).toStdU32String();
        if (m_edit->hasSelectedText()) {
            const int at = m_mask.nextInput(m_edit->selectionStart());
            if (at >= m_mask.length() || !m_mask.accepts(at, text.front()) || !mayChange())
                return Dropped;
            clearSelection(mayChange);
            changed = true;
        }
        for (char32_t ch : text)
            changed = typeChar(ch, mayChange) || changed;
        return changed ? Changed : Dropped;
    }
    return NotMine;
}

// ---------------------------------------------------------------------------------------------

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), m_link(this)
{
    setMaxLength(32767);
    connect(&m_link, &FieldLink::refreshControl, this, &DBEdit::showField);
    connect(&m_link, &FieldLink::writeControl, this, &DBEdit::writeField);
    // Changes that do not come through keys (context-menu paste, drops).
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_showing || !m_mask.isEmpty())
            return;
        if (!m_link.editing() && !m_link.edit()) {
            showField();
            return;
        }
        // Pasted or dropped letters take the edit's letter case, as typed ones do.
        if (!m_inKey && m_case != CharCase::Normal) {
            const QString cased = applyCase(text(), m_case);
            if (cased != text()) {
                const int at = cursorPosition();
                setText(cased);
                setCursorPosition(at);
            }
        }
        const int max = limit();
        if (max > 0 && codePoints(text()) > max)
            setText(QString::fromStdU32String(text().toStdU32String().substr(0, max)));
        m_link.setModified(true);
    });
}

void DBEdit::setDataSource(DataSource *ds)
{
    m_link.setDataSource(ds);
}

void DBEdit::setDataField(const QString &column)
{
    m_link.setDataField(column);
}

void DBEdit::setMaxChars(int n)
{
    m_maxChars = n;
}

void DBEdit::setReadOnlyData(bool on)
{
    setReadOnly(on);
}

int DBEdit::limit() const
{
    if (m_maxChars > 0)
        return m_maxChars;
    Table *t = m_link.table();
    if (t && m_link.bound())
        return t->field(m_link.dataField().toStdString()).width();
    return 0;
}

QString DBEdit::fieldText() const
{
    if (!m_mask.isEmpty())
        return QString::fromStdString(m_mask.storedText(m_positions));
    return text();
}

void DBEdit::showField()
{
    m_showing = true;
    Table *t = m_link.table();
    const bool bound = m_link.bound();
    const std::string column = m_link.dataField().toStdString();
    QString stored;
    if (bound && t->active())
        stored = shownValue(t->value(column), t->text(column));
    // The column object's mask is read each time: a screen may have set another one.
    m_mask = bound ? EditMask(t->field(column).editMask()) : EditMask();
    if (!m_mask.isEmpty()) {
        setContextMenuPolicy(Qt::NoContextMenu);
        m_positions = m_mask.fromStored(stored.toStdString());
        MaskTyping(this, m_mask, m_positions).render(m_mask.nextInput(0));
    } else {
        setContextMenuPolicy(Qt::DefaultContextMenu);
        m_positions.clear();
        setText(stored);
    }
    m_showing = false;
}

void DBEdit::writeField()
{
    Table *t = m_link.table();
    if (!m_link.modified() || !m_link.bound() || !m_link.editing())
        return;
    // Still marked changed when the column refuses the text: the next settle tries again.
    t->setText(m_link.dataField().toStdString(), fieldText().toStdString());
    m_link.setModified(false);
}

void DBEdit::keyPressEvent(QKeyEvent *e)
{
    const QScopedValueRollback<bool> inKey(m_inKey, !e->matches(QKeySequence::Paste));
    auto mayChange = [this] {
        if (!m_link.edit())
            return false;
        m_link.setModified(true);
        return true;
    };
    if (!m_mask.isEmpty()) {
        const auto r =
            MaskTyping(this, m_mask, m_positions).key(e, m_case, isReadOnly(), mayChange);
        if (r == MaskTyping::NotMine)
            QLineEdit::keyPressEvent(e);
        else
            e->accept();
        return;
    }
    if (isReadOnly() || !changesText(e)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // The first key puts the table object into editing; a refused key is dropped.
    if (!m_link.edit()) {
        e->accept();
        return;
    }
    // A secret column shows a stand-in, never the stored value: typing replaces it whole.
    if (!m_link.modified() && m_link.bound() &&
        m_link.table()->field(m_link.dataField().toStdString()).secret() &&
        text() == QString::fromUtf8(Field::secretStandIn)) {
        clear();
        if (!isTyping(e)) {
            m_link.setModified(true);
            e->accept();
            return;
        }
    }
    if (isTyping(e)) {
        const QString typed = applyCase(e->text(), m_case);
        const int max = limit();
        if (max > 0 && codePoints(text()) - codePoints(selectedText()) + codePoints(typed) > max) {
            e->accept();
            return;
        }
        m_link.setModified(true);
        QKeyEvent cased = withText(e, typed);
        QLineEdit::keyPressEvent(&cased);
        e->setAccepted(cased.isAccepted());
        return;
    }
    m_link.setModified(true);
    QLineEdit::keyPressEvent(e);
}

void DBEdit::inputMethodEvent(QInputMethodEvent *e)
{
    const QString commit = e->commitString();
    if (commit.isEmpty() || isReadOnly()) {
        QLineEdit::inputMethodEvent(e);
        return;
    }
    for (const QChar ch : commit) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        keyPressEvent(&key);
    }
}

void DBEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (!m_mask.isEmpty() && !hasSelectedText())
        setCursorPosition(m_mask.nextInput(0));
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    const LeavingScope leaving(this, e);
    QLineEdit::focusOutEvent(e);
    if (leaving.left())
        emit left();
    if (leavesControl(e))
        writeField();
}

// ---------------------------------------------------------------------------------------------

MaskEdit::MaskEdit(QWidget *parent) : QLineEdit(parent)
{
    // Pasted or dropped letters take the edit's letter case, as typed ones do.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_inKey || m_case == CharCase::Normal || !m_mask.isEmpty())
            return;
        const QString cased = applyCase(text(), m_case);
        if (cased != text()) {
            const int at = cursorPosition();
            setText(cased);
            setCursorPosition(at);
        }
    });
}

void MaskEdit::setEditMask(const QString &mask)
{
    m_maskText = mask;
    m_mask = EditMask(mask.toStdString());
    if (m_mask.isEmpty()) {
        setContextMenuPolicy(Qt::DefaultContextMenu);
        m_positions.clear();
        clear();
        return;
    }
    setContextMenuPolicy(Qt::NoContextMenu);
    clearMasked();
}

QString MaskEdit::maskedText() const
{
    if (m_mask.isEmpty())
        return text();
    return QString::fromStdString(m_mask.storedText(m_positions));
}

void MaskEdit::setMaskedText(const QString &stored)
{
    if (m_mask.isEmpty()) {
        setText(stored);
        return;
    }
    m_positions = m_mask.fromStored(stored.toStdString());
    render();
}

void MaskEdit::clearMasked()
{
    if (m_mask.isEmpty()) {
        clear();
        return;
    }
    m_positions.assign(static_cast<std::size_t>(m_mask.length()), U'\0');
    render();
}

void MaskEdit::render()
{
    MaskTyping(this, m_mask, m_positions).render(m_mask.nextInput(0));
}

void MaskEdit::focusOutEvent(QFocusEvent *e)
{
    const LeavingScope leaving(this, e);
    QLineEdit::focusOutEvent(e);
    if (leaving.left())
        emit left();
}

void MaskEdit::keyPressEvent(QKeyEvent *e)
{
    const QScopedValueRollback<bool> inKey(m_inKey, !e->matches(QKeySequence::Paste));
    if (m_mask.isEmpty()) {
        if (isTyping(e) && m_case != CharCase::Normal) {
            QKeyEvent cased = withText(e, applyCase(e->text(), m_case));
            QLineEdit::keyPressEvent(&cased);
            e->setAccepted(cased.isAccepted());
            return;
        }
        QLineEdit::keyPressEvent(e);
        return;
    }
    const auto r =
        MaskTyping(this, m_mask, m_positions).key(e, m_case, isReadOnly(), [] { return true; });
    if (r == MaskTyping::NotMine)
        QLineEdit::keyPressEvent(e);
    else
        e->accept();
}

// ---------------------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent), m_link(this)
{
    connect(&m_link, &FieldLink::refreshControl, this, &DBMemo::showField);
    connect(&m_link, &FieldLink::writeControl, this, &DBMemo::writeField);
    // Changes that do not come through keys (context-menu paste, drops).
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing || isReadOnly())
            return;
        if (!m_link.editing() && !m_link.edit()) {
            showField();
            return;
        }
        m_link.setModified(true);
        // Pasted or dropped letters take the memo's letter case, as typed ones do.
        if (!m_inKey && m_case != CharCase::Normal) {
            const QString text = toPlainText();
            const QString cased = applyCase(text, m_case);
            if (cased != text) {
                const int at = textCursor().position();
                m_showing = true;
                setPlainText(cased);
                m_showing = false;
                QTextCursor c = textCursor();
                c.setPosition(std::min(at, static_cast<int>(cased.size())));
                setTextCursor(c);
            }
        }
    });
}

void DBMemo::setDataSource(DataSource *ds)
{
    m_link.setDataSource(ds);
}

void DBMemo::setDataField(const QString &column)
{
    m_link.setDataField(column);
}

void DBMemo::setReadOnlyData(bool on)
{
    setReadOnly(on);
}

void DBMemo::showField()
{
    m_showing = true;
    Table *t = m_link.table();
    if (m_link.bound() && t->active())
        setPlainText(QString::fromStdString(t->text(m_link.dataField().toStdString())));
    else
        clear();
    m_showing = false;
}

void DBMemo::writeField()
{
    if (!m_link.modified() || !m_link.bound() || !m_link.editing())
        return;
    m_link.table()->setText(m_link.dataField().toStdString(), toPlainText().toStdString());
    m_link.setModified(false);
}

void DBMemo::keyPressEvent(QKeyEvent *e)
{
    const QScopedValueRollback<bool> inKey(m_inKey, !e->matches(QKeySequence::Paste));
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The screen base marks the controls it moves the focus from ("caldrinEnterMovesFocus").
    if (enter &&
        (property("enterMovesFocus").toBool() || property("caldrinEnterMovesFocus").toBool())) {
        e->ignore(); // the screen moves the focus
        return;
    }
    if (isReadOnly() || !(changesText(e) || enter)) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    if (!m_link.edit()) {
        e->accept();
        return;
    }
    QString typed = isTyping(e) ? applyCase(e->text(), m_case) : QString();
    if (enter)
        typed = QStringLiteral("\n");
    int max = m_maxChars;
    if (max <= 0 && m_link.bound())
        max = m_link.table()->field(m_link.dataField().toStdString()).width();
    if (!typed.isEmpty() && max > 0) {
        const int selected = codePoints(textCursor().selectedText());
        if (codePoints(toPlainText()) - selected + codePoints(typed) > max) {
            e->accept();
            return;
        }
    }
    m_link.setModified(true);
    if (isTyping(e) && m_case != CharCase::Normal) {
        QKeyEvent cased = withText(e, typed);
        QPlainTextEdit::keyPressEvent(&cased);
        e->setAccepted(cased.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void DBMemo::focusOutEvent(QFocusEvent *e)
{
    const LeavingScope leaving(this, e);
    QPlainTextEdit::focusOutEvent(e);
    if (leaving.left())
        emit left();
    if (leavesControl(e))
        writeField();
}

} // namespace caldrin::controls
