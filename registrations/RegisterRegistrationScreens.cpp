#include "registrations/RegisterRegistrationScreens.h"

#include "shell/Screens.h"

namespace caldrin {

void registerRegistrationScreens()
{
}

} // namespace caldrin
