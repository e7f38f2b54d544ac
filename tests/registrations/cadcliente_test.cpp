// What the client screen adds to the registration pattern: the person/company layout and the
// stored mask forms, the code and password generator, the e-mail and home-page hand-overs.
#include "data/Database.h"
#include "data/Field.h"
#include "support/gui/ScreenDriver.h"

#include "data/Table.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QRegularExpression>

namespace caldrin::test {
namespace {

// Fixture whose helpers reach Tbl_Clientes without the screen, through SQL or a table object of
// their own. A test can so prepare rows the screen would not make, and check what was stored apart
// from what the edits show.
class ClientScreen : public ScreenTest
{
protected:
    /// Stores a client straight through a table object (hashed password).
    void addClient(const std::string &name, const std::string &kind, const std::string &user,
                   const std::string &password)
    {
        // A local table object is used, not dm->TbCadCliente, because the screen edits through
        // that one and its current row and state must stay as the test left them.
        Table t(dm->CALDRIN(), "TbCadCliente", "Tbl_Clientes");
        t.open();
        t.append();
        t.setText("Razao_Social", name);
        t.setText("PF_PJ", kind);
        t.setText("User", user);
        t.setText("Senha", password);
        t.post();
    }
    std::string column(const std::string &col, const std::string &name) const
    {
        // Both arguments are pasted into the statement as they are. A column whose name is an SQL
        // word must come with its own quotes, as "\"User\"" does below, and a name must hold no
        // apostrophe. Names are given in capitals, the form in which the screen stores typed ones.
        return home.scalar("SELECT " + col + " FROM Tbl_Clientes WHERE Razao_Social = '" + name +
                           "'");
    }
    bool passwordMatches(const std::string &name, const std::string &typed)
    {
        Table t(dm->CALDRIN(), "TbCadCliente", "Tbl_Clientes");
        t.open();
        // locate() has to come first, since verifySecret() checks the row it stopped at. False
        // also results when no client has that name, so a check for false means something only
        // beside one that shows the client exists.
        return t.locate("Razao_Social", name) && t.verifySecret("Senha", typed);
    }
    /// Chooses an entry of the type list with the arrow keys (a click on the list).
    static void pickType(QWidget *s, int downPresses)
    {
        // Presses count from the entry the list stands on. On a record just begun with BdcNovo, 1
        // gives PESSOA FÍSICA and 2 gives PESSOA JURÍDICA, passing over the first on the way.
        auto *list = get<QWidget>(s, "TxtLocTipoCadCliente");
        list->setFocus(Qt::MouseFocusReason);
        for (int i = 0; i < downPresses; ++i)
            QTest::keyClick(list, Qt::Key_Down);
    }
    // Qt's isVisible() is also false when a parent is hidden, for instance a tab page that is not
    // current, so a false here speaks of the layout only while the edit's page is shown.
    static bool visible(QWidget *s, const char *name) { return get<QWidget>(s, name)->isVisible(); }
};

// Stores one person and one company in a row, then goes back and forth between them in the locate
// list, so that each layout is seen both when chosen by type and when brought by a stored client.
TEST_F(ClientScreen, PersonAndCompanyLayoutsStoreTheirDocumentsWithPunctuation)
{
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    auto *lblRS = get<QLabel>(s, "LblRS");
    // With no type chosen yet, the label has the company wording while the edits of both kinds are
    // visible.
    EXPECT_EQ(lblRS->text(), "Razão Social");
    for (const char *e : {"TxtNomeFanCadCliente", "TxtCNPJCadCliente", "TxtIECadCliente",
                          "TxtCPFCadCliente", "TxtRGCadCliente"})
        EXPECT_TRUE(visible(s, e)) << e;

    press(s, "BdcNovo");
    EXPECT_EQ(s->focusWidget()->objectName(), "TxtLocTipoCadCliente");
    pickType(s, 1); // "PESSOA FÍSICA"
    EXPECT_EQ(shown(s, "TxtLocTipoCadCliente"), "PESSOA FÍSICA");
    EXPECT_EQ(lblRS->text(), "Nome");
    EXPECT_FALSE(visible(s, "TxtNomeFanCadCliente"));
    EXPECT_FALSE(visible(s, "TxtCNPJCadCliente"));
    EXPECT_FALSE(visible(s, "TxtIECadCliente"));
    EXPECT_TRUE(visible(s, "TxtCPFCadCliente"));
    EXPECT_TRUE(visible(s, "TxtRGCadCliente"));
    // Only the edits go: their labels stay.
    for (QLabel *l : s->findChildren<QLabel *>()) {
        // A label is tied to its edit through its buddy. Many labels may have none, so the pointer
        // is tested before its name is read.
        if (l->buddy() && l->buddy()->objectName() == "TxtCNPJCadCliente") {
            EXPECT_TRUE(l->isVisible());
        }
    }

    // Enter walks on from the memo and from the generator without pressing it.
    auto *memo = get<QWidget>(s, "TxtOBSCadCliente");
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(s->focusWidget()->objectName(), "BdcGerarCodSen");
    QTest::keyClick(s->focusWidget(), Qt::Key_Return);
    // The code edit still being empty is the proof that Enter passed over the generator button
    // without pressing it.
    EXPECT_EQ(shown(s, "TxtCodCodSenCadCliente"), "");
    EXPECT_NE(s->focusWidget()->objectName(), "BdcGerarCodSen");

    // Typed in small letters on purpose: the edit turns them into capitals, which is why the
    // lookups below ask for JOSE DA SILVA.
    typeInto(s, "TxtRSCadCliente", "jose da silva");
    typeInto(s, "TxtCPFCadCliente", "12345678909");
    typeInto(s, "TxtRGCadCliente", "98765432100");
    // A new client needs a code and password before Salvar accepts it, so the generator is pressed
    // before each first save.
    press(s, "BdcGerarCodSen");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    // Eleven bare digits were typed; the column holds them with the mask's punctuation,
    // 12345678909 becoming 123.456.789-09.
    EXPECT_EQ(column("CPF", "JOSE DA SILVA"), "123.456.789-09");
    EXPECT_EQ(column("RG", "JOSE DA SILVA"), "987.654.321-00");
    EXPECT_EQ(column("PF_PJ", "JOSE DA SILVA"), "PESSOA FÍSICA");

    press(s, "BdcNovo");
    pickType(s, 2); // "PESSOA JURÍDICA"
    EXPECT_EQ(lblRS->text(), "Razão Social");
    EXPECT_FALSE(visible(s, "TxtCPFCadCliente"));
    EXPECT_FALSE(visible(s, "TxtRGCadCliente"));
    EXPECT_TRUE(visible(s, "TxtCNPJCadCliente"));
    typeInto(s, "TxtRSCadCliente", "ACME LTDA");
    typeInto(s, "TxtNomeFanCadCliente", "ACME");
    typeInto(s, "TxtCNPJCadCliente", "12345678000195");
    press(s, "BdcGerarCodSen");
    press(s, "BdcSalvar");
    EXPECT_EQ(column("CGC", "ACME LTDA"), "12.345.678/0001-95");
    EXPECT_EQ(column("Nome", "ACME LTDA"), "ACME");

    // Choosing a client in the locate list shows that client's layout.
    press(s, "BdcAlterar");
    // The first letters are enough to choose the client. Its stored type, not a key pressed in the
    // type list, now decides the layout.
    choose(s, "TxtLocCliente", "JOSE");
    EXPECT_EQ(lblRS->text(), "Nome");
    EXPECT_FALSE(visible(s, "TxtCNPJCadCliente"));
    choose(s, "TxtLocCliente", "ACME");
    EXPECT_EQ(lblRS->text(), "Razão Social");
    EXPECT_TRUE(visible(s, "TxtCNPJCadCliente"));
    EXPECT_FALSE(visible(s, "TxtCPFCadCliente"));
}

// Follows one record from a refused save to a completed one and then through a change of type,
// checking at each stage which controls are enabled and what the database holds.
TEST_F(ClientScreen, SalvarBeforeGeneratingIsRefusedThenCompletedAndHiddenColumnsKeepValues)
{
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    // Each digit is one control, 1 for enabled. Three patterns matter here: 1010000 at rest,
    // 0100101 after Novo and 0101111 after Alterar, which differs from Novo in the fourth and
    // sixth digits. A successful save must return to the first.
    EXPECT_EQ(enabledRow(s, "TxtLocCliente", {"BdcGerarCodSen"}), "1010000");
    press(s, "BdcNovo");
    EXPECT_EQ(enabledRow(s, "TxtLocCliente", {"BdcGerarCodSen"}), "0100101");
    pickType(s, 2); // "PESSOA JURÍDICA"
    typeInto(s, "TxtRSCadCliente", "ACME LTDA");
    typeInto(s, "TxtNomeFanCadCliente", "ACME");
    typeInto(s, "TxtCNPJCadCliente", "12345678000195");
    typeInto(s, "TxtDNascCadCliente", "150380");
    // The focus is parked in the memo so that finding it in the name edit afterwards shows that
    // the refusal moved it.
    get<QWidget>(s, "TxtOBSCadCliente")->setFocus(Qt::MouseFocusReason);
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Dados Insuficiente para realizar o cadastro!");
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    EXPECT_EQ(s->focusWidget()->objectName(), "TxtRSCadCliente");
    // A refusal leaves the screen in the Novo pattern, so the user can complete the same record
    // instead of starting again.
    EXPECT_EQ(enabledRow(s, "TxtLocCliente", {"BdcGerarCodSen"}), "0100101");
    EXPECT_EQ(home.scalar("SELECT count(*) FROM Tbl_Clientes"), "0");

    press(s, "BdcGerarCodSen");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    // The icons differ from what one might expect: success comes with Warning, the refusal above
    // with Information. Both are checked so that neither changes unnoticed.
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Warning);
    EXPECT_EQ(enabledRow(s, "TxtLocCliente", {"BdcGerarCodSen"}), "1010000");
    {
        Table t(dm->CALDRIN(), "TbCadCliente", "Tbl_Clientes");
        t.open();
        // Asserted rather than expected, because text() below would otherwise read some other row
        // or none.
        ASSERT_TRUE(t.locate("Razao_Social", "ACME LTDA"));
        // The six digits typed, 150380, are day, month and year, and come back from the table
        // object as 15/03/80.
        EXPECT_EQ(t.text("Data_Nascimento"), "15/03/80");
    }

    // The company becomes a person: its trade name and CNPJ are hidden, not cleared.
    press(s, "BdcAlterar");
    EXPECT_EQ(enabledRow(s, "TxtLocCliente", {"BdcGerarCodSen"}), "0101111");
    choose(s, "TxtLocCliente", "ACME");
    auto *type = get<QWidget>(s, "TxtLocTipoCadCliente");
    type->setFocus(Qt::MouseFocusReason);
    // One step up leads from PESSOA JURÍDICA to PESSOA FÍSICA; pickType() cannot serve here, as it
    // only presses Down.
    QTest::keyClick(type, Qt::Key_Up);
    EXPECT_EQ(shown(s, "TxtLocTipoCadCliente"), "PESSOA FÍSICA");
    EXPECT_FALSE(visible(s, "TxtCNPJCadCliente"));
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    EXPECT_EQ(column("PF_PJ", "ACME LTDA"), "PESSOA FÍSICA");
    // Hiding an edit must not empty its column: the trade name and CNPJ survive the save, so
    // turning the person back into a company would lose nothing.
    EXPECT_EQ(column("Nome", "ACME LTDA"), "ACME");
    EXPECT_EQ(column("CGC", "ACME LTDA"), "12.345.678/0001-95");
}

// Whatever the order of typing, the number is stored in its masked form, the one the
// consultation and the locators search for.
TEST_F(ClientScreen, ANumberTypedBeforeTheTypeOrIntoAnUnmaskedEditIsStoredMasked)
{
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    press(s, "BdcNovo");
    typeInto(s, "TxtCPFCadCliente", "52998224725");
    pickType(s, 1); // "PESSOA FÍSICA", after the number
    // Choosing the type applies the mask to digits already in the edit, so typing the number first
    // gives the same text as typing it last.
    EXPECT_EQ(shown(s, "TxtCPFCadCliente"), "529.982.247-25");
    typeInto(s, "TxtRSCadCliente", "ANA PAULA");
    press(s, "BdcGerarCodSen");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    EXPECT_EQ(column("CPF", "ANA PAULA"), "529.982.247-25");
    s->close();
    settleEvents();

    // Opened afresh, every number edit shows until the type is chosen.
    s = openActive("CadCliente");
    ASSERT_TRUE(s);
    press(s, "BdcNovo");
    typeInto(s, "TxtCNPJCadCliente", "11.222.333/0001-81"); // as printed
    pickType(s, 2);
    typeInto(s, "TxtRSCadCliente", "BETA LTDA");
    press(s, "BdcGerarCodSen");
    press(s, "BdcSalvar");
    // Punctuation typed by hand is not doubled: the stored text equals the printed form, just as
    // if bare digits had been typed.
    EXPECT_EQ(column("CGC", "BETA LTDA"), "11.222.333/0001-81");
    s->close();
    settleEvents();

    // A client stored without a type: its edits have no mask when it is chosen.
    addClient("CAIO", "", "777777", "777777");
    // The table object in dm is shared by the screens this test opens, so the mask is cleared by
    // hand to be sure of the unmasked edit this case needs.
    dm->TbCadCliente.setEditMask("CPF", "");
    s = openActive("CadCliente");
    ASSERT_TRUE(s);
    press(s, "BdcAlterar");
    choose(s, "TxtLocCliente", "CAIO");
    // addClient() sets no date, so one is typed here before Salvar.
    typeInto(s, "TxtDCadCliente", "020127");
    typeInto(s, "TxtCPFCadCliente", "11144477735");
    EXPECT_EQ(shown(s, "TxtCPFCadCliente"), "11144477735"); // no mask while typing
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    // The edit showed bare digits until the end, so the punctuation was added on the way to the
    // database, not by the mask.
    EXPECT_EQ(column("CPF", "CAIO"), "111.444.777-35");
    Table found(dm->CALDRIN(), "TbCadCliente", "Tbl_Clientes");
    found.open();
    EXPECT_TRUE(found.locate("CPF", "111.444.777-35"));
}

// Typing in the type list differs from picking with the arrows: the layout follows when the focus
// leaves. Text that is neither type keeps the layout in force but is still stored.
TEST_F(ClientScreen, TypedTypeTextTakesEffectOnLeavingTheListAndOtherTextChangesNothing)
{
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    press(s, "BdcNovo");
    typeInto(s, "TxtLocTipoCadCliente", "PESSOA JURÍDICA");
    EXPECT_TRUE(visible(s, "TxtCPFCadCliente")); // nothing before the list is left
    get<QWidget>(s, "TxtRSCadCliente")->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(visible(s, "TxtCPFCadCliente"));
    EXPECT_EQ(get<QLabel>(s, "LblRS")->text(), "Razão Social");

    retype(s, "TxtLocTipoCadCliente", "cooperativa");
    get<QWidget>(s, "TxtRSCadCliente")->setFocus(Qt::TabFocusReason);
    // The company layout set by the earlier text remains, since "cooperativa" names neither of the
    // two kinds.
    EXPECT_FALSE(visible(s, "TxtCPFCadCliente"));
    EXPECT_TRUE(visible(s, "TxtCNPJCadCliente"));
    typeInto(s, "TxtRSCadCliente", "COOP");
    press(s, "BdcGerarCodSen");
    press(s, "BdcSalvar");
    EXPECT_EQ(column("PF_PJ", "COOP"), "COOPERATIVA");
}

// Fixes the drawn numbers in advance to force a clash with an existing code, then checks that code
// and password are stored, replaced and kept secret as a pair.
TEST_F(ClientScreen, GeneratorDrawsSixDigitsAgainOnEachPressAndNeverAnotherClientsCode)
{
    addClient("OUTRO CLIENTE", "PESSOA FÍSICA", "111111", "999999");
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    press(s, "BdcNovo");
    // Digits are drawn from "1234567890": the first code drawn is the one already in use.
    fake.randoms = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
    press(s, "BdcGerarCodSen");
    // Each number is an index into the digits. Six zeros give 111111, which OUTRO CLIENTE holds,
    // so it is dropped and six ones give the code 222222. The six twos that remain give the
    // password 333333, using up all eighteen numbers.
    EXPECT_EQ(shown(s, "TxtCodCodSenCadCliente"), "222222");
    EXPECT_EQ(shown(s, "TxtSenCodSenCadCliente"), "333333");
    // Both edits are disabled, so the pair can come from the generator alone and not from the
    // keyboard.
    EXPECT_FALSE(get<QWidget>(s, "TxtCodCodSenCadCliente")->isEnabled());
    EXPECT_FALSE(get<QWidget>(s, "TxtSenCodSenCadCliente")->isEnabled());

    // The prepared numbers are used up, so the values can't be foretold; the checks ask for six
    // digits and for a change from the first pair.
    press(s, "BdcGerarCodSen"); // the fake's own sequence now
    const QRegularExpression sixDigits("^[0-9]{6}$");
    const QString code = shown(s, "TxtCodCodSenCadCliente");
    const QString password = shown(s, "TxtSenCodSenCadCliente");
    EXPECT_TRUE(sixDigits.match(code).hasMatch()) << code.toStdString();
    EXPECT_TRUE(sixDigits.match(password).hasMatch()) << password.toStdString();
    EXPECT_NE(code, "222222");
    EXPECT_NE(password, "333333");

    typeInto(s, "TxtRSCadCliente", "NOVO CLIENTE");
    press(s, "BdcSalvar");
    EXPECT_EQ(column("\"User\"", "NOVO CLIENTE"), code.toStdString());
    // The password is kept as a hash that checks the handed-over digits.
    EXPECT_NE(column("Senha", "NOVO CLIENTE"), password.toStdString());
    EXPECT_TRUE(passwordMatches("NOVO CLIENTE", password.toStdString()));

    // A stored client shows the stand-in; generating at once replaces code and password.
    press(s, "BdcAlterar");
    choose(s, "TxtLocCliente", "NOVO");
    // A hash cannot be turned back into digits, so the edit of a stored client shows a fixed text
    // in place of the password.
    EXPECT_EQ(shown(s, "TxtSenCodSenCadCliente"), QString::fromUtf8(Field::secretStandIn));
    // Index 4 is the digit 5 and index 5 is the digit 6, hence code 555555 and password 666666. No
    // client holds 555555, so nothing is redrawn.
    fake.randoms = {4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5};
    press(s, "BdcGerarCodSen");
    EXPECT_EQ(shown(s, "TxtSenCodSenCadCliente"), "666666");
    press(s, "BdcSalvar");
    EXPECT_EQ(column("\"User\"", "NOVO CLIENTE"), "555555");
    EXPECT_TRUE(passwordMatches("NOVO CLIENTE", "666666"));
    // The earlier password must stop working once replaced. The check just above shows that the
    // client is found, so false here really means a mismatch.
    EXPECT_FALSE(passwordMatches("NOVO CLIENTE", password.toStdString()));
    EXPECT_EQ(home.scalar("SELECT count(*) FROM Tbl_Clientes WHERE Senha IN ('666666', '999999')"),
              "0");
}

TEST_F(ClientScreen, MailAndHomePageAreHandedToTheShell)
{
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    auto *uf = get<QComboBox>(s, "TxtLocUFCadCliente");
    QStringList entries;
    for (int i = 0; i < uf->count(); ++i)
        entries << uf->itemText(i);
    EXPECT_EQ(entries.join(","), "AC,AL,AM,BA,CE,DF,ES,GO,MA,MG,MS,MT,PA,PB,PE,PI,PR,RJ,RN,RO,"
                                 "RR,RS,SC,SE,SP,TO");

    press(s, "BdcNovo");
    get<QTabWidget>(s, "PageControl1")->setCurrentIndex(1);
    press(s, "BdcEMail");
    EXPECT_EQ(fake.lastText(), "O sistema não pode encontrar nenhum endereço de e-mail!!!");
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    EXPECT_EQ(s->focusWidget()->objectName(), "TxtEMailCadCliente");
    EXPECT_TRUE(fake.mailed.isEmpty());

    press(s, "BdcSite");
    EXPECT_EQ(fake.browsed, QStringList{""}); // opened even for an empty site

    // In a mailto link, what follows the question mark is read as further fields of the message.
    // The address must therefore be refused whole, before any link is made.
    typeInto(s, "TxtEMailCadCliente", "contato@acme.com.br?attach=/etc/passwd");
    press(s, "BdcEMail");
    EXPECT_EQ(fake.lastText(), "O endereço de e-mail não é válido!\rDigite somente o endereço, como "
                                 "nome@empresa.com.br, sem espaços nem os caracteres ? & # %.");
    EXPECT_EQ(s->focusWidget()->objectName(), "TxtEMailCadCliente");
    EXPECT_TRUE(fake.mailed.isEmpty());
    retype(s, "TxtEMailCadCliente", "Contato@ACME.com.br");
    press(s, "BdcEMail");
    // Comparing the whole list shows that the two refused presses handed nothing over. The address
    // goes out in small letters, unlike the names, which are stored in capitals.
    EXPECT_EQ(fake.mailed, QStringList{"mailto:contato@acme.com.br"});
    typeInto(s, "TxtSiteCadCliente", "WWW.ACME.COM.BR");
    press(s, "BdcSite");
    // last() is needed because the empty site opened earlier is still the first entry. The text is
    // passed on in small letters with no scheme put before it.
    EXPECT_EQ(fake.browsed.last(), "www.acme.com.br");
}

// A refused Salvar typed from the address tab: the tab of the field that takes the focus is
// shown, and the next keys go into that field, not into the address.
TEST_F(ScreenTest, RefusedSalvarShowsTheTabOfTheFieldItFocuses)
{
    // One screen to try: the action that opens it, an edit on its second tab, and the edit on its
    // first tab that a refusal must focus.
    struct Case
    {
        const char *action, *address, *focused;
    };
    for (const Case &c : {Case{"CadCliente", "TxtEndCadCliente", "TxtRSCadCliente"},
                          Case{"CadFuncionario", "TxtEndCadFunc", "TxtNomeCadFunc"}}) {
        SCOPED_TRACE(c.action);
        shell::Screen *s = openActive(c.action);
        ASSERT_TRUE(s);
        press(s, "BdcNovo");
        auto *pages = get<QTabWidget>(s, "PageControl1");
        QTabBar *bar = pages->tabBar();
        // A real click on the tab is used instead of setCurrentIndex(), so the focus moves as it
        // does for a user.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        ASSERT_EQ(pages->currentIndex(), 1);
        typeInto(s, c.address, "rua a");
        press(s, "BdcSalvar");
        EXPECT_EQ(fake.lastText(), "Dados Insuficiente para realizar o cadastro!");
        EXPECT_EQ(pages->currentIndex(), 0);
        // The application's focus widget is the one that receives keys. A window's own
        // focusWidget() may just remember a child, so it would not prove where the next letters
        // go.
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focused);
        typeText(QApplication::focusWidget(), "zzz");
        // The address keeps only what was typed before the refusal; had the focus stayed there,
        // the three letters would have been added to it.
        EXPECT_EQ(shown(s, c.address).toStdString(), "RUA A");
        EXPECT_EQ(shown(s, c.focused).toStdString(), "ZZZ");
        s->close();
        settleEvents();
    }
}

// Tries wrong numbers on new clients, then on a row that already holds one, where the screen must
// warn on choosing, refuse on saving and still keep the other edits.
TEST_F(ClientScreen, ANumberThatIsNotValidIsNeverStoredAndAStoredOneIsPointedOut)
{
    const QString cpfInvalid = "CPF inválido! Confira os números digitados.";
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    struct Slip
    {
        int type; // down presses in the type list
        // typed is the wrong number, right its correction, and stored the masked text then
        // expected in column.
        const char *edit, *typed, *right, *column, *stored;
        QString message;
    };
    // For 123456789 the first CPF digit is 0. The second comes from 1x11 + 2x10 + ... + 9x3 + 0x2
    // = 255; 255 mod 11 is 2, and 11 - 2 = 9, so 09 is right and 00 is not. The second slip is too
    // short, and the third is a CNPJ with letters whose last digit is off by one.
    const Slip slips[] = {
        {1, "TxtCPFCadCliente", "12345678900", "12345678909", "CPF", "123.456.789-09", cpfInvalid},
        {1, "TxtCPFCadCliente", "1234567", "11144477735", "CPF", "111.444.777-35", cpfInvalid},
        {2, "TxtCNPJCadCliente", "12abc34501de36", "12abc34501de35", "CGC", "12.ABC.345/01DE-35",
         "CNPJ inválido! Confira os números digitados."},
    };
    int n = 0;
    for (const Slip &slip : slips) {
        SCOPED_TRACE(slip.typed);
        const std::string name = "CLIENTE " + std::to_string(++n);
        press(s, "BdcNovo");
        pickType(s, slip.type);
        typeInto(s, "TxtRSCadCliente", QString::fromStdString(name));
        typeInto(s, slip.edit, slip.typed);
        press(s, "BdcGerarCodSen");
        press(s, "BdcSalvar");
        EXPECT_EQ(fake.lastText(), slip.message);
        EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
        EXPECT_EQ(s->focusWidget()->objectName(), slip.edit);
        EXPECT_EQ(enabledRow(s, "TxtLocCliente", {"BdcGerarCodSen"}), "0100101");
        // n already counts the client being tried, so n - 1 is the number saved in earlier rounds:
        // 0 in the first, 2 in the third.
        EXPECT_EQ(home.scalar("SELECT count(*) FROM Tbl_Clientes"), std::to_string(n - 1));
        // Corrected, it is stored.
        retype(s, slip.edit, slip.right);
        // The name, code and password from the refused attempt are still in place, so correcting
        // the number is enough and the generator isn't pressed again.
        press(s, "BdcSalvar");
        EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
        EXPECT_EQ(column(slip.column, name), slip.stored);
    }

    // A client stored before the check digits were checked: shown as stored, pointed out when
    // chosen, and saved again only once corrected.
    {
        // Written through a table object because the screen would refuse this number: the last
        // digit should be 5, not 6.
        Table t(dm->CALDRIN(), "TbCadCliente", "Tbl_Clientes");
        t.open();
        t.append();
        t.setText("Razao_Social", "LEGADO");
        t.setText("PF_PJ", "PESSOA FÍSICA");
        t.setText("CPF", "111.444.777-36");
        t.setText("User", "999999");
        t.setText("Senha", "999999");
        t.post();
    }
    press(s, "BdcAlterar");
    // Earlier messages are dropped so that the count below covers just the ones that choosing the
    // client brings up.
    fake.messages.clear();
    choose(s, "TxtLocCliente", "LEGADO");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.lastText().toStdString(), "A T E N Ç Ã O...\rO CPF cadastrado para este "
                                             "cliente não é válido.\rCorrija o número antes de "
                                             "salvar.");
    EXPECT_EQ(shown(s, "TxtCPFCadCliente"), "111.444.777-36");
    typeInto(s, "TxtEndCadCliente", "rua a");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), cpfInvalid);
    // The refusal covers the whole record: the address, though valid in itself, does not reach the
    // database.
    EXPECT_EQ(column("Endereco", "LEGADO"), "");
    // Corrected to a number another client already holds: refused in the screen's words.
    retype(s, "TxtCPFCadCliente", "11144477735");
    press(s, "BdcSalvar");
    // 111.444.777-35 passes the digit check but was stored for CLIENTE 2 by the second slip above,
    // so the refusal comes from the duplicate.
    EXPECT_EQ(fake.lastText(), "Já existe outro cliente cadastrado com este CPF!!!");
    EXPECT_EQ(column("CPF", "LEGADO"), "111.444.777-36");
    retype(s, "TxtCPFCadCliente", "52998224725");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    EXPECT_EQ(column("CPF", "LEGADO"), "529.982.247-25");
    // The address was typed before two refusals and is stored now, which shows that neither of
    // them discarded the pending edits.
    EXPECT_EQ(column("Endereco", "LEGADO"), "RUA A");
}

} // namespace
} // namespace caldrin::test

namespace caldrin::test {
namespace {

// Plays a second workstation beside the screen. The engine is a parameter because refusing a
// duplicate is the database's work, and each engine must lead to the same words on the screen.
class TwoStations : public ScreenTest, public ::testing::WithParamInterface<TestEngine>
{
protected:
    TwoStations() : ScreenTest(GetParam()) {}
    /// Another workstation stores a client with `column` = `value` through its own connection.
    void storedElsewhere(const char *column, const std::string &value)
    {
        // A data module on a connection of its own stands for the other workstation, so the
        // screen's table objects learn nothing of the new row before they save.
        TModuloDados other(home.connect());
        Table &t = other.TbCadCliente;
        t.open();
        t.append();
        t.setText("Razao_Social", "DA OUTRA ESTACAO");
        // The value goes in without the screen's masking, so a CPF must be passed with its
        // punctuation: 12345678909 would not be equal to 123.456.789-09 and would cause no clash.
        t.setText(column, value);
        t.post();
    }
    std::string clientsWith(const char *column, const std::string &value)
    {
        // Column names are quoted here, so callers pass User plainly, unlike with column() in the
        // other fixture.
        return home.scalar(std::string("SELECT count(*) FROM \"Tbl_Clientes\" WHERE \"") + column +
                           "\" = '" + value + "'");
    }
};

// The screen stores without asking first, so two workstations may store the same number or
// code at the same moment: the database's unique indexes refuse the second, and the screen
// says so in its own words, keeping what was typed.
TEST_P(TwoStations, ANumberOrCodeStoredMeanwhileElsewhereIsRefusedInTheScreensWords)
{
    // Two clashes are staged on one record, first the CPF and then the code, each stored elsewhere
    // between the typing and the press of Salvar. The order is the point: stored earlier, the row
    // could have been known to the screen.
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    press(s, "BdcNovo");
    auto *type = get<QWidget>(s, "TxtLocTipoCadCliente");
    type->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(type, Qt::Key_Down); // "PESSOA FÍSICA"
    typeInto(s, "TxtRSCadCliente", "jose da silva");
    typeInto(s, "TxtCPFCadCliente", "12345678909");
    press(s, "BdcGerarCodSen");

    storedElsewhere("CPF", "123.456.789-09");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Já existe outro cliente cadastrado com este CPF!!!");
    // A count of 1 is the other workstation's row alone; the screen's record was not added.
    EXPECT_EQ(clientsWith("CPF", "123.456.789-09"), "1");
    EXPECT_EQ(shown(s, "TxtRSCadCliente"), "JOSE DA SILVA");

    retype(s, "TxtCPFCadCliente", "52998224725");
    const std::string code = shown(s, "TxtCodCodSenCadCliente").toStdString();
    // The code is drawn at random, so it is read back from the screen. It must be complete,
    // because an empty code may repeat and would cause no refusal.
    ASSERT_EQ(code.size(), 6u);
    storedElsewhere("User", code);
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Este código de consulta já pertence a outro cliente!!!\r"
                               "Gere outro código e grave de novo.");
    EXPECT_EQ(clientsWith("User", code), "1");

    press(s, "BdcGerarCodSen");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    EXPECT_EQ(clientsWith("CPF", "529.982.247-25"), "1");
    // Empty numbers and codes repeat freely: a company has no CPF, a party no code.
    EXPECT_GE(
        std::stoi(clientsWith("CGC", "")) +
            std::stoi(home.scalar("SELECT count(*) FROM \"Tbl_Clientes\" WHERE \"CGC\" IS NULL")),
        2);
}

// The engine's name becomes the end of each test's name, so a failure tells which database it came
// from. GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Engines, TwoStations, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });

} // namespace
} // namespace caldrin::test
