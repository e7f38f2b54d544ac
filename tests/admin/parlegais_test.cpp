// The legal settings screen driven as an operator: what it shows first, periods it refuses with
// a message, and a saved change stored and logged with the operator and the time.
#include "admin/UntParLegais.h"
#include "shell/Screens.h"
#include "support/gui/ScreenFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace caldrin;
using namespace caldrin::test;

namespace {

const char *const refused = "Prazo de comunicação inválido!\rDigite o número de dias, de 0 a 999.";

class ParLegaisTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The clock is fixed so the log's time can be compared as exact text.
        fake.nowValue = QDateTime(QDate(2026, 12, 20), QTime(11, 5, 9));
    }
    QWidget *open()
    {
        QWidget *s = shell::openScreen("ParLegais");
        EXPECT_NE(s, nullptr);
        settleEvents();
        return s;
    }
    void typePeriod(QWidget *s, const QString &text)
    {
        auto *e = get<QLineEdit>(s, "TxtPrazoComunicacao");
        e->setFocus();
        // With the old number selected, typed keys replace it instead of being inserted beside it.
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    std::string settings() const
    {
        // Each row gives box/period, such as "0/10", and further rows would follow after commas,
        // so an exact match also proves there is a single row. No row at all reads as an empty
        // string.
        return home.scalar("SELECT group_concat(Ocultar_5_Anos || '/' || Prazo_Comunicacao) "
                           "FROM tbl_Parametros_Legais");
    }
    std::string log() const
    {
        // The inner query sorts by ID so that the entries are joined in the order they were
        // logged, with '|' between them.
        return home.scalar("SELECT group_concat(Data || ' ' || Usuario || ' ' || Parametro || ' ' "
                           "|| Anterior || '>' || Novo, '|') FROM (SELECT * FROM "
                           "tbl_Parametros_Legais_Log ORDER BY ID)");
    }
};

TEST_F(ParLegaisTest, RefusesANegativeOrNonNumericPeriodAndStoresNothing)
{
    QWidget *s = open();
    EXPECT_EQ(s->windowTitle(), QString::fromUtf8("CALDRIN - Parâmetros Legais"));
    EXPECT_TRUE(get<QCheckBox>(s, "ChkOcultar5Anos")->isChecked());
    EXPECT_EQ(get<QLineEdit>(s, "TxtPrazoComunicacao")->text(), "0");
    // "1O" ends in a capital letter O, not a zero, and "1000" is the first number past the upper
    // limit of 999.
    for (const char *typed : {"-5", "abc", "1O", "", " ", "1000"}) {
        // Cleared for each input, so the count below covers this attempt alone.
        fake.messages.clear();
        typePeriod(s, typed);
        QTest::mouseClick(get<QPushButton>(s, "BdcSalvar"), Qt::LeftButton);
        // An ASSERT, because the next lines index the first message and must not run on an empty
        // list.
        ASSERT_EQ(fake.messages.size(), 1u) << typed;
        EXPECT_EQ(fake.messages[0].text, QString::fromUtf8(refused)) << typed;
        EXPECT_EQ(fake.messages[0].icon, platform::Icon::Information);
        EXPECT_TRUE(s->isVisible()) << typed;
        EXPECT_EQ(QApplication::focusWidget(), get<QWidget>(s, "TxtPrazoComunicacao"));
    }
    // The ticked box and the 0 seen at the start are shown without any stored row, and refused
    // attempts create none.
    EXPECT_EQ(settings(), "");
    EXPECT_EQ(log(), "");
}

TEST_F(ParLegaisTest, SavedChangesAreStoredAndLoggedAndEscDropsTyping)
{
    QWidget *s = open();
    // The box starts ticked, so this click clears it and the stored flag becomes 0.
    QTest::mouseClick(get<QCheckBox>(s, "ChkOcultar5Anos"), Qt::LeftButton);
    typePeriod(s, "10");
    QTest::mouseClick(get<QPushButton>(s, "BdcSalvar"), Qt::LeftButton);
    EXPECT_EQ(fake.lastText(), QString::fromUtf8("Parâmetros legais salvos com sucesso!"));
    settleEvents();
    EXPECT_FALSE(topLevel("FrmParLegais"));
    EXPECT_EQ(settings(), "0/10");
    // One entry for each changed setting, old value before '>' and new after it, with the box
    // written as Sim or Não.
    EXPECT_EQ(log(), "2026-12-20 11:05:09 ADMIN Ocultar registros com mais de 5 anos Sim>Não|"
                     "2026-12-20 11:05:09 ADMIN Prazo de comunicação (dias) 0>10");

    // Opened again: shows what is stored; typing and Esc keep it.
    s = open();
    EXPECT_FALSE(get<QCheckBox>(s, "ChkOcultar5Anos")->isChecked());
    EXPECT_EQ(get<QLineEdit>(s, "TxtPrazoComunicacao")->text(), "10");
    // Typed but not saved: Esc closes the screen and the stored period must still be 10.
    typePeriod(s, "3");
    QTest::keyClick(get<QWidget>(s, "TxtPrazoComunicacao"), Qt::Key_Escape);
    settleEvents();
    EXPECT_FALSE(topLevel("FrmParLegais"));
    EXPECT_EQ(settings(), "0/10");
}

} // namespace
