#include "consultation/RegisterConsultationScreens.h"

#include "shell/Screens.h"

namespace caldrin {

void registerConsultationScreens()
{
}

} // namespace caldrin
