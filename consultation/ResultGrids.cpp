#include "consultation/ResultGrids.h"

namespace caldrin::consultation {

const std::array<ResultGrid, 6> &resultGrids()
{
    static const std::array<ResultGrid, 6> grids = {{
        {Registry::ChequesIrregulares, "LblCheqIrre", "DbConsCheqIrregular", "DsConsCheqIrregular"},
        {Registry::CSF, "LblCheqSF", "DbConsCheqSFundo", "DsConsCheqSFundo"},
        {Registry::FalCon, "LblFalencia", "DbConsFalencia", "DsConsFalencia"},
        {Registry::Protesto, "LblProtesto", "DBConsProtesto", "DsConsProtesto"},
        {Registry::RestCom, "LblRest", "DbRestCom", "DsRestCom"},
        {Registry::TeleBloqueio, "LblTeleBloq", "DbConsTeleBloq", "DsConsTeleBloq"},
    }};
    return grids;
}

QStringList gridColumns(const RegistryEntry &r)
{
    QStringList out;
    for (const GridColumn &c : r.grid)
        out << QString::fromUtf8(c.column);
    return out;
}

QStringList gridTitles(const RegistryEntry &r)
{
    QStringList out;
    for (const GridColumn &c : r.grid)
        out << QString::fromUtf8(c.shownTitle());
    return out;
}

QStringList gridSamples(const RegistryEntry &r)
{
    QStringList out;
    for (const GridColumn &c : r.grid)
        out << QString::fromUtf8(c.sample);
    return out;
}

} // namespace caldrin::consultation
