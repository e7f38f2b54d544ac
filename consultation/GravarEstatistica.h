// The statistics records of the consultation screen: one consultation record in
// tbl_Estatisticas02 and one client record in tbl_Estatisticas03 for each registered document
// consulted, and one closing record in tbl_Estatisticas for each closing of the screen. Neither
// operation shows or asks anything; data-layer errors go up to the handler that called it.
#pragma once

#include "data/Value.h"

#include <QDateTime>
#include <QString>

#include <string>

namespace caldrin {
class TModuloDados;
}

namespace caldrin::consultation {

/// The time of day of `t` to the whole second, with the zero date part.
DateTime wholeSecond(const QDateTime &t);
/// The current time of day to the whole second (the platform clock).
DateTime currentTimeWholeSecond();
/// H_Fim minus H_In as a time of day; a consultation that spans midnight adds one day, so the
/// length is never negative.
DateTime duracao(const DateTime &hIn, const DateTime &hFim);

/// The consultation record as written to tbl_Estatisticas02: its ID, Data and Hora.
struct RecordedConsultation
{
    std::int64_t id = 0;
    DateTime data, hora;
};

/// What a consultation's two statistics records say, apart from the operator and the clock.
struct ConsultationLog
{
    std::string codigo;     // the client code as typed (Codigo)
    std::string empresa;    // the client's name (Empresa)
    std::string consultado; // the consulted party's name (Consultado)
    std::string doc;        // "CPF" or "CGC"
    std::string numero;     // the number with its mask punctuation
    DateTime horaIni;       // the consultation's start, to the whole second
};

/// Writes the consultation record and then the client record through `dm`'s table objects,
/// stamped with `login` and `now`; returns the end time (H_Fim, the platform clock's second).
/// The one writer of the consultation log: the screen and caldrin-server both log through it.
DateTime recordConsultation(TModuloDados &dm, const std::string &login, const QDateTime &now,
                            const ConsultationLog &log, RecordedConsultation *recorded = nullptr);

/// Writes the consultation record and then the client record, stamped with the logged
/// operator's login and the platform clock; returns the end time (H_Fim). `recorded`, when
/// given, receives the consultation record's ID, date and time.
DateTime GravarEstatisticaConsulta(const QString &codigo, const QString &empresa,
                                   const QString &consultado, const QString &doc,
                                   const QString &numero, const DateTime &horaIni,
                                   RecordedConsultation *recorded = nullptr);
/// Writes the closing record with the count of consultations.
void GravarEstatisticaFechamento(int qtdConsultas);

} // namespace caldrin::consultation
