#include "consultation/UntVerificarAutenticidade.h"

#include "data/Authenticity.h"
#include "data/UntModuloDados.h"
#include "data/controls/DataControls.h"
#include "platform/Platform.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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
    m_codigo = new controls::MaskEdit(this);
    m_codigo->setObjectName("TxtCodigoVerificar");
    m_codigo->setCharCase(controls::CharCase::Upper);
    m_codigo->setMaxLength(40);
    m_codigo->setMinimumWidth(260);
    auto *label = new QLabel(QString::fromUtf8("&Código de autenticidade"), this);
    label->setBuddy(m_codigo);
    auto *verificar = new QPushButton("&Verificar", this);
    verificar->setObjectName("BdcVerificar");
    row->addWidget(label);
    row->addWidget(m_codigo, 1);
    row->addWidget(verificar);
    top->addLayout(row);

    auto *box = new QGroupBox("Documento registrado", this);
    box->setObjectName("GbDocumento");
    auto *bl = new QVBoxLayout(box);
    m_resultado = new QLabel(box);
    m_resultado->setObjectName("LblResultado");
    m_resultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resultado->setMinimumHeight(150);
    m_resultado->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bl->addWidget(m_resultado);
    top->addWidget(box, 1);

    auto *fechar = new QPushButton("&Fechar", this);
    fechar->setObjectName("BdcFechar");
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(fechar);
    top->addLayout(bottom);

    setTabOrder(m_codigo, verificar);
    setTabOrder(verificar, fechar);
    resize(560, 300);

    // Enter in the code field verifies it, as the screen's one question.
    connect(m_codigo, &QLineEdit::returnPressed, this, [this] { BdcVerificarClick(); });
    connect(verificar, &QPushButton::clicked, this, [this] { BdcVerificarClick(); });
    connect(fechar, &QPushButton::clicked, this, [this] { close(); });
}

void TFrmVerificarAutenticidade::BdcVerificarClick()
{
    const Verification v = verifyCode(ModuloDados()->CALDRIN(), m_codigo->text().toStdString());
    if (!v.valid) {
        m_resultado->clear();
        platform::msg(QString::fromUtf8(codeMismatchText), platform::Icon::Information);
        m_codigo->setFocus(Qt::OtherFocusReason);
        m_codigo->selectAll();
        return;
    }
    QStringList lines{QString::fromUtf8("Código de autenticidade confere.")};
    for (const auto &[label, value] : describeReport(v))
        lines << QString::fromStdString(label) + ": " + QString::fromStdString(value);
    m_resultado->setText(lines.join('\n'));
}

} // namespace caldrin::consultation
