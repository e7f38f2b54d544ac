#include "statistics/UntEstatisticas.h"

#include <QHBoxLayout>

namespace caldrin::statistics {

TFrmEstatisticas::TFrmEstatisticas(QWidget *parent) : StatisticsScreen(byOperator, parent)
{
    auto *row = new QHBoxLayout(bottomArea());
    row->setContentsMargins(0, 0, 0, 0);
    m_consCliente = new QPushButton(QStringLiteral("Consultas dos Clientes"), bottomArea());
    m_consCliente->setObjectName("BdcConsCliente");
    m_consCpfCgc = new QPushButton(QStringLiteral("Consultas de CPF/CNPJ"), bottomArea());
    m_consCpfCgc->setObjectName("ConsCPFCGC");
    row->addStretch();
    row->addWidget(m_consCliente);
    row->addWidget(m_consCpfCgc);
    setTabOrder(grid(), m_consCliente);
    setTabOrder(m_consCliente, m_consCpfCgc);
    connect(m_consCliente, &QPushButton::clicked, this, [this] { BdcConsClienteClick(); });
    connect(m_consCpfCgc, &QPushButton::clicked, this, [this] { ConsCPFCGCClick(); });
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
