#pragma once

#include "platform/MessageBoxes.h"
#include "store/StoreState.h"
#include "ui/DataSource.h"

namespace tw {

/// Points the paths, the three data sources and the engine's login at the store in use (see
/// StoreLocation.h): by default the one in the current directory. A failing step is reported under
/// 32758 and the next one runs.
void SetDatabasePaths(StoreState& store, DataSources& data, MessageBoxes& boxes);

/// Gives Data2 the project-list query and refreshes it. A failure is reported under 32764 and
/// ends the procedure; the list keeps what it held.
void LoadProjectList(DataSources& data, MessageBoxes& boxes);

} // namespace tw
