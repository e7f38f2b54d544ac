/*
 * Builds three variants of one shared statistics screen, each handing the base class a different
 * layout. The operator screen fills the base's bottom area with two buttons that open the client
 * and consulted-party screens, which hide that area instead.
 */
#include "statistics/UntEstatisticas.h"

#include "controls/DBGrid.h"

#include <QHBoxLayout>

namespace caldrin::statistics {

TFrmEstatisticas::TFrmEstatisticas(QWidget *parent) : StatisticsScreen(byOperator, parent)
{
    auto *row = new QHBoxLayout(bottomArea());
    row->setContentsMargins(0, 0, 0, 0);
    BdcConsCliente = new QPushButton(QStringLiteral("Consultas dos Clientes"), bottomArea());
    BdcConsCliente->setObjectName("BdcConsCliente");
    ConsCPFCGC = new QPushButton(QStringLiteral("Consultas de CPF/CNPJ"), bottomArea());
    ConsCPFCGC->setObjectName("ConsCPFCGC");
    // The stretch comes before the buttons and takes the spare width, which pushes them together
    // to the far end of the row.
    row->addStretch();
    row->addWidget(BdcConsCliente);
    row->addWidget(ConsCPFCGC);
    // Each call moves its second widget right after its first, so the chain is built from the grid
    // onwards; in reverse order, the later call would pull BdcConsCliente away from ConsCPFCGC.
    setTabOrder(grid(), BdcConsCliente);
    setTabOrder(BdcConsCliente, ConsCPFCGC);
    // The lambda drops the screen pointer the handler returns; only direct callers receive it.
    on(BdcConsCliente, &QPushButton::clicked, [this] { BdcConsClienteClick(); });
    on(ConsCPFCGC, &QPushButton::clicked, [this] { ConsCPFCGCClick(); });
}

TFrmEstatisticasCliente *TFrmEstatisticas::BdcConsClienteClick()
{
    auto *s = new TFrmEstatisticasCliente;
    s->showModal();
    return s;
}

TFrmEstatisticasAcessi *TFrmEstatisticas::ConsCPFCGCClick()
{
    auto *s = new TFrmEstatisticasAcessi;
    s->showModal();
    return s;
}

TFrmEstatisticasCliente::TFrmEstatisticasCliente(QWidget *parent)
    : StatisticsScreen(byClient, parent)
{
    bottomArea()->hide();
}

TFrmEstatisticasAcessi::TFrmEstatisticasAcessi(QWidget *parent)
    : StatisticsScreen(byConsulted, parent)
{
    bottomArea()->hide();
}

} // namespace caldrin::statistics
