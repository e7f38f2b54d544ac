// The table object's record operations: effects, failures and their texts, the pending change
// and its settling, widths, dates, secrets, filters and locate, all over a real database file.
#include "data/Database.h"
#include "data/Field.h"
#include "data/Filter.h"
#include "data/RowMatch.h"
#include "data/Secret.h"
#include "data/UntModuloDados.h"
#include "storage/Connect.h"
#include "support/data/Errors.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

using namespace caldrin;

namespace {

// Every case runs on both engines; the SQL of the fixtures and checks is written for both.
class TableTest : public ::testing::TestWithParam<test::TestEngine>
{
protected:
    // Declared before dm because the constructor asks it for the connection; members are destroyed
    // in reverse, so the module and its database go before the temporary home they live in.
    test::TempHome home{GetParam()};
    std::unique_ptr<TModuloDados> dm;

    // Without a server dm stays null. SetUp then skips the case, so a body may use dm without
    // testing it.
    TableTest() : dm(home.available() ? std::make_unique<TModuloDados>(home.connect()) : nullptr) {}
    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
    }
    bool onServer() const { return home.engine() == test::TestEngine::Postgres; }

    // The default condition is the word TRUE, which both engines accept. The count comes back as
    // text, so callers compare it with "2" and not with 2.
    std::string count(const std::string &table, const std::string &where = "TRUE")
    {
        return home.scalar("SELECT COUNT(*) FROM \"" + table + "\" WHERE " + where);
    }
    // Finds the row by its auto number. In a fresh table the first stored bank has number 1, the
    // second 2, which is why the cases can ask for bank(1) straight after adding rows.
    std::string bank(int codigo)
    {
        return home.scalar("SELECT \"Banco\" FROM \"tblBancos\" WHERE \"Codigo\" = " +
                           std::to_string(codigo));
    }
    // All bank names in the order they were numbered, joined with commas as in "A,C", so one
    // comparison covers the number of rows, their order and their content.
    std::string banks()
    {
        return home.list("SELECT \"Banco\" FROM \"tblBancos\" ORDER BY \"Codigo\"");
    }
    // A yes/no column of the first row as the table object writes it.
    std::string yesNo(const std::string &table, const std::string &column)
    {
        // The CASE hides how an engine stores or prints a boolean, so one expected text serves
        // both. There is no WHERE or ORDER BY, so the table should hold a single row when this is
        // asked.
        return home.scalar("SELECT CASE WHEN \"" + column +
                           "\" THEN 'True' ELSE 'False' END FROM \"" + table + "\"");
    }

    void addBanks(std::initializer_list<const char *> names)
    {
        // One INSERT per name, so the auto numbers follow the order of the list. The name goes
        // into the SQL as it is: a quote in it would end the literal, so pass plain names only.
        for (const char *n : names)
            home.exec(std::string("INSERT INTO \"tblBancos\" (\"Banco\") VALUES ('") + n + "')");
    }
};

// Runs `op` and returns the DataError's text ("" when none was thrown).
using test::errorOf;

// The current year in local time. tm_year counts from 1900, so 2026 is held as 126. The date case
// needs it because the century given to a two-digit year depends on today.
int thisYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

// Records the events a data source would receive.
struct Recorder : TableObserver
{
    std::vector<TableEvent> events;
    // Called from inside the table's own notification, after the event has been recorded. It may
    // write into the table, as a bound control would; left empty, it is skipped.
    std::function<void(TableEvent)> onEvent;
    void tableEvent(TableEvent e, const std::string &) override
    {
        events.push_back(e);
        if (onEvent)
            onEvent(e);
    }
    // Looks through everything recorded since the list was last cleared, so a caller asking about
    // one step has to clear events before it.
    bool saw(TableEvent e) const
    {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

} // namespace

// Nothing is opened here. Operations that need rows report a closed dataset, while post and
// setText report the missing edit or insert mode, so a closed object gives two different texts
// depending on what the call needs.
TEST_P(TableTest, OperationsOnAClosedTableObject)
{
    Table &t = dm->CadBanco;
    const std::string closed = "CadBanco: Cannot perform this operation on a closed dataset";
    const std::string notEditing = "CadBanco: Dataset not in edit or insert mode";
    const std::vector<std::pair<const char *, std::function<void()>>> cases = {
        {"append", [&] { t.append(); }},
        {"edit", [&] { t.edit(); }},
        {"delete", [&] { t.remove(); }},
        {"refresh", [&] { t.refresh(); }},
        {"locate", [&] { t.locate("Banco", "X"); }},
        {"next", [&] { t.next(); }},
    };
    for (const auto &[name, op] : cases)
        EXPECT_EQ(errorOf(op), closed) << name;
    EXPECT_EQ(errorOf([&] { t.post(); }), notEditing);
    EXPECT_EQ(errorOf([&] { t.setText("Banco", "X"); }), notEditing);
    // Never fail: cancel, close; a closed object reads empty.
    EXPECT_EQ(errorOf([&] {
                  t.cancel();
                  t.close();
              }),
              "");
    EXPECT_TRUE(t.value("Banco").isNull());
    EXPECT_EQ(t.recordCount(), 0);
}

// Record numbers start at 0, so the first of three banks is recNo 0 and rowText(1, ...) reads
// BRADESCO. Rows are expected in the order they were stored, not by name.
TEST_P(TableTest, OpenReadsEveryRowAndTheFirstBecomesCurrent)
{
    addBanks({"ITAU", "BRADESCO", "CAIXA"});
    Table &t = dm->CadBanco;
    t.open();
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_EQ(t.text("banco"), "ITAU"); // names without regard to case
    t.open();                           // opening an open object does nothing
    EXPECT_EQ(t.recordCount(), 3);
    t.last();
    EXPECT_EQ(t.text("Banco"), "CAIXA");
    EXPECT_EQ(t.rowText(1, "Banco"), "BRADESCO");
    EXPECT_EQ(errorOf([&] { t.text("Nada"); }), "CadBanco: Field 'Nada' not found");
}

// The new record has no number while pending. Post gets it from the engine and puts it into the
// held row, which is why it can be compared with what a separate query reads.
TEST_P(TableTest, AppendAndPostStoresTheRecordWithItsAutoNumber)
{
    addBanks({"ITAU"});
    Table &t = dm->CadBanco;
    t.open();
    t.append();
    EXPECT_EQ(t.state(), TableState::Insert);
    EXPECT_FALSE(t.modified());
    EXPECT_TRUE(t.value("Codigo").isNull()); // no number before the first store
    t.setText("Banco", "BANCO DO BRASIL");
    EXPECT_TRUE(t.modified());
    t.post();
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_FALSE(t.modified());
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.text("Banco"), "BANCO DO BRASIL");
    EXPECT_EQ(
        t.text("Codigo"),
        home.scalar("SELECT \"Codigo\" FROM \"tblBancos\" WHERE \"Banco\" = 'BANCO DO BRASIL'"));
    // ITAU already holds 1, so a 1 here would mean that the number of the wrong row had been read
    // back.
    EXPECT_NE(t.text("Codigo"), "1");
}

// Leaving a pending record settles it: if nothing was written it is dropped, otherwise it is
// posted. Append and locate both settle in this way, while close drops the pending record even
// when it was written to.
TEST_P(TableTest, SettlingDiscardsAnUntouchedRecordAndStoresAWrittenOne)
{
    Table &t = dm->CadBanco;
    t.open();
    t.append();
    t.append(); // nobody wrote into the first one
    EXPECT_EQ(t.state(), TableState::Insert);
    EXPECT_EQ(count("tblBancos"), "0");
    t.setText("Banco", "PRIMEIRO");
    t.append(); // a written record is stored by the move
    EXPECT_EQ(count("tblBancos"), "1");
    EXPECT_EQ(t.state(), TableState::Insert);
    t.setText("Banco", "SEGUNDO");
    // Locate settles before it searches: SEGUNDO is stored first, which takes the count from 1 to
    // 2, and only then does PRIMEIRO become current.
    EXPECT_TRUE(t.locate("Banco", "PRIMEIRO"));
    EXPECT_EQ(count("tblBancos"), "2");
    t.append();
    t.setText("Banco", "DESCARTADO");
    t.close(); // closing mid-append drops the record
    EXPECT_EQ(count("tblBancos"), "2");
}

TEST_P(TableTest, PostWhileBrowsingFailsAndWritesNothing)
{
    addBanks({"ITAU"});
    Table &t = dm->CadBanco;
    t.open();
    EXPECT_EQ(errorOf([&] { t.post(); }), "CadBanco: Dataset not in edit or insert mode");
    EXPECT_EQ(errorOf([&] { t.setText("Banco", "X"); }),
              "CadBanco: Dataset not in edit or insert mode");
    // The refused setText must leave no trace either in the table or in the object. Only one row
    // exists, so no condition is needed to pick it.
    EXPECT_EQ(home.scalar("SELECT \"Banco\" FROM \"tblBancos\""), "ITAU");
}

TEST_P(TableTest, EditCancelAndPost)
{
    addBanks({"ITAU", "CAIXA"});
    Table &t = dm->CadBanco;
    t.open();
    t.edit();
    EXPECT_EQ(t.state(), TableState::Edit);
    t.setText("Banco", "MUDADO");
    t.edit(); // already editing: nothing
    EXPECT_EQ(t.text("Banco"), "MUDADO");
    t.cancel();
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.text("Banco"), "ITAU");
    t.edit();
    t.setText("Banco", "ITAU UNIBANCO");
    t.post();
    EXPECT_EQ(t.text("Banco"), "ITAU UNIBANCO");
    EXPECT_EQ(bank(1), "ITAU UNIBANCO");
    // Cancel of an insert: the last row becomes current.
    t.first();
    t.append();
    t.cancel();
    // Row 0 was current before the append. Cancel does not go back there but to the last of the
    // two rows, index 1.
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.text("Banco"), "CAIXA");
}

TEST_P(TableTest, EditOnAnEmptyTableObjectAppends)
{
    Table &t = dm->CadBanco;
    t.open();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(errorOf([&] { t.remove(); }),
              "CadBanco: Cannot perform this operation on an empty dataset");
    // There is no record to edit, so edit starts a new one, and the post that follows is an
    // insert. Remove has no such fallback and fails on an empty object.
    t.edit();
    EXPECT_EQ(t.state(), TableState::Insert);
    t.setText("Banco", "NOVO");
    t.post();
    EXPECT_EQ(count("tblBancos"), "1");
}

TEST_P(TableTest, DeleteRemovesTheRowAndTheNextBecomesCurrent)
{
    addBanks({"A", "B", "C"});
    Table &t = dm->CadBanco;
    t.open();
    // Index 1 is B. Once it is removed C slides into index 1, so the position stays the same while
    // the record under it changes.
    t.moveTo(1);
    t.remove();
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.text("Banco"), "C");
    EXPECT_EQ(banks(), "A,C");
    t.remove(); // the last row: the new last becomes current
    EXPECT_EQ(t.text("Banco"), "A");
    // While inserting, delete acts as cancel.
    t.append();
    t.setText("Banco", "X");
    // The pending X is dropped and no stored row is deleted: A is still there, so the count stays
    // at 1.
    t.remove();
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(count("tblBancos"), "1");
}

// Refresh reads again the rows the object already holds and keeps the position. It does not look
// for new ones, so NOVO is missing until close and open build the list again, which takes the
// count from 2 to 3.
TEST_P(TableTest, RefreshReReadsHeldRowsOnly)
{
    addBanks({"A", "B"});
    Table &t = dm->CadBanco;
    t.open();
    t.next();
    home.exec("UPDATE \"tblBancos\" SET \"Banco\" = 'B2' WHERE \"Banco\" = 'B'");
    addBanks({"NOVO"});
    EXPECT_EQ(t.text("Banco"), "B"); // its own copy
    t.refresh();
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.text("Banco"), "B2");
    EXPECT_EQ(t.recordCount(), 2); // the new row shows only after reopening
    t.close();
    t.open();
    EXPECT_EQ(t.recordCount(), 3);
}

TEST_P(TableTest, LocateExactAndPartial)
{
    Table &t = dm->TbCadCliente;
    // The first two CPFs share their first 12 characters, "123.456.789-", so a partial search that
    // stopped short of the whole key could land on the wrong one. The rows are numbered 1 to 3 in
    // this order.
    home.exec("INSERT INTO \"Tbl_Clientes\" (\"CPF\", \"Razao_Social\") VALUES "
              "('123.456.789-09', 'ANA'), ('123.456.789-10', 'BETO'), ('987.654.321-00', 'CAIO')");
    t.open();
    EXPECT_TRUE(t.locate("CPF", "123.456.789-10"));
    EXPECT_EQ(t.text("Razao_Social"), "BETO");
    EXPECT_TRUE(t.locate("CPF", "123.456.789-09", true)); // a complete key: exactly that row
    EXPECT_EQ(t.text("Razao_Social"), "ANA");
    EXPECT_TRUE(t.locate("cpf", "987", true));
    EXPECT_EQ(t.text("Razao_Social"), "CAIO");
    EXPECT_FALSE(t.locate("CPF", "555", true));   // not found: current stays
    EXPECT_FALSE(t.locate("CPF", "987.654.321")); // exact needs the whole text
    EXPECT_EQ(t.text("Razao_Social"), "CAIO");
    // The key is given as text for a numeric column too. BETO was stored second, so "2" finds him.
    EXPECT_TRUE(t.locate("Codigo_Cliente", "2"));
    EXPECT_EQ(t.text("Razao_Social"), "BETO");
}

TEST_P(TableTest, TextsAreCutToTheWidthInCharacters)
{
    Table &t = dm->TbCadCSF; // Usuario text(10), CPF text(14)
    t.open();
    t.append();
    // The second text has 12 characters and keeps 10 of them, which take 19 bytes because only the
    // O is a single byte. Cutting at 10 bytes instead would keep five characters and split the Ó
    // in half.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ADMINISTRADOR01", "ADMINISTRA"},
        {"ÇÃOÉÍÓÚÂÊÔÀÜ", "ÇÃOÉÍÓÚÂÊÔ"}, // 2-byte characters count once
        {"JOÃO", "JOÃO"},
        {"", ""},
    };
    for (const auto &[typed, kept] : cases) {
        t.setText("Usuario", typed);
        EXPECT_EQ(t.text("Usuario"), kept) << typed;
    }
    // Thirteen characters, cut to the first ten. This one is posted, to show that the database
    // receives the cut text and not only the pending record.
    t.setText("Usuario", "ÁÉÍÓÚÇÃÕÂÊXYZ");
    t.post();
    EXPECT_EQ(home.scalar("SELECT \"Usuario\" FROM \"tbl_CSF\""), "ÁÉÍÓÚÇÃÕÂÊ");
    EXPECT_EQ(dm->TbCadCSF.field("Usuario").width(), 10);
}

TEST_P(TableTest, DatesAreReadInTheBrazilianShortFormat)
{
    Table &t = dm->TbCadCSF;
    t.open();
    t.append();
    const int y = thisYear();
    const std::string yy = std::to_string(y % 100);
    // Two-digit years fall in a window of a hundred years, from y-80 to y+19. In 2026, "46" is
    // read as 1946 and "45" as 2045; the last two cases test both sides of that edge.
    const std::string back = std::to_string((y - 80) % 100); // first year of the window
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"20/12/" + yy, std::to_string(y) + "-12-20 00:00:00"},
        {"1/2/1999", "1999-02-01 00:00:00"},
        {"05/06/2001 14:30", "2001-06-05 14:30:00"},
        {"05/06/" + back, std::to_string(y - 80) + "-06-05 00:00:00"},
        {"05/06/" + std::to_string((y - 81) % 100), std::to_string(y + 19) + "-06-05 00:00:00"},
    };
    for (const auto &[typed, stored] : cases) {
        t.setText("Data_Debito", typed);
        EXPECT_EQ(t.value("Data_Debito").asDateTime().toIso(), stored) << typed;
    }
    // The loop leaves its last case in the column, a date 19 years ahead. The checks after the
    // post expect this year's date, so it is written again here.
    t.setText("Data_Debito", "20/12/" + yy);
    t.setText("Data_Inclusao", "  /  /  "); // an untouched masked edit is no date
    EXPECT_TRUE(t.value("Data_Inclusao").isNull());
    // An impossible day in February, a day above 31, a word, and a date without its day. A refused
    // text leaves the column as it was, null, and the IS NULL count after the post relies on that.
    for (const char *bad : {"31/02/26", "32/01/26", "ontem", "12/2026"}) {
        EXPECT_EQ(errorOf([&] { t.setText("Data_Inclusao", bad); }),
                  std::string("TbCadCSF: '") + bad + "' não é uma data válida");
    }
    t.post();
    EXPECT_EQ(home.scalar("SELECT \"Data_Debito\" FROM \"tbl_CSF\""),
              std::to_string(y) + "-12-20 00:00:00");
    EXPECT_EQ(count("tbl_CSF", "\"Data_Inclusao\" IS NULL"), "1");
    EXPECT_EQ(t.text("Data_Debito"), "20/12/" + yy);
}

TEST_P(TableTest, StoredFormsOfNumbersMoneyAndYesNo)
{
    Table &t = dm->TbCadChequesIrregulares;
    t.open();
    t.append();
    // The dot groups thousands and the comma marks decimals: 1234.56 times 10000 is 12345600
    // ten-thousandths. SQLite stores that integer, the server the decimal number, and the table
    // object shows "1234,56" for both.
    t.setText("Valor", "1.234,56");
    t.setValue("Codigo_Cliente", Value::integer(42));
    t.post();
    // Each engine's own money type: integer ten-thousandths, numeric(19,4) on the server.
    EXPECT_EQ(home.scalar("SELECT \"Valor\" FROM \"tbl_Cheques_Irregulares\""),
              onServer() ? "1234.5600" : "12345600");
    EXPECT_EQ(t.text("Valor"), "1234,56");
    EXPECT_EQ(t.value("Valor").asCurrency().tenThousandths, 12345600);
    // A new record's yes/no is false.
    EXPECT_EQ(yesNo("tbl_Cheques_Irregulares", "Descontinuar"), "False");
    EXPECT_EQ(t.text("Descontinuar"), "False");
    t.edit();
    t.setText("Descontinuar", "True");
    t.post();
    EXPECT_EQ(yesNo("tbl_Cheques_Irregulares", "Descontinuar"), "True");
    EXPECT_TRUE(t.value("Descontinuar").asBoolean());

    Table &csf = dm->TbCadCSF;
    csf.open();
    csf.append();
    // 40000 is a valid number but outside the column's limits, so it gets a different text from
    // "dez", which is no number at all. ID refuses writing altogether. None of these failures ends
    // the insert, so Qtd can still be set and posted below.
    EXPECT_EQ(errorOf([&] { csf.setText("Qtd", "40000"); }),
              "TbCadCSF: O valor 40000 está fora dos limites do campo 'Qtd'");
    EXPECT_EQ(errorOf([&] { csf.setText("Qtd", "dez"); }),
              "TbCadCSF: 'dez' não é um número inteiro válido");
    EXPECT_EQ(errorOf([&] { csf.setText("ID", "7"); }), "TbCadCSF: Field 'ID' cannot be modified");
    csf.setText("Qtd", "12");
    csf.post();
    EXPECT_EQ(home.scalar("SELECT \"Qtd\" FROM \"tbl_CSF\""), "12");
}

TEST_P(TableTest, QuotesAndSqlLookingTextAreStoredAndFilteredLiterally)
{
    // Holds both kinds of quote, a semicolon and a comment mark, so text pasted into a statement
    // instead of passed as a value would break it or change its meaning.
    const std::string evil = "O'BRIEN\"; DROP TABLE tblBancos; --";
    Table &t = dm->CadBanco;
    t.open();
    t.append();
    t.setText("Banco", evil);
    t.post();
    t.append();
    t.setText("Banco", "OUTRO");
    t.post();
    EXPECT_EQ(bank(1), evil);
    t.setFilter("Banco='O''BRIEN\"; DROP TABLE tblBancos; --'");
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.text("Banco"), evil);
    // The doubled quotes make this a single literal, x' OR '1'='1, which no bank is called. If the
    // literal ended early, the OR would be true for both rows and the count would be 2 instead of
    // 0.
    t.setFilter("Banco='x'' OR ''1''=''1'");
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(count("tblBancos"), "2");
}

// A filter built from columns and values keeps each value as it is (a quote in it stays data),
// reads the rows the same text filter reads, and reads as that text; hidden keys keep rows out
// of the rows held without asking the engine anything.
TEST_P(TableTest, BuiltFiltersAndHiddenKeys)
{
    Table &t = dm->TbCadCSF;
    home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Descontinuar\") VALUES "
              "('111.111.111-11', FALSE), ('111.111.111-11', TRUE), ('111.111.111-11', FALSE), "
              "('1''or CPF<>''', FALSE)");
    t.setFiltered(true);
    t.open();
    // The value is given raw, with single quotes. The filter's text doubles them, CPF='1''or
    // CPF<>''', and only the fourth row has exactly that CPF. Read as an expression, the value
    // would match other rows.
    const Filter odd = Filter::of({Filter::equals("CPF", "1'or CPF<>'")});
    t.setFilter(odd);
    EXPECT_EQ(t.filter(), "CPF='1''or CPF<>'''");
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.text("ID"), "4");

    // Rows 1 and 3 meet both conditions; row 2 has the same CPF but is discontinued.
    const Filter inForce = Filter::of(
        {Filter::equals("CPF", "111.111.111-11"), Filter::equals("Descontinuar", "False")});
    t.setFilter(inForce);
    EXPECT_EQ(t.filter(), "CPF='111.111.111-11'and Descontinuar='False'");
    Engine &engine = dm->CALDRIN().engine();
    // Taken once the filter is in force, so a statement sent because of the repeated text would
    // show as a difference. A built filter and a typed one count as the same when their texts are
    // equal.
    std::uint64_t before = engine.statements();
    t.setFilter("CPF='111.111.111-11'and Descontinuar='False'"); // the same: nothing asked
    EXPECT_EQ(engine.statements(), before);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(errorOf([&] { t.setFilter(Filter::of({Filter::equals("Nada", "1")})); }),
              "TbCadCSF: Field 'Nada' not found");
    EXPECT_NE(errorOf([&] { t.setFilter(Filter::of({Filter::equals("ID", "abc")})); }), "");
    EXPECT_EQ(t.filter(), inForce.expression());

    before = engine.statements();
    // Key 1 leaves only row 3 of the two filtered ones, and it moves up to position 0. The
    // statement count must not change, because the rows are picked out of those already held.
    t.setHiddenKeys({1});
    EXPECT_EQ(engine.statements(), before);
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.text("ID"), "3");
    EXPECT_EQ(t.recNo(), 0);
    // Switching the filter off leaves the hidden rows out still.
    t.setFiltered(false);
    // With the filter off there are four rows, and key 1 is still kept out, which leaves three.
    EXPECT_EQ(t.recordCount(), 3);
    t.setFiltered(true);
    t.setHiddenKeys({});
    EXPECT_EQ(t.recordCount(), 2);
    // Another filter, or closing, shows them again.
    t.setHiddenKeys({1, 3});
    EXPECT_EQ(t.recordCount(), 0);
    // A different filter clears the hidden keys, so rows 1, 2 and 3 all show although 1 and 3 were
    // hidden a moment ago.
    t.setFilter(Filter::of({Filter::equals("CPF", "111.111.111-11")}));
    EXPECT_TRUE(t.hiddenKeys().empty());
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_TRUE(t.engineConditions());
    t.setHiddenKeys({2});
    // While keys are hidden, the filter's conditions alone no longer describe the visible rows, so
    // a caller must not answer from the engine with them.
    EXPECT_FALSE(t.engineConditions()); // only the rows held know what is kept out
    t.close();
    t.open();
    EXPECT_EQ(t.recordCount(), 3);
}

TEST_P(TableTest, FilterSwitchTextAndBadExpressions)
{
    Table &t = dm->TbCadCSF;
    home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Descontinuar\") VALUES "
              "('111.111.111-11', FALSE), ('111.111.111-11', TRUE), ('222.222.222-22', FALSE)");
    // Set while closed: applies from the next open.
    t.setFilter("CPF='111.111.111-11'and Descontinuar='False'");
    t.setFiltered(true);
    t.open();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.text("ID"), "1");
    // A bad expression: the data layer's error, previous filter and rows kept.
    for (const char *bad : {"CPF=", "Nada='1'", "ID='abc'", "CPF='1' or ID='2'"}) {
        EXPECT_NE(errorOf([&] { t.setFilter(bad); }), "") << bad;
        EXPECT_EQ(t.filter(), "CPF='111.111.111-11'and Descontinuar='False'");
        EXPECT_EQ(t.recordCount(), 1);
    }
    EXPECT_EQ(errorOf([&] { t.setFilter("Nada='1'"); }), "TbCadCSF: Field 'Nada' not found");
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 3);
    // With the switch off the text is kept but the three rows stay. Switching on applies it and
    // leaves rows 2 and 3, with the first of them current.
    t.setFilter("ID>'1'"); // switch off: only stored
    EXPECT_EQ(t.recordCount(), 3);
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_EQ(t.text("ID"), "2");
    // A record inserted under a filter stays visible and current.
    t.append();
    // The new record takes ID 4, which also meets ID>'1', so there are three rows both right after
    // the post and after reopening. Filter text and switch survive the close.
    t.setText("CPF", "333.333.333-33");
    t.post();
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.text("CPF"), "333.333.333-33");
    t.close();
    t.open();
    EXPECT_EQ(t.filter(), "ID>'1'");
    EXPECT_TRUE(t.filtered());
    EXPECT_EQ(t.recordCount(), 3);
}

TEST_P(TableTest, SecretColumnsKeepOnlyAHash)
{
    Table &t = dm->TbUsu;
    t.open();
    t.append();
    t.setText("Login", "ANA");
    // The cut comes before the hash: twelve characters are typed and the hash is made of
    // SEGREDO123. verifySecret does not cut what it is given, so the full twelve characters fail
    // below.
    t.setText("Senha", "SEGREDO12345");       // cut to 10
    EXPECT_EQ(t.text("Senha"), "SEGREDO123"); // pending record only
    t.post();
    const std::string stored = home.scalar("SELECT \"Senha\" FROM \"TbUsu\"");
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("SEGREDO"), std::string::npos);
    EXPECT_EQ(t.text("Senha"), Field::secretStandIn);
    EXPECT_TRUE(t.verifySecret("Senha", "SEGREDO123"));
    EXPECT_FALSE(t.verifySecret("Senha", "SEGREDO12345"));
    EXPECT_FALSE(t.verifySecret("Senha", "segredo123"));
    EXPECT_TRUE(t.value("ConfSenha").isNull());
    EXPECT_EQ(t.text("ConfSenha"), "");
    // A secret that was never set matches nothing, not even the empty text; otherwise a record
    // without a password would accept a blank one.
    EXPECT_FALSE(t.verifySecret("ConfSenha", ""));
    // Writing the stand-in back (as a bound edit does) keeps the stored hash.
    t.edit();
    t.setText("Senha", t.text("Senha"));
    t.setText("Departamento", "TI");
    t.post();
    EXPECT_EQ(home.scalar("SELECT \"Senha\" FROM \"TbUsu\""), stored);
    EXPECT_TRUE(t.verifySecret("Senha", "SEGREDO123"));
    // A new text replaces it; the empty text clears it.
    t.edit();
    t.setText("Senha", "NOVA");
    t.post();
    EXPECT_NE(home.scalar("SELECT \"Senha\" FROM \"TbUsu\""), stored);
    EXPECT_TRUE(t.verifySecret("Senha", "NOVA"));
    t.edit();
    t.setText("Senha", "");
    t.post();
    EXPECT_EQ(count("TbUsu", "\"Senha\" IS NULL"), "1");
    EXPECT_EQ(t.text("Senha"), "");
    // The employee's password keeps four characters.
    Table &f = dm->TbCadFuncionario;
    f.open();
    f.append();
    f.setText("Senha", "123456");
    f.post();
    EXPECT_TRUE(f.verifySecret("Senha", "1234"));
    EXPECT_EQ(f.field("Senha").width(), 4);
    EXPECT_TRUE(f.field("Senha").secret());
}

TEST_P(TableTest, APostTheDatabaseRefusesStaysPending)
{
    // The server needs a trigger function as well as the trigger, while SQLite takes the body
    // inline. Both raise the same words, so a single expected text serves both engines.
    if (onServer())
        home.exec("CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                  "IF NEW.\"Banco\" = 'RECUSADO' THEN RAISE EXCEPTION 'banco recusado'; END IF; "
                  "RETURN NEW; END $$; CREATE TRIGGER recusa BEFORE INSERT ON \"tblBancos\" "
                  "FOR EACH ROW EXECUTE FUNCTION recusa()");
    else
        home.exec("CREATE TRIGGER recusa BEFORE INSERT ON tblBancos WHEN NEW.Banco = 'RECUSADO' "
                  "BEGIN SELECT RAISE(ABORT, 'banco recusado'); END");
    Table &t = dm->CadBanco;
    t.open();
    t.append();
    t.setText("Banco", "RECUSADO");
    // The engine's message reaches the caller with the table object's name in front, and the
    // record stays in insert mode with its text, ready to be corrected and posted again.
    EXPECT_EQ(errorOf([&] { t.post(); }), "CadBanco: banco recusado");
    EXPECT_EQ(t.state(), TableState::Insert);
    EXPECT_TRUE(t.modified());
    EXPECT_EQ(t.text("Banco"), "RECUSADO");
    // Settling runs into the same refusal and keeps the change too.
    EXPECT_NE(errorOf([&] { t.append(); }), "");
    EXPECT_EQ(t.text("Banco"), "RECUSADO");
    t.setText("Banco", "ACEITO");
    t.post();
    EXPECT_EQ(banks(), "ACEITO");
}

// The worked example of Table.h's positioning rules, step by step over three banks: the
// current record, bof and eof after each call, and whether the state notification was sent.
TEST_P(TableTest, PositioningFollowsTheRulesStepByStep)
{
    addBanks({"A", "B", "C"});
    Table &t = dm->CadBanco;
    Recorder rec;
    t.addObserver(&rec);
    // The steps depend on each other: each starts from where the one before left the table, so
    // adding, removing or moving one changes what the following ones expect.
    struct Step
    {
        const char *call;
        std::function<void()> run;
        int recNo;
        bool bof, eof;
        const char *current; // "Banco" of the current record
        bool stateChanged;
    };
    // Moving onto the last row with next does not set eof, only trying to go past it does, while
    // last sets it at once. moveTo(9) stops at the last row, index 2, without eof. Open and close
    // expect no StateChanged, although the state changes.
    const Step steps[] = {
        {"open", [&] { t.open(); }, 0, true, false, "A", false},
        {"next", [&] { t.next(); }, 1, false, false, "B", false},
        {"next", [&] { t.next(); }, 2, false, false, "C", false},
        {"next past the end", [&] { t.next(); }, 2, false, true, "C", false},
        {"prior", [&] { t.prior(); }, 1, false, false, "B", false},
        {"first", [&] { t.first(); }, 0, true, false, "A", false},
        {"prior before the start", [&] { t.prior(); }, 0, true, false, "A", false},
        {"last", [&] { t.last(); }, 2, false, true, "C", false},
        {"append", [&] { t.append(); }, 3, false, true, "", true},
        {"cancel", [&] { t.cancel(); }, 2, false, true, "C", true},
        {"moveTo(9)", [&] { t.moveTo(9); }, 2, false, false, "C", false},
        {"moveTo(0)", [&] { t.moveTo(0); }, 0, true, false, "A", false},
        {"edit", [&] { t.edit(); }, 0, true, false, "A", true},
        {"delete while editing", [&] { t.remove(); }, 0, true, false, "B", true},
        {"locate found", [&] { EXPECT_TRUE(t.locate("Banco", "C")); }, 1, false, false, "C", false},
        {"locate not found", [&] { EXPECT_FALSE(t.locate("Banco", "Z")); }, 1, false, false, "C",
         false},
        {"append and post",
         [&] {
             t.append();
             t.setText("Banco", "D");
             t.post();
         },
         2, false, false, "D", true},
        {"delete the last", [&] { t.remove(); }, 1, false, false, "C", false},
        {"filter on",
         [&] {
             // The switch is still off here, so this only stores the text; the next call applies
             // it and C becomes row 0.
             t.setFilter("Banco='C'");
             t.setFiltered(true);
         },
         0, true, false, "C", false},
        {"filter to nothing", [&] { t.setFilter("Banco='Z'"); }, -1, true, true, "", false},
        {"close", [&] { t.close(); }, -1, true, true, "", false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.call);
        // Cleared before the step runs, so saw() tells about this step alone.
        rec.events.clear();
        s.run();
        EXPECT_EQ(t.recNo(), s.recNo);
        EXPECT_EQ(t.bof(), s.bof);
        EXPECT_EQ(t.eof(), s.eof);
        EXPECT_EQ(t.text("Banco"), s.current);
        EXPECT_EQ(rec.saw(TableEvent::StateChanged), s.stateChanged);
    }
    // The last step was the close and nothing has cleared the list since, so its events are still
    // here.
    EXPECT_TRUE(rec.saw(TableEvent::Closed));
    EXPECT_EQ(banks(), "B,C");
    // The recorder is a local that dies before the module does, so the table must not keep a
    // pointer to it.
    t.removeObserver(&rec);
}

TEST_P(TableTest, ObserversWriteTheirTextBeforePostAndSettle)
{
    addBanks({"A", "B"});
    Table &t = dm->CadBanco;
    Recorder rec;
    std::string typed;
    // Stands in for a bound control: when the table asks for pending text, it writes what was
    // typed. An empty text means that nothing was typed, so the record is left alone.
    rec.onEvent = [&](TableEvent e) {
        if (e == TableEvent::UpdateRecord && !typed.empty())
            t.setText("Banco", typed);
    };
    t.addObserver(&rec);
    t.open();
    EXPECT_TRUE(rec.saw(TableEvent::Opened));
    t.edit();
    // Set after edit and never passed to setText here, so the only way it can reach the record is
    // through the UpdateRecord event.
    typed = "DIGITADO";
    t.next(); // the move settles: the control's text goes in and is posted
    typed.clear();
    EXPECT_EQ(bank(1), "DIGITADO");
    EXPECT_EQ(t.text("Banco"), "B");
    // Nothing has cleared the list since the observer was added, so these events may come from the
    // open, the edit or the move.
    for (auto e : {TableEvent::StateChanged, TableEvent::FieldChanged, TableEvent::DataChanged,
                   TableEvent::Scrolled, TableEvent::UpdateRecord})
        EXPECT_TRUE(rec.saw(e)) << static_cast<int>(e);
    t.edit();
    typed = "EM POST";
    t.post();
    EXPECT_EQ(bank(2), "EM POST");
    t.removeObserver(&rec);
    // Emptied after the observer is removed, so an event from the close could only be here if the
    // table still called it.
    rec.events.clear();
    t.close();
    EXPECT_TRUE(rec.events.empty());
}

TEST_P(TableTest, TwoTableObjectsOverOneTableSeeEachOtherOnlyAfterReopening)
{
    Table &clientes = dm->TbCadCliente;
    Table &filtro = dm->TbCadResFiltro;
    clientes.open();
    filtro.open();
    // Once read (here by the count), the rows are held: the rule below is about them. A
    // lookup that asks the engine (a locate before any read) would see newer rows.
    ASSERT_EQ(filtro.recordCount(), 0);
    clientes.append();
    clientes.setText("CPF", "123.456.789-09");
    clientes.setText("Razao_Social", "FULANO");
    clientes.post();
    EXPECT_EQ(filtro.recordCount(), 0);
    // The search runs over the held rows, of which there are none, so the client just stored is
    // not found until the object is reopened.
    EXPECT_FALSE(filtro.locate("CPF", "123.456.789-09"));
    filtro.close();
    filtro.open();
    EXPECT_TRUE(filtro.locate("CPF", "123.456.789-09"));
    EXPECT_EQ(filtro.text("Razao_Social"), "FULANO");
    EXPECT_FALSE(filtro.hasField("Senha")); // its own column subset
    // A change through one object shows in the other after refresh.
    clientes.edit();
    clientes.setText("Razao_Social", "FULANO DE TAL");
    clientes.post();
    EXPECT_EQ(filtro.text("Razao_Social"), "FULANO");
    // The object holds this row since reopening, so refresh is enough to bring in the new name; a
    // row it had never read would need another open.
    filtro.refresh();
    EXPECT_EQ(filtro.text("Razao_Social"), "FULANO DE TAL");
    // A delete through one object leaves the other's copy until it is read again.
    clientes.remove();
    EXPECT_EQ(filtro.recordCount(), 1);
    // Refresh finds the held row gone from the table and drops it, so the count goes from 1 to 0.
    filtro.refresh();
    EXPECT_EQ(filtro.recordCount(), 0);
}

TEST_P(TableTest, MemoAndBytesKeepTheirContent)
{
    Table &msg = dm->TbMSG;
    msg.open();
    msg.append();
    // A line break of two characters, accents and single quotes, all of which must come back
    // unchanged from the memo column.
    const std::string text = "007\r\nlinha com acentuação e 'aspas'";
    msg.setText("MSG", text);
    msg.setText("DATA", "20/12/26");
    msg.post();
    EXPECT_EQ(home.scalar("SELECT \"MSG\" FROM \"Tb_MSG\""), text);
    EXPECT_EQ(yesNo("Tb_MSG", "LIDA"), "False");
    Table &sis = dm->TbSIS;
    // There is no open call for this object. Append fails on a closed one, so the case relies on
    // TbSIS being open already.
    sis.append();
    // The zero would end the data early if it were handled as a C string, and 255 is not valid in
    // UTF-8 text. The stored length of 6 shows that the column received all the bytes.
    Value::Bytes bmp = {'B', 'M', 0, 1, 2, 255};
    sis.setValue("Logo", Value::bytes(bmp));
    sis.post();
    EXPECT_EQ(sis.value("Logo").asBytes(), bmp);
    EXPECT_EQ(home.scalar("SELECT length(\"Logo\") FROM \"Tbl_Empresa\""), "6");
    sis.edit();
    sis.setValue("Logo", Value()); // a picture of another kind empties the column
    sis.post();
    EXPECT_TRUE(sis.value("Logo").isNull());
}

// Runs on SQLite alone, through its file path, because the fixture's SQL uses that engine's
// unquoted names.
TEST(TableMemory, MemoryPerRowStaysCloseToTheText)
{
    test::TempHome home;
    TModuloDados module{openSqlite(home.dbPath())};
    std::string sql = "INSERT INTO tbl_Estatisticas02 (Data, Hora, Usuario, Empresa, Consultado, "
                      "Doc, Numero) VALUES ";
    // Builds one INSERT with 20000 rows, with a comma before each but the first; sending them one
    // by one would mean 20000 statements.
    for (int i = 0; i < 20000; ++i) {
        sql += (i ? "," : "");
        sql += "('2026-12-20 00:00:00', '1899-12-30 10:11:12', 'OPERADOR', 'EMPRESA CLIENTE "
               "LTDA', 'FULANO DE TAL DA SILVA', 'CPF', '123.456.789-09')";
    }
    home.exec(sql);
    Table &t = module.TbEstatistica02;
    t.open();
    ASSERT_EQ(t.recordCount(), 20000);
    // Each row has 105 characters plus the digits of its ID, all ASCII, so characters equal bytes.
    // For IDs 1 to 20000 that makes 2188894 bytes, and the object may use up to twice as much,
    // 4377788.
    const std::size_t textBytes =
        std::stoul(home.scalar("SELECT SUM(length(CAST(ID AS TEXT)) + length(Data) + length(Hora) "
                               "+ length(Usuario) + length(Empresa) + length(Consultado) + "
                               "length(Doc) + length(Numero)) FROM tbl_Estatisticas02"));
    // Allocation comes in 1 MiB chunks; measured on enough rows to fill them.
    EXPECT_LE(t.memoryUsage(), 2 * textBytes) << t.memoryUsage() << " vs " << textBytes;
    // Reads the last row, to show that the compact storage still finds its values. The stored date
    // part, 1899-12-30, is left out when a time is shown.
    EXPECT_EQ(t.rowText(19999, "Hora"), "10:11:12");
}

TEST_P(TableTest, DateRangeAndYesNoFiltersOverStoredRows)
{
    home.exec("INSERT INTO \"Tb_MSG\" (\"DE\", \"PARA\", \"LIDA\", \"DATA\") VALUES "
              "('ANA', 'BETO', FALSE, '2026-11-30 00:00:00'), ('ANA', 'BETO', TRUE, '2026-12-01 "
              "00:00:00'),"
              "('CAIO', 'BETO', FALSE, '2026-12-31 00:00:00'), ('ANA', 'CAIO', FALSE, '2027-01-01 "
              "00:00:00')");
    Table &t = dm->TbMSG;
    t.open();
    t.setFiltered(true);
    // Both ends of the date range count: rows 2 and 3 lie exactly on 1 and 31 December, rows 1 and
    // 4 one day outside. Column names and the word "and" are matched without regard to case, as
    // Para and And show.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DATA>='01/12/26'and DATA<='31/12/26'", "2,3"},
        {"Para='BETO'and Lida='False'", "1,3"},
        {"PARA='BETO'And LIDA='True'", "2"},
        {"DE<>'ANA'", "3"},
        {"ID>'2'", "3,4"},
    };
    for (const auto &[expr, ids] : cases) {
        // The filter is already switched on, so each new text takes effect at once and the loop
        // below sees only its rows.
        t.setFilter(expr);
        std::string got;
        for (int i = 0; i < t.recordCount(); ++i) {
            if (i)
                got += ',';
            got += t.rowText(i, "ID");
        }
        EXPECT_EQ(got, ids) << expr;
    }
}

TEST_P(TableTest, AutoNumbersAreNeverReusedAfterADelete)
{
    Table &t = dm->CadBanco;
    t.open();
    for (const char *name : {"A", "B"}) {
        t.append();
        t.setText("Banco", name);
        t.post();
    }
    EXPECT_EQ(t.text("Codigo"), "2");
    // B, number 2, is current after its post. Numbering from the highest one left would give C the
    // 2 again, and anything still referring to the deleted bank would then point to C; the engine
    // gives 3.
    t.remove(); // the highest number goes
    t.append();
    t.setText("Banco", "C");
    t.post();
    EXPECT_EQ(t.text("Codigo"), "3");
    EXPECT_EQ(home.list("SELECT \"Codigo\" FROM \"tblBancos\" ORDER BY 1"), "1,3");
}

TEST_P(TableTest, MoneyTypedInTheBrazilianFormat)
{
    Table &t = dm->TbCadProtesto;
    t.open();
    t.append();
    // A dot before exactly three digits groups thousands, so "1.234" is 1234, yet "0.125" stays a
    // decimal, as do "12.5" and "1.2345". When a comma is present it marks the decimals. The fifth
    // decimal is rounded: "1,00005" is 10000.5 ten-thousandths and becomes 10001.
    const std::vector<std::pair<const char *, std::int64_t>> cases = {
        {"1.234,56", 12345600}, {"1.234", 12340000},      {"12.345.678", 123456780000},
        {"1234,5", 12345000},   {"R$ 10", 100000},        {"1234.56", 12345600},
        {"12.5", 125000},       {"0.125", 1250},          {"1.2345", 12345},
        {"-1.000", -10000000},  {"1.234,5678", 12345678}, {"1,00005", 10001},
    };
    for (const auto &[typed, tenThousandths] : cases) {
        t.setText("Valor", typed);
        EXPECT_EQ(t.value("Valor").asCurrency().tenThousandths, tenThousandths) << typed;
    }
    // Groups of the wrong size, more than one decimal comma, a word, and a dot after the decimal
    // comma.
    for (const char *bad : {"1.23.4", "1,2,3", "dez", "1.234,5.6"})
        EXPECT_EQ(errorOf([&] { t.setText("Valor", bad); }),
                  std::string("TbCadProtesto: '") + bad + "' não é um valor monetário válido")
            << bad;
}

// A filter reads a number as the table object stores it, so typing the same text into the
// column and into the filter finds the row.
TEST_P(TableTest, AFilterFindsMoneyAsItWasTypedIntoTheColumn)
{
    Table &t = dm->TbCadProtesto;
    t.open();
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"1.234", "1234,00"}, {"12.345.678", "12345678,00"}, {"1.234,56", "1234,56"},
        {"12.5", "12,50"},    {"-1.000", "-1000,00"},
    };
    for (const auto &[typed, shown] : cases) {
        t.append();
        t.setText("Valor", typed);
        t.post();
    }
    t.setFiltered(true);
    // The five values differ, so each filter must find exactly one row. If the filter read "1.234"
    // as a decimal while the column stored 1234, the count would be 0.
    for (const auto &[typed, shown] : cases) {
        t.setFilter(std::string("Valor='") + typed + "'");
        ASSERT_EQ(t.recordCount(), 1) << typed;
        EXPECT_EQ(t.rowText(0, "Valor"), shown) << typed;
    }
    // Both limits are rows of their own and are left out by the strict comparisons; 12,50 and
    // -1000,00 lie below the range, which leaves 1234,56.
    t.setFilter("Valor>'1.234'and Valor<'12.345.678'");
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.rowText(0, "Valor"), "1234,56");
}

// Runs the TEST_P cases once for each engine and puts the engine's name into the test's name, so a
// failure shows which one it came from.
INSTANTIATE_TEST_SUITE_P(Engines, TableTest, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });
