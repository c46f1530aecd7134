#pragma once

#include "platform/MessageBoxes.h"
#include "platform/MousePointer.h"
#include "store/DataSource.h"
#include "store/StoreState.h"

namespace tw {

inline const QString kTemporaryStoreName = QStringLiteral("Tempowin.mdb");
inline const QString kBackupStoreName = QStringLiteral("Tallowin.old");

/// Repairs the store in place, compacts it into a new file that takes the store's name, and
/// removes the old one. A failure is reported under 32767 and skips the remaining steps; either
/// way the paths and the project list are set up again at the end.
void CompactRepairDatabase(StoreState& store, DataSources& data, MessageBoxes& boxes, MousePointer& mouse);

} // namespace tw
