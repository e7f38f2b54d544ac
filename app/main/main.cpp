// The program's entry point: the splash first, then the data module and the windows that
// stay for the run, then the event loop. Anything that stops start-up is reported and no
// window of the program is shown.
#include "app/AllScreens.h"
#include "data/Database.h"
#include "data/UntModuloDados.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "shell/UntAbout.h"
#include "shell/UntCALDRIN.h"
#include "shell/UntPrincipal.h"

#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

void deleteAllWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
}

} // namespace

int main(int argc, char **argv)
{
    using namespace caldrin;
    platform::Application::prepareEnvironment();
    platform::Application app(argc, argv);
    // Only the three ways out end the program, never the last window closing.
    app.setQuitOnLastWindowClosed(false);

    std::unique_ptr<TModuloDados> dm;
    int status = 0;
    try {
        // Created hidden, in the order of the original; shown only when all is in place.
        auto *splash = new shell::TFrmInicial;
        dm = std::make_unique<TModuloDados>(databasePath(homeFolder()));
        setModuloDados(dm.get());
        registerAllScreens();
        new shell::TFrmPrincipal;
        new shell::TFrmAbout;
        splash->show();
    } catch (const std::exception &e) {
        deleteAllWindows();
        setModuloDados(nullptr);
        dm.reset();
        const QString text = QString::fromUtf8(e.what());
        std::fprintf(stderr, "%s\n", e.what());
        platform::services().dialogs->message(platform::applicationTitle(), text,
                                              platform::Icon::Error, platform::Ok);
        return 1;
    }

    status = app.exec();
    // Screens hold links to the table objects: they go before the data module.
    deleteAllWindows();
    setModuloDados(nullptr);
    dm.reset();
    return status;
}
