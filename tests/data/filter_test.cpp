// Filter expressions: the forms the screens build, evaluated on rows in memory, and the
// expressions that must be refused.
#include "data/Filter.h"
#include "data/Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

using namespace caldrin;

namespace {

// A fixed current year for reading two-digit years, so the results do not depend on the day the
// tests run.
constexpr int kYear = 2026;

// Fields not set here, such as the seconds, keep the defaults of DateTime.
DateTime date(int y, int m, int d, int h = 0, int min = 0)
{
    DateTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    t.hour = h;
    t.minute = min;
    return t;
}

// The parameter is unsigned char because std::tolower is undefined for negative values, which
// plain char can give for bytes outside ASCII. Used for column names only; values are compared as
// they stand.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The columns a row of the tests has, found by name without regard to case as the table object
// finds them.
const std::map<std::string, FieldKind> kKinds = {
    {"cpf", FieldKind::Text},
    {"nome", FieldKind::Text},
    {"numero", FieldKind::Text},
    {"obs", FieldKind::Memo},
    {"descontinuar", FieldKind::Boolean},
    {"lida", FieldKind::Boolean},
    {"id", FieldKind::AutoNumber},
    {"qtd", FieldKind::SmallInt},
    {"valor", FieldKind::Currency},
    {"data", FieldKind::DateTime},
    {"foto", FieldKind::Bytes},
};

using Row = std::map<std::string, Value>; // lower-case column name -> value; absent: null

// numero and foto are left out on purpose: eval hands a missing column to the filter as null.
Row baseRow()
{
    return {
        {"cpf", Value::text("123.456.789-09")},
        {"nome", Value::text("D'ÁVILA")},
        {"obs", Value::text("linha")},
        {"descontinuar", Value::boolean(false)},
        {"lida", Value::boolean(true)},
        {"id", Value::integer(57)},
        {"qtd", Value::integer(-3)},
        {"valor", Value::currency(125000)}, // 12,50
        {"data", Value::dateTime(date(2006, 1, 15))},
    };
}

// Gives one kind per clause, in clause order, so a column named in two clauses appears twice. A
// column that kKinds lacks throws std::out_of_range, which is a mistake in the test and not a
// refusal by the filter.
std::vector<FieldKind> kindsOf(const Filter &f)
{
    std::vector<FieldKind> kinds;
    for (const auto &c : f.clauses())
        kinds.push_back(kKinds.at(lower(c.column)));
    return kinds;
}

// Parses and evaluates in one step, giving the kinds and the year with the call, so no prepare is
// needed and the filter can be const.
bool eval(const std::string &expression, const Row &row, int year = kYear)
{
    const Filter f = Filter::parse(expression, "TbCadCSF");
    // The filter asks for values by clause index, not by column, so the callback maps the index
    // back to the clause's column name and looks that up in the row.
    return f.matches(
        [&](std::size_t i) {
            auto it = row.find(lower(f.clauses()[i].column));
            return it == row.end() ? Value() : it->second;
        },
        kindsOf(f), year);
}

struct Case
{
    const char *expression;
    bool expected;
};

// Each failure prints its expression, which tells the cases of one table apart.
void runCases(const std::vector<Case> &cases, const Row &row)
{
    for (const Case &c : cases)
        EXPECT_EQ(eval(c.expression, row), c.expected) << c.expression;
}

} // namespace

// The whole text counts: a trailing space makes a different value, while the case of the column
// name does not matter. In the ordering, a text that continues past the bound is greater, so
// 123.456.789-09 lies above 123.
TEST(Filter, TextColumnsCompareExactly)
{
    runCases({{"CPF='123.456.789-09'", true},
              {"CPF='123.456.789-0'", false},
              {"CPF='123.456.789-09 '", false},
              {"cpf='123.456.789-09'", true},
              {"Cpf = '123.456.789-09'", true},
              {"CPF<>'123.456.789-09'", false},
              {"CPF<>'000.000.000-00'", true},
              {"CPF>'123'", true},
              {"CPF<'123'", false},
              {"Nome='D''ÁVILA'", true},
              {"Obs='linha'", true}},
             baseRow());
}

// A closing quote ends a value, so the joining word may follow it without a space, as in
// 'D''ÁVILA'AND. Column names keep the spelling of the expression, and finding the column without
// regard to case is left to whoever supplies the values.
TEST(Filter, ParsesClausesAndUndoublesQuotes)
{
    const Filter f = Filter::parse("Nome='D''ÁVILA'AND ID>='5'and Data<'01/01/07'", "T");
    ASSERT_EQ(f.clauses().size(), 3u);
    EXPECT_EQ(f.clauses()[0].column, "Nome");
    EXPECT_EQ(f.clauses()[0].value, "D'ÁVILA");
    EXPECT_EQ(f.clauses()[1].op, Filter::Op::Ge);
    EXPECT_EQ(f.clauses()[1].value, "5");
    EXPECT_EQ(f.clauses()[2].op, Filter::Op::Lt);
    // Of the four quotes the outer two delimit the value and the inner pair stands for one quote.
    // With just two quotes the value is empty.
    EXPECT_EQ(Filter::parse("A=''''", "T").clauses()[0].value, "'");
    EXPECT_EQ(Filter::parse("A=''", "T").clauses()[0].value, "");
    // A blank expression is no error: it gives a filter without clauses.
    EXPECT_TRUE(Filter::parse("   ", "T").clauses().empty());
}

// The quoted value is read as a number before comparing, so leading zeros, surrounding spaces and
// either decimal sign make no difference. Valor holds 125000 ten-thousandths: 12,5 and 12.50 both
// equal it, 12,4999 is 124999 and lies just below.
TEST(Filter, NumbersCompareNumerically)
{
    runCases({{"ID='57'", true},
              {"ID='057'", true},
              {"ID=' 57 '", true},
              {"ID='57,0'", true},
              {"ID='58'", false},
              {"ID<>'58'", true},
              {"ID>'56'", true},
              {"ID>'57'", false},
              {"ID<'57'", false},
              {"ID<='57'", true},
              {"ID>='58'", false},
              {"ID>'9'", true}, // as a text "57" < "9"
              {"Qtd='-3'", true},
              {"Qtd<'0'", true},
              {"Valor='12,5'", true},
              {"Valor='12.50'", true},
              {"Valor>'12,4999'", true},
              {"Valor='12'", false}},
             baseRow());
}

// The words True and False are matched without regard to case.
TEST(Filter, YesNoAgainstTrueAndFalse)
{
    runCases({{"Descontinuar='False'", true},
              {"Descontinuar='false'", true},
              {"Descontinuar='TRUE'", false},
              {"Descontinuar<>'True'", true},
              {"LIDA='True'", true},
              {"Lida='False'", false}},
             baseRow());
}

// A row passes when each clause holds, and one failing clause is enough to drop it, whether it
// comes first or last. The joining word is taken in small, capital or mixed letters, with or
// without a space before it.
TEST(Filter, ClausesJoinedByAnd)
{
    runCases({{"CPF='123.456.789-09'and Descontinuar='False'", true},
              {"CPF='123.456.789-09'And Descontinuar='False'", true},
              {"CPF='123.456.789-09'AND Descontinuar='False'", true},
              {"CPF='123.456.789-09'  and   Descontinuar = 'False'", true},
              {"CPF='123.456.789-09'and Descontinuar='True'", false},
              {"CPF='999.456.789-09'and Descontinuar='False'", false},
              {"CPF='123.456.789-09'and Descontinuar='False'and ID='57'", true},
              {"CPF='123.456.789-09'and Descontinuar='False'and ID='56'", false}},
             baseRow());
}

// A null equals the empty text and differs from any given value, so <> lets it through. It is
// neither 0 nor False, and the ordering operators drop it: ID<'100' does not hold for a null ID.
TEST(Filter, NullValues)
{
    const Row row = {}; // every column null
    runCases({{"Numero=''", true},
              {"Numero='x'", false},
              {"Numero<>'x'", true},
              {"ID='0'", false},
              {"ID<>'57'", true},
              {"ID<'100'", false},
              {"Data>='01/01/06'", false},
              {"Data<>'01/01/06'", true},
              {"Descontinuar='False'", false}},
             row);
}

TEST(Filter, SqlLookingTextIsJustAValue)
{
    // The screens double the quotes of typed text: the whole text is one value.
    const std::string typed = "CPF='x'' OR ''1''=''1'";
    // The outer quotes delimit and each doubled pair inside becomes one quote, so OR and the
    // equals signs end up within the value and are not read as syntax.
    EXPECT_EQ(Filter::parse(typed, "T").clauses()[0].value, "x' OR '1'='1");
    EXPECT_FALSE(eval(typed, baseRow()));
    // A row that really holds this odd text is found, which shows that it is compared as data and
    // not merely rejected.
    Row tricky = baseRow();
    tricky["cpf"] = Value::text("x' OR '1'='1");
    EXPECT_TRUE(eval(typed, tricky));
    EXPECT_FALSE(eval("CPF='x''; DROP TABLE tbl_CSF; --'", baseRow()));
    // Undoubled, the same text is no expression at all.
    EXPECT_THROW(Filter::parse("CPF='x' OR '1'='1'", "T"), DataError);
}

// A date without a time stands for the start of that day. Rows stored without a time therefore
// meet both >= and <= with the same date, and a range with equal bounds finds that day.
TEST(Filter, DateRanges)
{
    Row row = baseRow(); // Data 15/01/2006
    runCases({{"Data>='01/01/06'and Data<='31/01/06'", true},
              {"Data>='15/01/06'and Data<='15/01/06'", true}, // equal bounds include the day
              {"Data>='15/01/2006'and Data<='15/01/2006'", true},
              {"data>='16/01/06'and DATA<='31/01/06'", false},
              {"Data>='01/01/06'and Data<='14/01/06'", false},
              {"Data='15/01/06'", true},
              {"Data<>'15/01/06'", false},
              {"Data<'15/01/06'", false},
              {"Data>'14/01/06'", true}},
             row);

    // With a time of day in the row, the bound can carry one too: 10:00 meets <= '15/01/06 10:00'
    // but not <. The day alone still works as a lower bound.
    row["data"] = Value::dateTime(date(2006, 1, 15, 10, 0));
    EXPECT_TRUE(eval("Data>='15/01/06'", row));
    EXPECT_TRUE(eval("Data<='16/01/06'", row));
    EXPECT_TRUE(eval("Data<='15/01/06 10:00'", row));
    EXPECT_FALSE(eval("Data<'15/01/06 10:00'", row));

    // Both ends of the month belong to the range, and the day before it does not. The year 26 is
    // read as 2026, the current year of these tests.
    row["data"] = Value::dateTime(date(2026, 12, 31));
    EXPECT_TRUE(eval("Data>='01/12/26'and Data<='31/12/26'", row));
    row["data"] = Value::dateTime(date(2026, 12, 1));
    EXPECT_TRUE(eval("Data>='01/12/26'and Data<='31/12/26'", row));
    row["data"] = Value::dateTime(date(2026, 11, 30));
    EXPECT_FALSE(eval("Data>='01/12/26'and Data<='31/12/26'", row));
}

TEST(Filter, TwoDigitYearsFollowTheCurrentYear)
{
    // In 2026 a two-digit year lies in 1946..2045.
    Row row = baseRow();
    // The two ends of the range are tried: 46 gives 1946 and 45 gives 2045. Moved along with the
    // year, the same range for 2067 would be 1987..2086, where 46 can only be 2046.
    row["data"] = Value::dateTime(date(1946, 3, 1));
    EXPECT_TRUE(eval("Data='01/03/46'", row, 2026));
    EXPECT_FALSE(eval("Data='01/03/46'", row, 2067)); // then 46 means 2046
    row["data"] = Value::dateTime(date(2045, 3, 1));
    EXPECT_TRUE(eval("Data='01/03/45'", row, 2026));

    // One parsed filter re-reads its dates when the year it is evaluated for changes.
    Filter f = Filter::parse("Data='01/03/46'", "T");
    // The row is captured by reference, so the value assigned after this line is the one the
    // filter sees.
    auto valueOf = [&](std::size_t) { return row["data"]; };
    row["data"] = Value::dateTime(date(1946, 3, 1));
    EXPECT_TRUE(f.matches(valueOf, {FieldKind::DateTime}, 2026));
    // Same filter, same row, another year: a date kept from the call before would still match
    // here.
    EXPECT_FALSE(f.matches(valueOf, {FieldKind::DateTime}, 2067));
}

// For many rows the kinds and the year are given once, and matches then takes just the values.
// Calling it before prepare is an error, not a row that fails to match.
TEST(Filter, PrepareOnceThenEvaluate)
{
    Filter f = Filter::parse("ID>='10'and Descontinuar='False'", "TbCadCSF");
    EXPECT_THROW(f.matches([](std::size_t) { return Value(); }), DataError);
    f.prepare({FieldKind::Integer, FieldKind::Boolean}, kYear);
    int passing = 0;
    for (int id = 0; id < 100; ++id) {
        // Even ids get Descontinuar false and pass that clause; odd ones get true and are dropped.
        const bool off = id % 2 == 0;
        passing += f.matches(
            [&](std::size_t i) { return i == 0 ? Value::integer(id) : Value::boolean(!off); });
    }
    EXPECT_EQ(passing, 45); // even ids 10..98
    // One kind for two clauses is refused: prepare needs exactly one for each clause, in their
    // order.
    EXPECT_THROW(f.prepare({FieldKind::Integer}, kYear), DataError);
}

// The grammar is strict: column, operator, quoted value, joined by and. Whatever is left over or
// lacking is refused as a whole, so a misread filter cannot quietly show the wrong rows.
TEST(Filter, UnreadableExpressionsAreDataErrors)
{
    const char *bad[] = {
        "CPF='123",       // missing closing quote
        "CPF='12''3",     // the doubled quote leaves it open
        "Nome='D'ÁVILA'", // a quote inside the value not doubled
        "CPF=='1'",       // unknown operator
        "CPF=>'1'",
        "CPF!='1'",
        "CPF LIKE '1'",
        "CPF '1'", // no operator
        "CPF",
        "CPF=",
        "CPF=1",     // values are always quoted
        "CPF='1' x", // trailing garbage
        "CPF='1')",
        "CPF='1'or ID='2'",
        "CPF='1' and", // nothing after and
        "CPF='1'and",
        "CPF='1' and and ID='2'",
        "='1'", // empty column name
        "CPF='1' and ='2'",
        "'1'='1'",
        "[CPF='1'",
    };
    for (const char *e : bad) {
        try {
            Filter::parse(e, "TbCadCSF");
            ADD_FAILURE() << "accepted: " << e;
        } catch (const DataError &err) {
            const std::string msg = err.what();
            // rfind with position 0 looks at the start alone, so this is a prefix test: the
            // message must begin with the table name given to parse.
            EXPECT_EQ(msg.rfind("TbCadCSF: ", 0), 0u) << msg;
            // Something of at least a few words must follow the prefix; the next check wants the
            // full expression quoted in it.
            EXPECT_GT(msg.size(), std::string("TbCadCSF: ").size() + 10) << msg;
            EXPECT_NE(msg.find(e), std::string::npos) << "names the expression: " << msg;
        }
    }
}

// These expressions are well formed, and the error arises when a value is read as its column's
// kind. That is why they go through eval with its kinds. ID='1,23456' has five decimals where four
// can be held, and an untouched date mask is no date.
TEST(Filter, ValuesTheColumnCannotHoldAreDataErrors)
{
    const char *bad[] = {
        "ID='abc'",
        "ID=''",
        "ID='5x'",
        "ID='1,23456'",
        "Valor='12,5,0'",
        "Qtd='-'",
        "Data='32/01/06'",
        "Data='x'",
        "Data=''",
        "Data='  /  /  '",
        "Descontinuar='Sim'",
        "Descontinuar='1'",
        "Foto='x'",
        "ID='x'' OR ''1''=''1'",
    };
    for (const char *e : bad) {
        try {
            // The base row has no foto, so its value is null. The clause on it must be refused all
            // the same, because of the column's kind and not of what the row holds.
            eval(e, baseRow());
            ADD_FAILURE() << "accepted: " << e;
        } catch (const DataError &err) {
            EXPECT_EQ(std::string(err.what()).rfind("TbCadCSF: ", 0), 0u) << err.what();
        }
    }
}

// The refusal of a number names the column's own kind: a small integer is not called an integer.
TEST(Filter, ANonNumberNamesTheKindOfTheColumn)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Qtd='-'", "a coluna Qtd é do tipo inteiro curto"},
        {"ID='abc'", "a coluna ID é do tipo auto-numeração"},
        {"Valor='doze'", "a coluna Valor é do tipo moeda"},
    };
    for (const auto &[expression, said] : cases) {
        try {
            eval(expression, baseRow());
            ADD_FAILURE() << "accepted: " << expression;
        } catch (const DataError &err) {
            const std::string msg = err.what();
            // Only the end of the message is fixed here, where the column and its kind are named.
            EXPECT_TRUE(msg.ends_with(said)) << msg;
        }
    }
}

// A value quoted by quotedFilterText and parsed back is the same text again: among rows holding
// every one of these texts, each equality built by equalsFilter keeps exactly its own row.
TEST(Filter, QuotedValuesMatchExactlyTheRowHoldingThatText)
{
    // The list holds the texts most easily confused once quoted: empty, one quote, two quotes,
    // text already in quotes, and one that looks like a further clause.
    const std::vector<std::string> values = {
        "", "'", "''", "O'BRIEN", "D''AVILA", "'ALFA'", "'A'B'", "x'or Nome<>'", "SEM ASPA",
    };
    // Quoting doubles each quote inside and adds one at either end, so a lone quote becomes four.
    EXPECT_EQ(quotedFilterText("O'BRIEN"), "'O''BRIEN'");
    EXPECT_EQ(equalsFilter("Nome", "'"), "Nome=''''");
    for (const std::string &v : values) {
        SCOPED_TRACE(equalsFilter("Nome", v));
        const Filter f = Filter::parse(equalsFilter("Nome", v), "T");
        ASSERT_EQ(f.clauses().size(), 1u);
        EXPECT_EQ(f.clauses()[0].value, v);
        std::vector<std::string> kept;
        // Each filter runs against a row for each text in the list, so a value that lost or gained
        // a quote on the way would miss its own row or keep a neighbour's, for example ' in place
        // of ''.
        for (const std::string &held : values) {
            Row row = baseRow();
            row["nome"] = Value::text(held);
            if (eval(equalsFilter("Nome", v), row))
                kept.push_back(held);
        }
        EXPECT_EQ(kept, std::vector<std::string>{v});
    }
}
