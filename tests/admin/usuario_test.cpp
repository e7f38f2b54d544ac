// What the operator-account screen adds to the registration pattern: its own messages, the
// password confirmation, the stored hashes (checked through the real login window) and the
// refusal to delete the logged operator's own account.
#include "data/Field.h"
#include "support/gui/ScreenDriver.h"

#include "controls/Edits.h"
#include "controls/Lists.h"
#include "data/Table.h"
#include "platform/Platform.h"
#include "shell/Identity.h"
#include "shell/UntLogin.h"

#include <QPointer>

namespace caldrin::test {
namespace {

// The messages are compared whole, including the \r that breaks their lines, so any change to the
// screen's wording must be made here too.
const QString insufficient =
    "Dados insuficiente para salvar o cadastro...\rVolte e preencha os campos pendentes...";
const QString mismatch = "A senha do usuário não confere\rVolte e rediguite as senhas";
const QString saved = "Usuário cadastrado com sucesso...";
const QString ownAccount =
    "Este usuário não pode ser excluído neste momento,\rporque se encontra logado no sistema!!!"
    "\rVolte e entre com outra conta do nível administrador para poder executar esta ação...";
const QString deleteQuestion = "A T E N Ç Ã O...\rDeseja realmente excluir o cadastro?";
const QString deleted = "Usuário excluido com sucesso...";

// Checks a password in two ways: against the stored columns through a Table, and by logging in
// through the window as an operator would.
class AccountScreen : public ScreenTest
{
protected:
    // Both arguments are pasted into the SQL without escaping, so they must be plain. The login is
    // given in capitals, as the account is stored: ANA for a typed "ana".
    std::string stored(const std::string &col, const std::string &login) const
    {
        return home.scalar("SELECT " + col + " FROM TbUsu WHERE Login = '" + login + "'");
    }
    bool passwordIs(const std::string &login, const std::string &typed)
    {
        // A Table of its own, so that looking up the account does not move the record the screen
        // stands on.
        Table t(dm->CALDRIN(), "TbUsu", "TbUsu");
        t.open();
        // True only if the account exists and both password columns accept the text. The tests
        // pass capitals because that is what the edits produce: "abc" typed is checked as ABC.
        return t.locate("Login", login) && t.verifySecret("Senha", typed) &&
               t.verifySecret("ConfSenha", typed);
    }
    /// Logs in through the login window; true when the login was accepted.
    bool logsIn(const QString &login, const QString &password)
    {
        // Cleared first, or an operator already logged in under the same name would make a refused
        // login look accepted.
        shell::setIdentity({});
        // The login window deletes itself once it has logged in: a guarded pointer.
        QPointer<shell::TFrmLogin> w = shell::showFreshLogin();
        if (!w)
            return false;
        QApplication::setActiveWindow(w);
        QTest::keyClicks(get<controls::DBLookupComboBox>(w, "TxtLocUsoLogin"), login);
        get<controls::MaskEdit>(w, "EdSenha")->setFocus();
        QTest::keyClicks(get<controls::MaskEdit>(w, "EdSenha"), password);
        QTest::mouseClick(get<QPushButton>(w, "BdcEntrar"), Qt::LeftButton);
        settleEvents();
        // An accepted login is recognised by the identity it sets, read before the window is
        // closed.
        const bool in = shell::identity().login == login;
        // After an accepted login the pointer may already be null; after a refusal the window is
        // still open and has to be closed here.
        if (w && w->isVisible())
            w->close();
        settleEvents();
        return in;
    }
    // Fills a whole account with a fixed access level. Passing an empty department leaves one
    // required field pending, which the first test uses.
    static void fill(QWidget *s, const QString &name, const QString &login, const QString &dep,
                     const QString &password, const QString &confirmation)
    {
        typeInto(s, "TxtNomUsu", name);
        typeInto(s, "TxtLogin", login);
        typeInto(s, "TxtDep", dep);
        typeInto(s, "TxtSenha", password);
        typeInto(s, "TxtConf", confirmation);
        typeInto(s, "TxtAcesso", "básico");
    }
};

TEST_F(AccountScreen, MismatchEmptiesBothPasswordsAndASavedAccountLogsInWithItsPassword)
{
    shell::Screen *s = openActive("CadUsu");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->objectName(), "FrmUsuario");
    press(s, "BdcNovo");
    EXPECT_EQ(s->focusWidget()->objectName(), "TxtNomUsu");

    // The emptiness test comes before the comparison.
    fill(s, "ana souza", "ana", "", "abc", "abd");
    press(s, "BdcSalvar");
    // The passwords differ as well ("abc" and "abd"), so this message shows which test comes
    // first.
    EXPECT_EQ(fake.lastText(), insufficient);
    EXPECT_EQ(s->focusWidget()->objectName(), "TxtNomUsu");

    typeInto(s, "TxtDep", "ti");
    // Enter walks the fields and ends on the first enabled button.
    get<QWidget>(s, "TxtAcesso")->setFocus();
    QTest::keyClick(get<QWidget>(s, "TxtAcesso"), Qt::Key_Return);
    EXPECT_EQ(s->focusWidget()->objectName(), "BdcSalvar");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), mismatch);
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    EXPECT_EQ(shown(s, "TxtSenha"), "");
    EXPECT_EQ(shown(s, "TxtConf"), "");
    EXPECT_EQ(s->focusWidget()->objectName(), "TxtSenha");
    // Neither refusal has stored anything so far.
    EXPECT_EQ(stored("count(*)", "ANA"), "0");

    typeInto(s, "TxtSenha", "abc");
    typeInto(s, "TxtConf", "abc");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), saved);
    // Success carries the Warning icon and the mismatch above Information; the test holds the
    // screen to both.
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Warning);
    EXPECT_EQ(stored("Acesso", "ANA"), "BÁSICO");
    // Neither password column holds the typed text.
    EXPECT_NE(stored("Senha", "ANA"), "ABC");
    EXPECT_NE(stored("ConfSenha", "ANA"), "ABC");
    // An empty column would also differ from ABC, so that case is excluded separately.
    EXPECT_NE(stored("Senha", "ANA"), "");
    EXPECT_TRUE(passwordIs("ANA", "ABC"));
    s->close();
    settleEvents();

    // The wrong password goes first, while no login of this account has succeeded. The right one
    // is then typed small and still accepted.
    EXPECT_FALSE(logsIn("ANA", "abd"));
    EXPECT_TRUE(logsIn("ANA", "abc"));
}

TEST_F(AccountScreen, StoredPasswordShowsTheStandInKeptUntouchedReplacedWhenTyped)
{
    addOperator("BETO", "B123", "BETO LIMA", "CAIXA", "MÉDIO");
    shell::Screen *s = openActive("CadUsu");
    ASSERT_TRUE(s);
    const QString standIn = QString::fromUtf8(Field::secretStandIn);

    press(s, "BdcAlterar");
    choose(s, "TxtLocUsu", "BETO");
    // The edits show a fixed text in place of the stored password, which is kept only as a hash
    // and cannot be shown.
    EXPECT_EQ(shown(s, "TxtSenha"), standIn);
    EXPECT_EQ(shown(s, "TxtConf"), standIn);
    EXPECT_EQ(get<QLineEdit>(s, "TxtSenha")->echoMode(), QLineEdit::Password);
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), saved);
    EXPECT_TRUE(passwordIs("BETO", "B123"));

    // Typing only the password leaves the confirmation showing the stand-in: a mismatch.
    press(s, "BdcAlterar");
    choose(s, "TxtLocUsu", "BETO");
    typeInto(s, "TxtSenha", "nova");
    EXPECT_EQ(shown(s, "TxtSenha"), "NOVA");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), mismatch);

    typeInto(s, "TxtSenha", "nova12345678"); // at most ten characters
    EXPECT_EQ(shown(s, "TxtSenha"), "NOVA123456");
    // Typed at exactly ten characters, it equals the password cut to NOVA123456, so the two match
    // although different keys were pressed.
    typeInto(s, "TxtConf", "nova123456");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), saved);
    EXPECT_TRUE(passwordIs("BETO", "NOVA123456"));
    // The old password must stop working, not merely the new one start.
    EXPECT_FALSE(passwordIs("BETO", "B123"));
}

TEST_F(AccountScreen, MismatchOnAnExistingAccountNeverStoresItWithoutAPassword)
{
    addOperator("BETO", "B123", "BETO LIMA", "CAIXA", "MÉDIO");
    shell::Screen *s = openActive("CadUsu");
    ASSERT_TRUE(s);
    press(s, "BdcAlterar");
    choose(s, "TxtLocUsu", "BETO");
    // A harmless change made along with the bad passwords, so that its fate can be followed in the
    // database apart from theirs.
    retype(s, "TxtDep", "tesouraria");
    typeInto(s, "TxtSenha", "x1");
    typeInto(s, "TxtConf", "x2");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), mismatch);
    EXPECT_EQ(shown(s, "TxtSenha"), "");
    EXPECT_EQ(shown(s, "TxtConf"), "");
    // The emptied edits are what Salvar tests, whatever the account keeps meanwhile.
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), insufficient);
    // Both refusals left the row as it was: the new department is still only pending.
    EXPECT_EQ(stored("Departamento", "BETO"), "CAIXA");

    // Choosing another account stores the pending change, but with the old password.
    choose(s, "TxtLocUsu", "ADMINISTRADOR");
    EXPECT_EQ(stored("Departamento", "BETO"), "TESOURARIA");
    // The department went in, but neither the emptied edits nor the mismatched X1 replaced the
    // password.
    EXPECT_TRUE(passwordIs("BETO", "B123"));
    EXPECT_FALSE(passwordIs("BETO", "X1"));
}

TEST_F(AccountScreen, TheLoggedOperatorsLoginCannotBeDeleted)
{
    addOperator("BETO", "B123", "BETO LIMA", "CAIXA", "MÉDIO");
    shell::Screen *s = openActive("CadUsu");
    ASSERT_TRUE(s);
    press(s, "BdcAlterar");
    // ADMINISTRADOR is the entry of the login ADMIN, the operator the fixture has logged in.
    choose(s, "TxtLocUsu", "ADMINISTRADOR");
    press(s, "BdcExcluir");
    EXPECT_EQ(fake.lastText(), ownAccount);
    // The refusal opens the account list and puts the focus on it, ready for another choice.
    EXPECT_TRUE(droppedDown(s, "TxtLocUsu"));
    EXPECT_EQ(s->focusWidget()->objectName(), "TxtLocUsu");
    // A completed deletion leaves 101000 instead, as at the end of this test, so a refusal does
    // not take the screen back to that state.
    EXPECT_EQ(enabledRow(s, "TxtLocUsu"), "010111");
    EXPECT_EQ(stored("count(*)", "ADMIN"), "1");

    // The test is made on what the login edit shows at that moment.
    choose(s, "TxtLocUsu", "BETO");
    // The record is still BETO's, but its login edit now shows ADMIN, and that is enough for the
    // refusal.
    retype(s, "TxtLogin", "admin");
    press(s, "BdcExcluir");
    EXPECT_EQ(fake.lastText(), ownAccount);
    EXPECT_EQ(stored("count(*)", "BETO"), "1");

    // With its own login back in the edit the same account can be deleted, so it was the edit's
    // text that blocked it.
    retype(s, "TxtLogin", "beto");
    press(s, "BdcExcluir");
    // Stops here with fewer than two messages, because size() - 2 is unsigned and would wrap round
    // to a huge index.
    ASSERT_GE(fake.messages.size(), 2u);
    // The question comes just before the result, so it is the last message but one.
    EXPECT_EQ(fake.messages[fake.messages.size() - 2].text, deleteQuestion);
    EXPECT_EQ(fake.lastText(), deleted);
    EXPECT_EQ(stored("count(*)", "BETO"), "0");
    EXPECT_EQ(enabledRow(s, "TxtLocUsu"), "101000");
}

} // namespace
} // namespace caldrin::test
