// The client screen's locate list over a desk with many clients: typed letters ask the database
// for the names that begin with them, so choosing a client reads that client, not every one.
#include "support/gui/ScreenDriver.h"

#include "data/Table.h"

#include <QAbstractItemView>
#include <QLabel>

namespace caldrin::test {
namespace {

class ClientLocate : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // 300 clients; the few that the cases look for among many of one beginning.
        std::string values;
        for (int i = 0; i < 296; ++i) {
            const std::string n = std::to_string(1000 + i).substr(1);
            values += "('CLIENTE " + n + "', 'CIDADE " + n + "', 'PESSOA JURÍDICA'), ";
        }
        values += "('MARIA DA SILVA', 'RECIFE', 'PESSOA FÍSICA'), "
                  "('MARIANA COSTA', 'OLINDA', 'PESSOA FÍSICA'), "
                  "('MARCOS LIMA', 'NATAL', 'PESSOA FÍSICA'), "
                  "('ÉRICA SOUZA', 'CARUARU', 'PESSOA FÍSICA')";
        home.exec("INSERT INTO Tbl_Clientes (Razao_Social, Cidade, PF_PJ) VALUES " + values);
        // What Salvar requires of a chosen client.
        home.exec("UPDATE Tbl_Clientes SET Data_Cad = '2020-03-02 00:00:00', \"User\" = "
                  "CAST(100000 + Codigo_Cliente AS VARCHAR(6)), Senha = 'x'");
    }

    static QStringList entries(QComboBox *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    /// Alterar, then Esc closes the dropped-down list; the list keeps the focus for typing.
    QComboBox *alterar(QWidget *s)
    {
        press(s, "BdcAlterar");
        auto *list = get<QComboBox>(s, "TxtLocCliente");
        EXPECT_TRUE(list->view()->isVisible());
        QTest::keyClick(list->view(), Qt::Key_Escape);
        list->setFocus(Qt::OtherFocusReason);
        return list;
    }

    /// Lets the keyboard interval pass, so the next letters begin a new search.
    static void pause() { QTest::qWait(QApplication::keyboardInputInterval() + 50); }
};

TEST_F(ClientLocate, TypedLettersShowOnlyTheClientsThatBeginWithThemAndChooseTheFirst)
{
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    press(s, "BdcAlterar");
    auto *list = get<QComboBox>(s, "TxtLocCliente");
    // Dropped down: the first fifty names, and not one client read into the table object.
    EXPECT_TRUE(list->view()->isVisible());
    EXPECT_EQ(list->count(), 50);
    EXPECT_EQ(list->itemText(0), "CLIENTE 000");
    EXPECT_FALSE(dm->TbCadCliente.rowsRead());
    QTest::keyClick(list->view(), Qt::Key_Escape);

    QTest::keyClicks(list, "MARI");
    EXPECT_EQ(entries(list), QStringList({"MARIA DA SILVA", "MARIANA COSTA"}));
    EXPECT_EQ(shown(s, "TxtLocCliente"), "MARIA DA SILVA");
    EXPECT_EQ(shown(s, "TxtCidadeCadCliente"), "RECIFE");
    EXPECT_EQ(get<QLabel>(s, "LblRS")->text(), "Nome"); // her layout
    // The table object holds the chosen client alone, in the editing state.
    EXPECT_EQ(dm->TbCadCliente.recordCount(), 1);
    EXPECT_EQ(dm->TbCadCliente.state(), TableState::Edit);

    // The arrow key goes to the next match; a change then saved reaches the database.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(shown(s, "TxtLocCliente"), "MARIANA COSTA");
    EXPECT_EQ(shown(s, "TxtCidadeCadCliente"), "OLINDA");
    retype(s, "TxtCidadeCadCliente", "PAULISTA");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Cliente cadastrado com sucesso!");
    EXPECT_EQ(home.scalar("SELECT Cidade FROM Tbl_Clientes WHERE Razao_Social = 'MARIANA COSTA'"),
              "PAULISTA");
    EXPECT_EQ(home.scalar("SELECT Cidade FROM Tbl_Clientes WHERE Razao_Social = 'MARIA DA SILVA'"),
              "RECIFE");
}

TEST_F(ClientLocate, LowerCaseFindsUpperCaseNamesAndANameNoClientHasKeepsTheChoice)
{
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    QComboBox *list = alterar(s);
    struct Step
    {
        const char *typed, *chosen, *city;
    };
    const Step steps[] = {
        {"marc", "MARCOS LIMA", "NATAL"},
        {"é", "ÉRICA SOUZA", "CARUARU"},
        // No client begins with "MARIQ", nor with "Q" alone: the choice stays.
        {"MARIQ", "MARIA DA SILVA", "RECIFE"},
        {"XYZ", "MARIA DA SILVA", "RECIFE"},
    };
    for (const Step &st : steps) {
        pause();
        typeText(list, QString::fromUtf8(st.typed));
        EXPECT_EQ(shown(s, "TxtLocCliente"), QString::fromUtf8(st.chosen)) << st.typed;
        EXPECT_EQ(shown(s, "TxtCidadeCadCliente"), QString::fromUtf8(st.city)) << st.typed;
        for (const QString &e : entries(list))
            EXPECT_TRUE(e.startsWith(QString::fromUtf8(st.chosen).left(2))) << e.toStdString();
    }
    EXPECT_LE(dm->TbCadCliente.recordCount(), 1);
}

TEST_F(ClientLocate, AClientStoredElsewhereAfterTheScreenOpenedIsFoundByTheNextSearch)
{
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    QComboBox *list = alterar(s);
    QTest::keyClicks(list, "MARIA");
    EXPECT_EQ(shown(s, "TxtLocCliente"), "MARIA DA SILVA");
    home.exec("INSERT INTO Tbl_Clientes (Razao_Social, Cidade, PF_PJ) VALUES ('ZULEICA NOVAES', "
              "'GARANHUNS', 'PESSOA FÍSICA')");
    pause();
    QTest::keyClicks(list, "ZU");
    EXPECT_EQ(entries(list), QStringList({"ZULEICA NOVAES"}));
    EXPECT_EQ(shown(s, "TxtCidadeCadCliente"), "GARANHUNS");
    // Dropped down again once the letters are done: the first names of all, and the choice
    // among them in its place.
    pause();
    list->showPopup();
    EXPECT_EQ(list->count(), 51);
    EXPECT_EQ(list->itemText(50), "ZULEICA NOVAES");
    EXPECT_EQ(shown(s, "TxtLocCliente"), "ZULEICA NOVAES");
    QTest::keyClick(list->view(), Qt::Key_Escape);
    EXPECT_EQ(shown(s, "TxtLocCliente"), "ZULEICA NOVAES");
}

TEST_F(ClientLocate, LettersTypedIntoTheDroppedDownListSearchAndEnterChooses)
{
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    press(s, "BdcAlterar");
    auto *list = get<QComboBox>(s, "TxtLocCliente");
    ASSERT_TRUE(list->view()->isVisible());
    typeText(list->view(), "mar");
    EXPECT_EQ(entries(list), QStringList({"MARCOS LIMA", "MARIA DA SILVA", "MARIANA COSTA"}));
    EXPECT_EQ(list->view()->currentIndex().row(), 0);
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(shown(s, "TxtLocCliente"), "MARIA DA SILVA");
    EXPECT_EQ(shown(s, "TxtCidadeCadCliente"), "RECIFE");
}

TEST_F(ClientLocate, NovoAndAlterarReadNoClient)
{
    shell::Screen *s = openActive("CadCliente");
    ASSERT_TRUE(s);
    press(s, "BdcNovo");
    EXPECT_TRUE(dm->TbCadCliente.active());
    EXPECT_FALSE(dm->TbCadCliente.rowsRead());
    typeInto(s, "TxtRSCadCliente", "NOVO NOME");
    EXPECT_FALSE(dm->TbCadCliente.rowsRead());
}

} // namespace
} // namespace caldrin::test
