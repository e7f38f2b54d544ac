#include "messages/UntEnviarMSG.h"

#include "controls/CharCase.h"
#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "controls/Lists.h"
#include "data/UntModuloDados.h"
#include "messages/MessageParts.h"
#include "platform/Platform.h"
#include "shell/Identity.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace caldrin::messages {

using controls::CharCase;
using controls::DataSource;
using platform::Icon;

namespace {

const QString kNoRecipient = QStringLiteral("Escolha o destinário desta mensagem!!!");
const QString kNoSubject = QStringLiteral("Você não pode enviar a mensagem sem assunto!!!");
const QString kNoText = QStringLiteral("Digite alguma mensagem antes de enviar!!!");
const QString kSameUser =
    QStringLiteral("Escolha outro destinário desta mensagem!!!\rVocê não pode enviar uma "
                   "menssagem para o mesmo usuário de origem!!!");
const QString kSent = QStringLiteral("Sua mensagem foi enviada com sucesso!!!");
const QString kOtherSender = QStringLiteral(
    "Esta mensagem foi escrita por outro usuário e não pode ser enviada por você!!!");

// Puts the label in column 0 and the control in column 1 of the row, and returns the label so that
// a caller can adjust it, as the MSG row does with its alignment.
QLabel *addField(QGridLayout *grid, int row, const QString &label, QWidget *control)
{
    auto *l = new QLabel(label, grid->parentWidget());
    l->setBuddy(control);
    grid->addWidget(l, row, 0);
    grid->addWidget(control, row, 1);
    return l;
}

} // namespace

TFrmEnviarMSG::TFrmEnviarMSG(Mode mode, QWidget *parent) : Screen(parent), m_mode(mode)
{
    setObjectName("FrmEnviarMSG");
    setWindowFlag(Qt::Tool);
    setWindowTitle("CALDRIN - Enviar Mensagem");
    setCentered(true);
    setEscCloses(true);

    TModuloDados *dm = ModuloDados();
    if (mode == Mode::Answer) {
        m_ownMsg = std::make_unique<Table>(dm->CALDRIN(), "TbRespMSG", "Tb_MSG");
        m_msg = m_ownMsg.get();
    } else {
        m_msg = &dm->TbMSG;
    }
    DsMSG = new DataSource(m_msg, this);
    DsMSG->setObjectName("DsMSG");
    DsUsu = new DataSource(&dm->TbUsu, this);
    DsUsu->setObjectName("DsUsu");

    auto *grid = new QGridLayout(this);
    LblTitulo1 = addHeading(grid, 0, 2, "Enviar Mensagem", LblTitulo2);
    LblTitulo1->setObjectName("LblTitulo1");
    LblTitulo2->setObjectName("LblTitulo2");

    auto bindEdit = [&](controls::DBEdit *&edit, const char *name, const char *column) {
        edit = new controls::DBEdit(this);
        edit->setObjectName(name);
        edit->setDataSource(DsMSG);
        edit->setDataField(column);
        edit->setCharCase(CharCase::Upper);
    };
    bindEdit(TxtDataEnvioMSG, "TxtDataEnvioMSG", "DATA");
    bindEdit(TxtDeEnvioMSG, "TxtDeEnvioMSG", "DE");
    for (controls::DBEdit *fixed : {TxtDataEnvioMSG, TxtDeEnvioMSG}) {
        tintFixed(fixed);
        fixed->setReadOnlyData(true); // the sender is the operator, never a typed name
    }
    addField(grid, 1, "DATA:", TxtDataEnvioMSG);
    addField(grid, 2, "DE:", TxtDeEnvioMSG);

    TxtLocParaEnvioMSG = new controls::DBLookupComboBox(this);
    TxtLocParaEnvioMSG->setObjectName("TxtLocParaEnvioMSG");
    TxtLocParaEnvioMSG->setListSource(DsUsu);
    TxtLocParaEnvioMSG->setListField("Login");
    TxtLocParaEnvioMSG->setKeyField("Login");
    TxtLocParaEnvioMSG->setDataSource(DsMSG);
    TxtLocParaEnvioMSG->setDataField("PARA");
    // A few rows, scrolled, rather than a list as tall as the desktop.
    TxtLocParaEnvioMSG->setStyleSheet("QComboBox { combobox-popup: 0; }");
    QLabel *paraLabel = addField(grid, 3, "PARA:", TxtLocParaEnvioMSG);

    bindEdit(TxtParaEnvioMSG, "TxtParaEnvioMSG", "PARA");
    grid->addWidget(TxtParaEnvioMSG, 3, 1); // in the list's place
    TxtParaEnvioMSG->hide();
    if (mode == Mode::Answer)
        paraLabel->setBuddy(TxtParaEnvioMSG);

    bindEdit(TxtAssuntoEnvioMSG, "TxtAssuntoEnvioMSG", "ASSUNTO");
    addField(grid, 4, "ASSUNTO:", TxtAssuntoEnvioMSG);

    TxtMSGEnvioMSG = new controls::DBMemo(this);
    TxtMSGEnvioMSG->setObjectName("TxtMSGEnvioMSG");
    TxtMSGEnvioMSG->setDataSource(DsMSG);
    TxtMSGEnvioMSG->setDataField("MSG");
    TxtMSGEnvioMSG->setCharCase(CharCase::Upper);
    TxtMSGEnvioMSG->setTabChangesFocus(true);
    TxtMSGEnvioMSG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtMSGEnvioMSG->setMinimumSize(420, 160);
    // The label stands at the top of the text, not halfway down it.
    addField(grid, 5, "MSG:", TxtMSGEnvioMSG)->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    BdcEnviar = new QPushButton("&Enviar", this);
    BdcEnviar->setObjectName("BdcEnviar");
    BdcEnviar->setAutoDefault(false);
    grid->addWidget(BdcEnviar, 6, 1, Qt::AlignRight);

    setTabOrder(TxtDataEnvioMSG, TxtDeEnvioMSG);
    setTabOrder(TxtDeEnvioMSG, TxtLocParaEnvioMSG);
    setTabOrder(TxtLocParaEnvioMSG, TxtAssuntoEnvioMSG);
    setTabOrder(TxtAssuntoEnvioMSG, TxtMSGEnvioMSG);
    setTabOrder(TxtMSGEnvioMSG, BdcEnviar);
    setTabOrder(BdcEnviar, TxtParaEnvioMSG);

    // TxtDataEnvioMSGEnter, TxtDeEnvioMSGEnter.
    new FocusRedirect(TxtMSGEnvioMSG, {TxtDataEnvioMSG, TxtDeEnvioMSG}, this);
    // TxtLocParaEnvioMSGKeyPress, TxtAssuntoEnvioMSGKeyPress (also the answer's recipient).
    setEnterMovesFocus({TxtLocParaEnvioMSG, TxtAssuntoEnvioMSG, TxtParaEnvioMSG});

    on(BdcEnviar, &QPushButton::clicked, &TFrmEnviarMSG::BdcEnviarClick);
}

// Members are destroyed right after this body, but child objects only later, in the QObject base
// destructor. Without these explicit deletes, DsMSG would outlive m_ownMsg and still point at it.
TFrmEnviarMSG::~TFrmEnviarMSG()
{
    // The data sources go before an own table object they observe.
    delete DsMSG;
    delete DsUsu;
}

// The table has to be open before append(), and the values must follow it, since they go into the
// new record. Nothing is stored yet.
void TFrmEnviarMSG::prepareNew()
{
    ModuloDados()->TbUsu.open();
    m_msg->open();
    m_msg->append();
    m_msg->setValue("DATA", today());
    m_msg->setText("DE", shell::identity().login.toStdString());
}

void TFrmEnviarMSG::prepareAnswer(const QString &subject, const QString &sender)
{
    setWindowTitle("CALDRIN - Responder Menssagem");
    LblTitulo1->setText("Responder Menssagem");
    LblTitulo2->setText("Responder Menssagem");
    ModuloDados()->TbUsu.open();
    m_msg->open();
    m_msg->append();
    m_msg->setValue("DATA", today());
    TxtLocParaEnvioMSG->setEnabled(false);
    TxtLocParaEnvioMSG->hide();
    TxtParaEnvioMSG->show();
    m_msg->setText("ASSUNTO", (QStringLiteral("Resp.: ") + subject).toStdString());
    m_msg->setText("DE", shell::identity().login.toStdString());
    m_msg->setText("PARA", sender.toStdString());
    // Alt+E, as the compose screen's "&Enviar": typed as text, the key would land in the answer.
    BdcEnviar->setText("Confirmar R&esposta");
}

void TFrmEnviarMSG::showBeside(QWidget *owner)
{
    // A window is blocked by an application-modal one unless it is that window's transient
    // child: so the mailbox stays modal for the main window while the answer is usable.
    if (owner) {
        // Called for its side effect: it forces the native window into existence. Before that
        // windowHandle() is null and no transient parent could be set ahead of showing.
        winId();
        if (QWindow *w = windowHandle())
            w->setTransientParent(owner->window()->windowHandle());
    }
    showModeless();
    // The keyboard goes to the answer, not back to the mailbox the closed reading screen
    // leaves active.
    raise();
    activateWindow();
}

// The cursor starts in the text in both modes, even for a new message whose recipient is still to
// be chosen.
void TFrmEnviarMSG::FormShow()
{
    TxtMSGEnvioMSG->setFocus(Qt::OtherFocusReason);
}

// TbUsu is shared, so closing it here also closes it for another composing screen still open; that
// is why BdcEnviarClick() opens it again.
void TFrmEnviarMSG::FormClose()
{
    // Drops a message that was not sent.
    ModuloDados()->TbUsu.close();
    m_msg->close();
}

QString TFrmEnviarMSG::recipient() const
{
    return m_mode == Mode::Answer ? TxtParaEnvioMSG->fieldText() : TxtLocParaEnvioMSG->chosenText();
}

// Compares whole logins exactly, including case: "ana" does not match "ANA". An empty list matches
// nothing, so sending is then refused.
bool TFrmEnviarMSG::isOperator(const QString &login) const
{
    for (int i = 0; i < TxtLocParaEnvioMSG->count(); ++i)
        if (TxtLocParaEnvioMSG->itemText(i) == login)
            return true;
    return false;
}

// Takes the user back to the list after a refused recipient. In an answer the list is disabled and
// the recipient edit keeps its value, so nothing is opened.
void TFrmEnviarMSG::dropDownRecipients()
{
    if (!TxtLocParaEnvioMSG->isEnabled())
        return; // answering: the message only
    TxtLocParaEnvioMSG->setFocus(Qt::OtherFocusReason);
    TxtLocParaEnvioMSG->showPopup();
}

// The checks run in a fixed order and the first failure ends the click, leaving the record pending
// for correction. If ANA picks herself and leaves the subject empty, she is told about the subject
// first; the same-user message comes only once subject and text are filled.
void TFrmEnviarMSG::BdcEnviarClick()
{
    // Another screen closing may have closed TbUsu; the recipient must be among its logins.
    ModuloDados()->TbUsu.open();
    // An answer left open across a log-off must not go out under its writer's name.
    if (TxtDeEnvioMSG->fieldText() != shell::identity().login) {
        platform::msg(kOtherSender, Icon::Information);
        return;
    }
    // Checking against the logins matters most for an answer, whose recipient was copied from the
    // old message and may no longer exist as an operator.
    const QString to = recipient();
    if (to.isEmpty() || !isOperator(to)) {
        platform::msg(kNoRecipient, Icon::Information);
        dropDownRecipients();
        return;
    }
    if (TxtAssuntoEnvioMSG->fieldText().isEmpty()) {
        platform::msg(kNoSubject, Icon::Information);
        TxtAssuntoEnvioMSG->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (TxtMSGEnvioMSG->fieldText().isEmpty()) {
        platform::msg(kNoText, Icon::Information);
        TxtMSGEnvioMSG->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (to == TxtDeEnvioMSG->fieldText()) {
        platform::msg(kSameUser, Icon::Information);
        dropDownRecipients();
        return;
    }
    // If post() throws, the success message and both closes are skipped, so the screen stays open
    // with what was typed.
    m_msg->post();
    platform::msg(kSent, Icon::Information);
    m_msg->close();
    close();
}

// The unique_ptr deletes the screen if prepareNew() throws; after release() the caller receives a
// bare pointer.
TFrmEnviarMSG *newMessageScreen()
{
    auto screen = std::make_unique<TFrmEnviarMSG>(TFrmEnviarMSG::Mode::New);
    screen->prepareNew();
    return screen.release();
}

} // namespace caldrin::messages
