/*
 * Checks a typed authenticity code and lists what the matching document was logged with. Enter in
 * the code field and the button both lead to BdcVerificarClick(), which asks verifyCode() and then
 * either fills the result label from describeReport() or clears it and shows a message. No
 * verification is kept between calls; the label's text is all that remains of the last one.
 */
#include "consultation/UntVerificarAutenticidade.h"

#include "controls/CharCase.h"
#include "controls/Edits.h"
#include "data/UntModuloDados.h"
#include "platform/Platform.h"
#include "rules/Authenticity.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace caldrin::consultation {

TFrmVerificarAutenticidade::TFrmVerificarAutenticidade(QWidget *parent) : shell::Screen(parent)
{
    setObjectName("FrmVerificarAutenticidade");
    setWindowTitle("CALDRIN - Verificar Autenticidade");
    setEscCloses(true);
    setCentered(true);

    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    TxtCodigoVerificar = new controls::MaskEdit(this);
    TxtCodigoVerificar->setObjectName("TxtCodigoVerificar");
    TxtCodigoVerificar->setCharCase(controls::CharCase::Upper);
    TxtCodigoVerificar->setMaxLength(40);
    TxtCodigoVerificar->setMinimumWidth(260);
    auto *label = new QLabel(QString::fromUtf8("&Código de autenticidade"), this);
    label->setBuddy(TxtCodigoVerificar);
    auto *verificar = new QPushButton("&Verificar", this);
    verificar->setObjectName("BdcVerificar");
    row->addWidget(label);
    row->addWidget(TxtCodigoVerificar, 1);
    row->addWidget(verificar);
    top->addLayout(row);

    auto *box = new QGroupBox("Documento registrado", this);
    box->setObjectName("GbDocumento");
    auto *bl = new QVBoxLayout(box);
    // A consultation report states every record it listed: the answer scrolls.
    auto *scroll = new QScrollArea(box);
    scroll->setObjectName("ScrResultado");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    LblResultado = new QLabel(scroll);
    LblResultado->setObjectName("LblResultado");
    LblResultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblResultado->setMinimumHeight(150);
    LblResultado->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblResultado->setWordWrap(true);
    // The label becomes the scroll area's widget and is resized with it. Word wrap fits long lines
    // to the width, so a long answer grows downwards and scrolls.
    scroll->setWidget(LblResultado);
    bl->addWidget(scroll);
    top->addWidget(box, 1);

    auto *fechar = new QPushButton("&Fechar", this);
    fechar->setObjectName("BdcFechar");
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(fechar);
    top->addLayout(bottom);

    setTabOrder(TxtCodigoVerificar, verificar);
    setTabOrder(verificar, fechar);
    resize(640, 440);

    // Enter in the code field verifies it, as the screen's one question.
    on(TxtCodigoVerificar, &QLineEdit::returnPressed, [this] { BdcVerificarClick(); });
    on(verificar, &QPushButton::clicked, [this] { BdcVerificarClick(); });
    on(fechar, &QPushButton::clicked, [this] { close(); });
}

// Can be repeated freely, since each call replaces or clears the earlier answer.
void TFrmVerificarAutenticidade::BdcVerificarClick()
{
    // The text goes on as typed: nothing here strips spaces or dashes or stops an empty field, so
    // verifyCode() decides on those too.
    const Verification v =
        verifyCode(ModuloDados()->CALDRIN(), TxtCodigoVerificar->text().toStdString());
    if (!v.valid) {
        // Cleared before the message appears, so the details of an earlier document are not seen
        // beside a code that failed.
        LblResultado->clear();
        platform::msg(QString::fromUtf8(codeMismatchText), platform::Icon::Information);
        TxtCodigoVerificar->setFocus(Qt::OtherFocusReason);
        // With the whole code selected, the next key typed replaces it.
        TxtCodigoVerificar->selectAll();
        return;
    }
    // The confirmation comes first, then one "label: value" line for each pair in the order
    // describeReport() gives them; four pairs make five lines.
    QStringList lines{QString::fromUtf8("Código de autenticidade confere.")};
    for (const auto &[label, value] : describeReport(v))
        lines << QString::fromStdString(label) + ": " + QString::fromStdString(value);
    LblResultado->setText(lines.join('\n'));
}

} // namespace caldrin::consultation
