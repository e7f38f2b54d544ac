#include "consultation/ConsultaBase.h"

#include "data/Field.h"
#include "data/Filter.h"
#include "data/RowMatch.h"
#include "rules/DailyCounts.h"

namespace caldrin::consultation {

std::array<Table *, 7> consultationTables(TModuloDados &dm)
{
    std::array<Table *, 7> tables{};
    for (const RegistryEntry &r : caldrin::registries())
        tables.at(static_cast<std::size_t>(r.opened)) = &(dm.*r.member);
    tables[6] = &dm.TbCadCliente;
    return tables;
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
    std::array<Table *, 6> tables{};
    for (const RegistryEntry &r : caldrin::registries())
        tables.at(static_cast<std::size_t>(r.lookedUp)) = &(dm.*r.member);
    return tables;
}

const char *documentColumn(DocKind kind)
{
    return kind == DocKind::CPF ? "CPF" : "CGC";
}

Filter documentFilter(DocKind kind, const std::string &number)
{
    return Filter::of(
        {Filter::equals(documentColumn(kind), number), Filter::equals("Descontinuar", "False")});
}

const char *nothingOnRecordText(DocKind kind)
{
    return kind == DocKind::CPF ? "Nada consta para este CPF consultado!!!"
                                : "Nada consta para este CGC/CNPJ consultado!!!";
}

namespace {

/// What was asked ahead is dropped when the lookup ends, however it ends.
class AskedAhead
{
public:
    explicit AskedAhead(Engine &engine) : m_engine(engine) {}
    ~AskedAhead() { m_engine.dropPrefetched(); }
    AskedAhead(const AskedAhead &) = delete;
    AskedAhead &operator=(const AskedAhead &) = delete;

private:
    Engine &m_engine;
};

/// The six registries' searches for the document, and the legal settings', into `reads`.
void registryReads(TModuloDados &dm, const Filter &filter, std::vector<RowRead> &reads)
{
    for (Table *t : registriesInFilterOrder(dm))
        if (auto r = t->engineReadForFilter(filter))
            reads.push_back(std::move(*r));
    reads.push_back(legal::settingsRead(dm.CALDRIN()));
}

} // namespace

DocumentLookup lookUpDocument(TModuloDados &dm, DocKind kind, const std::string &number,
                              const DateTime &today)
{
    const char *column = documentColumn(kind);
    Table &parties = dm.TbCadCliente;
    // On a server every search is a round trip over the desk's network: the party's, the six
    // registries' and the settings' go together first, and the calls below meet their answers.
    Engine &engine = dm.CALDRIN().engine();
    const AskedAhead ahead(engine);
    if (engine.asksAhead()) {
        std::vector<RowRead> reads;
        if (auto r = parties.engineReadForLocate(column, number))
            reads.push_back(std::move(*r));
        registryReads(dm, documentFilter(kind, number), reads);
        engine.prefetchRowsWhere(reads);
    }
    // Exactly: a "begins with" search could stop at a longer stored text and miss the party.
    // An exact locate that succeeds leaves a current record holding the number, and one that
    // fails leaves a record that does not, so its result is the comparison.
    const bool found = parties.locate(column, number);
    DocumentLookup result;
    const std::string name = found ? parties.text("Razao_Social") : std::string();

    applyLegalVisibility(dm, kind, number, today);
    if (found) {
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
    const Filter filter = documentFilter(kind, number);
    Engine &engine = dm.CALDRIN().engine();
    const AskedAhead ahead(engine);
    if (engine.asksAhead()) {
        std::vector<RowRead> reads; // nothing to ask when lookUpDocument already asked them
        registryReads(dm, filter, reads);
        engine.prefetchRowsWhere(reads);
    }
    for (Table *t : registriesInFilterOrder(dm)) {
        const bool same = t->active() && t->filtered() && t->filter() == filter.expression();
        // Every record of the document is decided afresh, those kept out last time too.
        t->setHiddenKeys({});
        t->setFilter(filter);
        t->setFiltered(true);
        // The same document again: the engine is asked once more, so records stored since
        // the last lookup (on any workstation) are shown too.
        if (same)
            t->refresh();
    }
    // The records the rule keeps out are hidden by their ID, so that whatever reads the table
    // objects afterwards (grids, printing, deleting a line) meets only the shown ones. The
    // letters of every record found come in one search: the lookup's second round trip.
    std::vector<std::pair<std::string, std::int64_t>> records;
    for (Table *t : registriesInFilterOrder(dm))
        for (int i = 0; i < t->recordCount(); ++i)
            records.emplace_back(t->tableName(), t->rowValue(i, "ID").asInteger());
    if (records.empty())
        return;
    const legal::Settings settings = legal::readSettings(dm.CALDRIN());
    const legal::NoticeBook &book = legal::NoticeBook::of(dm.CALDRIN());
    book.load(records);
    for (Table *t : registriesInFilterOrder(dm)) {
        std::vector<std::int64_t> hidden;
        for (int i = 0; i < t->recordCount(); ++i) {
            if (!legal::decide(recordFacts(*t, i, book), settings, today).shown())
                hidden.push_back(t->rowValue(i, "ID").asInteger());
        }
        t->setHiddenKeys(std::move(hidden));
    }
}

std::int64_t acceptedClient(TModuloDados &dm, const std::string &code)
{
    Table &parties = dm.TbCadCliente;
    if (code.empty() || !parties.locate("User", code) || parties.text("User") != code)
        return 0;
    return parties.value("Codigo_Cliente").asInteger();
}

bool clientPasswordMatches(TModuloDados &dm, std::int64_t client, const std::string &password)
{
    Table &parties = dm.TbCadCliente;
    return !password.empty() && client != 0 &&
           parties.locate("Codigo_Cliente", std::to_string(client)) &&
           parties.verifySecret("Senha", password);
}

int consultationsOn(TModuloDados &dm, const std::string &login, const DateTime &today)
{
    // The engine's per-day counter, one indexed row: the log grows with the desk, and the table
    // object's rows (and any filter an access-statistics screen left on it) are not touched.
    return static_cast<int>(loggedConsultations(dm.CALDRIN(), login, today));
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

std::int64_t writeConsultationRows(TModuloDados &dm, const ConsultationLog &log)
{
    Table &t02 = dm.TbEstatistica02;
    Table &t03 = dm.TbEstatistica03;
    std::int64_t id = 0;
    try {
        t02.open();
        t02.append();
        t02.setValue("Data", Value::dateTime(log.data));
        t02.setValue("Hora", Value::dateTime(log.hora));
        t02.setText("Usuario", log.login);
        t02.setText("Empresa", log.empresa);
        t02.setText("Consultado", log.consultado);
        t02.setText("Doc", log.doc);
        t02.setText("Numero", log.numero);
        t02.post();
        id = t02.value("ID").asInteger();
        t02.close();

        t03.open();
        t03.append();
        t03.setValue("Data", Value::dateTime(log.data));
        t03.setText("Codigo", log.codigo);
        t03.setText("Empresa", log.empresa);
        t03.setText("Usuario", log.login);
        t03.setValue("H_In", Value::dateTime(log.horaIni));
        t03.setValue("H_Fim", Value::dateTime(log.horaFim));
        t03.setValue("Duracao", Value::dateTime(duracao(t03.value("H_In").asDateTime(),
                                                        t03.value("H_Fim").asDateTime())));
        t03.post();
        t03.close();
    } catch (...) {
        // Closing drops a record left pending by the failed post.
        t02.close();
        t03.close();
        throw;
    }
    return id;
}

std::int64_t recordConsultation(TModuloDados &dm, const ConsultationLog &log)
{
    std::int64_t id = 0;
    dm.CALDRIN().engine().transaction([&] { id = writeConsultationRows(dm, log); });
    return id;
}

void recordClosing(TModuloDados &dm, const std::string &login, const DateTime &day, int count)
{
    Table &t = dm.TbEstatistica;
    t.open();
    t.append();
    t.setValue("Data", Value::dateTime(DateTime{day.year, day.month, day.day}));
    t.setText("Usuario", login);
    t.setValue("Qtd", Value::integer(count));
    t.post();
    t.close();
}

} // namespace caldrin::consultation
