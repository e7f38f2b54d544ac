#include "restrictions/RegisterRestrictionScreens.h"

#include "shell/Screens.h"

namespace caldrin {

void registerRestrictionScreens()
{
}

} // namespace caldrin
