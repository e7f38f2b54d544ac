// Small drivers for the screen tests: open a screen, press its buttons with the
// mouse, type into its controls, choose in its locate list, read its enabled flags.
#pragma once

#include "support/gui/ScreenFixture.h"

#include "shell/Screen.h"
#include "shell/Screens.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <string>

namespace caldrin::test {

/// Opens a screen through the catalogue and makes it the active window, so that focus moves
/// (and the exit events they cause) happen as for a user.
inline shell::Screen *openActive(const QString &action)
{
    shell::Screen *s = shell::openScreen(action);
    if (!s) {
        ADD_FAILURE() << "no screen for " << action.toStdString();
        return nullptr;
    }
    QApplication::setActiveWindow(s);
    if (!QTest::qWaitForWindowActive(s))
        ADD_FAILURE() << "screen " << action.toStdString() << " never became active";
    return s;
}

inline void press(QWidget *screen, const char *button)
{
    if (auto *b = get<QPushButton>(screen, button))
        QTest::mouseClick(b, Qt::LeftButton);
}

/// Types a text key by key; letters beyond ASCII go as key events that carry only their text.
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

/// Clicks into the control (focus as a user gives it) and types the text.
inline void typeInto(QWidget *screen, const char *control, const QString &text)
{
    if (auto *w = get<QWidget>(screen, control)) {
        w->setFocus(Qt::MouseFocusReason);
        typeText(w, text);
    }
}

/// Selects everything in the control and types over it.
inline void retype(QWidget *screen, const char *control, const QString &text)
{
    if (auto *w = get<QWidget>(screen, control)) {
        w->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        typeText(w, text);
    }
}

/// Closes the dropped-down locate list and types the entry's text, which chooses it.
inline void choose(QWidget *screen, const char *list, const QString &text)
{
    if (auto *c = get<QComboBox>(screen, list)) {
        c->hidePopup();
        typeText(c, text);
    }
}

inline QString shown(QWidget *screen, const char *control)
{
    if (auto *e = screen->findChild<QLineEdit *>(control))
        return e->text();
    if (auto *c = screen->findChild<QComboBox *>(control))
        return c->currentText();
    ADD_FAILURE() << "no edit or list '" << control << "'";
    return {};
}

/// '1' / '0' for BdcNovo, BdcSalvar, BdcAlterar, BdcExcluir, BdcCancelar, the locate list and
/// any further controls, in that order.
inline std::string enabledRow(QWidget *screen, const char *locate,
                              std::initializer_list<const char *> extras = {})
{
    std::string row;
    for (const char *b : {"BdcNovo", "BdcSalvar", "BdcAlterar", "BdcExcluir", "BdcCancelar"})
        row += get<QPushButton>(screen, b)->isEnabled() ? '1' : '0';
    row += get<QWidget>(screen, locate)->isEnabled() ? '1' : '0';
    for (const char *x : extras)
        row += get<QWidget>(screen, x)->isEnabled() ? '1' : '0';
    return row;
}

inline bool droppedDown(QWidget *screen, const char *list)
{
    auto *c = get<QComboBox>(screen, list);
    return c && c->view()->isVisible();
}

} // namespace caldrin::test
