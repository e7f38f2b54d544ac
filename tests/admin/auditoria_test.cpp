// The "Auditoria" screen on both engines, as the desk meets it: refused below "AVANÇADO", opened
// from the "Arquivo" menu with every entry, from a registry's record screen and from the client
// screen with that record's entries, its filters, and the check that names an altered entry.
#include "tests/restrictions/RestrictionDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

namespace caldrin::test {
namespace {

class AuditScreen : public RestrictionTest, public ::testing::WithParamInterface<TestEngine>
{
protected:
    AuditScreen() : RestrictionTest(GetParam()) {}

    /// A record stored through the record screen, as the operator does.
    void storeRecord()
    {
        RestrictionRecordScreen *s = handOver(Registry::CSF, false);
        ASSERT_NE(s, nullptr);
        typeInto(get<QWidget>(s, "TxtLocBancoCadCSF"), "B");
        typeInto(get<QWidget>(s, "TxtAlineaCadCSF"), "11");
        typeInto(get<QWidget>(s, "TxtAgenciaCadCSF"), "1234");
        typeInto(get<QWidget>(s, "TxtContaCadCSF"), "5678");
        fake.answers = {platform::Ok, platform::No};
        menu(s, "Salvar");
        settleEvents();
        fake.messages.clear();
    }
    static QStringList column(QWidget *s, int c)
    {
        QStringList out;
        auto *grid = get<QTableWidget>(s, "DbAuditoria");
        for (int r = 0; grid && r < grid->rowCount(); ++r)
            out << grid->item(r, c)->text();
        return out;
    }
    static void type(QWidget *s, const char *field, const QString &text)
    {
        auto *e = get<QLineEdit>(s, field);
        e->setFocus(Qt::MouseFocusReason);
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

TEST_P(AuditScreen, OnlyAnAdvancedOperatorOpensItAndItListsEveryChange)
{
    storeRecord();
    loginAs("JOAO", "BALCAO", QString::fromUtf8("MÉDIO"));
    mainWindow()->action("Auditoria")->trigger();
    settleEvents();
    EXPECT_EQ(topLevel("FrmAuditoria"), nullptr);
    EXPECT_EQ(fake.lastText(), "Você não tem permissão para acessar este formulário!!!");

    loginAs(operatorLogin, operatorDepartment, operatorAccess);
    mainWindow()->action("Auditoria")->trigger();
    settleEvents();
    QWidget *s = topLevel("FrmAuditoria");
    ASSERT_TRUE(s);
    // The operator account of the fixture, then the record stored on the screen.
    EXPECT_EQ(column(s, 5), (QStringList{"TbUsu", "tbl_CSF"}));
    EXPECT_EQ(column(s, 7),
              (QStringList{QString::fromUtf8("INCLUSÃO"), QString::fromUtf8("INCLUSÃO")}));
    EXPECT_EQ(column(s, 3).last(), "ADMIN");
    EXPECT_EQ(column(s, 1).last(), "20/12/2026");
    EXPECT_EQ(column(s, 2).last(), "10:30:00");
    EXPECT_FALSE(column(s, 4).last().isEmpty()) << "the workstation";
    EXPECT_TRUE(column(s, 9).last().contains("Conta=5678")) << column(s, 9).last().toStdString();
    EXPECT_FALSE(column(s, 9).first().contains("Senha"));
    EXPECT_EQ(get<QLabel>(s, "LblTotalAud")->text(), "2 entrada(s)");

    // By operator and by period.
    type(s, "TxtOperadorAud", "maria");
    QTest::mouseClick(get<QPushButton>(s, "BdcFiltrarAud"), Qt::LeftButton);
    EXPECT_EQ(get<QLabel>(s, "LblTotalAud")->text(), "0 entrada(s)");
    type(s, "TxtOperadorAud", "admin");
    type(s, "TxtDataIniAud", "20122026");
    type(s, "TxtDataFimAud", "20122026");
    QTest::mouseClick(get<QPushButton>(s, "BdcFiltrarAud"), Qt::LeftButton);
    EXPECT_EQ(column(s, 5), QStringList{"tbl_CSF"});
    type(s, "TxtDataIniAud", "21122026");
    QTest::mouseClick(get<QPushButton>(s, "BdcFiltrarAud"), Qt::LeftButton);
    EXPECT_EQ(fake.lastText(), QString::fromUtf8("Informe um período válido (dd/mm/aaaa)."));

    // The chain holds; then an entry changed behind the program's back is named.
    fake.messages.clear();
    QTest::mouseClick(get<QPushButton>(s, "BdcVerificarAud"), Qt::LeftButton);
    EXPECT_TRUE(fake.lastText().startsWith(
        QString::fromUtf8("Trilha de auditoria íntegra: 2 entrada(s).\rÚltima: nº 2, SHA-256 ")))
        << fake.lastText().toStdString();
    home.exec("UPDATE \"Tbl_Auditoria\" SET \"Usuario\" = 'OUTRO' WHERE \"ID\" = 2");
    QTest::mouseClick(get<QPushButton>(s, "BdcVerificarAud"), Qt::LeftButton);
    EXPECT_EQ(fake.lastText(),
              QString::fromUtf8("A trilha de auditoria não confere na entrada nº 2: o seu "
                                "conteúdo foi alterado depois de gravado."));
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Warning);
}

TEST_P(AuditScreen, TheRecordScreensOpenItOnTheRecordTheyShow)
{
    storeRecord();
    // Discontinued on the record screen, then its trail from the same screen's menu.
    RestrictionRecordScreen *r = handOver(Registry::CSF, true);
    ASSERT_NE(r, nullptr);
    QTest::mouseClick(get<QCheckBox>(r, restrictions::recordMember(Registry::CSF).descontinuar),
                      Qt::LeftButton);
    fake.answers = {platform::Ok};
    menu(r, "Salvar");
    settleEvents();
    r = handOver(Registry::CSF, true);
    ASSERT_NE(r, nullptr);
    menu(r, "Auditoria");
    QWidget *s = topLevel("FrmAuditoria");
    ASSERT_TRUE(s);
    EXPECT_EQ(get<QComboBox>(s, "CbTabelaAud")->currentText(), "tbl_CSF");
    EXPECT_EQ(get<QLineEdit>(s, "TxtRegistroAud")->text(), "1");
    EXPECT_EQ(column(s, 7),
              (QStringList{QString::fromUtf8("INCLUSÃO"), QString::fromUtf8("DESCONTINUAÇÃO")}));
    EXPECT_EQ(column(s, 8).last(), "Descontinuar=False");
    EXPECT_EQ(column(s, 9).last(), "Descontinuar=True");
    s->close();
    settleEvents();
    r->close();
    settleEvents();

    // The client screen: with no client located yet, the clients' whole trail.
    mainWindow()->action("CadCliente")->trigger();
    settleEvents();
    QWidget *c = topLevel("FrmCadCliente");
    ASSERT_TRUE(c);
    QTest::mouseClick(get<QPushButton>(c, "BdcAuditoria"), Qt::LeftButton);
    settleEvents();
    s = topLevel("FrmAuditoria");
    ASSERT_TRUE(s);
    EXPECT_EQ(get<QComboBox>(s, "CbTabelaAud")->currentText(), "Tbl_Clientes");
    // Stored by the fixture's SQL, not through the program: nothing logged.
    EXPECT_EQ(get<QLabel>(s, "LblTotalAud")->text(), "0 entrada(s)");
}

INSTANTIATE_TEST_SUITE_P(Engines, AuditScreen, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });

} // namespace
} // namespace caldrin::test
