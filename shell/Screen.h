// The base of every screen: a top-level window without title-bar buttons, shown
// application-modal without a nested event loop, deleted on close unless told otherwise, with
// the shared keyboard conventions (Esc closes when enabled; Enter moves the focus in the listed
// entry controls and is swallowed; Enter on a focused button presses it).
//
// Events: FormShow on every (non-spontaneous) show; FormActivate when the screen is shown and
// each time it becomes the active screen again after another screen was active (message boxes
// do not count, as they are not screens); FormClose on close; FormCloseQuery before closing
// (false keeps the screen open). FormKeyPress sees every key typed in any control of the
// screen first (key preview); returning true swallows the key.
#pragma once

#include "platform/Guard.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <type_traits>

class QMenu;

namespace caldrin::shell {

/// The shortcut keys of the record screens' menu items, the same on every screen with such a
/// menu (none is a key the edits take for themselves).
inline const char *const novoKeys = "Ctrl+N";
inline const char *const salvarKeys = "Ctrl+S";
inline const char *const alterarKeys = "Ctrl+T";
inline const char *const cancelarKeys = "Ctrl+L";
/// The audit trail of the record shown ("Auditoria").
inline const char *const auditoriaKeys = "Ctrl+Shift+A";

class Screen : public QWidget
{
    Q_OBJECT
public:
    explicit Screen(QWidget *parent = nullptr);
    ~Screen() override;

    /// Application-modal, shown, returns at once; `closed` tells when it ends.
    void showModal();
    /// Shown without blocking other windows.
    void showModeless();

    /// Esc closes the screen (a key of its FormKeyPress).
    void setEscCloses(bool on);
    bool escCloses() const { return m_escCloses; }
    /// Enter in these controls moves the focus to the next control in tab order.
    void setEnterMovesFocus(std::initializer_list<QWidget *> controls);
    void addEnterMovesFocus(QWidget *control);
    /// Hidden instead of deleted when closed (screens that keep their state between openings).
    void setHideOnClose(bool on);
    /// At least as wide as its caption, which the window manager would otherwise cut ("CALDRIN
    /// - F... /Concordata"); followed whenever the caption changes.
    void setWidthFitsCaption(bool on);
    /// Centred on the desktop each time it is shown.
    void setCentered(bool on) { m_centered = on; }

    /// The screen's pop-up menu: the right button or the menu key over any control of the
    /// screen opens it, in place of the control's own menu, and its items' shortcut keys work
    /// wherever the focus is on the screen.
    void setScreenMenu(QMenu *menu);

    /// Moves the focus from `from` to the next control in tab order (wrapping).
    void focusNextFrom(QWidget *from);

    /// connect() through the screens' exception guard (platform/Guard.h): `handler` (a
    /// callable, or a member function of this screen) runs with this screen as the context,
    /// and what it throws is shown in the default error box inside the slot.
    template <class Sender, class Signal, class Handler>
    QMetaObject::Connection on(Sender *sender, Signal signal, Handler handler)
    {
        if constexpr (std::is_member_function_pointer_v<Handler>) {
            auto *self = static_cast<typename MemberOf<Handler>::Class *>(this);
            return connect(
                sender, signal, this,
                platform::guarded([self, handler](auto &&...args)
                                      -> decltype(void(std::invoke(
                                          handler, self, std::forward<decltype(args)>(args)...))) {
                    std::invoke(handler, self, std::forward<decltype(args)>(args)...);
                }));
        } else {
            return connect(sender, signal, this, platform::guarded(std::move(handler)));
        }
    }

signals:
    void closed();

protected:
    /// Hooks named after the screens' events (show, activate, close); the defaults do nothing.
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormClose() {}
    virtual bool FormCloseQuery() { return true; }
    virtual bool FormKeyPress(QKeyEvent *) { return false; }

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    template <class> struct MemberOf;
    template <class R, class C, class... A> struct MemberOf<R (C::*)(A...)>
    {
        using Class = C;
    };

    void activated();
    void fitCaption();
    bool handleKey(QWidget *target, QKeyEvent *e);

    bool m_escCloses = false;
    bool m_centered = false;
    bool m_widthFitsCaption = false;
    QPointer<QMenu> m_menu;
};

/// Makes the window `w` fit the work area of its screen (smaller when it is larger) and moves
/// it, frame included, wholly onto it; a window already inside stays where it is.
void fitOnScreen(QWidget *w);

/// Gives `w` the focus, first showing the tab page of every page control that holds it, so the
/// keys that follow go where the operator sees the cursor.
void focusShowingPage(QWidget *w, Qt::FocusReason reason = Qt::OtherFocusReason);

/// Finds a child widget by object name; nullptr when there is none.
template <class W> W *child(QWidget *w, const char *name)
{
    return w->findChild<W *>(name);
}

} // namespace caldrin::shell
