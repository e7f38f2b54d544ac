/*
 * Stamps the consultation and closing records with the operator's login and the platform clock,
 * then passes them to recordConsultation and recordClosing, which do the writing on the shared
 * data module.
 */
#include "consultation/GravarEstatistica.h"

#include "data/UntModuloDados.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "shell/Identity.h"

namespace caldrin::consultation {

namespace {

std::string login()
{
    return shell::identity().login.toStdString();
}

} // namespace

DateTime wholeSecond(const QDateTime &t)
{
    DateTime r = platform::toDateTime(t.time());
    // Cuts the fraction off instead of rounding: 14:03:05.870 becomes 14:03:05.
    r.msec = 0;
    return r;
}

DateTime currentTimeWholeSecond()
{
    return wholeSecond(platform::now());
}

DateTime GravarEstatisticaConsulta(const QString &codigo, const QString &empresa,
                                   const QString &consultado, const QString &doc,
                                   const QString &numero, const DateTime &horaIni,
                                   RecordedConsultation *recorded)
{
    // Day and time come from one reading, so a record written around midnight cannot pair one day
    // with the other day's time.
    const QDateTime now = platform::now();
    ConsultationLog log;
    log.codigo = codigo.toStdString();
    log.empresa = empresa.toStdString();
    log.consultado = consultado.toStdString();
    log.doc = doc.toStdString();
    log.numero = numero.toStdString();
    log.login = login();
    log.data = platform::toDateTime(now.date());
    log.hora = platform::toDateTime(now.time());
    log.horaIni = horaIni;
    log.horaFim = currentTimeWholeSecond();
    const std::int64_t id = recordConsultation(*ModuloDados(), log);
    // Reached only once both rows are stored; when recordConsultation throws, `recorded` stays
    // untouched.
    if (recorded)
        *recorded = {id, log.data, log.hora};
    return log.horaFim;
}

void GravarEstatisticaFechamento(int qtdConsultas)
{
    recordClosing(*ModuloDados(), login(), platform::toDateTime(platform::now().date()),
                  qtdConsultas);
}

} // namespace caldrin::consultation
