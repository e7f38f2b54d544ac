// Program start-up.
#include "shell/Startup.h"

#include "platform/Platform.h"
#include "shell/UntAbout.h"
#include "shell/UntCALDRIN.h"
#include "shell/UntPrincipal.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>

namespace caldrin::shell {

void deleteAllWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
}

Program::~Program()
{
    // Screens hold links to the table objects: they go before the data module.
    deleteAllWindows();
    if (ModuloDados() == dataModule.get())
        setModuloDados(nullptr);
    dataModule.reset();
}

std::unique_ptr<Program> startProgram(const std::string &databaseFile,
                                      const std::function<void()> &registerScreens)
{
    return startProgram([&] { return Database::openSqlite(databaseFile); }, registerScreens);
}

std::unique_ptr<Program> startProgram(const std::function<std::unique_ptr<Database>()> &connect,
                                      const std::function<void()> &registerScreens)
{
    auto program = std::make_unique<Program>();
    // Created hidden, splash first; shown only once all is in place, so that a failure shows
    // no window of the program.
    auto *splash = new TFrmInicial;
    program->dataModule = std::make_unique<TModuloDados>(connect());
    setModuloDados(program->dataModule.get());
    if (registerScreens)
        registerScreens();
    new TFrmPrincipal;
    new TFrmAbout;
    splash->show();
    return program;
}

void reportStartupFailure(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    platform::services().dialogs->message(platform::applicationTitle(), text, platform::Icon::Error,
                                          platform::Ok);
}

} // namespace caldrin::shell
