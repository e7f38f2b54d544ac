/*
 * Turns the visible rows of the registry table objects into the report of one consultation, and
 * reads the same rows a second time into a list of facts that is logged with the report.
 * consultationReport lays out the pages and consultationFacts gathers what is logged; the two
 * functions that log a report call both with the same arguments. The code here takes the tables as
 * it finds them, so lookUpDocument must already have filtered them to the consulted document, and
 * they must not change between the two readings.
 */
#include "consultation/ConsultationReport.h"

#include "consultation/ResultGrids.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "reports/Authenticate.h"
#include "reports/Delivery.h"
#include "reports/ReportDocument.h"
#include "shell/Identity.h"

namespace caldrin::consultation {

using reports::cellText;

namespace {

/// What a consultation report states: per registry how many records it lists, and each
/// record's key facts (its first date, its amount, the bank, notary, court or company that
/// reported it), so that a paper edited since (to "Nada consta", say) is caught.
std::vector<std::pair<std::string, std::string>> statedRecords(TModuloDados &dm)
{
    // The order decides which column is stated: the search below stops at the first one the grid
    // shows, so a grid with both Nome_Banco and Banco states only Nome_Banco.
    static const char *const sources[] = {"Nome_Banco", "Banco", "Cartorio", "Vara", "Empr_Negat"};
    std::vector<std::pair<std::string, std::string>> out;
    for (const RegistryEntry &g : registries()) {
        const Table &t = dm.*g.member;
        const QStringList columns = gridColumns(g);
        const int n = t.recordCount();
        // The count goes in ahead of the records and also for an empty registry: no rows give
        // "Nada consta", two rows give "2 registro(s)" followed by two entries of their own.
        out.emplace_back(g.caption,
                         n == 0 ? std::string("Nada consta") : std::to_string(n) + " registro(s)");
        for (int r = 0; r < n; ++r) {
            // The first column of a grid has to stay its date column, and a grid must never be
            // empty, since front() needs an element.
            QStringList facts{cellText(t.rowValue(r, g.grid.front().column))};
            if (columns.contains(QStringLiteral("Valor")))
                facts << cellText(t.rowValue(r, "Valor"));
            for (const char *c : sources) {
                if (columns.contains(QString::fromUtf8(c))) {
                    facts << cellText(t.rowValue(r, c)).trimmed();
                    break;
                }
            }
            // An empty QString equals a null one, so this drops every empty cell: a date, an empty
            // amount and a bank become "date · bank", with no stray separator.
            facts.removeAll(QString());
            // The ID keeps two records apart whose date, amount and source are the same.
            out.emplace_back(std::string(g.caption) + " nº " +
                                 std::to_string(t.rowValue(r, "ID").asInteger()),
                             facts.isEmpty() ? std::string("sem data, valor ou informante "
                                                           "registrados")
                                             : facts.join(QStringLiteral(" · ")).toStdString());
        }
    }
    return out;
}

} // namespace

QString reportBaseName(const QString &kind, const QDateTime &made, const QString &number)
{
    // Leaving out the punctuation also removes the slash of a CNPJ, which a file name cannot hold:
    // "12.345.678/0001-95" gives "12345678000195". Letters are kept.
    QString digits;
    for (const QChar c : number)
        if (c.isLetterOrNumber())
            digits += c;
    return kind + QLatin1Char('_') + made.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QLatin1Char('_') + digits;
}

std::unique_ptr<reports::ReportDocument> consultationReport(TModuloDados &dm,
                                                            const ShownConsultation &c,
                                                            const QString &operatorLogin,
                                                            const QDateTime &made)
{
    auto doc = std::make_unique<reports::ReportDocument>(reports::deskHeader(dm.TbSIS),
                                                         QStringLiteral("Relatório de Consulta"));
    // A client with a blank code is shown by name alone, without a leading " - ".
    doc->addField(QStringLiteral("Cliente"),
                  c.clientCode.trimmed().isEmpty()
                      ? c.clientName
                      : c.clientCode + QStringLiteral(" - ") + c.clientName);
    doc->setSubject(c.partyName + QStringLiteral(" - ") +
                    (c.kind == DocKind::CPF ? QStringLiteral("CPF ") : QStringLiteral("CNPJ ")) +
                    c.number);
    doc->addField(QStringLiteral("Consultado"), c.partyName);
    doc->addField(c.kind == DocKind::CPF ? QStringLiteral("CPF") : QStringLiteral("CNPJ"),
                  c.number);
    // These come from the stored consultation record, while "Emitido em" below uses `made`; a
    // report printed ten minutes after the consultation shows both times.
    doc->addField(QStringLiteral("Data e hora da consulta"),
                  QString::fromStdString(c.date.toFullDate() + " às " + c.time.toTimeOfDay()));
    doc->addField(QStringLiteral("Operador"), operatorLogin);
    doc->addField(QStringLiteral("Emitido em"), platform::formatFullDate(made.date()) +
                                                    QStringLiteral(" às ") +
                                                    platform::formatLongTime(made.time()));
    for (const RegistryEntry &g : registries()) {
        const Table &t = dm.*g.member;
        QList<QStringList> rows;
        for (int r = 0; r < t.recordCount(); ++r) {
            QStringList row;
            // The cells follow the order of g.grid, the same entry the titles are made from, so
            // values stay under their headings.
            for (const GridColumn &column : g.grid)
                row << cellText(t.rowValue(r, column.column));
            rows << row;
        }
        doc->addHeading(QString::fromUtf8(g.caption));
        doc->addTable(gridTitles(g), rows);
    }
    doc->addParagraph(QStringLiteral("Registros não descontinuados dos seis cadastros para o "
                                     "documento consultado, na data e hora da consulta."));
    return doc;
}

namespace {

// What Tbl_Relatorios keeps of the report of `c`.
ReportFacts consultationFacts(TModuloDados &dm, const ShownConsultation &c,
                              const QString &operatorLogin, const QDateTime &made)
{
    ReportFacts facts;
    facts.kind = kindConsultation;
    facts.statistic = c.statistic;
    facts.made = platform::toDateTime(made);
    facts.operatorLogin = operatorLogin.toStdString();
    facts.client = c.clientName.toStdString();
    facts.party = c.partyName.toStdString();
    // The log keeps "CGC", as the consultation record does, although the page prints CNPJ.
    facts.doc = c.kind == DocKind::CPF ? "CPF" : "CGC";
    facts.number = c.number.toStdString();
    // Joins the day of c.date with the hour, minute and second of c.time; its milliseconds are not
    // carried over, so 14:03:05.420 is logged as 14:03:05.
    DateTime when = c.date;
    when.hour = c.time.hour;
    when.minute = c.time.minute;
    when.second = c.time.second;
    facts.consulted = when;
    facts.stated = statedRecords(dm);
    return facts;
}

} // namespace

std::unique_ptr<reports::ReportDocument>
authenticatedConsultationReport(TModuloDados &dm, const ShownConsultation &c,
                                const QString &operatorLogin, const QDateTime &made)
{
    auto doc = consultationReport(dm, c, operatorLogin, made);
    reports::authenticate(*doc, dm.CALDRIN(), consultationFacts(dm, c, operatorLogin, made));
    return doc;
}

QString printConsultation(TModuloDados &dm, const ShownConsultation &c)
{
    // The code is committed with the saved file, never without it.
    const QDateTime made = platform::now();
    // Login and time are each read once, so the page, the logged facts and the file name agree.
    const QString login = shell::identity().login;
    const auto doc = consultationReport(dm, c, login, made);
    return reports::deliverAuthenticated(
        *doc, dm.CALDRIN(), consultationFacts(dm, c, login, made),
        reportBaseName(QStringLiteral("Consulta"), made, c.number));
}

} // namespace caldrin::consultation
