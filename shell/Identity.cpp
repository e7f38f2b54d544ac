// The logged operator's identity, kept here so that screens read it without reaching into the
// main window; the main window listens to show it in its status bar.
#include "shell/Identity.h"

#include "shell/IdentityListener.h"

#include "data/Database.h"
#include "platform/ErrorLog.h"
#include "platform/Formats.h"
#include "platform/Platform.h"

#include <QDateTime>

namespace caldrin::shell {

namespace {
Identity g_identity;
std::function<void(const Identity &)> g_listener;
} // namespace

const Identity &identity()
{
    return g_identity;
}

void setIdentity(const Identity &id)
{
    g_identity = id;
    // What the data layer writes with each stored record: this operator, this workstation, the
    // platform's clock to the second.
    setWriter({id.login.toStdString(), {}, [] { return platform::toDateTime(platform::now()); }});
    platform::setLogOperator(id.login);
    if (g_listener)
        g_listener(g_identity);
}

bool advancedAccess()
{
    if (g_identity.access == QStringLiteral("AVANÇADO"))
        return true;
    platform::msg("Você não tem permissão para acessar este formulário!!!",
                  platform::Icon::Information);
    return false;
}

void setIdentityListener(std::function<void(const Identity &)> listener)
{
    g_listener = std::move(listener);
}

} // namespace caldrin::shell
