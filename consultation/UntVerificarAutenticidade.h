// The screen "Verificar Autenticidade": the operator types the code printed on one of the
// desk's documents (spaces, dashes and letter case do not matter) and sees what the document
// was logged with, or "Código de autenticidade não confere.".
#pragma once

#include "shell/Screen.h"

class QLabel;
class QPushButton;

namespace caldrin::controls {
class MaskEdit;
}

namespace caldrin::consultation {

class TFrmVerificarAutenticidade : public shell::Screen
{
    Q_OBJECT
public:
    explicit TFrmVerificarAutenticidade(QWidget *parent = nullptr);

    void BdcVerificarClick();

private:
    controls::MaskEdit *TxtCodigoVerificar = nullptr;
    QLabel *LblResultado = nullptr;
};

} // namespace caldrin::consultation
