// The consultation screen driven as an operator: shortcuts, keys typed into the real fields,
// Enter and clicks to move between them; checked against what the screen shows, the messages
// it gives and the statistics rows the database holds afterwards.
#include "support/data/LogCounts.h"
#include "support/gui/PdfText.h"
#include "support/gui/ScreenFixture.h"

#include "consultation/ConsultaBase.h"
#include "consultation/UntConsBaseDados.h"
#include "controls/DBGrid.h"
#include "platform/ErrorLog.h"
#include "platform/Platform.h"
#include "rules/Authenticity.h"
#include "rules/LegalRules.h"
#include "shell/Screens.h"
#include "storage/PostgresEngine.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace caldrin::test {
namespace {

using consultation::consultationValues;
using controls::DBGrid;

// A and B are subscribers who identify themselves with code and password; P, Q and C are the
// parties looked up and are stored without a code. The screen checks the digits of a typed number,
// so a changed document here must still be a valid one.
const QString codeA = "123456", passwordA = "654321", nameA = "LOJA ALFA LTDA";
const QString codeB = "222222", nameB = "BAZAR BETA ME"; // same password as A, stored first
const QString cpfP = "123.456.789-09", nameP = QString::fromUtf8("JOSÉ DA SILVA");
const QString cpfQ = "987.654.321-00", nameQ = "MARIA SOUZA"; // every record discontinued
const QString cnpjC = "22.333.444/0001-81", nameC = "COMERCIO GAMA LTDA";

const char *const codeRefused = "Código inválido ou não existe!!!";
const char *const passwordRefused = "Senha e código informados não conferem!!!";

// A moment in December 2026 for the fake clock. The day defaults to the 20th, the "today" of these
// tests; passing 21 gives the following day, as the midnight case needs.
QDateTime at(int h, int m, int s, int ms = 0, int day = 20)
{
    return QDateTime(QDate(2026, 12, day), QTime(h, m, s, ms));
}

// Seeds the database, fixes the clock and drives one screen through m_screen. open() has to run
// before the field, key and state helpers, since they look their widgets up in that screen.
class ConsultationFixture : public ScreenTest
{
protected:
    explicit ConsultationFixture(TestEngine engine = TestEngine::Sqlite) : ScreenTest(engine) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A skip raised in the base SetUp leaves that function alone, not this one. Without the
        // return the seeding below would go on for a test that has been skipped.
        if (IsSkipped())
            return;
        // These values belong to the program's run and outlive a screen, so what the test before
        // left in them has to be cleared.
        consultationValues() = {};
        // Each date and time written by the screen comes from this clock until a test moves it,
        // which is what lets the expected rows be spelled out in full.
        fake.nowValue = at(10, 0, 0);
        // B has to be stored before A. Both use the same password, so a search by password alone
        // would stop at B and name the wrong client.
        addClient(nameB, "PESSOA JURÍDICA", "", "11.111.111/0001-11", codeB, passwordA);
        addClient(nameA, "PESSOA JURÍDICA", "", "33.333.333/0001-33", codeA, passwordA);
        addClient(nameP, "PESSOA FÍSICA", cpfP, "", "", "");
        addClient(nameQ, "PESSOA FÍSICA", cpfQ, "", "", "");
        addClient(nameC, "PESSOA JURÍDICA", "", cnpjC, "", "");
        // P: records in four registries, one of them discontinued in two.
        home.exec("INSERT INTO \"tbl_Cheques_Irregulares\" (\"CPF\", \"Cheque\", \"Banco\", "
                  "\"Descontinuar\") VALUES ('123.456.789-09', '000101', 'ITAU', FALSE), "
                  "('123.456.789-09', '000102', 'ITAU', TRUE), ('987.654.321-00', '000900', "
                  "'ITAU', TRUE)");
        // The last row belongs to a CPF with no client behind it. It shows that a record alone is
        // not enough: the lookup of that number still answers "Nada consta".
        home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Conta\", \"Qtd\", \"Descontinuar\") VALUES "
                  "('123.456.789-09', '1111-1', 2, FALSE), ('123.456.789-09', '2222-2', 1, FALSE), "
                  "('123.456.789-09', '3333-3', 1, TRUE), ('111.444.777-35', '4444-4', 1, FALSE)");
        // P's one protest is discontinued, so P's protest grid must come out empty although the
        // table holds a row for that CPF.
        home.exec("INSERT INTO \"tbl_Protesto\" (\"CPF\", \"Natureza\", \"Descontinuar\") VALUES "
                  "('123.456.789-09', 'DUPLICATA MERCANTIL', TRUE), ('987.654.321-00', 'CHEQUE', "
                  "TRUE)");
        home.exec("INSERT INTO \"tbl_Bloqueio\" (\"CPF\", \"Tipo\", \"Descontinuar\") VALUES "
                  "('123.456.789-09', 'ROUBADO', FALSE)");
        home.exec("INSERT INTO \"tbl_Restricoes\" (\"CGC\", \"Empr_Negat\", \"Descontinuar\") "
                  "VALUES ('22.333.444/0001-81', 'EMPRESA NEGATIVADORA', FALSE)");
    }

    // Goes through the Table object and not through plain SQL, because setText is what turns the
    // password into its hash. The table is closed again, so the screen finds it closed and opens
    // it by itself.
    void addClient(const QString &name, const QString &kind, const QString &cpf, const QString &cgc,
                   const QString &user, const QString &password)
    {
        Table &t = dm->TbCadCliente;
        t.open();
        t.append();
        t.setText("Razao_Social", name.toStdString());
        t.setText("PF_PJ", kind.toStdString());
        t.setText("CPF", cpf.toStdString());
        t.setText("CGC", cgc.toStdString());
        t.setText("User", user.toStdString());
        t.setText("Senha", password.toStdString()); // stored as its hash
        t.post();
        t.close();
    }

    consultation::TFrmConsBaseDados *open()
    {
        auto *s =
            qobject_cast<consultation::TFrmConsBaseDados *>(shell::createScreen("ConsBaseDados"));
        if (!s) {
            // A fatal assertion cannot be used in a function that returns a value, so the failure
            // is recorded and null is returned.
            ADD_FAILURE() << "ConsBaseDados is not registered";
            return nullptr;
        }
        m_screen = s;
        s->showModal();
        activate();
        return s;
    }
    // What the window system does when the screen becomes the active window.
    void activate()
    {
        m_screen->activateWindow();
        // Focus and typed keys depend on the window being active, so the helper waits for it. A
        // timeout is reported here, where the cause is plain, and not as a puzzling focus failure
        // later.
        if (!QTest::qWaitForWindowActive(m_screen))
            ADD_FAILURE() << "the consultation screen never became active";
    }

    QWidget *focused() const
    {
        // Right after opening, the four entry fields are disabled and nothing may hold the focus.
        // The screen itself then receives the key, so that shortcuts still work.
        QWidget *f = QApplication::focusWidget();
        return f ? f : m_screen.data();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The receiver is looked up again for each key, because Enter moves the focus from field
        // to field.
        QTest::keyClick(focused(), k, m);
    }
    void ctrl(Qt::Key k) { key(k, Qt::ControlModifier); }

    template <class W = QWidget> W *w(const char *name) { return get<W>(m_screen, name); }
    /// Clicks into the field (as the mouse gives focus) and types.
    void typeInto(const char *field, const QString &text)
    {
        QWidget *f = w(field);
        // Moving the focus makes the screen run the leaving checks of the field before it, and
        // these may take the focus back. A disabled field cannot take it either; both cases are
        // reported with the field's name.
        f->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), f) << field << " did not take the focus";
        QTest::keyClicks(f, text);
    }
    QString text(const char *field) { return w<QLineEdit>(field)->text(); }
    // Unlike text(), this gives a masked field's value with its mask. An empty CPF reads "   .   .
    // -  " and not an empty string.
    QString fieldText(const char *field)
    {
        return w<consultation::ConsultaEdit>(field)->fieldText();
    }
    bool enabled(const char *name) { return w(name)->isEnabled(); }
    /// '1'/'0' for code, password, CPF and CNPJ enabled, then '1'/'0' for the results shown.
    std::string state()
    {
        // An example: "1100/000000000000" means that code and password are open, both documents
        // are closed, and the six labels and six grids are hidden. The order of the two lists
        // fixes the place of each digit.
        std::string s;
        for (const char *f : {"TxtCodConsBaseDado", "TxtSenhaConsBaseDado", "TxtCPFConsBaseDado",
                              "TxtCGCConsBaseDado"})
            s += enabled(f) ? '1' : '0';
        s += '/';
        for (const char *n : {"LblCheqIrre", "LblCheqSF", "LblFalencia", "LblProtesto", "LblRest",
                              "LblTeleBloq", "DbConsCheqIrregular", "DbConsCheqSFundo",
                              "DbConsFalencia", "DBConsProtesto", "DbRestCom", "DbConsTeleBloq"})
            s += w(n)->isVisible() ? '1' : '0';
        return s;
    }
    // These stand for all twelve result widgets hidden or all shown; a mixture matches neither and
    // fails the comparison.
    static constexpr const char *hidden = "000000000000";
    static constexpr const char *shown = "111111111111";

    /// Code and password typed, each left with Enter.
    void identify(const QString &code, const QString &password)
    {
        typeInto("TxtCodConsBaseDado", code);
        key(Qt::Key_Return);
        // The password goes wherever Enter left the cursor. After a refused code that is still the
        // code field, so use this helper with a code the screen accepts.
        QTest::keyClicks(focused(), password);
        key(Qt::Key_Return);
    }
    /// Clicks into a document field at `enter`, types the digits and leaves it with Enter at
    /// `leave`.
    void consult(const char *field, const QString &digits, const QDateTime &enter,
                 const QDateTime &leave)
    {
        // The start time is taken when the field is entered, so the clock is set before the click.
        // It is moved again before Enter, which takes the end time, and stays at that later moment
        // for whatever the test does next.
        fake.nowValue = enter;
        typeInto(field, digits);
        fake.nowValue = leave;
        key(Qt::Key_Return);
    }

    /// The rows of a table in ID order, "|" between rows: each the given columns joined by "/"
    /// (written "A||'/'||B"; quote(A) shows a text in quotes, null as NULL). Date-times read
    /// alike on both engines, milliseconds in three digits.
    std::string rows(const std::string &table, const std::string &columns)
    {
        // The columns argument only looks like SQL: it is cut at each ||'/'|| and the names are
        // selected one by one. "Doc||'/'||Numero" becomes SELECT "Doc", "Numero", and the slashes
        // are put in when the rows are joined below.
        std::string select;
        std::size_t start = 0;
        const std::string sep = "||'/'||";
        while (start <= columns.size()) {
            std::size_t end = columns.find(sep, start);
            // For the last name, end becomes the length of the text. Adding the separator's length
            // then puts start past it, which ends the loop.
            if (end == std::string::npos)
                end = columns.size();
            std::string c = columns.substr(start, end - start);
            start = end + sep.size();
            if (!select.empty())
                select += ", ";
            if (c.rfind("quote(", 0) == 0) {
                // For quote(Codigo), 13 characters long, this takes 13 - 7 = 6 characters from
                // position 6, which is Codigo.
                c = c.substr(6, c.size() - 7);
                // The literal '''' is one quote character in SQL. An empty text therefore comes
                // out as '' and a null as NULL, which would look alike without the quotes.
                select += "CASE WHEN \"" + c + "\" IS NULL THEN 'NULL' ELSE '''' || \"" + c +
                          "\" || '''' END";
            } else {
                select += "\"" + c + "\"";
            }
        }
        // An empty table gives an empty string. Values are not escaped, so one that holds "/" or
        // "|" cannot be told from a separator.
        std::string out;
        for (const auto &row :
             home.rows("SELECT " + select + " FROM \"" + table + "\" ORDER BY \"ID\"")) {
            if (!out.empty())
                out += '|';
            for (std::size_t i = 0; i < row.size(); ++i) {
                std::string v = row[i];
                // The server prints 10:00:05.25 for 10:00:05.250.
                if (v.size() > 20 && v.size() < 23 && v[4] == '-' && v[19] == '.')
                    v.append(23 - v.size(), '0');
                out += (i ? "/" : "") + v;
            }
        }
        return out;
    }
    std::string count(const std::string &table)
    {
        return home.scalar("SELECT count(*) FROM \"" + table + "\"");
    }
    // Reads the cells the grid shows, after its filter, in the order on screen. A grid without
    // rows gives an empty list.
    QStringList gridColumn(const char *grid, const QString &column)
    {
        QStringList out;
        auto *g = w<DBGrid>(grid);
        for (int i = 0; i < g->rowCountShown(); ++i)
            out << g->cellText(i, column);
        return out;
    }

    // The screen frees itself some time after closing. The guarded pointer then turns null, which
    // the closing tests check, where a plain one would dangle.
    QPointer<consultation::TFrmConsBaseDados> m_screen;
};

// The consultation's cases run on both engines; the tables of cases below on the embedded one.
class ConsultationTest : public ConsultationFixture,
                         public ::testing::WithParamInterface<TestEngine>
{
protected:
    // The base needs the engine while it is being constructed. GoogleTest sets the parameter
    // before it builds the fixture, so GetParam() can already be read here.
    ConsultationTest() : ConsultationFixture(GetParam()) {}
};

// Checks the screen before anybody has identified himself, its whole menu, and which fields each
// shortcut opens.
TEST_P(ConsultationTest, StartStatesMenuAndShortcuts)
{
    auto *s = open();
    EXPECT_EQ(state(), std::string("0000/") + hidden);
    EXPECT_EQ(w<QLabel>("LblStatus")->text(), "");
    EXPECT_FALSE(enabled("TxtNomeX"));
    EXPECT_FALSE(enabled("TxtNomeY"));
    EXPECT_EQ(text("TxtContador"), "0");
    EXPECT_EQ(fieldText("TxtCPFConsBaseDado"), "   .   .   -  ");
    EXPECT_EQ(fieldText("TxtCGCConsBaseDado"), "  .   .   /    -  ");

    // The menu as the operator sees it: entries, separators, shortcuts, the greyed print entry.
    QStringList entries;
    // Walks the menu bar and up to one level of submenus into a flat list, indented by depth, so
    // that order, separators, shortcuts and greyed entries are compared in one go.
    for (QAction *top : s->findChild<QMenuBar *>()->actions()) {
        entries << top->text();
        for (QAction *a : top->menu()->actions()) {
            entries << (a->isSeparator() ? "-"
                                         : "  " + a->text() + " " + a->shortcut().toString() +
                                               (a->isEnabled() ? "" : " (off)"));
            if (a->menu())
                for (QAction *b : a->menu()->actions())
                    entries << "    " + b->text() + " " + b->shortcut().toString();
        }
    }
    // An entry without a shortcut keeps the blank that stands before it, which is why "&Consulta "
    // and "&Fechar Consulta " end in a space.
    EXPECT_EQ(entries.join("\n").toStdString(),
              QString::fromUtf8("&Arquivo\n  &Consulta \n    &Consultar novo CPF/CNPJ Ctrl+N\n"
                                "    &Reiniciar Consulta Ctrl+R\n-\n"
                                "  &Imprimir Restrições Ctrl+P (off)\n-\n"
                                "  Fazer  &Logoff Ctrl+L\n  &Fechar Consulta \n"
                                "&Cadastros\n  Tele Bloqueio F3")
                  .toStdString());

    ctrl(Qt::Key_P); // greyed: nothing happens
    EXPECT_EQ(state(), std::string("0000/") + hidden);
    // Ctrl+R opens code and password alone, Ctrl+N opens the documents as well, and a second
    // Ctrl+R has to close the documents again.
    ctrl(Qt::Key_R);
    EXPECT_EQ(state(), std::string("1100/") + hidden);
    ctrl(Qt::Key_N);
    EXPECT_EQ(state(), std::string("1111/") + hidden);
    ctrl(Qt::Key_R);
    EXPECT_EQ(state(), std::string("1100/") + hidden);
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
}

// One attempt to identify a client and what it must lead to. An accepted attempt has no message
// but a name to show; a refused one has a message and no name.
struct IdentifyCase
{
    const char *name;
    QString code, password;
    const char *message; // nullptr: accepted
    QString nameShown;
    // Object name of the widget that holds the cursor when the attempt is over. For a refusal it
    // is also the field that must have been emptied.
    const char *focus;
};

// Readable case names in the test listing.
void PrintTo(const IdentifyCase &c, std::ostream *os)
{
    *os << c.name;
}

// Takes its cases as the test parameter, so there is no room for the engine: the base falls back
// to its default, SQLite.
class Identification : public ConsultationFixture,
                       public ::testing::WithParamInterface<IdentifyCase>
{
};

TEST_P(Identification, CodeAndPassword)
{
    const IdentifyCase &c = GetParam();
    open();
    ctrl(Qt::Key_R);
    typeInto("TxtCodConsBaseDado", c.code);
    key(Qt::Key_Return);
    if (QApplication::focusWidget() == w("TxtSenhaConsBaseDado")) {
        QTest::keyClicks(focused(), c.password);
        EXPECT_EQ(w<QLineEdit>("TxtSenhaConsBaseDado")->displayText(),
                  QString(c.password.size(), '*'));
        key(Qt::Key_Return);
    }
    EXPECT_EQ(fake.texts().join(" / "), c.message ? QString::fromUtf8(c.message) : QString());
    if (!fake.messages.empty()) {
        EXPECT_EQ(fake.messages.back().caption, "Lumetra");
        EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    }
    EXPECT_EQ(text("TxtNomeX"), c.nameShown);
    // Typing into the code or the password field writes the status line.
    EXPECT_EQ(w<QLabel>("LblStatus")->text(), c.code.isEmpty() ? "" : "Consultando...");
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "",
              c.focus);
    // Only an accepted password opens the document fields, and the cursor goes into the CPF
    // (entering it closes the code and the password).
    EXPECT_EQ(state(), std::string(c.message ? "1100/" : "0011/") + hidden);
    if (c.message) {
        EXPECT_EQ(text(c.focus), "");
    }
    EXPECT_EQ(count("tbl_Estatisticas02"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Consultation, Identification,
    ::testing::Values(
        // A shares its password with B, who is stored first: A is named all the same.
        IdentifyCase{"Accepted", codeA, passwordA, nullptr, nameA, "TxtCPFConsBaseDado"},
        IdentifyCase{"WrongCode", "999999", passwordA, codeRefused, "", "TxtCodConsBaseDado"},
        IdentifyCase{"ShortCode", "12345", passwordA, codeRefused, "", "TxtCodConsBaseDado"},
        IdentifyCase{"EmptyCode", "", passwordA, codeRefused, "", "TxtCodConsBaseDado"},
        IdentifyCase{"WrongPassword", codeB, "111111", passwordRefused, "", "TxtSenhaConsBaseDado"},
        IdentifyCase{"ShortPassword", codeA, "65432", passwordRefused, "", "TxtSenhaConsBaseDado"},
        IdentifyCase{"EmptyPassword", codeA, "", passwordRefused, "", "TxtSenhaConsBaseDado"}),
    [](const auto &info) { return std::string(info.param.name); });

// Ctrl+N and Ctrl+R put the cursor into the code field, wherever it was: the operator types the
// next client's code at once.
TEST_P(ConsultationTest, NewAndRestartPutTheFocusIntoTheCode)
{
    open();
    for (Qt::Key shortcut : {Qt::Key_N, Qt::Key_R}) {
        SCOPED_TRACE(shortcut == Qt::Key_N ? "Ctrl+N" : "Ctrl+R");
        ctrl(Qt::Key_R);
        identify(codeA, passwordA);
        consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 1), at(10, 0, 2));
        ASSERT_EQ(QApplication::focusWidget(), w("DbConsCheqIrregular"));
        ctrl(shortcut);
        EXPECT_EQ(QApplication::focusWidget(), w("TxtCodConsBaseDado"));
        QTest::keyClicks(focused(), codeB);
        EXPECT_EQ(fieldText("TxtCodConsBaseDado"), codeB);
    }
    // With the client identified, the code may be left untouched: the document goes through.
    fake.messages.clear();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 1, 1), at(10, 1, 2));
    ctrl(Qt::Key_N);
    consult("TxtCPFConsBaseDado", "98765432100", at(10, 2, 1), at(10, 2, 2));
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(text("TxtNomeY"), nameQ);
    EXPECT_EQ(rows("tbl_Estatisticas03", "Codigo||'/'||Empresa"),
              "123456/LOJA ALFA LTDA|123456/LOJA ALFA LTDA|123456/LOJA ALFA LTDA|"
              "123456/LOJA ALFA LTDA");
    // Right after opening, with nothing enabled to hold the focus.
    m_screen->close();
    settleEvents();
    open();
    ctrl(Qt::Key_N);
    EXPECT_EQ(QApplication::focusWidget(), w("TxtCodConsBaseDado"));
}

// The window fits the work area and keeps its size; the result columns and the document
// fields show typical values whole.
TEST_P(ConsultationTest, WindowFitsTheWorkAreaAndColumnsShowTypicalValues)
{
    // Longer than the columns' typical values: the columns take their contents.
    home.exec(
        "UPDATE \"tbl_Cheques_Irregulares\" SET \"Banco\" = 'BANCO COOPERATIVO SICREDI S.A.', "
        "\"Alinea\" = '20 - FOLHA CANCELADA PELO CORRENTISTA', "
        "\"Cidade\" = 'RIO DE JANEIRO/RJ'");
    home.exec("INSERT INTO \"tbl_Falencia\" (\"CPF\", \"Vara\", \"Natureza\", \"Cidade_uf\", "
              "\"Descontinuar\") VALUES ('123.456.789-09', 'VARA EMPRESARIAL', "
              "'CONCORDATA SUSPENSIVA', 'SÃO JOSÉ DOS CAMPOS/SP', FALSE)");
    home.exec("INSERT INTO \"tbl_Restricoes\" (\"CPF\", \"Empr_Negat\", \"Fone\", \"Email\", "
              "\"Descontinuar\") VALUES ('123.456.789-09', 'CRUZEIRO COMÉRCIO DE ALIMENTOS LTDA', "
              "'(011) 4906-2949', 'cobranca.judicial@litoralcalcadosnordeste.com.br', FALSE)");
    auto *s = open();
    const QRect area = s->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(s->frameGeometry()));
    EXPECT_EQ(s->frameGeometry().topLeft(), area.topLeft());
    EXPECT_EQ(s->minimumSize(), s->maximumSize()); // not resizable

    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 1), at(10, 0, 2));
    const QFontMetrics fm = w<DBGrid>("DbConsCheqIrregular")->fontMetrics();
    for (const char *name : {"DbConsCheqIrregular", "DbConsCheqSFundo", "DbConsFalencia",
                             "DBConsProtesto", "DbRestCom", "DbConsTeleBloq"}) {
        auto *g = w<DBGrid>(name);
        QAbstractItemModel *m = g->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString title = m->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(g->columnWidth(c), fm.horizontalAdvance(title)) << name << " " << c;
            for (int r = 0; r < m->rowCount(); ++r) {
                const QString cell = m->index(r, c).data().toString();
                EXPECT_GE(g->columnWidth(c), fm.horizontalAdvance(cell) + 8)
                    << name << ": " << cell.toStdString();
            }
        }
    }
    auto *cgc = w<QLineEdit>("TxtCGCConsBaseDado");
    EXPECT_GE(cgc->width(), cgc->fontMetrics().horizontalAdvance(cnpjC) + 8);
    // On the 1024x768 screen every grid keeps at least three rows in view.
    EXPECT_EQ(s->screen()->availableGeometry().size(), QSize(1024, 768));
    for (const char *name : {"DbConsCheqIrregular", "DbConsCheqSFundo", "DbConsFalencia",
                             "DBConsProtesto", "DbRestCom", "DbConsTeleBloq"}) {
        auto *g = w<DBGrid>(name);
        EXPECT_GE(g->viewport()->height(), 3 * g->verticalHeader()->defaultSectionSize())
            << name << ": " << g->viewport()->height() << " pixels";
    }
}

TEST_P(ConsultationTest, PasswordOfAnotherClientIsRefused)
{
    addClient("CLIENTE DELTA", "PESSOA JURÍDICA", "", "44.444.444/0001-44", "333333", "999999");
    open();
    ctrl(Qt::Key_R);
    identify(codeA, "999999"); // Delta's password, A's code
    EXPECT_EQ(fake.texts(), QStringList{passwordRefused});
    EXPECT_EQ(text("TxtNomeX"), "");
    EXPECT_EQ(state(), std::string("1100/") + hidden);
    // Retyped correctly, the same screen accepts it and names A.
    QTest::keyClicks(focused(), passwordA);
    key(Qt::Key_Return);
    EXPECT_EQ(text("TxtNomeX"), nameA);
    EXPECT_EQ(state(), std::string("0011/") + hidden);
}

TEST_P(ConsultationTest, ARefusedPasswordKeepsTheFocusFromTheDocumentClicked)
{
    open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    ctrl(Qt::Key_N);
    const DateTime entered = consultationValues().HoraIni;
    fake.nowValue = at(10, 5, 0);
    typeInto("TxtSenhaConsBaseDado", "111111");
    // The click into the CPF field is taken back by the refusal: that field was never entered.
    w("TxtCPFConsBaseDado")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(fake.texts(), QStringList{passwordRefused});
    EXPECT_EQ(QApplication::focusWidget(), w("TxtSenhaConsBaseDado"));
    EXPECT_EQ(state(), std::string("1111/") + hidden);
    EXPECT_EQ(consultationValues().HoraIni, entered);
    EXPECT_EQ(text("TxtNomeX"), "");
}

TEST_P(ConsultationTest, RecordsPastTheLegalTermOrAwaitingTheirNoticeAreLeftOut)
{
    // Five years and a day past its debt, and a tele-bloqueio record stored with a notice
    // period whose letter was never made.
    home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Conta\", \"Data_Debito\", \"Descontinuar\") "
              "VALUES ('123.456.789-09', '5555-5', '2021-12-19 00:00:00', FALSE)");
    home.exec("INSERT INTO \"tbl_Comunicados\" (\"Registro\", \"Numero\", \"Data_Gravacao\", "
              "\"Prazo\") SELECT 'tbl_Bloqueio', \"ID\", '2026-12-18 10:00:00', 10 FROM "
              "\"tbl_Bloqueio\"");
    legal::NoticeBook::invalidate();
    open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0), at(10, 0, 5));
    EXPECT_EQ(state(), std::string("0000/") + shown);
    EXPECT_EQ(gridColumn("DbConsCheqSFundo", "Conta"), (QStringList{"1111-1", "2222-2"}));
    EXPECT_EQ(gridColumn("DbConsTeleBloq", "Tipo"), QStringList{});
    EXPECT_EQ(count("tbl_Estatisticas02"), "1");

    // The five-year rule switched off shows the old debt again; the notice still holds.
    legal::saveSettings(dm->CALDRIN(), {false, 0}, "ADMIN", DateTime{2026, 12, 20});
    ctrl(Qt::Key_N);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 1, 0), at(10, 1, 5));
    EXPECT_EQ(gridColumn("DbConsCheqSFundo", "Conta"), (QStringList{"1111-1", "2222-2", "5555-5"}));
    EXPECT_EQ(gridColumn("DbConsTeleBloq", "Tipo"), QStringList{});
    legal::NoticeBook::invalidate();
}

// On a server every search is a round trip over the desk's network: the lookup asks the
// party's, the six registries' and the settings' searches together, then the letters of the
// records found; what it shows is what each search alone shows, and a record stored meanwhile
// shows at the next lookup.
TEST_P(ConsultationTest, ALookupAsksTheServerInTwoRoundTripsAndShowsWhatEachSearchShows)
{
    // A debt past five years, and a tele-bloqueio record awaiting its letter: both left out.
    home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Conta\", \"Data_Debito\", \"Descontinuar\") "
              "VALUES ('123.456.789-09', '5555-5', '2021-12-19 00:00:00', FALSE)");
    home.exec("INSERT INTO \"tbl_Comunicados\" (\"Registro\", \"Numero\", \"Data_Gravacao\", "
              "\"Prazo\") SELECT 'tbl_Bloqueio', \"ID\", '2026-12-18 10:00:00', 10 FROM "
              "\"tbl_Bloqueio\"");
    consultation::openConsultationTables(*dm);
    auto *server = dynamic_cast<PostgresEngine *>(&dm->CALDRIN().engine());
    const auto trips = [&] { return server ? server->roundTrips() : 0; };
    const auto shown = [&] {
        std::string out;
        for (Table *t : consultation::registriesInFilterOrder(*dm))
            for (int i = 0; i < t->recordCount(); ++i)
                out += t->tableName() + ":" + t->rowText(i, "CPF") + " ";
        return out;
    };
    const std::string expected = "tbl_Cheques_Irregulares:123.456.789-09 "
                                 "tbl_CSF:123.456.789-09 tbl_CSF:123.456.789-09 ";
    const DateTime today{2026, 12, 20};
    // The first lookup of the program's run also asks the columns of the settings and the
    // letters, once; after it, a party whose letters are not known yet.
    consultation::lookUpDocument(*dm, consultation::DocKind::CPF, cpfP.toStdString(), today);
    legal::NoticeBook::invalidate();

    struct Step
    {
        const char *what;
        std::uint64_t trips; // at most, on the server
    };
    for (const Step &step : {Step{"a new party: the letters of its records are asked too", 2},
                             Step{"the same party again: its letters are known", 1}}) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = trips();
        const auto found = consultation::lookUpDocument(*dm, consultation::DocKind::CPF,
                                                        cpfP.toStdString(), today);
        EXPECT_TRUE(found.registered);
        EXPECT_EQ(found.name, nameP.toStdString());
        if (server) {
            EXPECT_LE(trips() - before, step.trips);
        }
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(dm->TbCadCSF.rowText(1, "Conta"), "2222-2");
    }
    // Stored by another workstation after the lookups: the next one shows it.
    home.exec("INSERT INTO \"tbl_Falencia\" (\"CPF\", \"Vara\", \"Descontinuar\") VALUES "
              "('123.456.789-09', '2A VARA', FALSE)");
    consultation::lookUpDocument(*dm, consultation::DocKind::CPF, cpfP.toStdString(), today);
    EXPECT_EQ(shown(), "tbl_Cheques_Irregulares:123.456.789-09 tbl_Falencia:123.456.789-09 "
                       "tbl_CSF:123.456.789-09 tbl_CSF:123.456.789-09 ");
    // An unregistered party, and a number no registry holds: nothing asked ahead is left over.
    EXPECT_FALSE(
        consultation::lookUpDocument(*dm, consultation::DocKind::CPF, "111.444.777-35", today)
            .registered);
    EXPECT_EQ(dm->TbCadCSF.recordCount(), 1);
    consultation::closeConsultationTables(*dm);
    legal::NoticeBook::invalidate();
}

// A lookup's cost counted in statements, which unlike a time is the same on every run: a party
// never consulted before, with records in every registry (two of each kept out by the law), is
// looked up in at most 15 statements on either engine, whatever the number of its records.
TEST_P(ConsultationTest, ANewPartysLookupRunsAtMostFifteenStatements)
{
    const std::string party = "529.982.247-25";
    addClient("PARTE NOVA", "PESSOA FÍSICA", QString::fromStdString(party), "", "", "");
    for (const RegistryEntry &r : registries()) {
        const std::string table = r.table, debt = r.debtColumn;
        // Past five years, awaiting its letter, and shown.
        for (const char *date : {"2021-12-19", "2026-12-10", "2026-12-11"})
            home.exec("INSERT INTO \"" + table + "\" (\"CPF\", \"Descontinuar\", \"" + debt +
                      "\") VALUES ('" + party + "', FALSE, '" + date + " 00:00:00')");
        home.exec("INSERT INTO \"tbl_Comunicados\" (\"Registro\", \"Numero\", "
                  "\"Data_Gravacao\", \"Prazo\") SELECT '" +
                  table + "', \"ID\", '2026-12-10 10:00:00', 10 FROM \"" + table + "\" WHERE \"" +
                  debt + "\" = '2026-12-10 00:00:00'");
    }
    consultation::openConsultationTables(*dm);
    const DateTime today{2026, 12, 20};
    // Another party first: what a program's first lookup asks once is asked by then.
    consultation::lookUpDocument(*dm, consultation::DocKind::CPF, cpfP.toStdString(), today);

    Engine &engine = dm->CALDRIN().engine();
    const std::uint64_t before = engine.statements();
    const auto found = consultation::lookUpDocument(*dm, consultation::DocKind::CPF, party, today);
    const std::uint64_t ran = engine.statements() - before;
    EXPECT_TRUE(found.registered);
    EXPECT_GE(ran, 8u); // the party's, the six registries' and the letters' searches at least
    EXPECT_LE(ran, 15u);
    for (Table *t : consultation::registriesInFilterOrder(*dm)) {
        SCOPED_TRACE(t->tableName());
        ASSERT_EQ(t->recordCount(), 1);
        EXPECT_EQ(t->text(registryOf(t->tableName())->debtColumn), "11/12/26");
    }
    consultation::closeConsultationTables(*dm);
}

// Follows one accepted lookup to its end: the filtered grids, both log rows, the counter and the
// length shown, then deletion inside a grid and the closing record.
TEST_P(ConsultationTest, RegisteredCpfShowsOnlyRecordsInForceAndRecordsBoth)
{
    auto *s = open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    // The milliseconds are chosen to show the rounding. From 10:00:00.700 to 10:00:05.250 is 4.55
    // seconds, yet the length recorded is 5, because start and end are cut to whole seconds before
    // they are subtracted.
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0, 700), at(10, 0, 5, 250));

    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(text("TxtNomeY"), nameP);
    EXPECT_EQ(state(), std::string("0000/") + shown);
    EXPECT_EQ(QApplication::focusWidget(), w("DbConsCheqIrregular"));
    EXPECT_EQ(gridColumn("DbConsCheqIrregular", "Cheque"), QStringList{"000101"});
    EXPECT_EQ(gridColumn("DbConsCheqSFundo", "Conta"), (QStringList{"1111-1", "2222-2"}));
    EXPECT_EQ(gridColumn("DbConsFalencia", "Vara"), QStringList{});
    EXPECT_EQ(gridColumn("DBConsProtesto", "Natureza"), QStringList{});
    EXPECT_EQ(gridColumn("DbRestCom", "Empr_Negat"), QStringList{});
    EXPECT_EQ(gridColumn("DbConsTeleBloq", "Tipo"), QStringList{"ROUBADO"});
    // The filter is compared as text, so the missing blank before "and" is part of what is
    // expected.
    EXPECT_EQ(dm->TbCadCSF.filter(), "CPF='123.456.789-09'and Descontinuar='False'");
    auto *csf = w<DBGrid>("DbConsCheqSFundo");
    QStringList titles;
    for (int i = 0; i < csf->model()->columnCount(); ++i)
        titles << csf->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titles.join(","), QString::fromUtf8("Dt. Débito,Dt. Inclusão,Banco,Nome Banco,"
                                                  "Agência,Conta,Qtd."));
    EXPECT_EQ(csf->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(csf->editTriggers(), QAbstractItemView::NoEditTriggers);

    // The log row keeps the milliseconds. A time without a date is stored on 1899-12-30, and a
    // date without a time at midnight.
    EXPECT_EQ(rows("tbl_Estatisticas02",
                   "Data||'/'||Hora||'/'||Usuario||'/'||Empresa||'/'||Consultado||'/'||Doc||'/'||"
                   "Numero"),
              ("2026-12-20 00:00:00/1899-12-30 10:00:05.250/ADMIN/LOJA ALFA LTDA/" +
               nameP.toStdString() + "/CPF/123.456.789-09"));
    EXPECT_EQ(rows("tbl_Estatisticas03", "Data||'/'||Codigo||'/'||Empresa||'/'||Usuario||'/'||"
                                         "H_In||'/'||H_Fim||'/'||Duracao"),
              "2026-12-20 00:00:00/123456/LOJA ALFA LTDA/ADMIN/1899-12-30 10:00:00/"
              "1899-12-30 10:00:05/1899-12-30 00:00:05");
    EXPECT_EQ(text("TxtContador"), "1");
    EXPECT_EQ(text("TempoC"), "00:00:05");
    EXPECT_EQ(consultationValues().TipoDoc, "CPF");
    EXPECT_EQ(consultationValues().NumDoc, cpfP);

    // Ctrl+Delete in a result grid asks the grid's confirmation; Cancel keeps the record.
    fake.answers.push_back(platform::Cancel);
    QTest::keyClick(w("DbConsCheqIrregular"), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(fake.lastText(), "Delete record?");
    EXPECT_EQ(count("tbl_Cheques_Irregulares"), "3");
    // OK deletes the line clicked in the filtered grid, and only that one.
    const QPoint second = csf->visualRect(csf->model()->index(1, 0)).center();
    QTest::mouseClick(csf->viewport(), Qt::LeftButton, {}, second);
    fake.answers.push_back(platform::Ok);
    QTest::keyClick(csf, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(gridColumn("DbConsCheqSFundo", "Conta"), QStringList{"1111-1"});
    // P's discontinued account and the other party's are still there: the deletion reached no row
    // the grid did not show.
    EXPECT_EQ(rows("tbl_CSF", "Conta"), "1111-1|3333-3|4444-4");

    s->close();
    // The closing record counts presses of Ctrl+N, not lookups. None was pressed here, so it is 0
    // although one document was consulted.
    EXPECT_EQ(rows("tbl_Estatisticas", "Usuario||'/'||Qtd"), "ADMIN/0");
}

// Each grid under its caption with its registry's columns and titles, as the consultation
// describes them; the grids' records are checked with the lookups above.
TEST_P(ConsultationTest, EachResultGridHasItsRegistrysCaptionColumnsAndTitles)
{
    struct GridCase
    {
        const char *label, *caption, *grid, *titles;
    };
    const GridCase cases[] = {
        {"LblCheqIrre", "Cheques Irregulares", "DbConsCheqIrregular",
         "Data,Nome Banco,Agência,Conta,Cheque,Alinea,Valor,Cidade"},
        {"LblCheqSF", "Cheques sem Fundo", "DbConsCheqSFundo",
         "Dt. Débito,Dt. Inclusão,Banco,Nome Banco,Agência,Conta,Qtd."},
        {"LblFalencia", "Falência/Concordata", "DbConsFalencia", "Data,Vara,Natureza,Cidade/UF"},
        {"LblProtesto", "Protestos", "DBConsProtesto", "Data,Cartório,Natureza,Valor,Cidade/UF"},
        {"LblRest", "Restrições Comerciais", "DbRestCom",
         "Dt. Débito,Dt. Inclusão,Empresa,Código,Fone,Email"},
        {"LblTeleBloq", "Tele Bloqueio", "DbConsTeleBloq",
         "Dt. Débito,Dt. Inclusão,Nome Empresa,Banco,Agência,CH. Inicial,CH. Final,Tipo"},
    };
    open();
    for (const GridCase &c : cases) {
        SCOPED_TRACE(c.grid);
        auto *label = w<QLabel>(c.label);
        auto *g = w<DBGrid>(c.grid);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(label->buddy(), g);
        QStringList titles;
        for (int i = 0; i < g->model()->columnCount(); ++i)
            titles << g->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_EQ(titles.join(","), QString::fromUtf8(c.titles));
    }
}

TEST_P(ConsultationTest, ALogThatCannotBeStoredShowsNothingLeavesNoRowAndNeverRidesWithTheNext)
{
    // The client record is refused (on the server as its full disk reports it): the
    // consultation record written before it must go too.
    if (GetParam() == TestEngine::Postgres)
        home.exec("CREATE FUNCTION cheio() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
                  "EXCEPTION 'could not extend file: No space left on device' USING ERRCODE = "
                  "'disk_full'; END $$; CREATE TRIGGER cheio BEFORE INSERT ON "
                  "\"tbl_Estatisticas03\" FOR EACH ROW EXECUTE FUNCTION cheio()");
    else
        home.exec("CREATE TRIGGER cheio BEFORE INSERT ON tbl_Estatisticas03 BEGIN "
                  "SELECT RAISE(ABORT, 'Registro de consulta recusado'); END");
    auto *s = open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    const qint64 logBefore = QFileInfo(platform::logPath()).size();
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0), at(10, 0, 3));

    ASSERT_EQ(fake.messages.size(), 1u) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(fake.messages[0].icon, platform::Icon::Error);
    const QString expected = GetParam() == TestEngine::Postgres
                                 ? QString::fromUtf8("TbEstatistica03: Disco cheio: a gravação "
                                                     "não foi feita; libere espaço e grave de "
                                                     "novo.")
                                 : QString::fromUtf8("TbEstatistica03: Registro de consulta "
                                                     "recusado.");
    EXPECT_EQ(fake.messages[0].text, expected);
    // Nothing of the party is shown, nothing is stored, nothing is counted.
    EXPECT_EQ(state().substr(5), hidden);
    EXPECT_EQ(text("TxtNomeY"), "");
    EXPECT_EQ(text("TxtContador"), "0");
    EXPECT_FALSE(s->findChild<QAction *>("Imprimir")->isEnabled());
    EXPECT_EQ(count("tbl_Estatisticas02"), "0");
    EXPECT_EQ(count("tbl_Estatisticas03"), "0");
    if (GetParam() == TestEngine::Postgres) {
        QFile log(platform::logPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        log.seek(logBefore);
        const QString lines = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(lines.contains("53100")) << lines.toStdString();
        EXPECT_TRUE(lines.contains("No space left on device")) << lines.toStdString();
    }

    // Space again: the next consultation stores its own two records, and only those.
    home.exec(GetParam() == TestEngine::Postgres ? "DROP TRIGGER cheio ON \"tbl_Estatisticas03\""
                                                 : "DROP TRIGGER cheio");
    fake.messages.clear();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCGCConsBaseDado", "22333444000181", at(10, 1, 0), at(10, 1, 2));
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(state().substr(5), shown);
    EXPECT_EQ(rows("tbl_Estatisticas02", "Doc||'/'||Numero"), "CGC/22.333.444/0001-81");
    EXPECT_EQ(rows("tbl_Estatisticas03", "Codigo||'/'||Empresa||'/'||H_In"),
              "123456/LOJA ALFA LTDA/1899-12-30 10:01:00");
    EXPECT_EQ(text("TxtContador"), "1");
}

TEST_P(ConsultationTest, AScreenWhoseOpeningFailsSaysSoAndClosesNeverHalfBuilt)
{
    // The counter today's count is read from cannot be read (as a half-restored database
    // leaves it): the screen must not open without its count.
    home.exec("DROP TABLE \"tbl_Estatisticas03_Dia\"");
    QPointer<QWidget> s = shell::createScreen("ConsBaseDados");
    ASSERT_TRUE(s);
    qobject_cast<shell::Screen *>(s.data())->showModal();
    ASSERT_EQ(fake.messages.size(), 1u) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(fake.messages[0].icon, platform::Icon::Error);
    settleEvents();
    EXPECT_EQ(topLevel("FrmConsBaseDados"), nullptr);
    EXPECT_TRUE(s.isNull());
}

TEST_P(ConsultationTest, UnregisteredCpfAndCnpjRecordNothing)
{
    open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "11144477735", at(10, 0, 0), at(10, 0, 3));
    EXPECT_EQ(fake.texts(), QStringList{"Nada consta para este CPF consultado!!!"});
    EXPECT_EQ(fieldText("TxtCPFConsBaseDado"), "   .   .   -  ");
    EXPECT_TRUE(enabled("TxtCPFConsBaseDado"));
    EXPECT_EQ(text("TxtNomeY"), "");
    // The number emptied, the CNPJ is open again.
    EXPECT_EQ(state(), std::string("0011/") + hidden);
    EXPECT_EQ(w<QLabel>("LblStatus")->text(), "Consultando CPF ...");

    ctrl(Qt::Key_N);
    consult("TxtCGCConsBaseDado", "99888777000100", at(10, 1, 0), at(10, 1, 3));
    EXPECT_EQ(fake.lastText(), "Nada consta para este CGC/CNPJ consultado!!!");
    EXPECT_EQ(fieldText("TxtCGCConsBaseDado"), "  .   .   /    -  ");
    EXPECT_EQ(state(), std::string("0011/") + hidden);
    EXPECT_EQ(count("tbl_Estatisticas02"), "0");
    EXPECT_EQ(count("tbl_Estatisticas03"), "0");
    EXPECT_EQ(text("TxtContador"), "0");
    // A field left blank does nothing at all.
    fake.messages.clear();
    w("TxtCGCConsBaseDado")->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_Return);
    EXPECT_TRUE(fake.messages.empty());
}

// A slip of the keys must not look like a clean record, so a number that is not valid gets a
// message of its own and is neither looked up nor logged.
TEST_P(ConsultationTest, ANumberThatIsNotValidIsRefusedNeverAnsweredNadaConsta)
{
    open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    const char *cpfInvalid = "CPF inválido! Confira os números digitados.";
    const char *cnpjInvalid = "CNPJ inválido! Confira os números digitados.";
    const char *cpfBlank = "   .   .   -  ", *cnpjBlank = "  .   .   /    -  ";
    struct Slip
    {
        const char *field, *typed, *message, *blank;
    };
    // Wrong check digits, one digit repeated, one digit too few, and a CNPJ with a wrong last
    // digit. The repeated digit needs a rule of its own, because 111.111.111-11 satisfies the
    // check-digit sums. Keep the CNPJ last: the end of the test types on in that field.
    const Slip slips[] = {
        {"TxtCPFConsBaseDado", "12345678900", cpfInvalid, cpfBlank},
        {"TxtCPFConsBaseDado", "11111111111", cpfInvalid, cpfBlank},
        {"TxtCPFConsBaseDado", "1234567890", cpfInvalid, cpfBlank},
        {"TxtCGCConsBaseDado", "22333444000182", cnpjInvalid, cnpjBlank},
    };
    for (const Slip &slip : slips) {
        SCOPED_TRACE(slip.typed);
        // The slip before left only its own document field open. Ctrl+N opens both again, which
        // the change from CPF to CNPJ needs.
        ctrl(Qt::Key_N);
        fake.messages.clear();
        consult(slip.field, slip.typed, at(10, 0, 0), at(10, 0, 2));
        EXPECT_EQ(fake.texts(), QStringList{QString::fromUtf8(slip.message)});
        EXPECT_EQ(fake.messages.front().icon, platform::Icon::Information);
        // Emptied for the number to be typed again, where the operator was.
        EXPECT_EQ(fieldText(slip.field), slip.blank);
        EXPECT_EQ(QApplication::focusWidget(), w(slip.field));
        EXPECT_EQ(text("TxtNomeY"), "");
        EXPECT_FALSE(w("DbConsCheqIrregular")->isVisible());
    }
    EXPECT_EQ(count("tbl_Estatisticas02"), "0");
    EXPECT_EQ(count("tbl_Estatisticas03"), "0");
    EXPECT_EQ(text("TxtContador"), "0");

    // The right number, typed again at once, is consulted and recorded.
    fake.messages.clear();
    // No click comes first: the keys go to the CNPJ field, emptied by the last slip and still
    // holding the cursor.
    QTest::keyClicks(focused(), "22333444000181");
    key(Qt::Key_Return);
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(text("TxtNomeY"), nameC);
    EXPECT_EQ(count("tbl_Estatisticas02"), "1");
}

TEST_P(ConsultationTest, RegisteredCnpjAndAPartyWithEveryRecordDiscontinued)
{
    open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCGCConsBaseDado", "22333444000181", at(10, 0, 0), at(10, 0, 1));
    EXPECT_EQ(text("TxtNomeY"), nameC);
    EXPECT_EQ(gridColumn("DbRestCom", "Empr_Negat"), QStringList{"EMPRESA NEGATIVADORA"});
    EXPECT_EQ(gridColumn("DbConsCheqSFundo", "Conta"), QStringList{});

    // Q's records are all discontinued: six empty grids, and still recorded.
    ctrl(Qt::Key_N);
    consult("TxtCPFConsBaseDado", "98765432100", at(10, 2, 0), at(10, 2, 2));
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(text("TxtNomeY"), nameQ);
    EXPECT_EQ(state(), std::string("0000/") + shown);
    for (const char *g : {"DbConsCheqIrregular", "DbConsCheqSFundo", "DbConsFalencia",
                          "DBConsProtesto", "DbRestCom", "DbConsTeleBloq"})
        EXPECT_EQ(w<DBGrid>(g)->rowCountShown(), 0) << g;
    // Ctrl+N emptied the code field, but the client stays identified: the second one is
    // recorded with that client's code, not with the field's empty text.
    EXPECT_EQ(rows("tbl_Estatisticas02", "Doc||'/'||Numero||'/'||Empresa||'/'||Consultado"),
              "CGC/22.333.444/0001-81/LOJA ALFA LTDA/COMERCIO GAMA LTDA|"
              "CPF/987.654.321-00/LOJA ALFA LTDA/MARIA SOUZA");
    EXPECT_EQ(rows("tbl_Estatisticas03", "quote(Codigo)||'/'||Empresa||'/'||Duracao"),
              "'123456'/LOJA ALFA LTDA/1899-12-30 00:00:01|"
              "'123456'/LOJA ALFA LTDA/1899-12-30 00:00:02");
    EXPECT_EQ(text("TxtNomeX"), nameA);
    EXPECT_EQ(text("TxtCodConsBaseDado"), "");
    EXPECT_EQ(text("TxtContador"), "2");
}

TEST_P(ConsultationTest, EnteringOneDocumentFieldEmptiesTheOtherAndTypingClosesIt)
{
    open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    ctrl(Qt::Key_N);
    typeInto("TxtCPFConsBaseDado", "123");
    EXPECT_EQ(state(), std::string("0010/") + hidden);
    ctrl(Qt::Key_N);
    EXPECT_EQ(fieldText("TxtCPFConsBaseDado"), "   .   .   -  ");
    typeInto("TxtCGCConsBaseDado", "223");
    EXPECT_EQ(w<QLabel>("LblStatus")->text(), "Consultando CGC/CNPJ ...");
    EXPECT_EQ(state(), std::string("0001/") + hidden);
    key(Qt::Key_Return); // an incomplete CNPJ is no number: refused, never "Nada consta"
    EXPECT_EQ(fake.texts(), QStringList{"CNPJ inválido! Confira os números digitados."});
    EXPECT_EQ(state(), std::string("0011/") + hidden);
    EXPECT_EQ(fieldText("TxtCGCConsBaseDado"), "  .   .   /    -  ");
}

// A keyboard-only operator reaches either document: Tab out of an empty CPF goes on to the
// CNPJ and Shift+Tab back; only a typed character closes the other field.
TEST_P(ConsultationTest, TabFromAnEmptyCpfReachesTheCnpjAndBack)
{
    open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    ASSERT_EQ(QApplication::focusWidget(), w("TxtCPFConsBaseDado"));
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w("TxtCGCConsBaseDado"));
    EXPECT_EQ(state(), std::string("0011/") + hidden);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w("TxtCPFConsBaseDado"));
    QTest::keyClicks(focused(), "1");
    EXPECT_EQ(state(), std::string("0010/") + hidden);
    key(Qt::Key_Backspace);
    EXPECT_EQ(state(), std::string("0011/") + hidden);
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w("TxtCGCConsBaseDado"));
    QTest::keyClicks(focused(), cnpjC);
    EXPECT_EQ(state(), std::string("0001/") + hidden);
    key(Qt::Key_Return);
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(text("TxtNomeY"), nameC);
    EXPECT_EQ(state(), std::string("0000/") + shown);
    EXPECT_EQ(rows("tbl_Estatisticas02", "Numero"), cnpjC.toStdString());

    // The same by Ctrl+N: code and password by Tab, then the CNPJ by Tab.
    ctrl(Qt::Key_N);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w("TxtCPFConsBaseDado"));
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w("TxtCGCConsBaseDado"));
}

// The number as it is printed or pasted is the number: the consultation finds the party.
TEST_P(ConsultationTest, ANumberTypedOrPastedAsPrintedIsConsulted)
{
    addClient("LOJA DELTA", "PESSOA JURÍDICA", "", "12.ABC.345/01DE-35", "", "");
    struct Case
    {
        const char *field;
        QString input;
        bool paste;
        QString masked, name;
    };
    const Case cases[] = {
        {"TxtCPFConsBaseDado", cpfP, false, cpfP, nameP},
        {"TxtCPFConsBaseDado", cpfP, true, cpfP, nameP},
        {"TxtCPFConsBaseDado", "123 456 789 09", false, cpfP, nameP},
        {"TxtCGCConsBaseDado", cnpjC, false, cnpjC, nameC},
        {"TxtCGCConsBaseDado", " 22.333.444/0001-81 ", true, cnpjC, nameC},
        {"TxtCGCConsBaseDado", "12.abc.345/01de-35", false, "12.ABC.345/01DE-35", "LOJA DELTA"},
        {"TxtCGCConsBaseDado", "12abc34501de35", true, "12.ABC.345/01DE-35", "LOJA DELTA"},
    };
    open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    for (const Case &c : cases) {
        SCOPED_TRACE((c.paste ? "pasted " : "typed ") + c.input.toStdString());
        ctrl(Qt::Key_N);
        QWidget *f = w(c.field);
        f->setFocus(Qt::MouseFocusReason);
        if (c.paste) {
            QGuiApplication::clipboard()->setText(c.input);
            QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(f, c.input);
        }
        EXPECT_EQ(fieldText(c.field), c.masked);
        key(Qt::Key_Return);
        EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
        fake.messages.clear();
        EXPECT_EQ(text("TxtNomeY"), c.name);
        EXPECT_EQ(state(), std::string("0000/") + shown);
    }
}

TEST_P(ConsultationTest, NoConsultationWithoutAnIdentifiedClient)
{
    const QString refused = QString::fromUtf8("Informe o código e a senha do cliente antes de "
                                              "consultar!!!");
    // First opening of the run: Ctrl+N opens the document fields and waits in the code, but
    // nobody is identified: leaving the empty code for the document is refused there.
    open();
    ctrl(Qt::Key_N);
    w("TxtCPFConsBaseDado")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(fake.texts(), QStringList{QString::fromUtf8(codeRefused)});
    EXPECT_EQ(text("TxtNomeY"), "");
    EXPECT_EQ(fieldText("TxtCPFConsBaseDado"), "   .   .   -  ");
    EXPECT_EQ(QApplication::focusWidget(), w("TxtCodConsBaseDado"));
    EXPECT_EQ(count("tbl_Estatisticas02"), "0");
    EXPECT_EQ(count("tbl_Estatisticas03"), "0");

    // A identified and consulted; after Ctrl+N B's code is typed, and the document clicked
    // without B's password: A's name is no longer shown, and nothing goes out under it.
    fake.messages.clear();
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 1, 0), at(10, 1, 1));
    EXPECT_EQ(count("tbl_Estatisticas03"), "1");
    ctrl(Qt::Key_N);
    typeInto("TxtCodConsBaseDado", codeB);
    consult("TxtCPFConsBaseDado", "98765432100", at(10, 2, 0), at(10, 2, 1));
    EXPECT_EQ(fake.texts(), QStringList{refused});
    EXPECT_EQ(text("TxtNomeX"), "");
    EXPECT_EQ(state(), std::string("1111/") + hidden);
    EXPECT_EQ(rows("tbl_Estatisticas03", "Codigo||'/'||Empresa"), "123456/LOJA ALFA LTDA");

    // Retyping A's own code keeps A identified: Ctrl+N and the document go through.
    fake.messages.clear();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    ctrl(Qt::Key_N);
    typeInto("TxtCodConsBaseDado", codeA);
    consult("TxtCPFConsBaseDado", "98765432100", at(10, 3, 0), at(10, 3, 1));
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(rows("tbl_Estatisticas03", "Codigo||'/'||Empresa"),
              "123456/LOJA ALFA LTDA|123456/LOJA ALFA LTDA");
}

TEST_P(ConsultationTest, FiltersLeftOnTheStatisticsObjectsDoNotStopTheRecords)
{
    // As the access-statistics screens may leave them.
    for (Table *t : {&dm->TbEstatistica, &dm->TbEstatistica02, &dm->TbEstatistica03}) {
        t->close();
        // No row of this run belongs to OUTRO. A screen that searched or counted through these
        // filters would miss its own records, or fail to find the row it has just written.
        t->setFilter("Usuario='OUTRO'");
        t->setFiltered(true);
    }
    auto *s = open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0), at(10, 0, 2));
    ctrl(Qt::Key_N);
    s->close();
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(rows("tbl_Estatisticas02", "Usuario||'/'||Numero"), "ADMIN/123.456.789-09");
    EXPECT_EQ(rows("tbl_Estatisticas03", "Usuario||'/'||Duracao"), "ADMIN/1899-12-30 00:00:02");
    // One press of Ctrl+N, hence the 1; the row is written when the screen closes.
    EXPECT_EQ(rows("tbl_Estatisticas", "Usuario||'/'||Qtd"), "ADMIN/1");
    // The filter is still there afterwards: the screen has to work in spite of it, not by removing
    // it for the screen that set it.
    EXPECT_EQ(dm->TbEstatistica02.filter(), "Usuario='OUTRO'");
}

TEST_P(ConsultationTest, ConsultationSpanningMidnight)
{
    open();
    ctrl(Qt::Key_R);
    // The accepted password puts the cursor into the CPF: that is its entering.
    fake.nowValue = at(23, 59, 58, 400);
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "12345678909", at(23, 59, 58, 400), at(0, 0, 3, 0, 21));
    EXPECT_EQ(rows("tbl_Estatisticas03", "Data||'/'||H_In||'/'||H_Fim||'/'||Duracao"),
              "2026-12-21 00:00:00/1899-12-30 23:59:58/1899-12-30 00:00:03/"
              "1899-12-30 00:00:05");
    EXPECT_EQ(text("TempoC"), "00:00:05");
    // Reiniciar empties the length and the times, without a message.
    ctrl(Qt::Key_R);
    EXPECT_EQ(text("TempoC"), "");
    EXPECT_EQ(consultationValues().HoraIni, DateTime());
    EXPECT_EQ(consultationValues().HoraFim, DateTime());
    EXPECT_EQ(text("TxtNomeX"), "");
    EXPECT_TRUE(fake.messages.empty());
}

TEST_P(ConsultationTest, TodaysCountIsThisOperatorsRecordsOfToday)
{
    home.exec("INSERT INTO \"tbl_Estatisticas03\" (\"Data\", \"Usuario\") VALUES "
              "('2026-12-20 00:00:00', 'ADMIN'), ('2026-12-20 00:00:00', 'ADMIN'), "
              "('2026-12-20 00:00:00', 'OUTRO'), ('2026-12-19 00:00:00', 'ADMIN')");
    // A filter another screen left on the object does not hide rows from the count.
    dm->TbEstatistica03.close();
    dm->TbEstatistica03.setFilter("Usuario='OUTRO'");
    dm->TbEstatistica03.setFiltered(true);
    open();
    EXPECT_EQ(text("TxtContador"), "2");
    EXPECT_EQ(dm->TbEstatistica03.filter(), "Usuario='OUTRO'");
    EXPECT_TRUE(dm->TbEstatistica03.filtered());
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0), at(10, 0, 1));
    EXPECT_EQ(text("TxtContador"), "3");

    // The next activation reads the engine's counter: the screen's own consultation is in it,
    // so are two that another workstation logged meanwhile, and the row deleted from the log
    // (as the statistics grid deletes one) is not.
    home.exec("INSERT INTO \"tbl_Estatisticas03\" (\"Data\", \"Usuario\") VALUES "
              "('2026-12-20 00:00:00', 'ADMIN'), ('2026-12-20 00:00:00', 'ADMIN')");
    home.exec("DELETE FROM \"tbl_Estatisticas03\" WHERE \"ID\" = (SELECT min(\"ID\") FROM "
              "\"tbl_Estatisticas03\")");
    key(Qt::Key_F3);
    QWidget *locator = topLevel("FrmCadRestricoesTeleBloq");
    ASSERT_NE(locator, nullptr);
    QTest::keyClick(locator, Qt::Key_Escape);
    settleEvents();
    activate();
    EXPECT_EQ(text("TxtContador"), "4");
    expectCountedAsLogged(home);
}

// One way of leaving the screen, together with the number of Ctrl+N presses that the closing
// record must report.
struct ClosingCase
{
    const char *name;
    int novos;       // Ctrl+N presses (then one Ctrl+R, which is not counted)
    const char *how; // "esc", "fechar", "logoff"
};

void PrintTo(const ClosingCase &c, std::ostream *os)
{
    *os << c.name;
}

class Closing : public ConsultationFixture, public ::testing::WithParamInterface<ClosingCase>
{
};

TEST_P(Closing, WritesExactlyOneClosingRecord)
{
    const ClosingCase &c = GetParam();
    auto *s = open();
    for (int i = 0; i < c.novos; ++i)
        ctrl(Qt::Key_N);
    // The last shortcut before leaving is one that must not count: two presses of Ctrl+N and this
    // one still give 2.
    ctrl(Qt::Key_R);
    fake.nowValue = at(18, 30, 0);
    // Held as a std::string so that == compares the text; between two char pointers it would
    // compare addresses.
    const std::string how = c.how;
    if (how == "esc")
        key(Qt::Key_Escape);
    else if (how == "fechar")
        s->findChild<QAction *>("Fechar")->trigger();
    else
        ctrl(Qt::Key_L);
    // Lets the deferred deletion run, without which the screen would still exist at the next
    // check.
    settleEvents();
    EXPECT_TRUE(m_screen.isNull()) << "the screen was not freed";
    EXPECT_EQ(rows("tbl_Estatisticas", "Data||'/'||Usuario||'/'||Qtd"),
              "2026-12-20 00:00:00/ADMIN/" + std::to_string(c.novos));
    // Its table objects are closed; their filters stay.
    for (Table *t : consultation::consultationTables(*dm))
        EXPECT_FALSE(t->active()) << t->name();
    // The login window must appear after a logoff and after neither of the other two ways.
    EXPECT_EQ(topLevel("FrmLogin") != nullptr, how == "logoff");
    // Closing again (the program ending) writes no second record.
    for (QWidget *top : QApplication::topLevelWidgets())
        top->close();
    EXPECT_EQ(count("tbl_Estatisticas"), "1");
}

INSTANTIATE_TEST_SUITE_P(Consultation, Closing,
                         ::testing::Values(ClosingCase{"Esc", 0, "esc"},
                                           ClosingCase{"Fechar", 2, "fechar"},
                                           ClosingCase{"Logoff", 3, "logoff"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(ConsultationTest, ModuleValuesSurviveTheNextOpening)
{
    auto *s = open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0), at(10, 0, 4));
    s->close();
    settleEvents();
    // Reopened: the values of the last consultation are met again.
    open();
    EXPECT_EQ(consultationValues().TipoDoc, "CPF");
    EXPECT_EQ(consultationValues().NumDoc, cpfP);
    // The end time of the consultation made in the first opening, 10:00:04, is still there
    // although its screen has been freed.
    EXPECT_EQ(consultationValues().HoraFim.hour, 10);
    EXPECT_EQ(consultationValues().HoraFim.second, 4);
    // The fresh screen names no client, so Ctrl+N and a document alone are refused (at the
    // empty code): that consultation would be logged with neither code nor name.
    ctrl(Qt::Key_N);
    w("TxtCPFConsBaseDado")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(fake.texts(), QStringList{QString::fromUtf8(codeRefused)});
    EXPECT_EQ(count("tbl_Estatisticas02"), "1");
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "98765432100", at(11, 1, 0), at(11, 1, 2));
    EXPECT_EQ(count("tbl_Estatisticas02"), "2");
    EXPECT_EQ(consultationValues().NumDoc, cpfQ);
    EXPECT_EQ(consultationValues().HoraFim.hour, 11);
    // The one Ctrl+N of this test, pressed in the second opening.
    EXPECT_EQ(consultationValues().QtdConsultas, 1);
}

// Ctrl+N is counted for the closing record, and a visit to the tele-bloqueio locator sets that
// count back to zero.
TEST_P(ConsultationTest, TeleBloqueioLocatorAndReturnResetTheCount)
{
    open();
    ctrl(Qt::Key_N);
    ctrl(Qt::Key_N);
    EXPECT_EQ(consultationValues().QtdConsultas, 2);
    key(Qt::Key_F3);
    QWidget *locator = topLevel("FrmCadRestricoesTeleBloq");
    ASSERT_NE(locator, nullptr);
    EXPECT_TRUE(locator->isModal());
    // The locator closes a table object the consultation had open; the return opens it again.
    dm->TbCadCliente.close();
    QTest::keyClick(locator, Qt::Key_Escape);
    settleEvents();
    EXPECT_EQ(topLevel("FrmCadRestricoesTeleBloq"), nullptr);
    // Plays the window system giving the screen its turn again. The reset of the count and the
    // reopening of the tables are checked right after it.
    activate();
    EXPECT_EQ(consultationValues().QtdConsultas, 0);
    EXPECT_TRUE(dm->TbCadCliente.active());
    ctrl(Qt::Key_N);
    key(Qt::Key_Escape);
    // Three presses in all, but the two made before the locator were dropped, so the closing
    // record says 1.
    EXPECT_EQ(rows("tbl_Estatisticas", "Qtd"), "1");
}

TEST_P(ConsultationTest, QuotesInTypedTextAreStoredAndFilteredLiterally)
{
    addClient(QString::fromUtf8("D'ÁVILA COMÉRCIO"), "PESSOA JURÍDICA", "", "55.555.555/0001-55",
              "AB'C", "777777");
    open();
    ctrl(Qt::Key_R);
    identify("ab'c", "777777"); // typed in lower case, entered in upper case
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(text("TxtNomeX"), QString::fromUtf8("D'ÁVILA COMÉRCIO"));
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0), at(10, 0, 1));
    EXPECT_EQ(rows("tbl_Estatisticas03", "Codigo||'/'||Empresa"),
              QString::fromUtf8("AB'C/D'ÁVILA COMÉRCIO").toStdString());

    // A quote in the number stays inside its value: it finds only the record that holds it
    // and can never widen the expression.
    home.exec("INSERT INTO \"tbl_CSF\" (\"CPF\", \"Conta\", \"Descontinuar\") VALUES "
              "('1''or CPF<>''', 'Q', FALSE)");
    addClient("PARTE ESTRANHA", "PESSOA FÍSICA", "1'or CPF<>'", "", "", "");
    dm->TbCadCSF.close();
    dm->TbCadCliente.close();
    consultation::openConsultationTables(*dm);
    EXPECT_EQ(consultation::documentFilter(consultation::DocKind::CPF, "1'or CPF<>'").expression(),
              "CPF='1''or CPF<>'''and Descontinuar='False'");
    const auto found = consultation::lookUpDocument(*dm, consultation::DocKind::CPF, "1'or CPF<>'");
    EXPECT_TRUE(found.registered);
    EXPECT_EQ(found.name, "PARTE ESTRANHA");
    ASSERT_EQ(dm->TbCadCSF.recordCount(), 1);
    EXPECT_EQ(dm->TbCadCSF.text("Conta"), "Q");
}

TEST_P(ConsultationTest, APrintedReportsCodeAnswersWithTheRecordsItListed)
{
    // A desk with its settings stored: a report is made only with its header.
    home.exec("INSERT INTO \"Tbl_Empresa\" (\"Nome_Fantasia\", \"Razao_Social\") VALUES "
              "('BALCAO NORTE', 'BALCAO NORTE CREDITO LTDA')");
    dm->TbSIS.close();
    open();
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0), at(10, 0, 5));
    fake.choiceAnswers = {2}; // saved, not opened
    ctrl(Qt::Key_P);
    const std::string code = home.scalar("SELECT \"Codigo\" FROM \"Tbl_Relatorios\"");
    ASSERT_FALSE(code.empty());

    shell::openScreen("VerificarAutenticidade");
    settleEvents();
    QWidget *v = topLevel("FrmVerificarAutenticidade");
    ASSERT_TRUE(v);
    auto *edit = get<QLineEdit>(v, "TxtCodigoVerificar");
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(edit, QString::fromStdString(code));
    QTest::keyClick(edit, Qt::Key_Return);
    const QStringList shown = get<QLabel>(v, "LblResultado")->text().split('\n');
    // What the paper stated, registry by registry: an edited copy ("Nada consta") is caught.
    for (const char *line : {"Documento: Relatório de Consulta nº 1", "Data: 20/12/2026",
                             "Hora: 10:00:05", "Cliente: LOJA ALFA LTDA",
                             "Consultado: JOSÉ DA SILVA", "Cheques Irregulares: 1 registro(s)",
                             "Cheques Irregulares nº 1: ITAU", "Cheques sem Fundo: 2 registro(s)",
                             "Cheques sem Fundo nº 1: sem data, valor ou informante registrados",
                             "Falência/Concordata: Nada consta", "Protestos: Nada consta",
                             "Restrições Comerciais: Nada consta", "Tele Bloqueio: 1 registro(s)"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line << "\n"
                                                             << shown.join('\n').toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("Cheques sem Fundo nº ")).size(), 2);
}

// Runs each ConsultationTest case once for each engine, including the one defined further down:
// GoogleTest joins cases and parameters when it is initialised, not at this line.
INSTANTIATE_TEST_SUITE_P(Engines, ConsultationTest, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });
// ---- the printed report (Ctrl+P)

class ConsultationReportTest : public ConsultationFixture
{
protected:
    void SetUp() override
    {
        ConsultationFixture::SetUp();
        home.exec("INSERT INTO Tbl_Empresa (Nome_Fantasia, Razao_Social, CNPJ, Endereco, Cidade, "
                  "UF, CEP, Fone, Email, Site) VALUES ('BALCAO NORTE', 'BALCAO NORTE CREDITO "
                  "LTDA', '44.555.666/0001-77', 'AV. BRASIL, 10', 'MARINGA', 'PR', '87000-000', "
                  "'(044) 3222-1111', 'balcao@norte.com.br', 'www.norte.com.br')");
        // The company was inserted by plain SQL; closing the table makes the next use read it
        // afresh.
        dm->TbSIS.close();
        // The amount is stored multiplied by 10,000: 12345600 is the R$ 1.234,56 looked for in the
        // report.
        home.exec("UPDATE tbl_Cheques_Irregulares SET Data = '2026-03-05 00:00:00', Valor = "
                  "12345600 WHERE Cheque = '000101'");
    }
    // Looks the action up by its object name on each call, so open() must have run first.
    QAction *imprimir() { return m_screen->findChild<QAction *>("Imprimir"); }
    /// Opened, identified as client A, and P consulted at 10:00:05.
    void consultP()
    {
        open();
        ctrl(Qt::Key_R);
        identify(codeA, passwordA);
        consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0), at(10, 0, 5));
    }
    QString reportFolder() { return QString::fromStdString(home.home()) + "/Relatorios"; }
};

// Printing is allowed just while a registered party's result is on the screen. Identifying a
// client does not enable it, and both Ctrl+N and Ctrl+R take it away with the result.
TEST_F(ConsultationReportTest, CtrlPIsGreyedExceptWhileARecordedResultIsShown)
{
    open();
    EXPECT_FALSE(imprimir()->isEnabled());
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    EXPECT_FALSE(imprimir()->isEnabled());
    consult("TxtCPFConsBaseDado", "11122233344", at(10, 0, 0), at(10, 0, 1)); // not registered
    EXPECT_FALSE(imprimir()->isEnabled());
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 2), at(10, 0, 3));
    EXPECT_TRUE(imprimir()->isEnabled());
    ctrl(Qt::Key_N);
    EXPECT_FALSE(imprimir()->isEnabled());
    ctrl(Qt::Key_P); // greyed: nothing is made
    EXPECT_TRUE(fake.choices.empty());
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 1, 0), at(10, 1, 1));
    EXPECT_TRUE(imprimir()->isEnabled());
    ctrl(Qt::Key_R);
    EXPECT_FALSE(imprimir()->isEnabled());
    EXPECT_EQ(count("Tbl_Relatorios"), "0");
}

TEST_F(ConsultationReportTest, CtrlPSavesTheReportUnderRelatoriosAndOpensIt)
{
    consultP();
    fake.nowValue = at(10, 3, 0);
    ctrl(Qt::Key_P);
    ASSERT_EQ(fake.choices.size(), 1u);
    const QString path = reportFolder() + "/Consulta_20261220_100300_12345678909.pdf";
    EXPECT_EQ(fake.choices[0].text, QString::fromUtf8("Documento gravado em:\r") + path);
    EXPECT_EQ(fake.choices[0].buttons,
              QStringList({"Abrir", QString::fromUtf8("Imprimir…"), "Fechar"}));
    EXPECT_EQ(fake.openedFiles, QStringList{path});

    const QString text = pdfFileText(path);
    for (const char *expected : {"BALCAO NORTE",
                                 "BALCAO NORTE CREDITO LTDA - CNPJ: 44.555.666/0001-77",
                                 "AV. BRASIL, 10, MARINGA - PR - CEP 87000-000",
                                 "Fone: (044) 3222-1111",
                                 "E-mail: balcao@norte.com.br",
                                 "Site: www.norte.com.br",
                                 "Relatório de Consulta",
                                 "Cliente: 123456 - LOJA ALFA LTDA",
                                 "Consultado: JOSÉ DA SILVA",
                                 "CPF: 123.456.789-09",
                                 "Data e hora da consulta: 20/12/2026 às 10:00:05",
                                 "Operador: ADMIN",
                                 "Cheques Irregulares",
                                 "Nome Banco",
                                 "000101",
                                 "05/03/2026",
                                 "R$ 1.234,56",
                                 "Cheques sem Fundo",
                                 "1111-1",
                                 "2222-2",
                                 "Falência/Concordata",
                                 "Protestos",
                                 "Restrições Comerciais",
                                 "Tele Bloqueio",
                                 "ROUBADO",
                                 "Página 1 de 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    // Discontinued records are not in the answer; three registries have nothing on record.
    EXPECT_FALSE(text.contains("000102"));
    EXPECT_FALSE(text.contains("3333-3"));
    EXPECT_EQ(text.count("Nada consta"), 3);

    // The footer's code is the logged one and verifies against this consultation's record.
    const std::string code = home.scalar("SELECT Codigo FROM Tbl_Relatorios");
    const QString grouped = QString::fromStdString(groupCode(code));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Código de autenticidade: ") + grouped));
    const Verification v = verifyCode(dm->CALDRIN(), code);
    ASSERT_TRUE(v.valid);
    EXPECT_EQ(std::to_string(v.facts.statistic), home.scalar("SELECT ID FROM tbl_Estatisticas02"));
    EXPECT_EQ(v.facts.client, "LOJA ALFA LTDA");
    EXPECT_EQ(v.facts.operatorLogin, "ADMIN");
    // Printing writes no second consultation record.
    EXPECT_EQ(count("tbl_Estatisticas02"), "1");
}

TEST_F(ConsultationReportTest, ImprimirGoesThroughThePrintDialogAndACancelLosesNothing)
{
    consultP();
    // Positions in the list of buttons, counted from 0: 1 is "Imprimir…" and 2, used further down,
    // is "Fechar".
    fake.choiceAnswers = {1, 1};
    fake.printAnswers = {true, false};
    ctrl(Qt::Key_P);
    ASSERT_EQ(fake.printed.size(), 1);
    EXPECT_TRUE(pdfText(fake.printed[0]).contains(QString::fromUtf8("Relatório de Consulta")));
    EXPECT_TRUE(fake.openedFiles.isEmpty());

    // The file name is made from the time, so a later minute gives the second report a name of its
    // own.
    fake.nowValue = at(10, 4, 0);
    ctrl(Qt::Key_P);
    EXPECT_EQ(fake.printDialogs.size(), 2);
    EXPECT_EQ(fake.printed.size(), 1);
    const QString second = reportFolder() + "/Consulta_20261220_100400_12345678909.pdf";
    EXPECT_EQ(fake.lastText(),
              QString::fromUtf8("Impressão cancelada. O documento continua gravado em:\r") +
                  second);
    EXPECT_TRUE(QFileInfo::exists(second));
    // Both reports are logged, the cancelled one too: it was saved before the print dialog was
    // asked.
    EXPECT_EQ(count("Tbl_Relatorios"), "2");
}

TEST_F(ConsultationReportTest, AFolderThatCannotBeMadeIsNamedAndNothingIsOpened)
{
    consultP();
    QFile blocker(reportFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ctrl(Qt::Key_P);
    EXPECT_EQ(fake.lastText(),
              QString::fromUtf8("Não foi possível criar a pasta \"%1\".").arg(reportFolder()));
    EXPECT_TRUE(fake.choices.empty());
    EXPECT_TRUE(fake.openedFiles.isEmpty());
    // No document, so no code: a code that verifies always stands for a file handed out.
    EXPECT_EQ(count("Tbl_Relatorios"), "0");
    // The screen goes on: the result stays and can be printed once the folder is free.
    QFile::remove(reportFolder());
    ctrl(Qt::Key_P);
    EXPECT_EQ(fake.choices.size(), 1u);
    EXPECT_EQ(count("Tbl_Relatorios"), "1");
    EXPECT_EQ(QDir(reportFolder()).entryList(QDir::Files).size(), 1);
}

TEST_F(ConsultationReportTest, AVeryLongRegistryGoesOnOnTheNextPage)
{
    std::string values;
    for (int i = 0; i < 40; ++i)
        values += std::string(values.empty() ? "" : ",") + "('123.456.789-09', 'CONTA-" +
                  std::to_string(1000 + i) + "', 1, 0)";
    home.exec("INSERT INTO tbl_CSF (CPF, Conta, Qtd, Descontinuar) VALUES " + values);
    consultP();
    fake.choiceAnswers = {2}; // Fechar: saved only
    ctrl(Qt::Key_P);
    ASSERT_EQ(fake.choices.size(), 1u);
    const QString path = fake.choices[0].text.section('\r', 1);
    const QString first = pdfFileText(path, 1), second = pdfFileText(path, 2);
    EXPECT_TRUE(first.contains(QString::fromUtf8("Página 1 de 2"))) << first.toStdString();
    EXPECT_TRUE(second.contains(QString::fromUtf8("Página 2 de 2"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QString::fromUtf8("Dt. Inclusão"))) << "headings repeated";
    EXPECT_TRUE(first.contains("CONTA-1000"));
    EXPECT_TRUE(second.contains("CONTA-1039"));
    // The later page says what it is: the desk and document, the consulted party, the registry.
    const QString head = second.section('\n', 0, 3).simplified();
    EXPECT_TRUE(head.contains(QString::fromUtf8("BALCAO NORTE - Relatório de Consulta")))
        << second.toStdString();
    EXPECT_TRUE(head.contains(QString::fromUtf8("JOSÉ DA SILVA - CPF 123.456.789-09 - Cheques "
                                                "sem Fundo")))
        << second.toStdString();
    // The footer's sentence, contracted.
    EXPECT_TRUE(first.simplified().contains(QString::fromUtf8("informe este código ao balcão "
                                                              "BALCAO NORTE")))
        << first.toStdString();
    EXPECT_FALSE(first.contains(QString::fromUtf8("a o balcão")));
    EXPECT_TRUE(fake.openedFiles.isEmpty());
}

// A desk whose settings were never stored has no header to print: Ctrl+P says so and makes no
// headless document.
TEST_F(ConsultationReportTest, WithoutTheDesksSettingsCtrlPWarnsAndMakesNothing)
{
    home.exec("DELETE FROM Tbl_Empresa");
    dm->TbSIS.close();
    consultP();
    fake.messages.clear();
    ctrl(Qt::Key_P);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_TRUE(fake.messages[0].text.contains(QString::fromUtf8("Configurações do Sistema")))
        << fake.messages[0].text.toStdString();
    EXPECT_EQ(fake.messages[0].icon, platform::Icon::Warning);
    EXPECT_TRUE(fake.choices.empty());
    EXPECT_TRUE(QDir(reportFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(count("Tbl_Relatorios"), "0");
}

TEST_F(ConsultationReportTest, AFilterChangedByAScreenOpenedOverThisOneIsPutBackBeforePrinting)
{
    consultP();
    // What the tele-bloqueio locator (F3) leaves behind: its own party's filter.
    dm->TbCadTelBloqueio.setFilter("CPF='987.654.321-00'");
    // Shows that the foreign filter really reached the grid. Otherwise the report below could list
    // ROUBADO without anything having been put back.
    EXPECT_TRUE(gridColumn("DbConsTeleBloq", "Tipo").isEmpty());
    fake.choiceAnswers = {2};
    ctrl(Qt::Key_P);
    ASSERT_EQ(fake.choices.size(), 1u);
    EXPECT_TRUE(pdfFileText(fake.choices[0].text.section('\r', 1)).contains("ROUBADO"));
    EXPECT_EQ(gridColumn("DbConsTeleBloq", "Tipo"), QStringList{"ROUBADO"});
}

} // namespace
} // namespace caldrin::test

namespace caldrin::test {
namespace {

// Checks that the screen reads at lookup time, not at opening time: what another connection stores
// in between must be found, whether it is a record, a new party or one more record for the same
// document.
TEST_P(ConsultationTest, RecordsAndPartiesStoredElsewhereAfterOpeningAreShownByTheNextLookup)
{
    open();
    // Activation reads no registry and no client: the hidden grids ask for nothing.
    for (Table *t : consultation::consultationTables(*dm)) {
        EXPECT_TRUE(t->active()) << t->name();
        EXPECT_FALSE(t->rowsRead()) << t->name();
    }
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    // Another workstation, on its own connection, after this screen opened: a record for P,
    // and a party registered with a record of its own.
    home.exec(
        "INSERT INTO \"tbl_CSF\" (\"CPF\", \"Conta\", \"Descontinuar\") VALUES ('123.456.789-09', "
        "'5555-5', FALSE)");
    // The party itself is new as well, so the clients too must be read at the lookup and not kept
    // from the opening.
    home.exec("INSERT INTO \"Tbl_Clientes\" (\"Razao_Social\", \"PF_PJ\", \"CPF\") VALUES ('NOVO "
              "CLIENTE', "
              "'PESSOA FÍSICA', '555.666.777-20')");
    home.exec("INSERT INTO \"tbl_Protesto\" (\"CPF\", \"Natureza\", \"Descontinuar\") VALUES "
              "('555.666.777-20', "
              "'CHEQUE', FALSE)");
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0), at(10, 0, 1));
    EXPECT_EQ(gridColumn("DbConsCheqSFundo", "Conta"), (QStringList{"1111-1", "2222-2", "5555-5"}));

    // The same document again, after one more record: the lookup asks once more.
    home.exec(
        "INSERT INTO \"tbl_CSF\" (\"CPF\", \"Conta\", \"Descontinuar\") VALUES ('123.456.789-09', "
        "'6666-6', FALSE)");
    // The number typed next is the same as before. An unchanged filter must not be taken as a
    // reason to show the old rows again.
    ctrl(Qt::Key_N);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 1, 0), at(10, 1, 1));
    EXPECT_EQ(gridColumn("DbConsCheqSFundo", "Conta"),
              (QStringList{"1111-1", "2222-2", "5555-5", "6666-6"}));

    ctrl(Qt::Key_N);
    consult("TxtCPFConsBaseDado", "55566677720", at(10, 2, 0), at(10, 2, 1));
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(text("TxtNomeY"), "NOVO CLIENTE");
    EXPECT_EQ(gridColumn("DBConsProtesto", "Natureza"), QStringList{"CHEQUE"});
    EXPECT_EQ(gridColumn("DbConsCheqSFundo", "Conta"), QStringList{});
    EXPECT_EQ(count("tbl_Estatisticas02"), "3");
}

// Activation opens the registries (closing closes them) in one order and the lookup filters them
// in another; each of the six has its place in both.
class ConsultationOnServer : public ConsultationFixture
{
protected:
    ConsultationOnServer() : ConsultationFixture(TestEngine::Postgres) {}
};

// The server ended the workstation's session while it was idle (pg_terminate_backend): Ctrl+B
// opens the screen whole, its count read on a new session, and consults as ever.
TEST_F(ConsultationOnServer, CtrlBAfterTheSessionWasEndedOpensWholeWithoutAWord)
{
    auto &engine = static_cast<PostgresEngine &>(dm->CALDRIN().engine());
    const std::string pid = engine.query("SELECT pg_backend_pid()")[0][0];
    home.exec("SELECT pg_terminate_backend(" + pid + ")");
    for (int i = 0;
         i < 200 && home.scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) != "0";
         ++i)
        QTest::qWait(10);
    open();
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(text("TxtContador"), "0");
    ctrl(Qt::Key_R);
    identify(codeA, passwordA);
    consult("TxtCPFConsBaseDado", "12345678909", at(10, 0, 0), at(10, 0, 5));
    EXPECT_TRUE(fake.messages.empty()) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(state().substr(5), shown);
    EXPECT_EQ(count("tbl_Estatisticas02") + "/" + count("tbl_Estatisticas03"), "1/1");
}

TEST_F(ScreenTest, RegistriesAreOpenedAndFilteredEachInItsOrder)
{
    const auto names = [](const auto &tables) {
        std::vector<std::string> out;
        for (const Table *t : tables)
            out.push_back(t ? t->name() : "(none)");
        return out;
    };
    EXPECT_EQ(names(consultation::consultationTables(*dm)),
              (std::vector<std::string>{"TbCadCSF", "TbCadChequesIrregulares", "TbCadFalCon",
                                        "TbCadProtesto", "TbCadRestCom", "TbCadTelBloqueio",
                                        "TbCadCliente"}));
    EXPECT_EQ(names(consultation::registriesInFilterOrder(*dm)),
              (std::vector<std::string>{"TbCadChequesIrregulares", "TbCadFalCon", "TbCadProtesto",
                                        "TbCadRestCom", "TbCadTelBloqueio", "TbCadCSF"}));
}

} // namespace
} // namespace caldrin::test
