// The law of the registry as data: the desk's legal settings, the notice letter kept for each
// stored record, and the one rule that decides, record by record, whether a consultation may
// show it today (five years past the debt date; still inside its notice period). No Qt here, so
// the screens, the reports and caldrin-admin all decide alike.
#pragma once

#include "data/Database.h"
#include "data/Registries.h"
#include "data/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace caldrin {
class Table;
}

namespace caldrin::legal {

/// The settings of tbl_Parametros_Legais; a database without its row has these defaults.
struct Settings
{
    bool hideAfterFiveYears = true; // "Ocultar registros com mais de 5 anos"
    int noticeDays = 0;             // "Prazo de comunicação (dias)"
    bool operator==(const Settings &) const = default;
};

/// The longest notice period the settings take, in days.
inline constexpr int maxNoticeDays = 999;

Settings readSettings(Database &db);
/// The engine search readSettings makes (the settings' row), to be asked ahead with others.
RowRead settingsRead(Database &db);
/// Stores the settings (inserting the row when there is none) and logs each changed setting
/// with the operator and `when` in tbl_Parametros_Legais_Log, all in one transaction.
void saveSettings(Database &db, const Settings &settings, const std::string &login,
                  const DateTime &when);

/// The notice letter of one stored record (a row of tbl_Comunicados).
struct Notice
{
    std::int64_t id = 0;            // the letter row's own ID
    DateTime stored;                // when the record was stored
    int days = 0;                   // the notice period in force when it was stored
    std::optional<DateTime> letter; // the day its letter was made
};

/// What the rule looks at in one record.
struct RecordFacts
{
    std::optional<DateTime> debt;       // the registry's debt date
    std::optional<DateTime> entered;    // Data_Inclusao, where the registry has it
    std::optional<DateTime> partySince; // DtCad: the party's registration, before any record
    const Notice *notice = nullptr;     // its letter row, when stored through the screens
};

class NoticeBook;
/// The facts of visible row `row` of a table object over a registry's table, with its letter
/// row from `book` when one is given.
RecordFacts factsOf(const Table &registry, int row, const NoticeBook *book);

enum class Reason { Shown, OutOfTerm, AwaitingNotice };

struct Decision
{
    Reason reason = Reason::Shown;
    /// AwaitingNotice: the first day the record shows; none while its letter is not made.
    std::optional<DateTime> shownFrom;
    bool shown() const { return reason == Reason::Shown; }
};

/// The date a record's five years count from: its debt date; without one, the day it was
/// stored (its letter row), else Data_Inclusao, else the party's registration date.
std::optional<DateTime> termStart(const RecordFacts &facts);
/// Hidden when the five-year setting is on and `today` is on or after the fifth anniversary of
/// termStart (a 29 February falls due on 1 March), or when it was stored with a notice period
/// and today is before its letter's date plus that period (or no letter was made yet).
Decision decide(const RecordFacts &facts, const Settings &settings, const DateTime &today);
/// "fora do prazo legal", "aguardando comunicação até dd/mm/aaaa" (the last day hidden), or
/// "aguardando comunicação (comunicado não emitido)"; empty for a shown record.
std::string reasonText(const Decision &decision);

/// Date arithmetic on the calendar day (the time of day dropped).
DateTime dayOf(const DateTime &d);
DateTime addDays(const DateTime &d, int days);
/// The same day `years` later; 29 February becomes 1 March in a common year.
DateTime addYears(const DateTime &d, int years);
/// The machine's local date (caldrin-admin; the screens use the platform clock).
DateTime localToday();

/// The letter rows of the records asked about, looked up by the engine (over the table's
/// (Registro, Numero) index) and kept until a writer below or invalidate() drops them, so a
/// consultation reads only its party's letters. The table's columns are asked once.
class NoticeBook
{
public:
    explicit NoticeBook(Database &db) : m_db(db) {}
    static const NoticeBook &of(Database &db);
    /// Another workstation may have written meanwhile: the letters are read again on next use.
    static void invalidate();

    /// Null when the record has no letter row. A record not known yet is asked alone.
    const Notice *find(const std::string &table, std::int64_t record) const;
    /// Reads the letters of the records (registry table, ID) not known yet in one search, before
    /// find() meets them one by one.
    void load(const std::vector<std::pair<std::string, std::int64_t>> &records) const;

private:
    const std::vector<ColumnDef> &columns() const;
    void keep(std::unordered_map<std::uint64_t, Notice> &found, const Cell *cells) const;
    Database &m_db;
    mutable std::unordered_map<std::uint64_t, std::optional<Notice>> m_notices;
    mutable std::vector<ColumnDef> m_columns; // of tbl_Comunicados, read at the first lookup
};

/// Writes the letter row of a record just stored: stored `when`, the settings' notice period,
/// no letter yet. A row already there for that record is left alone.
void recordStored(Database &db, const std::string &table, std::int64_t record,
                  const DateTime &when);
/// Makes every record a table object stores in a registry of `db` get its letter row (stored
/// at the writer's time) in the record's own transaction: one is never kept without the other.
void keepLetterRows(Database &db);
/// Stamps the letter of a record as made on `day` by `login`. False when the record has no
/// letter row (stored before letters were kept); one is then written, stored that day.
bool letterMade(Database &db, const std::string &table, std::int64_t record, const DateTime &day,
                const std::string &login);

} // namespace caldrin::legal
