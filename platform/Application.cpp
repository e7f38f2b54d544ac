#include "platform/Application.h"

#include "platform/Guard.h"

#include <QDebug>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace caldrin::platform {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // The lower-case name keeps the per-user data folder at <data home>/caldrin. The title is
    // not set as the display name: Qt would append it to every window caption.
    setApplicationName(QStringLiteral("caldrin"));
    setApplicationVersion(QStringLiteral(CALDRIN_VERSION));
    // The installed desktop entry and icon (caldrin.desktop, hicolor "caldrin") name the
    // windows in the desktop's task bar; a build tree without them keeps Qt's default.
    setDesktopFileName(QStringLiteral("caldrin"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("caldrin")));
    installQtTranslation();
    // Qt's own dates and names of file types (the file dialog's columns) in the Brazilian
    // forms, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

bool Application::installQtTranslation()
{
    // Qt's own texts (standard buttons, the edits' context menu, the file dialog) in the
    // operator's language, whatever the machine's locale.
    auto *translator = new QTranslator(this);
    if (!translator->load(QStringLiteral("qtbase_pt_BR"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning() << "qtbase_pt_BR.qm not found: Qt's own texts stay in English";
        delete translator;
        return false;
    }
    return installTranslator(translator);
}

void Application::prepareEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportFailure(std::current_exception());
    }
    // The handler was cut short: the event counts as not handled.
    return false;
}

} // namespace caldrin::platform
