// Entry point of the screen tests: the program's application object (so an exception leaving
// a handler reaches the default error box), headless unless told otherwise.
#include "platform/Application.h"
#include "platform/ErrorLog.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs the executable without CTest's environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    caldrin::platform::Application::prepareEnvironment();
    testing::InitGoogleTest(&argc, argv);
    caldrin::platform::Application app(argc, argv);
    // Failures the tests provoke are logged under a folder of their own, never the desk's.
    // (QTemporaryDir makes it readable by its owner only and removes it at the end.)
    const QTemporaryDir logHome(QDir::tempPath() + QStringLiteral("/caldrin-log-XXXXXX"));
    if (logHome.isValid())
        caldrin::platform::setLogHome(logHome.path());
    return RUN_ALL_TESTS();
}
