// The logged operator's identity (status-bar panels 1, 3 and 5 of the main window). The main
// window sets it at login and shows it; other screens read it from here.
#pragma once

#include <QString>

namespace caldrin::shell {

struct Identity
{
    QString login;      // panel 1
    QString department; // panel 3
    QString access;     // panel 5
};

const Identity &identity();
void setIdentity(const Identity &id);

/// True for an operator of level "AVANÇADO"; anyone else is told "Você não tem permissão para
/// acessar este formulário!!!" and gets false (the gate of the accounts, the legal settings and
/// the audit trail).
bool advancedAccess();

} // namespace caldrin::shell
