// The legal settings screen "Parâmetros Legais": whether records five years past their debt
// date are hidden from consultations, and the notice period a stored record waits after its
// letter. Each saved change is logged with the operator and the time.
#pragma once

#include "shell/Screen.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace caldrin::admin {

class TFrmParLegais : public shell::Screen
{
    Q_OBJECT
public:
    explicit TFrmParLegais(QWidget *parent = nullptr);

    void BdcSalvarClick();
    void BdcCancelarClick();

protected:
    void FormShow() override;

private:
    QCheckBox *ChkOcultar5Anos = nullptr;
    QLineEdit *TxtPrazoComunicacao = nullptr;
    QPushButton *BdcSalvar = nullptr, *BdcCancelar = nullptr;
};

} // namespace caldrin::admin
