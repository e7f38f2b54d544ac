#include "platform/Application.h"

#include "platform/Platform.h"

#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <exception>

namespace caldrin::platform {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // The lower-case name keeps the per-user data folder at <data home>/caldrin. The title is
    // not set as the display name: Qt would append it to every window caption.
    setApplicationName(QStringLiteral("caldrin"));
    installQtTranslation();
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
    if (!std::getenv("QT_MEDIA_BACKEND"))
        setenv("QT_MEDIA_BACKEND", "ffmpeg", 1);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showException(QString::fromUtf8(e.what()));
    } catch (...) {
        showException(QStringLiteral("Erro desconhecido"));
    }
    // The handler was cut short: the event counts as not handled.
    return false;
}

void Application::showException(const QString &text)
{
    // The box runs its own event loop; nothing may escape from here into Qt.
    try {
        errorBox(text);
    } catch (const std::exception &e) {
        qCritical() << "error while reporting" << text << ":" << e.what();
    } catch (...) {
        qCritical() << "error while reporting" << text;
    }
}

} // namespace caldrin::platform
