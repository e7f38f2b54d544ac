// The "Comunicados pendentes" screen: the stored records still in force whose notice letter was
// not made yet, and the one command that makes them all in one run.
#pragma once

#include "restrictions/Comunicados.h"
#include "shell/Screen.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace caldrin::restrictions {

class TFrmComunicadosPendentes : public shell::Screen
{
    Q_OBJECT
public:
    explicit TFrmComunicadosPendentes(QWidget *parent = nullptr);

    void BdcGerarClick();

protected:
    void FormShow() override;

private:
    void reload();

    QTableWidget *DbComunicados = nullptr;
    QLabel *LblTotal = nullptr;
    QPushButton *BdcGerar = nullptr, *BdcFechar = nullptr;
    QList<PendingLetter> m_pending;
};

} // namespace caldrin::restrictions
