#include "admin/RegisterAdminScreens.h"

#include "shell/Screens.h"

namespace caldrin {

void registerAdminScreens()
{
}

} // namespace caldrin
