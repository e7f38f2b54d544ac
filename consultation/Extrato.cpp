/*
 * Collects what is held about one document into a Statement, then makes both the printed pages and
 * the logged facts from that value. readStatement does the reading of the party, the registries
 * and the consultation log; statementDocument and printStatement take the rows from the Statement
 * and do not read them again, so the page and its logged totals describe the same moment. The last
 * cell of each registry row holds its situation, and printStatement counts by that cell, so the
 * two functions must change together.
 */
#include "consultation/Extrato.h"

#include "consultation/ConsultationReport.h"
#include "consultation/ResultGrids.h"
#include "data/Filter.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "reports/Authenticate.h"
#include "reports/Delivery.h"
#include "reports/ReportDocument.h"
#include "shell/Identity.h"

#include <algorithm>

namespace caldrin::consultation {

namespace {

Filter::Clause equals(const char *column, const QString &value)
{
    return Filter::equals(column, value.toStdString());
}

// A table object of the statement's own over `table`, filtered and opened.
std::unique_ptr<Table> reader(TModuloDados &dm, const std::string &table, const Filter &filter,
                              const std::vector<std::string> &indexed = {})
{
    // The filter is in place before the table opens. The caller owns the table object, which lives
    // only as long as the returned pointer.
    auto t = std::make_unique<Table>(dm.CALDRIN(), "TbExtrato", table);
    if (!indexed.empty())
        t->setIndexedColumns(indexed);
    t->setFilter(filter);
    t->setFiltered(true);
    t->open();
    return t;
}

} // namespace

Statement readStatement(TModuloDados &dm, DocKind kind, const QString &number, const QDate &from,
                        const QDate &to)
{
    Statement s;
    s.kind = kind;
    s.number = number;
    s.from = from;
    s.to = to;
    const char *column = documentColumn(kind);
    // Unlike documentFilter, this has no Descontinuar clause, which is how discontinued records
    // reach the statement.
    const Filter byDocument = Filter::of({equals(column, number)});
    {
        auto parties = reader(dm, "Tbl_Clientes", byDocument, {"CPF", "CGC"});
        // The early return leaves kind, number and period filled in, but no registry sections at
        // all, so callers check `registered` first.
        if (parties->recordCount() == 0)
            return s;
        s.registered = true;
        s.name = QString::fromStdString(parties->text("Razao_Social"));
    }
    // An active record that consultations leave out today says why.
    const legal::Settings settings = legal::readSettings(dm.CALDRIN());
    // Read now, not from the consultation's shared book: a letter made or a record stored
    // since, on any workstation, counts on the statement at once.
    const legal::NoticeBook notices(dm.CALDRIN());
    const DateTime today = platform::toDateTime(platform::now().date());
    for (const RegistryEntry &g : registries()) {
        StatementSection section;
        section.title = QString::fromUtf8(g.caption);
        section.headings = gridTitles(g);
        // Added after the grid's own titles because the situation is also the last cell of each
        // row.
        section.headings << QString::fromUtf8(situationTitle);
        auto t = reader(dm, g.table, byDocument, {g.cpf, g.cnpj});
        for (int r = 0; r < t->recordCount(); ++r) {
            QStringList row;
            for (const GridColumn &c : g.grid)
                row << reports::cellText(t->rowValue(r, c.column));
            // Discontinuation takes precedence over a legal reason. With Descontinuar True the row
            // says DESCONTINUADO whatever the rules decide; with False it shows the reason, or
            // ATIVO when the reason text is empty.
            const std::string hidden =
                legal::reasonText(legal::decide(recordFacts(*t, r, notices), settings, today));
            if (t->rowValue(r, "Descontinuar").asBoolean())
                row << QString::fromUtf8(discontinuedText);
            else
                row << QString::fromUtf8(hidden.empty() ? activeText : hidden.c_str());
            section.rows << row;
        }
        s.registries.push_back(std::move(section));
    }
    s.consultations.title = QStringLiteral("Consultas no período");
    s.consultations.headings = {QStringLiteral("Data"), QStringLiteral("Hora"),
                                QStringLiteral("Cliente")};
    // Ge and Le take in both end days, since Data holds the day at midnight: a period from the 1st
    // to the 31st includes consultations made on the 31st. With `from` later than `to` no record
    // matches.
    const Filter inPeriod =
        Filter::of({equals("Numero", number),
                    equals("Doc", kind == DocKind::CPF ? "CPF" : "CGC"),
                    {"Data", Filter::Op::Ge, platform::formatFullDate(from).toStdString()},
                    {"Data", Filter::Op::Le, platform::formatFullDate(to).toStdString()}});
    auto log = reader(dm, "tbl_Estatisticas02", inPeriod, {"Numero"});
    for (int r = 0; r < log->recordCount(); ++r) {
        // The cells must keep the order of the three headings set above; Empresa is the client
        // that asked, not the party consulted.
        s.consultations.rows << QStringList{reports::cellText(log->rowValue(r, "Data")),
                                            reports::cellText(log->rowValue(r, "Hora")),
                                            QString::fromStdString(log->rowText(r, "Empresa"))};
    }
    return s;
}

std::unique_ptr<reports::ReportDocument> statementDocument(const Statement &s,
                                                           const reports::DeskHeader &header,
                                                           const QString &operatorLogin,
                                                           const QDateTime &made)
{
    auto doc =
        std::make_unique<reports::ReportDocument>(header, QStringLiteral("Extrato do Consultado"));
    doc->setSubject(s.name + QStringLiteral(" - ") +
                    (s.kind == DocKind::CPF ? QStringLiteral("CPF ") : QStringLiteral("CNPJ ")) +
                    s.number);
    doc->addField(QStringLiteral("Consultado"), s.name);
    doc->addField(s.kind == DocKind::CPF ? QStringLiteral("CPF") : QStringLiteral("CNPJ"),
                  s.number);
    // The period limits only the consultations; the registry rows are listed whatever their date.
    doc->addField(QStringLiteral("Período das consultas"), platform::formatFullDate(s.from) +
                                                               QStringLiteral(" a ") +
                                                               platform::formatFullDate(s.to));
    doc->addField(QStringLiteral("Emitido em"), platform::formatFullDate(made.date()) +
                                                    QStringLiteral(" às ") +
                                                    platform::formatLongTime(made.time()));
    doc->addField(QStringLiteral("Operador"), operatorLogin);
    doc->addParagraph(QStringLiteral(
        "Todos os registros mantidos sobre este documento nos seis cadastros, inclusive os "
        "descontinuados, e todas as consultas feitas a ele no período, emitido a pedido do "
        "consultado (Código de Defesa do Consumidor, art. 43; Lei Geral de Proteção de Dados "
        "Pessoais, art. 19)."));
    for (const StatementSection &section : s.registries) {
        doc->addHeading(section.title);
        doc->addTable(section.headings, section.rows);
    }
    doc->addHeading(s.consultations.title);
    // Passes its own text for an empty list, because having no consultations in the period says
    // nothing about the registries.
    doc->addTable(s.consultations.headings, s.consultations.rows,
                  QStringLiteral("Nenhuma consulta no período"));
    return doc;
}

QString printStatement(TModuloDados &dm, const Statement &s)
{
    const QDateTime made = platform::now();
    const QString login = shell::identity().login;
    auto doc = statementDocument(s, reports::deskHeader(dm.TbSIS), login, made);
    // Client, consulted time and statistic keep their defaults: a statement does not belong to one
    // consultation, as a consultation report does.
    ReportFacts facts;
    facts.kind = kindStatement;
    facts.made = platform::toDateTime(made);
    facts.operatorLogin = login.toStdString();
    facts.party = s.name.toStdString();
    facts.doc = s.kind == DocKind::CPF ? "CPF" : "CGC";
    facts.number = s.number.toStdString();
    // Its period and totals: what an altered copy would have to change.
    facts.stated.emplace_back(
        "Período das consultas",
        (platform::formatFullDate(s.from) + QStringLiteral(" a ") + platform::formatFullDate(s.to))
            .toStdString());
    for (const StatementSection &section : s.registries) {
        // Every row not marked DESCONTINUADO counts, including one that shows a legal reason. Rows
        // ending in ATIVO, a reason and DESCONTINUADO give "3 registro(s), 2 não
        // descontinuado(s)".
        const auto active =
            std::count_if(section.rows.begin(), section.rows.end(), [](const QStringList &row) {
                return row.last() != QString::fromUtf8(discontinuedText);
            });
        facts.stated.emplace_back(section.title.toStdString(),
                                  section.rows.isEmpty()
                                      ? std::string("Nada consta")
                                      : std::to_string(section.rows.size()) + " registro(s), " +
                                            std::to_string(active) + " não descontinuado(s)");
    }
    // Always a plain number, so a period without consultations is logged as "0".
    facts.stated.emplace_back(s.consultations.title.toStdString(),
                              std::to_string(s.consultations.rows.size()));
    return reports::deliverAuthenticated(*doc, dm.CALDRIN(), facts,
                                         reportBaseName(QStringLiteral("Extrato"), made, s.number));
}

} // namespace caldrin::consultation
