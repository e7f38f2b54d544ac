/*
 * Gives a report its authenticity code and turns column values into printed text. authenticate()
 * logs the document's digest with its facts, gets the code back, and puts it in the footer with
 * the sentence that tells readers how to check it.
 */
#include "reports/Authenticate.h"
#include "storage/Connect.h"

#include "data/Database.h"
#include "platform/Formats.h"
#include "reports/ReportDocument.h"
#include "storage/ServerSettings.h"

namespace caldrin::reports {

QString howToCheckSentence(const QString &tradeName)
{
    // "ao balcão", contracted as written Portuguese has it.
    const QString desk = tradeName.trimmed().isEmpty() ? QStringLiteral("ao balcão emissor")
                                                       : QStringLiteral("ao balcão ") + tradeName;
    // arg() fills only this first sentence; the online one is appended afterwards, so a percent
    // sign in the address is left alone.
    return QStringLiteral("Para conferir se este documento é autêntico e não foi alterado, "
                          "informe este código %1, que o confere em Consultas, Verificar "
                          "Autenticidade, e responde com os dados registrados.")
               .arg(desk) +
           onlineCheckSentence(QString::fromStdString(publicCheckAddress(homeFolder())));
}

QString onlineCheckSentence(const QString &checkAddress)
{
    return checkAddress.isEmpty() ? QString() : QStringLiteral(" Confira em %1").arg(checkAddress);
}

QString authenticate(ReportDocument &doc, Database &db, ReportFacts facts)
{
    // The order matters: the digest must be in the facts before they are logged, and the footer
    // needs the code that logging returns.
    facts.digest = doc.contentDigest().toStdString();
    const LoggedReport logged = logReport(db, facts);
    const QString code = QString::fromStdString(logged.code);
    doc.setFooter(code, howToCheckSentence(doc.header().tradeName));
    return code;
}

QString cellText(const Value &v)
{
    if (v.isDateTime()) {
        const DateTime d = v.asDateTime();
        if (d.isTimeOnly())
            return QString::fromStdString(d.toTimeOfDay());
        // Without a time of day the date stands alone, with no zero time after it.
        return QString::fromStdString(d.hasTime() ? d.toFullDate() + ' ' + d.toTimeOfDay()
                                                  : d.toFullDate());
    }
    // The amount is passed on in ten-thousandths: 12345600 prints as R$ 1.234,56.
    if (v.isCurrency())
        return platform::formatMoney(v.asCurrency().tenThousandths);
    if (v.isBoolean())
        return v.asBoolean() ? QStringLiteral("Sim") : QStringLiteral("Não");
    return QString::fromStdString(v.asText());
}

} // namespace caldrin::reports
