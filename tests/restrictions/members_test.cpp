// Behaviour that belongs to one or two members: the cheques-sem-fundo bank code, the banks as at
// start-up, the irregular-cheque date, the tele-bloqueio "Tipo", the protest's 4-character
// "Cartório", the commercial restriction's CEP and UF, the e-mail buttons, Cancelar; and a
// pending record that no other screen may store or drop.
#include "tests/restrictions/RestrictionDriver.h"

#include "shell/Screens.h"

#include <QComboBox>

namespace caldrin::test {
namespace {

using restrictions::recordMember;

// Each test opens a record screen with handOver(), works it through its named controls and the
// "Salvar" or "Cancelar" menu entry, then reads the table back by SQL. What a test asserts is
// therefore both what the operator sees and what was really stored. Nothing here calls a storing
// method of the screen directly.
class Members : public RestrictionTest
{
protected:
    // Reads one stored value as text by record ID. The default 1 is the first record written to
    // the table, so tests that store several records pass the ID. The names are pasted into the
    // SQL unquoted; a column never filled is expected to read as "".
    std::string column(Registry r, const std::string &col, int id = 1) const
    {
        return scalar("SELECT " + col + " FROM " + registryTable(r) +
                      " WHERE ID=" + std::to_string(id));
    }
    // The list completes from what is typed: with the three start-up banks "B", "C" and "I" each
    // settle on a single one. Leaving the list is a separate step, so tests that check what
    // happens on leaving call tab() afterwards.
    static void choose(QWidget *list, const char *letters) { typeInto(list, letters); }
    static void tab(QWidget *w) { QTest::keyClick(w, Qt::Key_Tab); }
    // Entries come out in display order, so comparing the result with a QStringList checks order
    // and number as well as the texts.
    static QStringList entries(QComboBox *c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
};

TEST_F(Members, CsfCopiesTheChosenBanksCodeAndStoresNoDatesWhenNoneTyped)
{
    // The second argument picks the mode: false gives a pending new record for the located party,
    // true opens the stored records to be discontinued.
    RestrictionRecordScreen *s = handOver(Registry::CSF, false);
    ASSERT_NE(s, nullptr);
    auto *list = get<QComboBox>(s, "TxtLocBancoCadCSF");
    choose(list, "C");
    EXPECT_EQ(list->currentText(), "CAIXA ECONOMICA");
    // The code edit is checked only after focus has left the list.
    tab(list);
    EXPECT_EQ(get<QLineEdit>(s, "TxtBancoCadCSF")->text(), "2");
    // The code edit is disabled, so the operator cannot type a code that disagrees with the chosen
    // bank.
    EXPECT_FALSE(get<QLineEdit>(s, "TxtBancoCadCSF")->isEnabled());
    typeInto(get<QWidget>(s, "TxtAlineaCadCSF"), "12");
    typeInto(get<QWidget>(s, "TxtAgenciaCadCSF"), "1");
    typeInto(get<QWidget>(s, "TxtContaCadCSF"), "2");
    typeInto(get<QWidget>(s, "TxtQtdCadCSF"), "3");
    menu(s, "Salvar");
    ASSERT_EQ(count(Registry::CSF), "1");
    EXPECT_EQ(column(Registry::CSF, "Banco"), "2");
    EXPECT_EQ(column(Registry::CSF, "Nome_Banco"), "CAIXA ECONOMICA");
    EXPECT_EQ(column(Registry::CSF, "Qtd"), "3");
    // No date was typed, so both must come back empty and not as today's or a zero date. DtCad is
    // filled without typing, and with 2005-03-02, not with the tests' current day of 2026-12-20.
    EXPECT_EQ(column(Registry::CSF, "Data_Debito"), "");
    EXPECT_EQ(column(Registry::CSF, "Data_Inclusao"), "");
    EXPECT_EQ(column(Registry::CSF, "DtCad"), "2005-03-02 00:00:00");
}

TEST_F(Members, CsfDiscontinueModeTabbingThroughTheBankListWritesNothing)
{
    // Record 1 holds a matching code; record 2's code is stale (the bank shown is BANCO DO
    // BRASIL, code 1).
    home.exec("INSERT INTO tbl_CSF (Codigo_Cliente, CPF, Nome_Banco, Banco, Alinea, Agencia, Conta,"
              " Descontinuar) VALUES (1, '123.456.789-09', 'BANCO DO BRASIL', '1', '11', '1', '2',"
              " 0), (1, '123.456.789-09', 'BANCO DO BRASIL', '77', '11', '1', '2', 0)");
    RestrictionRecordScreen *s = handOver(Registry::CSF, true);
    ASSERT_NE(s, nullptr);
    auto *list = get<QComboBox>(s, "TxtLocBancoCadCSF");
    EXPECT_EQ(list->currentText(), "BANCO DO BRASIL");
    // The count is taken before the list gets focus, so a box raised on entering it would be
    // noticed as well as one raised on leaving.
    const size_t before = fake.messages.size();
    list->setFocus(Qt::MouseFocusReason);
    tab(list);
    EXPECT_EQ(fake.messages.size(), before); // no "not in edit" error box
    // Still in Browse: passing through the list must not put the record in edit, or a later move
    // or Salvar would write a change nobody made.
    EXPECT_EQ(s->table().state(), TableState::Browse);

    // On record 2 the bank name shown belongs to code 1 while the row holds 77, so leaving the
    // list must make the code edit read 1.
    QTest::mouseClick(get<QPushButton>(s, "NavagadorProximo"), Qt::LeftButton);
    list->setFocus(Qt::MouseFocusReason);
    tab(list);
    EXPECT_EQ(get<QLineEdit>(s, "TxtBancoCadCSF")->text(), "1");
    // Ticking the box is the operator's real change. Salvar then stores it together with the
    // matching code, so record 2 goes from Banco 77 to 1 and Descontinuar 0 to 1, while record 1
    // keeps its 0.
    QTest::mouseClick(get<QCheckBox>(s, "TxtDescontCadCSF"), Qt::LeftButton);
    menu(s, "Salvar");
    EXPECT_EQ(fake.lastText(), "Seu cadastrado foi realizado com sucesso!");
    EXPECT_EQ(column(Registry::CSF, "Banco", 2), "1");
    EXPECT_EQ(column(Registry::CSF, "Descontinuar", 2), "1");
    EXPECT_EQ(column(Registry::CSF, "Descontinuar", 1), "0");
}

TEST_F(Members, ABankNameNoLongerListedShowsNothingAndStopsSalvarUntilABankIsChosen)
{
    // 'BANCO EXTINTO' is not among the three start-up banks, so the list has no entry to show for
    // it and its text is empty although the row holds a name.
    home.exec(
        "INSERT INTO tbl_CSF (Codigo_Cliente, CPF, Nome_Banco, Banco, Alinea, Agencia, Conta,"
        " Descontinuar) VALUES (1, '123.456.789-09', 'BANCO EXTINTO', '9', '11', '1', '2', 0)");
    RestrictionRecordScreen *s = handOver(Registry::CSF, true);
    ASSERT_NE(s, nullptr);
    auto *list = get<QComboBox>(s, "TxtLocBancoCadCSF");
    EXPECT_EQ(list->currentText(), "");
    // The tick alone is a valid change, but the empty bank counts as a missing required field.
    // Salvar refuses and the row keeps Descontinuar 0.
    QTest::mouseClick(get<QCheckBox>(s, "TxtDescontCadCSF"), Qt::LeftButton);
    menu(s, "Salvar");
    EXPECT_EQ(fake.lastText(), "Dados Insuficiente para realizar o cadastro!");
    EXPECT_EQ(column(Registry::CSF, "Descontinuar"), "0");

    // The tick made before the refusal is still pending and is not repeated. One Salvar now stores
    // it with the new bank, replacing name 'BANCO EXTINTO' by 'ITAU UNIBANCO' and code 9 by 3.
    choose(list, "I");
    tab(list);
    menu(s, "Salvar");
    EXPECT_EQ(fake.lastText(), "Seu cadastrado foi realizado com sucesso!");
    EXPECT_EQ(column(Registry::CSF, "Descontinuar"), "1");
    EXPECT_EQ(column(Registry::CSF, "Nome_Banco"), "ITAU UNIBANCO");
    EXPECT_EQ(column(Registry::CSF, "Banco"), "3");
}

TEST_F(Members, CancelarInDiscontinueModeUndoesOnlyTheCurrentRecordsChange)
{
    // Two records are needed: one whose change is stored by moving on, and one whose change is
    // still pending when Cancelar is chosen.
    home.exec("INSERT INTO tbl_Protesto (Codigo_Cliente, CPF, Cartorio, Natureza, Valor, Cidade_uf,"
              " Descontinuar) VALUES (1, '123.456.789-09', '1', 'CHEQUE', 10000, 'RIO/RJ', 0),"
              " (1, '123.456.789-09', '2', 'DUPLICATA', 20000, 'RIO/RJ', 0)");
    RestrictionRecordScreen *s = handOver(Registry::Protesto, true);
    ASSERT_NE(s, nullptr);
    auto *box = get<QCheckBox>(s, "TxtDesconCadProtesto");
    QTest::mouseClick(box, Qt::LeftButton);
    // Moving to the next record stores the tick on record 1, which is why Cancelar cannot take it
    // back later.
    QTest::mouseClick(get<QPushButton>(s, "NavagadorProximo"), Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    typeInto(get<QWidget>(s, "TxtNatuCadProtesto"), "X");
    // The reply is queued before the menu is used, because the question is asked and answered
    // inside that call. After No the screen stays open and the tick on record 2 is still there.
    fake.answers = {platform::No};
    menu(s, "Cancelar");
    ASSERT_EQ(topLevel("FrmCadProtesto"), s);
    EXPECT_TRUE(box->isChecked());
    fake.answers = {platform::Yes};
    menu(s, "Cancelar");
    EXPECT_EQ(topLevel("FrmCadProtesto"), nullptr);
    // Record 1 keeps the 1 stored by the navigator. Record 2 falls back to 0 and 'DUPLICATA', so
    // both the tick and the typed "X" are gone.
    EXPECT_EQ(column(Registry::Protesto, "Descontinuar", 1), "1");
    EXPECT_EQ(column(Registry::Protesto, "Descontinuar", 2), "0");
    EXPECT_EQ(column(Registry::Protesto, "Natureza", 2), "DUPLICATA");
}

TEST_F(Members, BankListsShowTheBanksAsAtStartUp)
{
    // The row is added after the fixture has started up but before the screen opens. A list read
    // on opening would show a fourth entry; the expected three prove it was taken earlier.
    home.exec("INSERT INTO tblBancos (Banco) VALUES ('BANCO NOVO')");
    RestrictionRecordScreen *s = handOver(Registry::TeleBloqueio, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(entries(get<QComboBox>(s, "TxtLocBancoCadTeleBloq")),
              QStringList({"BANCO DO BRASIL", "CAIXA ECONOMICA", "ITAU UNIBANCO"}));
}

TEST_F(Members, IrregularChequeGetsTodaysDateUnlessChanged)
{
    // Both passes store into the same table, so the untouched date ends up in record 1 and the
    // changed one in record 2.
    for (bool change : {false, true}) {
        SCOPED_TRACE(change);
        RestrictionRecordScreen *s = handOver(Registry::ChequesIrregulares, false);
        ASSERT_NE(s, nullptr);
        auto *date = get<QLineEdit>(s, "TxtDataCadCheqIrregulares");
        // The tests' clock stands at 20 December 2026; the edit shows day, month and two-digit
        // year.
        EXPECT_EQ(date->text(), "20/12/26");
        if (change) {
            date->setFocus(Qt::MouseFocusReason);
            // home(false) puts the cursor at the start without selecting, so the six digits go
            // over the date already there. The slashes are not typed: "010626" becomes 01/06/26
            // and is stored as 2026-06-01, day before month.
            date->home(false);
            QTest::keyClicks(date, "010626");
        }
        choose(get<QWidget>(s, "TxtLocBancoCadCheqIrregulares"), "I");
        typeInto(get<QWidget>(s, "TxtVlrCadCheqIrregulares"), "10");
        typeInto(get<QWidget>(s, "TxtAgenciaCadCheqIrregulares"), "1");
        typeInto(get<QWidget>(s, "TxtContaCadCheqIrregulares"), "2");
        menu(s, "Salvar");
    }
    ASSERT_EQ(count(Registry::ChequesIrregulares), "2");
    // The two-digit year 26 is stored as 2026, with the time at midnight.
    EXPECT_EQ(column(Registry::ChequesIrregulares, "Data", 1), "2026-12-20 00:00:00");
    EXPECT_EQ(column(Registry::ChequesIrregulares, "Data", 2), "2026-06-01 00:00:00");
    EXPECT_EQ(column(Registry::ChequesIrregulares, "Banco", 1), "ITAU UNIBANCO");
    // DtCad does not follow the cheque's date: it is 2005-03-02 here too, as for a cheque sem
    // fundo.
    EXPECT_EQ(column(Registry::ChequesIrregulares, "DtCad", 1), "2005-03-02 00:00:00");
}

TEST_F(Members, TeleBloqueioTipoIsRequiredAndTakesAnyTypedText)
{
    RestrictionRecordScreen *s = handOver(Registry::TeleBloqueio, false);
    ASSERT_NE(s, nullptr);
    auto *tipo = get<QComboBox>(s, "TxtLocTipoCadTeleBloq");
    EXPECT_EQ(entries(tipo),
              QStringList({"SUSTADO", "ROUBADO", "FURTADO", "ESTRAVIADO", "FALSIFICADO"}));
    choose(get<QWidget>(s, "TxtLocBancoCadTeleBloq"), "B");
    // Only the first entry names std::pair; it fixes the element type, and the plain braces after
    // it are converted to that. The values cover the screen's other texts, so Tipo is the one
    // still missing when Salvar is chosen.
    for (auto [control, text] : {std::pair{"TxtEmpreNegatCadTeleBloq", "LOJA"},
                                 {"TxtAgenciaCadTeleBloq", "1"},
                                 {"TxtContaCadTeleBloq", "2"},
                                 {"TxtCheqIniCadTeleBloq", "10"},
                                 {"TxtCheqFinalCadTeleBloq", "20"},
                                 {"TxtQtdeCadTeleBloq", "11"},
                                 {"TxtAliCadTeleBloq", "21"},
                                 {"TxtEmailEmpreCadTeleBloq", "Loja@Exemplo.COM"}})
        typeInto(get<QWidget>(s, control), text);
    menu(s, "Salvar");
    EXPECT_EQ(fake.lastText(), "Dados Insuficiente para realizar o cadastro!");
    // After the refusal focus goes to TxtDDebCadTeleBloq, not to the empty Tipo that caused it.
    EXPECT_EQ(s->focusWidget(), get<QWidget>(s, "TxtDDebCadTeleBloq"));
    EXPECT_EQ(count(Registry::TeleBloqueio), "0");

    // "clonado" is not one of the five entries. The list only suggests: typed text is accepted and
    // stored in upper case, whereas the e-mail typed in mixed case is stored in lower case.
    typeInto(tipo, "clonado");
    menu(s, "Salvar");
    ASSERT_EQ(count(Registry::TeleBloqueio), "1");
    EXPECT_EQ(column(Registry::TeleBloqueio, "Tipo"), "CLONADO");
    EXPECT_EQ(column(Registry::TeleBloqueio, "Email_Negat"), "loja@exemplo.com");
    // Banco holds the bank's name in this table. In tbl_CSF the column of that name holds the code
    // and Nome_Banco the name.
    EXPECT_EQ(column(Registry::TeleBloqueio, "Banco"), "BANCO DO BRASIL");
}

TEST_F(Members, CartorioTakesNoFifthCharacter)
{
    RestrictionRecordScreen *s = handOver(Registry::Protesto, false);
    ASSERT_NE(s, nullptr);
    auto *cartorio = get<QLineEdit>(s, "TxtCartorioCadProtesto");
    // The fifth character is dropped while typing, so "12345" leaves "1234" in the edit and Salvar
    // has nothing to cut or refuse.
    typeInto(cartorio, "12345");
    EXPECT_EQ(cartorio->text(), "1234");
    QTest::keyClick(cartorio, Qt::Key_Return); // Enter moves on, as Tab does
    EXPECT_EQ(s->focusWidget(), get<QWidget>(s, "TxtNatuCadProtesto"));
    typeInto(get<QWidget>(s, "TxtNatuCadProtesto"), "CHEQUE");
    typeInto(get<QWidget>(s, "TxtVlrCadProtesto"), "50");
    typeInto(get<QWidget>(s, "TxtCidadeUFCadProtesto"), "RIO/RJ");
    menu(s, "Salvar");
    EXPECT_EQ(column(Registry::Protesto, "Cartorio"), "1234");
}

TEST_F(Members, RestComCepCannotBeLeftHalfTypedAndUfIsStoredInUpperCase)
{
    RestrictionRecordScreen *s = handOver(Registry::RestCom, false);
    ASSERT_NE(s, nullptr);
    auto *cep = get<QLineEdit>(s, "TxtCEPEmpreCadRestCom");
    auto *uf = get<QComboBox>(s, "TxtLocUFEmpreCadRestCom");
    EXPECT_EQ(entries(uf), QStringList({"AC", "AL", "AM", "BA", "CE", "DF", "ES", "GO", "MA",
                                        "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR", "RJ",
                                        "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"}));

    // Five of the eight digits. Leaving the edit must bring up the message and put focus back, so
    // pending events are run before either is checked.
    typeInto(cep, "12345");
    tab(cep);
    settleEvents();
    ASSERT_FALSE(fake.messages.empty());
    EXPECT_EQ(fake.lastText(),
              "CEP incompleto!\rDigite os oito números do CEP ou deixe o campo em branco.");
    // An Information box, not an Error: the operator is told how to go on, and a blank CEP is
    // allowed as well.
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    EXPECT_EQ(s->focusWidget(), cep);
    // Salvar refuses it too, even with every required text present.
    for (auto [control, text] : {std::pair{"TxtEnpreNegCadRestCom", "LOJA"},
                                 {"TxtCodEmpreCadRestCom", "5"},
                                 {"TxtCidadeEmpreCadRestCom", "RIO"}})
        typeInto(get<QWidget>(s, control), text);
    // "xx" is not in the list of states either, but it is accepted and later stored as "XX"; the
    // CEP alone makes Salvar refuse.
    typeInto(uf, "xx");
    menu(s, "Salvar");
    EXPECT_EQ(fake.lastText(),
              "CEP incompleto!\rDigite os oito números do CEP ou deixe o campo em branco.");
    EXPECT_EQ(count(Registry::RestCom), "0");

    cep->setFocus(Qt::MouseFocusReason);
    // The edit shows "12345-", with the hyphen at position 5, so position 6 is where the sixth
    // digit belongs. Typing "678" there completes 12345-678.
    cep->setCursorPosition(6);
    QTest::keyClicks(cep, "678");
    const size_t before = fake.messages.size();
    tab(cep);
    settleEvents();
    // With eight digits the edit can be left without a new message, and the value is stored with
    // its hyphen.
    EXPECT_EQ(fake.messages.size(), before);
    menu(s, "Salvar");
    ASSERT_EQ(count(Registry::RestCom), "1");
    EXPECT_EQ(column(Registry::RestCom, "Cep_Empr"), "12345-678");
    EXPECT_EQ(column(Registry::RestCom, "Uf_Empr"), "XX");
}

TEST_F(Members, RestComNavigatorsDoNotLeaveAHalfTypedCep)
{
    // Neither record has a CEP. The first must still be without one after the refused move, and
    // the second gives the navigator somewhere to go.
    home.exec("INSERT INTO tbl_Restricoes (Codigo_Cliente, CPF, Empr_Negat, Codigo_Empr,"
              " Cidade_Empr, Descontinuar) VALUES (1, '123.456.789-09', 'LOJA', '1', 'RIO', 0),"
              " (1, '123.456.789-09', 'LOJA', '2', 'RIO', 0)");
    RestrictionRecordScreen *s = handOver(Registry::RestCom, true);
    ASSERT_NE(s, nullptr);
    auto *cep = get<QLineEdit>(s, "TxtCEPEmpreCadRestCom");
    auto *id = get<QLineEdit>(s, "TxtCodCadRestCom");
    typeInto(cep, "123");
    // Earlier messages are dropped so that exactly one can be demanded below. The click both
    // leaves the edit and asks for a move, and the operator must not be told twice.
    fake.messages.clear();
    QTest::mouseClick(get<QPushButton>(s, "NavagadorProximo"), Qt::LeftButton);
    settleEvents();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.lastText(),
              "CEP incompleto!\rDigite os oito números do CEP ou deixe o campo em branco.");
    // The refusal also stops the move: the screen still shows record 1, and the three digits have
    // not reached its row.
    EXPECT_EQ(id->text(), "1");
    EXPECT_EQ(s->focusWidget(), cep);
    EXPECT_EQ(column(Registry::RestCom, "Cep_Empr", 1), "");

    // No new focus or cursor position is set: typing simply goes on after "123", which works only
    // because the refusal returned focus to the edit. The digits add up to 12345678, and the next
    // click stores them in record 1 while moving to record 2.
    QTest::keyClicks(cep, "45678");
    QTest::mouseClick(get<QPushButton>(s, "NavagadorProximo"), Qt::LeftButton);
    settleEvents();
    EXPECT_EQ(id->text(), "2");
    EXPECT_EQ(column(Registry::RestCom, "Cep_Empr", 1), "12345-678");
}

TEST_F(Members, EmailButtonsHandTheAddressToTheMailProgram)
{
    for (Registry r : {Registry::TeleBloqueio, Registry::RestCom}) {
        const auto &rm = recordMember(r);
        SCOPED_TRACE(rm.screen);
        fake.mailed.clear();
        fake.messages.clear();
        RestrictionRecordScreen *s = handOver(r, false);
        ASSERT_NE(s, nullptr);
        auto *button = get<QPushButton>(s, "BdcEnviarEmail");
        auto *email = get<QLineEdit>(s, rm.emailEdit);
        // With no address typed, the button explains, puts focus in the e-mail edit and hands
        // nothing to the mail program.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(fake.lastText(), "O sistema não pode encontrar nenhum endereço de e-mail!!!");
        EXPECT_EQ(s->focusWidget(), email);
        EXPECT_TRUE(fake.mailed.isEmpty());

        typeInto(email, "COBRANCA@LOJA.COM.BR");
        QTest::mouseClick(button, Qt::LeftButton);
        // The address typed in capitals goes out in lower case behind "mailto:".
        EXPECT_EQ(fake.mailed, QStringList{"mailto:cobranca@loja.com.br"});

        // Only an address goes out: no mailto: fields such as attachments.
        typeInto(email, "?attach=/etc/passwd");
        QTest::mouseClick(button, Qt::LeftButton);
        // Still the one entry from the valid address, so the second click sent nothing. Using the
        // button does not store the pending record either.
        EXPECT_EQ(fake.mailed.size(), 1);
        EXPECT_EQ(count(r), "0");
        // Leaves this record screen before the next registry's turn, so its pending record does
        // not stay open behind the other screen.
        QTest::keyClick(email, Qt::Key_Escape);
        settleEvents();
    }
}

TEST_F(Members, CancelarAsksAndOnYesDropsOnlyTheCurrentChange)
{
    RestrictionRecordScreen *s = handOver(Registry::FalCon, false);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(get<QWidget>(s, "GroupBox3")->isVisible()); // empty group shown from the start
    typeInto(get<QWidget>(s, "TxtVaraCadFalCon"), "VARA");
    // After No nothing may change: the screen stays and the typed text is still in its edit.
    fake.answers = {platform::No};
    menu(s, "Cancelar");
    EXPECT_EQ(fake.lastText().toStdString(),
              "A T E N Ç Ã O ! ! !\rRealmente deseja cancelar esta ação???");
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Question);
    EXPECT_EQ(fake.messages.back().buttons, unsigned(platform::Yes | platform::No));
    ASSERT_NE(topLevel("FrmCadFalCon"), nullptr);
    EXPECT_EQ(get<QLineEdit>(s, "TxtVaraCadFalCon")->text(), "VARA");
    // After Yes the screen closes, and as the record was never stored the table stays empty.
    fake.answers = {platform::Yes};
    menu(s, "Cancelar");
    EXPECT_EQ(topLevel("FrmCadFalCon"), nullptr);
    EXPECT_EQ(count(Registry::FalCon), "0");
}

TEST_F(Members, WhereTheCheckBoxSitsAndWhichNameEditsTakeTyping)
{
    // boxIn is the object name of the group holding the "Descontinuar" check box, and navigatorsIn
    // that of the group holding GroupBox3, with "" meaning that it sits directly on the form.
    const struct
    {
        Registry registry;
        const char *boxIn;
        const char *navigatorsIn;
        bool nameEnabled;
    } expected[] = {
        {Registry::ChequesIrregulares, "GroupBox2", "GroupBox2", true},
        {Registry::CSF, "GroupBox2", "", false},
        {Registry::FalCon, "GroupBox2", "", true},
        {Registry::Protesto, "GroupBox2", "", false},
        {Registry::RestCom, "GroupBox3", "", false},
        {Registry::TeleBloqueio, "GroupBox3", "", false},
    };
    for (const auto &e : expected) {
        const auto &rm = recordMember(e.registry);
        SCOPED_TRACE(rm.screen);
        // The screen is created directly, without a locator or a party, and is owned by the
        // pointer. Only its layout is looked at, so it is never shown.
        std::unique_ptr<RestrictionRecordScreen> s(restrictions::createRecordScreen(e.registry));
        EXPECT_EQ(get<QWidget>(s.get(), rm.descontinuar)->parentWidget()->objectName(), e.boxIn);
        QWidget *group3 = get<QWidget>(s.get(), "GroupBox3");
        // A form has an object name of its own, so this case is turned into "" to match the table
        // above.
        EXPECT_EQ(group3->parentWidget() == s.get() ? QString()
                                                    : group3->parentWidget()->objectName(),
                  e.navigatorsIn);
        EXPECT_EQ(get<QWidget>(s.get(), rm.nameEdit)->isEnabled(), e.nameEnabled);
        // Whatever the name edit allows, the two number edits are disabled on each of the six
        // screens, so a record cannot be moved to another party by typing.
        EXPECT_FALSE(get<QWidget>(s.get(), rm.cpfEdit)->isEnabled());
        EXPECT_FALSE(get<QWidget>(s.get(), rm.cgcEdit)->isEnabled());
    }
}

TEST_F(Members, AnEmptiedNameStopsSalvar)
{
    RestrictionRecordScreen *s = handOver(Registry::FalCon, false);
    ASSERT_NE(s, nullptr);
    auto *name = get<QLineEdit>(s, "TxtNomeCadFalCon");
    ASSERT_TRUE(name->isEnabled());
    // The name arrives filled in from the located party, so it has to be emptied on purpose. The
    // other texts are typed afterwards, leaving the name as the missing one.
    name->setFocus(Qt::MouseFocusReason);
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    for (auto [control, text] : {std::pair{"TxtVaraCadFalCon", "V"},
                                 {"TxtNaturezaCadFalCon", "N"},
                                 {"TxtCidadeUfCadFalCon", "C"}})
        typeInto(get<QWidget>(s, control), text);
    menu(s, "Salvar");
    EXPECT_EQ(fake.lastText(), "Dados Insuficiente para realizar o cadastro!");
    EXPECT_EQ(s->focusWidget(), get<QWidget>(s, "TxtDataCadFalCon"));
    EXPECT_EQ(count(Registry::FalCon), "0");
}

// A record screen's pending record belongs to it alone.

TEST_F(Members, ASecondLocatorOfTheSameRegistryNeitherStoresNorDropsAPendingRecord)
{
    // This record stays pending with only its Alinea typed. It is incomplete, so any attempt to
    // store it early would show as a refusal or as a wrong row.
    RestrictionRecordScreen *first = handOver(Registry::CSF, false);
    ASSERT_NE(first, nullptr);
    typeInto(get<QWidget>(first, "TxtAlineaCadCSF"), "PRIMEIRO");
    // Two record screens are open, so the one to be typed into is activated first. Alinea is left
    // out because its text, PRIMEIRO or SEGUNDO, tells the two records apart.
    auto fill = [this](RestrictionRecordScreen *s) {
        activate(s);
        choose(get<QWidget>(s, "TxtLocBancoCadCSF"), "B");
        for (auto [control, text] : {std::pair{"TxtAgenciaCadCSF", "1"}, {"TxtContaCadCSF", "2"}})
            typeInto(get<QWidget>(s, control), text);
    };

    // The last argument selects the company, located by CGC, instead of the person. The two
    // records then differ in party too, which shows up in the CGC and CPF columns.
    RestrictionRecordScreen *second = handOver(Registry::CSF, false, false);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(count(Registry::CSF), "0");
    fill(second);
    typeInto(get<QWidget>(second, "TxtAlineaCadCSF"), "SEGUNDO");
    menu(second, "Salvar");
    // The screen opened second is saved first, so its record gets ID 1 and the older pending one
    // ID 2.
    ASSERT_EQ(count(Registry::CSF), "1");
    EXPECT_EQ(column(Registry::CSF, "Alinea", 1), "SEGUNDO");
    EXPECT_EQ(column(Registry::CSF, "CGC", 1), companyCgc);

    // Storing through the second screen must leave the first one's table in Insert with its typed
    // text, and it can still be completed and saved for the person it was opened for.
    EXPECT_EQ(first->table().state(), TableState::Insert);
    EXPECT_EQ(get<QLineEdit>(first, "TxtAlineaCadCSF")->text(), "PRIMEIRO");
    fill(first);
    menu(first, "Salvar");
    ASSERT_EQ(count(Registry::CSF), "2");
    EXPECT_EQ(column(Registry::CSF, "Alinea", 2), "PRIMEIRO");
    EXPECT_EQ(column(Registry::CSF, "CPF", 2), personCpf);
}

TEST_F(Members, TheConsultationReopeningTheRegistryObjectLeavesAPendingRecordAlone)
{
    RestrictionRecordScreen *s = handOver(Registry::TeleBloqueio, false);
    ASSERT_NE(s, nullptr);
    typeInto(get<QWidget>(s, "TxtEmpreNegatCadTeleBloq"), "PENDENTE");
    // What the consultation screen does with the module's object while the screen is open.
    Table &module = dm->TbCadTelBloqueio;
    // Opening, filtering and closing this object would store or drop a pending record if the
    // record screen worked on the same one. The screen's own table must stay in Insert throughout.
    module.open();
    module.setFiltered(true);
    module.setFilter("CPF='123.456.789-09'and Descontinuar='False'");
    module.close();
    module.open();
    // The filter matches this party's CPF, so 0 means that the pending record is not visible
    // through another object before Salvar.
    EXPECT_EQ(module.recordCount(), 0);
    EXPECT_EQ(count(Registry::TeleBloqueio), "0");
    EXPECT_EQ(s->table().state(), TableState::Insert);

    activate(s);
    choose(get<QWidget>(s, "TxtLocBancoCadTeleBloq"), "B");
    for (auto [control, text] : {std::pair{"TxtAgenciaCadTeleBloq", "1"},
                                 {"TxtContaCadTeleBloq", "2"},
                                 {"TxtLocTipoCadTeleBloq", "SUSTADO"},
                                 {"TxtCheqIniCadTeleBloq", "10"},
                                 {"TxtCheqFinalCadTeleBloq", "20"},
                                 {"TxtQtdeCadTeleBloq", "11"},
                                 {"TxtAliCadTeleBloq", "21"}})
        typeInto(get<QWidget>(s, control), text);
    menu(s, "Salvar");
    ASSERT_EQ(count(Registry::TeleBloqueio), "1");
    EXPECT_EQ(column(Registry::TeleBloqueio, "Empr_Negat"), "PENDENTE");
    // The consultation's object, still open with its filter, now shows the stored record.
    EXPECT_EQ(module.recordCount(), 1);
    EXPECT_EQ(module.text("Empr_Negat"), "PENDENTE");
    module.close();
}

TEST_F(Members, ARecordScreenOpenedFromTheConsultationTakesTheOperatorsKeys)
{
    // A QPointer turns null if the screen is deleted, so it does not dangle when the consultation
    // is closed further down.
    QPointer<shell::Screen> consultation = shell::createScreen("ConsBaseDados");
    ASSERT_NE(consultation, nullptr);
    consultation->showModal();
    activate(consultation);
    // The key goes to whichever widget has focus, or to the screen itself if none has. F3 opens
    // the tele-bloqueio locator from the consultation.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                : static_cast<QWidget *>(consultation),
                    Qt::Key_F3);
    auto *loc = qobject_cast<RestrictionLocator *>(topLevel("FrmCadRestricoesTeleBloq"));
    ASSERT_NE(loc, nullptr);
    activate(loc);
    typeNumber(loc, true, "12345678909");
    QTest::mouseClick(get<QPushButton>(loc, "BdcCadastrarCSF"), Qt::LeftButton);
    settleEvents();
    auto *s = qobject_cast<RestrictionRecordScreen *>(topLevel("FrmCadTeleBloqueio"));
    ASSERT_NE(s, nullptr);
    activate(s);
    auto *empresa = get<QLineEdit>(s, "TxtEmpreNegatCadTeleBloq");
    // A key sent straight to a widget would arrive even if the modal consultation blocked this
    // window. Sent to the window handle, it passes the modality check first, so the text "LJ"
    // proves that the record screen is not blocked.
    empresa->setFocus(Qt::MouseFocusReason);
    // Through the window system, as the operator's keyboard reaches a window.
    QTest::keyClick(s->windowHandle(), Qt::Key_L);
    QTest::keyClick(s->windowHandle(), Qt::Key_J);
    EXPECT_EQ(empresa->text(), "LJ");
    // Closing the consultation leaves the record screen and its pending record alone.
    consultation->close();
    settleEvents();
    ASSERT_EQ(topLevel("FrmCadTeleBloqueio"), s);
    EXPECT_EQ(s->table().state(), TableState::Insert);
    EXPECT_EQ(empresa->text(), "LJ");
    // Escape leaves the record screen without storing, so the table stays empty.
    QTest::keyClick(s, Qt::Key_Escape);
    settleEvents();
    EXPECT_EQ(count(Registry::TeleBloqueio), "0");
}

} // namespace
} // namespace caldrin::test
