/*
 * Compacts the store while the window's own data sources are closed, then sets the window up again
 * on either path.
 */
#include "ui/CompactRepair.h"

#include "core/FailureNumbers.h"
#include "platform/Failure.h"
#include "store/StoreOperations.h"
#include "ui/StorePaths.h"

namespace tw {

void CompactRepairDatabase(StoreState& store, DataSources& data, MessageBoxes& boxes, MousePointer& mouse) {
    try {
        mouse.setMousePointer(pointer::Hourglass);
        data.Data1.closeDatabase();
        data.Data2.closeDatabase();
        data.Data3.closeDatabase();
        compactStore(storeLocationOf(store.DatabasePath));
        SetDatabasePaths(store, data, boxes);
        LoadProjectList(data, boxes);
        mouse.setMousePointer(pointer::Default);
    } catch (const Failure& f) {
        reportFailure(boxes, failure::CompactRepairDatabase, f.text());
        // Restored before the two calls below, so that a failure thrown by them cannot leave the
        // hourglass showing.
        mouse.setMousePointer(pointer::Default);
        SetDatabasePaths(store, data, boxes);
        LoadProjectList(data, boxes);
    }
}

} // namespace tw
