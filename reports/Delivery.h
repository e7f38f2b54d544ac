// Handing a finished document to the operator: saved under <home>/Relatorios/, then opened with
// the platform's file opener or printed through the print dialog, as the operator chooses. Every
// failure is told in a message box and loses nothing that was already done.
#pragma once

#include "rules/Authenticity.h"
#include "storage/DeskHome.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace caldrin {
class Database;
}

namespace caldrin::reports {

class ReportDocument;
struct DeskHeader;

/// A document without the desk's header (its settings not yet stored: no trade name) would
/// say nothing of who issued it: the operator is told to fill the settings, and true comes back.
bool refuseWithoutDeskHeader(const DeskHeader &header);

/// <home>/<place>/<baseName>.pdf, the place one of the home's report folders (Relatorios/ and
/// those under it); "_2", "_3", ... before ".pdf" when the name is taken.
QString reportPath(const QString &baseName, std::string_view place = homePlace::reports);

/// Saves the document's PDF and offers it: "Abrir" opens it (a refusal of the shell is told),
/// "Imprimir…" shows the print dialog, "Fechar" leaves it saved. Returns the saved file, or
/// empty when it could not be saved (the message names the folder or the file). The file is
/// reportPath(baseName, place).
QString deliver(const ReportDocument &doc, const QString &baseName,
                std::string_view place = homePlace::reports);

/// Runs `work` in one transaction of `db`; `work` logs documents' codes (authenticate) and
/// saves their files, adding each saved file to `saved`. The codes are committed only with
/// the files they stand for: when `work` throws, the log is rolled back and the files it saved
/// are removed; when the commit fails, the files are removed too. The error goes on.
void logWithFiles(Database &db, const std::function<void(QStringList &saved)> &work);

/// authenticate() and deliver() as one step under logWithFiles: a document that cannot be
/// saved leaves no code behind (its message is shown, empty is returned); the saved one is
/// then offered as deliver() offers it.
QString deliverAuthenticated(ReportDocument &doc, Database &db, const ReportFacts &facts,
                             const QString &baseName);

} // namespace caldrin::reports
