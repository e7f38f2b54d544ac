// Registers this folder's screens with the shell's catalogue.
#pragma once

namespace caldrin {
void registerConsultationScreens();
}
