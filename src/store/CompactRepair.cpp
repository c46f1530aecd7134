#include "store/CompactRepair.h"

#include "platform/pg/ServerAddress.h"
#include "store/ServerMaintenance.h"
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
        if (engine::pg::isServerAddress(store.DatabasePath)) {
            // The server compacts its tables itself, with other clients connected.
            compactServerStore(engine::pg::PgConnection::open(store.DatabasePath));
        } else {
            // Written into the store where it lies, never renamed over it: a connection that another
            // program holds open keeps seeing the store, and a link to a shared store stays a link.
            store.DBEngine.CompactInPlace(store.DatabasePath, temporary);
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
