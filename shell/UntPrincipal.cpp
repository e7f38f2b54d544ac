// The main window.
#include "shell/UntPrincipal.h"
#include "shell/OperatorManual.h"
#include "storage/Connect.h"

#include "data/Database.h"
#include "data/Table.h"
#include "data/UntModuloDados.h"
#include "platform/FileOpening.h"
#include "platform/Formats.h"
#include "shell/Identity.h"
#include "shell/IdentityListener.h"
#include "shell/Screens.h"
#include "shell/UntAbout.h"
#include "storage/Backup.h"
#include "storage/BackupCipher.h"
#include "storage/DeskHome.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace caldrin::shell {

using platform::Icon;

// Builds the main window and routes its menu to the program's screens. A table describes the menu;
// buildMenu turns its rows into named actions and connects them either to a handler of this class
// or straight to the screen catalogue. Status bar panels show the identity that a login publishes
// and a clock ticking each second. One instance lasts the run, so closing it asks whether to end
// the program. Backup either gives way to an external program or copies the database in place.
QPointer<TFrmPrincipal> FrmPrincipal;

namespace {

// One row of the menu table. A row without a menu title belongs to the last title above it, so the
// first row must have one: buildMenu has no menu to add to before that.
struct MenuItem
{
    const char *menu; // a new top-level menu when set
    const char *text; // nullptr: separator
    const char *action;
    const char *key;
};

// For example, the row with "&Cadastros", "&Banco", "CadBanco" and "F2" starts the Cadastros menu
// and puts Banco in it under the F2 key. A new row also needs its action name connected in
// buildMenu, or choosing it does nothing.
const MenuItem kMenu[] = {
    {"&Arquivo", "&Conf. Sistema", "ConfSis", nullptr},
    {nullptr, "&Parâmetros Legais", "ParLegais", nullptr},
    {nullptr, "A&uditoria", "Auditoria", nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, "&BackUp", "BackUp", nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Fazer &Logoff", "Logoff", nullptr},
    {nullptr, "&Encerrar o Sistema", "EncerrarSistema", nullptr},
    {"&Cadastros", "&Banco", "CadBanco", "F2"},
    {nullptr, "&Cheque Irregular", "CadCheqIrregular", "F3"},
    {nullptr, "C&heque sem Fundo", "CadCSF", "F4"},
    {nullptr, "C&liente", "CadCliente", "F5"},
    {nullptr, "&Falência/Concordata", "CadFalCon", "F6"},
    {nullptr, "F&uncionário", "CadFuncionario", "F7"},
    {nullptr, "&Protesto", "CadProtesto", "F8"},
    {nullptr, "&Restrições Comerciais", "CadRestCom", "F9"},
    {nullptr, "&Tele Bloqueio", "CadTeleBloq", "F10"},
    {nullptr, "Co&municados Pendentes", "ComunicadosPendentes", nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, "U&suário", "CadUsu", "F12"},
    {nullptr, nullptr, nullptr, nullptr},
    {"C&onsultas", "&Consulta na Base de Dados", "ConsBaseDados", "Ctrl+B"},
    {nullptr, "&Estatísticas", "Estatisticas", "F11"},
    {nullptr, "E&xtrato do Consultado", "ExtratoConsultado", nullptr},
    {nullptr, "&Verificar Autenticidade", "VerificarAutenticidade", nullptr},
    {"&Mensagens", "&Caixa de Entrada", "MenuMSG", nullptr},
    {nullptr, "&Enviar", "Enviar", nullptr},
    {"A&juda", "&Tópicos de Ajuda", "Ajuda", "F1"},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, "&About", "About", nullptr},
};

// Even panels hold captions and odd ones the values: 1 login, 3 department, 5 access, 7 time, 9
// date. The constructor, the identity listener and HoraTimer rely on these positions.
const char *const kPanelTexts[TFrmPrincipal::panelCount] = {
    "Usuário:",         "", "Departamento:",    "", "Acesso:", "",
    "Hora do Sistema:", "", "Data do Sistema:", ""};

/// The built-in backup of the home's database into its Backup folder, with a progress dialog,
/// encrypted when the desk has a backup key (`encrypted` says so); returns where the copy is.
/// DataError says why it failed; then no copy was written.
QString backUpDatabase(QWidget *parent, bool &encrypted)
{
    encrypted = false;
    const std::string home = homeFolder();
    // Apart from the copies that caldrin-admin backup --keep counts and removes.
    const std::string destination = newBackupPath(home, ".db", kMenuBackupPrefix);
    // No title-bar buttons and no Cancel: the copy is short, and it blocks nobody.
    QProgressDialog progress(QStringLiteral("Gravando a cópia de segurança..."), QString(), 0, 100,
                             parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progress.setObjectName(QStringLiteral("PgBackUp"));
    progress.setWindowTitle(platform::applicationTitle());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumWidth(420);
    // Removes Qt's usual wait of four seconds, so that a short copy shows its progress too.
    progress.setMinimumDuration(0);
    // Reaching 100 would otherwise reset and hide the dialog, while the check and the encryption
    // still have their texts to show in it.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    copyDatabase(databasePath(home), destination,
                 {[&progress](long long done, long long total) {
                      // With 50 of 200 done this gives 5000 / 200 = 25. A total of zero counts as
                      // finished, which avoids dividing by it. For a modal dialog setValue also
                      // processes events, so the bar is redrawn during the copy.
                      progress.setValue(total > 0 ? int(done * 100 / total) : 100);
                  },
                  [&progress] {
                      progress.setValue(100);
                      progress.setLabelText(QStringLiteral("Verificando a cópia de segurança..."));
                      // Changing the label does not repaint it by itself; without this the old
                      // text would stay on screen during the check.
                      QCoreApplication::processEvents();
                  }});
    // Encrypted to the desk's backup key once it has one; no copy in the clear is left where
    // an encrypted one was due.
    if (const auto key = readBackupKey(ModuloDados()->CALDRIN())) {
        // The copy is first written in the clear and then encrypted where it lies, so any failure
        // from here on must take the file away.
        try {
            progress.setLabelText(QStringLiteral("Criptografando a cópia de segurança..."));
            QCoreApplication::processEvents();
            encryptInPlace(destination, *key);
        } catch (...) {
            // With an error code, remove does not throw, so the encryption's own error is the one
            // that reaches the caller.
            std::error_code ec;
            std::filesystem::remove(destination, ec);
            throw;
        }
        // Set only after the encryption succeeded, as the closing message relies on it.
        encrypted = true;
    }
    return QString::fromStdString(destination);
}

} // namespace

TFrmPrincipal::TFrmPrincipal()
{
    setObjectName("FrmPrincipal");
    // Customised hints leave out the maximise button; the login window shows this one maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // One instance for the whole run: hidden by log-off, never freed by a close.
    setHideOnClose(true);
    setWindowTitle(".:: CALDRIN - Norvessa Ltda/ME ::.");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(1024, 700);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Creates BarradeMenu, so it must run before the layout takes the menu bar.
    buildMenu();
    outer->setMenuBar(BarradeMenu);

    auto *desk = new QWidget(this);
    desk->setObjectName("Desk");
    auto *grid = new QGridLayout(desk);
    grid->setContentsMargins(0, 0, 0, 0);
    Fundo = new QLabel(desk);
    Fundo->setObjectName("Fundo");
    // The picture stretches to the desk area. With the ignored size policy and the tiny minimum
    // below, its own size never dictates that of the window.
    Fundo->setScaledContents(true);
    Fundo->setMinimumSize(1, 1);
    Fundo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // A missing picture leaves the white background.
    const QPixmap picture(mediaFile("Fundo.png"));
    if (!picture.isNull())
        Fundo->setPixmap(picture);
    grid->addWidget(Fundo, 0, 0);
    Panel1 = new QFrame(desk);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedSize(480, 360); // the videos are 4:3
    // Shares the grid cell with the picture; created after it, the video frame lies on top, in the
    // centre.
    grid->addWidget(Panel1, 0, 0, Qt::AlignCenter);
    outer->addWidget(desk, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < panelCount; ++i) {
        m_panels[i] = new QLabel(QString::fromUtf8(kPanelTexts[i]), StatusBar);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A framed label's own indent is half an "x" on each panel: at 1024 pixels the long
        // date needs that room.
        m_panels[i]->setIndent(2);
        // Narrow enough that the long date still fits on a 1024-pixel screen.
        m_panels[i]->setMinimumWidth(i % 2 ? 50 : 0);
        // The date panel, the last one, takes all the width that the others leave.
        StatusBar->addWidget(m_panels[i], i == 9 ? 1 : 0);
    }
    outer->addWidget(StatusBar);

    // If this throws, no destructor of this class runs. The identity listener is registered
    // further down, so none is left pointing at a window that was never finished.
    MediaPlayer = platform::services().media->openVideo(mediaFile("Lumetra.wmv"), Panel1);

    // Not started here: FormActivate does that, so the time and date panels stay empty until one
    // second after the first activation.
    Hora = new QTimer(this);
    Hora->setObjectName("Hora");
    Hora->setInterval(1000);
    on(Hora, &QTimer::timeout, &TFrmPrincipal::HoraTimer);
    PrimeiroTempo = new QTimer(this);
    PrimeiroTempo->setObjectName("PrimeiroTempo");
    // A repeating timer: the video is started again every 40.9 seconds.
    PrimeiroTempo->setInterval(40900);
    on(PrimeiroTempo, &QTimer::timeout, &TFrmPrincipal::PrimeiroTempoTimer);
    PrimeiroTempo->start();

    // The panels show whatever identity a login wrote, including one written before now.
    setIdentityListener([this](const Identity &id) {
        setPanelText(1, id.login);
        setPanelText(3, id.department);
        setPanelText(5, id.access);
    });
    const Identity &id = identity();
    setPanelText(1, id.login);
    setPanelText(3, id.department);
    setPanelText(5, id.access);

    // Set last, so a constructor that fails leaves the pointer as it was.
    FrmPrincipal = this;
}

TFrmPrincipal::~TFrmPrincipal()
{
    // The listener captures this window and must not outlive it. If a newer main window has taken
    // over FrmPrincipal, the listener is that one's and stays.
    if (FrmPrincipal == this)
        setIdentityListener({});
}

// Works in two passes: first every row of kMenu becomes an action or a separator, then the actions
// are looked up by name and connected. The lookup finds nothing before the first pass is done.
void TFrmPrincipal::buildMenu()
{
    BarradeMenu = new QMenuBar(this);
    BarradeMenu->setObjectName("BarradeMenu");
    // Parent of all the menu's actions, which gives action() one place to search and frees them
    // with the window.
    Acoes = new QObject(this);
    Acoes->setObjectName("Acoes");

    QMenu *menu = nullptr;
    for (const MenuItem &item : kMenu) {
        if (item.menu)
            menu = BarradeMenu->addMenu(QString::fromUtf8(item.menu));
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        auto *a = new QAction(QString::fromUtf8(item.text), Acoes);
        // The name is the key for action(), and for plain entries also the screen's name in the
        // catalogue, so it must be unique in the table.
        a->setObjectName(item.action);
        if (item.key)
            a->setShortcut(QKeySequence(QString::fromLatin1(item.key)));
        menu->addAction(a);
        addAction(a); // the keys work wherever the focus is in this window
    }

    // The name must be one from kMenu; for another, action() returns null and there is nothing to
    // connect.
    const auto onAction = [this](const char *name, void (TFrmPrincipal::*handler)()) {
        on(action(name), &QAction::triggered, handler);
    };
    onAction("ConfSis", &TFrmPrincipal::ConfSisExecute);
    onAction("BackUp", &TFrmPrincipal::BackUpExecute);
    onAction("Logoff", &TFrmPrincipal::LogoffExecute);
    onAction("EncerrarSistema", &TFrmPrincipal::EncerrarSistemaExecute);
    onAction("CadUsu", &TFrmPrincipal::CadUsuExecute);
    onAction("ParLegais", &TFrmPrincipal::ParLegaisExecute);
    // An empty table name asks for every entry. No access check is needed here, as openAuditFor
    // makes its own.
    on(action("Auditoria"), &QAction::triggered, [] { openAuditFor({}, 0); });
    onAction("ConsBaseDados", &TFrmPrincipal::ConsBaseDadosExecute);
    onAction("Ajuda", &TFrmPrincipal::AjudaExecute);
    onAction("About", &TFrmPrincipal::AboutExecute);
    // The rest only open their screen.
    for (const char *name :
         {"CadBanco", "CadCheqIrregular", "CadCSF", "CadCliente", "CadFalCon", "CadFuncionario",
          "CadProtesto", "CadRestCom", "CadTeleBloq", "ComunicadosPendentes", "Estatisticas",
          "MenuMSG", "Enviar", "ExtratoConsultado", "VerificarAutenticidade"}) {
        // Held as a string that the lambda copies, since it is used long after this loop has
        // ended.
        const QString screen = QString::fromLatin1(name);
        on(action(screen), &QAction::triggered, [screen] { openScreen(screen); });
    }
}

// Returns nullptr for a name that no menu row carries.
QAction *TFrmPrincipal::action(const QString &name) const
{
    return Acoes->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// An index outside the panels gives an empty string; setPanelText likewise ignores it.
QString TFrmPrincipal::panelText(int index) const
{
    return index >= 0 && index < panelCount ? m_panels[index]->text() : QString();
}

void TFrmPrincipal::setPanelText(int index, const QString &text)
{
    if (index >= 0 && index < panelCount)
        m_panels[index]->setText(text);
}

void TFrmPrincipal::FormShow()
{
    MediaPlayer->play();
}

// Activation can come many times in a run. Starting a running timer again would restart its second
// and delay the next tick, hence the test.
void TFrmPrincipal::FormActivate()
{
    if (!Hora->isActive())
        Hora->start();
}

void TFrmPrincipal::HoraTimer()
{
    // Read once for both panels, so that at midnight the time and the date belong to the same
    // moment.
    const QDateTime now = platform::now();
    setPanelText(7, platform::formatLongTime(now.time()));
    setPanelText(9, platform::formatLongDate(now.date()));
}

void TFrmPrincipal::PrimeiroTempoTimer()
{
    MediaPlayer->play();
}

// Always refuses the close: the window is never closed by its own button. If the operator
// confirms, confirmExit ends the program itself.
bool TFrmPrincipal::FormCloseQuery()
{
    confirmExit();
    return false;
}

void TFrmPrincipal::confirmExit()
{
    if (platform::msg("A T E N Ç Ã O ! ! !\rRealmente deseja encerrar o sistema ? ? ?",
                      Icon::Question, platform::Yes | platform::No) == platform::Yes)
        endProgram();
}

void TFrmPrincipal::EncerrarSistemaExecute()
{
    confirmExit();
}

void TFrmPrincipal::ConfSisExecute()
{
    openScreen("ConfSis");
}

// Takes one of two ways, depending on whether the external backup program exists in the home
// folder. The first starts it and ends this program; the second copies the database and returns to
// work. Both ask first, and any answer but Yes changes nothing.
void TFrmPrincipal::BackUpExecute()
{
    const QString program = QString::fromStdString(homeFile(homePlace::backupProgram));
    if (QFileInfo::exists(program)) {
        // The external backup program needs the file to itself: the program ends for it.
        if (platform::msg("Para que seu backup seja realizado com segurança, o sistema será "
                          "encerrado. Após a conclusão, o sistema de backup reabrirá o "
                          "aplicativo\r\r D E S E J A   P R O S S E G U I R ? ? ?",
                          Icon::Question, platform::Yes | platform::No) != platform::Yes)
            return;
        // Started before the program ends, since nothing would be left to start it afterwards.
        platform::AbrirArquivo(program);
        endProgram();
        return;
    }
    // The built-in copy is taken while everyone goes on working: nothing ends, nothing reopens.
    if (platform::msg("A cópia de segurança do banco de dados será gravada na pasta Backup; o "
                      "sistema continua aberto e as outras estações continuam trabalhando."
                      "\r\r D E S E J A   P R O S S E G U I R ? ? ?",
                      Icon::Question, platform::Yes | platform::No) != platform::Yes)
        return;
    QString copy;
    bool encrypted = false;
    try {
        // Blocks until the copy is written, checked and, where a key exists, encrypted, so the
        // success message below speaks of a finished file.
        copy = backUpDatabase(this, encrypted);
    } catch (const DataError &e) {
        // The operator stays in the program and may try again; nothing that looks like a
        // backup was written.
        platform::msg("Não foi possível gravar a cópia de segurança.\r" +
                          QString::fromUtf8(e.what()),
                      Icon::Error);
        return;
    }
    platform::msg("Cópia de segurança gravada em " + copy +
                      (encrypted ? QStringLiteral(" (criptografada).")
                                 : QStringLiteral(".\rAviso: a cópia não está criptografada; o "
                                                  "administrador define a frase-senha das "
                                                  "cópias com caldrin-admin backup-key.")),
                  Icon::Information);
}

void TFrmPrincipal::LogoffExecute()
{
    logoff();
}

// The F12 key triggers the same action as the menu entry, so the access check covers both.
void TFrmPrincipal::CadUsuExecute()
{
    if (advancedAccess())
        openScreen("CadUsu");
}

void TFrmPrincipal::ParLegaisExecute()
{
    // The legal settings decide what every consultation shows: the same gate as the accounts.
    if (advancedAccess())
        openScreen("ParLegais");
}

void TFrmPrincipal::ConsBaseDadosExecute()
{
    // Panel 1 holds the login that the identity listener last wrote.
    const QString login = panelText(1);
    // Created without being shown, unlike the plain entries, so that the title can name the
    // operator before the window appears. The result is null when no factory is registered.
    Screen *s = createScreen("ConsBaseDados");
    if (!s)
        return;
    s->setWindowTitle("...::: CALDRIN - Consulta na Base de Dados - Usuário: " + login + " :::...");
    s->showModal();
}

void TFrmPrincipal::AjudaExecute()
{
    // Passes this window's object name, "FrmPrincipal", to the help.
    openHelp(objectName());
}

void TFrmPrincipal::AboutExecute()
{
    // The same About window is shown each time, since closing it only hides it.
    aboutWindow()->showModal();
}

// Returns the one instance, creating it if there is none. Start-up normally makes it first, and
// log-off merely hides it, so the next login gets the same window back, with its menu and timers
// as they were.
TFrmPrincipal *mainWindow()
{
    if (!FrmPrincipal)
        new TFrmPrincipal;
    return FrmPrincipal;
}

} // namespace caldrin::shell
