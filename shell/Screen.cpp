// The screen base: window flags, modality without a nested loop, the form events and the
// keyboard conventions every screen shares.
#include "shell/Screen.h"
#include "shell/OperatorManual.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>

#include <algorithm>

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

void Screen::setWidthFitsCaption(bool on)
{
    m_widthFitsCaption = on;
    fitCaption();
}

void Screen::fitCaption()
{
    if (!m_widthFitsCaption)
        return;
    // The caption is drawn bold, beside the window's icon and its frame's ends.
    QFont title = font();
    title.setBold(true);
    const int wide = QFontMetrics(title).horizontalAdvance(windowTitle()) + 120;
    setMinimumWidth(wide);
    // A window of fixed size takes its layout's size: the layout is told too.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->addStrut(wide);
}

void Screen::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowTitleChange)
        fitCaption();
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
    fitCaption(); // the layout is there now
    // Sizes chosen for a wide screen still fit a small one (1024x768), and a window centred
    // over a smaller one does not start beyond the screen's edge.
    fitOnScreen(this);
    // A shown screen is the active one at once, so its activation work runs before the first
    // key; the window system's own activation, when it comes, is then not a second one.
    try {
        FormShow();
        activated();
    } catch (...) {
        // A screen whose opening failed is never left half-built: the operator reads why, and
        // it closes once the showing is over.
        platform::reportFailure(std::current_exception());
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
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
    // The window manager frames the window after it is shown: with the frame known, the
    // window is fitted again.
    if (e->type() == QEvent::Move && isVisible())
        fitOnScreen(this);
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

void fitOnScreen(QWidget *w)
{
    QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    const QMargins frame = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    const QSize room = area.marginsRemoved(frame).size();
    if (w->width() > room.width() || w->height() > room.height())
        w->resize(std::min(w->width(), room.width()), std::min(w->height(), room.height()));
    const QRect f = w->frameGeometry();
    const QPoint to(
        std::clamp(f.left(), area.left(), std::max(area.left(), area.right() + 1 - f.width())),
        std::clamp(f.top(), area.top(), std::max(area.top(), area.bottom() + 1 - f.height())));
    if (to != f.topLeft())
        w->move(to);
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
