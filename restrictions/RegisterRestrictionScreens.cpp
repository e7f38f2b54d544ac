/*
 * Links action names to factories that build the matching screen, so registering creates no screen
 * by itself.
 */
#include "restrictions/RegisterRestrictionScreens.h"

#include "restrictions/RestrictionLocator.h"
#include "restrictions/UntComunicadosPendentes.h"
#include "shell/Screens.h"

namespace caldrin {

void registerRestrictionScreens()
{
    using namespace restrictions;
    // The main window's Cadastros actions; "CadTeleBloq" is also the consultation screen's F3.
    const struct
    {
        const char *action;
        Registry registry;
    } actions[] = {
        {"CadCheqIrregular", Registry::ChequesIrregulares},
        {"CadCSF", Registry::CSF},
        {"CadFalCon", Registry::FalCon},
        {"CadProtesto", Registry::Protesto},
        {"CadRestCom", Registry::RestCom},
        {"CadTeleBloq", Registry::TeleBloqueio},
    };
    for (const auto &a : actions) {
        // The factory captures this copy by value, because the array and the loop variable are
        // gone once the function returns, while the factory can be called later.
        const Registry r = a.registry;
        shell::registerScreen(a.action, [r]() -> shell::Screen * { return createLocator(r); });
    }
    shell::registerScreen("ComunicadosPendentes", [] { return new TFrmComunicadosPendentes; });
}

} // namespace caldrin
