#include "restrictions/RegisterRestrictionScreens.h"

#include "restrictions/RestrictionLocator.h"
#include "restrictions/UntComunicadosPendentes.h"
#include "shell/Screens.h"

namespace caldrin {

void registerRestrictionScreens()
{
    using namespace restrictions;
    // The main window's Cadastros actions; "CadTeleBloq" is also the consultation screen's F3.
    for (const RegistryEntry &e : registries()) {
        const Registry r = e.id;
        shell::registerScreen(e.action, [r]() -> shell::Screen * { return createLocator(r); });
    }
    shell::registerScreen("ComunicadosPendentes", [] { return new TFrmComunicadosPendentes; });
}

} // namespace caldrin
