// F1: the operator's manual, one page per screen, opened at the page of the screen in front. A
// help document that the desk put in its home folder (Ajuda.ppsm) is opened instead, as it
// always was.
#pragma once

#include <QString>

namespace caldrin::shell {

/// Where the manual's pages are: the installed copy (<program's folder>/../share/doc/caldrin/
/// manual), else the one the build made beside the program (manual/ there or one folder up);
/// empty when there is none.
QString manualFolder();
/// Opens the desk's Ajuda.ppsm when the home has one; else the manual's page of the screen
/// named `screen` (its object name, "FrmCadBancos"), or the manual's index when it has no page
/// of its own. Refusals and a missing manual are told in Portuguese.
void openHelp(const QString &screen);

} // namespace caldrin::shell
