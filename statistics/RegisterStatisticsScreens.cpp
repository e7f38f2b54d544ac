#include "statistics/RegisterStatisticsScreens.h"

#include "shell/Screens.h"

namespace caldrin {

void registerStatisticsScreens()
{
}

} // namespace caldrin
