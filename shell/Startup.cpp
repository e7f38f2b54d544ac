// Program start-up.
#include "shell/Startup.h"
#include "data/Database.h"
#include "storage/Connect.h"

#include "platform/ErrorLog.h"
#include "platform/Platform.h"
#include "shell/UntAbout.h"
#include "shell/UntCALDRIN.h"
#include "shell/UntPrincipal.h"
#include "storage/DeskHome.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <stdexcept>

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
    return startProgram([&] { return openSqlite(databaseFile); }, registerScreens, databaseFile);
}

std::unique_ptr<Program> startProgram(const std::function<std::unique_ptr<Database>()> &connect,
                                      const std::function<void()> &registerScreens,
                                      const std::string &lockedDatabaseFile)
{
    auto program = std::make_unique<Program>();
    // Shared: every workstation holds it at once. Only a restore holds it alone. A file system
    // that cannot lock at all costs only the restore's safeguard, not the desk's work.
    switch (lockedDatabaseFile.empty()
                ? HomeLock::Result::Taken
                : program->homeLock.tryLock(lockedDatabaseFile, HomeLock::Mode::Shared)) {
    case HomeLock::Result::Taken:
        break;
    case HomeLock::Result::Busy:
        throw std::runtime_error("O banco de dados está sendo restaurado ou atualizado pelo "
                                 "caldrin-admin (restore, upgrade ou copy). Abra o programa de "
                                 "novo quando o comando terminar.");
    case HomeLock::Result::Failed:
        std::fprintf(stderr, "CALDRIN: sem a trava da pasta: %s\n",
                     program->homeLock.error().c_str());
        break;
    }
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

std::unique_ptr<Program> startDesk(const std::function<void()> &registerScreens)
{
    try {
        const HomeDiagnosis problem = diagnoseHome();
        if (problem.state != HomeState::Ready) {
            // Nothing to log into: the home is missing or not this account's to write.
            reportStartupFailure(QString::fromStdString(problem.message));
            return nullptr;
        }
        const std::string home = homeFolder();
        return startProgram([&] { return openHome(home); }, registerScreens, databasePath(home));
    } catch (const std::exception &e) {
        platform::logFailure(e);
        reportStartupFailure(QString::fromUtf8(e.what()));
        return nullptr;
    }
}

void reportStartupFailure(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    platform::services().dialogs->message(platform::applicationTitle(), text, platform::Icon::Error,
                                          platform::Ok);
}

} // namespace caldrin::shell
