/*
 * Decides whether a stored record may be shown on a given day, and keeps the settings and letter
 * rows that the decision needs. factsOf gathers a record's dates and its letter from a NoticeBook,
 * and decide weighs them against the Settings without touching the database. The book caches
 * letter rows per thread, absent ones included, so the functions here that write letters end by
 * calling invalidate(). A caller with many records calls load() first, and find() then answers
 * from the cache.
 */
#include "rules/LegalRules.h"

#include "data/CellCodec.h"
#include "data/Filter.h"
#include "data/RowMatch.h"
#include "data/Table.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace caldrin::legal {

namespace {

const char *const kSettingsTable = "tbl_Parametros_Legais";
const char *const kLogTable = "tbl_Parametros_Legais_Log";
const char *const kNoticeTable = "tbl_Comunicados";

const char *const kHideLabel = "Ocultar registros com mais de 5 anos";
const char *const kDaysLabel = "Prazo de comunicação (dias)";

// Null and values of other kinds come back as no date, so an empty column never reaches the date
// arithmetic.
std::optional<DateTime> dateOf(const Value &v)
{
    if (!v.isDateTime())
        return std::nullopt;
    return v.asDateTime();
}

std::uint64_t noticeKey(std::size_t registryIndex, std::int64_t record)
{
    // The registry's index sits in the bits from 48 up and the record's ID in the 48 below: index
    // 2 with record 5 gives 0x0002000000000005. Equal IDs in two registries therefore get
    // different keys.
    return (static_cast<std::uint64_t>(registryIndex) << 48) ^
           (static_cast<std::uint64_t>(record) & 0xFFFFFFFFFFFFull);
}

int registryIndex(const std::string &table)
{
    const auto &all = registries();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (table == all[i].table)
            return static_cast<int>(i);
    }
    // Callers must test for a negative result before casting to std::size_t for noticeKey.
    return -1;
}

// Returns a reference to the holder itself, so that of() can replace the book in it. It is null
// until the thread first calls of(), which is why invalidate() tests it; clearing reaches the
// calling thread's book.
std::unique_ptr<NoticeBook> &cachedBook()
{
    // One per thread: caldrin-server consults on several connections at once.
    thread_local std::unique_ptr<NoticeBook> book;
    return book;
}

Filter letterFilter(const std::string &table, std::int64_t record)
{
    return Filter::of(
        {Filter::equals("Registro", table), Filter::equals("Numero", std::to_string(record))});
}

} // namespace

RowRead settingsRead(Database &db)
{
    // The first row by its number, as a table object over the table shows it first.
    return RowRead{kSettingsTable, db.engine().columns(kSettingsTable), {}, 1};
}

Settings readSettings(Database &db)
{
    // Straight from the engine (one search, which a lookup can ask ahead with its others).
    const RowRead read = settingsRead(db);
    Settings s;
    // Cells are matched to settings by column name, so the order of the table's columns does not
    // matter. With no row the callback does not run and the defaults of Settings are returned.
    db.engine().scanRowsWhere(read.table, read.cols, read.where, read.limit,
                              [&](const Cell *cells) {
                                  for (std::size_t i = 0; i < read.cols.size(); ++i) {
                                      const Value v = cellToValue(cells[i], read.cols[i].kind);
                                      if (read.cols[i].name == "Ocultar_5_Anos")
                                          s.hideAfterFiveYears = v.asBoolean();
                                      else if (read.cols[i].name == "Prazo_Comunicacao")
                                          s.noticeDays = static_cast<int>(v.asInteger());
                                  }
                              });
    return s;
}

void saveSettings(Database &db, const Settings &settings, const std::string &login,
                  const DateTime &when)
{
    db.engine().transaction([&] {
        Table t(db, "TbParametrosLegais", kSettingsTable);
        t.open();
        // Starts at the defaults, which is what readSettings gives for an empty table. A first
        // save with hiding on and 10 days therefore logs one change, from 0 to 10, and nothing for
        // the unchanged hiding.
        Settings before;
        if (t.isEmpty()) {
            t.append();
        } else {
            before.hideAfterFiveYears = t.value("Ocultar_5_Anos").asBoolean();
            before.noticeDays = static_cast<int>(t.value("Prazo_Comunicacao").asInteger());
            t.edit();
        }
        t.setValue("Ocultar_5_Anos", Value::boolean(settings.hideAfterFiveYears));
        t.setValue("Prazo_Comunicacao", Value::integer(settings.noticeDays));
        t.post();
        t.close();

        Table log(db, "TbParametrosLegaisLog", kLogTable);
        log.open();
        auto logChange = [&](const char *name, const std::string &from, const std::string &to) {
            log.append();
            log.setValue("Data", Value::dateTime(when));
            log.setText("Usuario", login);
            log.setText("Parametro", name);
            log.setText("Anterior", from);
            log.setText("Novo", to);
            log.post();
        };
        auto yesNo = [](bool b) { return std::string(b ? "Sim" : "Não"); };
        if (before.hideAfterFiveYears != settings.hideAfterFiveYears)
            logChange(kHideLabel, yesNo(before.hideAfterFiveYears),
                      yesNo(settings.hideAfterFiveYears));
        if (before.noticeDays != settings.noticeDays)
            logChange(kDaysLabel, std::to_string(before.noticeDays),
                      std::to_string(settings.noticeDays));
        log.close();
    });
}

DateTime dayOf(const DateTime &d)
{
    return DateTime{d.year, d.month, d.day};
}

DateTime addDays(const DateTime &d, int days)
{
    // Goes through the serial day number, so months and years roll over by themselves: 30 January
    // plus 3 days is 2 February. A negative count goes back, as reasonText uses it.
    return dayOf(DateTime::fromSerial(std::floor(dayOf(d).serial()) + days));
}

DateTime addYears(const DateTime &d, int years)
{
    DateTime r = dayOf(d);
    r.year += years;
    // Art. 132 §3 of the civil code: without the same day, the term ends on the next one.
    if (r.month == 2 && r.day == 29 && !DateTime::validDate(r.year, 2, 29)) {
        r.month = 3;
        r.day = 1;
    }
    return r;
}

DateTime localToday()
{
    const DateTime now = DateTime::localNow();
    return DateTime{now.year, now.month, now.day};
}

RecordFacts factsOf(const Table &registry, int row, const NoticeBook *book)
{
    RecordFacts facts;
    auto dateAt = [&](const char *column) -> std::optional<DateTime> {
        // A registry entry without such a column holds a null pointer here, which counts as no
        // date.
        if (!column)
            return std::nullopt;
        return dateOf(registry.rowValue(row, column));
    };
    // For a table that is not a registry, the debt and entry dates stay empty and termStart falls
    // through to the later choices.
    if (const RegistryEntry *dates = registryOf(registry.tableName())) {
        facts.debt = dateAt(dates->debtColumn);
        facts.entered = dateAt(dates->entryColumn);
    }
    facts.partySince = dateAt("DtCad");
    // The pointer leads into the book's cache, so the facts must be used before the book is
    // invalidated or replaced.
    if (book)
        facts.notice = book->find(registry.tableName(), registry.rowValue(row, "ID").asInteger());
    return facts;
}

std::optional<DateTime> termStart(const RecordFacts &facts)
{
    if (facts.debt)
        return facts.debt;
    if (facts.notice)
        return facts.notice->stored;
    if (facts.entered)
        return facts.entered;
    return facts.partySince;
}

Decision decide(const RecordFacts &facts, const Settings &settings, const DateTime &today)
{
    const DateTime day = dayOf(today);
    Decision d;
    if (settings.hideAfterFiveYears) {
        // The anniversary itself is already out of term: a debt of 10 March 2019 still shows on 9
        // March 2024 and is hidden from 10 March 2024. A record with no date at all has no term to
        // run out and goes on to the notice test.
        if (const auto start = termStart(facts); start && day >= addYears(*start, 5)) {
            d.reason = Reason::OutOfTerm;
            return d;
        }
    }
    // A period of 0 days means no waiting, even when no letter was made. The period is the one
    // stored with the record, so changing the setting later does not alter records already stored.
    if (facts.notice && facts.notice->days > 0) {
        if (!facts.notice->letter) {
            d.reason = Reason::AwaitingNotice;
            return d;
        }
        // A letter of 1 June with 10 days gives 11 June as the first day shown: 10 June is still
        // hidden, and that is the day reasonText names by taking one off.
        const DateTime from = addDays(*facts.notice->letter, facts.notice->days);
        if (day < from) {
            d.reason = Reason::AwaitingNotice;
            d.shownFrom = from;
        }
    }
    return d;
}

std::string reasonText(const Decision &decision)
{
    switch (decision.reason) {
    case Reason::Shown:
        return {};
    case Reason::OutOfTerm:
        return "fora do prazo legal";
    case Reason::AwaitingNotice:
        if (!decision.shownFrom)
            return "aguardando comunicação (comunicado não emitido)";
        return "aguardando comunicação até " + addDays(*decision.shownFrom, -1).toFullDate();
    }
    return {};
}

const NoticeBook &NoticeBook::of(Database &db)
{
    auto &book = cachedBook();
    // The book is tied to one Database object; asking with another one discards the old book along
    // with its cache. References and notices obtained from it earlier are then no longer valid.
    if (!book || &book->m_db != &db)
        book = std::make_unique<NoticeBook>(db);
    return *book;
}

// Destroys the cached notices, so pointers that find() gave out, such as RecordFacts::notice, must
// not be used after this call.
void NoticeBook::invalidate()
{
    // The columns stay: the program works only with its own schema.
    if (auto &book = cachedBook())
        book->m_notices.clear();
}

const std::vector<ColumnDef> &NoticeBook::columns() const
{
    if (m_columns.empty()) {
        // The searched columns are read too: every engine asks them among the columns read.
        const std::vector<ColumnDef> all = m_db.engine().columns(kNoticeTable);
        // This order fixes the positions that keep() reads: 0 is ID, 1 Data_Gravacao, 2 Prazo, 3
        // Data_Comunicado, 4 Registro and 5 Numero. A change here must be made there too.
        for (const char *name :
             {"ID", "Data_Gravacao", "Prazo", "Data_Comunicado", "Registro", "Numero"})
            for (const ColumnDef &c : all)
                if (c.name == name)
                    m_columns.push_back(c);
    }
    return m_columns;
}

// One letter row as columns() reads it, kept under its record's key unless one with a lower ID
// came first (rows come in ID order).
void NoticeBook::keep(std::unordered_map<std::uint64_t, Notice> &found, const Cell *cells) const
{
    // Reads m_columns directly and so relies on it being filled already; both callers pass
    // columns() to the scan that calls this.
    const auto &cols = m_columns;
    const Value registro = cellToValue(cells[4], cols[4].kind);
    const int reg = registro.isText() ? registryIndex(registro.asText()) : -1;
    if (reg < 0)
        return;
    Notice n;
    n.id = cellToValue(cells[0], cols[0].kind).asInteger();
    n.stored = cellToValue(cells[1], cols[1].kind).asDateTime();
    n.days = static_cast<int>(cellToValue(cells[2], cols[2].kind).asInteger());
    n.letter = dateOf(cellToValue(cells[3], cols[3].kind));
    found.emplace(
        noticeKey(static_cast<std::size_t>(reg), cellToValue(cells[5], cols[5].kind).asInteger()),
        n);
}

void NoticeBook::load(const std::vector<std::pair<std::string, std::int64_t>> &records) const
{
    // The two lists run in parallel: the key for the cache, and the table and ID for the search.
    // Records already cached, repeated in the request or outside the registries enter neither.
    std::vector<std::uint64_t> asked;
    std::vector<std::pair<std::string, std::int64_t>> pending;
    for (const auto &[table, record] : records) {
        const int reg = registryIndex(table);
        if (reg < 0)
            continue;
        const std::uint64_t key = noticeKey(static_cast<std::size_t>(reg), record);
        if (m_notices.count(key) || std::find(asked.begin(), asked.end(), key) != asked.end())
            continue;
        asked.push_back(key);
        pending.emplace_back(table, record);
    }
    if (asked.empty())
        return;
    // A party with a great many records is asked in batches: SQLite parses a long chain of
    // alternatives as deep as it is long, and refuses one of more than about a thousand.
    constexpr std::size_t kBatch = 256;
    std::unordered_map<std::uint64_t, Notice> found;
    // With 600 records pending the searches take 256, 256 and 88.
    for (std::size_t from = 0; from < pending.size(); from += kBatch) {
        std::vector<Value> tables, numbers;
        for (std::size_t i = from; i < std::min(pending.size(), from + kBatch); ++i) {
            tables.push_back(Value::text(pending[i].first));
            numbers.push_back(Value::integer(pending[i].second));
        }
        m_db.engine().scanRowsWhere(
            kNoticeTable, columns(),
            {RowMatch::anyPair("Registro", std::move(tables), "Numero", std::move(numbers))}, 0,
            [&](const Cell *cells) { keep(found, cells); });
    }
    // Records without a letter are cached as well, as an empty optional; otherwise find() would
    // search for each of them again.
    for (const std::uint64_t key : asked) {
        const auto f = found.find(key);
        m_notices.emplace(key, f == found.end() ? std::nullopt : std::optional<Notice>(f->second));
    }
}

const Notice *NoticeBook::find(const std::string &table, std::int64_t record) const
{
    const int reg = registryIndex(table);
    if (reg < 0)
        return nullptr;
    const std::uint64_t key = noticeKey(static_cast<std::size_t>(reg), record);
    auto it = m_notices.find(key);
    if (it == m_notices.end()) {
        std::unordered_map<std::uint64_t, Notice> found;
        m_db.engine().scanRowsWhere(
            kNoticeTable, columns(),
            {RowMatch{"Registro", Value::text(table)}, RowMatch{"Numero", Value::integer(record)}},
            1, [&](const Cell *cells) { keep(found, cells); });
        const auto f = found.find(key);
        it = m_notices
                 .emplace(key, f == found.end() ? std::nullopt : std::optional<Notice>(f->second))
                 .first;
    }
    // Elements of an unordered_map stay in place when others are added, so this pointer survives
    // later lookups and ends when the map is cleared.
    return it->second ? &*it->second : nullptr;
}

void recordStored(Database &db, const std::string &table, std::int64_t record, const DateTime &when)
{
    const Settings settings = readSettings(db);
    Table t(db, "TbComunicados", kNoticeTable);
    // Answered by the engine over the (Registro, Numero) index, not by reading every letter.
    t.setIndexedColumns({"Registro"});
    t.setFilter(letterFilter(table, record));
    t.setFiltered(true);
    t.open();
    if (t.isEmpty()) {
        t.append();
        t.setText("Registro", table);
        t.setValue("Numero", Value::integer(record));
        t.setValue("Data_Gravacao", Value::dateTime(when));
        t.setValue("Prazo", Value::integer(settings.noticeDays));
        t.post();
    }
    t.close();
    NoticeBook::invalidate();
}

void keepLetterRows(Database &db)
{
    // The hook acts on inserts into registry tables; editing or deleting a record leaves its
    // letter row as it was. It writes through the Database it is handed, not the one captured at
    // registration.
    db.addChangeHook({"comunicados",
                      [](const std::string &table) { return registryOf(table) != nullptr; },
                      [](Database &d, const RowChange &change) {
                          if (change.kind == RowChange::Kind::Insert)
                              recordStored(d, change.table, change.key, writerNow());
                      }});
}

bool letterMade(Database &db, const std::string &table, std::int64_t record, const DateTime &day,
                const std::string &login)
{
    Table t(db, "TbComunicados", kNoticeTable);
    // Answered by the engine over the (Registro, Numero) index, not by reading every letter.
    t.setIndexedColumns({"Registro"});
    t.setFilter(letterFilter(table, record));
    t.setFiltered(true);
    t.open();
    // Taken before the row is appended, since afterwards the table is no longer empty and the
    // answer would be lost.
    const bool had = !t.isEmpty();
    if (had) {
        t.edit();
    } else {
        t.append();
        t.setText("Registro", table);
        t.setValue("Numero", Value::integer(record));
        t.setValue("Data_Gravacao", Value::dateTime(dayOf(day)));
        // A period of 0 keeps decide() from making a record wait that was stored without a letter
        // row.
        t.setValue("Prazo", Value::integer(0));
    }
    // On an existing row just the letter's day and the operator change. Prazo and Data_Gravacao
    // keep their values, so the waiting period runs from this day with the number of days fixed at
    // storing.
    t.setValue("Data_Comunicado", Value::dateTime(dayOf(day)));
    t.setText("Usuario", login);
    t.post();
    t.close();
    NoticeBook::invalidate();
    return had;
}

} // namespace caldrin::legal
