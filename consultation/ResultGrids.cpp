/*
 * Ties each result grid's control names to its registry, and turns a registry's catalogue columns
 * into the string lists the grid widget takes.
 */
#include "consultation/ResultGrids.h"

namespace caldrin::consultation {

const std::array<ResultGrid, 6> &resultGrids()
{
    // The screen indexes its own result arrays by these positions: entry 2 (FalCon) has its label
    // in layout row 2, column 0, its grid below.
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

namespace {

// Walks r.grid in stored order for all three lists, so index i means the same column in each.
template <class Part> QStringList eachColumn(const RegistryEntry &r, Part part)
{
    QStringList out;
    for (const GridColumn &c : r.grid)
        out << QString::fromUtf8(part(c));
    return out;
}

} // namespace

QStringList gridColumns(const RegistryEntry &r)
{
    return eachColumn(r, [](const GridColumn &c) { return c.column; });
}

QStringList gridTitles(const RegistryEntry &r)
{
    return eachColumn(r, [](const GridColumn &c) { return c.shownTitle(); });
}

QStringList gridSamples(const RegistryEntry &r)
{
    return eachColumn(r, [](const GridColumn &c) { return c.sample; });
}

} // namespace caldrin::consultation
