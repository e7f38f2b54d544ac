/*
 * Edits two legal settings: whether old records are hidden, and the notice period in days. Each
 * showing reads both again through the data module, so values left over from a cancelled edit are
 * overwritten. Saving checks the days, stores both settings with the operator's login and the
 * current time, and closes the screen; cancelling closes it without writing.
 */
#include "admin/UntParLegais.h"

#include "data/UntModuloDados.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "rules/LegalRules.h"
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
    // With CustomizeWindowHint only the hints listed are asked for, so the title bar gets no close
    // button; Esc still closes the screen.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setEscCloses(true);
    setCentered(true);

    auto *top = new QVBoxLayout(this);
    // The text marks its line break with \r, as the message texts do, but a label breaks lines at
    // \n, hence the replacement.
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

    ChkOcultar5Anos =
        new QCheckBox(QString::fromUtf8("Ocultar registros com mais de 5 anos"), this);
    ChkOcultar5Anos->setObjectName("ChkOcultar5Anos");
    top->addWidget(ChkOcultar5Anos);

    auto *form = new QFormLayout;
    TxtPrazoComunicacao = new QLineEdit(this);
    TxtPrazoComunicacao->setObjectName("TxtPrazoComunicacao");
    // One character more than the message's limit of 999 needs, so 1000 can be typed and answered
    // with a message instead of being cut to 100.
    TxtPrazoComunicacao->setMaxLength(4);
    TxtPrazoComunicacao->setMaximumWidth(80);
    auto *label = new QLabel(QString::fromUtf8("Prazo de &comunicação (dias)"), this);
    label->setBuddy(TxtPrazoComunicacao);
    form->addRow(label, TxtPrazoComunicacao);
    top->addLayout(form);

    auto *buttons = new QHBoxLayout;
    BdcSalvar = new QPushButton("&Salvar", this);
    BdcSalvar->setObjectName("BdcSalvar");
    BdcCancelar = new QPushButton("&Cancelar", this);
    BdcCancelar->setObjectName("BdcCancelar");
    buttons->addStretch();
    buttons->addWidget(BdcSalvar);
    buttons->addWidget(BdcCancelar);
    top->addLayout(buttons);

    setTabOrder(ChkOcultar5Anos, TxtPrazoComunicacao);
    setTabOrder(TxtPrazoComunicacao, BdcSalvar);
    setTabOrder(BdcSalvar, BdcCancelar);
    setEnterMovesFocus({ChkOcultar5Anos, TxtPrazoComunicacao});
    on(BdcSalvar, &QPushButton::clicked, [this] { BdcSalvarClick(); });
    on(BdcCancelar, &QPushButton::clicked, [this] { BdcCancelarClick(); });
}

void TFrmParLegais::FormShow()
{
    const legal::Settings s = legal::readSettings(ModuloDados()->CALDRIN());
    ChkOcultar5Anos->setChecked(s.hideAfterFiveYears);
    TxtPrazoComunicacao->setText(QString::number(s.noticeDays));
    ChkOcultar5Anos->setFocus();
}

void TFrmParLegais::BdcSalvarClick()
{
    const QString text = TxtPrazoComunicacao->text().trimmed();
    // Starts false for empty text, so an empty edit is refused and not read as 0. The digit test
    // also refuses signs, which toInt alone would accept, as in "+5".
    bool digits = !text.isEmpty();
    for (QChar c : text)
        digits = digits && c >= '0' && c <= '9';
    // -1 stands for text that is not a plain number, so one range test covers both cases: "30"
    // gives 30, while "3a" gives -1 and is refused. With at most four digits toInt cannot
    // overflow.
    const int days = digits ? text.toInt() : -1;
    if (days < 0 || days > legal::maxNoticeDays) {
        platform::msg(QString::fromUtf8(msgPrazoInvalido), platform::Icon::Information);
        TxtPrazoComunicacao->setFocus();
        TxtPrazoComunicacao->selectAll();
        return;
    }
    const DateTime when = platform::toDateTime(platform::now());
    // The braces fill the settings by position, the switch first and then the days.
    legal::saveSettings(ModuloDados()->CALDRIN(), {ChkOcultar5Anos->isChecked(), days},
                        shell::identity().login.toStdString(), when);
    platform::msg(QString::fromUtf8(msgSalvo), platform::Icon::Information);
    close();
}

void TFrmParLegais::BdcCancelarClick()
{
    close();
}

} // namespace caldrin::admin
