// Each registration screen reached the way an operator reaches it: a key on the main window,
// one step of the pattern, Esc back to the main window.
#include "support/gui/ScreenDriver.h"

#include "shell/UntPrincipal.h"

namespace caldrin::test {
namespace {

// Drives the main window by function key and checks that each of four registration screens opens
// modal, reacts to BdcNovo and closes on Esc. One table lists key, screen and expected controls,
// and a single loop runs the same steps on every entry. The main window is shared by all passes,
// so each pass must hand activation back to it before the next key is sent.
class MainWindowKeys : public ScreenTest
{
};

TEST_F(MainWindowKeys, F2F5F7F12OpenWorkingRegistrationScreens)
{
    shell::TFrmPrincipal *m = shell::mainWindow();
    m->show();
    QApplication::setActiveWindow(m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));

    const struct
    {
        Qt::Key key;
        const char *screen, *locate, *novoFocus;
    } keys[] = {{Qt::Key_F2, "FrmCadBancos", "TxtLocBanco", "TxtCadBanco"},
                {Qt::Key_F5, "FrmCadCliente", "TxtLocCliente", "TxtLocTipoCadCliente"},
                {Qt::Key_F7, "FrmCadFuncionario", "TxtLocFuncionario", "TxtNomeCadFunc"},
                {Qt::Key_F12, "FrmUsuario", "TxtLocUsu", "TxtNomUsu"}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.screen);
        QTest::keyClick(m, k.key);
        settleEvents();
        QWidget *s = topLevel(k.screen);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->windowModality(), Qt::ApplicationModal);
        // After BdcNovo the row turns from 101000 to 010010; the two patterns have no 1 in common.
        EXPECT_EQ(enabledRow(s, k.locate), "101000");
        press(s, "BdcNovo");
        EXPECT_EQ(enabledRow(s, k.locate), "010010");
        EXPECT_EQ(s->focusWidget()->objectName(), k.novoFocus);
        QTest::keyClick(s->focusWidget(), Qt::Key_Escape);
        settleEvents();
        EXPECT_FALSE(topLevel(k.screen));
        // The next pass sends its key to this window, so it must be active again first.
        m->activateWindow();
        QApplication::setActiveWindow(m);
        ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    }
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
}

} // namespace
} // namespace caldrin::test
