#include "messages/RegisterMessageScreens.h"

#include "shell/Screens.h"

namespace caldrin {

void registerMessageScreens()
{
}

} // namespace caldrin
