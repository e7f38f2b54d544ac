// The consultation's six result grids, top to bottom: the names of their label, grid and data
// source controls. What they show (caption, table object, columns, titles) is the registries'
// catalogue's, which the printed report, the party's statement and the server read as well.
#pragma once

#include "data/Registries.h"

#include <QStringList>

#include <array>

namespace caldrin::consultation {

struct ResultGrid
{
    Registry registry;
    const char *labelName, *grid, *dataSource;
    const RegistryEntry &entry() const { return caldrin::registry(registry); }
};

/// In the catalogue's order.
const std::array<ResultGrid, 6> &resultGrids();

/// The grid's columns, their titles and their typical values, as the grid widget takes them.
QStringList gridColumns(const RegistryEntry &r);
QStringList gridTitles(const RegistryEntry &r);
QStringList gridSamples(const RegistryEntry &r);

} // namespace caldrin::consultation
