// The consulted party's statement and the authenticity check, driven from the main window's
// "Consultas" menu as an operator would: typed documents and dates, button clicks, the messages
// shown, the printed statement read back, and the statistics left untouched.
#include "support/gui/PdfText.h"
#include "support/gui/ScreenFixture.h"

#include "controls/Edits.h"
#include "rules/Authenticity.h"
#include "rules/LegalRules.h"
#include "shell/Screens.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace caldrin::test {
namespace {

// Exercises the statement screen and the authenticity screen through real key presses and clicks
// against a seeded database and a fixed clock. The fixture seeds one person with cheques, a
// protest and consultations, plus a second person and a company that act as contrasts. Its helpers
// open a screen, type, click and flatten tables to strings. Tests type first, then click to
// consult, then compare rows, labels and recorded messages; printing comes only after a successful
// consultation. The expected dates, periods and file name derive from the fixture's clock, so
// changing it changes those expectations.
const QString cpfP = "123.456.789-09", nameP = QString::fromUtf8("JOSÉ DA SILVA");

class ExtratoTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines after it already use the clock,
        // database and data module that the fixture inherits.
        ScreenTest::SetUp();
        // Fixes "now" at 20/12/2026 15:30:00. The default period, the five-year limit, the notice
        // deadline and the PDF name asserted below are all counted from this moment.
        fake.nowValue = QDateTime(QDate(2026, 12, 20), QTime(15, 30, 0));
        home.exec("INSERT INTO Tbl_Empresa (Nome_Fantasia, Razao_Social) VALUES ('BALCAO SUL', "
                  "'BALCAO SUL LTDA')");
        dm->TbSIS.close();
        // Valor is stored in ten-thousandths: 50000000 is shown as R$ 5.000,00 and 10000 as R$
        // 1,00. Hora carries its time on the date 1899-12-30, and the screen shows only the time
        // part. The rows for 111.222.333-44 exist to prove that another document's records stay
        // out of the statement.
        home.exec("INSERT INTO Tbl_Clientes (Razao_Social, PF_PJ, CPF) VALUES ('JOSÉ DA SILVA', "
                  "'PESSOA FÍSICA', '123.456.789-09'), ('OUTRO', 'PESSOA FÍSICA', "
                  "'111.222.333-44');"
                  "INSERT INTO Tbl_Clientes (Razao_Social, PF_PJ, CGC) VALUES ('GAMA LTDA', "
                  "'PESSOA JURÍDICA', '22.333.444/0001-81');"
                  "INSERT INTO tbl_Cheques_Irregulares (CPF, Data, Cheque, Valor, Descontinuar) "
                  "VALUES ('123.456.789-09', '2025-04-01 00:00:00', '000101', 50000000, 0), "
                  "('123.456.789-09', '2019-01-10 00:00:00', '000102', 10000, 1), "
                  "('111.222.333-44', '2025-01-01 00:00:00', '000999', 10000, 0);"
                  "INSERT INTO tbl_Protesto (CPF, Natureza, Descontinuar) VALUES "
                  "('123.456.789-09', 'DUPLICATA', 1);"
                  "INSERT INTO tbl_Estatisticas02 (Data, Hora, Usuario, Empresa, Consultado, Doc, "
                  "Numero) VALUES "
                  "('2019-05-02 00:00:00', '1899-12-30 09:00:00', 'ADMIN', 'CLIENTE ANTIGO', "
                  "'JOSÉ DA SILVA', 'CPF', '123.456.789-09'),"
                  "('2024-03-04 00:00:00', '1899-12-30 10:11:12', 'ADMIN', 'LOJA ALFA', "
                  "'JOSÉ DA SILVA', 'CPF', '123.456.789-09'),"
                  "('2026-12-19 00:00:00', '1899-12-30 16:00:00', 'MARIA', 'BAZAR BETA', "
                  "'JOSÉ DA SILVA', 'CPF', '123.456.789-09'),"
                  "('2026-12-19 00:00:00', '1899-12-30 16:05:00', 'MARIA', 'OUTRO CLIENTE', "
                  "'OUTRO', 'CPF', '111.222.333-44')");
    }

    // Opens the screen for a menu action and returns it as the active modal widget once pending
    // events have run. When nothing opened it records a failure and returns null, so callers
    // assert on the result before using it.
    QWidget *openMenu(const char *action)
    {
        shell::openScreen(action);
        settleEvents();
        QWidget *s = QApplication::activeModalWidget();
        if (!s)
            ADD_FAILURE() << action << " opened nothing";
        return s;
    }
    // Replaces a field's content by sending key events, so the field's own input handling runs as
    // it would for an operator. Selecting everything first makes the new text overwrite the old;
    // an empty text sends no keys and leaves the field as it was.
    static void type(QWidget *s, const char *field, const QString &text)
    {
        auto *e = get<QLineEdit>(s, field);
        e->setFocus(Qt::MouseFocusReason);
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    static void click(QWidget *s, const char *button)
    {
        QTest::mouseClick(get<QPushButton>(s, button), Qt::LeftButton);
    }
    /// The table's lines, cells joined by '|', lines by '\n'.
    static std::string rows(QWidget *s, const char *table)
    {
        QStringList out;
        auto *t = get<QTableWidget>(s, table);
        for (int r = 0; t && r < t->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < t->columnCount(); ++c)
                cells << t->item(r, c)->text();
            out << cells.join('|');
        }
        return out.join('\n').toStdString();
    }
    // Joins the row counts of the three statistics tables into one string, so a single comparison
    // before and after reveals a row added to any of them.
    std::string statistics()
    {
        return home.scalar("SELECT (SELECT count(*) FROM tbl_Estatisticas) || '/' || (SELECT "
                           "count(*) FROM tbl_Estatisticas02) || '/' || (SELECT count(*) FROM "
                           "tbl_Estatisticas03)");
    }
};

TEST_F(ExtratoTest, ListsEveryRecordWithDiscontinuedMarkedAndTheConsultationsInThePeriod)
{
    const std::string before = statistics();
    QWidget *s = openMenu("ExtratoConsultado");
    ASSERT_TRUE(s);
    // The period opens as the five years ending today: 20/12/2021 to 20/12/2026 under the fixed
    // clock.
    EXPECT_EQ(get<QLineEdit>(s, "TxtDataIniExtrato")->text(), "20/12/2021");
    EXPECT_EQ(get<QLineEdit>(s, "TxtDataFimExtrato")->text(), "20/12/2026");
    EXPECT_FALSE(get<QPushButton>(s, "BdcImprimirExtrato")->isEnabled());
    type(s, "TxtCPFExtrato", "12345678909");
    click(s, "BdcConsultarExtrato");
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(get<QLineEdit>(s, "TxtNomeExtrato")->text().toStdString(), nameP.toStdString());
    EXPECT_EQ(rows(s, "DbExtrato1"), "01/04/2025||||000101||R$ 5.000,00||ATIVO\n"
                                     "10/01/2019||||000102||R$ 1,00||DESCONTINUADO");
    EXPECT_EQ(rows(s, "DbExtrato4"), "||DUPLICATA|||DESCONTINUADO");
    // A section without records says so in its label.
    EXPECT_EQ(get<QLabel>(s, "LblExtrato2")->text().toStdString(),
              "Cheques sem Fundo - Nada consta");
    // The consultation of 2019 lies outside the five years, the other document's is not P's.
    EXPECT_EQ(rows(s, "DbExtrato7"),
              "04/03/2024|10:11:12|LOJA ALFA\n19/12/2026|16:00:00|BAZAR BETA");

    // A narrower period, typed.
    type(s, "TxtDataIniExtrato", "01012025");
    // Editing a date discards the result already on screen and disables printing, so the
    // consultation has to be repeated before the statement can be printed.
    EXPECT_FALSE(get<QPushButton>(s, "BdcImprimirExtrato")->isEnabled()) << "result cleared";
    click(s, "BdcConsultarExtrato");
    EXPECT_EQ(rows(s, "DbExtrato7"), "19/12/2026|16:00:00|BAZAR BETA");

    // The answer must be queued before the click, since the question is asked while the click is
    // being handled.
    fake.choiceAnswers = {2}; // saved, not opened
    click(s, "BdcImprimirExtrato");
    ASSERT_EQ(fake.choices.size(), 1u);
    // The message holds the saved path after its first carriage return. The file name is built
    // from the fixed clock and the document's bare digits.
    const QString path = fake.choices[0].text.section('\r', 1);
    EXPECT_TRUE(path.endsWith("/Relatorios/Extrato_20261220_153000_12345678909.pdf"));
    const QString text = pdfFileText(path);
    for (const char *expected :
         {"BALCAO SUL", "Extrato do Consultado", "Consultado: JOSÉ DA SILVA", "CPF: 123.456.789-09",
          "Período das consultas: 01/01/2025 a 20/12/2026", "000101", "R$ 5.000,00",
          "DESCONTINUADO", "DUPLICATA", "Consultas no período", "BAZAR BETA", "Página 1 de 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    // LOJA ALFA consulted on 04/03/2024, before the narrowed start of 01/01/2025, and cheque
    // 000999 belongs to the other document.
    EXPECT_FALSE(text.contains("LOJA ALFA"));
    EXPECT_FALSE(text.contains("000999"));
    // Printing logged the report, so its code is read back from the database and verified to
    // recover the facts stored with it.
    const Verification v =
        verifyCode(dm->CALDRIN(), home.scalar("SELECT Codigo FROM Tbl_Relatorios"));
    ASSERT_TRUE(v.valid);
    EXPECT_EQ(v.facts.kind, "EXTRATO");
    EXPECT_EQ(v.facts.number, "123.456.789-09");
    // Its period and totals are what the check answers with.
    using Line = std::pair<std::string, std::string>;
    const auto lines = describeReport(v);
    // Totals follow the seeded rows: two cheques with one discontinued leave 1 active, and one
    // discontinued protest leaves 0. The consultations number 1 because the period was narrowed
    // before printing. Searching for each line leaves room for others and ignores their order.
    for (const Line &expected :
         {Line{"Documento", "Extrato do Consultado nº 1"},
          Line{"Período das consultas", "01/01/2025 a 20/12/2026"},
          Line{"Cheques Irregulares", "2 registro(s), 1 não descontinuado(s)"},
          Line{"Cheques sem Fundo", "Nada consta"},
          Line{"Protestos", "1 registro(s), 0 não descontinuado(s)"},
          Line{"Consultas no período", "1"}})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
            << expected.first << ": " << expected.second;
    // The page carries the code in the form groupCode gives it, so the stored value is passed
    // through that function before searching.
    EXPECT_TRUE(text.contains(
        QString::fromStdString(groupCode(home.scalar("SELECT Codigo FROM Tbl_Relatorios")))));
    // Reading and printing the statement wrote no statistics.
    EXPECT_EQ(statistics(), before);
}

// One refused consultation: what to type and the single message expected. An empty string means
// the field is not touched, so an empty date keeps the default period.
struct BadInput
{
    // Becomes the suffix of the generated test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char *name;
    const char *cpf, *cnpj, *from, *to;
    const char *message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// BadInput. It makes failures show the case name instead of raw bytes.
void PrintTo(const BadInput &c, std::ostream *os)
{
    *os << c.name;
}

class ExtratoRefusals : public ExtratoTest, public ::testing::WithParamInterface<BadInput>
{
};

// Comparing the whole list of messages requires exactly one, so a second message after the first
// refusal would also fail. The name, print button and table are checked to show that no partial
// result appears.
TEST_P(ExtratoRefusals, EachBadInputHasItsMessageAndShowsNothing)
{
    const BadInput &c = GetParam();
    QWidget *s = openMenu("ExtratoConsultado");
    ASSERT_TRUE(s);
    if (*c.cpf)
        type(s, "TxtCPFExtrato", c.cpf);
    if (*c.cnpj)
        type(s, "TxtCGCExtrato", c.cnpj);
    if (*c.from)
        type(s, "TxtDataIniExtrato", c.from);
    if (*c.to)
        type(s, "TxtDataFimExtrato", c.to);
    click(s, "BdcConsultarExtrato");
    EXPECT_EQ(fake.texts(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(get<QLineEdit>(s, "TxtNomeExtrato")->text(), "");
    EXPECT_FALSE(get<QPushButton>(s, "BdcImprimirExtrato")->isEnabled());
    EXPECT_FALSE(get<QTableWidget>(s, "DbExtrato7")->isVisibleTo(s));
}

// Each case breaks one thing only. 987.654.321-00 and 99.888.777/0001-00 have correct check digits
// but are not registered, while 12345678900 differs from the valid 12345678909 in its last digit.
// The date cases use the registered CPF, so only the period can be refused: 31 February does not
// exist, and 01/01/2026 falls after 01/01/2025.
INSTANTIATE_TEST_SUITE_P(
    Statement, ExtratoRefusals,
    ::testing::Values(BadInput{"CpfNotRegistered", "98765432100", "", "", "",
                               "Nada consta para este CPF consultado!!!"},
                      BadInput{"CnpjNotRegistered", "", "99888777000100", "", "",
                               "Nada consta para este CGC/CNPJ consultado!!!"},
                      BadInput{"CpfWithWrongCheckDigits", "12345678900", "", "", "",
                               "CPF inválido! Confira os números digitados."},
                      BadInput{"NothingTyped", "", "", "", "",
                               "Informe o CPF ou o CNPJ do consultado."},
                      BadInput{"ImpossibleDate", "12345678909", "", "31022026", "",
                               "Informe um período válido (dd/mm/aaaa)."},
                      BadInput{"PeriodBackwards", "12345678909", "", "01012026", "01012025",
                               "A data inicial do período é posterior à data final."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExtratoTest, RecordsThatConsultationsLeaveOutTodayShowTheLegalReason)
{
    // The notices refer to the blocked records by Numero, 1 for ROUBADO and 2 for FURTADO, in
    // insertion order. The second has no Data_Comunicado, which is what marks its letter as not
    // issued.
    home.exec("INSERT INTO tbl_Cheques_Irregulares (CPF, Data, Cheque, Descontinuar) VALUES "
              "('123.456.789-09', '2021-12-20 00:00:00', '000103', 0);"
              "INSERT INTO tbl_Bloqueio (CPF, Tipo, Descontinuar) VALUES "
              "('123.456.789-09', 'ROUBADO', 0), ('123.456.789-09', 'FURTADO', 0);"
              "INSERT INTO tbl_Comunicados (Registro, Numero, Data_Gravacao, Prazo, "
              "Data_Comunicado) VALUES ('tbl_Bloqueio', 1, '2026-12-18 10:00:00', 10, "
              "'2026-12-18 00:00:00'), ('tbl_Bloqueio', 2, '2026-12-19 10:00:00', 10, NULL)");
    // The notices were inserted directly by SQL, so the book is invalidated before the screen
    // consults it, and again at the end so that these notices do not carry over into later tests.
    legal::NoticeBook::invalidate();
    QWidget *s = openMenu("ExtratoConsultado");
    ASSERT_TRUE(s);
    type(s, "TxtCPFExtrato", "12345678909");
    click(s, "BdcConsultarExtrato");
    // Five years to the day since its date; a letter's period running; a letter not made.
    EXPECT_EQ(rows(s, "DbExtrato1"), "01/04/2025||||000101||R$ 5.000,00||ATIVO\n"
                                     "10/01/2019||||000102||R$ 1,00||DESCONTINUADO\n"
                                     "20/12/2021||||000103||||fora do prazo legal");
    // A term of 10 days from 18/12/2026 ends on 27/12/2026, because the first day counts.
    EXPECT_EQ(rows(s, "DbExtrato6"),
              "|||||||ROUBADO|aguardando comunicação até 27/12/2026\n"
              "|||||||FURTADO|aguardando comunicação (comunicado não emitido)");
    legal::NoticeBook::invalidate();
}

TEST_F(ExtratoTest, ACompanyIsFoundByItsCnpjAndTypingOneDocumentEmptiesTheOther)
{
    QWidget *s = openMenu("ExtratoConsultado");
    ASSERT_TRUE(s);
    type(s, "TxtCPFExtrato", "12345678909");
    type(s, "TxtCGCExtrato", "22333444000181");
    // The masked text keeps the punctuation, so an emptied CPF field reads as blanks between the
    // separators rather than as an empty string.
    EXPECT_EQ(get<controls::MaskEdit>(s, "TxtCPFExtrato")->maskedText().toStdString(),
              "   .   .   -  ");
    click(s, "BdcConsultarExtrato");
    EXPECT_EQ(get<QLineEdit>(s, "TxtNomeExtrato")->text().toStdString(), "GAMA LTDA");
    EXPECT_EQ(rows(s, "DbExtrato7"), "");
    EXPECT_EQ(get<QLabel>(s, "LblExtrato7")->text().toStdString(),
              "Consultas no período - Nada consta");
}

TEST_F(ExtratoTest, VerificarAutenticidadeAnswersWithTheLoggedDocumentOrRefusesTheCode)
{
    // The report is logged directly, without printing. The made and consulted times differ on
    // purpose: the screen must answer with the consultation's 19/12/2026 16:00:00, not with the
    // report's 20/12/2026 15:00:00.
    ReportFacts f;
    f.kind = "CONSULTA";
    f.statistic = 2;
    f.made = DateTime{2026, 12, 20, 15, 0, 0};
    f.operatorLogin = "MARIA";
    f.client = "BAZAR BETA";
    f.party = "JOSÉ DA SILVA";
    f.doc = "CPF";
    f.number = "123.456.789-09";
    f.consulted = DateTime{2026, 12, 19, 16, 0, 0};
    f.digest = std::string(64, 'd');
    const std::string code = logReport(dm->CALDRIN(), f).code;

    QWidget *s = openMenu("VerificarAutenticidade");
    ASSERT_TRUE(s);
    // Typed in lower case with blanks for dashes, confirmed with Enter.
    QString typed = QString::fromStdString(code).toLower().replace('-', ' ');
    type(s, "TxtCodigoVerificar", typed);
    QTest::keyClick(get<QLineEdit>(s, "TxtCodigoVerificar"), Qt::Key_Return);
    EXPECT_TRUE(fake.messages.empty());
    const QString shown = get<QLabel>(s, "LblResultado")->text();
    for (const char *line : {"Código de autenticidade confere.", "Data: 19/12/2026",
                             "Hora: 16:00:00", "Cliente: BAZAR BETA", "Consultado: JOSÉ DA SILVA",
                             "CPF: 123.456.789-09", "Operador: MARIA"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line << "\n" << shown.toStdString();

    QString changed = QString::fromStdString(code);
    // Swapping in Z, or Y where a Z already stands, guarantees that the code really differs by one
    // character.
    changed[3] = changed[3] == 'Z' ? 'Y' : 'Z';
    type(s, "TxtCodigoVerificar", changed);
    click(s, "BdcVerificar");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, QString::fromUtf8("Código de autenticidade não confere."));
    EXPECT_EQ(fake.messages[0].caption, "Lumetra");
    // A refusal also clears the earlier answer, so the details of the valid code do not remain
    // beside a rejected one.
    EXPECT_EQ(get<QLabel>(s, "LblResultado")->text(), "");
    QTest::keyClick(get<QLineEdit>(s, "TxtCodigoVerificar"), Qt::Key_Escape);
    // Pending events are processed before looking for the window, so that its closing has taken
    // effect.
    settleEvents();
    EXPECT_FALSE(topLevel("FrmVerificarAutenticidade"));
}

} // namespace
} // namespace caldrin::test
