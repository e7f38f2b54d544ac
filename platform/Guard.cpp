// Reporting a handler's failure: the log for the administrator, the error box for the operator.
#include "platform/Guard.h"

#include "platform/ErrorLog.h"
#include "platform/Platform.h"

#include <QDebug>
#include <QString>

namespace caldrin::platform {

void reportFailure(std::exception_ptr failure) noexcept
{
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        logFailure(e);
        text = QString::fromUtf8(e.what());
    } catch (...) {
        logFailure(QStringLiteral("Erro desconhecido (exceção sem mensagem)"));
        text = QStringLiteral("Erro desconhecido");
    }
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
