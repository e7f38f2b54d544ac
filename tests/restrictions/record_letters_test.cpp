// A record and its letters on both engines: the letter and the correction go to the party that
// holds the record's CPF (not to whoever its client code names), the record and its letter row
// are stored together or not at all, and the statement reads the letter state as it is now.
#include "tests/restrictions/RestrictionDriver.h"

#include "rules/LegalRules.h"
#include "shell/Screens.h"
#include "support/gui/PdfText.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTableWidget>

namespace caldrin::test {
namespace {

// Each test runs once per engine. Table and column names are quoted in the SQL because PostgreSQL
// folds unquoted names to lower case, and the tables have mixed-case names.
class RecordLetters : public RestrictionTest, public ::testing::WithParamInterface<TestEngine>
{
protected:
    RecordLetters() : RestrictionTest(GetParam()) {}
    void SetUp() override
    {
        // The base class prepares the database, so it goes first. A skip raised in there only ends
        // that function; without the check the updates below would run with no engine behind them.
        RestrictionTest::SetUp();
        if (IsSkipped())
            return;
        // The two clients get different addresses, so a letter sent to the wrong one is recognised
        // by its street as well as by its name.
        home.exec("UPDATE \"Tbl_Clientes\" SET \"Endereco\" = 'RUA DAS FLORES, 10' WHERE "
                  "\"CPF\" = '123.456.789-09'");
        home.exec("UPDATE \"Tbl_Clientes\" SET \"Endereco\" = 'AVENIDA ERRADA, 99' WHERE "
                  "\"CPF\" = '987.654.321-00'");
    }
    /// A record of FULANO's CPF whose client code names BELTRANO (client 3).
    void storeMisdirectedRecord() const
    {
        home.exec("INSERT INTO \"tbl_CSF\" (\"Codigo_Cliente\", \"CPF\", \"Conta\", \"Alinea\", "
                  "\"Agencia\", \"Nome_Banco\", \"Banco\", \"Descontinuar\") VALUES (3, "
                  "'123.456.789-09', '4321-0', '11', '1234', 'BANCO DO BRASIL', '1', FALSE)");
        // Numero 1 refers to the record inserted just above, so the helper counts on tbl_CSF being
        // empty. Prazo 0 means no waiting days after the letter.
        home.exec("INSERT INTO \"tbl_Comunicados\" (\"Registro\", \"Numero\", \"Data_Gravacao\", "
                  "\"Prazo\") VALUES ('tbl_CSF', 1, '2026-12-10 09:00:00', 0)");
        // The rows were written by plain SQL, behind the program's back, so what the notice book
        // has already read is discarded before a screen asks it.
        legal::NoticeBook::invalidate();
    }
    // Gives the text of each PDF in the folder, in file name order. Runs of blanks and line breaks
    // become single spaces, so an address wrapped in the PDF is still found. A folder that does
    // not exist gives an empty list.
    static QStringList pdfsIn(const QString &folder)
    {
        QStringList out;
        for (const QString &f : QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name))
            out << pdfFileText(folder + "/" + f).simplified();
        return out;
    }
    /// The "Verificar Autenticidade" screen's answer to the code of logged document `n`
    /// (0: the first), its lines after "Código de autenticidade confere.".
    QStringList verified(int n)
    {
        // Ordered by ID, so n counts documents as they were logged: verified(1) asks for the
        // second one, which prints itself as nº 2.
        const auto codes = home.rows("SELECT \"Codigo\" FROM \"Tbl_Relatorios\" ORDER BY \"ID\"");
        if (int(codes.size()) <= n) {
            // ADD_FAILURE and a return are used because the ASSERT macros work only in functions
            // returning void.
            ADD_FAILURE() << "no document " << n;
            return {};
        }
        shell::openScreen("VerificarAutenticidade");
        settleEvents();
        QWidget *v = topLevel("FrmVerificarAutenticidade");
        if (!v) {
            ADD_FAILURE() << "no screen";
            return {};
        }
        typeInto(get<QWidget>(v, "TxtCodigoVerificar"), QString::fromStdString(codes[n][0]));
        QTest::keyClick(get<QWidget>(v, "TxtCodigoVerificar"), Qt::Key_Return);
        QStringList lines = get<QLabel>(v, "LblResultado")->text().split('\n');
        v->close();
        settleEvents();
        // Only the confirming line is removed. Any other answer stays in the list, so the caller's
        // comparison fails and shows it.
        if (!lines.isEmpty() && lines[0] == QString::fromUtf8("Código de autenticidade confere."))
            lines.removeFirst();
        return lines;
    }
    // Returns the number of rows in the table, as text.
    std::string row(const char *table) const
    {
        return scalar(std::string("SELECT count(*) FROM \"") + table + "\"");
    }
};

TEST_P(RecordLetters, TheLetterAndTheCorrectionGoToWhoeverHoldsTheRecordsNumber)
{
    storeMisdirectedRecord();
    mainWindow()->action("ComunicadosPendentes")->trigger();
    QWidget *s = topLevel("FrmComunicadosPendentes");
    ASSERT_TRUE(s);
    auto *grid = get<QTableWidget>(s, "DbComunicados");
    ASSERT_EQ(grid->rowCount(), 1);
    // The client code in the record names BELTRANO; the grid must already show the holder of the
    // CPF.
    EXPECT_EQ(grid->item(0, 3)->text(), "FULANO DE TAL");
    QTest::mouseClick(get<QPushButton>(s, "BdcGerar"), Qt::LeftButton); // answered Yes
    const QStringList letters =
        pdfsIn(QString::fromStdString(home.home()) + "/Relatorios/Comunicados");
    ASSERT_EQ(letters.size(), 1);
    EXPECT_TRUE(letters[0].contains(QString::fromUtf8("Destinatário: FULANO DE TAL")) &&
                letters[0].contains("RUA DAS FLORES, 10"))
        << letters[0].toStdString();
    EXPECT_FALSE(letters[0].contains("BELTRANO") || letters[0].contains("AVENIDA ERRADA"));
    s->close();
    // The whole answer is compared, so no line may be missing or added. The debt date reads "não
    // informado" because the record was stored without one.
    EXPECT_EQ(verified(0),
              (QStringList{QString::fromUtf8("Documento: Comunicado de Inclusão em Cadastro de "
                                             "Proteção ao Crédito nº 1"),
                           "Data: 20/12/2026", "Hora: 10:30:00",
                           QString::fromUtf8("Destinatário: FULANO DE TAL"), "CPF: 123.456.789-09",
                           "Operador: ADMIN", QString::fromUtf8("Endereço: RUA DAS FLORES, 10"),
                           QString::fromUtf8("Registro: Cheques sem Fundo nº 1"),
                           QString::fromUtf8("Data do débito: não informado")}));

    // Discontinued after a client consulted FULANO: the correction names FULANO too.
    home.exec("INSERT INTO \"tbl_Estatisticas02\" (\"Data\", \"Hora\", \"Usuario\", \"Empresa\", "
              "\"Consultado\", \"Doc\", \"Numero\") VALUES ('2026-12-12 00:00:00', "
              "'1899-12-30 11:20:00', 'ADMIN', 'LOJA BETA', 'FULANO', 'CPF', '123.456.789-09')");
    RestrictionRecordScreen *r = handOver(Registry::CSF, true);
    ASSERT_NE(r, nullptr);
    QTest::mouseClick(get<QCheckBox>(r, restrictions::recordMember(Registry::CSF).descontinuar),
                      Qt::LeftButton);
    // Replies to the boxes that Salvar brings up, used in this order. If the correction is not
    // made, the texts of those boxes are printed with the failure below.
    fake.answers = {platform::Ok, platform::Yes, platform::Ok};
    menu(r, "Salvar");
    settleEvents();
    const QStringList corrections =
        pdfsIn(QString::fromStdString(home.home()) + "/Relatorios/Correcoes");
    ASSERT_EQ(corrections.size(), 1) << fake.texts().join(" / ").toStdString();
    EXPECT_TRUE(corrections[0].contains("Nome: FULANO DE TAL")) << corrections[0].toStdString();
    EXPECT_FALSE(corrections[0].contains("BELTRANO"));
    // The correction is the second document logged, after the letter. Its addressee is LOJA BETA,
    // which made the consultation, and FULANO appears as the person consulted.
    const QStringList correction = verified(1);
    for (const char *line : {"Documento: Comunicação de Correção nº 2", "Destinatário: LOJA BETA",
                             "Consultado: FULANO DE TAL", "Registro: Cheques sem Fundo nº 1"})
        EXPECT_TRUE(correction.contains(QString::fromUtf8(line)))
            << line << "\n"
            << correction.join('\n').toStdString();
}

TEST_P(RecordLetters, ARecordIsNeverStoredWithoutItsLetterRowNorTheRowWithoutTheRecord)
{
    // The letter row's write fails after the record's insert went through.
    if (GetParam() == TestEngine::Sqlite)
        home.exec("CREATE TRIGGER falha BEFORE INSERT ON tbl_Comunicados BEGIN "
                  "SELECT RAISE(ABORT, 'disco com defeito'); END");
    else
        home.exec("CREATE FUNCTION falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                  "RAISE EXCEPTION 'disco com defeito'; END $$; CREATE TRIGGER falha BEFORE "
                  "INSERT ON \"tbl_Comunicados\" FOR EACH ROW EXECUTE FUNCTION falha()");
    // A waiting period of 10 days is set, and the letter row saved later carries it as its Prazo.
    home.exec("INSERT INTO \"tbl_Parametros_Legais\" (\"Ocultar_5_Anos\", \"Prazo_Comunicacao\") "
              "VALUES (TRUE, 10)");
    RestrictionRecordScreen *s = handOver(Registry::CSF, false);
    ASSERT_NE(s, nullptr);
    typeInto(get<QWidget>(s, "TxtLocBancoCadCSF"), "B");
    typeInto(get<QWidget>(s, "TxtAlineaCadCSF"), "11");
    typeInto(get<QWidget>(s, "TxtAgenciaCadCSF"), "1234");
    typeInto(get<QWidget>(s, "TxtContaCadCSF"), "5678");
    fake.messages.clear();
    menu(s, "Salvar");
    ASSERT_FALSE(fake.messages.empty());
    EXPECT_EQ(fake.messages[0].icon, platform::Icon::Error) << fake.lastText().toStdString();
    // The record's own insert had succeeded, so 0 here shows that it was undone together with the
    // failed letter row.
    EXPECT_EQ(row("tbl_CSF"), "0");
    EXPECT_EQ(row("tbl_Comunicados"), "0");
    ASSERT_EQ(topLevel(restrictions::recordMember(Registry::CSF).screen), s)
        << "the record stays pending";

    // PostgreSQL drops a trigger by name and table, SQLite by name alone. With the fault gone, the
    // same screen is saved again without retyping, which proves that the pending record survived.
    home.exec(GetParam() == TestEngine::Sqlite ? "DROP TRIGGER falha"
                                               : "DROP TRIGGER falha ON \"tbl_Comunicados\"");
    fake.answers = {platform::Ok, platform::No};
    menu(s, "Salvar");
    settleEvents();
    EXPECT_EQ(row("tbl_CSF"), "1");
    // The ID is read back and not taken as 1, because the undone insert may have used up a number
    // on PostgreSQL. The row must carry the new record's ID, the 10 days and the tests' current
    // time.
    EXPECT_EQ(scalar("SELECT \"Registro\" || '|' || \"Numero\" || '|' || \"Prazo\" || '|' || "
                     "\"Data_Gravacao\" FROM \"tbl_Comunicados\""),
              "tbl_CSF|" + scalar("SELECT \"ID\" FROM \"tbl_CSF\"") + "|10|2026-12-20 10:30:00");
    // Hidden from consultations until its letter is made, and listed as owed.
    mainWindow()->action("ComunicadosPendentes")->trigger();
    QWidget *pending = topLevel("FrmComunicadosPendentes");
    ASSERT_TRUE(pending);
    EXPECT_EQ(get<QTableWidget>(pending, "DbComunicados")->rowCount(), 1);
}

TEST_P(RecordLetters, TheStatementReadsALetterMadeElsewhereAtOnce)
{
    storeMisdirectedRecord();
    // Replaces the helper's Prazo of 0, so the record now has to wait 10 days from its letter.
    home.exec("UPDATE \"tbl_Comunicados\" SET \"Prazo\" = 10");
    home.exec("INSERT INTO \"tbl_Parametros_Legais\" (\"Ocultar_5_Anos\", \"Prazo_Comunicacao\") "
              "VALUES (TRUE, 10)");
    shell::openScreen("ExtratoConsultado");
    settleEvents();
    QWidget *s = QApplication::activeModalWidget();
    ASSERT_TRUE(s);
    auto *cpf = get<QLineEdit>(s, "TxtCPFExtrato");
    cpf->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(cpf, "12345678909");
    // Asks again on each call and reads the last column of the single row. Any other number of
    // rows gives an empty text, which matches none of the expected answers.
    auto situation = [&] {
        QTest::mouseClick(get<QPushButton>(s, "BdcConsultarExtrato"), Qt::LeftButton);
        auto *t = get<QTableWidget>(s, "DbExtrato2");
        return t && t->rowCount() == 1 ? t->item(0, t->columnCount() - 1)->text() : QString();
    };
    EXPECT_EQ(situation(), QString::fromUtf8("aguardando comunicação (comunicado não emitido)"));
    // Another workstation makes the letter on 15/12: shown from the 25th, so still waiting.
    home.exec("UPDATE \"tbl_Comunicados\" SET \"Data_Comunicado\" = '2026-12-15 00:00:00'");
    // 15/12 plus 10 days is 25/12, so the last day of waiting is 24/12, and the tests' day is
    // 20/12. The notice book is not invalidated after these updates: the statement has to read the
    // letter's date afresh.
    EXPECT_EQ(situation(), QString::fromUtf8("aguardando comunicação até 24/12/2026"));
    home.exec("UPDATE \"tbl_Comunicados\" SET \"Data_Comunicado\" = '2026-12-01 00:00:00'");
    // A letter of 01/12 stops holding the record back on 11/12, which has passed by 20/12.
    EXPECT_EQ(situation(), "ATIVO");
}

// Without this the TEST_P cases would have no engine to run on. The engine's name becomes part of
// each test's name, so a failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Engines, RecordLetters, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });

} // namespace
} // namespace caldrin::test
