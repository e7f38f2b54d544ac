// The login window. The typed password is checked against the stored hash of the chosen
// operator; the stored value itself never reaches a control.
#include "shell/UntLogin.h"

#include "controls/CharCase.h"
#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "controls/Lists.h"
#include "data/UntModuloDados.h"
#include "platform/Platform.h"
#include "shell/Identity.h"
#include "shell/Screens.h"
#include "shell/UntPrincipal.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace caldrin::shell {

using namespace caldrin::controls;
using platform::Icon;

// Checks an operator's password and turns a successful login into the program's identity. The list
// and the display fields share one data source over TbUsu, which activation opens and closing the
// window closes. Entrar requires a login and a password, then compares both with the table's
// current record. On success it shows the main window, publishes the identity and closes; Cancelar
// ends the program instead.
QPointer<TFrmLogin> FrmLogin;

namespace {

QLabel *labelFor(const char *name, const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TFrmLogin::TFrmLogin()
{
    setObjectName("FrmLogin");
    setWindowTitle("CALDRIN - Acesso ao Sistema");
    setCentered(true);

    PnLogin = new QFrame(this);
    PnLogin->setObjectName("PnLogin");
    PnLogin->setFrameShape(QFrame::StyledPanel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(PnLogin);

    // Needs the data module in place: startProgram sets it before the splash, and so before any
    // login, can be shown.
    DsUsoLogin = new DataSource(&ModuloDados()->TbUsu, this);
    DsUsoLogin->setObjectName("DsUsoLogin");

    TxtLocUsoLogin = new DBLookupComboBox(PnLogin);
    TxtLocUsoLogin->setObjectName("TxtLocUsoLogin");
    TxtLocUsoLogin->setListSource(DsUsoLogin);
    TxtLocUsoLogin->setListField("Login");
    TxtLocUsoLogin->setKeyField("Login");

    // Builds a field that follows the current TbUsu record. Disabled for the operator, the fields
    // are still read by BdcEntrarClick, which takes the department and access level from them.
    auto bound = [this](const char *name, const char *column) {
        auto *e = new DBEdit(PnLogin);
        e->setObjectName(name);
        e->setDataSource(DsUsoLogin);
        e->setDataField(column);
        e->setEnabled(false); // display only
        return e;
    };
    TxtDepto = bound("TxtDepto", "Departamento");
    TxtNome = bound("TxtNome", "Nome");
    TxtAcesso = bound("TxtAcesso", "Acesso");

    EdSenha = new MaskEdit(PnLogin);
    EdSenha->setObjectName("EdSenha");
    // The password is checked in upper case: "abc1" typed is verified as "ABC1".
    EdSenha->setCharCase(CharCase::Upper);
    EdSenha->setEchoMode(QLineEdit::Password);
    EdSenha->setStyleSheet("lineedit-password-character: 42;"); // '*'

    BdcEntrar = new QPushButton("&Entrar", PnLogin);
    BdcEntrar->setObjectName("BdcEntrar");
    BdcCancelar = new QPushButton("&Cancelar", PnLogin);
    BdcCancelar->setObjectName("BdcCancelar");

    auto *form = new QFormLayout;
    form->addRow(labelFor("LblLogin", "Login", TxtLocUsoLogin, PnLogin), TxtLocUsoLogin);
    form->addRow(labelFor("LblDepto", "Departamento", TxtDepto, PnLogin), TxtDepto);
    form->addRow(labelFor("LblNome", "Nome", TxtNome, PnLogin), TxtNome);
    form->addRow(labelFor("LblSenha", "Senha", EdSenha, PnLogin), EdSenha);
    form->addRow(labelFor("LblAcesso", "Acesso", TxtAcesso, PnLogin), TxtAcesso);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BdcEntrar);
    buttons->addWidget(BdcCancelar);
    auto *panelLayout = new QVBoxLayout(PnLogin);
    panelLayout->addLayout(form);
    panelLayout->addLayout(buttons);
    setFixedSize(380, 250);

    // Focus starts on Entrar, so Tab goes to Cancelar, then to the login list, then to the
    // password.
    setTabOrder(BdcEntrar, BdcCancelar);
    setTabOrder(BdcCancelar, TxtLocUsoLogin);
    setTabOrder(TxtLocUsoLogin, EdSenha);
    setEnterMovesFocus({TxtLocUsoLogin, EdSenha});

    on(BdcEntrar, &QPushButton::clicked, &TFrmLogin::BdcEntrarClick);
    on(BdcCancelar, &QPushButton::clicked, &TFrmLogin::BdcCancelarClick);

    FrmLogin = this;
}

void TFrmLogin::FormShow()
{
    BdcEntrar->setFocus(Qt::OtherFocusReason);
}

// The table must be open before a record can be appended. Nothing in this class posts that record;
// FormClose closes the table.
void TFrmLogin::FormActivate()
{
    Table &t = ModuloDados()->TbUsu;
    t.open();
    t.append();
}

void TFrmLogin::FormClose()
{
    ModuloDados()->TbUsu.close();
}

void TFrmLogin::closeEvent(QCloseEvent *e)
{
    // No close button: a close asked by the window system (Alt+F4) would leave the program
    // running with no window at all. Entrar and Cancelar are the ways out.
    if (e->spontaneous()) {
        // The program's own close() is not spontaneous, so the one at the end of BdcEntrarClick
        // passes this test.
        e->ignore();
        return;
    }
    Screen::closeEvent(e);
}

// Each failed check puts the focus where the operator must act and leaves the window open for
// another try.
void TFrmLogin::BdcEntrarClick()
{
    const QString login = TxtLocUsoLogin->chosenText();
    if (login.isEmpty()) {
        platform::msg("O login do usuário deve ser informado!", Icon::Information);
        TxtLocUsoLogin->showPopup();
        TxtLocUsoLogin->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString typed = EdSenha->text();
    if (typed.isEmpty()) {
        platform::msg("A senha do usuário deve ser informada...", Icon::Information);
        EdSenha->setFocus(Qt::OtherFocusReason);
        return;
    }
    const Table &t = ModuloDados()->TbUsu;
    // The current record must be the chosen operator's before its hash is asked.
    const bool ok =
        t.text("Login") == login.toStdString() && t.verifySecret("Senha", typed.toStdString());
    // A current record that is not the chosen operator's and a wrong password end in the same
    // message. The login stays chosen; the typed password is cleared.
    if (!ok) {
        platform::msg("A senha do usuário esta incorreta...\rRedigite a senha ou entre em "
                      "contato com o administrador...",
                      Icon::Error);
        EdSenha->setFocus(Qt::OtherFocusReason);
        EdSenha->clear();
        return;
    }
    platform::services().sound->play(mediaFile("Click.wav"));
    // Shown before this window closes, so that the program always has a window on screen.
    TFrmPrincipal *main = mainWindow();
    main->showMaximized();
    // The identity is taken before close(), because FormClose closes the table that feeds these
    // fields. The main window already exists here, so its listener puts the new values in the
    // status bar.
    setIdentity({login, TxtDepto->text(), TxtAcesso->text()});
    close();
}

void TFrmLogin::BdcCancelarClick()
{
    platform::services().sound->play(mediaFile("Click.wav"));
    endProgram();
}

// Log-off and the splash both need an empty form, so a new window is made each time instead of
// showing an old one again. The constructor points FrmLogin at the newest.
TFrmLogin *showFreshLogin()
{
    auto *login = new TFrmLogin;
    login->showModal();
    return login;
}

} // namespace caldrin::shell
