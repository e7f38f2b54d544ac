// When the edits and lists tell that the operator left them: focus moves as the operator makes
// them (Tab, a click), and the ones that are not leaving (another window, the list's popup).
#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "controls/Lists.h"
#include "data/Database.h"
#include "data/Table.h"
#include "storage/Connect.h"
#include "support/data/TempDatabase.h"
#include "support/gui/FakePlatform.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using namespace caldrin;
using namespace caldrin::controls;

namespace {

class LeavingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home.exec("INSERT INTO tblBancos(Banco) VALUES('BRADESCO'),('ITAU')");
        bancos.open();
    }

    // The control under test first in the window, then a plain edit the focus can go to.
    struct Screen
    {
        QWidget window;
        QWidget *control = nullptr;
        QLineEdit *next = nullptr;
        int left = 0;
    };

    template <class W> std::unique_ptr<Screen> screenWith(const std::function<void(W *)> &bind)
    {
        auto s = std::make_unique<Screen>();
        s->window.resize(300, 240);
        auto *layout = new QVBoxLayout(&s->window);
        auto *w = new W(&s->window);
        bind(w);
        layout->addWidget(w);
        s->next = new QLineEdit(&s->window);
        layout->addWidget(s->next);
        s->control = w;
        QObject::connect(w, &W::left, [p = s.get()] { ++p->left; });
        s->window.show();
        s->window.activateWindow();
        QApplication::setActiveWindow(&s->window);
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        return s;
    }

    std::unique_ptr<Screen> screenOf(const std::string &kind)
    {
        if (kind == "DBEdit")
            return screenWith<DBEdit>([this](DBEdit *e) {
                e->setDataSource(&dsBancos);
                e->setDataField("Banco");
            });
        if (kind == "MaskEdit")
            return screenWith<MaskEdit>([](MaskEdit *e) { e->setEditMask("!99/99/99;1;_"); });
        if (kind == "DBComboBox")
            return screenWith<DBComboBox>([this](DBComboBox *c) {
                c->addItems({"AC", "AL"});
                c->setDataSource(&dsBancos);
                c->setDataField("Banco");
            });
        if (kind == "DBLookupComboBox")
            return screenWith<DBLookupComboBox>([this](DBLookupComboBox *c) {
                c->setListSource(&dsBancos);
                c->setListField("Banco");
                c->setKeyField("Banco");
            });
        return screenWith<DBMemo>([this](DBMemo *m) {
            m->setDataSource(&dsBancos);
            m->setDataField("Banco");
        });
    }

    test::TempHome home;
    test::FakePlatform fake;
    std::unique_ptr<Database> db = openSqlite(home.dbPath());
    Table bancos{*db, "CadBanco", "tblBancos"};
    DataSource dsBancos{&bancos};
};

struct Move
{
    const char *name;
    std::function<void(QWidget *control, QLineEdit *next)> make;
    int left;        // times left() is emitted
    bool focusStays; // the control has the focus afterwards
    bool listsOnly;  // only the lists have a popup
    bool byTheChain; // the focus moves along the chain from the control, which a memo
                     // taking Tab never does (Tab types into it)
};

const Move moves[] = {
    {"Tab to the next control", [](QWidget *c, QLineEdit *) { QTest::keyClick(c, Qt::Key_Tab); }, 1,
     false, false, true},
    {"Shift+Tab away",
     [](QWidget *c, QLineEdit *) { QTest::keyClick(c, Qt::Key_Backtab, Qt::ShiftModifier); }, 1,
     false, false, true},
    {"a click into another control",
     [](QWidget *, QLineEdit *n) { QTest::mouseClick(n, Qt::LeftButton); }, 1, false, false, false},
    {"another window activated and this one again",
     [](QWidget *c, QLineEdit *) {
         QWidget other;
         other.show();
         other.activateWindow();
         QApplication::setActiveWindow(&other);
         QApplication::processEvents();
         QApplication::setActiveWindow(c->window());
         QApplication::processEvents();
     },
     0, true, false, false},
    {"its popup opened and closed",
     [](QWidget *c, QLineEdit *) {
         auto *list = static_cast<QComboBox *>(c);
         list->showPopup();
         QApplication::processEvents();
         list->hidePopup();
         QApplication::processEvents();
     },
     0, true, true, false},
    {"disabled under the focus", [](QWidget *c, QLineEdit *) { c->setEnabled(false); }, 1, false,
     false, true},
    {"hidden under the focus", [](QWidget *c, QLineEdit *) { c->hide(); }, 1, false, false, true},
    {"the focus cleared, going nowhere", [](QWidget *c, QLineEdit *) { c->clearFocus(); }, 0, false,
     false, false},
};

TEST_F(LeavingTest, LeftOnlyWhenTheFocusGoesToAnotherControlOfTheWindow)
{
    for (const std::string kind :
         {"DBEdit", "MaskEdit", "DBComboBox", "DBLookupComboBox", "DBMemo"}) {
        const bool list = kind == "DBComboBox" || kind == "DBLookupComboBox";
        for (const Move &m : moves) {
            if ((m.listsOnly && !list) || (m.byTheChain && kind == "DBMemo"))
                continue;
            SCOPED_TRACE(kind + ": " + m.name);
            auto s = screenOf(kind);
            ASSERT_TRUE(s->control->hasFocus());
            m.make(s->control, s->next);
            QApplication::processEvents();
            EXPECT_EQ(s->left, m.left);
            EXPECT_EQ(s->control->hasFocus(), m.focusStays);
        }
    }
}

// A handler that takes the focus back from the control that was receiving it: that control was
// never entered, so it is not left either; once it really had the focus, leaving it counts.
TEST_F(LeavingTest, AControlTheFocusIsTakenBackFromBeforeItArrivedIsNotLeft)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new MaskEdit(&window);
    auto *second = new DBEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    int firstLeft = 0, secondLeft = 0;
    bool refuse = true;
    QObject::connect(first, &MaskEdit::left, [&] {
        ++firstLeft;
        if (refuse)
            first->setFocus(Qt::OtherFocusReason); // as a refused value does
    });
    QObject::connect(second, &DBEdit::left, [&] { ++secondLeft; });
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();

    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(firstLeft, 1);
    EXPECT_EQ(secondLeft, 0);

    refuse = false;
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(firstLeft, 2);
    QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(secondLeft, 1);
}

// A window a handler opens (a modal screen) is the operator's own: its controls are left as
// anywhere else, although the first window's handler has not returned yet.
TEST_F(LeavingTest, AWindowOpenedByAHandlerHasItsControlsLeftAsUsual)
{
    auto s = screenOf("MaskEdit");
    int innerLeft = -1;
    QObject::connect(static_cast<MaskEdit *>(s->control), &MaskEdit::left, [&] {
        QWidget inner;
        auto *layout = new QVBoxLayout(&inner);
        auto *a = new MaskEdit(&inner);
        layout->addWidget(a);
        layout->addWidget(new QLineEdit(&inner));
        innerLeft = 0;
        QObject::connect(a, &MaskEdit::left, [&] { ++innerLeft; });
        inner.show();
        inner.activateWindow();
        QApplication::setActiveWindow(&inner);
        a->setFocus(Qt::TabFocusReason);
        QTest::keyClick(a, Qt::Key_Tab);
        inner.close();
    });
    QTest::mouseClick(s->next, Qt::LeftButton);
    EXPECT_EQ(s->left, 1);
    EXPECT_EQ(innerLeft, 1);
}

// left() comes before the bound edit writes its text: a handler still learns whether the
// operator typed into it, and the column holds the text once the focus has moved on.
TEST_F(LeavingTest, ABoundEditTellsItWasLeftBeforeItWritesTheTypedText)
{
    auto s = screenOf("DBEdit");
    auto *edit = static_cast<DBEdit *>(s->control);
    bool typedAtLeft = false;
    std::string columnAtLeft;
    QObject::connect(edit, &DBEdit::left, [&] {
        typedAtLeft = edit->link()->modified();
        columnAtLeft = bancos.text("Banco");
    });
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "X");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(typedAtLeft);
    EXPECT_EQ(columnAtLeft, "BRADESCO");
    EXPECT_EQ(bancos.text("Banco"), "BRADESCOX");
    EXPECT_FALSE(edit->link()->modified());
}

} // namespace
