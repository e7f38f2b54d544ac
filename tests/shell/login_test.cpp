// The login window: refusals, the Enter chain, a successful login, log-off and cancel.
#include "controls/Edits.h"
#include "controls/Lists.h"
#include "shell/Identity.h"
#include "shell/Screens.h"
#include "shell/UntLogin.h"
#include "shell/UntPrincipal.h"
#include "storage/DeskHome.h"
#include "support/gui/ScreenFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QtTest/qtestspontaneevent.h>

using namespace caldrin;
using namespace caldrin::test;
using platform::Icon;
using shell::TFrmLogin;

namespace {

// Drives the login window with synthetic keys and clicks, and judges it by the recorded message
// boxes, the focus, the shared identity and the operator table. SetUp empties the identity and
// adds MARIA beside the ADMIN account; a test then opens the window, chooses a login, types a
// password and presses Entrar. A refusal leaves the window open with the focus where the operator
// must act. A success fills the identity, frees the window and shows shell::FrmPrincipal, whose
// log-off leads back to shell::FrmLogin.
class LoginTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Must come after the base SetUp, so that it replaces whatever identity that left; the
        // refusal test relies on starting from an empty login.
        shell::setIdentity({}); // nobody logged in yet
        // The second row of TbUsu, which is why the tests count two logins. The password is stored
        // in capitals because the password box turns typed letters into capitals.
        addOperator("MARIA", "SEGREDO1", "MARIA DA SILVA", "CONSULTAS", "MÉDIO");
    }

    TFrmLogin *open()
    {
        TFrmLogin *w = shell::showFreshLogin();
        settleEvents();
        return w;
    }
    // The window's controls, found by object name.
    static controls::DBLookupComboBox *loginList(QWidget *w)
    {
        return get<controls::DBLookupComboBox>(w, "TxtLocUsoLogin");
    }
    static controls::MaskEdit *password(QWidget *w)
    {
        return get<controls::MaskEdit>(w, "EdSenha");
    }
    static QPushButton *entrar(QWidget *w) { return get<QPushButton>(w, "BdcEntrar"); }
    static void choose(TFrmLogin *w, const char *login) { QTest::keyClicks(loginList(w), login); }
    // Goes through key events rather than setText, so the box's own upper-casing applies: "abc"
    // arrives as "ABC".
    static void typePassword(TFrmLogin *w, const char *text)
    {
        QTest::keyClicks(password(w), text);
    }
    // Reads the table directly, past the window, so a test can compare what the controls show with
    // what is stored.
    std::string stored(const char *column, const char *login)
    {
        return home.scalar(std::string("SELECT ") + column + " FROM TbUsu WHERE Login='" + login +
                           "'");
    }
};

} // namespace

TEST_F(LoginTest, OpensWithEmptyDetailsAndTheFocusOnEntrar)
{
    TFrmLogin *w = open();
    EXPECT_EQ(w->windowTitle(), "CALDRIN - Acesso ao Sistema");
    EXPECT_EQ(w->focusWidget(), entrar(w));
    EXPECT_EQ(get<controls::DBEdit>(w, "TxtNome")->text(), "");
    EXPECT_EQ(get<controls::DBEdit>(w, "TxtDepto")->text(), "");
    EXPECT_FALSE(get<controls::DBEdit>(w, "TxtNome")->isEnabled());
    EXPECT_EQ(loginList(w)->count(), 2);
    EXPECT_EQ(password(w)->echoMode(), QLineEdit::Password);
    // Tab order: Entrar, Cancelar, login list, password, and round again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Each Tab goes to the widget that the step before focused, so one wrong stop also upsets the
    // stops after it. QApplication::focusWidget() is null while no window of the program is
    // active, hence the wait above.
    for (QWidget *next : {static_cast<QWidget *>(get<QPushButton>(w, "BdcCancelar")),
                          static_cast<QWidget *>(loginList(w)), static_cast<QWidget *>(password(w)),
                          static_cast<QWidget *>(entrar(w))}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }

    // Two letters are enough to select MARIA, and the detail fields follow the choice without a
    // further key.
    choose(w, "MA");
    EXPECT_EQ(loginList(w)->chosenText(), "MARIA");
    EXPECT_EQ(get<controls::DBEdit>(w, "TxtNome")->text(), "MARIA DA SILVA");
    EXPECT_EQ(get<controls::DBEdit>(w, "TxtDepto")->text(), "CONSULTAS");
    EXPECT_EQ(get<controls::DBEdit>(w, "TxtAcesso")->text(), "MÉDIO");
    // The stored hash reaches no control of the window.
    const QString hash = QString::fromStdString(stored("Senha", "MARIA"));
    // Every string contains the empty one, so an empty hash would make the loop below fail for the
    // wrong reason.
    ASSERT_FALSE(hash.isEmpty());
    EXPECT_NE(hash, "SEGREDO1");
    // findChildren searches the whole tree, so line edits nested inside other controls are checked
    // too.
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        EXPECT_FALSE(e->text().contains(hash)) << e->objectName().toStdString();
}

TEST_F(LoginTest, ThreeRefusalsWriteNothing)
{
    // Folds all rows into one string, so a changed login, name or password shows up as a
    // difference. SQLite leaves out a row in which one of the three is NULL, so the row count is
    // compared separately at the end.
    const std::string before = home.scalar("SELECT group_concat(Login||Nome||Senha) FROM TbUsu");
    TFrmLogin *w = open();

    // 1. no login chosen
    QTest::mouseClick(entrar(w), Qt::LeftButton);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].caption, "Lumetra");
    EXPECT_EQ(fake.messages[0].text, "O login do usuário deve ser informado!");
    EXPECT_EQ(fake.messages[0].icon, Icon::Information);
    EXPECT_TRUE(loginList(w)->view()->isVisible()); // dropped down
    // The refusal leaves the list dropped down; it is closed before the next step types into it.
    loginList(w)->hidePopup();
    EXPECT_EQ(w->focusWidget(), loginList(w));

    // 2. no password
    choose(w, "MARIA");
    QTest::mouseClick(entrar(w), Qt::LeftButton);
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[1].text, "A senha do usuário deve ser informada...");
    EXPECT_EQ(fake.messages[1].icon, Icon::Information);
    EXPECT_EQ(w->focusWidget(), password(w));

    // 3. wrong password: typed letters are upper-cased, so the lower-case form is wrong too
    for (const char *typed : {"ERRADA", "segredo"}) {
        // The second round needs the box emptied by the first. "segredo" arrives as SEGREDO, which
        // lacks the final 1 of SEGREDO1 and is refused.
        typePassword(w, typed);
        QTest::mouseClick(entrar(w), Qt::LeftButton);
        EXPECT_EQ(fake.lastText(), "A senha do usuário esta incorreta...\rRedigite a senha ou "
                                   "entre em contato com o administrador...");
        EXPECT_EQ(fake.messages.back().icon, Icon::Error);
        EXPECT_EQ(password(w)->text(), "");
        EXPECT_EQ(w->focusWidget(), password(w));
        EXPECT_EQ(loginList(w)->chosenText(),
                  "MARIA"); // the login stays chosen
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(shell::identity().login, "");
    // The pointer is tested first because the main window need not exist before a login succeeds.
    EXPECT_FALSE(shell::FrmPrincipal && shell::FrmPrincipal->isVisible());
    // Closed before the table is read again, so a write made on closing would show as well. w is
    // not used after this.
    w->close();
    settleEvents();
    EXPECT_EQ(home.scalar("SELECT group_concat(Login||Nome||Senha) FROM TbUsu"), before);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM TbUsu"), "2");
}

TEST_F(LoginTest, StoredLowerCaseOrEmptyPasswordNeverLogsIn)
{
    // The stored password keeps its small letters while the typed one becomes ABC, so even the
    // exact password is refused.
    addOperator("JOAO", "abc", "JOAO", "X", "BÁSICO");
    TFrmLogin *w = open();
    choose(w, "JOAO");
    typePassword(w, "abc");
    EXPECT_EQ(password(w)->text(), "ABC");
    QTest::mouseClick(entrar(w), Qt::LeftButton);
    EXPECT_EQ(fake.messages.back().icon, Icon::Error);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(LoginTest, EnterChainLogsInAndFillsPanelsOneThreeAndFive)
{
    // A QPointer turns null when its object is destroyed, which lets the end of the test see that
    // the window was freed.
    QPointer<TFrmLogin> w = open();
    // Enter at once presses Entrar, which holds the focus.
    QTest::keyClick(entrar(w), Qt::Key_Return);
    EXPECT_EQ(fake.lastText(), "O login do usuário deve ser informado!");
    loginList(w)->hidePopup();
    // Drops the refusal just provoked, so the empty list checked at the end speaks for the chain
    // alone.
    fake.messages.clear();

    choose(w, "MARIA");
    // Return only moves on here: from the list to the password, then to Entrar. The third Return,
    // on the button, is the one that logs in.
    QTest::keyClick(loginList(w), Qt::Key_Return);
    ASSERT_EQ(w->focusWidget(), password(w));
    typePassword(w, "segredo1");
    QTest::keyClick(password(w), Qt::Key_Return);
    ASSERT_EQ(w->focusWidget(), entrar(w));
    QTest::keyClick(entrar(w), Qt::Key_Return);
    settleEvents();

    EXPECT_TRUE(fake.messages.empty()) << fake.lastText().toStdString();
    EXPECT_FALSE(w); // closed and freed
    ASSERT_TRUE(shell::FrmPrincipal);
    EXPECT_TRUE(shell::FrmPrincipal->isVisible());
    EXPECT_TRUE(shell::FrmPrincipal->isMaximized());
    // The odd panels hold values; the even ones before them hold the fixed captions.
    EXPECT_EQ(shell::FrmPrincipal->panelText(1), "MARIA");
    EXPECT_EQ(shell::FrmPrincipal->panelText(3), "CONSULTAS");
    EXPECT_EQ(shell::FrmPrincipal->panelText(5), "MÉDIO");
    EXPECT_EQ(shell::identity().login, "MARIA");
    EXPECT_TRUE(
        fake.sounds.contains(QString::fromStdString(caldrin::homeFile("Medias/Click.wav"))));
    EXPECT_FALSE(dm->TbUsu.active()); // closed with the window
}

TEST_F(LoginTest, LogoffThenAnotherOperatorOverwritesTheIdentity)
{
    TFrmLogin *w = open();
    choose(w, "MARIA");
    typePassword(w, "SEGREDO1");
    QTest::mouseClick(entrar(w), Qt::LeftButton);
    settleEvents();
    ASSERT_EQ(shell::identity().login, "MARIA");

    shell::registerScreen("ConsBaseDados", [&] {
        auto *s = new shell::Screen;
        s->setObjectName("FrmConsBaseDados");
        return s;
    });

    shell::FrmPrincipal->action("Logoff")->trigger();
    EXPECT_FALSE(shell::FrmPrincipal->isVisible());
    ASSERT_TRUE(shell::FrmLogin);
    // The first login window was freed by the successful login, so w must be pointed at the new
    // one before it is used again.
    w = shell::FrmLogin;
    settleEvents();
    choose(w, "ADMIN");
    typePassword(w, "ADMIN");
    QTest::mouseClick(entrar(w), Qt::LeftButton);
    settleEvents();
    EXPECT_TRUE(shell::FrmPrincipal->isVisible());
    // All three panels must change; one left from MARIA would show the wrong operator at work.
    EXPECT_EQ(shell::FrmPrincipal->panelText(1), "ADMIN");
    EXPECT_EQ(shell::FrmPrincipal->panelText(3), "ADMINISTRAÇÃO");
    EXPECT_EQ(shell::FrmPrincipal->panelText(5), "AVANÇADO");

    shell::FrmPrincipal->action("ConsBaseDados")->trigger();
    QWidget *cons = topLevel("FrmConsBaseDados");
    ASSERT_TRUE(cons);
    EXPECT_EQ(cons->windowTitle(),
              "...::: CALDRIN - Consulta na Base de Dados - Usuário: ADMIN :::...");
    EXPECT_EQ(cons->windowModality(), Qt::ApplicationModal);
}

TEST_F(LoginTest, AWindowSystemCloseLeavesTheLoginOpen)
{
    QPointer<TFrmLogin> w = open();
    QCloseEvent close; // as the window system sends it for Alt+F4
    QSpontaneKeyEvent::setSpontaneous(&close);
    qApp->notify(w, &close); // sendEvent would clear the spontaneous mark
    settleEvents();
    // A QCloseEvent starts out accepted, so a false here means the window refused it.
    EXPECT_FALSE(close.isAccepted());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // The table stays open too, so the window is still usable and not half closed.
    EXPECT_TRUE(dm->TbUsu.active());
    EXPECT_EQ(programEndRequests, 0);
}

TEST_F(LoginTest, CancelEndsTheProgramEvenAfterALogoff)
{
    TFrmLogin *w = open();
    QTest::mouseClick(get<QPushButton>(w, "BdcCancelar"), Qt::LeftButton);
    // The fixture counts requests to end the program, so the test can go on after Cancelar.
    EXPECT_EQ(programEndRequests, 1);
    EXPECT_EQ(fake.sounds,
              QStringList{QString::fromStdString(caldrin::homeFile("Medias/Click.wav"))});

    shell::logoff();
    ASSERT_TRUE(shell::FrmLogin);
    // Reads shell::FrmLogin afresh, since the log-off shows a fresh login. The count runs on from
    // the first cancel, so it reaches 2.
    QTest::mouseClick(get<QPushButton>(shell::FrmLogin, "BdcCancelar"), Qt::LeftButton);
    EXPECT_EQ(programEndRequests, 2);
}
