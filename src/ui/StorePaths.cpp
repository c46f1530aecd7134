/*
 * Fills the store state and the data sources with the store's location, and loads the project list
 * through Data2. SetDatabasePaths is a row of separately run steps, in which later ones read what
 * earlier ones left in the store state; LoadProjectList is a single trapped step.
 */
#include "ui/StorePaths.h"

#include "core/FailureNumbers.h"
#include "platform/CommandSteps.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectList.h"
#include "store/StoreLocation.h"
#include "store/WorkgroupSettings.h"

#include <QDir>

namespace tw {

namespace {
constexpr int kSetDatabasePathsFailure = failure::SetDatabasePaths;
constexpr int kLoadProjectListFailure = failure::LoadProjectList;
} // namespace

void SetDatabasePaths(StoreState& store, DataSources& data, MessageBoxes& boxes) {
    CommandSteps step(boxes, kSetDatabasePathsFailure);
    QString directory;
    step([&] { directory = QDir::currentPath(); });
    step([&] { store.SystemDbPath = directory + QLatin1Char('/') + kWorkgroupFileName; });
    // When chosenStore fails, both fields keep what they held, and the three data sources below
    // are given that earlier path.
    step([&] {
        const StoreLocation where = chosenStore();
        store.DatabasePath = where.address;
        store.DatabaseShown = where.shown();
    });
    step([&] { data.Data1.setDatabaseName(store.DatabasePath, store.DBEngine.Workspaces(0)); });
    step([&] { data.Data2.setDatabaseName(store.DatabasePath, store.DBEngine.Workspaces(0)); });
    step([&] { data.Data3.setDatabaseName(store.DatabasePath, store.DBEngine.Workspaces(0)); });
    const WorkgroupSettings login = readWorkgroupSettings();
    step([&] { store.DBEngine.SystemDB = store.SystemDbPath; });
    step([&] { store.DBEngine.DefaultUser = login.WorkgroupUser; });
    step([&] { store.DBEngine.DefaultPassword = login.WorkgroupPassword; });
}

void LoadProjectList(DataSources& data, MessageBoxes& boxes) {
    trapStep(boxes, kLoadProjectListFailure, [&] {
        // Both statements share one trap: Refresh needs the new query, so it does not run when the
        // query cannot be had.
        data.Data2.setRecordSource(projectlist::ensuredListQuery(data.Data2.Database()));
        data.Data2.Refresh();
    });
}

} // namespace tw
