// Bound edits, masked edits and memos typed into as an operator would, against real table objects.
#include "controls/CharCase.h"
#include "controls/DBGrid.h"
#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "controls/Lists.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/DocumentRules.h"
#include "data/Field.h"
#include "data/Table.h"
#include "storage/Connect.h"
#include "support/data/TempDatabase.h"
#include "support/gui/FakePlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace caldrin;
using namespace caldrin::controls;

namespace {

// Three parts split by semicolons: the picture, a 1 that goes with the punctuation being kept in
// the stored text, and the blank character. An empty edit's text() gives "___.___.___-__", while
// fieldText() gives spaces in place of the underscores.
const char *cpfMask = "!###\\.###\\.###\\-##;1;_";

// QTest::keyClicks only knows ASCII; the operator also types accented letters.
void typeText(QWidget *w, const QString &text)
{
    // For Latin-1 letters Qt's key codes equal the code of the capital, hence toUpper() for the
    // key, while the event's text carries the character as typed. Each QChar becomes one key, so a
    // character outside the basic plane would arrive as two.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(ch.toUpper().unicode()), QString(ch),
                            Qt::NoModifier);
}

// The members are destroyed in reverse order, so the window and the edits it owns go first, while
// the data sources, tables and database they are bound to still exist. Keep the window declared
// last.
class EditsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Inserted before the tables open, so bancos starts on the ITAU row. No client is
        // inserted, so clientes opens empty and a test that needs one adds it itself.
        home.exec("INSERT INTO tblBancos(Banco) VALUES('ITAU')");
        bancos.open();
        clientes.open();
        window.resize(300, 200);
        // A layout built with the window as its parent installs itself there, which is what lets
        // add() find it through window.layout().
        new QVBoxLayout(&window);
    }

    // The window owns the widget returned, so tests must not delete it. Tests that need an edit to
    // go away earlier build it on the stack instead.
    template <class W> W *add()
    {
        auto *w = new W(&window);
        window.layout()->addWidget(w);
        return w;
    }
    // A real focus change, so focus-out handlers run as they do for the operator.
    void focus(QWidget *w)
    {
        window.show();
        window.activateWindow();
        // Qt gives a widget the focus only inside the active window, so the activation is forced
        // here rather than left to the platform, and the pending events are run before the check.
        QApplication::setActiveWindow(&window);
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // A failed ASSERT leaves this helper but not the test that called it, so the lines after a
        // failed focus() still run and may report failures of their own.
        ASSERT_TRUE(w->hasFocus());
    }

    test::TempHome home;
    test::FakePlatform fake;
    std::unique_ptr<Database> db = openSqlite(home.dbPath());
    Table bancos{*db, "CadBanco", "tblBancos"};
    Table clientes{*db, "TbCadCliente", "Tbl_Clientes"};
    DataSource dsBancos{&bancos};
    DataSource dsClientes{&clientes};
    QWidget window;
};

// Follows the text through its three places: the edit, the column of the current record, and the
// database. Leaving the edit moves it to the column, and post() moves it on to the database,
// collecting first what an edit still holds.
TEST_F(EditsTest, TypedTextEntersEditingAndReachesTheColumnAtFocusOutAndAtPost)
{
    auto *edit = add<DBEdit>();
    auto *other = add<QLineEdit>();
    edit->setDataSource(&dsBancos);
    edit->setDataField("Banco");
    EXPECT_EQ(edit->text(), "ITAU");

    focus(edit);
    // Focus by Tab selects the whole text, and a key would then replace it. Going to the end
    // without a selection makes " SA" an addition to "ITAU".
    edit->end(false);
    QTest::keyClicks(edit, " SA");
    EXPECT_EQ(bancos.state(), TableState::Edit);
    EXPECT_EQ(bancos.text("Banco"), "ITAU"); // not written while the edit has the focus
    focus(other);
    EXPECT_EQ(bancos.text("Banco"), "ITAU SA");
    bancos.post();
    EXPECT_EQ(home.scalar("SELECT Banco FROM tblBancos"), "ITAU SA");

    // Posting straight from the edit (no focus change) writes the typed text too.
    focus(edit);
    edit->end(false);
    QTest::keyClicks(edit, "X");
    bancos.post();
    EXPECT_EQ(home.scalar("SELECT Banco FROM tblBancos"), "ITAU SAX");

    // Esc and Enter are left to the screen (key preview, focus chain); Esc does not reset.
    QTest::keyClicks(edit, "YZ");
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        // Sent by hand rather than through QTest, so that the event can be asked afterwards
        // whether anyone accepted it.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        EXPECT_FALSE(press.isAccepted()) << key;
    }
    EXPECT_EQ(edit->text(), "ITAU SAXYZ");

    // Cancel shows the stored text again.
    bancos.cancel();
    // The last post stored "ITAU SAX", so the "YZ" typed after it is what the cancel drops.
    EXPECT_EQ(edit->text(), "ITAU SAX");
}

// Two different refusals: a closed table, where the edit has nothing to show, and a read-only edit
// on an open table, where the stored text must stay. In both the table's state must not change,
// since a key that is dropped must not start editing either.
TEST_F(EditsTest, KeyIsDroppedWhenTheTableCannotEdit)
{
    auto *edit = add<DBEdit>();
    edit->setDataSource(&dsBancos);
    edit->setDataField("Banco");
    bancos.close();
    QTest::keyClicks(edit, "AB");
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(bancos.state(), TableState::Closed);

    bancos.open();
    edit->setReadOnlyData(true);
    QTest::keyClicks(edit, "AB");
    EXPECT_EQ(edit->text(), "ITAU");
    EXPECT_EQ(bancos.state(), TableState::Browse);
}

TEST_F(EditsTest, WidthLimitAndLetterCaseCountCharactersNotBytes)
{
    // A maxChars of 0 leaves the limit to the column's own width. UF holds two characters, so
    // "são" stops at "SÃ"; that is three bytes in UTF-8, so a limit counted in bytes would cut it
    // sooner.
    struct Case
    {
        const char *column;
        CharCase charCase;
        int maxChars;
        QString typed, shown;
    };
    const Case cases[] = {
        {"UF", CharCase::Upper, 0, QString::fromUtf8("são"), QString::fromUtf8("SÃ")},
        {"Nome", CharCase::Upper, 0, QString::fromUtf8("joão ação"),
         QString::fromUtf8("JOÃO AÇÃO")},
        {"E_MAIL", CharCase::Lower, 0, QString::fromUtf8("JOÃO@AÇÃO.COM"),
         QString::fromUtf8("joão@ação.com")},
        {"Cidade", CharCase::Normal, 0, QString::fromUtf8("Ré Ok"), QString::fromUtf8("Ré Ok")},
        // No capital of one character: kept as typed, one key one character.
        {"Nome", CharCase::Upper, 0, QString::fromUtf8("straße ŉ"), QString::fromUtf8("STRAßE ŉ")},
        {"UF", CharCase::Upper, 0, QString::fromUtf8("ßa"), QString::fromUtf8("ßA")},
        {"Nome", CharCase::Normal, 3, QString::fromUtf8("ÉÇÃOX"), QString::fromUtf8("ÉÇÃ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // Each case gets its own new client and its own edit, which is gone at the end of the
        // round, so no earlier edit is left to write into the next record.
        clientes.append();
        DBEdit edit(&window);
        edit.setDataSource(&dsClientes);
        edit.setDataField(c.column);
        edit.setCharCase(c.charCase);
        edit.setMaxChars(c.maxChars);
        typeText(&edit, c.typed);
        EXPECT_EQ(edit.fieldText(), c.shown);
        clientes.post();
        // The highest Codigo_Cliente is the client just posted. Reading it from the database shows
        // that the stored text was cut and capitalised like the one on screen.
        EXPECT_EQ(QString::fromStdString(
                      home.scalar(std::string("SELECT ") + c.column +
                                  " FROM Tbl_Clientes ORDER BY Codigo_Cliente DESC LIMIT 1")),
                  c.shown);
    }
}

TEST_F(EditsTest, MaskedCpfEditReadsAsThePictureAndTakesOnlyDigits)
{
    // This row goes in without passing through the table object, so the table is closed and opened
    // again to read it.
    home.exec("INSERT INTO Tbl_Clientes(Nome, CPF) VALUES('ANA', '987.654.321-00')");
    clientes.close();
    clientes.open();
    clientes.setEditMask("CPF", cpfMask);
    auto *edit = add<DBEdit>();
    edit->setDataSource(&dsClientes);
    edit->setDataField("CPF");
    EXPECT_EQ(edit->fieldText(), "987.654.321-00");

    clientes.append();
    EXPECT_EQ(edit->fieldText(), "   .   .   -  ");
    EXPECT_EQ(edit->text(), "___.___.___-__");

    // None of these three keys leaves a mark, and the digits typed next still begin in the first
    // group.
    QTest::keyClicks(edit, "ab.");
    EXPECT_EQ(edit->fieldText(), "   .   .   -  ");
    // The letter in the middle is dropped without using up a position: the eleven digits around it
    // fill the eleven places of the picture.
    QTest::keyClicks(edit, "1234a5678909");
    EXPECT_EQ(edit->fieldText(), "123.456.789-09");
    QTest::keyClicks(edit, "7"); // no input position left
    EXPECT_EQ(edit->fieldText(), "123.456.789-09");
    // The cleared place becomes a blank and the picture keeps its length, so the 9 typed next goes
    // back into the same place.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->fieldText(), "123.456.789-0 ");
    QTest::keyClicks(edit, "9");
    clientes.post();
    // The other client is called ANA, so an empty name picks out the one appended here.
    EXPECT_EQ(home.scalar("SELECT CPF FROM Tbl_Clientes WHERE Nome IS NULL OR Nome = ''"),
              "123.456.789-09");

    // Backspace over a literal clears the digit before it.
    edit->setCursorPosition(4);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->fieldText(), "12 .456.789-09");
    // The post had ended the editing, so this state shows that Backspace starts it just as a typed
    // digit does.
    EXPECT_EQ(clientes.state(), TableState::Edit);
    clientes.cancel();

    // A mask set on the column object later is taken when the record is shown again.
    clientes.setEditMask("CPF", "");
    clientes.first();
    EXPECT_EQ(edit->fieldText(), "987.654.321-00");
    EXPECT_EQ(edit->text(), "987.654.321-00");
}

TEST_F(EditsTest, RefusedTextStaysPendingInsteadOfBeingLost)
{
    auto *edit = add<DBEdit>();
    edit->setDataSource(&dsClientes);
    edit->setDataField("Data_Cad"); // masked "!99/99/00;1;_" from the start
    // The table is empty, and typing still starts a new record. Month 99 fits the mask, which
    // checks digits and not dates, so the refusal comes at post().
    QTest::keyClicks(edit, "999999");
    EXPECT_EQ(edit->fieldText(), "99/99/99");
    // Tried twice because the first refusal must not make the edit forget its text. If it did, the
    // second post would go through and store a client without the date.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(clientes.post(), DataError) << attempt;
    EXPECT_EQ(clientes.state(), TableState::Insert);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM Tbl_Clientes"), "0");
    // From the start of the picture each digit overwrites the one in its place, so "010226" turns
    // 99/99/99 into 01/02/26 without clearing it first.
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, "010226");
    clientes.post();
    EXPECT_EQ(edit->fieldText(), "01/02/26");
    EXPECT_EQ(home.scalar("SELECT count(*) FROM Tbl_Clientes"), "1");
}

// The two checks are separate: a letter the mask refuses must not start editing on an open table,
// and a digit the mask would take must still be refused when the table is closed.
TEST_F(EditsTest, MaskedCpfKeyRefusedOnClosedTableAndLettersDoNotStartEditing)
{
    clientes.setEditMask("CPF", cpfMask);
    auto *edit = add<DBEdit>();
    edit->setDataSource(&dsClientes);
    edit->setDataField("CPF");
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(clientes.state(), TableState::Browse);
    clientes.close();
    QTest::keyClicks(edit, "1");
    EXPECT_EQ(edit->fieldText(), "   .   .   -  ");
    EXPECT_EQ(clientes.state(), TableState::Closed);
}

TEST_F(EditsTest, PlainMaskEditTypesIntoThePicture)
{
    auto *edit = add<MaskEdit>();
    edit->setEditMask(cpfMask);
    EXPECT_EQ(edit->maskedText(), "   .   .   -  ");
    // The "x" is dropped, and the point typed after the third digit does no harm, because the
    // picture already has one there.
    QTest::keyClicks(edit, "12x3.45678909");
    EXPECT_EQ(edit->maskedText(), "123.456.789-09");
    edit->clearMasked();
    EXPECT_EQ(edit->maskedText(), "   .   .   -  ");
    edit->setMaskedText("111.222.333-44");
    EXPECT_EQ(edit->text(), "111.222.333-44");
    QTest::keyClick(edit, Qt::Key_Home);
    // Delete blanks the digit in its place and the rest do not move up: "111." becomes " 11.".
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->maskedText(), " 11.222.333-44");
}

// A number as it is printed, spoken or pasted from a message: with or without its punctuation,
// with spaces, small letters in a CNPJ, over a number already there.
TEST_F(EditsTest, ANumberTypedOrPastedAsPrintedFillsTheDocumentMasks)
{
    struct Case
    {
        const char *mask, *column;
        QString input;
        bool paste;
        QString shown;
    };
    const QString cpf = "123.456.789-09", cnpj = "12.ABC.345/01DE-35";
    const Case cases[] = {
        {documents::cpfMask, "CPF", "123.456.789-09", false, cpf},
        {documents::cpfMask, "CPF", "123.456.789-09", true, cpf},
        {documents::cpfMask, "CPF", " 123 456 789 09 ", true, cpf},
        {documents::cpfMask, "CPF", "12345678909", false, cpf},
        {documents::cpfMask, "CPF", "-123.456.789-09", false, cpf}, // no sign in a number
        {documents::cpfRequiredMask, "CPF", "123.456.789-09", false, cpf},
        {documents::cpfRequiredMask, "CPF", "123.456.789-09", true, cpf},
        {documents::cnpjMask, "CGC", "12.abc.345/01de-35", false, cnpj},
        {documents::cnpjMask, "CGC", "12abc34501de35", true, cnpj},
        {documents::cnpjMask, "CGC", "12.ABC.345/01DE-35\n", true, cnpj},
        {documents::cnpjMask, "CGC", "22.333.444/0001-81", false, "22.333.444/0001-81"},
    };
    // The paste goes through the clipboard and Ctrl+V, so it takes the route of a real key press.
    // Every input here is ASCII, so keyClicks is enough for the typed cases.
    auto enter = [](QLineEdit *edit, const Case &c) {
        if (c.paste) {
            QGuiApplication::clipboard()->setText(c.input);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(edit, c.input);
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.paste ? "pasted " : "typed ") + c.input.toStdString());
        MaskEdit plain(&window);
        // Neither edit is given a letter case, so the capitals expected for "12.abc.345/01de-35"
        // have to come from the masked entry itself.
        plain.setEditMask(c.mask);
        plain.setCursorPosition(5); // a click into the middle of the empty edit
        enter(&plain, c);
        EXPECT_EQ(plain.maskedText(), c.shown);
        // Over a number already there, selected whole.
        plain.selectAll();
        enter(&plain, c);
        EXPECT_EQ(plain.maskedText(), c.shown);

        // The mask is set on the column before the edit is bound, so the edit shows the right
        // picture from the start.
        clientes.setEditMask(c.column, c.mask);
        clientes.append();
        DBEdit bound(&window);
        bound.setDataSource(&dsClientes);
        bound.setDataField(c.column);
        enter(&bound, c);
        EXPECT_EQ(bound.fieldText(), c.shown);
        clientes.post();
        EXPECT_EQ(QString::fromStdString(
                      home.scalar(std::string("SELECT ") + c.column +
                                  " FROM Tbl_Clientes ORDER BY Codigo_Cliente DESC LIMIT 1")),
                  c.shown);
        // One client per number: the next case stores the same one again.
        clientes.remove();
        // Cases share a column but not a mask, so the mask is taken off before the next one.
        clientes.setEditMask(c.column, "");
    }
}

TEST_F(EditsTest, TypingIntoASecretColumnReplacesItsStandIn)
{
    Table usu{*db, "TbUsu", "TbUsu"};
    DataSource dsUsu{&usu};
    usu.open();
    usu.append();
    usu.setText("Login", "ANA");
    usu.setText("Senha", "VELHA");
    usu.post();
    DBEdit edit(&window);
    edit.setDataSource(&dsUsu);
    edit.setDataField("Senha");
    edit.setEchoMode(QLineEdit::Password);
    EXPECT_EQ(edit.text(), QString::fromUtf8(Field::secretStandIn));
    QTest::keyClicks(&edit, "NOVA");
    EXPECT_EQ(edit.fieldText(), "NOVA");
    usu.post();
    EXPECT_TRUE(usu.verifySecret("Senha", "NOVA"));
    // verifySecret() accepts the new password, and this search shows that the typed text cannot be
    // found in the column as it was written.
    EXPECT_EQ(home.scalar("SELECT count(*) FROM TbUsu WHERE Senha LIKE '%NOVA%'"), "0");
}

TEST_F(EditsTest, DropDownListTakesTypingAndChoicesAndWritesAtPost)
{
    auto *combo = add<DBComboBox>();
    combo->addItems({"BRADESCO", "SANTANDER"});
    combo->setDataSource(&dsBancos);
    combo->setDataField("Banco");
    combo->setCharCase(CharCase::Upper);
    EXPECT_EQ(combo->fieldText(), "ITAU");
    QTest::keyClicks(combo, " sa");
    EXPECT_EQ(bancos.state(), TableState::Edit);
    bancos.post();
    EXPECT_EQ(home.scalar("SELECT Banco FROM tblBancos"), "ITAU SA");

    // "ITAU SA" is not one of the list's items, so Down goes to the first, BRADESCO. Choosing
    // starts editing just as typing does.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->fieldText(), "BRADESCO");
    EXPECT_EQ(bancos.state(), TableState::Edit);
    bancos.post();
    EXPECT_EQ(home.scalar("SELECT Banco FROM tblBancos"), "BRADESCO");

    bancos.close();
    QTest::keyClicks(combo, "X");
    EXPECT_EQ(combo->fieldText(), "");
}

TEST_F(EditsTest, MemoLeavesEnterToTheScreenWhenListedAndWritesAtFocusOut)
{
    auto *memo = add<DBMemo>();
    auto *other = add<QLineEdit>();
    memo->setDataSource(&dsBancos);
    memo->setDataField("Banco");
    memo->setCharCase(CharCase::Upper);
    memo->setProperty("enterMovesFocus", true);
    focus(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " unibanco");
    // The event carries "\r" as a real Enter does, so a memo that handled it would add a line. The
    // test then checks both that the key was left unaccepted and that the text did not change.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(memo, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(memo->toPlainText(), "ITAU UNIBANCO");
    focus(other);
    bancos.post();
    EXPECT_EQ(home.scalar("SELECT Banco FROM tblBancos"), "ITAU UNIBANCO");

    // Without the property Enter belongs to the memo: it adds a line and, as the table had been
    // posted, starts editing again.
    memo->setProperty("enterMovesFocus", false);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), "ITAU UNIBANCO\n");
    EXPECT_EQ(bancos.state(), TableState::Edit);
}

TEST_F(EditsTest, PastedLettersTakeTheEditsCaseAndReachTheColumn)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8("joão"));
    // Ctrl+V and the context menu's paste (which comes through no key).
    auto *nome = add<DBEdit>();
    nome->setDataSource(&dsClientes);
    nome->setDataField("Nome");
    nome->setCharCase(CharCase::Upper);
    auto *mail = add<DBEdit>();
    mail->setDataSource(&dsClientes);
    mail->setDataField("E_MAIL");
    mail->setCharCase(CharCase::Lower);
    clientes.append();
    QTest::keyClick(nome, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(nome->fieldText(), QString::fromUtf8("JOÃO"));
    QGuiApplication::clipboard()->setText(QString::fromUtf8("JOÃO@AÇÃO.COM"));
    // Called directly because the menu's paste brings no key event: a conversion done in the key
    // handler alone would miss it.
    mail->paste();
    EXPECT_EQ(mail->fieldText(), QString::fromUtf8("joão@ação.com"));
    clientes.post(); // the settle writes both edits' text
    EXPECT_EQ(QString::fromStdString(home.scalar(
                  "SELECT Nome||' '||E_MAIL FROM Tbl_Clientes ORDER BY Codigo_Cliente DESC")),
              QString::fromUtf8("JOÃO joão@ação.com"));

    // The login's password edit and a bound drop-down list.
    QGuiApplication::clipboard()->setText("segredo");
    // This edit has neither mask nor data source, so the letter case must work without them.
    MaskEdit senha(&window);
    senha.setCharCase(CharCase::Upper);
    senha.paste();
    EXPECT_EQ(senha.text(), "SEGREDO");
    auto *combo = add<DBComboBox>();
    combo->setDataSource(&dsBancos);
    combo->setDataField("Banco");
    combo->setCharCase(CharCase::Upper);
    // The cursor goes to the end so that the paste adds to "ITAU" instead of landing wherever the
    // cursor was.
    combo->lineEdit()->end(false);
    combo->lineEdit()->paste();
    EXPECT_EQ(combo->fieldText(), "ITAUSEGREDO");
    EXPECT_EQ(bancos.state(), TableState::Edit);
    bancos.post();
    EXPECT_EQ(home.scalar("SELECT Banco FROM tblBancos"), "ITAUSEGREDO");

    // The memo is bound to the same column as the list above, so it starts with the text that one
    // has just stored, and its own paste must be what the next post writes.
    auto *memo = add<DBMemo>();
    memo->setDataSource(&dsBancos);
    memo->setDataField("Banco");
    memo->setCharCase(CharCase::Upper);
    QGuiApplication::clipboard()->setText(" sa");
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), "ITAUSEGREDO SA");
    bancos.post();
    EXPECT_EQ(home.scalar("SELECT Banco FROM tblBancos"), "ITAUSEGREDO SA");
}

} // namespace

// Money reads as the currency format in an edit and in a grid; each way of typing an amount
// stores the same amount.
TEST_F(EditsTest, MoneyShowsInTheCurrencyFormatAndEveryTypedFormStoresTheAmount)
{
    Table protestos{*db, "TbCadProtesto", "tbl_Protesto"};
    protestos.open();
    DataSource ds{&protestos};
    auto *valor = add<DBEdit>();
    valor->setDataSource(&ds);
    valor->setDataField("Valor");
    auto *other = add<QLineEdit>();
    auto *grid = add<DBGrid>();
    grid->setDataSource(&ds);
    grid->setColumns({"Valor"});

    for (const char *typed : {"1.234,56", "1234,56", "R$ 1.234,56"}) {
        SCOPED_TRACE(typed);
        protestos.append();
        // A real focus change, because leaving the edit is what turns the typed form into an
        // amount in the column.
        focus(valor);
        typeText(valor, QString::fromUtf8(typed));
        focus(other);
        protestos.post();
        // The database holds the amount as a whole number of ten-thousandths: 1234.56 times 10000
        // is 12345600.
        EXPECT_EQ(home.scalar("SELECT Valor FROM tbl_Protesto ORDER BY ID DESC LIMIT 1"),
                  "12345600");
        EXPECT_EQ(valor->text(), QString("R$ 1.234,56"));
        const int row = protestos.recNo();
        EXPECT_EQ(grid->cellText(row, "Valor"), QString("R$ 1.234,56"));
        // The same cell read through the model, which is where a Qt view gets its text, must agree
        // with cellText().
        EXPECT_EQ(grid->model()->index(row, 0).data().toString(), "R$ 1.234,56");
    }
    // A shown amount typed over stays the same amount.
    protestos.edit();
    focus(valor);
    valor->selectAll();
    typeText(valor, "R$ 10,5");
    // Posted with the focus still in the edit: "R$ 10,5" is stored as 105000, and the edit then
    // shows the amount with both decimals.
    protestos.post();
    EXPECT_EQ(home.scalar("SELECT Valor FROM tbl_Protesto ORDER BY ID DESC LIMIT 1"), "105000");
    EXPECT_EQ(valor->text(), QString("R$ 10,50"));
}
