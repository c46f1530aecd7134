#pragma once

#include "platform/MessageBoxes.h"
#include "platform/MousePointer.h"
#include "store/DataSource.h"
#include "store/StoreState.h"

namespace tw {

inline const QString kTemporaryStoreName = QStringLiteral("Tempowin.mdb");

/// Checks the store and compacts it in place, through the temporary copy "Tempowin.mdb" beside it;
/// a server store is compacted by its server, with no file made.
/// A failure is reported under 32767 and skips the remaining steps; either way the paths and the
/// project list are set up again at the end.
void CompactRepairDatabase(StoreState& store, DataSources& data, MessageBoxes& boxes, MousePointer& mouse);

} // namespace tw
