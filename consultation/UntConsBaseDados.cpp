#include "consultation/UntConsBaseDados.h"

#include "consultation/ConsultaBase.h"
#include "consultation/GravarEstatistica.h"
#include "consultation/ResultGrids.h"
#include "controls/DBGrid.h"
#include "data/Filter.h"
#include "data/UntModuloDados.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "reports/Delivery.h"
#include "reports/ReportDocument.h"
#include "shell/DocumentCheck.h"
#include "shell/Identity.h"
#include "shell/Screens.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace caldrin::consultation {

namespace {

using platform::Icon;

// Marks the document fields as not yet usable; palette(button) follows the desktop's colours.
const char *const greyBackground = "QLineEdit { background-color: palette(button); }";
const char *const displayStyle =
    "QLineEdit { background-color: #FFFFE1; color: #000080; font-weight: bold; }";

// One set of values for the whole process, handed out by reference, so a change made through
// consultationValues() is seen by the screen at once.
ConsultationValues g_values;

QString formatTime(const DateTime &t)
{
    return QString::fromStdString(t.toTimeOfDay());
}

DateTime today()
{
    return platform::toDateTime(platform::now().date());
}

} // namespace

ConsultationValues &consultationValues()
{
    return g_values;
}

// The base class gets every focus event; only the entered signal is held back. For a document
// field that signal restarts the clock and clears the other field, which must not happen merely
// because a message box closed.
void ConsultaEdit::focusInEvent(QFocusEvent *e)
{
    controls::MaskEdit::focusInEvent(e);
    // A window coming back (after a message box) or a popup closing is no entering.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    emit entered();
}

TFrmConsBaseDados::TFrmConsBaseDados(QWidget *parent) : shell::Screen(parent)
{
    setObjectName("FrmConsBaseDados");
    setWindowTitle("CALDRIN -   Consulta na Base de Dados");
    setEscCloses(true);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QMenuBar(this);
    bar->setObjectName("MenuConsulta");
    buildMenu(bar);
    top->setMenuBar(bar);

    // Heading band.
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(8, 4, 8, 4);
    auto *picture = new QLabel(this);
    picture->setObjectName("ImgBusca");
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    auto *title = new QLabel(QString::fromUtf8("Busca Avançada"), this);
    title->setObjectName("LblBuscaAvancada");
    title->setStyleSheet("font-size: 16pt; font-weight: bold;");
    TxtContador = new QLineEdit(this);
    TxtContador->setObjectName("TxtContador");
    TxtContador->setReadOnly(true);
    TxtContador->setMaximumWidth(80);
    auto *contadorLabel = new QLabel("Cons. Efetuadas Hoje", this);
    contadorLabel->setBuddy(TxtContador);
    TempoC = new QLineEdit(this);
    TempoC->setObjectName("TempoC");
    TempoC->setReadOnly(true);
    TempoC->setMaximumWidth(80);
    auto *tempoLabel = new QLabel("Tempo de consulta:", this);
    tempoLabel->setBuddy(TempoC);
    heading->addWidget(picture);
    heading->addWidget(title);
    heading->addStretch();
    heading->addWidget(contadorLabel);
    heading->addWidget(TxtContador);
    heading->addWidget(tempoLabel);
    heading->addWidget(TempoC);
    top->addLayout(heading);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    top->addLayout(body, 1);

    auto makeDisplay = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setEnabled(false);
        e->setStyleSheet(displayStyle);
        return e;
    };
    auto addField = [](QGridLayout *grid, int column, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, field->parentWidget());
        label->setBuddy(field);
        grid->addWidget(label, 0, column);
        grid->addWidget(field, 1, column);
    };

    // Group "Código e Senha".
    auto *ident = new QGroupBox(QString::fromUtf8("Código e Senha"), this);
    ident->setObjectName("GbCodigoSenha");
    auto *ig = new QGridLayout(ident);
    TxtCodConsBaseDado = new ConsultaEdit(ident);
    TxtCodConsBaseDado->setObjectName("TxtCodConsBaseDado");
    TxtCodConsBaseDado->setCharCase(controls::CharCase::Upper);
    TxtCodConsBaseDado->setEnabled(false);
    TxtSenhaConsBaseDado = new ConsultaEdit(ident);
    TxtSenhaConsBaseDado->setObjectName("TxtSenhaConsBaseDado");
    TxtSenhaConsBaseDado->setCharCase(controls::CharCase::Upper);
    // The client's password is never shown on the operator's screen.
    TxtSenhaConsBaseDado->setEchoMode(QLineEdit::Password);
    TxtSenhaConsBaseDado->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
    TxtSenhaConsBaseDado->setEnabled(false);
    TxtNomeX = makeDisplay("TxtNomeX");
    TxtNomeX->setParent(ident);
    addField(ig, 0, QString::fromUtf8("Código"), TxtCodConsBaseDado);
    addField(ig, 1, "Senha", TxtSenhaConsBaseDado);
    addField(ig, 2, "Nome", TxtNomeX);
    ig->setColumnStretch(2, 1);
    // The two groups side by side: on a 1024x768 screen the height goes to the results.
    auto *groups = new QHBoxLayout;
    groups->addWidget(ident, 1);
    body->addLayout(groups);

    // Group of the consulted party.
    auto *party = new QGroupBox("Qual Campo Filtrar?  -   Dados do Consultado", this);
    party->setObjectName("GbDadosConsultado");
    auto *pg = new QGridLayout(party);
    TxtCPFConsBaseDado = new ConsultaEdit(party);
    TxtCPFConsBaseDado->setObjectName("TxtCPFConsBaseDado");
    TxtCPFConsBaseDado->setEditMask(documents::cpfMask);
    TxtCPFConsBaseDado->setMaxLength(14);
    TxtCPFConsBaseDado->setEnabled(false);
    TxtCGCConsBaseDado = new ConsultaEdit(party);
    TxtCGCConsBaseDado->setObjectName("TxtCGCConsBaseDado");
    TxtCGCConsBaseDado->setEditMask(documents::cnpjMask);
    shell::fitCnpjWidth(TxtCGCConsBaseDado);
    TxtCGCConsBaseDado->setMaxLength(18);
    TxtCGCConsBaseDado->setEnabled(false);
    // Both numbers show whole, with their punctuation.
    TxtCPFConsBaseDado->setMinimumWidth(
        TxtCPFConsBaseDado->fontMetrics().horizontalAdvance("000.000.000-00") + 16);
    TxtCGCConsBaseDado->setMinimumWidth(
        TxtCGCConsBaseDado->fontMetrics().horizontalAdvance("00.000.000/0000-00") + 16);
    setDocumentBackground(false);
    TxtNomeY = makeDisplay("TxtNomeY");
    TxtNomeY->setParent(party);
    addField(pg, 0, "CPF", TxtCPFConsBaseDado);
    addField(pg, 1, "CGC/CNPJ", TxtCGCConsBaseDado);
    addField(pg, 2, "Nome", TxtNomeY);
    pg->setColumnStretch(2, 1);
    groups->addWidget(party, 1);

    // The six result pairs.
    GbResultado = new QGroupBox("Resultado da Consulta", this);
    GbResultado->setObjectName("GbResultado");
    // Two columns of three, in reading order: each grid keeps several rows in view.
    auto *rl = new QGridLayout(GbResultado);
    for (std::size_t i = 0; i < resultGrids().size(); ++i) {
        const ResultGrid &g = resultGrids()[i];
        const RegistryEntry &r = g.entry();
        auto *label = new QLabel(QString::fromUtf8(r.caption), GbResultado);
        label->setObjectName(g.labelName);
        label->setStyleSheet("font-weight: bold;");
        auto *ds = new controls::DataSource(&(ModuloDados()->*r.member), this);
        ds->setObjectName(g.dataSource);
        auto *grid = new controls::DBGrid(GbResultado);
        grid->setObjectName(g.grid);
        grid->setDataSource(ds);
        grid->setColumns(gridColumns(r), gridTitles(r));
        grid->setColumnSamples(gridSamples(r));
        label->setBuddy(grid);
        label->hide();
        grid->hide();
        const int row = 2 * static_cast<int>(i / 2), column = static_cast<int>(i % 2);
        rl->addWidget(label, row, column);
        rl->addWidget(grid, row + 1, column);
        rl->setRowStretch(row + 1, 1);
        m_results[i] = {label, grid};
    }
    body->addWidget(GbResultado, 1);

    LblStatus = new QLabel(this);
    LblStatus->setObjectName("LblStatus");
    LblStatus->setStyleSheet("color: blue; font-weight: bold; padding: 2px 8px;");
    top->addWidget(LblStatus);

    setTabOrder(TxtCodConsBaseDado, TxtSenhaConsBaseDado);
    setTabOrder(TxtSenhaConsBaseDado, TxtNomeX);
    setTabOrder(TxtNomeX, TxtCPFConsBaseDado);
    setTabOrder(TxtCPFConsBaseDado, TxtCGCConsBaseDado);
    setTabOrder(TxtCGCConsBaseDado, TxtNomeY);
    QWidget *previous = TxtNomeY;
    for (const ResultPair &r : m_results) {
        setTabOrder(previous, r.grid);
        previous = r.grid;
    }
    setTabOrder(previous, TempoC);
    setTabOrder(TempoC, TxtContador);
    setEnterMovesFocus(
        {TxtCodConsBaseDado, TxtSenhaConsBaseDado, TxtCPFConsBaseDado, TxtCGCConsBaseDado});

    on(TxtCodConsBaseDado, &QLineEdit::textChanged,
       [this] { LblStatus->setText("Consultando..."); });
    // Typing a code or password identifies afresh.
    for (ConsultaEdit *e : {TxtCodConsBaseDado, TxtSenhaConsBaseDado})
        on(e, &QLineEdit::textEdited, [this] { m_keepClient = false; });
    on(TxtSenhaConsBaseDado, &QLineEdit::textChanged,
       [this] { LblStatus->setText("Consultando..."); });
    on(TxtCPFConsBaseDado, &QLineEdit::textChanged, [this] {
        LblStatus->setText("Consultando CPF ...");
        excludeOtherDocument(TxtCPFConsBaseDado, TxtCGCConsBaseDado);
    });
    on(TxtCGCConsBaseDado, &QLineEdit::textChanged, [this] {
        LblStatus->setText("Consultando CGC/CNPJ ...");
        excludeOtherDocument(TxtCGCConsBaseDado, TxtCPFConsBaseDado);
    });
    on(TxtCodConsBaseDado, &ConsultaEdit::left, [this] { TxtCodConsBaseDadoExit(); });
    on(TxtSenhaConsBaseDado, &ConsultaEdit::left, [this] { TxtSenhaConsBaseDadoExit(); });
    on(TxtCPFConsBaseDado, &ConsultaEdit::entered, [this] { TxtCPFConsBaseDadoEnter(); });
    on(TxtCPFConsBaseDado, &ConsultaEdit::left, [this] { TxtCPFConsBaseDadoExit(); });
    on(TxtCGCConsBaseDado, &ConsultaEdit::entered, [this] { TxtCGCConsBaseDadoEnter(); });
    on(TxtCGCConsBaseDado, &ConsultaEdit::left, [this] { TxtCGCConsBaseDadoExit(); });
}

TFrmConsBaseDados::~TFrmConsBaseDados() = default;

void TFrmConsBaseDados::buildMenu(QMenuBar *bar)
{
    auto action = [this](const char *name, const QString &text, const QKeySequence &keys) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcut(keys);
        // Also on the screen itself, so the shortcut works wherever the focus is.
        addAction(a);
        return a;
    };
    QAction *novo = action("ConsultarNovo", "&Consultar novo CPF/CNPJ", QKeySequence("Ctrl+N"));
    QAction *reiniciar = action("Reiniciar", "&Reiniciar Consulta", QKeySequence("Ctrl+R"));
    QAction *imprimir =
        action("Imprimir", QString::fromUtf8("&Imprimir Restrições"), QKeySequence("Ctrl+P"));
    Imprimir = imprimir;
    imprimir->setEnabled(false); // greyed until a result is shown
    QAction *logoff = action("Logoff", "Fazer  &Logoff", QKeySequence("Ctrl+L"));
    QAction *fechar = action("Fechar", "&Fechar Consulta", QKeySequence());
    const RegistryEntry &tele = registry(Registry::TeleBloqueio);
    QAction *teleBloq =
        action(tele.action, QString::fromUtf8(tele.caption), QKeySequence(Qt::Key_F3));

    QMenu *arquivo = bar->addMenu("&Arquivo");
    arquivo->setObjectName("MnArquivo");
    QMenu *consulta = arquivo->addMenu("&Consulta");
    consulta->setObjectName("MnConsulta");
    consulta->addAction(novo);
    consulta->addAction(reiniciar);
    arquivo->addSeparator();
    arquivo->addAction(imprimir);
    arquivo->addSeparator();
    arquivo->addAction(logoff);
    arquivo->addAction(fechar);
    QMenu *cadastros = bar->addMenu("&Cadastros");
    cadastros->setObjectName("MnCadastros");
    cadastros->addAction(teleBloq);

    on(novo, &QAction::triggered, [this] { ConsultarNovoExecute(); });
    on(reiniciar, &QAction::triggered, [this] { ReiniciarExecute(); });
    on(logoff, &QAction::triggered, [this] { LogoffExecute(); });
    on(fechar, &QAction::triggered, [this] { FecharExecute(); });
    on(teleBloq, &QAction::triggered, [this] { CadTeleBloqExecute(); });
    on(imprimir, &QAction::triggered, [this] { ImprimirExecute(); });
}

void TFrmConsBaseDados::FormShow()
{
    fitWorkArea();
}

void TFrmConsBaseDados::fitWorkArea()
{
    // A fixed window over the desktop's work area, its frame (the caption with the operator's
    // login) included. The frame is known once the window manager has framed the window, so
    // this runs again when it moves the window.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a screen there is no area to fit, and the window stays as it is.
    if (!s)
        return;
    // The work area leaves out task bars and docks. With an area of 1920 by 1040 and a frame of 31
    // above and 8 on the other sides, the client size is 1904 by 1001.
    const QRect area = s->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize client = area.marginsRemoved(frame).size();
    // The second test catches a window that has the right size but is not yet fixed. Comparing
    // first matters because move() brings moveEvent back here; once size and position fit, nothing
    // is changed and the calls end.
    if (size() != client || minimumSize() != maximumSize())
        setFixedSize(client);
    if (frameGeometry().topLeft() != area.topLeft())
        move(area.topLeft());
}

// Moves of a hidden window are ignored; FormShow does the fitting when it is shown.
void TFrmConsBaseDados::moveEvent(QMoveEvent *e)
{
    shell::Screen::moveEvent(e);
    if (isVisible())
        fitWorkArea();
}

void TFrmConsBaseDados::FormActivate()
{
    g_values.QtdConsultas = 0;
    TModuloDados &dm = *ModuloDados();
    // The tables are opened before the legal rules are applied to them again below.
    openConsultationTables(dm);
    // Back from a screen opened over this one (a record stored meanwhile, a letter made): the
    // shown result meets the legal rules again.
    if (m_results[0].grid->isVisible() && !g_values.NumDoc.isEmpty())
        applyLegalVisibility(dm, g_values.TipoDoc == "CGC" ? DocKind::CGC : DocKind::CPF,
                             g_values.NumDoc.toStdString(), today());
    // Read anew from the database for this operator and day, so consultations recorded elsewhere
    // under the same login count too. documentExit then adds to the number in memory.
    m_today = consultationsOn(dm, shell::identity().login.toStdString(), today());
    TxtContador->setText(QString::number(m_today));
}

void TFrmConsBaseDados::FormClose()
{
    // Once per closing, however often the window is asked to close.
    if (m_closed)
        return;
    // Set before the tables are closed: the field handlers test it and return, so a focus change
    // during closing can neither search nor show a message.
    m_closed = true;
    closeConsultationTables(*ModuloDados());
    GravarEstatisticaFechamento(g_values.QtdConsultas);
}

// Shows or hides all six pairs together. Hiding also forgets the recorded consultation, which
// turns printing off.
void TFrmConsBaseDados::setResultsVisible(bool on)
{
    // A focused grid about to hide would pass the focus on to the next field, and leaving that
    // field later would run its exit checks although the operator never went there.
    if (!on) {
        // The focus is parked on the screen itself, which has no exit check.
        QWidget *f = focusWidget();
        if (f && GbResultado->isAncestorOf(f))
            setFocus(Qt::OtherFocusReason);
    }
    for (const ResultPair &r : m_results) {
        r.label->setVisible(on);
        r.grid->setVisible(on);
    }
    if (!on)
        m_shown.statistic = 0;
    // Comes last because it reads both the labels' state and m_shown.
    updateImprimir();
}

// Printing needs a recorded consultation, marked by a nonzero statistic, and a result on screen.
// isHidden() looks at the label's own state, so a window that is minimised or not showing at the
// moment does not change the answer.
void TFrmConsBaseDados::updateImprimir()
{
    Imprimir->setEnabled(m_shown.statistic != 0 && !m_results[0].label->isHidden());
}

void TFrmConsBaseDados::ImprimirExecute()
{
    if (!Imprimir->isEnabled())
        return;
    TModuloDados &dm = *ModuloDados();
    if (reports::refuseWithoutDeskHeader(reports::deskHeader(dm.TbSIS)))
        return;
    for (std::size_t i = 0; i < resultGrids().size(); ++i) {
        Table &t = dm.*resultGrids()[i].entry().member;
        const ShownRows &shown = m_resultFilters[i];
        if (t.filter() != shown.filter.expression())
            t.setFilter(shown.filter);
        if (t.filtered() != shown.filtered)
            t.setFiltered(shown.filtered);
        t.open();
        t.setHiddenKeys(shown.hidden);
    }
    printConsultation(dm, m_shown);
}

// True restores the normal look; false gives the grey of a field that waits for identification.
void TFrmConsBaseDados::setDocumentBackground(bool normal)
{
    TxtCPFConsBaseDado->setStyleSheet(normal ? "" : greyBackground);
    TxtCGCConsBaseDado->setStyleSheet(normal ? "" : greyBackground);
}

// Rests on HoraIni from documentEntered and HoraFim from the recording, so it is called after both
// are set.
void TFrmConsBaseDados::showLastLength()
{
    TempoC->setText(formatTime(duracao(g_values.HoraIni, g_values.HoraFim)));
}

void TFrmConsBaseDados::ConsultarNovoExecute()
{
    ++g_values.QtdConsultas;
    TxtCodConsBaseDado->setEnabled(true);
    TxtSenhaConsBaseDado->setEnabled(true);
    TxtCodConsBaseDado->clearMasked();
    TxtSenhaConsBaseDado->clearMasked();
    TxtCPFConsBaseDado->clearMasked();
    TxtCPFConsBaseDado->setEnabled(true);
    TxtCGCConsBaseDado->clearMasked();
    TxtNomeY->clear();
    TxtCGCConsBaseDado->setEnabled(true);
    m_documentsOpen = true;
    setResultsVisible(false);
    // The cursor waits in the code; the client already identified may consult again without it.
    m_keepClient = m_verifiedClient != 0;
    TxtCodConsBaseDado->setFocus(Qt::OtherFocusReason);
}

void TFrmConsBaseDados::ReiniciarExecute()
{
    m_documentsOpen = false;
    TxtCodConsBaseDado->clearMasked();
    TxtSenhaConsBaseDado->clearMasked();
    TxtCodConsBaseDado->setEnabled(true);
    TxtSenhaConsBaseDado->setEnabled(true);
    TxtNomeX->clear();
    // Emptied before disabled: a focused field then leaves blank, which checks nothing.
    TxtCPFConsBaseDado->clearMasked();
    TxtCGCConsBaseDado->clearMasked();
    TxtCPFConsBaseDado->setEnabled(false);
    TxtCGCConsBaseDado->setEnabled(false);
    TxtNomeY->clear();
    setResultsVisible(false);
    g_values.ClienteAceito = 0;
    m_verifiedClient = 0;
    m_keepClient = false;
    g_values.HoraIni = DateTime();
    g_values.HoraFim = DateTime();
    TempoC->clear();
    // The next client's code is typed at once.
    TxtCodConsBaseDado->setFocus(Qt::OtherFocusReason);
}

void TFrmConsBaseDados::LogoffExecute()
{
    // The closing record takes its login from the shell's identity, so the screen closes before
    // the operator is logged off.
    close();
    shell::logoff();
}

void TFrmConsBaseDados::FecharExecute()
{
    close();
}

void TFrmConsBaseDados::CadTeleBloqExecute()
{
    // Modal over this screen; activation runs again when this screen is active once more.
    shell::openScreen("CadTeleBloq");
}

void TFrmConsBaseDados::TxtCodConsBaseDadoExit()
{
    if (m_closed)
        return;
    const QString typed = TxtCodConsBaseDado->fieldText();
    if (m_keepClient && typed.isEmpty())
        return;
    // The code must name a client exactly.
    const std::int64_t client = acceptedClient(*ModuloDados(), typed.toStdString());
    if (client != 0) {
        g_values.ClienteAceito = client;
        // Another client's code: the name shown is no longer the one identified, so a
        // consultation now would log this code under that name.
        if (m_verifiedClient != 0 && m_verifiedClient != g_values.ClienteAceito) {
            m_verifiedClient = 0;
            TxtNomeX->clear();
        }
        return;
    }
    g_values.ClienteAceito = 0;
    platform::msg(QString::fromUtf8("Código inválido ou não existe!!!"), Icon::Information);
    TxtCodConsBaseDado->clearMasked();
    TxtCodConsBaseDado->setFocus(Qt::OtherFocusReason);
}

void TFrmConsBaseDados::TxtSenhaConsBaseDadoExit()
{
    if (m_closed)
        return;
    const std::string typed = TxtSenhaConsBaseDado->fieldText().toStdString();
    if (m_keepClient && typed.empty())
        return;
    Table &parties = ModuloDados()->TbCadCliente;
    // The password is checked against the stored hash of the client whose code was accepted,
    // never against whichever client happens to have the same password.
    if (!clientPasswordMatches(*ModuloDados(), g_values.ClienteAceito, typed)) {
        m_verifiedClient = 0;
        TxtNomeX->clear();
        platform::msg(QString::fromUtf8("Senha e código informados não conferem!!!"),
                      Icon::Information);
        TxtSenhaConsBaseDado->clearMasked();
        TxtSenhaConsBaseDado->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_verifiedClient = g_values.ClienteAceito;
    m_verifiedClientUser = QString::fromStdString(parties.text("User"));
    m_verifiedClientName = QString::fromStdString(parties.text("Razao_Social"));
    TxtNomeX->setText(m_verifiedClientName);
    TxtCPFConsBaseDado->setEnabled(true);
    TxtCGCConsBaseDado->setEnabled(true);
    m_documentsOpen = true;
    setDocumentBackground(true);
    // Tab from the password was decided while the document fields were still closed, so it
    // went past them (to the read-only time): the number is what comes next.
    QWidget *next = QApplication::focusWidget();
    if (next != TxtCodConsBaseDado && next != TxtCGCConsBaseDado)
        TxtCPFConsBaseDado->setFocus(Qt::TabFocusReason);
}

void TFrmConsBaseDados::documentEntered(ConsultaEdit *other)
{
    g_values.HoraIni = currentTimeWholeSecond();
    TxtCodConsBaseDado->setEnabled(false);
    TxtSenhaConsBaseDado->setEnabled(false);
    other->clearMasked();
    TxtNomeY->clear();
}

void TFrmConsBaseDados::excludeOtherDocument(ConsultaEdit *changed, ConsultaEdit *other)
{
    // An empty field excludes nothing, so Tab out of it reaches the other document.
    if (!m_documentsOpen)
        return;
    const QString text = changed->fieldText();
    other->setEnabled(
        std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }));
}

void TFrmConsBaseDados::TxtCPFConsBaseDadoEnter()
{
    documentEntered(TxtCGCConsBaseDado);
}

void TFrmConsBaseDados::TxtCGCConsBaseDadoEnter()
{
    documentEntered(TxtCPFConsBaseDado);
}

void TFrmConsBaseDados::documentExit(ConsultaEdit *field, bool cpf)
{
    if (m_closed)
        return;
    const QString text = field->fieldText();
    // Nothing typed (the first position is blank): nothing to look up.
    if (text.toStdString() < std::string("0"))
        return;
    // Ctrl+N lets a document be typed before any client was identified on this screen: that
    // would be a consultation without any credential.
    if (m_verifiedClient == 0) {
        platform::msg(QString::fromUtf8("Informe o código e a senha do cliente antes de "
                                        "consultar!!!"),
                      Icon::Information);
        field->clearMasked();
        TxtCodConsBaseDado->setEnabled(true);
        TxtSenhaConsBaseDado->setEnabled(true);
        TxtCodConsBaseDado->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A slip of the keys must never be answered "Nada consta": a number that is not whole and
    // valid is refused before anything is searched or recorded.
    if (shell::refuseInvalidDocument(cpf ? documents::Kind::Cpf : documents::Kind::Cnpj, text)) {
        TxtNomeY->clear();
        field->clearMasked();
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    const DocKind kind = cpf ? DocKind::CPF : DocKind::CGC;
    const DocumentLookup found = lookUpDocument(*ModuloDados(), kind, text.toStdString(), today());
    if (!found.registered) {
        TxtNomeY->clear();
        platform::msg(QString::fromUtf8(nothingOnRecordText(cpf ? DocKind::CPF : DocKind::CGC)),
                      Icon::Information);
        field->clearMasked();
        return;
    }
    // The log is the desk's record of who saw the party's data: it is stored first, from the
    // client identified and the party found, and a consultation whose log cannot be stored is
    // not shown (its error goes to the operator from the screen's guard).
    const QString party = QString::fromStdString(found.name);
    RecordedConsultation recorded;
    const DateTime horaFim =
        GravarEstatisticaConsulta(m_verifiedClientUser, m_verifiedClientName, party,
                                  cpf ? "CPF" : "CGC", text, g_values.HoraIni, &recorded);
    TxtNomeY->setText(party);
    for (std::size_t i = 0; i < resultGrids().size(); ++i) {
        const Table &t = ModuloDados()->*resultGrids()[i].entry().member;
        m_resultFilters[i] = {t.condition(), t.filtered(), t.hiddenKeys()};
    }
    m_documentsOpen = false;
    setResultsVisible(true);
    field->setEnabled(false);
    m_results[0].grid->setFocus(Qt::OtherFocusReason);
    g_values.TipoDoc = cpf ? "CPF" : "CGC";
    g_values.NumDoc = text;
    g_values.HoraFim = horaFim;
    m_shown = {m_verifiedClientUser, m_verifiedClientName, party,        kind, text,
               recorded.id,          recorded.data,        recorded.hora};
    updateImprimir();
    TxtContador->setText(QString::number(++m_today));
    showLastLength();
}

// The flag selects the CPF rules and wording; the CGC/CNPJ twin below passes false.
void TFrmConsBaseDados::TxtCPFConsBaseDadoExit()
{
    documentExit(TxtCPFConsBaseDado, true);
}

void TFrmConsBaseDados::TxtCGCConsBaseDadoExit()
{
    documentExit(TxtCGCConsBaseDado, false);
}

} // namespace caldrin::consultation
