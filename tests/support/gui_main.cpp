// Entry point of the screen tests: the program's application object (so an exception leaving
// a handler reaches the default error box), headless unless told otherwise.
#include "platform/Application.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs the executable without CTest's environment.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    caldrin::platform::Application::prepareEnvironment();
    testing::InitGoogleTest(&argc, argv);
    caldrin::platform::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
