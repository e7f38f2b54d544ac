#include "consultation/RegisterConsultationScreens.h"

#include "consultation/UntConsBaseDados.h"
#include "shell/Screens.h"

namespace caldrin {

void registerConsultationScreens()
{
    shell::registerScreen("ConsBaseDados",
                          []() -> shell::Screen * { return new consultation::TFrmConsBaseDados; });
}

} // namespace caldrin
