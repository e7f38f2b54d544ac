// The screen tests' fixture.
#include "support/gui/ScreenFixture.h"

#include "app/AllScreens.h"
#include "data/Database.h"
#include "data/Table.h"
#include "data/Value.h"
#include "shell/Identity.h"
#include "shell/Screens.h"
#include "support/data/Environment.h"

#include <QApplication>
#include <QPointer>

#include <cstdlib>

namespace caldrin::test {

namespace {
// Builds the global state a screen needs before each test and takes it down afterwards. SetUp
// points CALDRIN_HOME at the temporary home, puts the data module over its database, and only then
// adds the operator, since addOperator writes through that module. TearDown closes the windows
// while the module still lives, then clears the hooks, the module and the variable. The saved
// variable is kept at file scope, so one fixture can be active at a time.
std::string g_savedHome;
// Tells a variable that was set but empty from one that was not set, so TearDown restores either
// exactly.
bool g_hadHome = false;
} // namespace

void ScreenTest::SetUp()
{
    // Skipping returns from SetUp, so the test body does not run and dm stays null.
    if (!home.available())
        GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
    // Paths under the home folder (media, help, backup) point into the temporary home.
    const char *old = std::getenv("CALDRIN_HOME");
    g_hadHome = old != nullptr;
    g_savedHome = old ? old : "";
    setEnv("CALDRIN_HOME", home.home());

    dm = std::make_unique<TModuloDados>(home.connect());
    setModuloDados(dm.get());
    registerAllScreens();
    programEndRequests = 0;
    // The callback holds this fixture's address, so TearDown has to replace it before the fixture
    // goes.
    shell::setEndProgram([this] { ++programEndRequests; });

    addOperator(operatorLogin, operatorPassword, "ADMINISTRADOR DO SISTEMA", operatorDepartment,
                operatorAccess);
    loginAs(operatorLogin, operatorDepartment, operatorAccess);
}

void ScreenTest::TearDown()
{
    // Closing may open or free further windows: repeat until nothing is left.
    for (int round = 0; round < 5; ++round) {
        // Closing one window may delete another in the list; its QPointer then turns null and is
        // passed over.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows.append(w);
        if (windows.isEmpty())
            break;
        for (const QPointer<QWidget> &w : windows) {
            if (!w)
                continue;
            try {
                w->close();
            } catch (const std::exception &e) {
                ADD_FAILURE() << "closing " << w->objectName().toStdString()
                              << " threw: " << e.what();
            }
        }
        // A close may only hide a window, so those still there are deleted explicitly.
        for (const QPointer<QWidget> &w : windows)
            if (w)
                w->deleteLater();
        // Deferred deletes are requested by type because processEvents does not carry them out
        // itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    shell::setEndProgram({});
    shell::setIdentity({});
    // The global pointer is cleared before the module it points to is destroyed.
    setModuloDados(nullptr);
    dm.reset();
    if (g_hadHome)
        setEnv("CALDRIN_HOME", g_savedHome);
    else
        unsetEnv("CALDRIN_HOME");
}

int ScreenTest::addOperator(const QString &login, const QString &password, const QString &name,
                            const QString &department, const QString &access)
{
    Table t(dm->CALDRIN(), "TbUsu", "TbUsu");
    t.open();
    t.append();
    t.setText("Login", login.toStdString());
    t.setText("Senha", password.toStdString());
    t.setText("ConfSenha", password.toStdString());
    t.setText("Nome", name.toStdString());
    t.setText("Departamento", department.toStdString());
    t.setText("Acesso", access.toStdString());
    t.post();
    // No IdUsuario is set above; it is read from the posted row, before the table closes.
    const int id = static_cast<int>(t.value("IdUsuario").asInteger());
    t.close();
    return id;
}

void ScreenTest::loginAs(const QString &login, const QString &department, const QString &access)
{
    shell::setIdentity({login, department, access});
}

QWidget *ScreenTest::topLevel(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

void ScreenTest::settleEvents(int ms)
{
    QCoreApplication::processEvents();
    if (ms > 0)
        QTest::qWait(ms);
    // Comes after the wait, so that objects given up during it are deleted too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace caldrin::test
