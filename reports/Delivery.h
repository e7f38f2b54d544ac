// Handing a finished document to the operator: saved under <home>/Relatorios/, then opened with
// the platform's file opener or printed through the print dialog, as the operator chooses. Every
// failure is told in a message box and loses nothing that was already done.
#pragma once

#include <QString>

namespace caldrin::reports {

class ReportDocument;
struct DeskHeader;

/// A document without the desk's header (its settings not yet stored: no trade name) would
/// say nothing of who issued it: the operator is told to fill the settings, and true comes back.
bool refuseWithoutDeskHeader(const DeskHeader &header);

/// <home>/Relatorios/<baseName>.pdf; "_2", "_3", ... before ".pdf" when the name is taken.
QString reportPath(const QString &baseName);

/// Saves the document's PDF and offers it: "Abrir" opens it (a refusal of the shell is told),
/// "Imprimir…" shows the print dialog, "Fechar" leaves it saved. Returns the saved file, or
/// empty when it could not be saved (the message names the folder or the file).
QString deliver(const ReportDocument &doc, const QString &baseName);

} // namespace caldrin::reports
