// The consulted party's statement ("Extrato do Consultado"): every record of the six registries
// held for a CPF or CNPJ, discontinued ones included and marked, and every consultation of that
// document in a period, read through table objects of its own so that nothing the consultation
// or the registry screens left on the data module's table objects changes. Reading it writes
// nothing; the printed statement is logged with its authenticity code like every document.
#pragma once

#include "consultation/ConsultaBase.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace caldrin::reports {
class ReportDocument;
struct DeskHeader;
} // namespace caldrin::reports

namespace caldrin::consultation {

struct StatementSection
{
    QString title;
    QStringList headings;
    QList<QStringList> rows;
};

struct Statement
{
    bool registered = false;
    QString name; // Razao_Social of the party
    DocKind kind = DocKind::CPF;
    QString number;                           // with its punctuation
    QDate from, to;                           // the consultations' period, both days included
    std::vector<StatementSection> registries; // the six, in the consultation screen's order
    StatementSection consultations;           // Data, Hora, Cliente
};

/// The title of the column that marks a record's state, and its two values.
inline constexpr const char *situationTitle = "Situação";
inline constexpr const char *discontinuedText = "DESCONTINUADO";
inline constexpr const char *activeText = "ATIVO";

/// Reads the statement of one document. Not registered in Tbl_Clientes: `registered` false and
/// nothing else read.
Statement readStatement(TModuloDados &dm, DocKind kind, const QString &number, const QDate &from,
                        const QDate &to);

std::unique_ptr<reports::ReportDocument> statementDocument(const Statement &s,
                                                           const reports::DeskHeader &header,
                                                           const QString &operatorLogin,
                                                           const QDateTime &made);

/// Builds, logs and hands over the printed statement; returns the saved file (empty: not saved).
QString printStatement(TModuloDados &dm, const Statement &s);

} // namespace caldrin::consultation
