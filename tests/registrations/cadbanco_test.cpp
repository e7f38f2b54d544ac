// The registration pattern, driven once through the bank screen: each case is a path of user
// actions from a freshly opened screen, with the messages it must show, the enabled controls it
// must leave, where the focus ends and which banks the database holds afterwards.
#include "support/gui/ScreenDriver.h"

#include "platform/ErrorLog.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <sqlite3.h>

#include <functional>
#include <ostream>

namespace caldrin::test {
namespace {

using platform::Icon;

// Takes the bank registration screen through user actions and compares what the operator sees with
// what the database holds. Most paths are rows of one table: each row's steps drive a newly opened
// screen, the fake platform records the boxes, and a single test body checks messages, enabled
// controls, focus, shown values and stored banks. Where no answer is scripted the fake agrees to
// the question, so a row that needs No must queue it before the button is pressed. Separate
// fixtures cover shortcuts, Esc, a locked database and a save refused by each database engine.
// This type is one box that a path must show.
struct Expected
{
    QString text; // empty: any text (the data layer's own errors)
    Icon icon;
    unsigned buttons;
    QString caption = "Lumetra";
};

const Expected insufficient{"Dados Insuficiente para realizar o cadastro!", Icon::Information,
                            platform::Ok};
const Expected saved{"Banco cadastrado com sucesso!", Icon::Warning, platform::Ok};
const Expected nothingChosen{"Não existe cadastro selecionado para ser excluido...\r"
                             "Volte e selecione o cadastro que deseja exluir...",
                             Icon::Information, platform::Ok};
const Expected deleteQuestion{"A T E N Ç Ã O...\rDeseja realmente excluir este registro?",
                              Icon::Question, platform::Yes | platform::No};
const Expected deleted{"Registro excluido com sucesso...", Icon::Information, platform::Ok};
const Expected cancelQuestion{"A T E N Ç Ã O ! ! !\rRealmente deseja cancelar esta ação???",
                              Icon::Question, platform::Yes | platform::No};
// A refused post arrives through the default error box, hence the other caption. The empty text
// leaves the wording open, while icon, buttons and caption are still compared.
const Expected refusedPost{"", Icon::Error, platform::Ok, ".:: CALDRIN - Norvessa Ltda/ME ::."};

// Enabled flags of BdcNovo, BdcSalvar, BdcAlterar, BdcExcluir, BdcCancelar and TxtLocBanco.
constexpr const char *idle = "101000";
// Read by position, 010010 leaves only BdcSalvar and BdcCancelar enabled: a new bank can be stored
// or dropped, and nothing else.
constexpr const char *entering = "010010";
// As when entering, with BdcExcluir and the locate list enabled as well, since an existing bank
// can be looked up and deleted.
constexpr const char *changing = "010111";

// Declared ahead because Steps takes a reference to the fixture, while the fixture's parameter
// type in turn holds a Steps.
class BankScreenTest;
using Steps = std::function<void(BankScreenTest &, QWidget *)>;

// For the optional texts nullptr and "" differ: nullptr skips the check, while "" demands an empty
// field. The last two members may be left out of a row and are then not checked.
struct PatternCase
{
    const char *name;
    Steps steps;
    // The whole sequence in order; an empty list means that no box at all may appear.
    std::vector<Expected> messages;
    const char *flags;               // nullptr: the screen is closed
    const char *focus;               // object name of the focused control; nullptr: not checked
    const char *banks;               // tblBancos names in Codigo order, "|"-separated
    const char *nameShown = nullptr; // what TxtCadBanco shows; nullptr: not checked
    const char *codeShown = nullptr; // what TxtCadCodBanco shows; nullptr: not checked
};

// The CTest listing names a case, instead of dumping its bytes.
void PrintTo(const PatternCase &c, std::ostream *os)
{
    *os << c.name;
}

class BankScreenTest : public ScreenTest, public ::testing::WithParamInterface<PatternCase>
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // ITAU gets code 1 and BRADESCO code 2. The rows below rely on these numbers, both in
        // codeShown and in the update that goes by Codigo.
        home.exec("INSERT INTO tblBancos (Banco) VALUES ('ITAU'), ('BRADESCO')");
    }

public:
    // The inner query sorts first, so that the names are joined in code order: "ITAU|BRADESCO".
    std::string banks() const
    {
        return home.scalar(
            "SELECT group_concat(Banco, '|') FROM (SELECT Banco FROM tblBancos ORDER BY Codigo)");
    }
    // Has to be called before the step that opens the box, because the answer is taken while the
    // box is being shown.
    void answer(platform::Button b) { fake.answers.push_back(b); }
    TempHome &db() { return home; }
};

// The common start of the paths that work on an existing bank: afterwards the bank is loaded and
// the screen is in its changing state.
void alterarAndChoose(QWidget *s, const char *bank)
{
    press(s, "BdcAlterar");
    choose(s, "TxtLocBanco", bank);
}

const PatternCase patternCases[] = {
    {"Opened", [](auto &, auto) {}, {}, idle, nullptr, "ITAU|BRADESCO", "", ""},
    {"Novo",
     [](auto &, auto s) { press(s, "BdcNovo"); },
     {},
     entering,
     "TxtCadBanco",
     "ITAU|BRADESCO",
     "",
     ""},
    {"SalvarWithEmptyNameStaysOpen",
     [](auto &, auto s) {
         press(s, "BdcNovo");
         press(s, "BdcSalvar");
     },
     {insufficient},
     entering,
     "TxtCadBanco",
     "ITAU|BRADESCO"},
    {"SalvarAgainAfterTheRefusalStores",
     [](auto &, auto s) {
         press(s, "BdcNovo");
         press(s, "BdcSalvar");
         // Typed in small letters and expected as SAFRA, both here and in the database. It also
         // shows that the refused save left the screen ready for input.
         typeInto(s, "TxtCadBanco", "safra");
         press(s, "BdcSalvar");
     },
     {insufficient, saved},
     idle,
     nullptr,
     "ITAU|BRADESCO|SAFRA",
     "",
     ""},
    {"CancelarAnsweredNoChangesNothing",
     [](auto &t, auto s) {
         press(s, "BdcNovo");
         typeInto(s, "TxtCadBanco", "SAFRA");
         // Overrides the fake's usual agreement, so the screen has to stay in the entering state
         // with the typed name intact.
         t.answer(platform::No);
         press(s, "BdcCancelar");
     },
     {cancelQuestion},
     entering,
     nullptr,
     "ITAU|BRADESCO",
     "SAFRA"},
    {"CancelarAnsweredYesDropsTheNewBank",
     [](auto &, auto s) {
         press(s, "BdcNovo");
         typeInto(s, "TxtCadBanco", "SAFRA");
         press(s, "BdcCancelar");
     },
     {cancelQuestion},
     idle,
     nullptr,
     "ITAU|BRADESCO",
     ""},
    {"CancelarAnsweredYesUndoesTheChangesToAChosenBank",
     [](auto &, auto s) {
         alterarAndChoose(s, "ITAU");
         retype(s, "TxtCadBanco", "ITAU UNIBANCO");
         // The change was never stored, so the database still says ITAU, and the fields go blank
         // instead of showing the old values again.
         press(s, "BdcCancelar");
     },
     {cancelQuestion},
     idle,
     nullptr,
     "ITAU|BRADESCO",
     "",
     ""},
    {"AlterarDropsTheLocateListDown",
     [](auto &, auto s) { press(s, "BdcAlterar"); },
     {},
     changing,
     "TxtLocBanco",
     "ITAU|BRADESCO",
     "",
     ""},
    {"ExcluirBeforeChoosing",
     [](auto &, auto s) {
         press(s, "BdcAlterar");
         // The list is closed by hand first. The row expects focus on TxtLocBanco, and the test
         // body then also demands an open list, so only the refusal itself can have dropped it
         // down again.
         get<QComboBox>(s, "TxtLocBanco")->hidePopup();
         press(s, "BdcExcluir");
     },
     {nothingChosen},
     changing,
     "TxtLocBanco",
     "ITAU|BRADESCO"},
    {"ExcluirAnsweredNoKeepsTheBank",
     [](auto &t, auto s) {
         alterarAndChoose(s, "BRADESCO");
         t.answer(platform::No);
         press(s, "BdcExcluir");
     },
     {deleteQuestion},
     changing,
     nullptr,
     "ITAU|BRADESCO",
     "BRADESCO",
     "2"},
    {"ExcluirAnsweredYesDeletes",
     [](auto &, auto s) {
         alterarAndChoose(s, "BRADESCO");
         // Two boxes follow each other here, the question and then the confirmation, and the
         // screen goes back to idle with no bank loaded.
         press(s, "BdcExcluir");
     },
     {deleteQuestion, deleted},
     idle,
     nullptr,
     "ITAU",
     ""},
    {"SalvarAChosenBankUntouched",
     [](auto &, auto s) {
         alterarAndChoose(s, "ITAU");
         // Saving without a change is accepted and gives the same confirmation as a real change.
         press(s, "BdcSalvar");
     },
     {saved},
     idle,
     nullptr,
     "ITAU|BRADESCO",
     ""},
    {"SalvarAChangedBank",
     [](auto &, auto s) {
         alterarAndChoose(s, "ITAU");
         retype(s, "TxtCadBanco", "ITAU UNIBANCO");
         press(s, "BdcSalvar");
     },
     {saved},
     idle,
     nullptr,
     "ITAU UNIBANCO|BRADESCO"},
    {"TypedIntoTheBlankRecordThenChosenStoresTheTypedBank",
     [](auto &, auto s) {
         press(s, "BdcAlterar");
         // After BdcAlterar the fields stand on a blank record. Typing there starts a new bank,
         // and choosing another one stores it silently: SAFRA becomes the third row while the
         // screen moves on to BRADESCO.
         typeInto(s, "TxtCadBanco", "SAFRA");
         choose(s, "TxtLocBanco", "BRADESCO");
     },
     {},
     changing,
     nullptr,
     "ITAU|BRADESCO|SAFRA",
     "BRADESCO",
     "2"},
    {"AChangedBankIsStoredByChoosingAnother",
     [](auto &, auto s) {
         alterarAndChoose(s, "ITAU");
         retype(s, "TxtCadBanco", "ITAU UNIBANCO");
         // Leaving a changed record by choosing another stores the change with neither a question
         // nor a confirmation.
         choose(s, "TxtLocBanco", "BRADESCO");
     },
     {},
     changing,
     nullptr,
     "ITAU UNIBANCO|BRADESCO",
     "BRADESCO",
     "2"},
    {"TwoBanksWithOneNameChooseTheFirst",
     [](auto &t, auto s) {
         // The second ITAU gets code 3. Reaching it with the arrow keys still loads code 1,
         // because the name decides and the first record bearing it wins.
         t.db().exec("INSERT INTO tblBancos (Banco) VALUES ('ITAU')");
         press(s, "BdcAlterar");
         auto *list = get<QComboBox>(s, "TxtLocBanco");
         list->hidePopup();
         // Arrow keys walk to the third entry, the second ITAU.
         for (int i = 0; i < 3; ++i)
             QTest::keyClick(list, Qt::Key_Down);
     },
     {},
     changing,
     nullptr,
     "ITAU|BRADESCO|ITAU",
     "ITAU",
     "1"},
    {"EscDropsANewBank",
     [](auto &, auto s) {
         press(s, "BdcNovo");
         typeInto(s, "TxtCadBanco", "SAFRA");
         // Unlike BdcCancelar, Esc asks nothing: the typed bank is dropped and the screen closes.
         QTest::keyClick(get<QWidget>(s, "TxtCadBanco"), Qt::Key_Escape);
     },
     {},
     nullptr,
     nullptr,
     "ITAU|BRADESCO"},
    {"APostTheDatabaseRefusesKeepsTheState",
     [](auto &t, auto s) {
         alterarAndChoose(s, "ITAU");
         retype(s, "TxtCadBanco", "ITAU UNIBANCO");
         // Changes the row behind the screen after it was loaded, so the save meets a record that
         // is no longer the one it read. The post is refused, OUTRO stays in the database and the
         // typed name stays on the screen.
         t.db().exec("UPDATE tblBancos SET Banco = 'OUTRO' WHERE Codigo = 1");
         press(s, "BdcSalvar");
     },
     {refusedPost},
     changing,
     nullptr,
     "OUTRO|BRADESCO",
     "ITAU UNIBANCO"},
};

TEST_P(BankScreenTest, Path)
{
    const PatternCase &c = GetParam();
    // Some paths destroy the screen. The QPointer then turns null, where a plain pointer would be
    // left dangling for the checks below.
    QPointer<shell::Screen> s = openActive("CadBanco");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->objectName(), "FrmCadBancos");
    EXPECT_EQ(s->windowTitle(), "CALDRIN - Cadastro de Bancos");

    c.steps(*this, s);
    // Lets queued work finish, such as a closing screen or a moving focus, before the state is
    // examined.
    settleEvents();

    // Stops the test when the counts differ, since the loop below uses one index for both lists.
    ASSERT_EQ(fake.messages.size(), c.messages.size()) << fake.texts().join(" / ").toStdString();
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        const ShownMessage &m = fake.messages[i];
        const Expected &e = c.messages[i];
        if (!e.text.isEmpty()) {
            EXPECT_EQ(m.text, e.text) << i;
        }
        EXPECT_EQ(m.caption, e.caption) << i;
        EXPECT_EQ(m.icon, e.icon) << i;
        EXPECT_EQ(m.buttons, e.buttons) << i;
    }
    if (!c.flags) {
        // Destroyed and merely hidden both count as closed.
        EXPECT_TRUE(!s || !s->isVisible()) << "the screen should have closed";
    } else {
        ASSERT_TRUE(s && s->isVisible());
        EXPECT_EQ(enabledRow(s, "TxtLocBanco"), c.flags);
        if (c.focus) {
            EXPECT_EQ(s->focusWidget() ? s->focusWidget()->objectName() : QString(), c.focus);
        }
        // Focus on the locate list goes together with an open list in this pattern, so rows that
        // expect the focus there also check the popup.
        if (c.focus && QString(c.focus) == "TxtLocBanco") {
            EXPECT_TRUE(droppedDown(s, "TxtLocBanco"));
        }
        if (c.nameShown) {
            EXPECT_EQ(shown(s, "TxtCadBanco"), c.nameShown);
        }
        if (c.codeShown) {
            EXPECT_EQ(shown(s, "TxtCadCodBanco"), c.codeShown);
        }
    }
    // Checked for closed screens too, which is how a path that ends with Esc shows that nothing
    // was stored.
    EXPECT_EQ(banks(), c.banks);
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pattern, BankScreenTest, ::testing::ValuesIn(patternCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Unlike the fixture above it adds no banks; each test starts from an empty table and inserts what
// it needs.
class BankScreen : public ScreenTest
{
};

TEST_F(BankScreen, ButtonsCarryTheirAcceleratorsAndAltKeysDriveThePattern)
{
    shell::Screen *s = openActive("CadBanco");
    ASSERT_TRUE(s);
    const std::pair<const char *, const char *> captions[] = {{"BdcNovo", "&Novo"},
                                                              {"BdcSalvar", "&Salvar"},
                                                              {"BdcAlterar", "&Alterar"},
                                                              {"BdcExcluir", "&Excluir"},
                                                              {"BdcCancelar", "&Cancelar"}};
    for (const auto &[name, caption] : captions)
        EXPECT_EQ(get<QPushButton>(s, name)->text(), caption);

    // The key goes to the screen and not to the button, so it works only if the accelerator in the
    // caption is active.
    QTest::keyClick(s, Qt::Key_N, Qt::AltModifier);
    QTest::qWait(200); // a shortcut presses the button for a moment
    EXPECT_EQ(enabledRow(s, "TxtLocBanco"), entering);
    QTest::keyClicks(get<QWidget>(s, "TxtCadBanco"), "SAFRA");
    QTest::keyClick(s, Qt::Key_S, Qt::AltModifier);
    QTest::qWait(200);
    EXPECT_EQ(fake.lastText(), "Banco cadastrado com sucesso!");
    EXPECT_EQ(enabledRow(s, "TxtLocBanco"), idle);
    // The table was empty, so the first stored bank gets code 1.
    EXPECT_EQ(home.scalar("SELECT Codigo FROM tblBancos WHERE Banco = 'SAFRA'"), "1");
}

// Esc while the locate list is dropped down closes the list only; the next Esc closes the
// screen. The key may reach the list itself or its open popup.
TEST_F(BankScreen, EscWithTheListOpenClosesOnlyTheList)
{
    home.exec("INSERT INTO tblBancos (Banco) VALUES ('ITAU'), ('BRADESCO')");
    // The first pass ends with the screen closed, and the second opens a new one on the same
    // database to send the key to the popup instead.
    for (bool toPopup : {false, true}) {
        SCOPED_TRACE(toPopup ? "to the popup" : "to the list");
        QPointer<shell::Screen> s = openActive("CadBanco");
        ASSERT_TRUE(s);
        press(s, "BdcAlterar");
        auto *list = get<QComboBox>(s, "TxtLocBanco");
        ASSERT_TRUE(droppedDown(s, "TxtLocBanco"));
        QTest::keyClick(toPopup ? static_cast<QWidget *>(list->view()) : list, Qt::Key_Escape);
        settleEvents();
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->isVisible());
        EXPECT_FALSE(droppedDown(s, "TxtLocBanco"));
        EXPECT_EQ(enabledRow(s, "TxtLocBanco"), changing);
        // With the popup gone the same key on the same control must now reach the screen. The null
        // pointer afterwards shows that the screen was destroyed, not only hidden.
        QTest::keyClick(list, Qt::Key_Escape);
        settleEvents();
        EXPECT_FALSE(s);
    }
}

TEST_F(BankScreen, CodeEditCannotBeTypedIntoSoExcluirNeverDeletesTheBlankRecord)
{
    shell::Screen *s = openActive("CadBanco");
    ASSERT_TRUE(s);
    press(s, "BdcAlterar");
    get<QComboBox>(s, "TxtLocBanco")->hidePopup();
    // The typed 7 must leave the field empty. BdcExcluir then answers that nothing is chosen, and
    // no question about deleting appears.
    typeInto(s, "TxtCadCodBanco", "7");
    press(s, "BdcExcluir");
    EXPECT_EQ(shown(s, "TxtCadCodBanco"), "");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, nothingChosen.text);
}

TEST_F(BankScreen, SavingWhileAnotherStationHoldsTheDatabaseSaysSoInPortugueseAndLogsTheRest)
{
    shell::Screen *s = openActive("CadBanco");
    ASSERT_TRUE(s);
    press(s, "BdcNovo");
    typeInto(s, "TxtCadBanco", "SAFRA");
    // A second connection to the same file plays the other station.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(home.dbPath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the open transaction keeps it, so the
    // screen's save cannot start writing.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO tblBancos (Banco) VALUES ('X')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The log may already hold entries from earlier tests; reading from this size onwards leaves
    // only what this save adds. A log that does not exist yet counts as size 0.
    const qint64 logBefore = QFileInfo(platform::logPath()).size();
    press(s, "BdcSalvar"); // refused after the busy wait
    // Undoes the other station's bank as well as freeing the lock, so the final query finds SAFRA
    // alone.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(fake.messages.size(), 1u) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(fake.messages[0].caption, ".:: CALDRIN - Norvessa Ltda/ME ::.");
    EXPECT_EQ(fake.messages[0].text,
              "CadBanco: O banco de dados está ocupado por outra estação. Tente novamente.");
    EXPECT_EQ(fake.messages[0].icon, Icon::Error);
    QFile log(platform::logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(logBefore);
    const QString line = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(line.contains("| operador ADMIN | CadBanco: O banco de dados está ocupado"))
        << line.toStdString();
    // The engine's own words belong in the log and not in the box, and the SQL statement must not
    // be written there either.
    EXPECT_TRUE(line.contains("database is locked")) << line.toStdString();
    EXPECT_FALSE(line.contains("INSERT")) << line.toStdString();

    // The typed bank is still there: saving again once the other station is done stores it.
    EXPECT_EQ(shown(s, "TxtCadBanco"), "SAFRA");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Banco cadastrado com sucesso!");
    EXPECT_EQ(home.scalar("SELECT group_concat(Banco) FROM tblBancos"), "SAFRA");
}

} // namespace
} // namespace caldrin::test

namespace caldrin::test {
namespace {

// Runs the same test once for each engine that bothEngines() returns; the parameter goes to the
// base fixture, which receives it before the test body starts.
class GuardedHandler : public ScreenTest, public ::testing::WithParamInterface<TestEngine>
{
protected:
    GuardedHandler() : ScreenTest(GetParam()) {}
};

// A handler's failure is caught where the signal delivers it, not let through Qt's signal
// machinery: the button's click() returns normally (as it does when a shortcut or another
// handler presses it), the operator reads the message and the screen goes on.
TEST_P(GuardedHandler, ARefusedSaveIsReportedInsideTheHandlerAndTheScreenGoesOn)
{
    const bool server = GetParam() == TestEngine::Postgres;
    // Makes the database refuse every new bank. The PostgreSQL trigger raises the disk-full
    // condition, while the SQLite one aborts with a text of its own, so the two engines exercise
    // different ways to word the failure.
    home.exec(server ? "CREATE FUNCTION cheio() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "RAISE EXCEPTION 'could not extend file' USING ERRCODE = 'disk_full'; "
                       "END $$; CREATE TRIGGER cheio BEFORE INSERT ON \"tblBancos\" FOR EACH "
                       "ROW EXECUTE FUNCTION cheio()"
                     : "CREATE TRIGGER cheio BEFORE INSERT ON tblBancos BEGIN SELECT "
                       "RAISE(ABORT, 'Banco recusado pelo banco de dados'); END");
    shell::Screen *s = openActive("CadBanco");
    ASSERT_TRUE(s);
    press(s, "BdcNovo");
    typeInto(s, "TxtCadBanco", "SAFRA");
    const qint64 logBefore = QFileInfo(platform::logPath()).size();
    // Calls click() directly, so an exception that left the handler would come out here and fail
    // the test.
    EXPECT_NO_THROW(get<QPushButton>(s, "BdcSalvar")->click());
    ASSERT_EQ(fake.messages.size(), 1u) << fake.texts().join(" / ").toStdString();
    EXPECT_EQ(fake.messages[0].caption, ".:: CALDRIN - Norvessa Ltda/ME ::.");
    EXPECT_EQ(fake.messages[0].icon, Icon::Error);
    // The disk-full condition is replaced by a Portuguese explanation, while the trigger's own
    // text passes through and only gains the screen's name in front and a full stop.
    EXPECT_EQ(fake.messages[0].text,
              server ? "CadBanco: Disco cheio: a gravação não foi feita; libere espaço e grave "
                       "de novo."
                     : "CadBanco: Banco recusado pelo banco de dados.");
    QFile log(platform::logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(logBefore);
    const QString line = QString::fromUtf8(log.readAll());
    // 53100 is PostgreSQL's SQLSTATE for a full disk. 1811 is SQLite's extended code for a
    // constraint raised by a trigger: 19 + 7 * 256.
    EXPECT_TRUE(line.contains(server ? "53100" : "SQLite 1811")) << line.toStdString();
    // Still entering, the typed bank still there: once the refusal is gone it is stored.
    EXPECT_EQ(shown(s, "TxtCadBanco"), "SAFRA");
    // PostgreSQL needs the table's name to drop a trigger; SQLite takes the trigger's name alone.
    home.exec(server ? "DROP TRIGGER cheio ON \"tblBancos\"" : "DROP TRIGGER cheio");
    press(s, "BdcSalvar");
    EXPECT_EQ(fake.lastText(), "Banco cadastrado com sucesso!");
    // The quotes keep the capitals of the names on PostgreSQL, which folds unquoted names to small
    // letters; SQLite accepts them as well.
    EXPECT_EQ(home.scalar("SELECT count(*) FROM \"tblBancos\" WHERE \"Banco\" = 'SAFRA'"), "1");
}

INSTANTIATE_TEST_SUITE_P(Engines, GuardedHandler, ::testing::ValuesIn(bothEngines()),
                         [](const auto &info) { return engineName(info.param); });

} // namespace
} // namespace caldrin::test
