// The screen base: window flags, modality without a nested loop, the form events and the
// keyboard conventions every screen shares.
#include "shell/Screen.h"
#include "shell/OperatorManual.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

namespace caldrin::shell {

namespace {

// The screen that was last made active. Message boxes do not change it, so returning from one
// does not count as a new activation of the screen under it.
QPointer<Screen> g_lastActive;

const char *const kEnterProperty = "caldrinEnterMovesFocus";

bool isEnter(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

Screen::Screen(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Key preview: keys typed into any control of this screen pass through here first.
    qApp->installEventFilter(this);
}

Screen::~Screen()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void Screen::showModal()
{
    setWindowModality(Qt::ApplicationModal);
    show();
}

void Screen::showModeless()
{
    setWindowModality(Qt::NonModal);
    show();
}

void Screen::setEscCloses(bool on)
{
    m_escCloses = on;
}

void Screen::setEnterMovesFocus(std::initializer_list<QWidget *> controls)
{
    for (QWidget *c : controls)
        addEnterMovesFocus(c);
}

void Screen::addEnterMovesFocus(QWidget *control)
{
    if (control)
        control->setProperty(kEnterProperty, true);
}

void Screen::setHideOnClose(bool on)
{
    setAttribute(Qt::WA_DeleteOnClose, !on);
}

void Screen::setScreenMenu(QMenu *menu)
{
    m_menu = menu;
    for (QAction *a : menu->actions()) {
        // Shown in the menu and typed anywhere on the screen, also inside an edit.
        a->setShortcutContext(Qt::WindowShortcut);
        a->setShortcutVisibleInContextMenu(true);
        addAction(a);
    }
}

void Screen::focusNextFrom(QWidget *from)
{
    if (!from)
        from = focusWidget() ? focusWidget() : this;
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() != this || w == this || w->focusProxy())
            continue;
        if (!w->isEnabled() || !w->isVisibleTo(this) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

void Screen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (e->spontaneous())
        return;
    if (m_centered) {
        if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    FormShow();
    // A shown screen is the active one at once, so its activation work runs before the first
    // key; the window system's own activation, when it comes, is then not a second one.
    activated();
}

void Screen::activated()
{
    if (g_lastActive == this)
        return;
    g_lastActive = this;
    FormActivate();
}

void Screen::closeEvent(QCloseEvent *e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    if (g_lastActive == this)
        g_lastActive = nullptr;
    e->accept();
    emit closed();
}

void Screen::keyPressEvent(QKeyEvent *e)
{
    QWidget::keyPressEvent(e);
}

bool Screen::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && isVisible())
        activated();
    return QWidget::event(e);
}

bool Screen::eventFilter(QObject *watched, QEvent *e)
{
    // The screen's menu wins over every control's own (an edit's copy and paste).
    if (e->type() == QEvent::ContextMenu && m_menu && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        m_menu->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
        return true;
    }
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->window() == this && handleKey(w, static_cast<QKeyEvent *>(e)))
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

bool Screen::handleKey(QWidget *target, QKeyEvent *e)
{
    if (FormKeyPress(e))
        return true;
    // Help for the screen in front: the main window's own F1 does the same for itself.
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        openHelp(objectName());
        return true;
    }
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && m_escCloses) {
        // An open drop-down list takes this Esc for itself; the next one closes the screen.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            if (auto *list = qobject_cast<QComboBox *>(popup->parentWidget()))
                list->hidePopup();
            else
                popup->close();
            return true;
        }
        close();
        return true;
    }
    if (!isEnter(e))
        return false;
    if (auto *button = qobject_cast<QPushButton *>(target)) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    for (QWidget *w = target; w && w != this; w = w->parentWidget()) {
        if (w->property(kEnterProperty).toBool()) {
            focusNextFrom(w);
            return true;
        }
    }
    return false;
}

void focusShowingPage(QWidget *w, Qt::FocusReason reason)
{
    if (!w)
        return;
    // From the inside out: a page control within another page's tab shows both.
    for (QWidget *page = w; page && !page->isWindow(); page = page->parentWidget()) {
        QWidget *stack = page->parentWidget();
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    }
    w->setFocus(reason);
}

} // namespace caldrin::shell
