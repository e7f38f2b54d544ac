// The screen tests' fixture: a temporary database, the data module over it, fake platform
// services, every screen registered, and a logged-in operator. At the end no top-level window
// is left.
//
// SetUp adds one operator account (operatorLogin / operatorPassword, level AVANÇADO) to TbUsu
// and logs it in; CALDRIN_HOME points at the temporary home for the test's length; ending the
// program (shell::endProgram) only counts in programEndRequests.
#pragma once

#include "data/UntModuloDados.h"
#include "support/data/TempDatabase.h"
#include "support/gui/FakePlatform.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace caldrin::test {

class ScreenTest : public ::testing::Test
{
protected:
    /// The database lies on `engine` (tests run on both engines pass their parameter).
    explicit ScreenTest(TestEngine engine = TestEngine::Sqlite) : home(engine) {}
    void SetUp() override;    // data module + fake platform + registerAllScreens + login
    void TearDown() override; // closes and deletes every top-level widget, then the module

    /// Adds an operator account (password hashed) and returns its IdUsuario.
    int addOperator(const QString &login, const QString &password, const QString &name,
                    const QString &department, const QString &access);
    /// Sets the identity as a successful login would (no login window involved).
    void loginAs(const QString &login, const QString &department, const QString &access);

    /// The visible top-level widget whose objectName is `name`, or nullptr.
    static QWidget *topLevel(const char *name);
    /// Lets queued events run (timers at 0, deferred deletes).
    static void settleEvents(int ms = 0);

    // The operator SetUp adds and logs in.
    const QString operatorLogin = "ADMIN";
    const QString operatorPassword = "ADMIN";
    const QString operatorDepartment = "ADMINISTRAÇÃO";
    const QString operatorAccess = "AVANÇADO";
    /// How many times the program asked to end (exit, backup, cancelled login).
    int programEndRequests = 0;

    TempHome home;
    FakePlatform fake;
    std::unique_ptr<TModuloDados> dm;
};

/// Finds a child by object name and fails the test loudly when it is missing.
template <class W> W *get(QWidget *parent, const char *name)
{
    W *w = parent ? parent->findChild<W *>(name) : nullptr;
    if (!w)
        ADD_FAILURE() << "no child '" << name << "' of the expected type";
    return w;
}

} // namespace caldrin::test
