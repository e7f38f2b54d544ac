// One stored form per CPF and CNPJ: the number as an operator gives it becomes the masked form
// in every document column, and numbers stored in another form are rewritten into it.
#include "data/ColumnCatalog.h"
#include "data/Database.h"
#include "data/Table.h"
#include "rules/DocumentRewrite.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

using namespace caldrin;
using documents::Kind;

TEST(DocumentForms, ANumberAsAnOperatorGivesItHasOneMaskedForm)
{
    struct Case
    {
        Kind kind;
        const char *given, *form;
    };
    const Case cases[] = {
        {Kind::Cpf, "52998224725", "529.982.247-25"},
        {Kind::Cpf, "529.982.247-25", "529.982.247-25"},
        {Kind::Cpf, " 529 982 247 25 ", "529.982.247-25"},
        {Kind::Cpf, "5299822472-5", "529.982.247-25"},
        {Kind::Cpf, "111.444.777-36", "111.444.777-36"}, // wrong check digits: a form all the same
        {Kind::Cnpj, "12abc34501de35", "12.ABC.345/01DE-35"},
        {Kind::Cnpj, "12.abc.345/01de-35", "12.ABC.345/01DE-35"},
        {Kind::Cnpj, "11222333000181", "11.222.333/0001-81"},
        // No whole number: nothing to give.
        {Kind::Cpf, "5299822472", ""},
        {Kind::Cpf, "529982247255", ""},
        {Kind::Cpf, "529.982.24A-25", ""},
        {Kind::Cpf, "   .   .   -  ", ""},
        {Kind::Cpf, "529.98 .247-25", ""},
        {Kind::Cnpj, "12ABC34501DEAB", ""}, // letters in the check digits
        {Kind::Cnpj, "52998224725", ""},
        {Kind::Cpf, "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(documents::normalised(c.kind, c.given), c.form) << c.given;
}

namespace {

class DocumentColumns : public ::testing::TestWithParam<test::TestEngine>
{
protected:
    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "no PostgreSQL test server (CALDRIN_TEST_PG)";
        db = home.connect();
    }
    test::TempHome home{GetParam()};
    std::unique_ptr<Database> db;
};

} // namespace

// Whichever screen, tool or order of typing writes it, the column holds the masked form, so
// the consultation and the locators (which search the masked form) find the party.
TEST_P(DocumentColumns, EveryDocumentColumnKeepsTheMaskedFormHoweverTheNumberIsWritten)
{
    for (const DocumentColumn &c : documentColumns()) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const bool cpf = c.kind == Kind::Cpf;
        Table t(*db, c.table, c.table, {c.key, c.column});
        t.open();
        t.append();
        t.setText(c.column, cpf ? "52998224725" : "12abc34501de35");
        EXPECT_EQ(t.text(c.column), cpf ? "529.982.247-25" : "12.ABC.345/01DE-35");
        t.post();
        // What is not a whole number stays as written: the screens refuse it, check lists it.
        t.append();
        t.setText(c.column, cpf ? "5299822" : "  .   .   /    -  ");
        t.post();
        EXPECT_EQ(home.list("SELECT \"" + std::string(c.column) + "\" FROM \"" + c.table +
                            "\" ORDER BY \"" + c.key + "\""),
                  cpf ? "529.982.247-25,5299822" : "12.ABC.345/01DE-35,  .   .   /    -  ");
    }
    // Other columns keep what was written.
    Table clients(*db, "TbCadCliente", "Tbl_Clientes", {"RG", "User"});
    clients.open();
    clients.append();
    clients.setText("RG", "52998224725");
    EXPECT_EQ(clients.text("RG"), "52998224725");
}

TEST_P(DocumentColumns, TheRewriteMasksWholeNumbersAndNamesWhatItLeaves)
{
    home.exec("INSERT INTO \"Tbl_Clientes\" (\"Codigo_Cliente\", \"Razao_Social\", \"CPF\", "
              "\"CGC\") VALUES (1, 'ANA', '52998224725', NULL), (2, 'BETO', '123.456.789-09', "
              "'12abc34501de35'), (3, 'CAIO', '123 456 789 09', NULL), (4, 'DINO', '5299822', "
              "'  .   .   /    -  '), (5, 'EVA', '111.444.7  -  ', NULL)");
    home.exec("INSERT INTO \"tbl_CSF\" (\"ID\", \"CPF\", \"Descontinuar\") VALUES "
              "(10, '52998224725', FALSE), (11, '52998224725', FALSE), (12, '529.982.247-25', "
              "FALSE)");
    home.exec("INSERT INTO \"Tbl_Empresa\" (\"ID\", \"CNPJ\") VALUES (1, '11222333000181')");

    const DocumentRewrite r = rewriteDocumentForms(*db);
    EXPECT_EQ(r.rewritten, 5);
    const std::vector<std::string> left = {
        // Two clients for one number: which is the party is for the operator to say.
        "Tbl_Clientes registro 3 CPF \"123 456 789 09\": outro cliente já tem o CPF "
        "123.456.789-09",
        "Tbl_Clientes registro 4 CPF \"5299822\": não contém um CPF inteiro",
    };
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(home.list("SELECT \"CPF\" FROM \"Tbl_Clientes\" ORDER BY \"Codigo_Cliente\""),
              "529.982.247-25,123.456.789-09,123 456 789 09,5299822,111.444.7  -  ");
    EXPECT_EQ(home.scalar("SELECT \"CGC\" FROM \"Tbl_Clientes\" WHERE \"Codigo_Cliente\" = 2"),
              "12.ABC.345/01DE-35");
    EXPECT_EQ(home.list("SELECT \"CPF\" FROM \"tbl_CSF\" ORDER BY \"ID\""),
              "529.982.247-25,529.982.247-25,529.982.247-25");
    EXPECT_EQ(home.scalar("SELECT \"CNPJ\" FROM \"Tbl_Empresa\""), "11.222.333/0001-81");

    // Again: nothing more to do.
    const DocumentRewrite again = rewriteDocumentForms(*db);
    EXPECT_EQ(again.rewritten, 0);
    EXPECT_EQ(again.left, left);
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentColumns, ::testing::ValuesIn(test::bothEngines()),
                         [](const auto &info) { return test::engineName(info.param); });
