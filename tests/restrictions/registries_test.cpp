// What the six registries share: the hand-over in both modes, the stamped columns, Salvar refused
// and then accepted, discontinuing with the navigators, Esc storing nothing. One table of cases,
// one suite run over the six members.
#include "tests/restrictions/RestrictionDriver.h"

#include "rules/LegalRules.h"
#include "support/gui/PdfText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QPlainTextEdit>

namespace caldrin::test {
namespace {

using restrictions::recordMember;

// Compared whole with the last box shown after a successful Salvar, so a change in the wording or
// an accent on the screen side must be repeated here.
const char *const letterOffer = "Deseja gerar agora o Comunicado de Inclusão em Cadastro de "
                                "Proteção ao Crédito deste registro?";

// One keystroke target: the control's object name and the raw text to type. Raw input may differ
// from what is stored, which is what checkColumn and checkStored test.
struct Typed
{
    const char *control;
    const char *text;
};

struct MemberCase
{
    Registry registry;
    std::vector<Typed> fill; // what the operator types for Salvar to accept the record
    const char *bankList;    // chosen with the key "B" (BANCO DO BRASIL), or nullptr
    const char *checkColumn; // one typed column and how it is stored
    const char *checkStored;
    // Both strings are pasted into one INSERT by seedRecords, so names and values must agree in
    // number and order, and text values carry their own SQL quotes.
    const char *seedColumns; // a stored record's required columns, for discontinue mode
    const char *seedValues;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// MemberCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const MemberCase &c, std::ostream *os)
{
    *os << restrictions::recordMember(c.registry).screen;
}

// The list is built on the first call, so the instantiation at the end of the file can ask for it
// whatever the order of static initialisation.
const std::vector<MemberCase> &cases()
{
    // In each case the checked column is typed in lower case and expected in upper case, for
    // example "56a" stored as "56A". A new case should keep that difference, or the check no
    // longer proves the conversion.
    static const std::vector<MemberCase> c = {
        {Registry::ChequesIrregulares,
         {{"TxtVlrCadCheqIrregulares", "150"},
          {"TxtAgenciaCadCheqIrregulares", "1234"},
          {"TxtContaCadCheqIrregulares", "56a"}},
         "TxtLocBancoCadCheqIrregulares",
         "Conta",
         "56A",
         "Banco, Valor, Agencia, Conta",
         "'BANCO DO BRASIL', 1500000, '1', '2'"},
        {Registry::CSF,
         {{"TxtAlineaCadCSF", "11"}, {"TxtAgenciaCadCSF", "1234"}, {"TxtContaCadCSF", "5678x"}},
         "TxtLocBancoCadCSF",
         "Conta",
         "5678X",
         "Nome_Banco, Banco, Alinea, Agencia, Conta",
         "'BANCO DO BRASIL', '1', '11', '1', '2'"},
        {Registry::FalCon,
         {{"TxtVaraCadFalCon", "1a vara"},
          {"TxtNaturezaCadFalCon", "falencia"},
          {"TxtCidadeUfCadFalCon", "sao paulo/sp"}},
         nullptr,
         "Vara",
         "1A VARA",
         "Vara, Natureza, Cidade_uf",
         "'2A VARA', 'FALENCIA', 'SANTOS/SP'"},
        {Registry::Protesto,
         {{"TxtCartorioCadProtesto", "12"},
          {"TxtNatuCadProtesto", "duplicata"},
          {"TxtVlrCadProtesto", "100"},
          {"TxtCidadeUFCadProtesto", "santos/sp"}},
         nullptr,
         "Natureza",
         "DUPLICATA",
         "Cartorio, Natureza, Valor, Cidade_uf",
         "'3', 'CHEQUE', 500000, 'SANTOS/SP'"},
        {Registry::RestCom,
         {{"TxtEnpreNegCadRestCom", "loja x"},
          {"TxtCodEmpreCadRestCom", "77"},
          {"TxtCidadeEmpreCadRestCom", "campinas"}},
         nullptr,
         "Cidade_Empr",
         "CAMPINAS",
         "Empr_Negat, Codigo_Empr, Cidade_Empr",
         "'LOJA Z', '9', 'SANTOS'"},
        {Registry::TeleBloqueio,
         {{"TxtEmpreNegatCadTeleBloq", "loja y"},
          {"TxtAgenciaCadTeleBloq", "1"},
          {"TxtContaCadTeleBloq", "2"},
          {"TxtLocTipoCadTeleBloq", "SUSTADO"},
          {"TxtCheqIniCadTeleBloq", "100"},
          {"TxtCheqFinalCadTeleBloq", "110"},
          {"TxtQtdeCadTeleBloq", "10"},
          {"TxtAliCadTeleBloq", "21"}},
         "TxtLocBancoCadTeleBloq",
         "Empr_Negat",
         "LOJA Y",
         "Empr_Negat, Banco, Agencia, Conta, Tipo, Cheque_inicial, Cheque_final, Qtd, Alinea",
         "'LOJA Z', 'BANCO DO BRASIL', '1', '2', 'ROUBADO', '1', '9', 9, '21'"},
    };
    return c;
}

// Each TEST_P below runs once per member with a fresh fixture. Whatever differs between members
// must come from GetParam() or recordMember(), never from a literal in a test body.
class Registries : public RestrictionTest, public ::testing::WithParamInterface<MemberCase>
{
protected:
    const char *table() const { return registryTable(GetParam().registry); }
    // Reads the stored value by SQL, not through the screen, so an edit still pending on the
    // screen cannot pass for a saved one. The default ID 1 is the first record stored in an empty
    // table.
    std::string column(const std::string &col, int id = 1) const
    {
        return scalar("SELECT " + col + " FROM " + table() + " WHERE ID=" + std::to_string(id));
    }
    // Entries are typed in their listed order, so the focus ends in the last one. The Ctrl+S and
    // Esc tests send their key to whatever has the focus at that point.
    void fill(RestrictionRecordScreen *s) const
    {
        if (GetParam().bankList)
            typeInto(get<QWidget>(s, GetParam().bankList), "B");
        for (const Typed &t : GetParam().fill)
            typeInto(get<QWidget>(s, t.control), t.text);
    }
    /// Two records of the located person (ID 1 and 3) and one of another person (ID 2).
    void seedRecords() const
    {
        // The tail shared by the three rows, from the comma after the CPF to the closing
        // parenthesis. For FalCon it reads: , '2A VARA', 'FALENCIA', 'SANTOS/SP', 'OUTRO', 0)
        const std::string values = std::string(", ") + GetParam().seedValues + ", 'OUTRO', 0)";
        // No ID is given, so the numbers 1, 2 and 3 come from the row order in a table that must
        // be empty. The other person's row sits in the middle on purpose: stepping from 1 must
        // land on 3, not on 2.
        home.exec(std::string("INSERT INTO ") + table() + " (Codigo_Cliente, CPF, " +
                  GetParam().seedColumns + ", Usuario, Descontinuar) VALUES" +
                  " (1, '123.456.789-09'" + values + ", (3, '987.654.321-00'" + values +
                  ", (1, '123.456.789-09'" + values);
    }
};

TEST_P(Registries, CadastrarOpensANewStampedRecordThatSalvarRefusesThenStores)
{
    const auto &rm = recordMember(GetParam().registry);
    // The second argument picks the mode: false opens a new record, true opens the party's stored
    // records for discontinuing.
    RestrictionRecordScreen *s = handOver(GetParam().registry, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(topLevel(restrictions::locatorMember(GetParam().registry).screen), nullptr);
    EXPECT_EQ(s->windowTitle(), QString::fromUtf8(rm.newCaption));
    // The line before only compares the screen with the member table; this one checks the table's
    // caption itself, including the two spaces after the hyphen.
    EXPECT_TRUE(s->windowTitle().startsWith(QStringLiteral("CALDRIN -  Cadastro de ")));
    EXPECT_FALSE(get<QWidget>(s, rm.descontinuar)->isVisible());
    EXPECT_FALSE(get<QWidget>(s, "NavegadorAnterior")->isVisible());
    EXPECT_FALSE(get<QWidget>(s, "LblInfo")->isVisible());
    EXPECT_EQ(get<QLineEdit>(s, rm.nameEdit)->text(), "FULANO DE TAL");
    EXPECT_EQ(get<QLineEdit>(s, rm.cpfEdit)->text(), personCpf);
    EXPECT_EQ(s->focusWidget(), get<QWidget>(s, rm.focusAfterNovo));
    // Menu in new-record mode: Novo and Alterar off, Salvar and Cancelar on.
    QMenu *popup = s->popupMenu();
    EXPECT_FALSE(popup->findChild<QAction *>("Novo")->isEnabled());
    EXPECT_TRUE(popup->findChild<QAction *>("Salvar")->isEnabled());
    EXPECT_FALSE(popup->findChild<QAction *>("Alterar")->isEnabled());
    EXPECT_TRUE(popup->findChild<QAction *>("Cancelar")->isEnabled());

    // Nothing typed yet: a required text is empty.
    menu(s, "Salvar");
    ASSERT_EQ(fake.messages.size(), 2u); // "CPF Válido!", then the refusal
    EXPECT_EQ(fake.messages[1].text, "Dados Insuficiente para realizar o cadastro!");
    EXPECT_EQ(fake.messages[1].caption, "Lumetra");
    EXPECT_EQ(fake.messages[1].icon, platform::Icon::Information);
    EXPECT_EQ(s->focusWidget(), get<QWidget>(s, rm.focusAfterRefusal));
    // A refused Salvar must leave no row behind and the same screen open, because the rest of the
    // test completes that very record.
    EXPECT_EQ(count(GetParam().registry), "0");
    ASSERT_EQ(topLevel(rm.screen), s);

    fill(s);
    // One answer for each box, in the order they appear: Ok for the success message, No for the
    // letter. With nothing queued the offer counts as accepted, which the letter test relies on.
    fake.answers = {platform::Ok, platform::No}; // no letter now
    menu(s, "Salvar");
    // Guards the size() - 2 below, which would wrap round to a huge index if fewer than two boxes
    // had been shown.
    ASSERT_GE(fake.messages.size(), 2u);
    // Counted from the end, because the earlier CPF message and the refusal are still in the list.
    // The success box comes just before the letter offer.
    const ShownMessage &stored = fake.messages[fake.messages.size() - 2];
    EXPECT_EQ(stored.text, "Seu cadastrado foi realizado com sucesso!");
    EXPECT_EQ(stored.icon, platform::Icon::Warning);
    EXPECT_EQ(fake.lastText(), QString::fromUtf8(letterOffer));
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Question);
    EXPECT_TRUE(fake.openedFiles.isEmpty());
    settleEvents();
    EXPECT_EQ(topLevel(rm.screen), nullptr);
    // An assertion that stops the test, since the column checks that follow all need the row with
    // ID 1.
    ASSERT_EQ(count(GetParam().registry), "1");
    EXPECT_EQ(column("CPF"), personCpf);
    EXPECT_EQ(column("CGC"), "");
    EXPECT_EQ(column("Codigo_Cliente"), "1");
    EXPECT_EQ(column("Usuario"), "ADMIN");
    EXPECT_EQ(column("DtCad"), "2005-03-02 00:00:00"); // the party's Data_Cad, not today
    EXPECT_EQ(column("Descontinuar"), "0");
    EXPECT_EQ(column(GetParam().checkColumn), GetParam().checkStored);
    // Its letter is pending: stored now, under the period then in force (0).
    EXPECT_EQ(scalar("SELECT Registro || '|' || Numero || '|' || Data_Gravacao || '|' || Prazo "
                     "|| '|' || ifnull(Data_Comunicado, '-') FROM tbl_Comunicados"),
              std::string(table()) + "|1|2026-12-20 10:30:00|0|-");
}

TEST_P(Registries, TheLetterMadeOnSalvarNamesThePartyAddressRecordAndFirstDayShown)
{
    home.exec("UPDATE Tbl_Clientes SET Endereco = 'RUA DAS FLORES, 10', Cidade = 'RECIFE', "
              "UF = 'PE', CEP = '50000-000' WHERE CPF = '123.456.789-09'");
    // The period of 10 days drives the dates below: a letter made on 20/12/2026 announces the
    // record from 30/12/2026.
    home.exec("INSERT INTO tbl_Parametros_Legais (Ocultar_5_Anos, Prazo_Comunicacao) VALUES "
              "(1, 10)");
    home.exec("INSERT INTO Tbl_Empresa (Nome_Fantasia, Razao_Social, Fone) VALUES "
              "('CALDRIN', 'NORVESSA LTDA', '(081) 3333-4444')");
    // The address, period and company rows were written by SQL behind the module's back, so it is
    // restarted after them and before the screen opens.
    restartModule();
    RestrictionRecordScreen *s = handOver(GetParam().registry, false);
    ASSERT_NE(s, nullptr);
    fill(s);
    menu(s, "Salvar"); // the offer answered Yes
    settleEvents();
    EXPECT_EQ(topLevel(recordMember(GetParam().registry).screen), nullptr);
    ASSERT_EQ(fake.openedFiles.size(), 1);
    const QString path = fake.openedFiles[0];
    EXPECT_TRUE(path.startsWith(QString::fromStdString(home.home()) + "/Relatorios/Comunicados/"))
        << path.toStdString();
    // simplified() turns line breaks and runs of spaces into single spaces, so a phrase wrapped in
    // the PDF still matches the one-line strings below.
    const QString text = pdfFileText(path).simplified();
    // The values come from three places: the rows set up above, the registry's own caption, and
    // the typed record, whose stored text (checkStored) must also appear in the letter.
    for (const QString &want :
         {QString::fromUtf8("Comunicado de Inclusão em Cadastro de Proteção ao Crédito"),
          QString("NORVESSA LTDA"), QString("FULANO DE TAL"), QString("CPF: 123.456.789-09"),
          QString("RUA DAS FLORES, 10 - RECIFE/PE - CEP 50000-000"),
          QString("Cadastro: ") + QString::fromUtf8(registryOf(table())->caption),
          QString::fromUtf8("Número do registro: 1"), QString("Data: 20/12/2026"),
          QString("a partir de 30/12/2026"), QString::fromUtf8("contestá-la"),
          QString("(081) 3333-4444"), QString(GetParam().checkStored)})
        EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();
    // The period in force is copied onto the notice itself: 10 here, against 0 in the previous
    // test where no parameters were set. Data_Comunicado is now filled because the letter was
    // made.
    EXPECT_EQ(scalar("SELECT Prazo || '|' || Data_Comunicado || '|' || Usuario FROM "
                     "tbl_Comunicados"),
              "10|2026-12-20 00:00:00|ADMIN");
    // Logged with its authenticity code, printed in the footer.
    EXPECT_EQ(scalar("SELECT Tipo || '|' || Consultado || '|' || Doc || '|' || Numero FROM "
                     "Tbl_Relatorios"),
              "COMUNICADO|FULANO DE TAL|CPF|123.456.789-09");
    // Only the first four characters of the logged code are compared, so this check does not fix
    // how the remainder is printed.
    EXPECT_TRUE(
        text.contains(QString::fromUtf8("Código de autenticidade: ") +
                      QString::fromStdString(scalar("SELECT Codigo FROM Tbl_Relatorios")).left(4)))
        << text.toStdString();
}

TEST_P(Registries, DiscontinuingOffersACorrectionToEachClientThatConsultedSinceStored)
{
    seedRecords();
    // The seeded records did not pass through Salvar, so their notices are written by hand.
    // Data_Gravacao is the moment from which consultations count: 10/12 at 09:00:00 for record 1
    // and 13/12 at midnight for record 3.
    home.exec("INSERT INTO tbl_Comunicados (Registro, Numero, Data_Gravacao, Prazo) VALUES ('" +
              std::string(table()) + "', 1, '2026-12-10 09:00:00', 0), ('" + table() +
              "', 3, '2026-12-13 00:00:00', 0)");
    // The notices were inserted directly, so anything NoticeBook already holds must be dropped
    // before the screen asks for them.
    legal::NoticeBook::invalidate();
    // Date and time sit in separate columns and must be judged together. For record 1, LOJA ANTIGA
    // falls out because its day is earlier, though 15:00 is later than 09:00; LOJA CEDO is one
    // second early; LOJA ALFA at exactly 09:00:00 counts; LOJA GAMA asked about another CPF. That
    // leaves ALFA twice and BETA once.
    home.exec("INSERT INTO tbl_Estatisticas02 (Data, Hora, Usuario, Empresa, Consultado, Doc, "
              "Numero) VALUES "
              "('2026-12-09 00:00:00', '1899-12-30 15:00:00', 'ADMIN', 'LOJA ANTIGA', 'FULANO', "
              "'CPF', '123.456.789-09'),"
              "('2026-12-10 00:00:00', '1899-12-30 08:59:59', 'ADMIN', 'LOJA CEDO', 'FULANO', "
              "'CPF', '123.456.789-09'),"
              "('2026-12-10 00:00:00', '1899-12-30 09:00:00', 'ADMIN', 'LOJA ALFA', 'FULANO', "
              "'CPF', '123.456.789-09'),"
              "('2026-12-12 00:00:00', '1899-12-30 11:20:00', 'MARIA', 'LOJA BETA', 'FULANO', "
              "'CPF', '123.456.789-09'),"
              "('2026-12-12 00:00:00', '1899-12-30 11:30:00', 'MARIA', 'LOJA GAMA', 'BELTRANO', "
              "'CPF', '987.654.321-00'),"
              "('2026-12-14 00:00:00', '1899-12-30 16:45:10', 'ADMIN', 'LOJA ALFA', 'FULANO', "
              "'CPF', '123.456.789-09')");
    const auto &rm = recordMember(GetParam().registry);
    RestrictionRecordScreen *s = handOver(GetParam().registry, true);
    ASSERT_NE(s, nullptr);
    auto *box = get<QCheckBox>(s, rm.descontinuar);
    // Both of the person's records discontinued: the first stored by moving on.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(get<QPushButton>(s, "NavagadorProximo"), Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    // Drops the boxes shown while opening and moving, so that the indexes below start at Salvar.
    fake.messages.clear();
    // In order: Ok for the success message, Yes to the corrections for record 1, Ok for the count
    // of letters made, No to those for record 3.
    fake.answers = {platform::Ok, platform::Yes, platform::Ok, platform::No};
    menu(s, "Salvar");
    settleEvents();
    EXPECT_EQ(topLevel(rm.screen), nullptr);
    ASSERT_EQ(fake.texts().size(), 4) << fake.texts().join(" / ").toStdString();
    // Three consultations but two clients: LOJA ALFA consulted twice and is named once.
    EXPECT_EQ(fake.texts()[1],
              QString::fromUtf8("O registro nº 1 foi informado em 3 consulta(s) de 2 cliente(s) "
                                "desde que foi gravado:\rLOJA ALFA\rLOJA BETA\rDeseja gerar a "
                                "Comunicação de Correção para cada cliente?"));
    EXPECT_EQ(fake.messages[1].icon, platform::Icon::Question);
    EXPECT_EQ(fake.texts()[2], QString::fromUtf8("Comunicação de Correção gerada para 2 "
                                                 "cliente(s)."));
    // Record 3 counts from 13/12, so only the consultation by LOJA ALFA on 14/12 remains. It is
    // checked by its beginning, as the question follows the names.
    EXPECT_TRUE(fake.texts()[3].startsWith(
        QString::fromUtf8("O registro nº 3 foi informado em 1 consulta(s) de 1 cliente(s) "
                          "desde que foi gravado:\rLOJA ALFA\r")));

    const QString folder = QString::fromStdString(home.home()) + "/Relatorios/Correcoes";
    // The folder is opened once, not each letter in it.
    EXPECT_EQ(fake.openedFiles, QStringList{folder});
    const QStringList files = QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    // One file per client for record 1, not one per consultation. Record 3 adds none because its
    // offer was declined.
    ASSERT_EQ(files.size(), 2) << files.join(" ").toStdString();
    QStringList clients;
    for (const QString &f : files) {
        const QString text = pdfFileText(folder + "/" + f).simplified();
        EXPECT_TRUE(text.contains(QString::fromUtf8("Comunicação de Correção")));
        EXPECT_TRUE(text.contains("FULANO DE TAL"));
        EXPECT_TRUE(text.contains("CPF: 123.456.789-09"));
        EXPECT_TRUE(text.contains(QString::fromUtf8("Número do registro: 1")));
        EXPECT_FALSE(text.contains("LOJA CEDO") || text.contains("LOJA ANTIGA") ||
                     text.contains("LOJA GAMA"));
        // The addressee decides which consultations must be listed: both of its own for ALFA, and
        // only 12/12 for BETA, whose letter must not show ALFA's of 14/12.
        if (text.contains(QString::fromUtf8("Destinatário: LOJA ALFA"))) {
            clients << "ALFA";
            EXPECT_TRUE(text.contains("10/12/2026 09:00:00")) << text.toStdString();
            EXPECT_TRUE(text.contains("14/12/2026 16:45:10"));
        } else if (text.contains(QString::fromUtf8("Destinatário: LOJA BETA"))) {
            clients << "BETA";
            EXPECT_TRUE(text.contains("12/12/2026 11:20:00"));
            EXPECT_FALSE(text.contains("14/12/2026"));
        }
    }
    // Files are read in name order, which need not follow the client names, so the list is sorted
    // before it is compared.
    clients.sort();
    EXPECT_EQ(clients, (QStringList{"ALFA", "BETA"}));
}

// The record is filled once; then each round empties one field, tries Salvar and types the field
// again. Exactly one text is missing at each attempt, so a refusal can only be due to that field.
// The bank list is not part of fill and is not emptied here.
TEST_P(Registries, EachRequiredTextLeftEmptyStopsSalvar)
{
    const auto &rm = recordMember(GetParam().registry);
    RestrictionRecordScreen *s = handOver(GetParam().registry, false);
    ASSERT_NE(s, nullptr);
    fill(s);
    for (const Typed &t : GetParam().fill) {
        SCOPED_TRACE(t.control);
        auto *w = get<QWidget>(s, t.control);
        // Some controls are lists that can be typed in, and the text to clear is then in their
        // inner line edit. A list without one gives a null pointer and stops the test.
        auto *combo = qobject_cast<QComboBox *>(w);
        QLineEdit *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(w);
        ASSERT_NE(edit, nullptr);
        w->setFocus(Qt::MouseFocusReason);
        // Cleared by a key press rather than setText, so the change goes through the same events
        // as an operator's.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        fake.messages.clear();
        menu(s, "Salvar");
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.lastText(), "Dados Insuficiente para realizar o cadastro!");
        EXPECT_EQ(s->focusWidget(), get<QWidget>(s, rm.focusAfterRefusal));
        EXPECT_EQ(count(GetParam().registry), "0");
        // Must restore the text before the next round, or two fields would be empty and the later
        // refusals would prove nothing.
        typeInto(w, t.text);
    }
    // With all texts back the same record must be stored, which shows that nothing but the emptied
    // fields held it back.
    fake.answers = {platform::Ok, platform::No};
    menu(s, "Salvar");
    EXPECT_TRUE(fake.texts().contains("Seu cadastrado foi realizado com sucesso!"));
    EXPECT_EQ(count(GetParam().registry), "1");
}

// Every field of the screen opens the screen's menu, not the edit's own; its items show their
// shortcut keys, and Ctrl+S from the last field typed stores the record.
TEST_P(Registries, EveryFieldOpensTheScreensMenuAndItsKeysWorkFromAnyField)
{
    RestrictionRecordScreen *s = handOver(GetParam().registry, false);
    ASSERT_NE(s, nullptr);
    QMenu *popup = s->popupMenu();
    int fields = 0;
    for (QWidget *w : s->findChildren<QWidget *>()) {
        // findChildren searches at any depth, so the line edit inside an editable list is tried as
        // well as the list itself.
        const bool field = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                           qobject_cast<QAbstractButton *>(w) || qobject_cast<QPlainTextEdit *>(w);
        // Hidden controls, such as the discontinue box in this mode, cannot be clicked by the
        // operator and are left out.
        if (!field || !w->isVisible())
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        ++fields;
        const QPoint at(2, 2);
        QContextMenuEvent open(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        // sendEvent returns once the event has been handled, so the menu can be checked at once
        // without waiting.
        QApplication::sendEvent(w, &open);
        EXPECT_TRUE(popup->isVisible());
        // Hidden before the next field; otherwise a menu left open would let that field pass
        // without opening anything.
        popup->hide();
        // A control's standard context menu is a separate top-level QMenu, so looking for any
        // visible one besides the screen's reveals it.
        for (QWidget *other : QApplication::topLevelWidgets())
            EXPECT_FALSE(other != popup && qobject_cast<QMenu *>(other) && other->isVisible())
                << "the control's own menu";
    }
    // Keeps the loop from passing without having tested anything, should the controls be invisible
    // or not found.
    EXPECT_GE(fields, 6);
    for (const char *item : {"Novo", "Salvar", "Alterar", "Cancelar"}) {
        QAction *a = popup->findChild<QAction *>(item);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->shortcut().isEmpty()) << item;
        // Qt may leave shortcuts out of context menus depending on platform and style, so it must
        // be switched on for each item.
        EXPECT_TRUE(a->isShortcutVisibleInContextMenu()) << item;
    }
    EXPECT_EQ(popup->findChild<QAction *>("Salvar")->shortcut(), QKeySequence("Ctrl+S"));

    // Qt fires a window shortcut only in the active window, so the screen is activated before
    // Ctrl+S is sent.
    activate(s);
    fill(s);
    fake.answers = {platform::Ok, platform::No};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    settleEvents();
    EXPECT_TRUE(fake.texts().contains("Seu cadastrado foi realizado com sucesso!"))
        << fake.texts().join(" / ").toStdString();
    ASSERT_EQ(count(GetParam().registry), "1");
    EXPECT_EQ(column(GetParam().checkColumn), GetParam().checkStored);
}

TEST_P(Registries, EscDropsTheNewRecord)
{
    const auto &rm = recordMember(GetParam().registry);
    RestrictionRecordScreen *s = handOver(GetParam().registry, false);
    ASSERT_NE(s, nullptr);
    fill(s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settleEvents();
    EXPECT_EQ(topLevel(rm.screen), nullptr);
    EXPECT_EQ(count(GetParam().registry), "0");
    // The module's table object, used again by another screen, holds nothing of it either.
    Table &module = dm.get()->*rm.table();
    // Opened and closed through the shared table object: an insert left pending by Esc would show
    // in recordCount, or in the final SQL count if closing wrote it.
    module.open();
    EXPECT_EQ(module.recordCount(), 0);
    module.close();
    EXPECT_EQ(count(GetParam().registry), "0");
}

TEST_P(Registries, ExcluirDiscontinuesThePartysRecordsOneByOne)
{
    const auto &rm = recordMember(GetParam().registry);
    seedRecords();
    RestrictionRecordScreen *s = handOver(GetParam().registry, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QString::fromUtf8(rm.discontinueCaption));
    EXPECT_TRUE(s->windowTitle().startsWith(QString::fromUtf8("CALDRIN -  Exclusão de ")));
    for (const char *name :
         {rm.descontinuar, "NavegadorAnterior", "NavagadorProximo", "LblInfo", "GroupBox3"})
        EXPECT_TRUE(get<QWidget>(s, name)->isVisible()) << name;
    EXPECT_EQ(get<QLineEdit>(s, rm.nameEdit)->text(), "FULANO DE TAL");
    QMenu *popup = s->popupMenu();
    EXPECT_FALSE(popup->findChild<QAction *>("Novo")->isEnabled());
    EXPECT_TRUE(popup->findChild<QAction *>("Salvar")->isEnabled());
    EXPECT_FALSE(popup->findChild<QAction *>("Alterar")->isEnabled());
    // Members differ on whether Cancelar is available while discontinuing, so the expected state
    // comes from the member table.
    EXPECT_EQ(popup->findChild<QAction *>("Cancelar")->isEnabled(), rm.cancelarInDiscontinue);

    // The first hidden edit shows the current record's ID, which tells the test where the
    // navigators have landed.
    auto *id = get<QLineEdit>(s, rm.hidden[0]);
    auto *prior = get<QPushButton>(s, "NavegadorAnterior");
    auto *next = get<QPushButton>(s, "NavagadorProximo");
    auto *box = get<QCheckBox>(s, rm.descontinuar);
    EXPECT_EQ(id->text(), "1");
    EXPECT_FALSE(prior->isEnabled());

    // Ticking the first and moving on stores the first record's change.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(id->text(), "3"); // the other person's record (ID 2) is not reachable
    EXPECT_FALSE(next->isEnabled());
    // The tick belongs to the record, not the screen: record 3 must show its own 0 after record 1
    // was ticked.
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(column("Descontinuar", 1), "1");

    // Salvar with the second record unchanged: the not-in-edit error box, no success message.
    const size_t before = fake.messages.size();
    menu(s, "Salvar");
    // Exactly one new box: the error must not be followed by the success message.
    ASSERT_EQ(fake.messages.size(), before + 1);
    EXPECT_EQ(fake.messages.back().caption, ".:: CALDRIN - Norvessa Ltda/ME ::.");
    EXPECT_EQ(fake.messages.back().text, QString::fromStdString((dm.get()->*rm.table()).name()) +
                                             ": Dataset not in edit or insert mode.");
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Error);
    ASSERT_EQ(topLevel(rm.screen), s);
    EXPECT_EQ(column("Descontinuar", 3), "0");

    // Ticking the box puts the record in edit mode, so the same Salvar that failed above now
    // succeeds.
    QTest::mouseClick(box, Qt::LeftButton);
    menu(s, "Salvar");
    EXPECT_EQ(fake.lastText(), "Seu cadastrado foi realizado com sucesso!");
    settleEvents();
    EXPECT_EQ(topLevel(rm.screen), nullptr);
    EXPECT_EQ(column("Descontinuar", 3), "1");
    EXPECT_EQ(column("Descontinuar", 2), "0");
    // Discontinuing marks a record and does not delete it, so all three rows remain.
    EXPECT_EQ(count(GetParam().registry), "3");
}

// Enter from the first field walks the fields, reaches the box, then the navigator; the
// navigator's Enter moves on and stores the ticked record.
TEST_P(Registries, InDiscontinueModeEnterReachesTheBoxBeforeTheNavigators)
{
    const auto &rm = recordMember(GetParam().registry);
    seedRecords();
    RestrictionRecordScreen *s = handOver(GetParam().registry, true);
    ASSERT_NE(s, nullptr);
    auto *box = get<QCheckBox>(s, rm.descontinuar);
    auto *next = get<QPushButton>(s, "NavagadorProximo");
    // Ends as the last control in the member's list that is not a disabled edit, which is where
    // the walk should be just before the box.
    const char *lastField = nullptr;
    for (const auto &f : rm.fields)
        if (f.kind != restrictions::ControlKind::DisabledEdit)
            lastField = f.control;

    get<QWidget>(s, rm.focusAfterNovo)->setFocus(Qt::MouseFocusReason);
    QStringList walked;
    // The limit of 30 steps ends the loop if Enter never reaches the box; the assertion below then
    // prints the path taken.
    for (int i = 0; i < 30 && QApplication::focusWidget() != box; ++i) {
        walked << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    ASSERT_EQ(QApplication::focusWidget(), box) << walked.join(" ").toStdString();
    EXPECT_EQ(walked.last().toStdString(), lastField);
    // A navigator met on the way would move to another record on Enter before the operator could
    // tick the box.
    for (const char *name : {"NavegadorAnterior", "NavagadorProximo", "BdcEnviarEmail"})
        EXPECT_FALSE(walked.contains(name)) << walked.join(" ").toStdString();
    // Nothing moved on the way.
    EXPECT_EQ(get<QLineEdit>(s, rm.hidden[0])->text().toStdString(), "1");

    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), next); // the previous-record button is greyed
    QTest::keyClick(next, Qt::Key_Return);
    EXPECT_EQ(get<QLineEdit>(s, rm.hidden[0])->text().toStdString(), "3");
    EXPECT_EQ(column("Descontinuar", 1), "1");
}

// The caption and a party's name of 40 characters are read whole.
TEST_P(Registries, TheScreenIsWideEnoughForItsCaptionAndAFortyCharacterName)
{
    const auto &rm = recordMember(GetParam().registry);
    // Both modes are measured because their captions differ. No records are seeded, since only
    // widths matter here.
    for (bool discontinue : {false, true}) {
        RestrictionRecordScreen *s = handOver(GetParam().registry, discontinue);
        ASSERT_NE(s, nullptr);
        QFont bold = s->font();
        bold.setBold(true);
        // The caption is drawn outside the widget's own area, so its width is estimated with the
        // bold form of the screen's font plus 60 pixels in reserve.
        EXPECT_GE(s->width(), QFontMetrics(bold).horizontalAdvance(s->windowTitle()) + 60)
            << s->windowTitle().toStdString();
        auto *name = get<QLineEdit>(s, rm.nameEdit);
        const QString forty = QString::fromUtf8("JOSÉ MARIA DA CONCEIÇÃO DOS SANTOS FILHO");
        // Counted in QString characters: the three accented letters make 43 bytes of UTF-8 but 40
        // characters, as long as the text is decoded with fromUtf8.
        ASSERT_EQ(forty.size(), 40);
        EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(forty) + 8);
        // The first screen must be gone before the second hand-over, so that each pass measures
        // its own window.
        s->close();
        settleEvents();
    }
}

TEST_P(Registries, EscInDiscontinueModeDropsOnlyTheCurrentRecordsChange)
{
    const auto &rm = recordMember(GetParam().registry);
    seedRecords();
    RestrictionRecordScreen *s = handOver(GetParam().registry, true);
    ASSERT_NE(s, nullptr);
    auto *box = get<QCheckBox>(s, rm.descontinuar);
    QTest::mouseClick(box, Qt::LeftButton);
    // Moving on has already stored record 1, so only the tick on record 3 is still pending when
    // Esc is pressed.
    QTest::mouseClick(get<QPushButton>(s, "NavagadorProximo"), Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_Escape);
    settleEvents();
    EXPECT_EQ(topLevel(rm.screen), nullptr);
    EXPECT_EQ(column("Descontinuar", 1), "1");
    EXPECT_EQ(column("Descontinuar", 3), "0");
}

TEST_P(Registries, CadastrarByCnpjWritesTheCnpjAndAShortenedLogin)
{
    loginAs("OPERADORLONGO", "ADMINISTRAÇÃO", "AVANÇADO"); // 13 characters
    // The third argument, false, locates the company instead of the person, so CGC must be filled
    // and CPF left empty, the reverse of the first test.
    RestrictionRecordScreen *s = handOver(GetParam().registry, false, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(get<QLineEdit>(s, recordMember(GetParam().registry).nameEdit)->text(),
              "EMPRESA XYZ LTDA");
    fill(s);
    menu(s, "Salvar");
    ASSERT_EQ(count(GetParam().registry), "1");
    EXPECT_EQ(column("CGC"), companyCgc);
    EXPECT_EQ(column("CPF"), "");
    EXPECT_EQ(column("Codigo_Cliente"), "2");
    // The login is cut to its first 10 characters: OPERADORLONGO becomes OPERADORLO.
    EXPECT_EQ(column("Usuario"), "OPERADORLO");
    EXPECT_EQ(column("DtCad"), "2004-07-15 00:00:00");
}

// Names each case after its screen instead of a bare index. googletest accepts only letters,
// digits and underscores here, and the names must be unique.
std::string caseName(const ::testing::TestParamInfo<MemberCase> &info)
{
    return restrictions::recordMember(info.param.registry).screen;
}

// Tests appear as Six/Registries.<test>/<screen>, which is the form to use in a filter to run a
// single member.
INSTANTIATE_TEST_SUITE_P(Six, Registries, ::testing::ValuesIn(cases()), caseName);

} // namespace
} // namespace caldrin::test
