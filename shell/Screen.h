// The base of every screen: a top-level window without title-bar buttons, shown
// application-modal without a nested event loop, deleted on close unless told otherwise, with
// the shared keyboard conventions (Esc closes when enabled; Enter moves the focus in the listed
// entry controls and is swallowed; Enter on a focused button presses it).
#pragma once

#include <QWidget>

#include <functional>

namespace caldrin::shell {

class Screen : public QWidget
{
    Q_OBJECT
public:
    explicit Screen(QWidget *parent = nullptr);

    /// Application-modal, shown, returns at once; `closed` tells when it ends.
    void showModal();
    /// Shown without blocking other windows.
    void showModeless();

    /// Esc closes the screen (its Part's FormKeyPress).
    void setEscCloses(bool on);
    /// Enter in these controls moves the focus to the next control in tab order.
    void setEnterMovesFocus(std::initializer_list<QWidget *> controls);
    void addEnterMovesFocus(QWidget *control);
    /// Hidden instead of deleted when closed (screens whose Part says so).
    void setHideOnClose(bool on);

signals:
    void closed();

protected:
    /// Hooks named after the original events; the defaults do nothing.
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormClose() {}

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool m_escCloses = false;
};

/// Finds a child widget by object name; nullptr when there is none.
template <class W> W *child(QWidget *w, const char *name) { return w->findChild<W *>(name); }

} // namespace caldrin::shell
