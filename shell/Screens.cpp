// The screen catalogue, log-off, the shell-open routine and the program's way out.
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

void logoff()
{
    if (FrmPrincipal)
        FrmPrincipal->hide();
    showFreshLogin();
}

QString shellErrorText(int result)
{
    switch (result) {
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral(
            "Windows 95 only: The operating system denied access to the specified file.");
    case 8:
        return QStringLiteral(
            "Windows 95 only: There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred.");
    case 27:
        return QStringLiteral("The filename association is incomplete or invalid.");
    case 28:
        return QStringLiteral(
            "The DDE transaction could not be completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not be completed because other DDE "
                              "transactions were being processed.");
    case 31:
        return QStringLiteral("There is no application associated with the given filename "
                              "extension.");
    case 32:
        return QStringLiteral("Windows 95 only: The specified dynamic-link library was not found.");
    default:
        return {};
    }
}

namespace {

/// The shell's refusal as the shell words it (nothing for a success or an unknown number).
void showShellRefusal(int result)
{
    const QString text = result > 32 ? QString() : shellErrorText(result);
    if (!text.isEmpty())
        platform::services().dialogs->message(platform::applicationTitle(), text,
                                              platform::Icon::None, platform::Ok);
}

} // namespace

int AbrirArquivo(const QString &path)
{
    const int result = platform::services().shell->openFile(path);
    showShellRefusal(result);
    return result;
}

int openMadeDocument(const QString &path)
{
    const int result = platform::services().shell->openFile(path);
    if (result == 31) {
        const bool folder = QFileInfo(path).isDir();
        platform::msg(QString::fromUtf8(folder ? "Não há neste computador um programa para abrir "
                                                 "a pasta. Ela está em:\r%1"
                                               : "Não há neste computador um programa para abrir "
                                                 "o documento. Ele está em:\r%1")
                          .arg(QDir::toNativeSeparators(path)),
                      platform::Icon::Information);
        return result;
    }
    showShellRefusal(result);
    return result;
}

void endProgram()
{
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
