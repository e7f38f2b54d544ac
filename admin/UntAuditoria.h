// The "Auditoria" screen (operators of level "AVANÇADO"): the audit trail's entries by record,
// operator and period, and the check of its chain. A record screen opens it for the record it
// shows (shell::openAuditFor); the trail itself is written by the data layer.
#pragma once

#include "shell/Screen.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace caldrin::controls {
class MaskEdit;
}

namespace caldrin::admin {

class TFrmAuditoria : public shell::Screen
{
    Q_OBJECT
public:
    explicit TFrmAuditoria(QWidget *parent = nullptr);

    void BdcFiltrarAudClick();
    void BdcVerificarAudClick();

protected:
    void FormShow() override;

private:
    QComboBox *CbTabelaAud = nullptr;
    QLineEdit *TxtRegistroAud = nullptr;
    controls::MaskEdit *TxtOperadorAud = nullptr, *TxtDataIniAud = nullptr,
                       *TxtDataFimAud = nullptr;
    QTableWidget *DbAuditoria = nullptr;
    QLabel *LblTotalAud = nullptr;
};

} // namespace caldrin::admin
