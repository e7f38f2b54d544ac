#include "admin/RegisterAdminScreens.h"

#include "admin/UntSis.h"
#include "shell/Screens.h"

namespace caldrin {

void registerAdminScreens()
{
    shell::registerScreen("ConfSis", [] { return new TFrmSis; });
}

} // namespace caldrin
