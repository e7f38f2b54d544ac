// What a consultation may show under the law of the registry: the five-year limit at its edges
// in each registry, the setting that switches it off, and the notice period of a record stored
// while the desk has one. Checked on the rows the consultation's table objects hold after the
// document lookup, which is what its grids, printing and deleting read.
#include "support/gui/ScreenFixture.h"

#include "consultation/ConsultaBase.h"
#include "rules/LegalRules.h"

#include <optional>
#include <ostream>

namespace caldrin::test {
namespace {

using consultation::DocKind;
using consultation::lookUpDocument;

const std::string cpf = "123.456.789-09";

// Pairs a registry's table name with a pointer to its member in TModuloDados. The case array is
// built before any test has a data module, so it can name the member but not yet the object; the
// test joins the two later.
struct RegistryCase
{
    const char *table;
    Table TModuloDados::*object;
};

const RegistryCase registryCases[] = {
    {"tbl_Cheques_Irregulares", &TModuloDados::TbCadChequesIrregulares},
    {"tbl_CSF", &TModuloDados::TbCadCSF},
    {"tbl_Falencia", &TModuloDados::TbCadFalCon},
    {"tbl_Protesto", &TModuloDados::TbCadProtesto},
    {"tbl_Restricoes", &TModuloDados::TbCadRestCom},
    {"tbl_Bloqueio", &TModuloDados::TbCadTelBloqueio},
};

// Dates are ISO texts, and nullptr is stored as NULL. There are two expected results because the
// same dates can lead to different answers: a registry without Data_Inclusao cannot use `entered`
// and falls through to the next date.
struct TermCase
{
    const char *name;
    const char *today;
    const char *debt;    // the registry's debt date, or nullptr
    const char *stored;  // the letter row's storing time, or nullptr (no letter row)
    const char *entered; // Data_Inclusao where the registry has it
    const char *dtCad;   // the party's registration date copied into the record
    bool ruleOn;
    bool shown;
    bool shownWithoutEntryColumn; // where the registry has no Data_Inclusao
};

// Together the cases fix which date counts: the debt date, then the letter row's storing time,
// then Data_Inclusao, then DtCad, and with no date at all the record is shown. The limit is
// reached on the anniversary itself: a debt of 2021-12-20 is hidden on 2026-12-20, while one of
// 2021-12-21 is still shown. A debt of 29 February 2020 has no anniversary in 2025, so it is shown
// on 28 February and hidden from 1 March. Storing at 17:45 makes no difference, since whole days
// are compared.
const TermCase termCases[] = {
    {"DebtExactlyFiveYearsAgo", "2026-12-20", "2021-12-20", nullptr, nullptr, nullptr, true, false,
     false},
    {"DebtOneDayLessThanFiveYears", "2026-12-20", "2021-12-21", nullptr, nullptr, nullptr, true,
     true, true},
    {"DebtOneDayMoreThanFiveYears", "2026-12-20", "2021-12-19", nullptr, nullptr, nullptr, true,
     false, false},
    {"LeapDayDebtTheDayBeforeItFallsDue", "2025-02-28", "2020-02-29", nullptr, nullptr, nullptr,
     true, true, true},
    {"LeapDayDebtFallsDueOnFirstOfMarch", "2025-03-01", "2020-02-29", nullptr, nullptr, nullptr,
     true, false, false},
    {"DebtDateCountsEvenWhenStoredLater", "2026-12-20", "2021-12-19", "2026-12-01 09:00:00",
     nullptr, "2026-12-01", true, false, false},
    {"NoDebtDateStoredExactlyFiveYearsAgo", "2026-12-20", nullptr, "2021-12-20 17:45:00",
     "2026-01-01", "2026-01-01", true, false, false},
    {"NoDebtDateStoredOneDayLess", "2026-12-20", nullptr, "2021-12-21 08:00:00", "2020-01-01",
     "2020-01-01", true, true, true},
    {"NoDebtDateNorLetterEnteredFiveYearsAgo", "2026-12-20", nullptr, nullptr, "2021-12-20",
     "2026-01-01", true, false, true},
    {"NoDateAtAllBeforeTheRegistrationDate", "2026-12-20", nullptr, nullptr, nullptr, "2021-12-19",
     true, false, false},
    {"NoDateAtAll", "2026-12-20", nullptr, nullptr, nullptr, nullptr, true, true, true},
    {"RuleSwitchedOffShowsOldDebts", "2026-12-20", "2001-05-10", nullptr, nullptr, nullptr, false,
     true, true},
};

// Both overloads serve the combined parameter: GoogleTest prints the tuple element by element and
// finds them by argument lookup.
void PrintTo(const RegistryCase &c, std::ostream *os)
{
    *os << c.table;
}
void PrintTo(const TermCase &c, std::ostream *os)
{
    *os << c.name;
}

// Midnight of the given day. The parsed result is dereferenced unchecked, so the text must be a
// valid yyyy-mm-dd.
DateTime day(const char *iso)
{
    return *DateTime::fromIso(std::string(iso) + " 00:00:00");
}

// Gives a finished SQL literal: nullptr becomes a bare NULL, "2021-12-20" becomes '2021-12-20
// 00:00:00', and with withTime set the text is quoted as it stands because it already has its
// time.
std::string sqlDate(const char *value, bool withTime = false)
{
    if (!value)
        return "NULL";
    return "'" + std::string(value) + (withTime ? "" : " 00:00:00") + "'";
}

class LegalTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        home.exec("INSERT INTO Tbl_Clientes (PF_PJ, CPF, Razao_Social) VALUES ('PESSOA FÍSICA', "
                  "'123.456.789-09', 'JOSÉ DA SILVA')");
        // Opened after the insert, so that the person is among its rows when the lookup searches
        // for the document.
        dm->TbCadCliente.open();
        // The notice book is reached through static calls and not through the fixture, so what it
        // holds can outlast a test. It is dropped before and after each one, so that notices for
        // the same table and ID do not leak from one database to the next.
        legal::NoticeBook::invalidate();
    }
    void TearDown() override
    {
        legal::NoticeBook::invalidate();
        ScreenTest::TearDown();
    }

    /// Inserts a record against the person and returns its ID.
    std::int64_t addRecord(const RegistryEntry &r, const char *debt, const char *entered,
                           const char *dtCad)
    {
        std::string columns = "CPF, Descontinuar, DtCad, \"" + std::string(r.debtColumn) + "\"";
        std::string values = "'" + cpf + "', 0, " + sqlDate(dtCad) + ", " + sqlDate(debt);
        if (r.entryColumn) {
            columns += ", \"" + std::string(r.entryColumn) + "\"";
            values += ", " + sqlDate(entered);
        }
        home.exec("INSERT INTO " + std::string(r.table) + " (" + columns + ") VALUES (" + values +
                  ")");
        return std::stoll(home.scalar("SELECT max(ID) FROM " + std::string(r.table)));
    }
    void addLetterRow(const char *table, std::int64_t id, const char *stored, int days,
                      const char *letter)
    {
        home.exec("INSERT INTO tbl_Comunicados (Registro, Numero, Data_Gravacao, Prazo, "
                  "Data_Comunicado) VALUES ('" +
                  std::string(table) + "', " + std::to_string(id) + ", " + sqlDate(stored, true) +
                  ", " + std::to_string(days) + ", " + sqlDate(letter) + ")");
        legal::NoticeBook::invalidate();
    }
    /// IDs the consultation of the person shows in one registry on `today`.
    std::vector<std::int64_t> shownIds(Table &t, const char *today)
    {
        const auto found = lookUpDocument(*dm, DocKind::CPF, cpf, day(today));
        EXPECT_TRUE(found.registered);
        std::vector<std::int64_t> ids;
        for (int i = 0; i < t.recordCount(); ++i)
            ids.push_back(t.rowValue(i, "ID").asInteger());
        return ids;
    }
};

// Six registries times twelve terms give 72 tests, each with its own fixture.
class FiveYears : public LegalTest,
                  public ::testing::WithParamInterface<std::tuple<RegistryCase, TermCase>>
{
};

TEST_P(FiveYears, RecordShownOrHiddenOnTheDayOfTheConsultation)
{
    const auto &[reg, c] = GetParam();
    const RegistryEntry &dates = *registryOf(reg.table);
    Table &t = (*dm).*reg.object;
    t.open();
    if (!c.ruleOn)
        home.exec("INSERT INTO tbl_Parametros_Legais (Ocultar_5_Anos, Prazo_Comunicacao) VALUES "
                  "(0, 0)");
    // A recent record beside it is always shown, so a hidden one is hidden alone.
    const std::int64_t recent = addRecord(dates, "2024-06-01", "2024-06-01", "2024-06-01");
    const std::int64_t id = addRecord(dates, c.debt, c.entered, c.dtCad);
    if (c.stored)
        addLetterRow(reg.table, id, c.stored, 0, nullptr);
    t.close();
    t.open();

    const bool expected = dates.entryColumn ? c.shown : c.shownWithoutEntryColumn;
    const std::vector<std::int64_t> want =
        expected ? std::vector<std::int64_t>{recent, id} : std::vector<std::int64_t>{recent};
    EXPECT_EQ(shownIds(t, c.today), want);
}

INSTANTIATE_TEST_SUITE_P(EachRegistry, FiveYears,
                         ::testing::Combine(::testing::ValuesIn(registryCases),
                                            ::testing::ValuesIn(termCases)),
                         [](const auto &info) {
                             // tbl_Cheques_Irregulares with DebtExactlyFiveYearsAgo becomes
                             // ChequesIrregulares_DebtExactlyFiveYearsAgo. The prefix is cut by
                             // length, so a table name must start with four characters that can
                             // go, and the results must remain unique.
                             std::string table = std::get<0>(info.param).table;
                             table.erase(0, 4); // "tbl_"
                             std::erase(table, '_');
                             return table + "_" + std::get<1>(info.param).name;
                         });

TEST_F(LegalTest, NoticePeriodHidesTheRecordUntilItsLetterDatePlusThePeriod)
{
    const RegistryEntry &csf = *registryOf("tbl_CSF");
    Table &t = dm->TbCadCSF;
    home.exec("INSERT INTO tbl_Parametros_Legais (Ocultar_5_Anos, Prazo_Comunicacao) VALUES "
              "(1, 10)");
    const std::int64_t id = addRecord(csf, "2026-11-30", "2026-12-01", "2026-01-01");
    legal::recordStored(dm->CALDRIN(), "tbl_CSF", id, *DateTime::fromIso("2026-12-01 15:00:00"));
    EXPECT_EQ(home.scalar("SELECT Prazo || '|' || Data_Gravacao || '|' || "
                          "ifnull(Data_Comunicado, '-') FROM tbl_Comunicados"),
              "10|2026-12-01 15:00:00|-");
    t.open();
    // No letter yet: hidden whatever the day.
    EXPECT_TRUE(shownIds(t, "2027-06-01").empty());

    // Made on the day it was stored: hidden for ten days, shown from the eleventh.
    EXPECT_TRUE(legal::letterMade(dm->CALDRIN(), "tbl_CSF", id, day("2026-12-01"), "ADMIN"));
    EXPECT_TRUE(shownIds(t, "2026-12-01").empty());
    EXPECT_TRUE(shownIds(t, "2026-12-10").empty());
    EXPECT_EQ(shownIds(t, "2026-12-11"), std::vector<std::int64_t>{id});

    // Made three days late: the first day shown moves three days on.
    EXPECT_TRUE(legal::letterMade(dm->CALDRIN(), "tbl_CSF", id, day("2026-12-04"), "ADMIN"));
    EXPECT_TRUE(shownIds(t, "2026-12-13").empty());
    EXPECT_EQ(shownIds(t, "2026-12-14"), std::vector<std::int64_t>{id});
    EXPECT_EQ(home.scalar("SELECT Data_Comunicado || '|' || Usuario FROM tbl_Comunicados"),
              "2026-12-04 00:00:00|ADMIN");

    // The five-year limit still counts from the debt date once the notice has passed.
    EXPECT_TRUE(shownIds(t, "2031-11-30").empty());
}

TEST_F(LegalTest, RecordStoredWithoutNoticePeriodShowsAtOnceAndLaterPeriodsDoNotReachIt)
{
    const RegistryEntry &prot = *registryOf("tbl_Protesto");
    Table &t = dm->TbCadProtesto;
    const std::int64_t id = addRecord(prot, "2026-12-19", nullptr, "2026-01-01");
    legal::recordStored(dm->CALDRIN(), "tbl_Protesto", id,
                        *DateTime::fromIso("2026-12-20 09:00:00"));
    t.open();
    EXPECT_EQ(shownIds(t, "2026-12-20"), std::vector<std::int64_t>{id});
    // The period the desk chooses afterwards applies to records stored from then on.
    legal::saveSettings(dm->CALDRIN(), {true, 10}, "ADMIN", day("2026-12-21"));
    EXPECT_EQ(shownIds(t, "2026-12-21"), std::vector<std::int64_t>{id});
}

// The letters of many records come in one search, each kept under its own record: a record of
// one registry never takes the letter of the record with its number in another.
TEST_F(LegalTest, LettersOfManyRecordsReadInOneSearch)
{
    const RegistryEntry &csf = registry(Registry::CSF);
    const RegistryEntry &block = registry(Registry::TeleBloqueio);
    const std::int64_t c1 = addRecord(csf, "2026-12-01", nullptr, nullptr);
    const std::int64_t c2 = addRecord(csf, "2026-12-01", nullptr, nullptr);
    const std::int64_t b1 = addRecord(block, "2026-12-01", nullptr, nullptr);
    const std::int64_t b2 = addRecord(block, "2026-12-01", nullptr, nullptr);
    ASSERT_EQ(c1, b1); // the same numbers in both registries
    addLetterRow("tbl_CSF", c1, "2026-12-01 10:00:00", 3, "2026-12-02");
    addLetterRow("tbl_CSF", c2, "2026-12-01 11:00:00", 4, nullptr);
    addLetterRow("tbl_Bloqueio", b2, "2026-12-01 12:00:00", 5, nullptr);

    const legal::NoticeBook book(dm->CALDRIN());
    Engine &engine = dm->CALDRIN().engine();
    std::uint64_t before = engine.statements();
    book.load({{"tbl_CSF", c1}, {"tbl_Bloqueio", b1}, {"tbl_Bloqueio", b2}, {"tbl_CSF", c1}});
    // The first search also asks the table's columns.
    EXPECT_LE(engine.statements() - before, 2u);
    before = engine.statements();
    const auto days = [&](const char *table, std::int64_t id) {
        const legal::Notice *n = book.find(table, id);
        return n ? n->days : -1;
    };
    EXPECT_EQ(days("tbl_CSF", c1), 3);
    EXPECT_EQ(book.find("tbl_CSF", c1)->letter, day("2026-12-02"));
    EXPECT_EQ(days("tbl_Bloqueio", b1), -1);
    EXPECT_EQ(days("tbl_Bloqueio", b2), 5);
    EXPECT_EQ(engine.statements(), before); // all known
    EXPECT_EQ(days("tbl_CSF", c2), 4);      // read with the others, or asked alone
    // Nothing asked again for records known.
    before = engine.statements();
    book.load({{"tbl_CSF", c1}, {"tbl_Bloqueio", b1}});
    EXPECT_EQ(engine.statements(), before);

    // A party with thousands of records: asked in a few searches, every letter found.
    home.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
              "INSERT INTO tbl_Comunicados (Registro, Numero, Data_Gravacao, Prazo) SELECT "
              "'tbl_Protesto', i, '2026-12-01 10:00:00', i % 7 FROM n");
    std::vector<std::pair<std::string, std::int64_t>> many;
    for (std::int64_t i = 1; i <= 3000; ++i)
        many.emplace_back("tbl_Protesto", i);
    const legal::NoticeBook fresh(dm->CALDRIN());
    before = engine.statements();
    fresh.load(many);
    EXPECT_LE(engine.statements() - before, 13u);
    before = engine.statements();
    for (std::int64_t i : {1, 999, 1000, 1001, 2999, 3000}) {
        ASSERT_TRUE(fresh.find("tbl_Protesto", i)) << i;
        EXPECT_EQ(fresh.find("tbl_Protesto", i)->days, i % 7) << i;
    }
    EXPECT_EQ(engine.statements(), before);
}

TEST_F(LegalTest, ReasonsForTheStatement)
{
    // Both notices have ten days, but `pending` has no letter date. The cases below hold pointers
    // to them, so they must live as long as the array.
    legal::Notice pending{1, day("2026-12-01"), 10, std::nullopt};
    legal::Notice sent{2, day("2026-12-01"), 10, day("2026-12-03")};
    const legal::Settings on{true, 10};
    const DateTime today = day("2026-12-05");
    // The order of the reasons matters: a debt of 2020 is out of the legal term even though its
    // notice is still running. For the second case, 3 + 10 makes 13 December the first day shown,
    // so the text names the 12th, the last hidden one. Without a letter there is no end date to
    // give, and without a notice the text is empty.
    struct
    {
        legal::RecordFacts facts;
        std::string text;
    } cases[] = {
        {{day("2020-01-01"), std::nullopt, std::nullopt, &sent}, "fora do prazo legal"},
        {{day("2026-11-30"), std::nullopt, std::nullopt, &sent},
         "aguardando comunicação até 12/12/2026"},
        {{day("2026-11-30"), std::nullopt, std::nullopt, &pending},
         "aguardando comunicação (comunicado não emitido)"},
        {{day("2026-11-30"), std::nullopt, std::nullopt, nullptr}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(legal::reasonText(legal::decide(c.facts, on, today)), c.text);
}

TEST_F(LegalTest, SettingsDefaultThenSavedWithEveryChangeLogged)
{
    // No settings row exists yet, so this reads the defaults.
    EXPECT_EQ(legal::readSettings(dm->CALDRIN()), (legal::Settings{true, 0}));
    DateTime when = *DateTime::fromIso("2026-12-20 10:15:30");
    legal::saveSettings(dm->CALDRIN(), {true, 10}, "ADMIN", when);
    EXPECT_EQ(legal::readSettings(dm->CALDRIN()), (legal::Settings{true, 10}));
    // A different minute gives the second change its own time in the log.
    when.minute = 20;
    legal::saveSettings(dm->CALDRIN(), {false, 10}, "MARIA", when);
    legal::saveSettings(dm->CALDRIN(), {false, 10}, "MARIA", when); // no change, no log
    EXPECT_EQ(legal::readSettings(dm->CALDRIN()), (legal::Settings{false, 10}));
    // Saving again updates the single settings row; the history lives in the log table.
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tbl_Parametros_Legais"), "1");
    // The inner ORDER BY fixes the sequence in which group_concat joins the entries. Three saves
    // give two entries: a log line is written per changed value, so the setting that stayed the
    // same in each of the first two saves is absent too.
    EXPECT_EQ(home.scalar("SELECT group_concat(Data || ' ' || Usuario || ' ' || Parametro || ' ' "
                          "|| Anterior || '>' || Novo, '|') FROM (SELECT * FROM "
                          "tbl_Parametros_Legais_Log ORDER BY ID)"),
              "2026-12-20 10:15:30 ADMIN Prazo de comunicação (dias) 0>10|"
              "2026-12-20 10:20:30 MARIA Ocultar registros com mais de 5 anos Sim>Não");
}

} // namespace
} // namespace caldrin::test
