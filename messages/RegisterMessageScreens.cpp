#include "messages/RegisterMessageScreens.h"

#include "messages/UntEnviarMSG.h"
#include "messages/UntMenuMSG.h"
#include "shell/Screens.h"

namespace caldrin {

void registerMessageScreens()
{
    using namespace messages;
    shell::registerScreen("MenuMSG", [] { return new TFrmMenuMSG; });
    // The main window's Enviar: the message record is pre-filled before the screen shows.
    shell::registerScreen("Enviar", [] { return newMessageScreen(); });
}

} // namespace caldrin
