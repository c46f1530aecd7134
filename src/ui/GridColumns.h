#pragma once

#include "ui/DataSourceModel.h"

#include <vector>

namespace tw {

/// The record list: one project's handlers.
std::vector<GridColumn> recordListColumns();
GridPermissions recordListPermissions();

/// The catalogue of the run time's error texts.
std::vector<GridColumn> catalogueColumns();
GridPermissions cataloguePermissions();

} // namespace tw
