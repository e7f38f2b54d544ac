// Every window of the program on the smallest screen a desk uses (the tests' screen is
// 1024x768): wholly on the screen, nothing placed beyond its edges.
#include "shell/Screens.h"
#include "statistics/StatisticsChart.h"
#include "statistics/StatisticsScreen.h"
#include "support/gui/ScreenFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>

namespace caldrin::test {
namespace {

void expectOnScreen(QWidget *w, const std::string &what)
{
    ASSERT_TRUE(w) << what;
    const QRect area = w->screen()->availableGeometry();
    EXPECT_EQ(area.size(), QSize(1024, 768)) << "the tests' screen";
    EXPECT_TRUE(area.contains(w->frameGeometry()))
        << what << " at " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
        << w->frameGeometry().width() << "x" << w->frameGeometry().height();
}

TEST_F(ScreenTest, EveryWindowFitsA1024By768Screen)
{
    for (const char *action :
         {"ConfSis", "CadUsu", "CadBanco", "CadCliente", "CadFuncionario", "CadCheqIrregular",
          "CadCSF", "CadFalCon", "CadProtesto", "CadRestCom", "CadTeleBloq", "ConsBaseDados",
          "ExtratoConsultado", "VerificarAutenticidade", "Estatisticas", "MenuMSG", "Enviar"}) {
        QWidget *s = shell::openScreen(action);
        settleEvents();
        expectOnScreen(s, action);
        if (std::string(action) == "Estatisticas") {
            // The other two statistics screens and a chart, opened over it.
            for (const char *button : {"BdcConsCliente", "ConsCPFCGC"}) {
                QTest::mouseClick(get<QPushButton>(s, button), Qt::LeftButton);
                settleEvents();
                auto *other =
                    qobject_cast<statistics::StatisticsScreen *>(QApplication::activeModalWidget());
                expectOnScreen(other, button);
                if (!other)
                    continue;
                QTest::mouseClick(get<QPushButton>(other, "BdGrafico"), Qt::LeftButton);
                settleEvents();
                expectOnScreen(other->chart(), std::string(button) + " chart");
                other->close();
                settleEvents();
            }
        }
        if (s)
            s->close();
        settleEvents();
    }
}

} // namespace
} // namespace caldrin::test
