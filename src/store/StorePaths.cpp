/*
 * Points the engine and the three data sources at the store in the current folder, then fills the
 * project list. Each step goes through trapStep on its own, with the failure number of its
 * function. LoadProjectList works through Data2, whose database name SetDatabasePaths sets, so it
 * has to run second.
 */
#include "store/StorePaths.h"

#include "store/ProjectList.h"
#include "store/WorkgroupSettings.h"

#include <QDir>

namespace tw {

namespace {
constexpr int kSetDatabasePathsFailure = 32758;
constexpr int kLoadProjectListFailure = 32764;
} // namespace

void SetDatabasePaths(StoreState& store, DataSources& data, MessageBoxes& boxes) {
    // Declared outside the steps because the next two build their paths from it.
    QString directory;
    trapStep(boxes, kSetDatabasePathsFailure, [&] { directory = QDir::currentPath(); });
    trapStep(boxes, kSetDatabasePathsFailure,
             [&] { store.SystemDbPath = directory + QLatin1Char('/') + kWorkgroupFileName; });
    trapStep(boxes, kSetDatabasePathsFailure,
             [&] { store.DatabasePath = directory + QLatin1Char('/') + kStoreFileName; });
    // Needs DatabasePath from the step before; all three sources share the one store.
    trapStep(boxes, kSetDatabasePathsFailure, [&] {
        data.Data1.setDatabaseName(store.DatabasePath);
        data.Data2.setDatabaseName(store.DatabasePath);
        data.Data3.setDatabaseName(store.DatabasePath);
    });
    const WorkgroupSettings login = readWorkgroupSettings();
    trapStep(boxes, kSetDatabasePathsFailure, [&] { store.DBEngine.SystemDB = store.SystemDbPath; });
    trapStep(boxes, kSetDatabasePathsFailure, [&] { store.DBEngine.DefaultUser = login.WorkgroupUser; });
    trapStep(boxes, kSetDatabasePathsFailure, [&] { store.DBEngine.DefaultPassword = login.WorkgroupPassword; });
}

void LoadProjectList(DataSources& data, MessageBoxes& boxes) {
    trapStep(boxes, kLoadProjectListFailure, [&] {
        // The query comes from Data2's own database and must be set before Refresh, which loads by
        // it.
        data.Data2.setRecordSource(projectlist::ensuredListQuery(data.Data2.Database()));
        data.Data2.Refresh();
    });
}

} // namespace tw
