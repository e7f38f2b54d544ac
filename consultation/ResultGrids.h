// The consultation's six result grids, top to bottom: caption, control names, table object
// (from the registries' table, in its order), shown columns and their titles. The screen builds
// its grids from this table and the printed report and the consulted party's statement list the
// same columns under the same titles.
#pragma once

#include "data/UntModuloDados.h"

#include <QStringList>

#include <array>

namespace caldrin::consultation {

struct ResultGrid
{
    const char *label, *labelName, *grid, *dataSource;
    Table TModuloDados::*table;
    QStringList columns, titles; // an empty title: the column's name
    QStringList samples;         // typical values, for the screen's column widths
    /// The title shown for column `i`.
    QString title(int i) const { return titles.value(i).isEmpty() ? columns.value(i) : titles[i]; }
};

const std::array<ResultGrid, 6> &resultGrids();

} // namespace caldrin::consultation
