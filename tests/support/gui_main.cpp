// Entry point of the screen tests: the program's application object (so an exception leaving
// a handler reaches the default error box), headless unless told otherwise.
#include "platform/Application.h"
#include "platform/ErrorLog.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    // Test discovery runs the executable without CTest's environment.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    caldrin::platform::Application::prepareEnvironment();
    testing::InitGoogleTest(&argc, argv);
    caldrin::platform::Application app(argc, argv);
    // Failures the tests provoke are logged under a folder of their own, never the desk's.
    std::string logHome = (std::filesystem::temp_directory_path() / "caldrin-log-XXXXXX").string();
    if (mkdtemp(logHome.data()))
        caldrin::platform::setLogHome(QString::fromStdString(logHome));
    const int status = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(logHome, ec);
    return status;
}
