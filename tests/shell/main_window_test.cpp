// The main window: menu, access gate, exit, log-off, backup, help, clock, About and the
// default error box.
#include "app/AllScreens.h"
#include "data/UntModuloDados.h"
#include "platform/FileOpening.h"
#include "shell/Identity.h"
#include "shell/OperatorManual.h"
#include "shell/Screens.h"
#include "shell/UntAbout.h"
#include "shell/UntLogin.h"
#include "shell/UntPrincipal.h"
#include "storage/Backup.h"
#include "storage/BackupCipher.h"
#include "storage/DeskHome.h"
#include "support/gui/ScreenFixture.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace caldrin;
using namespace caldrin::test;
using platform::Icon;
using shell::TFrmPrincipal;

namespace {

// Works the main window through its actions, shortcut keys and timer handlers, and checks what
// reaches the fake platform. The fake records message boxes, opened files and videos, and hands
// out scripted answers, shell results and the time; answers and results are used up in order, one
// per call. Tests normally start with showMain(), and stubScreen() puts a simple screen behind a
// menu action. Requests to end the program are counted, so a test can continue after one. The
// ShellOpen tests call the platform functions without a main window.
const QString kExitQuestion = "A T E N Ç Ã O ! ! !\rRealmente deseja encerrar o sistema ? ? ?";
// Besides being the window title, this is the caption of the shell's English messages and of the
// default error box; the program's own messages are captioned "Lumetra".
const QString kTitle = ".:: CALDRIN - Norvessa Ltda/ME ::.";
// Asked only when the external backup program is present; the built-in copy has its own question,
// because it does not end the program.
const QString kBackupQuestion =
    "Para que seu backup seja realizado com segurança, o sistema será encerrado. Após a "
    "conclusão, o sistema de backup reabrirá o aplicativo\r\r D E S E J A   P R O S S E G U I "
    "R ? ? ?";

/// The object names of the windows shown while it lives.
class ShownWindows : public QObject
{
public:
    // A filter on the application object sees the events of all widgets, so windows the test holds
    // no pointer to are noted too.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // isWidgetType() has to come first, as it makes the cast valid; isWindow() then leaves out
        // child controls. A window shown twice is listed twice.
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
            names << o->objectName();
        // False lets the event go on to its receiver; true would swallow it.
        return false;
    }
};

class MainWindowTest : public ScreenTest
{
protected:
    TFrmPrincipal *showMain()
    {
        // Showing the window also starts its clock, so the tests that need the state before that
        // call shell::mainWindow() themselves.
        TFrmPrincipal *m = shell::mainWindow();
        m->showMaximized();
        settleEvents();
        return m;
    }
    // A stand-in screen for an action whose real screen is not the subject here.
    void stubScreen(const QString &action, const char *name)
    {
        // Replaces whatever was registered for the action. The lambda keeps only the pointer, so
        // name must outlive the registration; the callers pass string literals.
        shell::registerScreen(action, [name] {
            auto *s = new shell::Screen;
            s->setObjectName(name);
            return s;
        });
    }
};

} // namespace

TEST_F(MainWindowTest, WholeMenuWithAcceleratorsAndKeys)
{
    TFrmPrincipal *m = showMain();
    EXPECT_EQ(m->windowTitle(), kTitle);
    EXPECT_TRUE(m->isMaximized());
    EXPECT_TRUE(m->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(m->windowFlags() & Qt::WindowMaximizeButtonHint);
    QStringList menus;
    for (QAction *a : get<QMenuBar>(m, "BarradeMenu")->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&Arquivo", "&Cadastros", "C&onsultas", "&Mensagens", "A&juda"}));
    // Each menu's entries in order, a separator as "-".
    QStringList entries;
    for (QAction *top : get<QMenuBar>(m, "BarradeMenu")->actions()) {
        // The loop below goes through this pointer, so a bar entry without a menu has to stop the
        // test here.
        ASSERT_TRUE(top->menu());
        for (QAction *a : top->menu()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        // Closes each menu with a bar, so an entry that moved to a neighbouring menu changes the
        // joined string even if the overall order stays the same.
        entries << QStringLiteral("|");
    }
    EXPECT_EQ(
        entries.join(' '),
        "ConfSis ParLegais Auditoria - BackUp - Logoff EncerrarSistema | CadBanco CadCheqIrregular "
        "CadCSF CadCliente CadFalCon CadFuncionario CadProtesto CadRestCom CadTeleBloq "
        "ComunicadosPendentes - CadUsu - | ConsBaseDados Estatisticas ExtratoConsultado "
        "VerificarAutenticidade | MenuMSG Enviar | Ajuda - About |");

    struct Item
    {
        const char *action, *text, *key;
    };
    const Item items[] = {
        {"ConfSis", "&Conf. Sistema", ""},
        {"ParLegais", "&Parâmetros Legais", ""},
        {"BackUp", "&BackUp", ""},
        {"Logoff", "Fazer &Logoff", ""},
        {"EncerrarSistema", "&Encerrar o Sistema", ""},
        {"CadBanco", "&Banco", "F2"},
        {"CadCheqIrregular", "&Cheque Irregular", "F3"},
        {"CadCSF", "C&heque sem Fundo", "F4"},
        {"CadCliente", "C&liente", "F5"},
        {"CadFalCon", "&Falência/Concordata", "F6"},
        {"CadFuncionario", "F&uncionário", "F7"},
        {"CadProtesto", "&Protesto", "F8"},
        {"CadRestCom", "&Restrições Comerciais", "F9"},
        {"CadTeleBloq", "&Tele Bloqueio", "F10"},
        {"ComunicadosPendentes", "Co&municados Pendentes", ""},
        {"CadUsu", "U&suário", "F12"},
        {"ConsBaseDados", "&Consulta na Base de Dados", "Ctrl+B"},
        {"Estatisticas", "&Estatísticas", "F11"},
        {"ExtratoConsultado", "E&xtrato do Consultado", ""},
        {"VerificarAutenticidade", "&Verificar Autenticidade", ""},
        {"MenuMSG", "&Caixa de Entrada", ""},
        {"Enviar", "&Enviar", ""},
        {"Ajuda", "&Tópicos de Ajuda", "F1"},
        {"About", "&About", ""},
    };
    for (const Item &it : items) {
        QAction *a = m->action(it.action);
        ASSERT_TRUE(a) << it.action;
        EXPECT_EQ(a->text(), QString::fromUtf8(it.text)) << it.action;
        // An empty key gives an empty QKeySequence, so for those rows this checks that the action
        // has no shortcut.
        EXPECT_EQ(a->shortcut(), QKeySequence(it.key)) << it.action;
    }
    // Status bar: the fixed texts; identity panels from the login; clock empty before a tick.
    const char *fixed[] = {
        "Usuário:", "Departamento:", "Acesso:", "Hora do Sistema:", "Data do Sistema:"};
    // Captions sit in the even panels and their values one to the right: i = 3 gives panel 6,
    // "Hora do Sistema:", with the time in panel 7.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m->panelText(2 * i), QString::fromUtf8(fixed[i]));
    EXPECT_EQ(m->panelText(1), operatorLogin);
    EXPECT_EQ(m->panelText(7), "");
    EXPECT_EQ(m->panelText(9), "");
}

TEST_F(MainWindowTest, AnEntryWithoutItsScreenDoesNothingAndOneWithItOpensIt)
{
    TFrmPrincipal *m = showMain();
    // An empty function counts as no screen, so the entry must stay silent and not raise an error.
    shell::registerScreen("CadBanco", {});
    m->action("CadBanco")->trigger();
    EXPECT_TRUE(fake.messages.empty());
    stubScreen("CadBanco", "FrmCadBancos");
    m->action("CadBanco")->trigger();
    QWidget *s = topLevel("FrmCadBancos");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowModality(), Qt::ApplicationModal);
}

TEST_F(MainWindowTest, AccessGateOfTheAccountAndLegalSettingsScreens)
{
    TFrmPrincipal *m = showMain();
    for (const auto &[action, screen] :
         {std::pair{"CadUsu", "FrmUsuario"}, std::pair{"ParLegais", "FrmParLegais"}}) {
        stubScreen(action, screen);
        // The level must match exactly: small letters, a trailing blank and an empty level are
        // refused like the lower levels.
        for (const char *level : {"MÉDIO", "BÁSICO", "avançado", "AVANÇADO ", ""}) {
            fake.messages.clear();
            // Changes the identity while the main window is already open, which proves that the
            // gate reads the level at each click and not once at start-up.
            loginAs("X", "Y", QString::fromUtf8(level));
            m->action(action)->trigger();
            ASSERT_EQ(fake.messages.size(), 1u) << action << level;
            EXPECT_EQ(fake.messages[0].text,
                      "Você não tem permissão para acessar este formulário!!!");
            EXPECT_EQ(fake.messages[0].caption, "Lumetra");
            EXPECT_EQ(fake.messages[0].icon, Icon::Information);
            EXPECT_FALSE(topLevel(screen)) << action << level;
        }
        fake.messages.clear();
        loginAs("X", "Y", "AVANÇADO");
        m->action(action)->trigger();
        EXPECT_TRUE(fake.messages.empty()) << action;
        QWidget *opened = topLevel(screen);
        ASSERT_TRUE(opened) << action;
        // Closes the modal screen and lets the closing finish before the next pair is tried.
        opened->close();
        settleEvents();
    }
}

TEST_F(MainWindowTest, F12GoesThroughTheGateToo)
{
    TFrmPrincipal *m = showMain();
    // Qt delivers a shortcut only in an active window, so without this wait the key could go
    // nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    stubScreen("CadUsu", "FrmUsuario");
    loginAs("X", "Y", "BÁSICO");
    QTest::keyClick(m, Qt::Key_F12);
    EXPECT_EQ(fake.lastText(), "Você não tem permissão para acessar este formulário!!!");
    EXPECT_FALSE(topLevel("FrmUsuario"));
}

TEST_F(MainWindowTest, ExitAnsweredNoThenYes)
{
    TFrmPrincipal *m = showMain();
    // From the title bar: the window is never closed by it.
    fake.answers = {platform::No};
    // close() returns false when the window refuses the event. It does so after a Yes as well: the
    // answer only decides whether the end of the program is requested.
    EXPECT_FALSE(m->close());
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, kExitQuestion);
    EXPECT_EQ(fake.messages[0].icon, Icon::Question);
    EXPECT_EQ(fake.messages[0].buttons, unsigned(platform::Yes | platform::No));
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(programEndRequests, 0);

    fake.answers = {platform::Yes};
    EXPECT_FALSE(m->close());
    EXPECT_EQ(programEndRequests, 1);
    EXPECT_TRUE(m->isVisible());

    // One answer for each of the two triggers: the No leaves the count at 1, the Yes raises it to
    // 2.
    fake.answers = {platform::No, platform::Yes};
    m->action("EncerrarSistema")->trigger();
    EXPECT_EQ(programEndRequests, 1);
    m->action("EncerrarSistema")->trigger();
    EXPECT_EQ(programEndRequests, 2);
    EXPECT_EQ(fake.lastText(), kExitQuestion);
}

TEST_F(MainWindowTest, LogoffHidesAndShowsAFreshLogin)
{
    TFrmPrincipal *m = showMain();
    m->action("Logoff")->trigger();
    EXPECT_FALSE(m->isVisible());
    ASSERT_TRUE(shell::FrmLogin);
    EXPECT_TRUE(shell::FrmLogin->isVisible());
    EXPECT_EQ(shell::FrmLogin->windowModality(), Qt::ApplicationModal);
}

TEST_F(MainWindowTest, BackupHandsOverToTheExternalProgramWhereItExistsAndEndsAnyway)
{
    // The presence of this file is what selects the external program; the fake only records the
    // opening, so the content does not matter.
    std::ofstream(home.home() + "/BD/TORVA.mde") << "programa de backup";
    TFrmPrincipal *m = showMain();
    fake.answers = {platform::No};
    m->action("BackUp")->trigger();
    EXPECT_TRUE(fake.openedFiles.isEmpty());
    EXPECT_EQ(programEndRequests, 0);

    fake.messages.clear();
    // No answer is scripted for this round, and the backup still goes ahead: with the list used
    // up, the fake lets the question pass as a yes.
    fake.shellResults = {31};
    m->action("BackUp")->trigger();
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[0].text, kBackupQuestion);
    EXPECT_EQ(fake.messages[0].icon, Icon::Question);
    EXPECT_EQ(fake.openedFiles,
              QStringList{QString::fromStdString(caldrin::homeFile("BD/TORVA.mde"))});
    EXPECT_EQ(fake.messages[1].text,
              "There is no application associated with the given filename extension.");
    EXPECT_EQ(fake.messages[1].caption, kTitle);
    EXPECT_EQ(fake.messages[1].icon, Icon::None);
    EXPECT_EQ(fake.messages[1].buttons, unsigned(platform::Ok));
    // The end is requested although the shell reported 31, so a failed hand-over does not keep the
    // program open.
    EXPECT_EQ(programEndRequests, 1);
    // The two ways exclude each other: with the external program present, no built-in copy is
    // written.
    EXPECT_FALSE(std::filesystem::exists(home.home() + "/Backup"));
}

TEST_F(MainWindowTest, BackupWithoutTheExternalProgramWritesACheckedCopyShowsWhereAndStaysOpen)
{
    // A marker row, looked up in the finished copy to show that it holds this desk's data.
    home.exec("INSERT INTO tblBancos (Banco) VALUES ('BANCO DA COPIA')");
    TFrmPrincipal *m = showMain();
    // Created after the main window is up, so it notes only windows shown from here on.
    ShownWindows shown;
    fake.answers = {platform::No};
    m->action("BackUp")->trigger();
    EXPECT_FALSE(std::filesystem::exists(home.home() + "/Backup"));

    fake.messages.clear();
    m->action("BackUp")->trigger();
    EXPECT_TRUE(fake.openedFiles.isEmpty());
    ASSERT_EQ(fake.messages.size(), 2u);
    // No promise of an ending and a reopening that the built-in copy does not need.
    EXPECT_EQ(fake.messages[0].text,
              "A cópia de segurança do banco de dados será gravada na pasta Backup; o sistema "
              "continua aberto e as outras estações continuam trabalhando.\r\r D E S E J A   "
              "P R O S S E G U I R ? ? ?");
    EXPECT_EQ(fake.messages[0].icon, Icon::Question);
    const QString prefix = "Cópia de segurança gravada em " +
                           QString::fromStdString(caldrin::homeFile("Backup")) + "/";
    // Only the start is compared, because the file name that follows carries the time of the copy.
    EXPECT_TRUE(fake.messages[1].text.startsWith(prefix)) << fake.messages[1].text.toStdString();
    EXPECT_EQ(fake.messages[1].caption, "Lumetra");
    EXPECT_EQ(fake.messages[1].icon, Icon::Information);
    // Asks the recorded Show events and not the open windows, so it holds even if the progress
    // window has already gone.
    EXPECT_TRUE(shown.names.contains("PgBackUp")) << shown.names.join(",").toStdString();
    EXPECT_EQ(programEndRequests, 0);
    EXPECT_TRUE(m->isVisible());

    // Cuts the path out of the message: skip the opening words, then stop at the first full stop
    // followed by a carriage return. The dot in ".db" is kept because a letter follows it.
    const std::string copy = fake.messages[1]
                                 .text.mid(QString("Cópia de segurança gravada em ").size())
                                 .section(QStringLiteral(".\r"), 0, 0)
                                 .toStdString();
    // The desk has no backup key yet: the operator is told the copy is not encrypted.
    EXPECT_TRUE(
        fake.messages[1].text.contains(QString::fromUtf8("Aviso: a cópia não está criptografada")));
    ASSERT_TRUE(std::filesystem::is_regular_file(copy)) << copy;
    // Eight digits for the date and six for the time, after the "menu" mark that sets these copies
    // apart.
    EXPECT_TRUE(std::regex_match(std::filesystem::path(copy).filename().string(),
                                 std::regex(R"(Caldrin-menu-\d{8}-\d{6}\.db)")))
        << copy;
    EXPECT_TRUE(caldrin::checkDatabaseCopy(copy).ok());
    // Apart from the copies that caldrin-admin backup --keep counts and removes.
    EXPECT_TRUE(
        caldrin::backupCopies(QString::fromStdString(caldrin::homeFile("Backup")).toStdString())
            .empty());
    // Even when told to keep a single copy, pruning reports nothing removed, and the next check
    // finds the file still in place.
    EXPECT_TRUE(
        caldrin::pruneBackups(QString::fromStdString(caldrin::homeFile("Backup")).toStdString(), 1)
            .empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(copy));
    sqlite3 *db = nullptr;
    // Opened read-only, so looking into the copy cannot change it.
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM tblBancos WHERE Banco = 'BANCO DA COPIA'", -1, &st,
                       nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    // The statement goes first: sqlite3_close() refuses with SQLITE_BUSY while one is still open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(MainWindowTest, OnceTheDeskHasABackupKeyTheMenusCopyIsEncryptedToIt)
{
    home.exec("INSERT INTO Tbl_Clientes (CPF, Razao_Social) VALUES ('123.456.789-09', "
              "'FULANO DA SILVA SAURO')");
    // The key is made from a passphrase and saved through the desk's own database; from then on
    // the menu encrypts without asking for anything more.
    saveBackupKey(dm->CALDRIN(), makeBackupKey("cavalo correto bateria grampo"));
    TFrmPrincipal *m = showMain();
    fake.answers = {platform::Yes};
    m->action("BackUp")->trigger();
    ASSERT_EQ(fake.messages.size(), 2u);
    const QString prefix = "Cópia de segurança gravada em ";
    // An encrypted copy ends its message this way and carries no warning, so the path is found by
    // dropping this ending and not by searching for a carriage return.
    ASSERT_TRUE(fake.messages[1].text.endsWith(" (criptografada)."))
        << fake.messages[1].text.toStdString();
    const std::string copy = fake.messages[1]
                                 .text.mid(prefix.size())
                                 .chopped(QString(" (criptografada).").size())
                                 .toStdString();
    ASSERT_TRUE(std::filesystem::is_regular_file(copy)) << copy;
    EXPECT_TRUE(isEncryptedBackup(copy));
    // Binary mode, so no byte is translated before the search.
    std::ifstream in(copy, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // SQLite keeps text as readable bytes in its file, so an unencrypted copy would contain both
    // strings.
    EXPECT_EQ(bytes.find("123.456.789-09"), std::string::npos);
    EXPECT_EQ(bytes.find("FULANO DA SILVA"), std::string::npos);
    // Only the passphrase opens it, into the same database.
    const std::string opened = home.home() + "/aberta.db";
    EXPECT_THROW(decryptBackup(copy, opened, "outra frase qualquer"), DataError);
    // A wrong passphrase must leave no file behind, not even a partial one; this also keeps the
    // name free for the right attempt below.
    EXPECT_FALSE(std::filesystem::exists(opened));
    decryptBackup(copy, opened, "cavalo correto bateria grampo");
    EXPECT_TRUE(checkDatabaseCopy(opened).ok());
}

TEST_F(MainWindowTest, BackupThatCannotBeWrittenSaysWhyAndTheProgramGoesOn)
{
    // A file where the Backup folder should be: the folder cannot be made.
    std::ofstream(home.home() + "/Backup") << "não é uma pasta";
    TFrmPrincipal *m = showMain();
    m->action("BackUp")->trigger();
    ASSERT_EQ(fake.messages.size(), 2u);
    // The reason follows on the second line and ends in a path that differs from run to run, so
    // only the fixed part is compared.
    EXPECT_TRUE(fake.messages[1].text.startsWith(
        "Não foi possível gravar a cópia de segurança.\rNão foi possível criar a pasta "))
        << fake.messages[1].text.toStdString();
    EXPECT_EQ(fake.messages[1].caption, "Lumetra");
    EXPECT_EQ(fake.messages[1].icon, Icon::Error);
    EXPECT_EQ(programEndRequests, 0);
    EXPECT_TRUE(m->isVisible());
    // The file in the way is the user's and must survive the failed attempt.
    EXPECT_TRUE(std::filesystem::is_regular_file(home.home() + "/Backup"));
}

TEST_F(MainWindowTest, TheDesksOwnHelpDocumentWithoutAHandlerShowsResult31AndGoesOn)
{
    // This file in the home folder takes precedence over the manual: F1 opens it here, and the
    // manual's page in the test further down, where it is absent.
    std::ofstream(home.home() + "/Ajuda.ppsm") << "apresentação da mesa";
    TFrmPrincipal *m = showMain();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    fake.shellResults = {31};
    QTest::keyClick(m, Qt::Key_F1);
    EXPECT_EQ(fake.openedFiles,
              QStringList{QString::fromStdString(caldrin::homeFile("Ajuda.ppsm"))});
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text,
              "There is no application associated with the given filename extension.");
    EXPECT_EQ(fake.messages[0].caption, kTitle);
    EXPECT_EQ(programEndRequests, 0);
    EXPECT_TRUE(m->isVisible());
}

TEST_F(MainWindowTest, EveryScreenTheMenuOpensHasItsPageInTheManual)
{
    // A screen added to the catalogue needs its text in docs/manual/telas/ and its line in
    // tools/manual/ManualPages.cpp; otherwise its F1 falls back to the index.
    registerAllScreens();
    const QString manual = shell::manualFolder();
    ASSERT_FALSE(manual.isEmpty());
    TFrmPrincipal *m = showMain();
    int screens = 0;
    for (QAction *a : m->findChildren<QAction *>()) {
        // Leaves out separators and other nameless actions, and entries such as Logoff that act
        // without a registered screen.
        if (a->objectName().isEmpty() || !shell::hasScreen(a->objectName()))
            continue;
        shell::Screen *s = shell::createScreen(a->objectName());
        ASSERT_TRUE(s) << a->objectName().toStdString();
        // The page is named after the screen's object name, not after the menu action that opens
        // it.
        const QString page = manual + "/" + s->objectName() + ".html";
        EXPECT_TRUE(QFileInfo::exists(page))
            << a->objectName().toStdString() << " opens " << s->objectName().toStdString()
            << ", which has no page in the manual";
        // The screen was created but never shown, so nothing else frees it here.
        delete s;
        ++screens;
    }
    // Guards against an empty loop: if registration failed, the checks above would pass without
    // looking at one page.
    EXPECT_GE(screens, 20);
}

TEST_F(MainWindowTest, F1OpensTheManualsPageOfTheScreenInFront)
{
    // The manual the build made (build/manual), found as an installed one is.
    const QString manual = shell::manualFolder();
    ASSERT_FALSE(manual.isEmpty());
    TFrmPrincipal *m = showMain();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    QTest::keyClick(m, Qt::Key_F1);
    ASSERT_EQ(fake.openedFiles, QStringList{manual + "/FrmPrincipal.html"});
    EXPECT_TRUE(QFileInfo::exists(fake.openedFiles[0]));

    // In a screen, its own page; one without a page of its own gets the index.
    for (const auto &[name, page] : {std::pair{"FrmCadBancos", "FrmCadBancos.html"},
                                     std::pair{"FrmSemPagina", "index.html"}}) {
        fake.openedFiles.clear();
        // Both rounds use the same action, and the second registration replaces the first. Only
        // the object name differs, and it alone decides the page.
        stubScreen("CadBanco", name);
        m->action("CadBanco")->trigger();
        QWidget *s = topLevel(name);
        ASSERT_TRUE(s);
        QTest::keyClick(s, Qt::Key_F1);
        EXPECT_EQ(fake.openedFiles, QStringList{manual + "/" + page}) << name;
        // value(0) gives an empty string for an empty list, so a missed opening fails the check
        // and does not read out of range.
        EXPECT_TRUE(QFileInfo::exists(fake.openedFiles.value(0)));
        s->close();
    }
    EXPECT_TRUE(fake.messages.empty()) << fake.lastText().toStdString();

    // No browser for HTML: said in Portuguese, never the shell's English table.
    fake.openedFiles.clear();
    fake.shellResults = {31};
    QTest::keyClick(m, Qt::Key_F1);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_TRUE(fake.messages[0].text.startsWith("Não foi possível abrir o Manual do Operador"))
        << fake.messages[0].text.toStdString();
    // A fragment of the shell's English texts, which the operator must not see for the manual.
    EXPECT_FALSE(fake.messages[0].text.contains("specified file"));
}

// A report or folder the program made, with no program to open it (no PDF viewer, no file
// manager): said in Portuguese, with where it is.
TEST(ShellOpen, ADocumentWithNothingToOpenItSaysWhereItIs)
{
    FakePlatform fake;
    const QTemporaryDir dir;
    const QString file = dir.filePath("Consulta.pdf");
    QFile(file).open(QIODevice::WriteOnly);
    // One result per call. By the Windows shell's convention a result above 32 means success, so
    // 42 shows nothing and two messages remain for three calls.
    fake.shellResults = {31, 31, 42};
    EXPECT_EQ(platform::openMadeDocument(file), 31);
    EXPECT_EQ(platform::openMadeDocument(dir.path()), 31);
    EXPECT_EQ(platform::openMadeDocument(file), 42);
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[0].text, QString::fromUtf8("Não há neste computador um programa para "
                                                       "abrir o documento. Ele está em:\r") +
                                         file);
    // The same function words its message by what the path is: a folder gets its own sentence.
    EXPECT_EQ(fake.messages[1].text, QString::fromUtf8("Não há neste computador um programa para "
                                                       "abrir a pasta. Ela está em:\r") +
                                         dir.path());
    EXPECT_EQ(fake.messages[0].icon, Icon::Information);
    EXPECT_FALSE(fake.messages[0].text.contains("application"));
}

TEST(ShellOpen, ResultsMapToTheirTexts)
{
    FakePlatform fake;
    // Six calls but three texts: 3, 5 and 32 have an entry. 33 is a success, and 1 and 12 come
    // back to the caller without a message.
    fake.shellResults = {33, 3, 5, 32, 1, 12};
    EXPECT_EQ(platform::AbrirArquivo("a"), 33);
    EXPECT_EQ(platform::AbrirArquivo("b"), 3);
    EXPECT_EQ(platform::AbrirArquivo("c"), 5);
    EXPECT_EQ(platform::AbrirArquivo("d"), 32);
    EXPECT_EQ(platform::AbrirArquivo("e"), 1); // not in the table: nothing shown
    EXPECT_EQ(platform::AbrirArquivo("f"), 12);
    EXPECT_EQ(fake.texts(),
              (QStringList{"The specified path was not found.",
                           "Windows 95 only: The operating system denied access to the specified "
                           "file.",
                           "Windows 95 only: The specified dynamic-link library was not found."}));
}

TEST_F(MainWindowTest, ClockStartsOnActivationAndShowsBrazilianTimeAndDate)
{
    TFrmPrincipal *m = shell::mainWindow();
    // Before the window is first shown the clock stands still, while the video timer already runs.
    EXPECT_FALSE(get<QTimer>(m, "Hora")->isActive());
    EXPECT_TRUE(get<QTimer>(m, "PrimeiroTempo")->isActive());
    EXPECT_EQ(get<QTimer>(m, "PrimeiroTempo")->interval(), 40900);
    // Taken before showing, so the checks count only the plays that follow, whatever ran earlier.
    const int playsBefore = fake.videoPlays;
    m->showMaximized();
    EXPECT_EQ(fake.videoPlays, playsBefore + 1);
    EXPECT_TRUE(get<QTimer>(m, "Hora")->isActive());
    EXPECT_EQ(get<QTimer>(m, "Hora")->interval(), 1000);
    fake.nowValue = QDateTime(QDate(2026, 12, 20), QTime(9, 5, 3));
    // The clock ticks once a second, so three seconds leave room for a late tick.
    EXPECT_TRUE(QTest::qWaitFor([m] { return !m->panelText(7).isEmpty(); }, 3000));
    EXPECT_EQ(m->panelText(7), "09:05:03");
    EXPECT_EQ(m->panelText(9), "domingo, 20 de dezembro de 2026");
    // Calls the handler directly, as waiting for the timer would take 40.9 seconds.
    m->PrimeiroTempoTimer();
    EXPECT_EQ(fake.videoPlays, playsBefore + 2);
}

TEST_F(MainWindowTest, TheLongestDateFitsItsPanelOnA1024PixelScreen)
{
    TFrmPrincipal *m = shell::mainWindow();
    // Shown at a fixed size and not maximized, so the result does not depend on the screen of the
    // machine running the test.
    m->resize(1024, 700);
    m->show();
    fake.nowValue = QDateTime(QDate(2026, 2, 25), QTime(23, 59, 59));
    m->HoraTimer();
    settleEvents();
    ASSERT_EQ(m->panelText(9), "quarta-feira, 25 de fevereiro de 2026");
    auto *date = m->findChild<QLabel *>("Panel9");
    ASSERT_TRUE(date);
    // contentsRect() leaves out the frame, so this compares the room really left for text with the
    // width the date needs in the label's font.
    EXPECT_GE(date->contentsRect().width(), date->fontMetrics().horizontalAdvance(date->text()));
}

TEST_F(MainWindowTest, AboutShowsTheSameInstanceAndItsTimerHidesIt)
{
    TFrmPrincipal *m = showMain();
    m->action("About")->trigger();
    // Tells hiding from freeing: the pointer would turn null if the window were destroyed.
    QPointer<shell::TFrmAbout> about = shell::FrmAbout;
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About CALDRIN");
    EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(about->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(get<QTimer>(about, "Timer")->isActive());
    EXPECT_EQ(get<QTimer>(about, "Timer")->interval(), 25000);
    EXPECT_TRUE(fake.videosOpened.contains(
        QString::fromStdString(caldrin::homeFile("Medias/Creditos.wmv"))));

    // A plain QDialog closes on Escape; this window must stay until its timer hides it.
    QTest::keyClick(about, Qt::Key_Escape); // no key handling of its own
    EXPECT_TRUE(about->isVisible());
    // Runs the timer's handler at once, without waiting its 25 seconds.
    about->TimerTimer();
    settleEvents();
    ASSERT_TRUE(about); // hidden, not freed
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(get<QTimer>(about, "Timer")->isActive());

    m->action("About")->trigger();
    // The second opening reuses the hidden window and must restart the timer, or it would never
    // hide again.
    EXPECT_EQ(shell::FrmAbout, about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(get<QTimer>(about, "Timer")->isActive());
}

TEST_F(MainWindowTest, DataLayerErrorInAHandlerGoesToTheDefaultErrorBox)
{
    TFrmPrincipal *m = showMain();
    // Without the table the login window cannot load its operators, which raises an error inside a
    // menu handler.
    home.exec("DROP TABLE TbUsu");
    // Log-off hides the window, then the fresh login's activation cannot open TbUsu.
    m->action("Logoff")->trigger();
    EXPECT_FALSE(m->isVisible()); // what the handler did before stays done
    ASSERT_FALSE(fake.messages.empty());
    const ShownMessage &box = fake.messages.back();
    EXPECT_EQ(box.caption, kTitle);
    EXPECT_EQ(box.icon, Icon::Error);
    EXPECT_EQ(box.buttons, unsigned(platform::Ok));
    // Only the ends are compared: the name of the failing table in front and a closing full stop.
    // The words between come from the data layer.
    EXPECT_TRUE(box.text.startsWith("TbUsu: ")) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(".")) << box.text.toStdString();
    ASSERT_TRUE(shell::FrmLogin); // the program goes on with the login window
    EXPECT_TRUE(shell::FrmLogin->isVisible());
}
