// The program's entry point: --help and --version, start-up, then the event loop; the program
// ends when the loop ends (exit, backup hand-over or a cancelled login).
#include "app/AllScreens.h"
#include "platform/Application.h"
#include "shell/Startup.h"
#include "tools/Help.h"

#include <cstring>
#include <iostream>
#include <memory>

int main(int argc, char **argv)
{
    using namespace caldrin;
    // Answered before the application object, so that they need no display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << admin::programUsageText();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "caldrin " << CALDRIN_VERSION << '\n';
        return 0;
    }
    platform::Application::prepareEnvironment();
    platform::Application app(argc, argv);
    // Only the three ways out end the program, never the last window closing.
    app.setQuitOnLastWindowClosed(false);

    std::unique_ptr<shell::Program> program = shell::startDesk(registerAllScreens);
    if (!program)
        return 1;
    const int status = app.exec();
    program.reset();
    return status;
}
