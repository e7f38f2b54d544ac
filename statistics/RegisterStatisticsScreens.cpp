/*
 * Makes the access statistics screen available to the shell under the name "Estatisticas".
 */
#include "statistics/RegisterStatisticsScreens.h"

#include "shell/Screens.h"
#include "statistics/UntEstatisticas.h"

namespace caldrin {

void registerStatisticsScreens()
{
    shell::registerScreen("Estatisticas", [] { return new statistics::TFrmEstatisticas; });
}

} // namespace caldrin
