// The shared screen conventions: Esc, Enter, buttons, activation and closing.
#include "shell/Screen.h"
#include "support/gui/ScreenFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace caldrin;
using namespace caldrin::test;

namespace {

// Puts a small concrete screen through showing, key presses and closing, and reads the results
// from counters raised by its overridden hooks and its button. Three of its controls are
// registered for Enter handling, while plainMemo is left out as the contrast. Each test creates
// its own Probe with new. A closed screen frees itself unless told to hide, so tests let events
// settle before checking whether it still exists.
class Probe : public shell::Screen
{
public:
    Probe()
    {
        setObjectName("Probe");
        auto *l = new QVBoxLayout(this);
        // Qt's default Tab order follows creation order, and the Enter test depends on it: first,
        // memo, plainMemo, last, button.
        first = new QLineEdit(this);
        first->setObjectName("first");
        memo = new QPlainTextEdit(this);
        memo->setObjectName("memo");
        plainMemo = new QPlainTextEdit(this);
        plainMemo->setObjectName("plainMemo");
        last = new QLineEdit(this);
        last->setObjectName("last");
        button = new QPushButton("&Ok", this);
        button->setObjectName("button");
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(memo),
                           static_cast<QWidget *>(plainMemo), static_cast<QWidget *>(last),
                           static_cast<QWidget *>(button)})
            l->addWidget(w);
        // The two memos share a class but only one is listed, so a difference between them on
        // Enter comes from this list, not from the widget type.
        setEnterMovesFocus({first, memo, last});
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    }
    QLineEdit *first, *last;
    QPlainTextEdit *memo, *plainMemo;
    QPushButton *button;
    int shows = 0, activations = 0, closes = 0, clicks = 0;

protected:
    void FormShow() override { ++shows; }
    void FormActivate() override { ++activations; }
    void FormClose() override { ++closes; }
};

class ScreenBaseTest : public ScreenTest
{
};

} // namespace

TEST_F(ScreenBaseTest, EscClosesOnlyWhenEnabledAndAClosedScreenIsFreed)
{
    // QPointer turns null when the object is deleted, so the freeing can be checked without
    // touching dead memory.
    QPointer<Probe> p = new Probe;
    p->showModal();
    EXPECT_EQ(p->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(p->isVisible()); // shown without waiting for it to close
    EXPECT_FALSE(p->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(p->windowFlags() & Qt::WindowMinMaxButtonsHint);

    // Esc has not been enabled yet, so this press must leave the screen up.
    QTest::keyClick(p->last, Qt::Key_Escape);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isVisible());

    int closedSignals = 0;
    QObject::connect(p, &shell::Screen::closed, [&] { ++closedSignals; });
    p->setEscCloses(true);
    QTest::keyClick(p->memo, Qt::Key_Escape); // typed in any control of the screen
    // The signal is expected as soon as the key click returns; the deletion is looked for only
    // after events have been processed.
    EXPECT_EQ(closedSignals, 1);
    settleEvents();
    EXPECT_FALSE(p);
}

TEST_F(ScreenBaseTest, HiddenNotFreedWhenToldSo)
{
    QPointer<Probe> p = new Probe;
    p->setHideOnClose(true);
    p->showModal();
    p->close();
    settleEvents();
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(p->closes, 1);
}

TEST_F(ScreenBaseTest, EnterMovesOnInListedControlsAndPressesButtons)
{
    auto *p = new Probe;
    p->showModal();
    settleEvents();
    p->first->setFocus();
    QTest::keyClicks(p->first, "AB");
    QTest::keyClick(p->first, Qt::Key_Return);
    EXPECT_EQ(p->focusWidget(), p->memo);

    QTest::keyClicks(p->memo, "x");
    // Qt gives the keypad Enter its own key code, separate from Key_Return, so both are covered.
    QTest::keyClick(p->memo, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(p->memo->toPlainText(), "x"); // swallowed, even in a memo
    EXPECT_EQ(p->focusWidget(), p->plainMemo);

    // A memo not listed keeps its line breaks.
    QTest::keyClicks(p->plainMemo, "y");
    QTest::keyClick(p->plainMemo, Qt::Key_Return);
    EXPECT_EQ(p->plainMemo->toPlainText(), "y\n");

    p->last->setFocus();
    QTest::keyClick(p->last, Qt::Key_Return);
    EXPECT_EQ(p->focusWidget(), p->button);
    QTest::keyClick(p->button, Qt::Key_Return);
    EXPECT_EQ(p->clicks, 1);
    // Wrapping past the end of the order.
    p->last->setFocus();
    // With the button disabled nothing after last can take the focus, so it wraps to first.
    p->button->setEnabled(false);
    QTest::keyClick(p->last, Qt::Key_Return);
    EXPECT_EQ(p->focusWidget(), p->first);
}

TEST_F(ScreenBaseTest, ActivatedOnShowAndAgainOnlyAfterAnotherScreen)
{
    auto *p = new Probe;
    p->showModal();
    EXPECT_EQ(p->shows, 1);
    EXPECT_EQ(p->activations, 1);
    // Activation events still pending from the show are delivered here, before the hand-made one
    // is sent.
    settleEvents();
    // A message box going away activates the window again: not a new activation.
    QEvent activate(QEvent::WindowActivate);
    // sendEvent() delivers at once and takes no ownership, so the same stack event can be sent
    // again below.
    QCoreApplication::sendEvent(p, &activate);
    EXPECT_EQ(p->activations, 1);

    auto *other = new Probe;
    other->showModal();
    other->close();
    settleEvents();
    QCoreApplication::sendEvent(p, &activate);
    EXPECT_EQ(p->activations, 2);
}
