#pragma once

#include "platform/MessageBoxes.h"
#include "platform/MousePointer.h"
#include "store/StoreState.h"
#include "ui/DataSource.h"

namespace tw {

/// The window's Compact / Repair: closes its data sources, runs compactStore on the store in use
/// under the hourglass, and sets up the paths and the project list again, whether it succeeded or
/// not. A failure is the one box it shows itself, under 32767; those two report their own.
void CompactRepairDatabase(StoreState& store, DataSources& data, MessageBoxes& boxes, MousePointer& mouse);

} // namespace tw
