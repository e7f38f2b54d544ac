#include "consultation/GravarEstatistica.h"

#include "consultation/ConsultaBase.h"
#include "data/UntModuloDados.h"
#include "platform/Platform.h"
#include "shell/Identity.h"

namespace caldrin::consultation {

namespace {

DateTime dateOf(const QDateTime &t)
{
    const QDate d = t.date();
    return DateTime{d.year(), d.month(), d.day()};
}

// Time of day with its fractions, on the zero date.
DateTime timeOf(const QDateTime &t)
{
    const QTime tm = t.time();
    DateTime r;
    r.hour = tm.hour();
    r.minute = tm.minute();
    r.second = tm.second();
    r.msec = tm.msec();
    return r;
}

std::string login()
{
    return shell::identity().login.toStdString();
}

} // namespace

DateTime wholeSecond(const QDateTime &t)
{
    DateTime r = timeOf(t);
    r.msec = 0;
    return r;
}

DateTime currentTimeWholeSecond()
{
    return wholeSecond(platform::now());
}

DateTime duracao(const DateTime &hIn, const DateTime &hFim)
{
    constexpr int day = 24 * 3600;
    auto seconds = [](const DateTime &t) { return (t.hour * 60 + t.minute) * 60 + t.second; };
    int length = seconds(hFim) - seconds(hIn);
    if (length < 0)
        length += day;
    DateTime r;
    r.hour = length / 3600;
    r.minute = length / 60 % 60;
    r.second = length % 60;
    return r;
}

DateTime recordConsultation(TModuloDados &dm, const std::string &login, const QDateTime &now,
                            const ConsultationLog &log, RecordedConsultation *recorded)
{
    Table &t02 = dm.TbEstatistica02;
    t02.open();
    t02.append();
    t02.setValue("Data", Value::dateTime(dateOf(now)));
    t02.setValue("Hora", Value::dateTime(timeOf(now)));
    t02.setText("Usuario", login);
    t02.setText("Empresa", log.empresa);
    t02.setText("Consultado", log.consultado);
    t02.setText("Doc", log.doc);
    t02.setText("Numero", log.numero);
    t02.post();
    if (recorded)
        *recorded = {t02.value("ID").asInteger(), t02.value("Data").asDateTime(),
                     t02.value("Hora").asDateTime()};
    t02.close();

    Table &t03 = dm.TbEstatistica03;
    t03.open();
    t03.append();
    t03.setValue("Data", Value::dateTime(dateOf(now)));
    t03.setText("Codigo", log.codigo);
    t03.setText("Empresa", log.empresa);
    t03.setText("Usuario", login);
    t03.setValue("H_In", Value::dateTime(log.horaIni));
    const DateTime horaFim = currentTimeWholeSecond();
    t03.setValue("H_Fim", Value::dateTime(horaFim));
    t03.setValue("Duracao", Value::dateTime(duracao(t03.value("H_In").asDateTime(),
                                                    t03.value("H_Fim").asDateTime())));
    t03.post();
    t03.close();
    return horaFim;
}

DateTime GravarEstatisticaConsulta(const QString &codigo, const QString &empresa,
                                   const QString &consultado, const QString &doc,
                                   const QString &numero, const DateTime &horaIni,
                                   RecordedConsultation *recorded)
{
    const ConsultationLog log{codigo.toStdString(), empresa.toStdString(), consultado.toStdString(),
                              doc.toStdString(),    numero.toStdString(),  horaIni};
    return recordConsultation(*ModuloDados(), login(), platform::now(), log, recorded);
}

void GravarEstatisticaFechamento(int qtdConsultas)
{
    recordClosing(*ModuloDados(), login(), dateOf(platform::now()), qtdConsultas);
}

} // namespace caldrin::consultation
