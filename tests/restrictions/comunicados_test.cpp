// The "Comunicados pendentes" screen: the letters it lists (stored records in force whose letter
// was not made) and the run that makes them all, each naming its party, and stamps them.
#include "tests/restrictions/RestrictionDriver.h"

#include "rules/LegalRules.h"
#include "support/gui/PdfText.h"

#include <QDir>
#include <QLabel>
#include <QTableWidget>

namespace caldrin::test {
namespace {

// Drives the pending letters screen from the main window's action to the finished PDFs, on a
// database holding four letters of which two are still owed. The fixture writes the records and
// their letters by SQL, the test then compares the grid, the prompts, the files and the stamped
// rows. The fake platform stands between, supplying the clock (20/12/2026 10:30), the answers to
// questions and the list of opened files.
class PendingLettersTest : public RestrictionTest
{
protected:
    void SetUp() override
    {
        // Must run first: the Codigo_Cliente values 1, 2 and 3 below refer to the clients it
        // inserts.
        RestrictionTest::SetUp();
        home.exec("INSERT INTO tbl_CSF (Codigo_Cliente, CPF, Conta, Descontinuar) VALUES "
                  "(1, '123.456.789-09', '4321-0', 0)");
        // Valor is stored in ten-thousandths: 12345600 / 10000 = 1234.56, which the letter must
        // print as R$ 1.234,56.
        home.exec("INSERT INTO tbl_Protesto (Codigo_Cliente, CGC, Natureza, Valor, Descontinuar) "
                  "VALUES (2, '12.345.678/0001-95', 'DUPLICATA', 12345600, 0)");
        // A discontinued record, so its letter is not listed although it has no date.
        home.exec("INSERT INTO tbl_Bloqueio (Codigo_Cliente, CPF, Tipo, Descontinuar) VALUES "
                  "(3, '987.654.321-00', 'ROUBADO', 1)");
        home.exec("INSERT INTO tbl_Falencia (Codigo_Cliente, CPF, Vara, Descontinuar) VALUES "
                  "(1, '123.456.789-09', '1A VARA', 0)");
        // Two of the four rows are owed. The tbl_Bloqueio one belongs to a discontinued record and
        // the tbl_Falencia one already has its date.
        home.exec("INSERT INTO tbl_Comunicados (Registro, Numero, Data_Gravacao, Prazo, "
                  "Data_Comunicado) VALUES "
                  "('tbl_Protesto', 1, '2026-12-19 10:00:00', 10, NULL),"
                  "('tbl_CSF', 1, '2026-12-18 09:00:00', 10, NULL),"
                  "('tbl_Bloqueio', 1, '2026-12-17 09:00:00', 10, NULL),"
                  "('tbl_Falencia', 1, '2026-12-16 09:00:00', 10, '2026-12-16 00:00:00')");
        // The rows above went in by plain SQL after the data module was started, so this comes
        // after the last insert.
        legal::NoticeBook::invalidate();
    }
    QStringList gridRows(QTableWidget *g) const
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList cells;
            // A cell without an item reads as empty text, so the column positions in the joined
            // row stay right.
            for (int c = 0; c < g->columnCount(); ++c)
                cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
            out << cells.join(" | ");
        }
        return out;
    }
};

TEST_F(PendingLettersTest, ListsTheLettersStillOwedAndMakesThemAllInOneRun)
{
    shell::TFrmPrincipal *m = mainWindow();
    m->action("ComunicadosPendentes")->trigger();
    QWidget *s = topLevel("FrmComunicadosPendentes");
    ASSERT_TRUE(s);
    auto *grid = get<QTableWidget>(s, "DbComunicados");
    EXPECT_EQ(gridRows(grid),
              (QStringList{"Cheques sem Fundo | 1 | 123.456.789-09 | FULANO DE TAL | 18/12/2026 "
                           "| 10",
                           "Protestos | 1 | 12.345.678/0001-95 | EMPRESA XYZ LTDA | 19/12/2026 "
                           "| 10"}));
    EXPECT_EQ(get<QLabel>(s, "LblTotal")->text(), "2 comunicado(s) pendente(s)");
    // The columns fill the grid, each wide enough for its texts.
    int total = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
        total += grid->columnWidth(c);
        for (int r = 0; r < grid->rowCount(); ++r)
            EXPECT_GE(grid->columnWidth(c),
                      grid->fontMetrics().horizontalAdvance(grid->item(r, c)->text()))
                << r << "," << c;
    }
    EXPECT_EQ(total, grid->viewport()->width());

    // One queued answer serves the first click: No must leave all three undated letters (Protesto,
    // CSF and Bloqueio) as they were.
    fake.answers = {platform::No};
    QTest::mouseClick(get<QPushButton>(s, "BdcGerar"), Qt::LeftButton);
    EXPECT_EQ(fake.lastText(), QString::fromUtf8("A T E N Ç Ã O...\rDeseja gerar os 2 "
                                                 "comunicado(s) pendente(s)?"));
    EXPECT_EQ(scalar("SELECT count(*) FROM tbl_Comunicados WHERE Data_Comunicado IS NULL"), "3");

    QTest::mouseClick(get<QPushButton>(s, "BdcGerar"), Qt::LeftButton); // answered Yes
    EXPECT_EQ(fake.lastText(), "2 comunicado(s) gerado(s) em Relatorios/Comunicados.");
    const QString folder = QString::fromStdString(home.home()) + "/Relatorios/Comunicados";
    EXPECT_EQ(fake.openedFiles, QStringList{folder});
    // Sorted by name, which puts the CSF letter at index 0 and the protest at index 1.
    const QStringList files = QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    // Runs of white space become one blank, so line breaks in the PDF text cannot split the
    // phrases looked for.
    const QString csf = pdfFileText(folder + "/" + files[0]).simplified();
    const QString prot = pdfFileText(folder + "/" + files[1]).simplified();
    EXPECT_TRUE(csf.contains("FULANO DE TAL") && csf.contains("Conta: 4321-0"))
        << csf.toStdString();
    EXPECT_TRUE(prot.contains("EMPRESA XYZ LTDA") && prot.contains("CNPJ: 12.345.678/0001-95") &&
                prot.contains("Valor: R$ 1.234,56"))
        << prot.toStdString();
    // The term counts from the day the letter is made: 20/12 plus Prazo 10 is 30/12. Counted from
    // Data_Gravacao (19/12) it would be 29/12.
    EXPECT_TRUE(prot.contains("a partir de 30/12/2026"));
    // The subquery fixes the order by ID before joining. The two letters made carry the day at
    // midnight, not 10:30, the discontinued one stays NULL (shown as '-') and the old date is
    // kept.
    EXPECT_EQ(scalar("SELECT group_concat(Registro || ' ' || ifnull(Data_Comunicado, '-'), '|') "
                     "FROM (SELECT * FROM tbl_Comunicados ORDER BY ID)"),
              "tbl_Protesto 2026-12-20 00:00:00|tbl_CSF 2026-12-20 00:00:00|tbl_Bloqueio -|"
              "tbl_Falencia 2026-12-16 00:00:00");
    // The same open screen is checked: the run must refresh its list and switch the button off.
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_FALSE(get<QPushButton>(s, "BdcGerar")->isEnabled());
    EXPECT_EQ(get<QLabel>(s, "LblTotal")->text(), "0 comunicado(s) pendente(s)");
}

} // namespace
} // namespace caldrin::test
