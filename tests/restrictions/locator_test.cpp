// The locator screens: activation, the CPF/CNPJ choice, the exact search on leaving the number
// edit, Limpar, when Cadastrar and Excluir may be pressed, and leaving with Esc.
#include "tests/restrictions/RestrictionDriver.h"

#include <QFontMetrics>

#include "controls/Edits.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>

namespace caldrin::test {
namespace {

using restrictions::locatorMember;
using restrictions::recordMember;

// Works the locator screens by keyboard and mouse and checks what an operator would see: the
// messages caught by the fake platform, the masked number, the located name, the focus and which
// buttons are enabled. A test opens a locator from the main window, collects its controls with the
// fixture's helper, then types a number; Enter leaves the edit and so starts the search. A located
// party enables the hand-over to a record screen, which some tests follow as far as the stored
// row. Messages pile up in the fake, so tests that count them after earlier steps clear them
// first.
class Locator : public RestrictionTest
{
protected:
    // Plain pointers into one open locator. They must not be used once that screen is gone, so the
    // looping tests collect them again for each opening.
    struct Parts
    {
        QRadioButton *rbCpf, *rbCnpj;
        QLineEdit *cpf, *cnpj, *name;
        QPushButton *limpar, *excluir, *cadastrar;
    };
    static Parts parts(RestrictionLocator *loc)
    {
        const auto &m = loc->member();
        // Filled by position, in the order the fields are declared. The three buttons share a
        // type, so swapping Excluir and Cadastrar would still compile and quietly reverse the
        // expectations.
        return {get<QRadioButton>(loc, m.rbCpf),
                get<QRadioButton>(loc, m.rbCnpj),
                get<QLineEdit>(loc, m.editCpf),
                get<QLineEdit>(loc, m.editCnpj),
                get<QLineEdit>(loc, "TxtNFantasiaLocCliFiltro"),
                get<QPushButton>(loc, "BdcLimpar"),
                get<QPushButton>(loc, m.bdcExcluir),
                get<QPushButton>(loc, m.bdcCadastrar)};
    }
    static QString masked(QLineEdit *e)
    {
        // The cast is unchecked: pass just the CPF or CNPJ edit, which are mask edits, not the
        // name edit. The result keeps the separators and a blank for each missing digit, so an
        // empty CPF reads "   .   .   -  ".
        return static_cast<controls::MaskEdit *>(e)->maskedText();
    }
};

TEST_F(Locator, ActivationChoosesCpfAndASearchFindsTheParty)
{
    RestrictionLocator *loc = openLocator(Registry::CSF);
    ASSERT_NE(loc, nullptr);
    Parts p = parts(loc);
    EXPECT_EQ(loc->windowTitle(), "CALDRIN - Cheques sem Fundo");
    EXPECT_TRUE(p.rbCpf->isChecked());
    EXPECT_TRUE(p.cpf->isVisible());
    EXPECT_FALSE(p.cnpj->isVisible());
    EXPECT_EQ(loc->focusWidget(), p.cpf);
    EXPECT_EQ(p.name->text(), "");
    EXPECT_FALSE(p.cadastrar->isEnabled());
    EXPECT_FALSE(p.excluir->isEnabled());
    EXPECT_TRUE(dm->TbCadResFiltro.active());

    // No radio button is clicked for a CPF, so this also relies on CPF being the choice at
    // activation.
    typeNumber(loc, true, "12345678909");
    // Stops the test here if there is no message, since the next lines index the first one.
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "CPF Válido!");
    EXPECT_EQ(fake.messages[0].caption, "Lumetra");
    EXPECT_EQ(fake.messages[0].icon, platform::Icon::Information);
    EXPECT_EQ(p.name->text(), "FULANO DE TAL");
    EXPECT_TRUE(p.cadastrar->isEnabled());
    EXPECT_TRUE(p.excluir->isEnabled());
    // A valid, located number moves the focus on to Cadastrar, ready for Enter.
    EXPECT_EQ(loc->focusWidget(), p.cadastrar);

    // The CNPJ choice empties and hides the CPF edit; the company is found by its CGC.
    typeNumber(loc, false, "12345678000195");
    EXPECT_FALSE(p.cpf->isVisible());
    EXPECT_EQ(masked(p.cpf), "   .   .   -  ");
    EXPECT_EQ(fake.lastText(), "CGC Válido!");
    EXPECT_EQ(p.name->text(), "EMPRESA XYZ LTDA");
    EXPECT_TRUE(p.cadastrar->isEnabled());
}

TEST_F(Locator, ANumberThatIsNotValidIsRefusedAndAStoredOneCanOnlyBeDiscontinued)
{
    // A company stored with a CNPJ whose check digits are wrong, and a protest against it.
    home.exec("INSERT INTO Tbl_Clientes (Data_Cad, PF_PJ, CGC, Razao_Social) VALUES"
              " ('2001-01-01 00:00:00', 'PESSOA JURÍDICA', '12.345.678/0001-96', 'ANTIGA LTDA')");
    // Codigo_Cliente 4 is the company just inserted, following the three clients of the fixture.
    home.exec("INSERT INTO tbl_Protesto (Codigo_Cliente, CGC, Cartorio, Natureza, Valor,"
              " Cidade_uf, Descontinuar) VALUES (4, '12.345.678/0001-96', '1', 'CHEQUE', 10000,"
              " 'RIO/RJ', 0)");
    RestrictionLocator *loc = openLocator(Registry::Protesto);
    ASSERT_NE(loc, nullptr);
    Parts p = parts(loc);

    // A slip in the check digits: refused, kept for correcting, nothing located.
    typeNumber(loc, true, "12345678900");
    // The valid number ends in 09. With 00 the last check digit is wrong, so the number is refused
    // before any lookup, though it is complete.
    EXPECT_EQ(fake.texts(), QStringList{"CPF inválido! Confira os números digitados."});
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    EXPECT_EQ(masked(p.cpf), "123.456.789-00");
    EXPECT_EQ(loc->focusWidget(), p.cpf);
    EXPECT_EQ(p.name->text(), "");
    EXPECT_FALSE(p.cadastrar->isEnabled());
    EXPECT_FALSE(p.excluir->isEnabled());
    // The refused number would go on holding the focus. An emptied CPF edit can be left without a
    // message, which lets the CNPJ choice follow.
    QTest::keyClick(p.cpf, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(p.cpf, Qt::Key_Delete);

    // The stored one is found, said to be wrong, and offered for discontinuing only.
    fake.messages.clear();
    typeNumber(loc, false, "12345678000196");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.lastText().toStdString(),
              "A T E N Ç Ã O...\rEste CNPJ não é válido, mas está cadastrado para o cliente "
              "mostrado.\rSeus registros podem ser descontinuados (Excluir); novos registros não "
              "podem ser cadastrados.");
    EXPECT_EQ(p.name->text(), "ANTIGA LTDA");
    EXPECT_FALSE(p.cadastrar->isEnabled());
    EXPECT_TRUE(p.excluir->isEnabled());
    EXPECT_EQ(loc->focusWidget(), p.excluir);
    // Calls the handler directly, past the disabled button: it must refuse by itself and return no
    // record screen.
    EXPECT_EQ(loc->BdcCadastrarClick(), nullptr);

    // Follows Excluir to the end: the record screen must show the invalid CNPJ as stored and still
    // let the record be discontinued.
    QTest::mouseClick(p.excluir, Qt::LeftButton);
    settleEvents();
    auto *s = qobject_cast<RestrictionRecordScreen *>(topLevel("FrmCadProtesto"));
    ASSERT_NE(s, nullptr);
    activate(s);
    EXPECT_EQ(get<QLineEdit>(s, "TxtCGCCadProtesto")->text(), "12.345.678/0001-96");
    QTest::mouseClick(get<QCheckBox>(s, "TxtDesconCadProtesto"), Qt::LeftButton);
    menu(s, "Salvar");
    EXPECT_EQ(fake.lastText(), "Seu cadastrado foi realizado com sucesso!");
    // The stored record itself is changed from 0 to 1; the count below shows that no second row
    // was added.
    EXPECT_EQ(scalar("SELECT Descontinuar FROM tbl_Protesto"), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM tbl_Protesto"), "1");
}

TEST_F(Locator, EveryLocatorFindsAnAlphanumericCnpjTypedInSmallLetters)
{
    // The check digits are right for this number. A counts as 17, so the first weighted sum is
    // 394, remainder 9 by 11, digit 11 - 9 = 2; the second sum is 442, remainder 2, digit 9.
    home.exec("INSERT INTO Tbl_Clientes (Data_Cad, PF_PJ, CGC, Razao_Social) VALUES"
              " ('2026-08-01 00:00:00', 'PESSOA JURÍDICA', 'AA.345.678/000A-29', 'NOVA LTDA')");
    for (const RegistryEntry &e : registries()) {
        const Registry r = e.id;
        SCOPED_TRACE(locatorMember(r).screen);
        // A guarded pointer, because Esc may delete the screen. The check at the end of the loop
        // accepts a deleted locator as well as a hidden one.
        QPointer<RestrictionLocator> loc = openLocator(r);
        ASSERT_NE(loc, nullptr);
        Parts p = parts(loc);
        fake.messages.clear();
        typeNumber(loc, false, "aa345678000a29");
        // The edit itself turns the small letters into capitals, so the exact search meets the
        // number as it is stored.
        EXPECT_EQ(masked(p.cnpj), "AA.345.678/000A-29");
        EXPECT_EQ(fake.texts(), QStringList{"CGC Válido!"});
        EXPECT_EQ(p.name->text(), "NOVA LTDA");
        EXPECT_TRUE(p.cadastrar->isEnabled());
        QTest::keyClick(loc, Qt::Key_Escape);
        settleEvents();
        EXPECT_TRUE(loc.isNull() || !loc->isVisible());
    }
}

// The window manager cuts a caption wider than the window ("CALDRIN - F... /Concordata"):
// every locator is as wide as its caption.
TEST_F(Locator, EveryLocatorIsAsWideAsItsCaption)
{
    for (const RegistryEntry &e : registries()) {
        const Registry r = e.id;
        SCOPED_TRACE(locatorMember(r).screen);
        QPointer<RestrictionLocator> loc = openLocator(r);
        ASSERT_NE(loc, nullptr);
        // Pending events are handled first, so that the width measured is the one the screen
        // settles on.
        settleEvents();
        QFont bold = loc->font();
        bold.setBold(true);
        // Measured in bold, which is usually wider than the screen's own font, with 100 pixels to
        // spare beyond the text.
        EXPECT_GE(loc->width(), QFontMetrics(bold).horizontalAdvance(loc->windowTitle()) + 100)
            << loc->windowTitle().toStdString();
        QTest::keyClick(loc, Qt::Key_Escape);
        settleEvents();
    }
}

TEST_F(Locator, AnUnknownNumberEmptiesTheEditAndNothingElse)
{
    RestrictionLocator *loc = openLocator(Registry::FalCon);
    ASSERT_NE(loc, nullptr);
    Parts p = parts(loc);
    // A valid CPF (its check digits work out to 3 and 5) that no client has. The silence therefore
    // concerns an unknown number, not a wrong one, and "CPF Válido!" must not appear either.
    typeNumber(loc, true, "11144477735");
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(masked(p.cpf), "   .   .   -  ");
    EXPECT_EQ(p.name->text(), "");
    EXPECT_FALSE(p.cadastrar->isEnabled());
    EXPECT_FALSE(p.excluir->isEnabled());
    // A CNPJ typed in part is searched with its blanks and finds nothing either.
    typeNumber(loc, false, "1234");
    // Unlike a partly typed CPF, which is refused with a message and kept, a partly typed CNPJ is
    // silently emptied.
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(masked(p.cnpj), "  .   .   /    -  ");
}

TEST_F(Locator, AClientStoredWithABlankNumberIsNotFoundByAnUntouchedEdit)
{
    // The stored texts equal what the two empty edits give as masked text, so an exact search run
    // on an untouched edit would find this client.
    home.exec("INSERT INTO Tbl_Clientes (Data_Cad, CPF, CGC, Razao_Social) VALUES"
              " ('2020-05-05 00:00:00', '   .   .   -  ', '  .   .   /    -  ', 'SEM NUMERO')");
    RestrictionLocator *loc = openLocator(Registry::CSF);
    ASSERT_NE(loc, nullptr);
    Parts p = parts(loc);
    // CPF has to come first: the typing helper clicks a radio button for CNPJ alone and has no way
    // back to CPF.
    for (bool cpf : {true, false}) {
        SCOPED_TRACE(cpf);
        // No digits are typed; the edit just gets the focus and Enter.
        typeNumber(loc, cpf, "");
        EXPECT_TRUE(fake.messages.empty());
        EXPECT_EQ(p.name->text(), "");
        EXPECT_FALSE(p.cadastrar->isEnabled());
        EXPECT_FALSE(p.excluir->isEnabled());
    }
}

TEST_F(Locator, HandOverIsOffWheneverTheEditNoLongerShowsTheLocatedNumber)
{
    // Four ways to make the located number stale. Each starts from a fresh locator with a found
    // party, so the buttons are known to be enabled before the change.
    enum class Then { FailedSearch, Limpar, SwitchToCnpj, TypeAnotherDigit };
    for (Then then :
         {Then::FailedSearch, Then::Limpar, Then::SwitchToCnpj, Then::TypeAnotherDigit}) {
        SCOPED_TRACE(static_cast<int>(then));
        QPointer<RestrictionLocator> loc = openLocator(Registry::Protesto);
        ASSERT_NE(loc, nullptr);
        Parts p = parts(loc);
        typeNumber(loc, true, "12345678909");
        ASSERT_TRUE(p.cadastrar->isEnabled());
        switch (then) {
        case Then::FailedSearch:
            p.cpf->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(p.cpf, "11144477735");
            QTest::keyClick(p.cpf, Qt::Key_Return);
            // The name of the party found earlier must go too, or it would stand beside a number
            // that is not its own.
            EXPECT_EQ(p.name->text(), "");
            break;
        case Then::Limpar:
            QTest::mouseClick(p.limpar, Qt::LeftButton);
            EXPECT_EQ(masked(p.cpf), "   .   .   -  ");
            EXPECT_EQ(masked(p.cnpj), "  .   .   /    -  ");
            EXPECT_EQ(p.name->text(), "");
            break;
        case Then::SwitchToCnpj:
            // The choice alone must switch the buttons off, before any CNPJ is typed.
            QTest::mouseClick(p.rbCnpj, Qt::LeftButton);
            break;
        case Then::TypeAnotherDigit:
            p.cpf->setFocus(Qt::MouseFocusReason);
            // One more key is enough, without Enter or leaving the edit: the buttons react to the
            // change, not to the next search.
            QTest::keyClick(p.cpf, Qt::Key_5);
            break;
        }
        EXPECT_FALSE(p.cadastrar->isEnabled());
        EXPECT_FALSE(p.excluir->isEnabled());
        // A click on the disabled button opens nothing.
        QTest::mouseClick(p.cadastrar, Qt::LeftButton);
        settleEvents();
        // A screen opened by mistake is reported and closed, so that the next round does not find
        // it and fail as well.
        if (QWidget *opened = topLevel("FrmCadProtesto")) {
            ADD_FAILURE() << "a record screen was opened";
            opened->close();
        }
        // The ignored click must also leave the locator itself open, since Esc is sent to it next.
        ASSERT_FALSE(loc.isNull());
        QTest::keyClick(loc, Qt::Key_Escape);
        settleEvents();
        fake.messages.clear();
    }
    // Checked once after the four rounds: none of them may have stored a protest.
    EXPECT_EQ(count(Registry::Protesto), "0");
}

TEST_F(Locator, LimparDoesNothingOnTheIrregularChequeLocator)
{
    RestrictionLocator *loc = openLocator(Registry::ChequesIrregulares);
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->windowTitle(), "CALDRIN - Cheques Irregulares");
    Parts p = parts(loc);
    EXPECT_FALSE(p.cnpj->isVisible());
    typeNumber(loc, true, "12345678909");
    // On this locator the number, the name and the enabled button must all survive the click,
    // whereas the protest locator empties both edits and the name.
    QTest::mouseClick(p.limpar, Qt::LeftButton);
    EXPECT_EQ(masked(p.cpf), personCpf);
    EXPECT_EQ(p.name->text(), "FULANO DE TAL");
    EXPECT_TRUE(p.cadastrar->isEnabled());
}

TEST_F(Locator, AnIncompleteCpfKeepsTheFocusAndIsNotSearched)
{
    RestrictionLocator *loc = openLocator(Registry::RestCom);
    ASSERT_NE(loc, nullptr);
    Parts p = parts(loc);
    typeNumber(loc, true, "1234567");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "CPF incompleto!\rDigite os 11 números do CPF.");
    EXPECT_EQ(fake.messages[0].icon, platform::Icon::Information);
    EXPECT_EQ(loc->focusWidget(), p.cpf);
    // Seven digits fill the mask as far as "123.456.7"; the four missing ones stay blank.
    EXPECT_EQ(masked(p.cpf), "123.456.7  -  ");
    // Completing it runs the search.
    QTest::keyClicks(p.cpf, "8909");
    QTest::keyClick(p.cpf, Qt::Key_Return);
    EXPECT_EQ(fake.lastText(), "CPF Válido!");
}

// Whatever came before, a CPF edit left with some but not all digits is refused, and an empty
// one is let go.
TEST_F(Locator, ACpfWithSomeDigitsIsRefusedWhateverWasErasedBefore)
{
    struct Case
    {
        // The name labels a failure, enter puts the edit into the state to be left, and refused
        // tells whether leaving it must bring the message.
        const char *name;
        std::function<void(QLineEdit *)> enter;
        bool refused;
    };
    // Returns a function that keeps just the pointer to the text, so pass string literals, which
    // outlive it.
    const auto keys = [](const char *k) { return [k](QLineEdit *e) { QTest::keyClicks(e, k); }; };
    const auto backspaces = [](QLineEdit *e, int n) {
        for (int i = 0; i < n; ++i)
            QTest::keyClick(e, Qt::Key_Backspace);
    };
    const Case cases[] = {
        {"half typed", keys("1234567"), true},
        {"typed and erased",
         [&](QLineEdit *e) {
             keys("123")(e);
             backspaces(e, 3);
         },
         false},
        {"typed, erased, half typed again",
         [&](QLineEdit *e) {
             // Three keys, three erasures and two more keys leave "45" in the edit. What counts is
             // the text present on leaving, not whether it was once emptied.
             keys("123")(e);
             backspaces(e, 3);
             keys("45")(e);
         },
         true},
        {"pasted in part",
         [](QLineEdit *e) {
             // Pasting brings in the digits without a key press for each, so a check that merely
             // watched digit keys would miss them.
             QGuiApplication::clipboard()->setText("1234");
             QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RestrictionLocator *loc = openLocator(Registry::CSF);
        ASSERT_NE(loc, nullptr);
        Parts p = parts(loc);
        fake.messages.clear();
        p.cpf->setFocus(Qt::MouseFocusReason);
        c.enter(p.cpf);
        // Leaves by Tab instead of Enter, so the refusal is shown to belong to losing the focus
        // and not to one key.
        QTest::keyClick(p.cpf, Qt::Key_Tab);
        if (c.refused) {
            EXPECT_EQ(fake.texts(), QStringList{"CPF incompleto!\rDigite os 11 números do CPF."});
            EXPECT_EQ(QApplication::focusWidget(), p.cpf);
        } else {
            EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
            // With nothing in the edit, Tab must really move on and not trap the operator in an
            // empty field.
            EXPECT_NE(QApplication::focusWidget(), p.cpf);
        }
        // Closed in each round, so the next case starts from a newly opened locator with no digits
        // left over.
        loc->close();
        settleEvents();
    }
}

TEST_F(Locator, OfTwoClientsWithTheSameCpfTheFirstIsTaken)
{
    // A database whose repeated numbers kept upgrade from making the unique index.
    home.exec("DROP INDEX \"UX_Tbl_Clientes_CPF\"");
    home.exec("INSERT INTO Tbl_Clientes (Data_Cad, CPF, Razao_Social) VALUES"
              " ('2020-05-05 00:00:00', '123.456.789-09', 'HOMONIMO')");
    RestrictionRecordScreen *s = handOver(Registry::TeleBloqueio, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(get<QLineEdit>(s, "TxtNomeCadTeleBloq")->text(), "FULANO DE TAL");
    // The first client has code 1 and the namesake inserted above comes after the fixture's three,
    // so the code proves which row was taken, beyond the name shown.
    EXPECT_EQ(s->table().text("Codigo_Cliente"), "1");
}

TEST_F(Locator, EscClosesItOpeningAndWritingNothing)
{
    RestrictionLocator *loc = openLocator(Registry::TeleBloqueio);
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->windowTitle(), "CALDRIN - Tele Bloqueio");
    typeNumber(loc, true, "12345678909");
    // Sent to whichever control has the focus, as a real key press would be, and not to the
    // locator itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settleEvents();
    EXPECT_EQ(topLevel("FrmCadRestricoesTeleBloq"), nullptr);
    EXPECT_EQ(topLevel("FrmCadTeleBloqueio"), nullptr);
    // The client table opened at activation must be closed again when the locator is left.
    EXPECT_FALSE(dm->TbCadResFiltro.active());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Tbl_Clientes"), "3");
    EXPECT_EQ(count(Registry::TeleBloqueio), "0");
}

TEST_F(Locator, ExcluirForAPartyWithoutRecordsStoresNothing)
{
    // The party is found and the hand-over for discontinuing goes ahead although FalCon holds no
    // record for it, so the screen opens on an empty view.
    RestrictionRecordScreen *s = handOver(Registry::FalCon, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(get<QLineEdit>(s, "TxtNomeCadFalCon")->text(), "FULANO DE TAL");
    EXPECT_EQ(get<QLineEdit>(s, "TxtVaraCadFalCon")->text(), "");
    menu(s, "Salvar");
    // With the fields still empty, the check for missing data answers first.
    EXPECT_EQ(fake.lastText(), "Dados Insuficiente para realizar o cadastro!");
    // Typing into the empty view would add a record without the party's number: refused.
    for (auto [control, text] : {std::pair{"TxtVaraCadFalCon", "1A"},
                                 {"TxtNaturezaCadFalCon", "X"},
                                 {"TxtCidadeUfCadFalCon", "Y"}})
        typeInto(get<QWidget>(s, control), text);
    // Vara, Natureza and Cidade are now filled, so the missing data check no longer stops the save
    // and the refusal for want of a record is reached.
    menu(s, "Salvar");
    EXPECT_EQ(fake.lastText(), "Não há registro deste documento para descontinuar!\rNada foi "
                               "gravado.");
    EXPECT_EQ(count(Registry::FalCon), "0");
    // The refusal leaves the record screen open.
    ASSERT_NE(topLevel("FrmCadFalCon"), nullptr);
}

} // namespace
} // namespace caldrin::test
