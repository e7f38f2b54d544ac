// Internal messages between two operators, ADMIN (the fixture's) and BETA: composing with its
// four checks, the mailbox's three lists, reading, and answering beside the mailbox.
// Mouse input goes through the windows, as a user's does, so a window blocked by a modal one
// does not get it.
#define QTEST_QPA_MOUSE_HANDLING
#include "controls/DBGrid.h"
#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "controls/Lists.h"
#include "support/gui/ScreenDriver.h"

#include "data/UntModuloDados.h"
#include "messages/UntEnviarMSG.h"
#include "messages/UntLerMSG.h"
#include "messages/UntMenuMSG.h"
#include "platform/Platform.h"
#include "shell/Identity.h"
#include "shell/UntPrincipal.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <ostream>

// Readable failures: QString is printed as its text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace caldrin::test {
namespace {

using messages::TFrmEnviarMSG;
using messages::TFrmLerMSG;
using messages::TFrmMenuMSG;
using platform::Icon;

// expectMessage compares the whole text, so each of these constants has to match the application's
// wording character for character, the carriage return inside kSameUser included.
const QString kNoRecipient = QStringLiteral("Escolha o destinário desta mensagem!!!");
const QString kNoSubject = QStringLiteral("Você não pode enviar a mensagem sem assunto!!!");
const QString kNoText = QStringLiteral("Digite alguma mensagem antes de enviar!!!");
const QString kSameUser =
    QStringLiteral("Escolha outro destinário desta mensagem!!!\rVocê não pode enviar uma "
                   "menssagem para o mesmo usuário de origem!!!");
const QString kSent = QStringLiteral("Sua mensagem foi enviada com sucesso!!!");
const QString kEmptyList = QStringLiteral("Não há menssagens ou você não clicou em uma delas!!!");

// The values double as positions in the tab bar: showTab hands them to tabRect, and one test
// compares currentIndex with Novas. Their order must therefore follow the tabs on screen.
enum TabIndex { Novas = 0, Enviadas = 1, Recebidas = 2 };

/// Runs `f` when a widget named `name` is shown (to look at the database at that moment).
class ShowSpy : public QObject
{
public:
    // The name is kept as a bare pointer and not copied, so the caller must pass text that
    // outlives the spy, such as a string literal.
    ShowSpy(const char *name, std::function<void()> f) : m_name(name), m_f(std::move(f))
    {
        // A filter on the application sees the events of widgets that don't exist yet. The spy can
        // thus be set up before the window it waits for is created.
        qApp->installEventFilter(this);
    }
    ~ShowSpy() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The name is compared at each Show event, so a widget shown twice, or a second widget of
        // the same name, runs the callback again.
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String(m_name))
            m_f();
        // Returning false passes the event on to the widget; true would swallow it and the window
        // would miss its own show handling.
        return false;
    }

private:
    const char *m_name;
    std::function<void()> m_f;
};

// The tests check each result on two sides: through the widgets, as the operator sees it, and
// through home, which queries the stored rows directly. fake supplies the clock, collects the
// message boxes shown and hands out prepared answers to them, so no test stops at a real dialog.
class MessagesTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because adding an operator and setting the clock both work
        // on what it prepares.
        ScreenTest::SetUp();
        addOperator("BETA", "BETA", "BETA DA SILVA", "VENDAS", QStringLiteral("BÁSICO"));
        // The time of day is deliberately not midnight: the tests expect a sent message to be
        // stored as 2026-12-20 00:00:00, which shows that the time is dropped. The day also
        // differs from the 19th that store() writes, so sent and prepared messages can be told
        // apart.
        fake.nowValue = QDateTime(QDate(2026, 12, 20), QTime(15, 42, 7));
    }

    // Whoever logs in through here, ADMIN included, gets the same last two values, so the tests
    // differ by login name alone.
    void as(const QString &login) { loginAs(login, "VENDAS", QStringLiteral("BÁSICO")); }

    /// A message stored straight into the file, as another workstation would; its ID.
    std::string store(const std::string &de, const std::string &para, const std::string &subject,
                      const std::string &text = "TEXTO", bool read = false)
    {
        // Builds an SQL text literal by doubling each quote, so D'AVILA becomes 'D''AVILA'.
        auto q = [](std::string s) {
            // The search resumes two places on, past the quote found and the one just inserted.
            // For D'AVILA the quote is at 1 and the search goes on from 3; resuming at 2 would
            // find the inserted quote again and never end.
            for (std::size_t i = s.find('\''); i != std::string::npos; i = s.find('\'', i + 2))
                s.insert(i, 1, '\'');
            return "'" + s + "'";
        };
        // ID is left out of the column list, so the database assigns it.
        home.exec("INSERT INTO Tb_MSG (DE, PARA, ASSUNTO, MSG, LIDA, DATA) VALUES (" + q(de) + "," +
                  q(para) + "," + q(subject) + "," + q(text) + "," + (read ? "1" : "0") +
                  ",'2026-12-19 00:00:00')");
        // The highest ID is the row just inserted, provided IDs rise with each insert and nothing
        // else writes between the two statements.
        return home.scalar("SELECT max(ID) FROM Tb_MSG");
    }
    std::string column(const std::string &id, const std::string &col)
    {
        // Both arguments go into the SQL unquoted: id has to be a number as store() returns it,
        // and col a column name or expression.
        return home.scalar("SELECT " + col + " FROM Tb_MSG WHERE ID=" + id);
    }
    std::string count() { return home.scalar("SELECT count(*) FROM Tb_MSG"); }

    // The cast gives null when no window came up or when it has another type, which is why callers
    // assert the pointer before using it.
    TFrmEnviarMSG *openEnviar() { return dynamic_cast<TFrmEnviarMSG *>(openActive("Enviar")); }

    TFrmMenuMSG *openMailbox()
    {
        auto *m = dynamic_cast<TFrmMenuMSG *>(openActive("MenuMSG"));
        // The lists may become active after the window does. Waiting for all three, with events
        // being processed meanwhile, keeps a test from taking a list that isn't loaded yet for an
        // empty one. On a timeout the failure is recorded and the window is still returned; a null
        // window skips the wait.
        if (m && !QTest::qWaitFor([m] {
                return list(m, Novas).active() && list(m, Enviadas).active() &&
                       list(m, Recebidas).active();
            }))
            ADD_FAILURE() << "the mailbox's lists were never loaded";
        return m;
    }

    static void showTab(TFrmMenuMSG *m, TabIndex tab)
    {
        QTabBar *bar = get<QTabWidget>(m, "PgMSG")->tabBar();
        // The click goes to the middle of the tab's rectangle instead of setting the index, so the
        // switch takes the same route as an operator's.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }
    /// The mailbox's own table object behind a tab, reached through the tab's data source.
    static Table &list(TFrmMenuMSG *m, TabIndex tab)
    {
        const char *source = tab == Novas      ? "DsMenuMSGN"
                             : tab == Enviadas ? "DsMenuMSGE"
                                               : "DsMenuMSGR";
        return *get<controls::DataSource>(m, source)->table();
    }
    static controls::DBGrid *grid(TFrmMenuMSG *m, TabIndex tab)
    {
        return tab == Novas      ? get<controls::DBGrid>(m, "DBNovas")
               : tab == Enviadas ? get<controls::DBGrid>(m, "DBEnviadas")
                                 : get<controls::DBGrid>(m, "DBRecebidas");
    }
    /// The rows of a tab as "DATA|<2nd column>|ASSUNTO" lines.
    static QStringList rows(TFrmMenuMSG *m, TabIndex tab)
    {
        controls::DBGrid *g = grid(m, tab);
        // Sent messages show whom they went to, the other two lists who wrote them. Cells are
        // looked up by field name, so the sender is DE here although its heading reads REMETENTE.
        const QString second = tab == Enviadas ? "PARA" : "DE";
        QStringList out;
        // Rows are counted and read from the grid and not from the table, so a list that was
        // reloaded without the grid following would be noticed.
        for (int r = 0; r < g->rowCountShown(); ++r)
            out << g->cellText(r, "DATA") + "|" + g->cellText(r, second) + "|" +
                       g->cellText(r, "ASSUNTO");
        return out;
    }
    static QStringList titles(controls::DBGrid *g)
    {
        QStringList out;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            out << g->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    /// Shows the tab and double-clicks its row; returns the reading screen.
    TFrmLerMSG *openRow(TFrmMenuMSG *m, TabIndex tab, int row)
    {
        // The tab has to be in front first: the row's rectangle and the clicks below refer to a
        // grid that is visible.
        showTab(m, tab);
        controls::DBGrid *g = grid(m, tab);
        const QPoint at = g->visualRect(g->model()->index(row, 0)).center();
        // A real double click begins with a plain click, which makes the row current before the
        // second event opens it.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
        auto *r = dynamic_cast<TFrmLerMSG *>(topLevel("FrmLerMSG"));
        // The missing window is reported here with its cause; the null result then lets the
        // caller's ASSERT_TRUE end the test.
        if (!r)
            ADD_FAILURE() << "no reading screen";
        return r;
    }
    /// From the reading screen's "&Responder" to the answer's composing screen.
    TFrmEnviarMSG *answer(TFrmLerMSG *reading)
    {
        press(reading, "BdcResponder");
        settleEvents();
        auto *a = dynamic_cast<TFrmEnviarMSG *>(topLevel("FrmEnviarMSG"));
        // The comma expression records the failure and yields null in one return statement.
        if (!a)
            return ADD_FAILURE() << "no answer screen", nullptr;
        // The window is activated explicitly so that the tests using this helper don't depend on
        // when the switch happens. TheAnswerTakesTheKeyboard avoids the helper, because there the
        // application itself has to activate the answer.
        QApplication::setActiveWindow(a);
        if (!QTest::qWaitForWindowActive(a))
            ADD_FAILURE() << "the answer never became active";
        return a;
    }
    // index counts the boxes shown since the test began, from 0, so a box too many or too few
    // shifts the later ones and is noticed.
    void expectMessage(std::size_t index, const QString &text, Icon icon)
    {
        // Guards the access below. In a void helper an ASSERT leaves just the helper, so the
        // calling test carries on after the failure.
        ASSERT_GT(fake.messages.size(), index);
        const ShownMessage &m = fake.messages[index];
        EXPECT_EQ(m.caption, QStringLiteral("Lumetra"));
        EXPECT_EQ(m.text, text);
        EXPECT_EQ(m.icon, icon);
        // The buttons must be exactly Ok: these boxes inform and offer no choice.
        EXPECT_EQ(m.buttons, unsigned(platform::Ok));
    }
    static QString focused(QWidget *screen)
    {
        // Asks the window for its own focus child, which Qt remembers even while the window is not
        // active; an empty name means that nothing in it has had the focus.
        return screen->focusWidget() ? screen->focusWidget()->objectName() : QString();
    }
};

// --- Composing ---------------------------------------------------------------------------------

TEST_F(MessagesTest, SendingRefusesEachCheckOnceThenStoresTheMessage)
{
    TFrmEnviarMSG *s = openEnviar();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("CALDRIN - Enviar Mensagem"));
    EXPECT_EQ(s->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(shown(s, "TxtDataEnvioMSG"), QStringLiteral("20/12/26"));
    EXPECT_EQ(shown(s, "TxtDeEnvioMSG"), QStringLiteral("ADMIN"));
    // The cursor starts in the text although the recipient is the first thing to be checked on
    // sending.
    EXPECT_EQ(focused(s), QStringLiteral("TxtMSGEnvioMSG"));
    QStringList logins;
    auto *recipients = get<controls::DBLookupComboBox>(s, "TxtLocParaEnvioMSG");
    for (int i = 0; i < recipients->count(); ++i)
        logins << recipients->itemText(i);
    // The sender is among the offered recipients, which is what makes the same-user refusal
    // further down reachable.
    EXPECT_EQ(logins, (QStringList{"ADMIN", "BETA"}));
    EXPECT_FALSE(get<controls::DBEdit>(s, "TxtParaEnvioMSG")->isVisible());

    // The date and the sender cannot take the focus: clicking them lands in the text.
    for (const char *fixed : {"TxtDataEnvioMSG", "TxtDeEnvioMSG"}) {
        // The focus is first put on the subject, so finding it in the text afterwards proves that
        // the click moved it.
        get<controls::DBEdit>(s, "TxtAssuntoEnvioMSG")->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(get<QWidget>(s, fixed), Qt::LeftButton);
        EXPECT_EQ(focused(s), QStringLiteral("TxtMSGEnvioMSG")) << fixed;
    }

    // Everything is still empty, yet one box appears: sending stops at the first check that fails.
    // Each round below fills what was asked for and meets the next check, in the order recipient,
    // subject, text.
    press(s, "BdcEnviar");
    expectMessage(0, kNoRecipient, Icon::Information);
    EXPECT_TRUE(droppedDown(s, "TxtLocParaEnvioMSG"));
    EXPECT_EQ(focused(s), QStringLiteral("TxtLocParaEnvioMSG"));

    // One letter is enough to pick an entry here: B gives BETA, as the stored row confirms at the
    // end.
    choose(s, "TxtLocParaEnvioMSG", "B");
    press(s, "BdcEnviar");
    expectMessage(1, kNoSubject, Icon::Information);
    EXPECT_EQ(focused(s), QStringLiteral("TxtAssuntoEnvioMSG"));

    typeInto(s, "TxtAssuntoEnvioMSG", QStringLiteral("reunião às 9h"));
    EXPECT_EQ(shown(s, "TxtAssuntoEnvioMSG"), QStringLiteral("REUNIÃO ÀS 9H"));
    press(s, "BdcEnviar");
    expectMessage(2, kNoText, Icon::Information);
    EXPECT_EQ(focused(s), QStringLiteral("TxtMSGEnvioMSG"));

    // Upper case as typed, accented letters too; the line break stays a line break.
    typeText(get<controls::DBMemo>(s, "TxtMSGEnvioMSG"), QStringLiteral("olá, beta"));
    QTest::keyClick(get<controls::DBMemo>(s, "TxtMSGEnvioMSG"), Qt::Key_Return);
    typeText(get<controls::DBMemo>(s, "TxtMSGEnvioMSG"), QStringLiteral("ação é já, 1ºx"));
    EXPECT_EQ(get<controls::DBMemo>(s, "TxtMSGEnvioMSG")->toPlainText(),
              QStringLiteral("OLÁ, BETA\nAÇÃO É JÁ, 1ºX"));

    // Subject and text are filled by now, so what is refused is the recipient being ADMIN, the
    // operator logged in.
    choose(s, "TxtLocParaEnvioMSG", "A");
    press(s, "BdcEnviar");
    expectMessage(3, kSameUser, Icon::Information);
    EXPECT_TRUE(droppedDown(s, "TxtLocParaEnvioMSG"));
    // After four refused attempts nothing has been stored.
    EXPECT_EQ(count(), "0");

    // The guarded pointer turns null if the window is deleted on closing, so the check further
    // down holds for a destroyed window as well as for a hidden one.
    QPointer<QWidget> alive = s;
    choose(s, "TxtLocParaEnvioMSG", "B");
    press(s, "BdcEnviar");
    expectMessage(4, kSent, Icon::Information);
    // Five presses, five boxes: none of the attempts showed a second one.
    EXPECT_EQ(fake.messages.size(), 5u);
    settleEvents();
    EXPECT_TRUE(!alive || !alive->isVisible());
    ASSERT_EQ(count(), "1");
    // In SQL, joining with || gives NULL as soon as one part is NULL, so this single comparison
    // also proves that all five columns were filled.
    EXPECT_EQ(home.scalar("SELECT DE||'|'||PARA||'|'||ASSUNTO||'|'||LIDA||'|'||DATA FROM Tb_MSG"),
              "ADMIN|BETA|REUNIÃO ÀS 9H|0|2026-12-20 00:00:00");
    EXPECT_EQ(home.scalar("SELECT MSG FROM Tb_MSG"), "OLÁ, BETA\nAÇÃO É JÁ, 1ºX");
    // Closing the composing screen leaves both shared tables closed, not just the one the message
    // was written to.
    EXPECT_FALSE(dm->TbMSG.active());
    EXPECT_FALSE(dm->TbUsu.active());
}

TEST_F(MessagesTest, EscDiscardsTheMessageAndBlanksAreAText)
{
    TFrmEnviarMSG *s = openEnviar();
    ASSERT_TRUE(s);
    choose(s, "TxtLocParaEnvioMSG", "B");
    typeInto(s, "TxtAssuntoEnvioMSG", "ESBOÇO");
    typeInto(s, "TxtMSGEnvioMSG", "NADA");
    // The key is sent to the text field and not to the window, since that is where the cursor is
    // while writing; the field must let Esc through.
    QTest::keyClick(get<controls::DBMemo>(s, "TxtMSGEnvioMSG"), Qt::Key_Escape);
    settleEvents();
    EXPECT_FALSE(topLevel("FrmEnviarMSG"));
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(count(), "0");
    EXPECT_FALSE(dm->TbMSG.active());

    // Only an empty field is refused: blanks are sent.
    s = openEnviar();
    ASSERT_TRUE(s);
    choose(s, "TxtLocParaEnvioMSG", "B");
    // One blank in the subject and two in the text: the different lengths show in the stored row
    // that neither is trimmed.
    typeInto(s, "TxtAssuntoEnvioMSG", " ");
    typeInto(s, "TxtMSGEnvioMSG", "  ");
    press(s, "BdcEnviar");
    EXPECT_EQ(fake.texts(), QStringList{kSent});
    EXPECT_EQ(home.scalar("SELECT ASSUNTO||'|'||MSG FROM Tb_MSG"), " |  ");
}

TEST_F(MessagesTest, TheMainWindowsMenuOpensTheMailboxAndTheComposingScreen)
{
    shell::TFrmPrincipal *main = shell::mainWindow();
    main->showMaximized();
    settleEvents();
    as("BETA");
    store("ADMIN", "BETA", "PELO MENU");

    // Triggering the action runs what a click on the menu entry would.
    main->action("MenuMSG")->trigger();
    auto *box = dynamic_cast<TFrmMenuMSG *>(topLevel("FrmMenuMSG"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    // openMailbox is not used on this route, so its wait for the lists is missing and the test
    // waits for the row itself.
    ASSERT_TRUE(QTest::qWaitFor([box] { return grid(box, Novas)->rowCountShown() == 1; }));
    EXPECT_EQ(rows(box, Novas), QStringList{"19/12/26|ADMIN|PELO MENU"});
    box->close();
    settleEvents();

    main->action("Enviar")->trigger();
    auto *s = dynamic_cast<TFrmEnviarMSG *>(topLevel("FrmEnviarMSG"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowModality(), Qt::ApplicationModal);
    // A new message is composed on the shared TbMSG, while an answer has a table of its own,
    // reached through message().
    EXPECT_EQ(dm->TbMSG.state(), TableState::Insert);
    EXPECT_EQ(shown(s, "TxtDeEnvioMSG"), QStringLiteral("BETA"));
    EXPECT_EQ(shown(s, "TxtDataEnvioMSG"), QStringLiteral("20/12/26"));
    s->close();
    settleEvents();
    // The one message is the one prepared above; closing the composing screen stored nothing.
    EXPECT_EQ(count(), "1");
}

// --- Mailbox -----------------------------------------------------------------------------------

TEST_F(MessagesTest, EachOperatorsMailboxListsOnlyItsOwnMessages)
{
    // The quote in this login would end an SQL or filter value too early if it were not doubled.
    addOperator("D'AVILA", "X", "D'AVILA", "VENDAS", QStringLiteral("BÁSICO"));
    store("ADMIN", "BETA", "PARA BETA");
    // Already read, so ADMIN should find it under "Recebidas" but not under "Novas".
    store("D'AVILA", "ADMIN", "DO AVILA", "T", true);
    store("BETA", "D'AVILA", "PARA O AVILA");
    store("ADMIN", "D'AVILA", "OUTRA PARA O AVILA");

    // The login comes before the opening, because the mailbox filters its lists by the operator's
    // name.
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->windowTitle(), QStringLiteral("CALDRIN - Caixa de Mensagem"));
    EXPECT_EQ(get<QTabWidget>(m, "PgMSG")->currentIndex(), int(Novas));
    EXPECT_EQ(get<QTabWidget>(m, "PgMSG")->tabText(Novas), "Novas");
    EXPECT_EQ(get<QTabWidget>(m, "PgMSG")->tabText(Enviadas), "Enviadas");
    EXPECT_EQ(get<QTabWidget>(m, "PgMSG")->tabText(Recebidas), "Recebidas");
    EXPECT_EQ(titles(grid(m, Novas)), (QStringList{"DATA", "REMETENTE", "ASSUNTO"}));
    EXPECT_EQ(titles(grid(m, Enviadas)), (QStringList{"DATA", "PARA", "ASSUNTO"}));
    EXPECT_EQ(titles(grid(m, Recebidas)), (QStringList{"DATA", "REMETENTE", "ASSUNTO"}));
    EXPECT_EQ(rows(m, Novas), QStringList{"19/12/26|ADMIN|PARA BETA"});
    // An unread message stands in both lists: "Recebidas" holds what was received, read or not,
    // and "Novas" the unread part of it.
    EXPECT_EQ(rows(m, Recebidas), QStringList{"19/12/26|ADMIN|PARA BETA"});
    EXPECT_EQ(rows(m, Enviadas), QStringList{"19/12/26|D'AVILA|PARA O AVILA"});
    m->close();
    settleEvents();

    // A quote in the login stays inside its value: every filter finds exactly its rows.
    as("D'AVILA");
    m = openMailbox();
    ASSERT_TRUE(m);
    // The filters are compared as exact text, spacing included. The doubled quote stands for a
    // single one, so the value is still D'AVILA.
    EXPECT_EQ(list(m, Novas).filter(), "Para='D''AVILA'and Lida='False'");
    EXPECT_EQ(list(m, Enviadas).filter(), "DE='D''AVILA'");
    EXPECT_EQ(list(m, Recebidas).filter(), "Para='D''AVILA'");
    EXPECT_EQ(rows(m, Novas),
              (QStringList{"19/12/26|BETA|PARA O AVILA", "19/12/26|ADMIN|OUTRA PARA O AVILA"}));
    // Neither of the two messages to this operator has been read, so both lists must agree.
    EXPECT_EQ(rows(m, Recebidas), rows(m, Novas));
    EXPECT_EQ(rows(m, Enviadas), QStringList{"19/12/26|ADMIN|DO AVILA"});
    m->close();
    settleEvents();

    // A's sent message is under "Enviadas" only.
    as("ADMIN");
    m = openMailbox();
    ASSERT_TRUE(m);
    EXPECT_EQ(rows(m, Novas), QStringList{});
    EXPECT_EQ(rows(m, Recebidas), QStringList{"19/12/26|D'AVILA|DO AVILA"});
    EXPECT_EQ(rows(m, Enviadas),
              (QStringList{"19/12/26|BETA|PARA BETA", "19/12/26|D'AVILA|OUTRA PARA O AVILA"}));

    // A sent message opens to be read only, and stays unread for its recipient.
    TFrmLerMSG *r = openRow(m, Enviadas, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(shown(r, "TxtAssuntoRespMSG"), QStringLiteral("PARA BETA"));
    EXPECT_TRUE(get<QPushButton>(r, "BdcFechar")->isVisible());
    EXPECT_FALSE(get<QPushButton>(r, "BdcResponder")->isVisible());
    press(r, "BdcFechar");
    settleEvents();
    EXPECT_FALSE(topLevel("FrmLerMSG"));
    EXPECT_EQ(home.scalar("SELECT LIDA FROM Tb_MSG WHERE ASSUNTO='PARA BETA'"), "0");
}

TEST_F(MessagesTest, OpeningFromRecebidasLeavesItUnreadFromNovasMarksItReadFirst)
{
    const std::string id = store("ADMIN", "BETA", "LEIA", "LINHA 1\nLINHA 2");
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);

    // From "Recebidas" the screen offers Responder and hides Fechar; from "Novas" and "Enviadas"
    // it is the other way round.
    TFrmLerMSG *r = openRow(m, Recebidas, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->windowTitle(), QStringLiteral("CALDRIN - Ler Mensagem"));
    EXPECT_EQ(r->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(shown(r, "TxtDataRespMSG"), QStringLiteral("19/12/26"));
    EXPECT_EQ(shown(r, "TxtDeRespMSG"), QStringLiteral("ADMIN"));
    EXPECT_EQ(shown(r, "TxtParaRespMSG"), QStringLiteral("BETA"));
    EXPECT_EQ(shown(r, "TxtAssuntoRespMSG"), QStringLiteral("LEIA"));
    EXPECT_EQ(get<controls::DBMemo>(r, "TxtMSGRespMSG")->toPlainText(),
              QStringLiteral("LINHA 1\nLINHA 2"));
    EXPECT_EQ(focused(r), QStringLiteral("TxtMSGRespMSG"));
    EXPECT_TRUE(get<QPushButton>(r, "BdcResponder")->isVisible());
    EXPECT_FALSE(get<QPushButton>(r, "BdcFechar")->isVisible());
    EXPECT_EQ(column(id, "LIDA"), "0");
    QTest::keyClick(get<controls::DBMemo>(r, "TxtMSGRespMSG"), Qt::Key_Escape);
    settleEvents();
    EXPECT_FALSE(topLevel("FrmLerMSG"));
    // The message is still new after being opened and closed, which the second half of the test
    // relies on.
    EXPECT_EQ(rows(m, Novas).size(), 1);

    // From "Novas", by Enter: read before the reading screen shows, and gone from the list.
    std::string readWhenShown;
    // Looks up LIDA at the moment the window is shown. Checking after the fact could not tell
    // marking before the display from marking after it. If the window never showed, the text would
    // stay empty and the comparison with 1 would fail.
    ShowSpy spy("FrmLerMSG", [&] { readWhenShown = column(id, "LIDA"); });
    showTab(m, Novas);
    grid(m, Novas)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(grid(m, Novas), Qt::Key_Return);
    r = dynamic_cast<TFrmLerMSG *>(topLevel("FrmLerMSG"));
    ASSERT_TRUE(r);
    EXPECT_EQ(readWhenShown, "1");
    EXPECT_EQ(shown(r, "TxtAssuntoRespMSG"), QStringLiteral("LEIA"));
    EXPECT_TRUE(get<QPushButton>(r, "BdcFechar")->isVisible());
    EXPECT_FALSE(get<QPushButton>(r, "BdcResponder")->isVisible());
    EXPECT_EQ(rows(m, Novas), QStringList{});
    // Being read takes the message out of "Novas" and leaves it in "Recebidas".
    EXPECT_EQ(rows(m, Recebidas).size(), 1);
    press(r, "BdcFechar");
    settleEvents();
    EXPECT_FALSE(topLevel("FrmLerMSG"));

    // The same message twice in a row from "Recebidas" shows it both times.
    for (int i = 0; i < 2; ++i) {
        // The second round asks for the message that was opened last, so the screen has to fill
        // itself even though the requested record has not changed.
        r = openRow(m, Recebidas, 0);
        ASSERT_TRUE(r);
        EXPECT_EQ(shown(r, "TxtAssuntoRespMSG"), QStringLiteral("LEIA"));
        r->close();
        settleEvents();
    }
    EXPECT_TRUE(fake.messages.empty());
}

TEST_F(MessagesTest, AnEmptyListWarnsAndKeepsTheFocusInTheGrid)
{
    // No login is made here, so this is ADMIN's mailbox. ADMIN has sent nothing either, which
    // leaves "Enviadas" empty as well.
    store("BETA", "ADMIN", "ANTIGA", "T", true); // read: not under "Novas"
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    // There is no row to aim at, so the double click goes to a fixed point inside the empty grid.
    QTest::mouseDClick(grid(m, Novas)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    expectMessage(0, kEmptyList, Icon::Warning);
    EXPECT_EQ(focused(m), QStringLiteral("DBNovas"));
    EXPECT_FALSE(topLevel("FrmLerMSG"));

    showTab(m, Enviadas);
    grid(m, Enviadas)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(grid(m, Enviadas), Qt::Key_Return);
    expectMessage(1, kEmptyList, Icon::Warning);
    EXPECT_EQ(focused(m), QStringLiteral("DBEnviadas"));
    EXPECT_FALSE(topLevel("FrmLerMSG"));
    EXPECT_EQ(fake.messages.size(), 2u);
}

TEST_F(MessagesTest, AMessageStoredElsewhereShowsOnlyAfterTheMailboxIsReopened)
{
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    EXPECT_EQ(rows(m, Recebidas), QStringList{});
    dm->TbMSG.open(); // as an earlier reading leaves it
    // Another connection stores a message while the mailbox is open.
    store("ADMIN", "BETA", "NOVIDADE");
    // Lets events run for a while, so a list that refreshed itself on a timer would show the new
    // message and fail the checks below.
    settleEvents(30); // many timer ticks
    EXPECT_EQ(rows(m, Novas), QStringList{});
    EXPECT_EQ(rows(m, Recebidas), QStringList{});
    QTest::keyClick(grid(m, Novas), Qt::Key_Escape);
    settleEvents();
    EXPECT_FALSE(topLevel("FrmMenuMSG"));

    m = openMailbox();
    ASSERT_TRUE(m);
    EXPECT_EQ(rows(m, Novas), QStringList{"19/12/26|ADMIN|NOVIDADE"});
    // And it opens, although TbMSG was left open since before it was stored.
    EXPECT_TRUE(dm->TbMSG.active());
    TFrmLerMSG *r = openRow(m, Recebidas, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(shown(r, "TxtAssuntoRespMSG"), QStringLiteral("NOVIDADE"));
}

TEST_F(MessagesTest, CtrlDeleteInAListDeletesTheMessageAlsoAfterItWasReadHere)
{
    const std::string kept = store("ADMIN", "BETA", "FICA");
    store("ADMIN", "BETA", "LIDA E APAGADA");
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    // Read from "Novas": the row "Recebidas" holds changed under it.
    TFrmLerMSG *r = openRow(m, Novas, 1);
    ASSERT_TRUE(r);
    r->close();
    settleEvents();

    showTab(m, Recebidas);
    QTest::mouseClick(
        grid(m, Recebidas)->viewport(), Qt::LeftButton, {},
        grid(m, Recebidas)->visualRect(grid(m, Recebidas)->model()->index(1, 0)).center());
    // Prepares one answer, for the first question. The second question finds none prepared and
    // gets the default, which must confirm, because the row is gone afterwards.
    fake.answers.push_back(platform::Cancel);
    QTest::keyClick(grid(m, Recebidas), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(fake.lastText(), QStringLiteral("Delete record?"));
    EXPECT_EQ(count(), "2");
    QTest::keyClick(grid(m, Recebidas), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(fake.texts(), (QStringList{"Delete record?", "Delete record?"}));
    // group_concat joins all remaining IDs with commas, so equality with one ID proves both that a
    // single row is left and that it is the right one.
    EXPECT_EQ(home.scalar("SELECT group_concat(ID) FROM Tb_MSG"), kept);
    EXPECT_EQ(rows(m, Recebidas), QStringList{"19/12/26|ADMIN|FICA"});
    // The list behind the other tab must agree after the deletion; FICA was not opened and is
    // still new.
    EXPECT_EQ(rows(m, Novas), QStringList{"19/12/26|ADMIN|FICA"});
}

TEST_F(MessagesTest, AMessageReadOnAnotherWorkstationLeavesNovasUsable)
{
    const std::string elsewhere = store("ADMIN", "BETA", "LIDA NOUTRO POSTO");
    const std::string other = store("ADMIN", "BETA", "AINDA NOVA");
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    // Changes the row behind the open mailbox, whose list still holds it as unread. Marking it
    // read from there then meets a record that is no longer as it was loaded.
    home.exec("UPDATE Tb_MSG SET LIDA=1 WHERE ID=" + elsewhere);

    // The data layer's error, once; the list then shows what is stored.
    showTab(m, Novas);
    controls::DBGrid *g = grid(m, Novas);
    // openRow cannot be used, because it reports a failure when no reading screen appears, and
    // that is the expected result here.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {},
                       g->visualRect(g->model()->index(0, 0)).center());
    ASSERT_EQ(fake.messages.size(), 1u);
    // The text must begin with the table's name; the rest comes from the data layer and is not
    // compared.
    EXPECT_TRUE(fake.lastText().startsWith(QStringLiteral("TbMenuMSGN: ")));
    EXPECT_FALSE(topLevel("FrmLerMSG"));
    // The failed change must not leave the list in an editing state, or the next message could not
    // be opened normally.
    EXPECT_EQ(list(m, Novas).state(), TableState::Browse);
    EXPECT_EQ(rows(m, Novas), QStringList{"19/12/26|ADMIN|AINDA NOVA"});

    // The other new message opens and is marked read as usual.
    TFrmLerMSG *r = openRow(m, Novas, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(shown(r, "TxtAssuntoRespMSG"), QStringLiteral("AINDA NOVA"));
    // Still the one box from before: opening this message raised no further error.
    EXPECT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(column(other, "LIDA"), "1");
    r->close();
    settleEvents();
}

// --- Reading and answering ---------------------------------------------------------------------

TEST_F(MessagesTest, TypingInTheReadingScreenStoresNothing)
{
    const std::string id = store("ADMIN", "BETA", "ORIGINAL", "TEXTO DO ADMIN");
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    TFrmLerMSG *r = openRow(m, Recebidas, 0);
    ASSERT_TRUE(r);
    for (const char *field :
         {"TxtDataRespMSG", "TxtDeRespMSG", "TxtParaRespMSG", "TxtAssuntoRespMSG"}) {
        // A click on a heading field must pass the focus on to the text, as on the composing
        // screen.
        QTest::mouseClick(get<QWidget>(r, field), Qt::LeftButton);
        EXPECT_EQ(focused(r), QStringLiteral("TxtMSGRespMSG")) << field;
    }
    // Typing, erasing and breaking the line are three separate ways to change a text, and none of
    // them may have an effect.
    typeText(get<controls::DBMemo>(r, "TxtMSGRespMSG"), QStringLiteral("falsificado"));
    QTest::keyClick(get<controls::DBMemo>(r, "TxtMSGRespMSG"), Qt::Key_Backspace);
    QTest::keyClick(get<controls::DBMemo>(r, "TxtMSGRespMSG"), Qt::Key_Return);
    EXPECT_EQ(get<controls::DBMemo>(r, "TxtMSGRespMSG")->toPlainText(),
              QStringLiteral("TEXTO DO ADMIN"));
    // The table has not even entered an editing state, so there is no pending change that a later
    // post could store.
    EXPECT_EQ(dm->TbMSG.state(), TableState::Browse);

    // The answer's append and post, and the mailbox's next opening, leave it as it was.
    TFrmEnviarMSG *a = answer(r);
    ASSERT_TRUE(a);
    typeInto(a, "TxtMSGEnvioMSG", "RESPOSTA");
    press(a, "BdcEnviar");
    EXPECT_EQ(fake.texts(), QStringList{kSent});
    // Opening the message again gives a change left pending one more occasion to be stored before
    // the columns are compared.
    r = openRow(m, Recebidas, 0);
    ASSERT_TRUE(r);
    r->close();
    settleEvents();
    EXPECT_EQ(column(id, "MSG"), "TEXTO DO ADMIN");
    EXPECT_EQ(column(id, "ASSUNTO"), "ORIGINAL");
    EXPECT_EQ(count(), "2");
}

// Responder hands the keyboard to the answer: its window is the active one and what the
// operator types lands in its text, not in the mailbox.
TEST_F(MessagesTest, TheAnswerTakesTheKeyboard)
{
    store("ADMIN", "BETA", "PRAZO");
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    TFrmLerMSG *r = openRow(m, Recebidas, 0);
    ASSERT_TRUE(r);
    // Pressed directly and not through answer(), which would activate the new window itself and
    // hide whether the application does so.
    press(r, "BdcResponder");
    settleEvents();
    auto *a = dynamic_cast<TFrmEnviarMSG *>(topLevel("FrmEnviarMSG"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(QTest::qWaitFor([a] { return QApplication::activeWindow() == a; }, 2000));
    // Checked before use: keyClicks needs an existing widget, and a null here would crash the test
    // instead of failing it.
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget(), get<controls::DBMemo>(a, "TxtMSGEnvioMSG"));
    QTest::keyClicks(QApplication::focusWidget(), "ok");
    EXPECT_EQ(get<controls::DBMemo>(a, "TxtMSGEnvioMSG")->toPlainText(), QStringLiteral("OK"));
    // Alt+E confirms the answer, as on the compose screen, and types no "E" into it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    QTest::qWait(200); // a shortcut presses the button for a moment
    EXPECT_EQ(fake.texts(), QStringList{kSent});
    // The stored text is exactly OK, so the shortcut's letter did not end up in the message.
    EXPECT_EQ(home.scalar("SELECT MSG FROM Tb_MSG WHERE ASSUNTO = 'Resp.: PRAZO'"), "OK");
    settleEvents();
    // The window is looked up anew, because sending may have closed and deleted the one that a
    // points to.
    a = dynamic_cast<TFrmEnviarMSG *>(topLevel("FrmEnviarMSG"));
    if (a)
        a->close();
    m->close();
    settleEvents();
}

TEST_F(MessagesTest, AnAnswerBesideTheMailboxAndAnAnswerToIt)
{
    const std::string id = store("ADMIN", "BETA", QStringLiteral("ORÇAMENTO").toStdString());
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    TFrmEnviarMSG *a = answer(openRow(m, Recebidas, 0));
    ASSERT_TRUE(a);
    EXPECT_FALSE(topLevel("FrmLerMSG"));
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(a->windowModality(), Qt::NonModal);
    EXPECT_EQ(a->windowTitle(), QStringLiteral("CALDRIN - Responder Menssagem"));
    EXPECT_EQ(get<QLabel>(a, "LblTitulo1")->text(), QStringLiteral("Responder Menssagem"));
    EXPECT_EQ(get<QLabel>(a, "LblTitulo2")->text(), QStringLiteral("Responder Menssagem"));
    // Shown "Confirmar Resposta", Alt+E as on the compose screen's "&Enviar".
    EXPECT_EQ(get<QPushButton>(a, "BdcEnviar")->text(), QStringLiteral("Confirmar R&esposta"));
    // The recipient is preset from the message being answered, so the list is disabled and the
    // plain field, hidden on the composing screen, takes its place.
    EXPECT_FALSE(get<controls::DBLookupComboBox>(a, "TxtLocParaEnvioMSG")->isEnabled());
    EXPECT_TRUE(get<controls::DBEdit>(a, "TxtParaEnvioMSG")->isVisible());
    EXPECT_EQ(shown(a, "TxtParaEnvioMSG"), QStringLiteral("ADMIN"));
    EXPECT_EQ(shown(a, "TxtDeEnvioMSG"), QStringLiteral("BETA"));
    EXPECT_EQ(shown(a, "TxtDataEnvioMSG"), QStringLiteral("20/12/26"));
    EXPECT_EQ(shown(a, "TxtAssuntoEnvioMSG"), QStringLiteral("Resp.: ORÇAMENTO"));
    // Nothing is stored before the answer is confirmed.
    EXPECT_EQ(count(), "1");

    // Mouse clicks reach it although the mailbox is application-modal.
    press(a, "BdcEnviar");
    expectMessage(0, kNoText, Icon::Information);
    typeInto(a, "TxtMSGEnvioMSG", QStringLiteral("aprovado"));
    press(a, "BdcEnviar");
    expectMessage(1, kSent, Icon::Information);
    settleEvents();
    EXPECT_FALSE(topLevel("FrmEnviarMSG"));
    ASSERT_EQ(count(), "2");
    // Leaves out the message answered, so the query returns the new row: sender and recipient have
    // changed places, and the date is that of the test's clock.
    EXPECT_EQ(
        home.scalar("SELECT DE||'|'||PARA||'|'||ASSUNTO||'|'||MSG||'|'||LIDA||'|'||DATA "
                    "FROM Tb_MSG WHERE ID<>" +
                    id),
        QStringLiteral("BETA|ADMIN|Resp.: ORÇAMENTO|APROVADO|0|2026-12-20 00:00:00").toStdString());
    m->close();
    settleEvents();

    // The answer to the answer carries the prefix twice.
    as("ADMIN");
    m = openMailbox();
    ASSERT_TRUE(m);
    // ADMIN's one received message is BETA's answer, so row 0 is the message to be answered here.
    a = answer(openRow(m, Recebidas, 0));
    ASSERT_TRUE(a);
    EXPECT_EQ(shown(a, "TxtAssuntoEnvioMSG"), QStringLiteral("Resp.: Resp.: ORÇAMENTO"));
    EXPECT_EQ(shown(a, "TxtParaEnvioMSG"), QStringLiteral("BETA"));
    typeInto(a, "TxtMSGEnvioMSG", "OK");
    press(a, "BdcEnviar");
    EXPECT_EQ(home.scalar("SELECT ASSUNTO FROM Tb_MSG ORDER BY ID DESC LIMIT 1"),
              QStringLiteral("Resp.: Resp.: ORÇAMENTO").toStdString());
}

TEST_F(MessagesTest, ALongSubjectIsCutToTheColumnsWidth)
{
    // With the YZ added below, the subject is 100 characters long and fills the column before any
    // prefix is put in front.
    const std::string subject(98, 'X');
    store("ADMIN", "BETA", subject + "YZ");
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    TFrmEnviarMSG *a = answer(openRow(m, Recebidas, 0));
    ASSERT_TRUE(a);
    // The prefix takes 7 characters, which leaves 93 of the 100: the last five X and the YZ fall
    // away. Shown and stored subject must both be cut alike.
    const QString cut = QStringLiteral("Resp.: ") + QString::fromStdString(std::string(93, 'X'));
    EXPECT_EQ(shown(a, "TxtAssuntoEnvioMSG"), cut);
    typeInto(a, "TxtMSGEnvioMSG", "OK");
    press(a, "BdcEnviar");
    EXPECT_EQ(home.scalar("SELECT ASSUNTO FROM Tb_MSG ORDER BY ID DESC LIMIT 1"),
              cut.toStdString());
}

TEST_F(MessagesTest, TheAnswersRecipientMustBeAnExistingOperator)
{
    // A second possible recipient; the first four letters of the name serve below as an incomplete
    // one.
    addOperator("CARLA", "C", "CARLA", "VENDAS", QStringLiteral("BÁSICO"));
    store("FULANO", "BETA", "DE UMA CONTA EXCLUIDA"); // FULANO is no operator account
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    TFrmEnviarMSG *a = answer(openRow(m, Recebidas, 0));
    ASSERT_TRUE(a);
    EXPECT_EQ(shown(a, "TxtParaEnvioMSG"), QStringLiteral("FULANO"));
    typeInto(a, "TxtMSGEnvioMSG", "QUEM?");

    press(a, "BdcEnviar");
    // An unknown name is refused with the same text as a missing one. The list is disabled on an
    // answer, so it does not drop down as it does when composing.
    expectMessage(0, kNoRecipient, Icon::Information);
    EXPECT_FALSE(droppedDown(a, "TxtLocParaEnvioMSG"));
    EXPECT_EQ(focused(a), QStringLiteral("BdcEnviar")); // left where it was

    retype(a, "TxtParaEnvioMSG", "beta");
    EXPECT_EQ(shown(a, "TxtParaEnvioMSG"), QStringLiteral("BETA"));
    press(a, "BdcEnviar");
    expectMessage(1, kSameUser, Icon::Information);
    EXPECT_FALSE(droppedDown(a, "TxtLocParaEnvioMSG"));

    // The beginning of an existing name is not enough; the whole login has to match.
    retype(a, "TxtParaEnvioMSG", "carl");
    press(a, "BdcEnviar");
    expectMessage(2, kNoRecipient, Icon::Information);

    retype(a, "TxtParaEnvioMSG", "carla");
    QTest::keyClick(get<controls::DBEdit>(a, "TxtParaEnvioMSG"), Qt::Key_Return); // Enter moves on
    EXPECT_EQ(focused(a), QStringLiteral("TxtMSGEnvioMSG")); // past the date, by its rule
    press(a, "BdcEnviar");
    expectMessage(3, kSent, Icon::Information);
    EXPECT_EQ(home.scalar("SELECT DE||'|'||PARA FROM Tb_MSG ORDER BY ID DESC LIMIT 1"),
              "BETA|CARLA");
    // The message to be answered and the one answer sent: the three refused attempts stored
    // nothing.
    EXPECT_EQ(count(), "2");
}

TEST_F(MessagesTest, AnUnfinishedAnswerIsNeverStoredByTheMailbox)
{
    store("ADMIN", "BETA", "PRIMEIRA");
    store("ADMIN", "BETA", "SEGUNDA");
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    TFrmEnviarMSG *a = answer(openRow(m, Recebidas, 0));
    ASSERT_TRUE(a);
    typeInto(a, "TxtMSGEnvioMSG", "PELA METADE");
    // The answer is a pending insert on its own table, so the mailbox's work on TbMSG neither
    // posts nor cancels it.
    EXPECT_EQ(a->message().state(), TableState::Insert);

    // The mailbox, still usable, opens the other message (from both lists) on TbMSG.
    QApplication::setActiveWindow(m);
    for (TabIndex tab : {Recebidas, Novas}) {
        // Row 1 of "Recebidas" is SEGUNDA and row 0 of "Novas" is PRIMEIRA. Taking one from each
        // list moves TbMSG between records and, on the second pass, also marks a message read.
        TFrmLerMSG *r = openRow(m, tab, tab == Recebidas ? 1 : 0);
        ASSERT_TRUE(r);
        EXPECT_EQ(shown(r, "TxtAssuntoRespMSG"),
                  tab == Recebidas ? QStringLiteral("SEGUNDA") : QStringLiteral("PRIMEIRA"));
        r->close();
        settleEvents();
    }
    EXPECT_EQ(count(), "2");
    // Closing the mailbox leaves the answer pending and usable.
    m->close();
    settleEvents();
    EXPECT_EQ(count(), "2");
    ASSERT_TRUE(topLevel("FrmEnviarMSG"));
    EXPECT_EQ(a->message().state(), TableState::Insert);
    // Adds to what is there, so the stored text proves that the first half survived both the
    // reading and the closing of the mailbox.
    typeText(get<controls::DBMemo>(a, "TxtMSGEnvioMSG"), " E O RESTO");
    press(a, "BdcEnviar");
    EXPECT_EQ(fake.texts(), QStringList{kSent});
    EXPECT_EQ(home.scalar("SELECT ASSUNTO||'|'||MSG FROM Tb_MSG ORDER BY ID DESC LIMIT 1"),
              "Resp.: PRIMEIRA|PELA METADE E O RESTO");
    EXPECT_EQ(count(), "3");

    // Another operator logged in meanwhile cannot send it under the writer's name.
    m = openMailbox();
    ASSERT_TRUE(m);
    // Row 1 is SEGUNDA, still in "Recebidas" although the answer to PRIMEIRA has been sent in
    // between.
    a = answer(openRow(m, Recebidas, 1));
    ASSERT_TRUE(a);
    typeInto(a, "TxtMSGEnvioMSG", "DE BETA");
    m->close();
    settleEvents();
    // The login changes while the answer stays open, so the sender written into it is no longer
    // the current operator.
    as("ADMIN");
    press(a, "BdcEnviar");
    EXPECT_EQ(fake.lastText(),
              QStringLiteral("Esta mensagem foi escrita por outro usuário e não pode ser "
                             "enviada por você!!!"));
    EXPECT_EQ(count(), "3");
    a->close();
    settleEvents();
    // Back to BETA, since the mailbox opened next must list BETA's messages.
    as("BETA");

    // Esc on an answer discards it.
    m = openMailbox();
    ASSERT_TRUE(m);
    a = answer(openRow(m, Recebidas, 1));
    ASSERT_TRUE(a);
    typeInto(a, "TxtMSGEnvioMSG", "DESISTO");
    QTest::keyClick(get<controls::DBMemo>(a, "TxtMSGEnvioMSG"), Qt::Key_Escape);
    settleEvents();
    EXPECT_FALSE(topLevel("FrmEnviarMSG"));
    // The count is the same as before the refused answer, so neither that one nor the one given up
    // with Esc was stored.
    EXPECT_EQ(count(), "3");
}

TEST_F(MessagesTest, AnAnswerLeftOpenIsSentAfterANewMessageInBetween)
{
    // The first message stored in this test; the query at the end leaves it out with ID>1.
    store("ADMIN", "BETA", "PERGUNTA");
    as("BETA");
    TFrmMenuMSG *m = openMailbox();
    ASSERT_TRUE(m);
    TFrmEnviarMSG *a = answer(openRow(m, Recebidas, 0));
    ASSERT_TRUE(a);
    typeInto(a, "TxtMSGEnvioMSG", "RESPOSTA");
    m->close();
    settleEvents();

    // A new message from the main window meanwhile: sent, and its closing closes TbUsu.
    TFrmEnviarMSG *s = openEnviar();
    ASSERT_TRUE(s);
    choose(s, "TxtLocParaEnvioMSG", "A");
    typeInto(s, "TxtAssuntoEnvioMSG", "OUTRA");
    typeInto(s, "TxtMSGEnvioMSG", "NOVA");
    press(s, "BdcEnviar");
    settleEvents();
    // The composing screen has closed the table of operators on its way out, so the waiting answer
    // must be sendable without finding it open.
    EXPECT_FALSE(dm->TbUsu.active());

    QApplication::setActiveWindow(a);
    press(a, "BdcEnviar");
    EXPECT_EQ(fake.texts(), (QStringList{kSent, kSent}));
    // The inner query sorts by ID so that the rows are joined in the order they were sent: first
    // the new message, then the older answer, parted by a slash.
    EXPECT_EQ(home.scalar("SELECT group_concat(DE||'>'||PARA||':'||ASSUNTO||':'||MSG, '/') "
                          "FROM (SELECT * FROM Tb_MSG WHERE ID>1 ORDER BY ID)"),
              "BETA>ADMIN:OUTRA:NOVA/BETA>ADMIN:Resp.: PERGUNTA:RESPOSTA");
}

} // namespace
} // namespace caldrin::test
