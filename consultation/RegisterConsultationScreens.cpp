/*
 * Ties three screen names to small factory functions in the shell's catalogue. Each factory
 * creates a new screen whenever it is called, so registering builds no widget; the names must
 * match those used to open the screens.
 */
#include "consultation/RegisterConsultationScreens.h"

#include "consultation/UntConsBaseDados.h"
#include "consultation/UntExtratoConsultado.h"
#include "consultation/UntVerificarAutenticidade.h"
#include "shell/Screens.h"

namespace caldrin {

void registerConsultationScreens()
{
    shell::registerScreen("ConsBaseDados",
                          []() -> shell::Screen * { return new consultation::TFrmConsBaseDados; });
    shell::registerScreen("ExtratoConsultado", []() -> shell::Screen * {
        return new consultation::TFrmExtratoConsultado;
    });
    shell::registerScreen("VerificarAutenticidade", []() -> shell::Screen * {
        return new consultation::TFrmVerificarAutenticidade;
    });
}

} // namespace caldrin
