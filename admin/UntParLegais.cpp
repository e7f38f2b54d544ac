#include "admin/UntParLegais.h"

#include "data/LegalRules.h"
#include "data/UntModuloDados.h"
#include "platform/Platform.h"
#include "shell/Identity.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace caldrin::admin {

namespace {

const char *const msgPrazoInvalido =
    "Prazo de comunicação inválido!\rDigite o número de dias, de 0 a 999.";
const char *const msgSalvo = "Parâmetros legais salvos com sucesso!";

} // namespace

TFrmParLegais::TFrmParLegais(QWidget *parent) : shell::Screen(parent)
{
    setObjectName("FrmParLegais");
    setWindowTitle(QString::fromUtf8("CALDRIN - Parâmetros Legais"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setEscCloses(true);
    setCentered(true);

    auto *top = new QVBoxLayout(this);
    auto *info = new QLabel(
        QString::fromUtf8("Um registro com débito de cinco anos ou mais não aparece nas "
                          "consultas (CDC art. 43 §1º).\rCom prazo de comunicação acima de 0, um "
                          "registro gravado só aparece depois do comunicado e do prazo.")
            .replace('\r', '\n'),
        this);
    info->setObjectName("LblInfo");
    info->setWordWrap(true);
    info->setStyleSheet("color: blue;");
    top->addWidget(info);

    m_ocultar = new QCheckBox(QString::fromUtf8("Ocultar registros com mais de 5 anos"), this);
    m_ocultar->setObjectName("ChkOcultar5Anos");
    top->addWidget(m_ocultar);

    auto *form = new QFormLayout;
    m_prazo = new QLineEdit(this);
    m_prazo->setObjectName("TxtPrazoComunicacao");
    m_prazo->setMaxLength(4);
    m_prazo->setMaximumWidth(80);
    auto *label = new QLabel(QString::fromUtf8("Prazo de &comunicação (dias)"), this);
    label->setBuddy(m_prazo);
    form->addRow(label, m_prazo);
    top->addLayout(form);

    auto *buttons = new QHBoxLayout;
    m_salvar = new QPushButton("&Salvar", this);
    m_salvar->setObjectName("BdcSalvar");
    m_cancelar = new QPushButton("&Cancelar", this);
    m_cancelar->setObjectName("BdcCancelar");
    buttons->addStretch();
    buttons->addWidget(m_salvar);
    buttons->addWidget(m_cancelar);
    top->addLayout(buttons);

    setTabOrder(m_ocultar, m_prazo);
    setTabOrder(m_prazo, m_salvar);
    setTabOrder(m_salvar, m_cancelar);
    setEnterMovesFocus({m_ocultar, m_prazo});
    connect(m_salvar, &QPushButton::clicked, this, [this] { BdcSalvarClick(); });
    connect(m_cancelar, &QPushButton::clicked, this, [this] { BdcCancelarClick(); });
}

void TFrmParLegais::FormShow()
{
    const legal::Settings s = legal::readSettings(ModuloDados()->CALDRIN());
    m_ocultar->setChecked(s.hideAfterFiveYears);
    m_prazo->setText(QString::number(s.noticeDays));
    m_ocultar->setFocus();
}

void TFrmParLegais::BdcSalvarClick()
{
    const QString text = m_prazo->text().trimmed();
    bool digits = !text.isEmpty();
    for (QChar c : text)
        digits = digits && c >= '0' && c <= '9';
    const int days = digits ? text.toInt() : -1;
    if (days < 0 || days > legal::maxNoticeDays) {
        platform::msg(QString::fromUtf8(msgPrazoInvalido), platform::Icon::Information);
        m_prazo->setFocus();
        m_prazo->selectAll();
        return;
    }
    const QDateTime now = platform::now();
    const DateTime when{now.date().year(), now.date().month(),  now.date().day(),
                        now.time().hour(), now.time().minute(), now.time().second()};
    legal::saveSettings(ModuloDados()->CALDRIN(), {m_ocultar->isChecked(), days},
                        shell::identity().login.toStdString(), when);
    platform::msg(QString::fromUtf8(msgSalvo), platform::Icon::Information);
    close();
}

void TFrmParLegais::BdcCancelarClick()
{
    close();
}

} // namespace caldrin::admin
