// The statistics records of the consultation screen: one consultation record in
// tbl_Estatisticas02 and one client record in tbl_Estatisticas03 for each registered document
// consulted (both or neither, see recordConsultation), and one closing record in
// tbl_Estatisticas for each closing of the screen. Neither operation shows or asks anything;
// data-layer errors go up to the handler that called it.
#pragma once

#include "consultation/ConsultaBase.h"
#include "data/Value.h"

#include <QDateTime>
#include <QString>

namespace caldrin::consultation {

/// The time of day of `t` to the whole second, with the zero date part.
DateTime wholeSecond(const QDateTime &t);
/// The current time of day to the whole second (the platform clock).
DateTime currentTimeWholeSecond();

/// The consultation record as written to tbl_Estatisticas02: its ID, Data and Hora.
struct RecordedConsultation
{
    std::int64_t id = 0;
    DateTime data, hora;
};

/// Writes the consultation record and the client record in one transaction
/// (recordConsultation), stamped with the logged operator's login and the platform clock;
/// returns the end time (H_Fim). `codigo` and `empresa` are the identified client's code and
/// name, `consultado` the registered party's name. `recorded`, when given, receives the
/// consultation record's ID, date and time.
DateTime GravarEstatisticaConsulta(const QString &codigo, const QString &empresa,
                                   const QString &consultado, const QString &doc,
                                   const QString &numero, const DateTime &horaIni,
                                   RecordedConsultation *recorded = nullptr);
/// Writes the closing record with the count of consultations.
void GravarEstatisticaFechamento(int qtdConsultas);

} // namespace caldrin::consultation
