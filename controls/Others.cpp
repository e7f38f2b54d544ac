// The bound check box, memo and picture box.
#include "controls/DataControls.h"
#include "controls/Typing.h"

#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QTextCursor>

#include <algorithm>

namespace caldrin::controls {

// Three widgets tie themselves to one column of a table object through a FieldLink: its
// refreshControl signal makes them show the record, and the memo and the picture box also answer
// writeControl by storing what they hold. A change by the operator counts only once edit() has
// agreed to it. The check box then writes at the click itself, while the memo and the picture box
// mark the link modified and write later, when there is something pending, a bound column and a
// table in editing.
DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent), m_link(this)
{
    connect(&m_link, &FieldLink::refreshControl, this, &DBCheckBox::showField);
}

void DBCheckBox::setDataSource(DataSource *ds)
{
    m_link.setDataSource(ds);
}

void DBCheckBox::setDataField(const QString &column)
{
    m_link.setDataField(column);
}

void DBCheckBox::showField()
{
    Table *t = m_link.table();
    // The order of the tests matters: t is used only after bound() has said yes. An unbound link
    // or an inactive table shows an unchecked box.
    const bool on =
        m_link.bound() && t->active() && t->value(m_link.dataField().toStdString()).asBoolean();
    setChecked(on);
}

// A refused edit() returns before the base class runs, so the box keeps the state it had.
void DBCheckBox::nextCheckState()
{
    // Only the operator's click writes; setChecked() from code only changes what is shown.
    if (!m_link.edit())
        return;
    // The base class flips the state first, so isChecked() below already gives the new value.
    QCheckBox::nextCheckState();
    m_link.table()->setValue(m_link.dataField().toStdString(), Value::boolean(isChecked()));
}

// ---------------------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent), m_link(this)
{
    connect(&m_link, &FieldLink::refreshControl, this, &DBMemo::showField);
    connect(&m_link, &FieldLink::writeControl, this, &DBMemo::writeField);
    // Changes that do not come through keys (context-menu paste, drops).
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText() and clear() also emit textChanged; without m_showing, merely showing a
        // record would ask for editing and mark the link modified.
        if (m_showing || isReadOnly())
            return;
        // The text has already changed by now, so a refusal is undone by showing the column's
        // value again.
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
                // setPlainText() sends the cursor back to the start, so its position is kept and
                // restored, capped at the end of the cased text.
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

// The widget's own flag holds the state; the textChanged handler and keyPressEvent() test it
// before they ask for editing.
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
    // Cleared only after the write: if setText() throws, the text still counts as pending.
    m_link.setModified(false);
}

void DBMemo::keyPressEvent(QKeyEvent *e)
{
    // While a key other than paste is handled, the textChanged handler leaves the letter case
    // alone, because typed text is cased below. The old value comes back at every return.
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
    // A positive m_maxChars wins over the column's width; if neither is above 0, the length is
    // unlimited.
    int max = m_maxChars;
    if (max <= 0 && m_link.bound())
        max = m_link.table()->field(m_link.dataField().toStdString()).width();
    if (!typed.isEmpty() && max > 0) {
        // Typed text replaces the selection, so that part is not counted. With a limit of 10 and
        // 10 characters present, typing one over 3 selected gives 10 - 3 + 1 = 8 and passes; with
        // none selected it gives 11 and the key is swallowed.
        const int selected = codePoints(textCursor().selectedText());
        if (codePoints(toPlainText()) - selected + codePoints(typed) > max) {
            e->accept();
            return;
        }
    }
    m_link.setModified(true);
    if (isTyping(e) && m_case != CharCase::Normal) {
        // The base class inserts the text the event carries, so it gets a copy with the cased
        // letters, and the copy's accepted state is handed back to the real event.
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
    // Emitted before writeField(), so slots of left() run ahead of this handler's own write.
    if (leaving.left())
        emit left();
    if (leavesControl(e))
        writeField();
}

// ---------------------------------------------------------------------------------------------

DBImage::DBImage(QWidget *parent) : QLabel(parent), m_link(this)
{
    setScaledContents(true);
    connect(&m_link, &FieldLink::refreshControl, this, &DBImage::showField);
    connect(&m_link, &FieldLink::writeControl, this, &DBImage::writeField);
}

void DBImage::setDataSource(DataSource *ds)
{
    m_link.setDataSource(ds);
}

void DBImage::setDataField(const QString &column)
{
    m_link.setDataField(column);
}

// Showing a record drops a loaded picture that was not yet written. Missing, empty or undecodable
// bytes all leave the pixmap null, which clears the label.
void DBImage::showField()
{
    m_pending.clear();
    m_hasPending = false;
    Table *t = m_link.table();
    QPixmap picture;
    if (m_link.bound() && t->active()) {
        const Value v = t->value(m_link.dataField().toStdString());
        if (v.isBytes() && !v.asBytes().empty()) {
            const auto &b = v.asBytes();
            picture.loadFromData(b.data(), static_cast<uint>(b.size()));
        }
    }
    if (picture.isNull())
        clear();
    else
        setPixmap(picture);
}

// Decoding and converting to BMP come before edit(), so an unreadable file returns false without
// putting the table into editing. The column receives BMP bytes whatever the file's format.
bool DBImage::loadFromFile(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return false;
    // Editing first: entering it may show the record again.
    if (!m_link.edit())
        return false;
    m_pending = bmp;
    m_hasPending = true;
    m_link.setModified(true);
    setPixmap(QPixmap::fromImage(image));
    return true;
}

void DBImage::writeField()
{
    if (!m_hasPending || !m_link.bound() || !m_link.editing())
        return;
    Value::Bytes bytes(m_pending.begin(), m_pending.end());
    m_link.table()->setValue(m_link.dataField().toStdString(), Value::bytes(std::move(bytes)));
    // This flag alone says whether a picture waits; the bytes stay in m_pending until the next
    // load or showField().
    m_hasPending = false;
    m_link.setModified(false);
}

void DBImage::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e); // the picture is stretched by scaledContents
}

} // namespace caldrin::controls
