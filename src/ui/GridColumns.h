#pragma once

#include "ui/DataSourceModel.h"

#include <vector>

class QTableView;

namespace tw {

/// The record list: one project's handlers.
std::vector<GridColumn> recordListColumns();
GridPermissions recordListPermissions();

/// The catalogue of the run time's error texts.
std::vector<GridColumn> catalogueColumns();
GridPermissions cataloguePermissions();

/// Sets a grid's column widths from its columns' twips, so that together they fill the room
/// inside the grid's frame, beside the vertical scroll bar when the rows need one: the last column
/// takes what the others leave, so no horizontal scroll bar appears for a few pixels. A column is
/// never narrower than its caption drawn bold, as the header draws the current column's.
void fitColumns(QTableView& grid, const std::vector<GridColumn>& columns);

} // namespace tw
