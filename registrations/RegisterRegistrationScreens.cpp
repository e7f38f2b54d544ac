/*
 * Hands the shell one factory for each of three screen names; a factory allocates a new screen
 * without a parent each time it is called.
 */
#include "registrations/RegisterRegistrationScreens.h"

#include "registrations/UntCadBanco.h"
#include "registrations/UntCadCliente.h"
#include "registrations/UntCadFuncionario.h"
#include "shell/Screens.h"

namespace caldrin {

void registerRegistrationScreens()
{
    using namespace registrations;
    shell::registerScreen("CadBanco", [] { return new TFrmCadBancos; });
    shell::registerScreen("CadCliente", [] { return new TFrmCadCliente; });
    shell::registerScreen("CadFuncionario", [] { return new TFrmCadFuncionario; });
}

} // namespace caldrin
