// The screen "Extrato do Consultado": the operator types a CPF or CNPJ and a period (the last
// five years unless changed); the screen shows the party's name, every record of the six
// registries for that document (discontinued ones marked) and the consultations of it in the
// period, and makes the printed statement with its authenticity code. Nothing is written to the
// consultation statistics.
#pragma once

#include "consultation/Extrato.h"
#include "shell/Screen.h"

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace caldrin::controls {
class MaskEdit;
}

namespace caldrin::consultation {

class TFrmExtratoConsultado : public shell::Screen
{
    Q_OBJECT
public:
    explicit TFrmExtratoConsultado(QWidget *parent = nullptr);

    void BdcConsultarExtratoClick();
    void BdcImprimirExtratoClick();

private:
    void showStatement();
    void clearResult();

    controls::MaskEdit *TxtCPFExtrato = nullptr, *TxtCGCExtrato = nullptr,
                       *TxtDataIniExtrato = nullptr, *TxtDataFimExtrato = nullptr;
    QLineEdit *TxtNomeExtrato = nullptr;
    QPushButton *BdcImprimirExtrato = nullptr;
    std::vector<QTableWidget *> m_tables; // the six registries, then the consultations
    std::vector<QLabel *> m_titles;
    Statement m_statement;
};

} // namespace caldrin::consultation
