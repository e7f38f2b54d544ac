// The three access-statistics screens over the shared layout: by operator (with the buttons
// to the other two), by client and by consulted party.
#pragma once

#include "statistics/StatisticsScreen.h"

#include <QPushButton>

namespace caldrin::statistics {

class TFrmEstatisticasCliente;
class TFrmEstatisticasAcessi;

/// By operator: lists tbl_Estatisticas; its bottom buttons open the other two modally over it.
class TFrmEstatisticas : public StatisticsScreen
{
    Q_OBJECT
public:
    explicit TFrmEstatisticas(QWidget *parent = nullptr);

    void TxtLocUsuEstatisticasExit() { operatorListExit(); }
    TFrmEstatisticasCliente *BdcConsClienteClick();
    TFrmEstatisticasAcessi *ConsCPFCGCClick();

private:
    QPushButton *BdcConsCliente = nullptr;
    QPushButton *ConsCPFCGC = nullptr;
};

/// By client: lists tbl_Estatisticas03.
class TFrmEstatisticasCliente : public StatisticsScreen
{
    Q_OBJECT
public:
    explicit TFrmEstatisticasCliente(QWidget *parent = nullptr);
    void TxtLocUsuEstatisticasClienteExit() { operatorListExit(); }
};

/// By consulted party: lists tbl_Estatisticas02, with the document-number search.
class TFrmEstatisticasAcessi : public StatisticsScreen
{
    Q_OBJECT
public:
    explicit TFrmEstatisticasAcessi(QWidget *parent = nullptr);
    void TxtLocUsuEstatisticasClienteExit() { operatorListExit(); }
};

} // namespace caldrin::statistics
