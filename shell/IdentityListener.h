// The main window's hook on the identity: told each time a login writes it.
#pragma once

#include "shell/Identity.h"

#include <functional>

namespace caldrin::shell {

void setIdentityListener(std::function<void(const Identity &)> listener);

} // namespace caldrin::shell
