/*
 * Shows one stored message read-only and, when told to, starts a reply to it. The fields are bound
 * through one data source to the data module's TbMSG, so the caller must have that table open on
 * the wanted record. By default the button only closes; setAnswering, called before the screen is
 * shown, swaps in the reply button and names the list table that supplies subject and sender.
 * Replying closes this screen and leaves a separate composing screen beside the mailbox.
 */
#include "messages/UntLerMSG.h"

#include "controls/CharCase.h"
#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "data/UntModuloDados.h"
#include "messages/MessageParts.h"
#include "messages/UntEnviarMSG.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace caldrin::messages {

using controls::CharCase;

TFrmLerMSG::TFrmLerMSG(QWidget *parent) : Screen(parent)
{
    setObjectName("FrmLerMSG");
    setWindowFlag(Qt::Tool);
    setWindowTitle("CALDRIN - Ler Mensagem");
    setCentered(true);
    setEscCloses(true);

    DsMSG = new controls::DataSource(&ModuloDados()->TbMSG, this);
    DsMSG->setObjectName("DsMSG");

    auto *grid = new QGridLayout(this);
    LblTitulo1 = addHeading(grid, 0, 2, "Ler Mensagem", LblTitulo2);
    LblTitulo1->setObjectName("LblTitulo1");
    LblTitulo2->setObjectName("LblTitulo2");

    auto addField = [&](int row, const QString &label, QWidget *control) {
        auto *l = new QLabel(label, this);
        l->setBuddy(control);
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row, 1);
        return l;
    };
    // Every field is read-only: a reader never changes a stored message, and the answer is a
    // new message of its own.
    auto bindEdit = [&](controls::DBEdit *&edit, const char *name, const char *column) {
        edit = new controls::DBEdit(this);
        edit->setObjectName(name);
        edit->setDataSource(DsMSG);
        edit->setDataField(column);
        edit->setCharCase(CharCase::Upper);
        edit->setReadOnlyData(true);
    };
    bindEdit(TxtDataRespMSG, "TxtDataRespMSG", "DATA");
    bindEdit(TxtDeRespMSG, "TxtDeRespMSG", "DE");
    bindEdit(TxtParaRespMSG, "TxtParaRespMSG", "PARA");
    bindEdit(TxtAssuntoRespMSG, "TxtAssuntoRespMSG", "ASSUNTO");
    tintFixed(TxtDataRespMSG);
    tintFixed(TxtDeRespMSG);
    addField(1, "DATA:", TxtDataRespMSG);
    addField(2, "DE:", TxtDeRespMSG);
    addField(3, "PARA:", TxtParaRespMSG);
    addField(4, "ASSUNTO:", TxtAssuntoRespMSG);

    TxtMSGRespMSG = new controls::DBMemo(this);
    TxtMSGRespMSG->setObjectName("TxtMSGRespMSG");
    TxtMSGRespMSG->setDataSource(DsMSG);
    TxtMSGRespMSG->setDataField("MSG");
    TxtMSGRespMSG->setCharCase(CharCase::Upper);
    TxtMSGRespMSG->setReadOnlyData(true);
    // The text can take focus by Tab and by click although it is read-only, so a long message can
    // be scrolled from the keyboard.
    TxtMSGRespMSG->setFocusPolicy(Qt::StrongFocus);
    TxtMSGRespMSG->setTabChangesFocus(true);
    TxtMSGRespMSG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtMSGRespMSG->setMinimumSize(420, 160);
    // The label stands at the top of the text, not halfway down it.
    addField(5, "MSG:", TxtMSGRespMSG)->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // "&Fechar" and "&Responder" share one place; only one is ever shown.
    auto *buttons = new QHBoxLayout;
    BdcFechar = new QPushButton("&Fechar", this);
    BdcFechar->setObjectName("BdcFechar");
    BdcResponder = new QPushButton("&Responder", this);
    BdcResponder->setObjectName("BdcResponder");
    // A hidden widget takes no room in the layout, so the visible button stands at the right edge
    // without a gap.
    BdcResponder->hide();
    for (QPushButton *b : {BdcFechar, BdcResponder}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 6, 1, Qt::AlignRight);

    setTabOrder(TxtDataRespMSG, TxtDeRespMSG);
    setTabOrder(TxtDeRespMSG, TxtParaRespMSG);
    setTabOrder(TxtParaRespMSG, TxtAssuntoRespMSG);
    setTabOrder(TxtAssuntoRespMSG, TxtMSGRespMSG);
    setTabOrder(TxtMSGRespMSG, BdcFechar);
    setTabOrder(BdcFechar, BdcResponder);

    // Owned by the screen through its parent argument, so the filter lives as long as the fields
    // it watches.
    new FocusRedirect(TxtMSGRespMSG,
                      {TxtDataRespMSG, TxtDeRespMSG, TxtParaRespMSG, TxtAssuntoRespMSG}, this);

    on(BdcFechar, &QPushButton::clicked, &TFrmLerMSG::BdcFecharClick);
    on(BdcResponder, &QPushButton::clicked, &TFrmLerMSG::BdcResponderClick);
}

void TFrmLerMSG::setAnswering(Table *answered, QWidget *mailbox)
{
    // Held as a plain pointer: the table must stay alive, and on the same record, until the reply
    // button has been handled. The mailbox pointer, by contrast, turns null if that widget is
    // destroyed.
    m_answered = answered;
    m_mailbox = mailbox;
    BdcFechar->hide();
    BdcResponder->show();
}

void TFrmLerMSG::FormShow()
{
    TxtMSGRespMSG->setFocus(Qt::OtherFocusReason);
}

void TFrmLerMSG::BdcFecharClick()
{
    close();
}

void TFrmLerMSG::BdcResponderClick()
{
    if (!m_answered)
        return;
    // Both values are copied out of the list's current record, not the bound fields. A subject of
    // "PEDIDO" becomes "Resp.: PEDIDO" in the answer, and the DE of this message becomes its PARA.
    const QString subject = QString::fromStdString(m_answered->text("ASSUNTO"));
    const QString sender = QString::fromStdString(m_answered->text("DE"));
    // The answer's record lives on a table object of its own: the mailbox may open other
    // messages on TbMSG meanwhile without storing it unfinished.
    auto answer = std::make_unique<TFrmEnviarMSG>(TFrmEnviarMSG::Mode::Answer);
    // Done while the smart pointer still owns the new screen: if opening or appending throws, the
    // answer is deleted and this screen stays open.
    answer->prepareAnswer(subject, sender);
    close();
    // Shown after the close, so that the answer is raised and activated last. With a null mailbox
    // it is shown without a transient parent.
    answer.release()->showBeside(m_mailbox);
}

} // namespace caldrin::messages
