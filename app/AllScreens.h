// Registers every subsystem's screens with the shell's catalogue.
#pragma once

namespace caldrin {
void registerAllScreens();
}
