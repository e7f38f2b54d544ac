#include "consultation/ConsultaBase.h"

namespace caldrin::consultation {

std::array<Table *, 7> consultationTables(TModuloDados &dm)
{
    return {&dm.TbCadCSF,     &dm.TbCadChequesIrregulares, &dm.TbCadFalCon, &dm.TbCadProtesto,
            &dm.TbCadRestCom, &dm.TbCadTelBloqueio,        &dm.TbCadCliente};
}

void openConsultationTables(TModuloDados &dm)
{
    for (Table *t : consultationTables(dm))
        t->open();
    // Letters made on other workstations show from here on, as their records do.
    legal::NoticeBook::invalidate();
}

void closeConsultationTables(TModuloDados &dm)
{
    for (Table *t : consultationTables(dm))
        t->close();
}

std::array<Table *, 6> registriesInFilterOrder(TModuloDados &dm)
{
    return {&dm.TbCadChequesIrregulares, &dm.TbCadFalCon, &dm.TbCadProtesto, &dm.TbCadRestCom,
            &dm.TbCadTelBloqueio,        &dm.TbCadCSF};
}

const char *documentColumn(DocKind kind)
{
    return kind == DocKind::CPF ? "CPF" : "CGC";
}

std::string documentFilter(DocKind kind, const std::string &number)
{
    std::string quoted;
    quoted.reserve(number.size() + 2);
    for (char c : number) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return std::string(documentColumn(kind)) + "='" + quoted + "'and Descontinuar='False'";
}

DocumentLookup lookUpDocument(TModuloDados &dm, DocKind kind, const std::string &number,
                              const DateTime &today)
{
    const char *column = documentColumn(kind);
    Table &parties = dm.TbCadCliente;
    // Exactly: a "begins with" search could stop at a longer stored text and miss the party.
    parties.locate(column, number);
    DocumentLookup result;
    const std::string found = parties.text(column);
    const std::string name = parties.text("Razao_Social");

    applyLegalVisibility(dm, kind, number, today);
    // Without a located record the current one stays, so compare what it holds.
    if (found == number) {
        result.registered = true;
        result.name = name;
    }
    return result;
}

legal::RecordFacts recordFacts(const Table &registry, int row, const legal::NoticeBook &book)
{
    return legal::factsOf(registry, row, &book);
}

void applyLegalVisibility(TModuloDados &dm, DocKind kind, const std::string &number,
                          const DateTime &today)
{
    // The text is set before the switch: turning filtering on first would apply the previous
    // consultation's filter once more for nothing.
    const std::string filter = documentFilter(kind, number);
    for (Table *t : registriesInFilterOrder(dm)) {
        t->setFilter(filter);
        t->setFiltered(true);
    }
    // The records the rule keeps out are left out by their ID, so that whatever reads the
    // table objects afterwards (grids, printing, deleting a line) meets only the shown ones.
    const legal::Settings settings = legal::readSettings(dm.CALDRIN());
    const legal::NoticeBook *book = nullptr;
    for (Table *t : registriesInFilterOrder(dm)) {
        std::string hidden;
        for (int i = 0; i < t->recordCount(); ++i) {
            if (!book)
                book = &legal::NoticeBook::of(dm.CALDRIN());
            if (!legal::decide(recordFacts(*t, i, *book), settings, today).shown())
                hidden += "and ID<>'" + std::to_string(t->rowValue(i, "ID").asInteger()) + "'";
        }
        if (!hidden.empty())
            t->setFilter(filter + hidden);
    }
}

int consultationsOn(TModuloDados &dm, const std::string &login, const DateTime &today)
{
    Table &t = dm.TbEstatistica03;
    const bool wasOpen = t.active();
    const bool wasFiltered = t.filtered();
    // An access-statistics filter left on the object must not hide today's rows from the count.
    if (wasFiltered)
        t.setFiltered(false);
    t.open();
    int count = 0;
    const int rows = t.recordCount();
    for (int i = 0; i < rows; ++i) {
        if (t.rowText(i, "Usuario") != login)
            continue;
        const DateTime d = t.rowValue(i, "Data").asDateTime();
        if (d.year == today.year && d.month == today.month && d.day == today.day)
            ++count;
    }
    if (wasFiltered)
        t.setFiltered(true);
    if (!wasOpen)
        t.close();
    return count;
}

} // namespace caldrin::consultation
