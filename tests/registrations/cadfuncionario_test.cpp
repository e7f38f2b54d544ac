// What the employee screen adds to the registration pattern: the masks set by Novo, the
// legends, the default observation and the four-digit code and password.
#include "support/gui/ScreenDriver.h"

#include "data/Table.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QTabWidget>

namespace caldrin::test {
namespace {

// Drives the employee screen the same way a user would and checks the stored row, the messages and
// the focus. Most cases begin with fillRequired, which leaves a new employee complete except for
// the observation, and then change one thing before Salvar. The rules differ from the client
// screen's: a wrong CPF is only pointed out, and the code and password have four digits. Scripted
// draws and recorded messages and mails are in the shared fake.
class EmployeeScreen : public ScreenTest
{
protected:
    std::string column(const std::string &col, const std::string &name) const
    {
        // Looks the employee up by the stored name, which is in capitals: an employee entered as
        // maria is found as MARIA.
        return home.scalar("SELECT " + col + " FROM Tbl_Funcionarios WHERE Nome = '" + name + "'");
    }
    /// Novo and every required field but the observation.
    static void fillRequired(QWidget *s, const QString &name)
    {
        press(s, "BdcNovo");
        typeInto(s, "TxtNomeCadFunc", name);
        typeInto(s, "TxtProfissaoCadFunc", "analista");
        press(s, "BdcGerarCodSen");
        // The address edits are on the second page, so it is brought to the front before typing
        // into them. The first page is put back at the end, and callers count on starting there.
        get<QTabWidget>(s, "PageControl1")->setCurrentIndex(1);
        typeInto(s, "TxtEndCadFunc", "rua a, 1");
        typeInto(s, "TxtCidadeCadFunc", "recife");
        typeInto(s, "TxtBairroCadFunc", "boa vista");
        get<QTabWidget>(s, "PageControl1")->setCurrentIndex(0);
    }
};

TEST_F(EmployeeScreen, NovoMasksAndTheDefaultObservationReachTheStoredRecord)
{
    shell::Screen *s = openActive("CadFuncionario");
    ASSERT_TRUE(s);
    // The legends are collected from all labels of the screen and compared by their whole text,
    // spaces included, since these labels are known only by what they say.
    QStringList legends;
    for (QLabel *l : s->findChildren<QLabel *>())
        legends << l->text();
    EXPECT_TRUE(legends.contains("1 - Masculino      2 - Feminino     3 - Hermafrodita"));
    EXPECT_TRUE(legends.contains("1 - Solteiro(a)   2 - Casado(a)   3 - Separado(a)   "
                                 "4 - Divorciado(a) 5 - Viúvo(a)      6 - Concubinato"));

    fillRequired(s, "maria");
    // The RG mask here takes eight digits and gives 1.234.567-8, unlike the client screen, where
    // the RG has the eleven-digit shape of a CPF.
    typeInto(s, "TxtRGCadFunc", "12345678");
    typeInto(s, "TxtCPFCadFunc", "12345678909");
    get<QTabWidget>(s, "PageControl1")->setCurrentIndex(1);
    typeInto(s, "TxtCEPCadFunc", "50050100");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Warning);
    // No observation was typed, so Salvar fills in the default. It keeps its small letters, while
    // typed text is stored in capitals.
    EXPECT_EQ(column("OBS", "MARIA"), "Sem observação!");
    EXPECT_EQ(column("RG", "MARIA"), "1.234.567-8");
    EXPECT_EQ(column("CPF", "MARIA"), "123.456.789-09");
    EXPECT_EQ(column("CEP", "MARIA"), "50050-100");
    EXPECT_EQ(column("Bairro", "MARIA"), "BOA VISTA");

    // A typed observation is stored as typed; blank dates do not stop the save.
    fillRequired(s, "joao");
    typeInto(s, "TxtOBSCadFunc", "ferias em julho");
    press(s, "BdcSalvar");
    EXPECT_EQ(column("OBS", "JOAO"), "FERIAS EM JULHO");
    // A date left blank is stored as empty and does not count among the required fields.
    EXPECT_EQ(column("Data_Nascimento", "JOAO"), "");
}

TEST_F(EmployeeScreen, AWrongCpfIsPointedOutOnLeavingItAndStoredAllTheSame)
{
    shell::Screen *s = openActive("CadFuncionario");
    ASSERT_TRUE(s);
    fillRequired(s, "pedro");
    // Compared as a difference, so messages that came up while the required fields were filled do
    // not disturb the count.
    const size_t before = fake.messages.size();
    typeInto(s, "TxtCPFCadFunc", "12345678900");
    // Typing into the RG moves the focus out of the CPF, and that is what sets off the check.
    typeInto(s, "TxtRGCadFunc", "1");
    ASSERT_EQ(fake.messages.size(), before + 1);
    EXPECT_EQ(fake.lastText(), QString::fromUtf8("CPF inválido! Confira os números digitados."));
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    // Passing through the field again without typing says nothing more.
    typeInto(s, "TxtCPFCadFunc", "");
    typeInto(s, "TxtRGCadFunc", "2");
    EXPECT_EQ(fake.messages.size(), before + 1);
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    // The number is stored with its wrong check digits (00 where 09 is right): on this screen the
    // message is a warning and does not stop Salvar.
    EXPECT_EQ(column("CPF", "PEDRO"), "123.456.789-00");
}

TEST_F(EmployeeScreen, CodeAndPasswordKeepTheFirstFourOfSixDraws)
{
    shell::Screen *s = openActive("CadFuncionario");
    ASSERT_TRUE(s);
    press(s, "BdcNovo");
    // Six draws for the code give 123456 and six for the password give 789012, each cut to its
    // first four digits: 1234 and 7890.
    fake.randoms = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1};
    press(s, "BdcGerarCodSen");
    EXPECT_EQ(shown(s, "TxtCodCodSenCadFunc"), "1234");
    EXPECT_EQ(shown(s, "TxtSenCodSenCadFunc"), "7890");
    EXPECT_EQ(fake.randoms.size(), 0u); // six draws each

    // Position 8 is the digit 9 and position 2 the digit 3. The second press replaces both values,
    // and these are the ones that get stored.
    fake.randoms = {8, 8, 8, 8, 8, 8, 2, 2, 2, 2, 2, 2};
    press(s, "BdcGerarCodSen");
    EXPECT_EQ(shown(s, "TxtCodCodSenCadFunc"), "9999");
    EXPECT_EQ(shown(s, "TxtSenCodSenCadFunc"), "3333");

    typeInto(s, "TxtNomeCadFunc", "ana");
    typeInto(s, "TxtProfissaoCadFunc", "caixa");
    get<QTabWidget>(s, "PageControl1")->setCurrentIndex(1);
    typeInto(s, "TxtEndCadFunc", "rua b");
    typeInto(s, "TxtCidadeCadFunc", "olinda");
    typeInto(s, "TxtBairroCadFunc", "centro");
    press(s, "BdcSalvar");
    EXPECT_EQ(column("Codigo", "ANA"), "9999");
    // The column holds a hash, so the plain digits must not be found there; verifySecret is what
    // confirms the password.
    EXPECT_NE(column("Senha", "ANA"), "3333");
    Table t(dm->CALDRIN(), "TbCadFuncionario", "Tbl_Funcionarios");
    t.open();
    ASSERT_TRUE(t.locate("Nome", "ANA"));
    EXPECT_TRUE(t.verifySecret("Senha", "3333"));
    // Closed here and opened again after the second Salvar, so the last check reads the row as
    // that save left it.
    t.close();

    // A changed employee keeps the code and password the generator gave.
    press(s, "BdcAlterar");
    choose(s, "TxtLocFuncionario", "ANA");
    EXPECT_FALSE(shown(s, "TxtSenCodSenCadFunc").isEmpty());
    retype(s, "TxtProfissaoCadFunc", "gerente");
    // The password edit is not empty for a stored employee, though the password itself cannot be
    // shown. Saving must not take that text for a new password, or 3333 would stop matching.
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    EXPECT_EQ(column("Profissao", "ANA"), "GERENTE");
    EXPECT_EQ(column("Codigo", "ANA"), "9999");
    t.open();
    ASSERT_TRUE(t.locate("Nome", "ANA"));
    EXPECT_TRUE(t.verifySecret("Senha", "3333"));
}

TEST_F(EmployeeScreen, AnEmptyDistrictIsRefusedAndNothingStored)
{
    shell::Screen *s = openActive("CadFuncionario");
    ASSERT_TRUE(s);
    fillRequired(s, "pedro");
    get<QTabWidget>(s, "PageControl1")->setCurrentIndex(1);
    retype(s, "TxtBairroCadFunc", "");
    QTest::keyClick(get<QWidget>(s, "TxtBairroCadFunc"), Qt::Key_Backspace);
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Dados Insuficiente para realizar o cadastro!");
    // The focus goes to the name, which is filled, and not to the empty district: a refusal
    // returns to the start of the form.
    EXPECT_EQ(s->focusWidget()->objectName(), "TxtNomeCadFunc");
    EXPECT_EQ(home.scalar("SELECT count(*) FROM Tbl_Funcionarios"), "0");
}

TEST_F(EmployeeScreen, MailGoesToTheEmployeesAddressAndEscDropsTheNewEmployee)
{
    // Esc may delete the screen, and a QPointer then becomes null, so it can still be tested at
    // the end where a plain pointer would dangle.
    QPointer<shell::Screen> s = openActive("CadFuncionario");
    ASSERT_TRUE(s);
    EXPECT_EQ(enabledRow(s, "TxtLocFuncionario", {"BdcGerarCodSen"}), "1010000");
    fillRequired(s, "rita");
    EXPECT_EQ(enabledRow(s, "TxtLocFuncionario", {"BdcGerarCodSen"}), "0100101");
    get<QTabWidget>(s, "PageControl1")->setCurrentIndex(1);
    press(s, "BdcEMail");
    EXPECT_EQ(fake.lastText(), "O sistema não pode encontrar nenhum endereço de e-mail!!!");
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    EXPECT_EQ(s->focusWidget()->objectName(), "TxtEMailCadFunc");
    EXPECT_TRUE(fake.mailed.isEmpty());
    // In a mailto link an ampersand separates header fields, so this text could add a second
    // recipient. Nothing is handed over until the address is typed again.
    typeInto(s, "TxtEMailCadFunc", "rita@lumetra.com&cc=outro@x.com");
    press(s, "BdcEMail");
    EXPECT_TRUE(fake.lastText().startsWith("O endereço de e-mail não é válido!"));
    EXPECT_TRUE(fake.mailed.isEmpty());
    retype(s, "TxtEMailCadFunc", "Rita@Lumetra.COM");
    press(s, "BdcEMail");
    EXPECT_EQ(fake.mailed, QStringList{"mailto:rita@lumetra.com"});

    QTest::keyClick(s->focusWidget(), Qt::Key_Escape);
    settleEvents();
    // Either outcome counts as closed: already deleted, or still there but hidden.
    EXPECT_TRUE(!s || !s->isVisible());
    // All the required fields were filled, so the missing row is due to Esc and not to a refusal.
    EXPECT_EQ(home.scalar("SELECT count(*) FROM Tbl_Funcionarios"), "0");
}

} // namespace
} // namespace caldrin::test
