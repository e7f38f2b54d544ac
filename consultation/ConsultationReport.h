// The printed answer of one consultation: the desk's header, the client, the consulted party,
// the consultation's date and time as recorded in the statistics, the operator, and each of the
// six registries with the rows and columns its result grid shows (or "Nada consta"), logged with
// its authenticity code. No widgets here.
#pragma once

#include "consultation/ConsultaBase.h"
#include "data/Value.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace caldrin::reports {
class ReportDocument;
}

namespace caldrin::consultation {

/// What the screen knows of the consultation it shows.
struct ShownConsultation
{
    QString clientCode, clientName, partyName;
    DocKind kind = DocKind::CPF;
    QString number;             // with its mask punctuation
    std::int64_t statistic = 0; // ID of its tbl_Estatisticas02 record
    DateTime date, time;        // Data and Hora of that record
};

/// The report over the six registries' table objects as they stand (their visible rows).
std::unique_ptr<reports::ReportDocument> consultationReport(TModuloDados &dm,
                                                            const ShownConsultation &c,
                                                            const QString &operatorLogin,
                                                            const QDateTime &made);

/// The report built and logged in Tbl_Relatorios (as made by `operatorLogin` at `made`), its
/// authenticity code in the footer: what Ctrl+P saves, and what caldrin-server hands out.
std::unique_ptr<reports::ReportDocument>
authenticatedConsultationReport(TModuloDados &dm, const ShownConsultation &c,
                                const QString &operatorLogin, const QDateTime &made);

/// Builds, logs (Tbl_Relatorios) and hands over the report: saved under Relatorios/ and offered
/// to open or print. Returns the saved file (empty when it could not be saved).
QString printConsultation(TModuloDados &dm, const ShownConsultation &c);

/// "Consulta_20261220_140305_12345678909": what it is, when, and the document's digits.
QString reportBaseName(const QString &kind, const QDateTime &made, const QString &number);

} // namespace caldrin::consultation
