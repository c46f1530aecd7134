#include "store/CompactRepair.h"

#include "platform/Files.h"
#include "store/StorePaths.h"

#include <QDir>

namespace tw {

namespace {
constexpr int kCompactRepairFailure = 32767;
}

void CompactRepairDatabase(StoreState& store, DataSources& data, MessageBoxes& boxes, MousePointer& mouse) {
    try {
        const QString directory = QDir::currentPath();
        const QString temporary = directory + QLatin1Char('/') + kTemporaryStoreName;
        mouse.setMousePointer(pointer::Hourglass);
        data.Data1.closeDatabase();
        data.Data2.closeDatabase();
        data.Data3.closeDatabase();
        {
            // Held from the repair until the copy has taken the store's name, so that no other
            // program writes into the file about to be replaced.
            const engine::StoreLock held = store.DBEngine.LockStore(store.DatabasePath);
            store.DBEngine.RepairDatabase(store.DatabasePath, held);
            store.DBEngine.CompactDatabase(store.DatabasePath, temporary, held);
            renameNoReplace(store.DatabasePath, directory + QLatin1Char('/') + kBackupStoreName);
            renameNoReplace(temporary, directory + QLatin1Char('/') + kStoreFileName);
            syncDirectory(directory);
            deleteFile(directory + QLatin1Char('/') + kBackupStoreName);
        }
        SetDatabasePaths(store, data, boxes);
        LoadProjectList(data, boxes);
        mouse.setMousePointer(pointer::Default);
    } catch (const Failure& f) {
        reportFailure(boxes, kCompactRepairFailure, f.text());
        mouse.setMousePointer(pointer::Default);
        SetDatabasePaths(store, data, boxes);
        LoadProjectList(data, boxes);
    }
}

} // namespace tw
