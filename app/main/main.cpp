// The program's entry point: start-up, then the event loop; the program ends when the loop
// ends (exit, backup hand-over or a cancelled login).
#include "app/AllScreens.h"
#include "data/Database.h"
#include "platform/Application.h"
#include "platform/ErrorLog.h"
#include "shell/Startup.h"

#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    using namespace caldrin;
    platform::Application::prepareEnvironment();
    platform::Application app(argc, argv);
    // Only the three ways out end the program, never the last window closing.
    app.setQuitOnLastWindowClosed(false);

    std::unique_ptr<shell::Program> program;
    try {
        // The home's connection setting names a server; without it, the home's SQLite file.
        program = shell::startProgram([] { return Database::openHome(homeFolder()); },
                                      registerAllScreens, databasePath(homeFolder()));
    } catch (const std::exception &e) {
        platform::logFailure(e);
        shell::reportStartupFailure(QString::fromUtf8(e.what()));
        return 1;
    }
    const int status = app.exec();
    program.reset();
    return status;
}
