// Entry point of the screen tests: the program's application object (so an exception leaving
// a handler reaches the default error box), headless unless told otherwise.
#include "platform/Application.h"
#include "platform/ErrorLog.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs the executable without CTest's environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The headless screen is the smallest a desk uses, 1024x768: every window must fit it.
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/caldrin-screen-XXXXXX.json"));
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "1024x768", "x": 0, "y": 0, "width": 1024,
            "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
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
