// The data module and the connection: table objects and their columns, what opens at start,
// and the failures when the database file or a table opened at start is missing.
#include "data/Database.h"
#include "data/Field.h"
#include "data/RowMatch.h"
#include "data/UntModuloDados.h"
#include "data/Value.h"
#include "storage/Connect.h"
#include "support/data/Errors.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

using namespace caldrin;

namespace {

using test::errorOf;

// Gives the column names in the order fields() holds them, so comparing the result with a whole
// vector fails on a missing, extra or moved column alike.
std::vector<std::string> names(const Table &t)
{
    std::vector<std::string> out;
    for (const auto &f : t.fields())
        out.push_back(f.name());
    return out;
}

} // namespace

// Checks each table object by its address, since two tables serve two objects each: Tbl_Clientes
// and tblBancos. The temporary home is declared before the module, so the module is destroyed
// first.
TEST(Module, TableObjectsInOrderWithTheirColumns)
{
    test::TempHome home;
    TModuloDados m(openSqlite(home.dbPath()));
    // Registers a pointer to a local module, which stays valid only while this test runs; the last
    // line of the test clears it.
    setModuloDados(&m);
    EXPECT_EQ(ModuloDados(), &m);
    EXPECT_EQ(m.CALDRIN().name(), "CALDRIN");

    const std::vector<std::pair<Table *, const char *>> objects = {
        {&m.TbUsu, "TbUsu"},
        {&m.CadBanco, "tblBancos"},
        {&m.TbCadCliente, "Tbl_Clientes"},
        {&m.TbCadFuncionario, "Tbl_Funcionarios"},
        {&m.TbCadChequesIrregulares, "tbl_Cheques_Irregulares"},
        {&m.TbCadResFiltro, "Tbl_Clientes"},
        {&m.TbLocBancoCadCheqIrregulares, "tblBancos"},
        {&m.TbCadCSF, "tbl_CSF"},
        {&m.TbCadFalCon, "tbl_Falencia"},
        {&m.TbCadProtesto, "tbl_Protesto"},
        {&m.TbCadRestCom, "tbl_Restricoes"},
        {&m.TbCadTelBloqueio, "tbl_Bloqueio"},
        {&m.TbMSG, "Tb_MSG"},
        {&m.TbEstatistica, "tbl_Estatisticas"},
        {&m.TbEstatistica02, "tbl_Estatisticas02"},
        {&m.TbEstatistica03, "tbl_Estatisticas03"},
        {&m.TbSIS, "Tbl_Empresa"},
    };
    for (const auto &[t, table] : objects) {
        EXPECT_EQ(t->tableName(), table);
        // Compared by address, not by table name: TbLocBancoCadCheqIrregulares must be open while
        // CadBanco, on the same tblBancos, must still be closed.
        const bool atStart =
            t == &m.TbLocBancoCadCheqIrregulares || t == &m.TbEstatistica03 || t == &m.TbSIS;
        EXPECT_EQ(t->active(), atStart) << t->name();
    }
    // The column list belongs to the object, not to the table: this one has six columns of
    // Tbl_Clientes, while TbCadCliente has 21 over the same table.
    EXPECT_EQ(names(m.TbCadResFiltro),
              (std::vector<std::string>{"Codigo_Cliente", "Nome", "CGC", "CPF", "Razao_Social",
                                        "Data_Cad"}));
    EXPECT_EQ(names(m.TbLocBancoCadCheqIrregulares), (std::vector<std::string>{"Codigo", "Banco"}));
    EXPECT_EQ(names(m.TbUsu), (std::vector<std::string>{"IdUsuario", "Nome", "Login", "Senha",
                                                        "ConfSenha", "Departamento", "Acesso"}));
    EXPECT_EQ(m.TbCadCliente.fields().size(), 21u);
    EXPECT_EQ(m.TbCadFuncionario.fields().size(), 22u);
    EXPECT_EQ(m.TbCadTelBloqueio.fields().back().name(), "Descontinuar");
    // The module dies at the end of this scope, so the registered pointer is cleared before it
    // would dangle.
    setModuloDados(nullptr);
}

// Most of the objects read here are closed, so field() has to answer with kind, width and mask
// without the table being opened.
TEST(Module, ColumnObjectsTakeKindWidthAndMask)
{
    test::TempHome home;
    TModuloDados m(openSqlite(home.dbPath()));
    struct Case
    {
        Table *table;
        const char *column;
        FieldKind kind;
        int width;
        const char *mask;
        bool secret;
    };
    // Text columns carry a width; the other kinds, memo and bytes included, expect 0. An empty
    // mask means none is set. The same name can differ by table: Senha is 10, 30 or 4 wide. Each
    // doubled backslash is a single one in the mask itself.
    const Case cases[] = {
        {&m.TbUsu, "IdUsuario", FieldKind::AutoNumber, 0, "", false},
        {&m.TbUsu, "Login", FieldKind::Text, 15, "", false},
        {&m.TbUsu, "Senha", FieldKind::Text, 10, "", true},
        {&m.TbUsu, "ConfSenha", FieldKind::Text, 10, "", true},
        {&m.TbCadCliente, "Senha", FieldKind::Text, 30, "", true},
        {&m.TbCadFuncionario, "Senha", FieldKind::Text, 4, "", true},
        {&m.TbCadCliente, "Data_Cad", FieldKind::DateTime, 0, "!99/99/00;1;_", false},
        {&m.TbCadCliente, "CGC", FieldKind::Text, 22, "", false},
        {&m.TbSIS, "CNPJ", FieldKind::Text, 18, "!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", false},
        {&m.TbSIS, "Logo", FieldKind::Bytes, 0, "", false},
        {&m.TbCadRestCom, "CPF", FieldKind::Text, 20, "", false},
        {&m.TbCadRestCom, "Cep_Empr", FieldKind::Text, 12, "!00000\\-000;1;_", false},
        {&m.TbCadChequesIrregulares, "Valor", FieldKind::Currency, 0, "", false},
        {&m.TbCadCSF, "Qtd", FieldKind::SmallInt, 0, "", false},
        {&m.TbCadCSF, "Codigo_Cliente", FieldKind::Integer, 0, "", false},
        {&m.TbCadCSF, "Descontinuar", FieldKind::Boolean, 0, "", false},
        {&m.TbMSG, "MSG", FieldKind::Memo, 0, "", false},
        {&m.TbEstatistica03, "Duracao", FieldKind::DateTime, 0, "", false},
        {&m.TbSIS, "CEP", FieldKind::Text, 10, "!#####\\-###;1;_", false},
        {&m.TbSIS, "Fone", FieldKind::Text, 18, "!\\(\\0**##\\) -####\\-####;1;_", false},
        {&m.TbCadRestCom, "Fone", FieldKind::Text, 18, "!\\(\\0**##\\)\\ ####\\-####;1;_", false},
        {&m.TbCadTelBloqueio, "Fone_Negat", FieldKind::Text, 18, "!\\(\\0**##\\)\\ ####\\-####;1;_",
         false},
        {&m.TbCadFuncionario, "Data_Emissao", FieldKind::DateTime, 0, "!99/99/00;1;_", false},
        {&m.TbCadFalCon, "DtCad", FieldKind::DateTime, 0, "!99/99/00;1;_", false},
        {&m.TbCadCSF, "Data_Debito", FieldKind::DateTime, 0, "!99/99/00;1;_", false},
        {&m.TbCadRestCom, "Data_Inclusao", FieldKind::DateTime, 0, "!99/99/00;1;_", false},
        {&m.TbCadProtesto, "Data", FieldKind::DateTime, 0, "!99/99/00;1;_", false},
        {&m.TbCadTelBloqueio, "Cheque_inicial", FieldKind::Text, 10, "", false},
        {&m.TbCadResFiltro, "Data_Cad", FieldKind::DateTime, 0, "!99/99/00;1;_", false},
        {&m.TbCadCliente, "CPF", FieldKind::Text, 14, "", false}, // set by the client screen
    };
    for (const auto &c : cases) {
        const Field &f = c.table->field(c.column);
        EXPECT_EQ(f.kind(), c.kind) << c.column;
        EXPECT_EQ(f.width(), c.width) << c.column;
        EXPECT_EQ(f.editMask(), c.mask) << c.column;
        EXPECT_EQ(f.secret(), c.secret) << c.column;
    }
    // A mask set by one screen stays on the column object.
    m.TbCadCliente.setEditMask("CPF", "!###\\.###\\.###\\-##;1;_");
    // Opening and closing must not rebuild the column objects, or the mask just set would be lost.
    // The loop above expects an empty mask on this CPF, so it has to run before the change.
    m.TbCadCliente.open();
    m.TbCadCliente.close();
    // The column was set as "CPF" and is looked up as "cpf": column names match whatever their
    // case.
    EXPECT_EQ(m.TbCadCliente.field("cpf").editMask(), "!###\\.###\\.###\\-##;1;_");
}

TEST(Module, AMissingDatabaseFileIsNeverCreated)
{
    // Here the folder is absent as well as the file.
    const std::string path =
        (std::filesystem::temp_directory_path() / "caldrin-nao-existe" / "Caldrin.db").string();
    const std::string err = errorOf([&] { TModuloDados m(openSqlite(path)); });
    EXPECT_NE(err.find(path), std::string::npos) << err;
    // rfind with start position 0 can match only at the very beginning, so this tests that the
    // message starts with the connection's name.
    EXPECT_EQ(err.rfind("CALDRIN: ", 0), 0u) << err;
    EXPECT_FALSE(std::filesystem::exists(path));

    test::TempHome home;
    // The BD folder does exist this time, so only the file is missing. That is the harder case,
    // because SQLite by default creates a missing file in an existing folder.
    const std::string other = home.home() + "/BD/Outro.db";
    EXPECT_NE(errorOf([&] { openSqlite(other); }), "");
    EXPECT_FALSE(std::filesystem::exists(other));
    // A file that is not a database is refused with its name.
    const std::string junk = home.home() + "/BD/Lixo.db";
    {
        // The file needs real content, 58 + 200 * 10 = 2058 bytes, because SQLite accepts an empty
        // file as a new empty database.
        std::FILE *f = std::fopen(junk.c_str(), "wb");
        std::fputs("isto nao e um banco de dados, apenas texto comum repetido ", f);
        for (int i = 0; i < 200; ++i)
            std::fputs("0123456789", f);
        // Closing flushes the text to disk before openSqlite reads it.
        std::fclose(f);
    }
    const std::string junkErr = errorOf([&] { openSqlite(junk); });
    EXPECT_NE(junkErr.find(junk), std::string::npos) << junkErr;
    // Creating refuses an existing file.
    EXPECT_NE(errorOf([&] { createSqlite(home.dbPath(), schemaSql()); }), "");
    // After the refused creation the old file must still have its tables and accept a row.
    home.exec("INSERT INTO tblBancos (Banco) VALUES ('FICA')");
    EXPECT_EQ(home.scalar("SELECT Banco FROM tblBancos"), "FICA");
}

TEST(Module, AMissingTableOpenedAtStartFailsAndLeavesNothingOpen)
{
    // These are the tables behind the three objects the module opens at start. Each pass gets a
    // fresh home, so just one table is missing at a time.
    for (const char *table : {"tblBancos", "tbl_Estatisticas03", "Tbl_Empresa"}) {
        test::TempHome home;
        home.exec(std::string("DROP TABLE \"") + table + "\"");
        // The constructor throws, so the module's destructor never runs; only members already
        // built are destroyed, and they must release the connection.
        const std::string err = errorOf([&] { TModuloDados m(openSqlite(home.dbPath())); });
        EXPECT_NE(err.find(table), std::string::npos) << err;
        // Leaving WAL needs every other connection closed.
        EXPECT_EQ(home.scalar("PRAGMA journal_mode=DELETE"), "delete") << table;
    }
    // A table no one opens at start fails only when it is opened.
    test::TempHome home;
    home.exec("DROP TABLE Tb_MSG");
    TModuloDados m(openSqlite(home.dbPath()));
    const std::string err = errorOf([&] { m.TbMSG.open(); });
    // The message starts with the object's name, TbMSG; the table's own name, Tb_MSG, is looked
    // for separately.
    EXPECT_EQ(err.rfind("TbMSG: ", 0), 0u) << err;
    EXPECT_NE(err.find("Tb_MSG"), std::string::npos) << err;
    EXPECT_FALSE(m.TbMSG.active());
}

TEST(Module, ConnectionSettingsForSharedUse)
{
    test::TempHome home;
    TModuloDados m(openSqlite(home.dbPath()));
    // WAL mode is stored in the database file, so the home sees it without asking the module's own
    // connection.
    EXPECT_EQ(home.scalar("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(m.CALDRIN().engine().integrityCheck(), "");
    // The schema is compiled in: every table of the file came from it.
    EXPECT_NE(schemaSql().find("CREATE TABLE \"Tb_MSG\""), std::string::npos);
    std::size_t declared = 0;
    // Searching again from at + 1 steps past the match just counted; from the same position the
    // loop would never end.
    for (auto at = schemaSql().find("CREATE TABLE"); at != std::string::npos;
         at = schemaSql().find("CREATE TABLE", at + 1))
        ++declared;
    // The 17 table objects stand on 15 different tables. Without this floor, an empty schema and
    // an empty file would agree at 0.
    EXPECT_GE(declared, 15u);
    // Names starting with sqlite_ are left out because SQLite adds such tables itself, for example
    // to keep auto-number counters.
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT "
                          "LIKE 'sqlite_%'"),
              std::to_string(declared));
}

TEST(Module, EngineTransactionsCommitOrRollBackAsAWhole)
{
    test::TempHome home;
    TModuloDados m(openSqlite(home.dbPath()));
    Engine &e = m.CALDRIN().engine();
    const auto cols = e.columns("tblBancos");
    // Works through the same engine object as the transactions below, so a call made inside one
    // belongs to it. The row has one value per column, and index 1 is Banco.
    auto insert = [&](const char *name) {
        std::vector<Value> row(cols.size());
        row[1] = Value::text(name);
        e.insert("tblBancos", cols, row);
    };
    e.transaction([&] { insert("FICA"); });
    // The error must undo the insert and still reach the caller.
    EXPECT_THROW(e.transaction([&] {
        insert("VOLTA");
        throw DataError("falhou no meio");
    }),
                 DataError);
    // A nested failure undoes only its own part when the outer work goes on.
    e.transaction([&] {
        insert("EXTERNO");
        // The inner error is caught here, inside the outer work, so the outer transaction sees no
        // failure and commits. If it escaped, EXTERNO would be undone too.
        EXPECT_THROW(e.transaction([&] {
            insert("INTERNO");
            throw DataError("falhou dentro");
        }),
                     DataError);
    });
    // Read through the home rather than the engine: VOLTA and INTERNO are gone, and the two
    // committed names remain.
    EXPECT_EQ(home.scalar("SELECT group_concat(Banco) FROM tblBancos"), "FICA,EXTERNO");
}
