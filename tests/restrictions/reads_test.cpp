// A new restriction record from the main menu reads the located party alone: neither the
// locator's search nor the record screen's Novo reads every client or the whole registry.
#include "tests/restrictions/RestrictionDriver.h"

namespace caldrin::test {
namespace {

class NewRecordReads : public RestrictionTest
{
};

TEST_F(NewRecordReads, TheLocatorsSearchesAndNovoReadThePartyAlone)
{
    home.exec("INSERT INTO tbl_CSF (CPF, Alinea, Descontinuar) VALUES ('987.654.321-00', '11', "
              "FALSE), ('111.111.111-11', '12', FALSE)");
    RestrictionLocator *loc = openLocator(Registry::CSF);
    ASSERT_TRUE(loc);
    EXPECT_FALSE(dm->TbCadResFiltro.rowsRead());
    // A number no client has, first: nobody is shown and no client is read.
    typeNumber(loc, true, "52998224725");
    EXPECT_EQ(get<QLineEdit>(loc, "TxtNFantasiaLocCliFiltro")->text(), "");
    EXPECT_FALSE(dm->TbCadResFiltro.rowsRead());
    EXPECT_FALSE(get<QPushButton>(loc, loc->member().bdcCadastrar)->isEnabled());
    typeNumber(loc, true, "12345678909");
    ASSERT_FALSE(fake.messages.empty());
    EXPECT_EQ(fake.lastText(), QString::fromUtf8("CPF Válido!"));
    // The located client alone is held, of the three stored.
    EXPECT_EQ(dm->TbCadResFiltro.recordCount(), 1);
    EXPECT_EQ(dm->TbCadResFiltro.text("Razao_Social"), "FULANO DE TAL");

    const QWidgetList before = QApplication::topLevelWidgets();
    QTest::mouseClick(get<QPushButton>(loc, loc->member().bdcCadastrar), Qt::LeftButton);
    settleEvents();
    RestrictionRecordScreen *s = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w))
            s = qobject_cast<RestrictionRecordScreen *>(w);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->table().state(), TableState::Insert);
    EXPECT_FALSE(s->table().rowsRead()); // none of the registry's records
    EXPECT_EQ(get<QLineEdit>(s, "TxtNomeCadCSF")->text(), "FULANO DE TAL");
}

} // namespace
} // namespace caldrin::test
