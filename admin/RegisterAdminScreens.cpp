/*
 * Binds four screen names to factories in the shell's catalogue; each factory returns a new screen
 * without a parent, so registering builds no screen by itself.
 */
#include "admin/RegisterAdminScreens.h"

#include "admin/UntAuditoria.h"
#include "admin/UntParLegais.h"
#include "admin/UntSis.h"
#include "admin/UntCadUsu.h"
#include "shell/Screens.h"

namespace caldrin {

void registerAdminScreens()
{
    shell::registerScreen("ConfSis", [] { return new TFrmSis; });
    shell::registerScreen("CadUsu", [] { return new admin::TFrmUsuario; });
    shell::registerScreen("ParLegais", [] { return new admin::TFrmParLegais; });
    shell::registerScreen("Auditoria", [] { return new admin::TFrmAuditoria; });
}

} // namespace caldrin
