// The road of a company with an alphanumeric CNPJ: typed by keys (small letters) into the client
// screen, stored, located in a locator, a restriction recorded against it, and consulted with
// its record shown and the consultation logged.
#include "restrictions/RestrictionDriver.h"
#include "support/gui/ScreenDriver.h"

#include "consultation/UntConsBaseDados.h"
#include "controls/DBGrid.h"

namespace caldrin::test {
namespace {

class AlphanumericCnpj : public RestrictionTest
{
protected:
    void SetUp() override
    {
        RestrictionTest::SetUp();
        // The subscriber who asks (its password is stored as its hash).
        Table t(dm->CALDRIN(), "TbCadCliente", "Tbl_Clientes");
        t.open();
        t.append();
        t.setText("Razao_Social", "LOJA ALFA LTDA");
        t.setText("PF_PJ", "PESSOA JURÍDICA");
        t.setText("User", "246810");
        t.setText("Senha", "135790");
        t.post();
    }
};

TEST_F(AlphanumericCnpj, RegisteredLocatedRestrictedAndConsulted)
{
    const QString typed = "12abc34501de35";
    const std::string stored = "12.ABC.345/01DE-35";

    // Client screen: a new company, its CNPJ typed in small letters.
    shell::Screen *client = openActive("CadCliente");
    ASSERT_TRUE(client);
    press(client, "BdcNovo");
    auto *kind = get<QWidget>(client, "TxtLocTipoCadCliente");
    kind->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(kind, Qt::Key_Down);
    QTest::keyClick(kind, Qt::Key_Down); // "PESSOA JURÍDICA"
    test::typeInto(client, "TxtRSCadCliente", "alfa digital ltda");
    test::typeInto(client, "TxtCNPJCadCliente", typed);
    EXPECT_EQ(shown(client, "TxtCNPJCadCliente"), QString::fromStdString(stored));
    press(client, "BdcGerarCodSen");
    press(client, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    EXPECT_EQ(scalar("SELECT CGC FROM Tbl_Clientes WHERE Razao_Social = 'ALFA DIGITAL LTDA'"),
              stored);
    client->close();
    settleEvents();

    // Locator: found by the same keys; Cadastrar hands over a new commercial restriction.
    RestrictionLocator *loc = openLocator(Registry::RestCom);
    ASSERT_NE(loc, nullptr);
    typeNumber(loc, false, typed);
    EXPECT_EQ(fake.lastText(), "CGC Válido!");
    EXPECT_EQ(get<QLineEdit>(loc, "TxtNFantasiaLocCliFiltro")->text(), "ALFA DIGITAL LTDA");
    QTest::mouseClick(get<QPushButton>(loc, loc->member().bdcCadastrar), Qt::LeftButton);
    settleEvents();
    auto *record = qobject_cast<RestrictionRecordScreen *>(topLevel("FrmCadRestCom"));
    ASSERT_NE(record, nullptr);
    activate(record);
    typeInto(get<QWidget>(record, "TxtEnpreNegCadRestCom"), "loja x");
    typeInto(get<QWidget>(record, "TxtCodEmpreCadRestCom"), "77");
    typeInto(get<QWidget>(record, "TxtCidadeEmpreCadRestCom"), "campinas");
    menu(record, "Salvar");
    EXPECT_EQ(scalar("SELECT CGC || '/' || Empr_Negat FROM tbl_Restricoes"), stored + "/LOJA X");
    if (QWidget *w = topLevel("FrmCadRestCom"))
        w->close();
    settleEvents();

    // Consultation: the subscriber identifies itself, the operator types the same keys.
    auto *cons =
        qobject_cast<consultation::TFrmConsBaseDados *>(shell::createScreen("ConsBaseDados"));
    ASSERT_NE(cons, nullptr);
    cons->showModal();
    activate(cons);
    auto focused = [] { return QApplication::focusWidget(); };
    QTest::keyClick(cons, Qt::Key_R, Qt::ControlModifier);
    auto *code = get<QWidget>(cons, "TxtCodConsBaseDado");
    code->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(code, "246810");
    QTest::keyClick(code, Qt::Key_Return);
    QTest::keyClicks(focused(), "135790");
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(get<QLineEdit>(cons, "TxtNomeX")->text(), "LOJA ALFA LTDA");
    typeInto(get<QWidget>(cons, "TxtCGCConsBaseDado"), typed);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(get<QLineEdit>(cons, "TxtNomeY")->text(), "ALFA DIGITAL LTDA");
    auto *grid = get<controls::DBGrid>(cons, "DbRestCom");
    ASSERT_EQ(grid->rowCountShown(), 1);
    EXPECT_EQ(grid->cellText(0, "Empr_Negat"), "LOJA X");
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(scalar("SELECT Doc || '/' || Numero FROM tbl_Estatisticas02"), "CGC/" + stored);
    cons->close();
}

} // namespace
} // namespace caldrin::test
