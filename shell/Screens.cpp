// The screen catalogue, log-off and the program's way out.
#include "shell/Screens.h"
#include "storage/Connect.h"

#include "shell/Identity.h"

#include "data/Database.h"
#include "platform/Platform.h"
#include "shell/Screen.h"
#include "shell/UntLogin.h"
#include "shell/UntPrincipal.h"
#include "storage/DeskHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace caldrin::shell {

namespace {

// Built on first use, so a registration that runs during static initialisation still finds a
// constructed table.
QHash<QString, ScreenFactory> &catalogue()
{
    static QHash<QString, ScreenFactory> c;
    return c;
}

std::function<void()> &endFunction()
{
    static std::function<void()> f;
    return f;
}

} // namespace

void registerScreen(const QString &action, ScreenFactory factory)
{
    catalogue().insert(action, std::move(factory));
}

// An action registered with an empty function counts as absent, because *it tests whether there is
// something to call; calling an empty std::function would throw.
bool hasScreen(const QString &action)
{
    const auto it = catalogue().constFind(action);
    return it != catalogue().constEnd() && *it;
}

Screen *createScreen(const QString &action)
{
    if (!hasScreen(action))
        return nullptr;
    // Copied: a factory may register screens itself.
    const ScreenFactory factory = catalogue().value(action);
    return factory();
}

// The null test covers both an unknown action and a factory that returned nothing. A Screen
// deletes itself on close by default, so a caller should not keep the plain pointer beyond that.
Screen *openScreen(const QString &action)
{
    Screen *s = createScreen(action);
    if (s)
        s->showModal();
    return s;
}

void openAuditFor(const QString &table, qint64 record)
{
    if (!advancedAccess())
        return;
    Screen *s = createScreen(QStringLiteral("Auditoria"));
    if (!s)
        return;
    // Read by the screen when it shows, so that no screen of another subsystem includes it.
    s->setProperty("auditTable", table);
    s->setProperty("auditRecord", record);
    s->showModal();
}

// The main window is hidden rather than closed, since closing it asks the exit question.
void logoff()
{
    if (FrmPrincipal)
        FrmPrincipal->hide();
    showFreshLogin();
}

void endProgram()
{
    // The first parentheses fetch the stored function, the second pair calls it.
    if (endFunction())
        endFunction()();
    else
        // exit(), not quit(): quit() would first try to close every window, and the main
        // window's close asks the exit question again.
        QCoreApplication::exit(0);
}

void setEndProgram(std::function<void()> f)
{
    endFunction() = std::move(f);
}

QString installedMediaFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/caldrin/media"));
}

QString mediaFile(const QString &name, const QString &installed)
{
    const QString own =
        QString::fromStdString(homeFile(std::string(homePlace::media) + "/" + name.toStdString()));
    if (QFileInfo::exists(own))
        return own;
    const QString packaged = QDir(installed).filePath(name);
    return QFileInfo::exists(packaged) ? packaged : own;
}

} // namespace caldrin::shell
